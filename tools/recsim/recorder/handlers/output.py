"""The recorder's monitor outputs, advanced configuration, notification events and
geographic position.

What the recorder reports comes from the state's "output", "advanced", "notify_events"
and "geo" over the defaults below; the setters keep what they are given there. The port
and output-type readers need no credential. A request that names what the recorder does
not have or offer, or whose list count does not match its entries, gets codes.bad_param
and changes nothing.
"""
import copy

from . import handler
from .channels import BadRequest, flag, number

PORT_KINDS = ("VGA", "HDMI", "CVBS")


def _caps(*pairs):
    return [{"res": res, "rates": rates} for res, rates in pairs]


_VGA_CAPS = _caps(("1024*768", "60Hz"), ("1280*720", "50Hz,60Hz"), ("1920*1080", "30Hz,50Hz,60Hz"))
_HDMI_CAPS = _caps(("1280*720", "50Hz,60Hz"), ("1920*1080", "30Hz,50Hz,60Hz"), ("3840*2160", "30Hz"))

DEFAULTS = {
    "output": {
        "ports": {
            "VGA": [{"id": 1, "enable": True, "res": "1920*1080", "fresh": "60Hz", "caps": _VGA_CAPS}],
            "HDMI": [{"id": 1, "enable": True, "res": "1920*1080", "fresh": "60Hz", "caps": _HDMI_CAPS},
                     {"id": 2, "enable": False, "res": "1280*720", "fresh": "50Hz", "caps": _HDMI_CAPS}],
            "CVBS": [{"id": 1, "enable": False, "res": "1024*768", "fresh": "50Hz",
                      "caps": _caps(("1024*768", "50Hz"))}],
        },
        "type": {"port": "HDMI", "id": 1},
        "stored": False,
        "zero": {"enable": False, "res_opt": "1920*1080,1280*720,704*576", "res": "1280*720",
                 "fps_opt": "1fps,5fps,10fps,25fps", "fps": "25fps",
                 "bitrate_opt": "512K,1M,2M", "bitrate": "1M",
                 "vidsrc_opt": "HDMI,VGA", "vidsrc": "HDMI", "enc_opt": "H264,H265", "enc": "H264"},
    },
    "advanced": {
        "net": {"udp": {"enable": True, "cp1": 8, "cp2": 16, "cp3": 24, "overdue": 100},
                "zelq": {"support": True, "enable": False, "start": 50000, "end": 50100, "bw_min": 1, "bw_max": 8,
                         "conge_opt": "band,rloss", "conge": "band"},
                "mrtc": {"support": False, "enable": False, "conge_opt": "band,rloss", "conge": "rloss"},
                "ping": {"support": True, "disable": False},
                "mtu": {"support": True, "value": 1500, "min": 576, "max": 1500}},
        "sys": {"disk_prerec": True, "third_enc": False, "double_audio_support": True, "double_audio": False,
                "aud_opt": "pcma,adpcm", "aud": "pcma",
                "blk": {"support": True, "opt": "128m,256m,512m,1024m", "value": "256m"},
                "ptz": {"support": True, "min": 1, "max": 60, "value": 10},
                "alarm_delay": {"support": True, "min": 0, "max": 300, "value": 20},
                "ext_head": {"support": False, "enable": False}},
    },
    "notify_events": ["MotionDetect", "VideoLost", "AlarmIn", "DiskFull", "DiskError", "IpConflict"],
    "geo": {"enable": False, "loc_opt": "GPS,BD,GPS&BD", "loc": "GPS", "agps_support": True, "agps": False,
            "general_support": True, "nty_support": True, "nty": False,
            "uploads": [{"id": 1, "enable": False}, {"id": 2, "enable": True}]},
}


def section(rec, name):
    """The state's section over the defaults (a copy); call under the recorder's lock."""
    out = copy.deepcopy(DEFAULTS[name])
    given = rec.data.get(name)
    if isinstance(out, dict) and isinstance(given, dict):
        _merge(out, given)
    elif given is not None:
        out = copy.deepcopy(given)
    return out


def _merge(base, extra):
    for key, value in extra.items():
        if isinstance(value, dict) and isinstance(base.get(key), dict):
            _merge(base[key], value)
        else:
            base[key] = copy.deepcopy(value)


def keep(rec, name, value):
    rec.data[name] = value


def offered(word, opt):
    if word not in opt.split(","):
        raise BadRequest(word)
    return word


def kind_of(call):
    kind = call.request.path.rstrip().rsplit("/", 1)[-1]
    if kind not in PORT_KINDS:
        raise BadRequest(kind)
    return kind


def counted(node, entry):
    if node is None:
        raise BadRequest("list")
    entries = node.findall(entry)
    if number(node.get("num")) != len(entries) or len(entries) != len(list(node)):
        raise BadRequest("num")
    return entries


# ---- display ports and output type -------------------------------------------------------------

@handler("output.ports")
def ports(call):
    rec = call.recorder
    try:
        kind = kind_of(call)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        found = section(rec, "output")["ports"].get(kind, [])
    return {"ports": found, "count": len(found)}


@handler("output.set_ports")
def set_ports(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        out = section(rec, "output")
        try:
            kind = kind_of(call)
            known = {p["id"]: p for p in out["ports"].get(kind, [])}
            store = flag(env.text("WriteToCfg"))
            entries = counted(env.element.find("PortParamList"), "PortParam")
            if not entries:
                raise BadRequest("no port")
            for node in entries:
                port = known.get(number(node.get("id")))
                if port is None or node.get("porttype") != kind:
                    raise BadRequest("port")
                port["enable"] = flag(node.findtext("Enable"))
                res = node.findtext("Resolution", port["res"])
                fresh = node.findtext("FreshRate", port["fresh"])
                cap = next((c for c in port["caps"] if c["res"] == res), None)
                if cap is None or fresh not in cap["rates"].split(","):
                    raise BadRequest(res + "@" + fresh)
                port["res"], port["fresh"] = res, fresh
        except BadRequest:
            return rec.code("bad_param")
        out["stored"] = store
        keep(rec, "output", out)
    return 0


@handler("output.type")
def output_type(call):
    rec = call.recorder
    with rec.lock:
        return {"type": section(rec, "output")["type"]}


@handler("output.set_type")
def set_output_type(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        out = section(rec, "output")
        try:
            store = flag(env.text("WriteToCfg"))
            port = env.text("PortType", default=out["type"]["port"])
            port_id = number(env.text("PortID"))
            if not any(p["id"] == port_id for p in out["ports"].get(port, [])) or port == "CVBS":
                raise BadRequest(port)
        except BadRequest:
            return rec.code("bad_param")
        out["type"] = {"port": port, "id": port_id}
        out["stored"] = store
        keep(rec, "output", out)
    return 0


# ---- zero channel -----------------------------------------------------------------------------

@handler("output.zero")
def zero(call):
    rec = call.recorder
    with rec.lock:
        return {"zero": section(rec, "output")["zero"]}


@handler("output.set_zero")
def set_zero(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        out = section(rec, "output")
        z = out["zero"]
        try:
            z["enable"] = flag(env.text("Enable"))
            z["res"] = offered(env.text("EncRes", default=""), z["res_opt"])
            for element, key in (("FrameRate", "fps"), ("BitRate", "bitrate"), ("VidSrc", "vidsrc"),
                                 ("EncType", "enc")):
                if env.text(element) is not None:
                    z[key] = offered(env.text(element), z[key + "_opt"])
        except BadRequest:
            return rec.code("bad_param")
        keep(rec, "output", out)
    return 0


# ---- advanced configuration ---------------------------------------------------------------------

@handler("output.advanced")
def advanced(call):
    rec, env = call.recorder, call.envelope
    try:
        want_net = flag(env.text("NeedMask", "NetParam", default="false"))
        want_sys = flag(env.text("NeedMask", "SysParam", default="false"))
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        adv = section(rec, "advanced")
    return {"want_net": want_net, "want_sys": want_sys, "net": adv["net"], "sys": adv["sys"]}


def _set_net(node, net):
    udp = node.find("UdpReTranParam")
    if udp is None:
        raise BadRequest("UdpReTranParam")
    net["udp"].update(enable=flag(udp.findtext("Enable")), cp1=number(udp.findtext("CheckPoint1")),
                      cp2=number(udp.findtext("CheckPoint2")), cp3=number(udp.findtext("CheckPoint3")),
                      overdue=number(udp.findtext("OverdueDiscard")))
    for name, key in (("ZelqParam", "zelq"), ("MrtcParam", "mrtc")):
        part = node.find(name)
        if part is None:
            continue
        if not net[key]["support"]:
            raise BadRequest(name)
        net[key]["enable"] = flag(part.findtext("Enable"))
        if part.find("CongeType") is not None:
            net[key]["conge"] = offered(part.findtext("CongeType"), net[key]["conge_opt"])
        if key == "zelq":
            net[key].update(start=number(part.findtext("PortRange/StartPort")),
                            end=number(part.findtext("PortRange/EndPort")),
                            bw_min=number(part.findtext("BandwidthRange/BandwidthMin")),
                            bw_max=number(part.findtext("BandwidthRange/BandwidthMax")))
    if node.find("PingParam") is not None:
        net["ping"]["disable"] = flag(node.findtext("PingParam/Disable"))
    if node.find("Mtu") is not None:
        mtu = number(node.findtext("Mtu"))
        if not net["mtu"]["min"] <= mtu <= net["mtu"]["max"]:
            raise BadRequest("Mtu")
        net["mtu"]["value"] = mtu


def _set_sys(node, sys_):
    for element, key in (("DiskPreRec", "disk_prerec"), ("ThirdEncSup", "third_enc"),
                         ("DoubleAudio", "double_audio")):
        if node.find(element) is not None:
            sys_[key] = flag(node.findtext(element))
    if node.find("AudType") is not None:
        sys_["aud"] = offered(node.findtext("AudType"), sys_["aud_opt"])
    if node.find("BlkSize") is not None:
        sys_["blk"]["value"] = offered(node.findtext("BlkSize"), sys_["blk"]["opt"])
    for element, key in (("PtzCtrlTime", "ptz"), ("AlarmDelayTime", "alarm_delay")):
        if node.find(element) is not None:
            value = number(node.findtext(element))
            if not sys_[key]["min"] <= value <= sys_[key]["max"]:
                raise BadRequest(element)
            sys_[key]["value"] = value
    if node.find("StreamExternHeadEnable") is not None:
        sys_["ext_head"]["enable"] = flag(node.findtext("StreamExternHeadEnable"))


@handler("output.set_advanced")
def set_advanced(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        adv = section(rec, "advanced")
        net, sys_ = env.element.find("NetParam"), env.element.find("SysParam")
        try:
            if net is None and sys_ is None:
                raise BadRequest("empty")
            if net is not None:
                _set_net(net, adv["net"])
            if sys_ is not None:
                _set_sys(sys_, adv["sys"])
        except BadRequest:
            return rec.code("bad_param")
        keep(rec, "advanced", adv)
    return 0


# ---- notification events and geographic position ---------------------------------------------------

@handler("output.notify_events")
def notify_events(call):
    rec = call.recorder
    with rec.lock:
        events = section(rec, "notify_events")
    return {"events": events, "count": len(events)}


@handler("output.geo")
def geo(call):
    rec = call.recorder
    with rec.lock:
        g = section(rec, "geo")
    g["count"] = len(g["uploads"])
    return {"geo": g}


@handler("output.set_geo")
def set_geo(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        g = section(rec, "geo")
        try:
            g["enable"] = flag(env.text("Enable"))
            if env.text("LocMode") is not None:
                g["loc"] = offered(env.text("LocMode"), g["loc_opt"])
            g["agps"] = flag(env.text("EnhanceAgps"))
            g["nty"] = flag(env.text("General", "NtyIpc"))
            known = {u["id"]: u for u in g["uploads"]}
            for node in counted(env.element.find("General/PubSecUploadList"), "PubSecUpload"):
                upload = known.get(number(node.get("id")))
                if upload is None:
                    raise BadRequest("id")
                upload["enable"] = flag(node.findtext("Enable"))
        except BadRequest:
            return rec.code("bad_param")
        keep(rec, "geo", g)
    return 0
