"""Live view: the RTSP address of a channel's live stream, key frames and PTZ commands.

State "live" over the defaults below. The address names the channel, the encoders and the
audio sources asked for, on the address the client reached the recorder at, so a test sees
what was asked. Requests are checked as the recorder would check them: elements in their
order, words from their tables, lists whose entries match their count (at most four), known
channels; anything else is refused with codes.bad_param. A PTZ command on a channel without
PTZ is refused with codes.bad_param as well; the last command per channel is kept in the
state ("live.ptz_last") for a test to read back.
"""
import copy

from . import handler
from .. import state as state_mod
from .. import talk
from .time import BadRequest, number, word

DEFAULTS = {"rtsp_port": 554}
TRANS_TYPES = ("udp_unicast", "udp_multicast", "tcp", "http")
LIST_MAX = 4

PTZ_TILT = ("TilSpeed",)
PTZ_PAN = ("PanSpeed",)
PTZ_PANTILT = ("PanSpeed", "TilSpeed")
PTZ_ISP = ("IspSpeed",)
PTZ_NUMBER = ("Number",)
PTZ_AREA = ("XPos", "YPos", "Wide", "Height")
PTZ_COMMANDS = {
    "move_up": PTZ_TILT, "move_down": PTZ_TILT, "move_left": PTZ_PAN, "move_right": PTZ_PAN,
    "move_leftup": PTZ_PANTILT, "move_leftdown": PTZ_PANTILT, "move_rightup": PTZ_PANTILT,
    "move_rightdown": PTZ_PANTILT, "move_stop": (), "reset": (), "focus_far": PTZ_ISP, "focus_near": PTZ_ISP,
    "focus_auto": (), "focus_stop": (), "iris_plus": (), "iris_minus": (), "iris_auto": (), "iris_stop": (),
    "zoom_tele": PTZ_ISP, "zoom_wide": PTZ_ISP, "zoom_stop": (), "light_open": (), "light_close": (),
    "wiper_open": (), "wiper_close": (), "preset_load": PTZ_NUMBER, "preset_save": PTZ_NUMBER,
    "preset_del": PTZ_NUMBER, "pathcruise_start": PTZ_NUMBER, "pathcruise_stop": PTZ_NUMBER,
    "zoom_part": PTZ_AREA, "zoom_whole": PTZ_AREA, "goto_point": PTZ_AREA, "horizonscan_start": (),
    "horizonscan_stop": (), "panposion_set": ("XPos",), "tiltposion_set": ("YPos",), "set_zoomratio": PTZ_NUMBER,
}
AREA_VIEW = ("WinWide", "WinHeight")


def advertised_host(call):
    """The host the recorder names in stream addresses: the state's "rtsp.advertised_host", else
    the address the request came in on."""
    host = (call.recorder.data.get("rtsp") or {}).get("advertised_host") or call.local_host
    return "[%s]" % host if ":" in host and not host.startswith("[") else host


def live_state(rec):
    return state_mod.merge(copy.deepcopy(DEFAULTS), rec.data.get("live", {}))


def channel(rec, text):
    chn = number(text)
    for c in rec.data.get("channels", []):
        if c.get("id") == chn:
            return c
    raise BadRequest("channel %s" % text)


def id_list(node, entry):
    """The ids of a counted list: "num" as asked, at most LIST_MAX entries, all of one name."""
    num = number(node.get("num"))
    ids = [number(c.text) for c in node if c.tag == entry]
    if num <= 0 or len(ids) != len(node) or len(ids) != min(num, LIST_MAX):
        raise BadRequest("%s num=%s entries=%d" % (node.tag, num, len(node)))
    return ids


def refused(call, fn):
    try:
        return fn()
    except BadRequest:
        return call.recorder.code("bad_param")


@handler("live.rtsp_url")
def rtsp_url(call):
    def run():
        nodes = list(call.envelope.element)
        tags = [n.tag for n in nodes]
        order = ["NvrChnID", "TransType", "VideoList", "AudioList"]
        if not tags or tags[0] != "NvrChnID" or len(set(tags)) != len(tags) or \
                any(t not in order for t in tags) or tags != sorted(tags, key=order.index):
            raise BadRequest(str(tags))
        by = {n.tag: n for n in nodes}
        chn = channel(call.recorder, by["NvrChnID"].text)
        if "TransType" in by:
            word(by["TransType"].text, TRANS_TYPES)
        video = id_list(by["VideoList"], "EncID") if "VideoList" in by else [1]
        url = "rtsp://%s:%d/live/chn%d/enc%s" % (advertised_host(call), live_state(call.recorder)["rtsp_port"], chn["id"],
                                                 "_".join(str(v) for v in video))
        if "AudioList" in by:
            url += "/audio" + "_".join(str(a) for a in id_list(by["AudioList"], "SrcID"))
        return {"url": url, "port": live_state(call.recorder)["rtsp_port"]}
    return refused(call, run)


@handler("live.key_frame")
def key_frame(call):
    def run():
        tags = [n.tag for n in call.envelope.element]
        if tags != ["NvrChnID", "VidEncID"]:
            raise BadRequest(str(tags))
        number(call.envelope.text("NvrChnID"))
        number(call.envelope.text("VidEncID"))
        return 0
    return refused(call, run)


@handler("live.ptz")
def ptz(call):
    def run():
        nodes = list(call.envelope.element)
        tags = [n.tag for n in nodes]
        if len(tags) < 2 or tags[:2] != ["NvrChnID", "CmdType"]:
            raise BadRequest(str(tags))
        chn = channel(call.recorder, nodes[0].text)
        cmd = nodes[1].text
        if cmd not in PTZ_COMMANDS:
            raise BadRequest(cmd)
        args = PTZ_COMMANDS[cmd]
        if args == PTZ_AREA and len(tags) > 2 + len(args):
            args = args + AREA_VIEW
        if tuple(tags[2:]) != args:
            raise BadRequest(str(tags))
        values = {n.tag: number(n.text) for n in nodes[2:]}
        if not chn.get("ptz"):
            raise BadRequest("no PTZ on channel %d" % chn["id"])
        with call.recorder.lock:
            last = call.recorder.data.setdefault("live", {}).setdefault("ptz_last", {})
            last[str(chn["id"])] = dict(values, cmd=cmd)
        return 0
    return refused(call, run)


# ---- output volume and audio decoding ------------------------------------------------------------
# State "live.volume" per output path suffix ("VGA/1"), "live.audio_dec" the decodings running,
# one entry per channel and caller.

OUTPUT_SUFFIXES = ("HDMI/1", "HDMI/2", "VGA/1", "CVBS/1")
VOLUME_DEFAULT = {"mute": False, "volume": 50}
AUDIO_CHANNELS = ("1", "2", "1, 2")


def output_of(call):
    suffix = "/".join(call.request.path.rstrip("/").split("/")[-2:])
    if suffix not in OUTPUT_SUFFIXES:
        raise BadRequest("output " + suffix)
    return suffix


def volumes(rec):
    return rec.data.setdefault("live", {}).setdefault("volume", {})


@handler("live.volume")
def volume(call):
    def run():
        suffix = output_of(call)
        with call.recorder.lock:
            v = dict(VOLUME_DEFAULT, **volumes(call.recorder).get(suffix, {}))
        return {"mute": "true" if v["mute"] else "false", "volume": v["volume"]}
    return refused(call, run)


@handler("live.set_volume")
def set_volume(call):
    def run():
        suffix = output_of(call)
        nodes = list(call.envelope.element)
        tags = [n.tag for n in nodes]
        if not tags or tags[0] != "Mute" or nodes[0].text not in ("true", "false"):
            raise BadRequest(str(tags))
        mute = nodes[0].text == "true"
        # muted: the volume stays as it was and is not sent
        if tags != (["Mute"] if mute else ["Mute", "Volume"]):
            raise BadRequest(str(tags))
        with call.recorder.lock:
            v = volumes(call.recorder).setdefault(suffix, dict(VOLUME_DEFAULT))
            v["mute"] = mute
            if not mute:
                v["volume"] = number(nodes[1].text)
        return 0
    return refused(call, run)


@handler("live.audio_dec")
def audio_dec(call):
    def run():
        nodes = list(call.envelope.element)
        tags = [n.tag for n in nodes]
        if tags[:2] != ["NvrChnID", "DecCallerType"]:
            raise BadRequest(str(tags))
        chn = channel(call.recorder, nodes[0].text)
        caller = word(nodes[1].text, ("viewer", "playrec"))
        rest = nodes[2:]
        task = None
        if caller == "playrec":
            if not rest or rest[0].tag != "PBTaskID":
                raise BadRequest(str(tags))
            task = number(rest[0].text)
            rest = rest[1:]
        aud = None
        if rest:
            if len(rest) != 1 or rest[0].tag != "AudChnID" or rest[0].text not in AUDIO_CHANNELS:
                raise BadRequest(str(tags))
            aud = rest[0].text
        entry = {"chn": chn["id"], "caller": caller, "task": task, "aud": aud}
        with call.recorder.lock:
            running = call.recorder.data.setdefault("live", {}).setdefault("audio_dec", [])
            running[:] = [e for e in running if (e["chn"], e["caller"], e["task"]) != (chn["id"], caller, task)]
            if call.envelope.element.tag == "StartEchoAudDecReq":
                running.append(entry)
        return 0
    return refused(call, run)


# ---- talk volume: state "live.call_volume" --------------------------------------------------------

@handler("live.call_volume")
def call_volume(call):
    with call.recorder.lock:
        return {"volume": call.recorder.data.get("live", {}).get("call_volume", 50)}


@handler("live.set_call_volume")
def set_call_volume(call):
    def run():
        nodes = list(call.envelope.element)
        if [n.tag for n in nodes] != ["Volume"]:
            raise BadRequest(str([n.tag for n in nodes]))
        value = number(nodes[0].text)
        with call.recorder.lock:
            call.recorder.data.setdefault("live", {})["call_volume"] = value
        return 0
    return refused(call, run)


# ---- two-way audio calls: state "live.calls" (id -> what was asked) -------------------------------

CALL_ENC = ("G711", "PCMA", "PCMU", "G7221C", "ADPCM", "G722", "AACLC", "G726")
CALL_RATES = ("8k", "16k", "32k", "44k", "48k", "64k")
CALL_TRANS = ("rtp_over_tcp", "rtp_over_udp", "rtp_over_rtsp_over_tcp", "rtp_over_http")
CALL_PACK = ("PS", "ES")
CALL_REMOTE = ["EncType", "SampleRate", "TransType", "PackType", "TCPConnType", "RemoteIP", "RemoteRtpPort",
               "RemoteRtcpPort"]


def remote_ip(text):
    """A dotted address as the recorder's own inet_ntoa writes it, nothing else."""
    import socket
    try:
        if socket.inet_ntoa(socket.inet_aton(text)) != text or text.count(".") != 3:
            raise BadRequest(text)
    except OSError:
        raise BadRequest(text)
    return text


@handler("live.call_start")
def call_start(call):
    def run():
        nodes = list(call.envelope.element)
        tags = [n.tag for n in nodes]
        if not tags or tags[0] != "Local" or nodes[0].text not in ("true", "false"):
            raise BadRequest(str(tags))
        rest = nodes[1:]
        if rest and rest[0].tag == "CallType":
            word(rest[0].text, ("chn",))
            rest = rest[1:]
        chn = None
        if rest and rest[0].tag == "NvrChnID":
            chn = "all" if rest[0].text == "all" else channel(call.recorder, rest[0].text)["id"]
            rest = rest[1:]
        entry = {"local": nodes[0].text == "true", "chn": chn}
        remote = None
        if rest:
            if len(rest) != 1 or rest[0].tag != "RemoteCallParam":
                raise BadRequest(str(tags))
            remote = {n.tag: n.text for n in rest[0]}
            order = [t for t in CALL_REMOTE if t in remote]
            if [n.tag for n in rest[0]] != order or not set(CALL_REMOTE[4:]) <= set(remote):
                raise BadRequest(str([n.tag for n in rest[0]]))
            for name, words in (("EncType", CALL_ENC), ("SampleRate", CALL_RATES), ("TransType", CALL_TRANS),
                                ("PackType", CALL_PACK)):
                word(remote.get(name), words, optional=True)
            word(remote["TCPConnType"], ("listen",))
            remote_ip(remote["RemoteIP"])
            for port in ("RemoteRtpPort", "RemoteRtcpPort"):
                if not 0 <= number(remote[port]) <= 65535:
                    raise BadRequest(port)
            entry["remote"] = remote
        with call.recorder.lock:
            calls = call.recorder.data.setdefault("live", {}).setdefault("calls", {})
            call_id = max([int(k) for k in calls] + [0]) + 1
            calls[str(call_id)] = entry
        if remote is None:        # a local call: the recorder's own microphone, no ports to name
            return {"call_id": call_id, "remote": False}
        try:
            rtp, rtcp = talk.service(call.server).open(("live", call_id), call_id, "recorder", chn, remote,
                                                       call.local_host)
        except OSError:
            with call.recorder.lock:
                call.recorder.data["live"]["calls"].pop(str(call_id), None)
            return call.recorder.code("bad_param")
        with call.recorder.lock:
            entry["rtp"], entry["rtcp"] = rtp, rtcp
        return {"call_id": call_id, "remote": True, "rtp": rtp, "rtcp": rtcp}
    return refused(call, run)


@handler("live.call_stop")
def call_stop(call):
    def run():
        if [n.tag for n in call.envelope.element] != ["CallID"]:
            raise BadRequest("stop")
        with call.recorder.lock:
            calls = call.recorder.data.setdefault("live", {}).setdefault("calls", {})
            call_id = number(call.envelope.text("CallID"))
            if calls.pop(str(call_id), None) is None:
                raise BadRequest("no such call")
        talk.service(call.server).close(("live", call_id))
        return 0
    return refused(call, run)


CALL_CAP_DEFAULT = {"encs": [{"type": "G711", "rates": "8k"}, {"type": "PCMA", "rates": "8k,16k"},
                             {"type": "AACLC", "rates": "16k,48k"}],
                    "trans": "rtp_over_tcp,rtp_over_udp", "pack": "PS,ES"}


@handler("live.call_cap")
def call_cap(call):
    """The encodings offered for a call: state "live.call_cap" over CALL_CAP_DEFAULT."""
    cap = dict(CALL_CAP_DEFAULT, **call.recorder.data.get("live", {}).get("call_cap", {}))
    return {"enc_opt": ",".join(e["type"] for e in cap["encs"]), "encs": cap["encs"], "trans": cap["trans"],
            "pack": cap["pack"]}


# ---- tablet-style calls: the recorder settles on the caller's words or its own first offer --------
# State "live.call_interact" holds the last request as received (a test reads the caller's address back).

CALL_CONN = ("auto", "connect", "listen")
CALL_INTERACT = ["TransType", "TCPConnType", "EncType", "SampleRate", "LocalIP", "RcvRtpPort", "RcvRtcpPort",
                 "SndRtpPort", "SndRtcpPort"]
CALL_INTERACT_PORTS = (40002, 40003, 40004, 40005)


@handler("live.call_interact")
def call_interact(call):
    def run():
        nodes = list(call.envelope.element)
        tags = [n.tag for n in nodes]
        got = {n.tag: n.text or "" for n in nodes}
        if tags != [t for t in CALL_INTERACT if t in got] or not set(CALL_INTERACT[4:]) <= set(got):
            raise BadRequest(str(tags))
        for name, words in (("TransType", CALL_TRANS), ("TCPConnType", CALL_CONN), ("EncType", CALL_ENC),
                            ("SampleRate", CALL_RATES)):
            word(got.get(name), words, optional=True)
        for port in CALL_INTERACT[5:]:
            if not 0 <= number(got[port]) <= 65535:
                raise BadRequest(port)
        with call.recorder.lock:
            call.recorder.data.setdefault("live", {})["call_interact"] = got
        cap = dict(CALL_CAP_DEFAULT, **call.recorder.data.get("live", {}).get("call_cap", {}))
        first = cap["encs"][0]
        return {"trans": got.get("TransType") or cap["trans"].split(",")[0], "conn": got.get("TCPConnType", "listen"),
                "enc": got.get("EncType") or first["type"], "rate": got.get("SampleRate") or first["rates"].split(",")[0],
                "ip": call.local_host, "rcv_rtp": CALL_INTERACT_PORTS[0], "rcv_rtcp": CALL_INTERACT_PORTS[1],
                "snd_rtp": CALL_INTERACT_PORTS[2], "snd_rtcp": CALL_INTERACT_PORTS[3]}
    return refused(call, run)
