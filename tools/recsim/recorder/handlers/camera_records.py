"""Recordings of the camera dialect: month view, record search, playback and picture
download. The camera keeps its searches, plays and downloads; they live here in the
recorder's run-time data (gone with a reset)."""
import base64
import calendar
import itertools
import time

from . import handler
from .. import rtpsend
from .camera import camera

_IDS = itertools.count(100)

ALARM_WORDS = {"alarm", "pinalarm", "motivealarm", "externalarm", "coverimage", "linealarm",
               "defocusalarm", "scenechange", "regioninvasion", "regionleaving", "objecttake",
               "objectleft", "peoplegather", "audioabnormal"}
KINDS = {"all": None, "alarm": ALARM_WORDS, "time": {"timer", "weekly"}, "manual": {"manual"}}


def runtime(rec):
    with rec.lock:
        return rec.data.setdefault("camera_runtime", {"searches": {}, "plays": {}, "downloads": {}})


def number(text, default=0):
    try:
        return int(text)
    except (TypeError, ValueError):
        return default


@handler("camera.monthview")
def monthview(call):
    env = call.envelope
    year, month = number(env.text("year")), number(env.text("month"))
    if not 1 <= month <= 12:
        return call.recorder.code("bad_param")
    prefix = "%04d-%02d-" % (year, month)
    days = {number(r["begintime"][8:10]) for r in camera(call.recorder)["recordings"]
            if r["begintime"].startswith(prefix)}
    ndays = calendar.monthrange(year, month)[1] if year > 0 else 31
    return {"days": [d in days for d in range(1, ndays + 1)]}


@handler("camera.preparerecdata")
def preparerecdata(call):
    env = call.envelope
    kind = env.text("rectype", default="")
    if kind not in KINDS:
        return call.recorder.code("bad_param")
    begin, end = env.text("begintime", default=""), env.text("endtime", default="")
    found = [r for r in camera(call.recorder)["recordings"]
             if r["endtime"] > begin and r["begintime"] < end
             and (KINDS[kind] is None or r["rectype"] in KINDS[kind])]
    task = str(next(_IDS))
    runtime(call.recorder)["searches"][task] = found
    return {"task": task}


@handler("camera.getrecdata")
def getrecdata(call):
    env = call.envelope
    found = runtime(call.recorder)["searches"].get(str(number(env.text("id"), -1)))
    if found is None:
        return call.recorder.code("bad_param")
    start, count = number(env.text("start")), number(env.text("reqlenmax"))
    page = found[start:start + max(count, 0)]
    return {"page": [dict(r, sn=start + i + 1) for i, r in enumerate(page)], "count": len(page),
            "finished": start + len(page) >= len(found)}


def clock(text):
    """Unix seconds of a camera time text (its first 19 characters, taken as UTC: only differences
    count), or None."""
    try:
        return calendar.timegm(time.strptime((text or "")[:19], "%Y-%m-%dT%H:%M:%S"))
    except ValueError:
        return None


UNKNOWN_SECTION_S = 600


@handler("camera.recstartplay")
def recstartplay(call):
    """A play that sends its section by RTP to the request's destination (rtpsend.py) once the
    client asks for the stream. A destination off loopback (or without ports) gets a play that
    sends nothing: the recorder never sends beyond this machine."""
    env = call.envelope
    desip = env.text("desip", default="")
    dest = rtpsend.loopback_destination(desip)
    ports = [number(env.text(name), -1) for name in ("rtpvideoport", "rtcpvideoport", "rtpaudioport", "rtcpaudioport")]
    if not all(0 < p < 65536 for p in ports) or dest is None:
        call.server.log.write({"time": time.time(), "event": "rtp_play_refused", "desip": desip, "ports": ports,
                               "reason": "ports" if dest else "not loopback"})
        dest, ports = None, [0, 0, 0, 0]
    begin, end, at = (clock(env.text(name, default="")) for name in ("starttime", "endtime", "playtime"))
    at = at if at is not None else begin
    if at is None or end is None:
        at, seconds = at or 0, UNKNOWN_SECTION_S
    else:
        seconds = max(0, end - at)
    cam = camera(call.recorder)
    play = str(next(_IDS))
    try:
        sender = rtpsend.service(call.server).open(play, call.local_host, dest, [ports[0:2], ports[2:4]], at,
                                                   seconds, cam["playback"].get("size", "352x288"))
    except (OSError, ValueError) as exc:       # no free ports, or the state's picture size
        call.server.log.write({"time": time.time(), "event": "rtp_play_failed", "playid": play, "error": str(exc)})
        return call.recorder.code("bad_param")
    (_, rtcp_video), (_, rtcp_audio) = sender.source_ports
    runtime(call.recorder)["plays"][play] = {"state": "running", "time": env.text("playtime", default=""),
                                             "rate": "rate1"}
    return {"playid": play, "cam": cam, "ports": {"rtcpvideo": rtcp_video, "rtcpaudio": rtcp_audio}}


def play_of(call):
    return runtime(call.recorder)["plays"].get(call.envelope.text("playid", default=""))


@handler("camera.recplayctrl")
def recplayctrl(call):
    play = play_of(call)
    if play is None:
        return call.recorder.code("bad_param")
    env = call.envelope
    ctrl = env.text("ctrltype", default="")
    play_id = env.text("playid")
    if ctrl == "stop":
        del runtime(call.recorder)["plays"][play_id]
        rtpsend.service(call.server).close(play_id)
        return 0
    if ctrl == "pause":
        play["state"] = "paused"
    elif ctrl in ("continue", "rate"):
        play["state"], play["rate"] = "running", env.text("rate", default="")
    elif ctrl == "pos":
        play["time"] = env.text("time", default="")
    else:
        return call.recorder.code("bad_param")
    sender = rtpsend.service(call.server).get(play_id)
    if sender is not None:
        sender.control(ctrl, rate=env.text("rate", default=""), seek_to=clock(env.text("time", default="")))
    return 0


@handler("camera.recplaystate")
def recplaystate(call):
    play = play_of(call)
    if play is None:
        return call.recorder.code("bad_param")
    view = dict(play)
    sender = rtpsend.service(call.server).get(call.envelope.text("playid", default=""))
    if sender is not None and sender.started:
        # where the sending stands in the section, and "over" once it has sent its end
        view["time"] = time.strftime("%Y-%m-%dT%H:%M:%S",
                                     time.gmtime(sender.start + sender.pos // rtpsend.livemedia.FPS))
        if sender.done:
            view["state"] = "over"
    return {"play": view}


@handler("camera.startstream")
def startstream(call):
    """The client's decoder listens now: the play's sending starts."""
    if play_of(call) is None:
        return call.recorder.code("bad_param")
    sender = rtpsend.service(call.server).get(call.envelope.text("playid", default=""))
    if sender is not None:
        sender.begin()
    return 0


@handler("camera.picquery")
def picquery(call):
    """A page of the pictures from "qurstart", which counts from 1 as the client's first index does
    (unlike the record search's "start", which counts from 0)."""
    env = call.envelope
    pics = camera(call.recorder)["pictures"]
    first, count = number(env.text("qurstart")), number(env.text("qurnumber"))
    if first < 1:
        return call.recorder.code("bad_param")
    page = pics[first - 1:first - 1 + max(count, 0)]
    return {"page": page, "count": len(page), "sum": len(pics),
            "finished": first - 1 + len(page) >= len(pics)}


@handler("camera.preparedownload")
def preparedownload(call):
    env = call.envelope
    picid = number(env.text("picid"), -1)
    for pic in camera(call.recorder)["pictures"]:
        if number(pic["id"], -2) == picid:
            data = base64.b64decode(pic["data_b64"])
            download = str(next(_IDS))
            runtime(call.recorder)["downloads"][download] = {"data_b64": pic["data_b64"], "pos": 0}
            return {"download": download, "length": len(data)}
    return call.recorder.code("bad_param")


@handler("camera.download")
def download(call):
    """One chunk from where the last one ended; the camera moves its own position."""
    state = runtime(call.recorder)["downloads"].get(call.envelope.text("downloadid", default=""))
    if state is None:
        return call.recorder.code("bad_param")
    data = base64.b64decode(state["data_b64"])
    chunk = data[state["pos"]:state["pos"] + int(camera(call.recorder)["picture_chunk"])]
    start = state["pos"]
    state["pos"] += len(chunk)
    return {"chunk": {"start": start, "len": len(chunk), "data": base64.b64encode(chunk).decode("ascii")}}
