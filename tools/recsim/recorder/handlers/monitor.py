"""The recorder's own monitors: capability, initialisation, layouts, stream bindings and
picture-in-picture windows, per output path suffix ("VGA/1").

State "monitor" over DEFAULTS: "cap" (what /nvrcgi/echo/Capability offers), "layouts" and
"bindings" and "pips" per suffix, "inits" (how often the monitors were initialised). Requests
are checked as the recorder checks them: elements in their order, counts matching their
entries, known channels and words; anything else is refused with codes.bad_param. Binding a
window to a channel the recorder does not have gives "bind_failed", stopping a window that
shows nothing "unbind_failed" (the recorder's own service codes).
"""
import copy

from . import handler
from .channels import BadRequest, flag, number
from .live import channel

SUFFIXES = ("HDMI/1", "HDMI/2", "VGA/1", "CVBS/1")
PORTS = {("HDMI", "1"): "HDMI/1", ("HDMI", "2"): "HDMI/2", ("VGA", "1"): "VGA/1", ("CVBS", "1"): "CVBS/1"}
# A window exchange that names no port swaps on the recorder's main output.
MAIN_OUTPUT = "VGA/1"
LAYOUT_WORDS = ("2_T", "3_FIX_1A_2B", "5_FIX_1A_4B", "3_horizontal", "1_PIP")
PIP_TYPES = ("viewer", "viewer_eptz", "playrec", "playrec_eptz", "playrec_pic")
LAYOUT_HEAD = ["WriteToCfg", "StreamAll", "NoDestroyDec", "LayoutStartX", "LayoutStartY", "LayoutWidth",
               "LayoutHeight"]


def _windows(n):
    return [{"id": i, "enable": True, "x": 0, "y": 0, "w": 0, "h": 0} for i in range(1, n + 1)]


DEFAULTS = {
    "cap": {"opt": "HDMI,VGA,CVBS", "hdmi": 2, "max_win": 64, "layouts": "1,2_T,4,9,16,1_PIP"},
    "layouts": {s: {"style": "4", "windows": _windows(4)} for s in SUFFIXES},
    "bindings": {s: {} for s in SUFFIXES},
    "pips": {s: [] for s in SUFFIXES},
    "inits": 0,
    "codes": {"bind_failed": 1609, "unbind_failed": 1610},
}


def _merge(base, given):
    for k, v in given.items():
        if isinstance(v, dict) and isinstance(base.get(k), dict):
            _merge(base[k], v)
        else:
            base[k] = v


def state(rec):
    """The "monitor" section over the defaults, kept in the state; call under the recorder's lock."""
    out = copy.deepcopy(DEFAULTS)
    _merge(out, rec.data.get("monitor", {}))
    rec.data["monitor"] = out
    return out


def output_of(call):
    suffix = "/".join(call.request.path.rstrip("/").split("/")[-2:])
    if suffix not in SUFFIXES:
        raise BadRequest("output " + suffix)
    return suffix


def counted(node, name):
    if node is None or node.get("num") is None or number(node.get("num")) != len(node) or \
            any(c.tag != name for c in node):
        raise BadRequest(name)
    return list(node)


def refused(call, fn):
    try:
        with call.recorder.lock:
            return fn(state(call.recorder))
    except BadRequest:
        return call.recorder.code("bad_param")


@handler("monitor.cap")
def cap(call):
    with call.recorder.lock:
        c = state(call.recorder)["cap"]
    return {"opt": c["opt"], "hdmi": c["hdmi"], "max_win": c["max_win"], "layouts": c["layouts"]}


@handler("monitor.init")
def init(call):
    def run(mon):
        mon["inits"] += 1
        return 0
    return refused(call, run)


@handler("monitor.layout")
def layout(call):
    def run(mon):
        lay = mon["layouts"][output_of(call)]
        wins = [dict(w, enable="true" if w["enable"] else "false") for w in lay["windows"]]
        return {"style": lay["style"], "windows": wins, "count": len(wins)}
    return refused(call, run)


@handler("monitor.set_layout")
def set_layout(call):
    def run(mon):
        suffix = output_of(call)
        nodes = list(call.envelope.element)
        tags = [n.tag for n in nodes]
        if tags[:7] != LAYOUT_HEAD or tags[7:] not in (["LayoutStyle", "WindowList"], ["WindowList"]):
            raise BadRequest(str(tags))
        for n in nodes[:3]:
            flag(n.text)
        for n in nodes[3:7]:
            number(n.text)
        style = mon["layouts"][suffix]["style"]
        if tags[7] == "LayoutStyle":
            style = nodes[7].text or ""
            if style not in LAYOUT_WORDS:
                number(style)
        windows = []
        for w in counted(nodes[-1], "Window"):
            if [c.tag for c in w] != ["Enable", "X", "Y", "Width", "Height"]:
                raise BadRequest("window")
            windows.append({"id": number(w.get("id")), "enable": flag(w.findtext("Enable")),
                            "x": number(w.findtext("X")), "y": number(w.findtext("Y")),
                            "w": number(w.findtext("Width")), "h": number(w.findtext("Height"))})
        mon["layouts"][suffix] = {"style": style, "windows": windows,
                                  "stored": flag(nodes[0].text)}
        return 0
    return refused(call, run)


def _bindings(call, root):
    if call.envelope.element.tag != root or [n.tag for n in call.envelope.element] != ["WindowDecParamList"]:
        raise BadRequest(root)
    out = []
    for e in counted(call.envelope.element[0], "WindowDecParam"):
        if [c.tag for c in e] != ["NvrChnID", "NotSave"]:
            raise BadRequest("WindowDecParam")
        out.append((number(e.get("id")), number(e.findtext("NvrChnID")), flag(e.findtext("NotSave"))))
    return out


@handler("monitor.bind_list")
def bind_list(call):
    def run(mon):
        bound = mon["bindings"][output_of(call)]
        items = [{"id": int(k), "chn": v} for k, v in sorted(bound.items(), key=lambda kv: int(kv[0]))]
        return {"items": items, "count": len(items)}
    return refused(call, run)


@handler("monitor.bind")
def bind(call):
    def run(mon):
        suffix = output_of(call)
        wanted = _bindings(call, "StartParamReq")
        known = {c.get("id") for c in call.recorder.data.get("channels", [])}
        if any(chn not in known for _, chn, _ in wanted):
            return mon["codes"]["bind_failed"]
        for win, chn, _ in wanted:
            mon["bindings"][suffix][str(win)] = chn
        return 0
    return refused(call, run)


@handler("monitor.unbind")
def unbind(call):
    def run(mon):
        bound = mon["bindings"][output_of(call)]
        wanted = _bindings(call, "StopParamReq")
        if any(str(win) not in bound for win, _, _ in wanted):
            return mon["codes"]["unbind_failed"]
        for win, _, _ in wanted:
            bound.pop(str(win))
        return 0
    return refused(call, run)


@handler("monitor.exchange")
def exchange(call):
    def run(mon):
        nodes = list(call.envelope.element)
        tags = [n.tag for n in nodes]
        suffix = MAIN_OUTPUT
        if tags[:2] == ["PortType", "PortID"]:
            suffix = PORTS.get((nodes[0].text, nodes[1].text))
            if suffix is None:
                raise BadRequest("port")
            nodes, tags = nodes[2:], tags[2:]
        if tags != ["WinDecID_1", "WinDecID_2"]:
            raise BadRequest(str(tags))
        a, b = str(number(nodes[0].text)), str(number(nodes[1].text))
        bound = mon["bindings"][suffix]
        va, vb = bound.pop(a, None), bound.pop(b, None)
        if va is not None:
            bound[b] = va
        if vb is not None:
            bound[a] = vb
        return 0
    return refused(call, run)


@handler("monitor.pip")
def pip(call):
    def run(mon):
        suffix = output_of(call)
        nodes = list(call.envelope.element)
        if [n.tag for n in nodes] != ["PIPWindParamList"]:
            raise BadRequest("PIPWindParamList")
        shown = {p["chn"]: p for p in mon["pips"][suffix]}
        for e in counted(nodes[0], "PIPWindParam"):
            tags = [c.tag for c in e]
            on = flag(e.findtext("SetPip"))
            want = ["SetPip"] + (["PIPType"] if "PIPType" in tags else []) + ["TaskId", "NvrChnID"]
            if on:
                want += ["X", "Y", "W", "H"]
            if tags != want:
                raise BadRequest(str(tags))
            kind = e.findtext("PIPType")
            if kind is not None and kind not in PIP_TYPES:
                raise BadRequest(kind)
            chn = channel(call.recorder, e.findtext("NvrChnID"))["id"]
            number(e.findtext("TaskId"))
            if on:
                shown[chn] = {"chn": chn, "type": kind, "rect": [number(e.findtext(t)) for t in ("X", "Y", "W", "H")]}
            else:
                shown.pop(chn, None)
        mon["pips"][suffix] = list(shown.values())
        return 0
    return refused(call, run)


# ---- decoding and display ---------------------------------------------------------------------------
# State "monitor": "zoom", "dec_modes", "stats", "dec_states" per suffix and window (as text),
# "dis_modes" per display port ("VGA", "HDMI/1", "HDMI/2", "BT1120").

DEC_MODES = ("Realtime", "Balanced", "Smooth")
DIS_MODES = ("standard", "bright", "soft", "fresh", "custom")
DEC_STATES = ("normal", "dec_cap_over", "zoom_cap_over", "stream_pre_failed")
DIS_PORTS = {("VGA", "1"): "VGA", ("HDMI", "1"): "HDMI/1", ("HDMI", "2"): "HDMI/2", ("BT1120", "1"): "BT1120"}
PRESETS = [{"type": "standard", "b": 50, "c": 50, "s": 50, "h": 50},
           {"type": "bright", "b": 70, "c": 55, "s": 50, "h": 50},
           {"type": "soft", "b": 45, "c": 40, "s": 45, "h": 50},
           {"type": "fresh", "b": 55, "c": 60, "s": 65, "h": 50},
           {"type": "custom", "b": 0, "c": 0, "s": 0, "h": 0}]
STATS_DEFAULT = {"fps": 25, "bitrate": 4096, "enc": "H264", "res": "1920*1080"}
_BT1120 = [{"id": 1, "enable": True, "res": "1920*1080", "fresh": "60Hz",
            "caps": [{"res": "1920*1080", "rates": "30Hz,60Hz"}]}]

DEFAULTS.update({"zoom": {}, "dec_modes": {}, "stats": {}, "dec_states": {}, "dis_modes": {},
                 "presets": PRESETS, "snap_cfg": {"timer": 5, "num": 3}, "series": [], "next_file": 1000})


def window_path(call):
    """The output suffix and the window of a path that ends in ".../HDMI/1/3"."""
    parts = call.request.path.rstrip("/").split("/")
    suffix = "/".join(parts[-3:-1])
    if suffix not in SUFFIXES:
        raise BadRequest("output " + suffix)
    return suffix, str(number(parts[-1]))


@handler("monitor.zoom")
def zoom(call):
    def run(mon):
        suffix = output_of(call)
        nodes = list(call.envelope.element)
        if [n.tag for n in nodes] != ["WindowList"]:
            raise BadRequest("WindowList")
        entries = counted(nodes[0], "TelezoomParam")
        if len(entries) != 1:
            raise BadRequest("TelezoomParam")
        entry = entries[0]
        tags = [c.tag for c in entry]
        on = flag(entry.findtext("Telezoom"))
        if tags != (["Telezoom", "X", "Y", "Width", "Height"] if on else ["Telezoom"]):
            raise BadRequest(str(tags))
        rect = [number(entry.findtext(t)) for t in tags[1:]]
        mon["zoom"].setdefault(suffix, {})[str(number(entry.get("id")))] = rect if on else None
        return 0
    return refused(call, run)


@handler("monitor.dec_mode")
def dec_mode(call):
    def run(mon):
        suffix, win = window_path(call)
        return {"mode": mon["dec_modes"].get(suffix, {}).get(win, "Realtime")}
    return refused(call, run)


@handler("monitor.set_dec_mode")
def set_dec_mode(call):
    def run(mon):
        suffix = output_of(call)
        nodes = list(call.envelope.element)
        if [n.tag for n in nodes] != ["DecModeList"]:
            raise BadRequest("DecModeList")
        for e in counted(nodes[0], "DecMode"):
            if e.text not in DEC_MODES:
                raise BadRequest(e.text)
            mon["dec_modes"].setdefault(suffix, {})[str(number(e.get("id")))] = e.text
        return 0
    return refused(call, run)


@handler("monitor.stats")
def stats(call):
    def run(mon):
        suffix, win = window_path(call)
        return dict(STATS_DEFAULT, **mon["stats"].get(suffix, {}).get(win, {}))
    return refused(call, run)


@handler("monitor.port_param")
def port_param(call):
    """The port parameters with the display modes: the output ports' own answer and more."""
    from .output import section as output_section

    def run(mon):
        key = call.request.path.rstrip("/").split("/Get/", 1)[-1]
        ports = output_section(call.recorder, "output")["ports"]
        if key == "VGA":
            found = ports.get("VGA", [])
        elif key == "BT1120":
            found = _BT1120
        else:
            kind, pid = key.split("/")
            found = [p for p in ports.get(kind, []) if str(p["id"]) == pid]
        dis = mon["dis_modes"].get(key, {})
        custom = dis.get("custom", {"b": 50, "c": 50, "s": 50, "h": 50})
        out = [dict(p, presets=mon["presets"], mode=dis.get("mode", "standard"), custom=custom) for p in found]
        return {"ports": out, "count": len(out)}
    return refused(call, run)


@handler("monitor.set_dis_mode")
def set_dis_mode(call):
    def run(mon):
        nodes = list(call.envelope.element)
        if [n.tag for n in nodes] != ["PortParamList"]:
            raise BadRequest("PortParamList")
        for p in counted(nodes[0], "PortParam"):
            key = DIS_PORTS.get((p.get("porttype"), p.get("id")))
            tags = [c.tag for c in p]
            if key is None or not tags or tags[0] != "DisModeType" or p.findtext("DisModeType") not in DIS_MODES:
                raise BadRequest(str(tags))
            mode = p.findtext("DisModeType")
            values = ["Brightness", "Contast", "Saturation", "Hue"]
            if tags != ["DisModeType"] + (values if mode == "custom" else []):
                raise BadRequest(str(tags))
            dis = mon["dis_modes"].setdefault(key, {})
            dis["mode"] = mode
            if mode == "custom":
                dis["custom"] = dict(zip("bcsh", (number(p.findtext(v)) for v in values)))
        return 0
    return refused(call, run)


@handler("monitor.dec_states")
def dec_states(call):
    def run(mon):
        suffix = output_of(call)
        if [n.tag for n in call.envelope.element] != ["WinIDStart", "WinIDEnd"]:
            raise BadRequest("range")
        first, last = number(call.envelope.text("WinIDStart")), number(call.envelope.text("WinIDEnd"))
        kept = mon["dec_states"].get(suffix, {})
        items = [kept.get(str(w), "normal") for w in range(first, last + 1)]
        return {"items": items, "count": len(items)}
    return refused(call, run)


# ---- snapshots and their settings ----------------------------------------------------------------

PIC_TYPES = ("face_orig", "face_part", "car_orig", "car_no", "rec_thumbnail", "rec_clip_thumbnail", "manual_snap",
             "event_rec", "event_rec_thumbnail")


@handler("monitor.snap")
def snap(call):
    """A window's picture (its port named, or the main output) or a channel's pictures, each given a file id."""
    def run(mon):
        nodes = list(call.envelope.element)
        if [n.tag for n in nodes] != ["SnapList"]:
            raise BadRequest("SnapList")
        params = counted(nodes[0], "SnapParam")
        if len(params) != 1:
            raise BadRequest("SnapParam")
        param = params[0]
        tags = [c.tag for c in param]
        mode = param.findtext("SnapMode")
        if mode == "Window":
            if tags not in (["SnapMode", "WinID"], ["SnapMode", "PortType", "PortID", "WinID"]):
                raise BadRequest(str(tags))
            if "PortType" in tags and (param.findtext("PortType"), param.findtext("PortID")) not in PORTS:
                raise BadRequest("port")
            number(param.findtext("WinID"))
            count = 1
        elif mode == "PuChn":
            if tags not in (["SnapMode", "NvrChnID", "SnapNum"], ["SnapMode", "NvrChnID", "SnapEvt", "SnapNum"]):
                raise BadRequest(str(tags))
            if "SnapEvt" in tags and param.findtext("SnapEvt") != "manual":
                raise BadRequest("SnapEvt")
            channel(call.recorder, param.findtext("NvrChnID"))
            count = number(param.findtext("SnapNum"))
            if count < 0:
                raise BadRequest("SnapNum")
        else:
            raise BadRequest(mode)
        files = list(range(mon["next_file"], mon["next_file"] + count))
        mon["next_file"] += count
        return {"files": files, "count": count}
    return refused(call, run)


@handler("monitor.snap_cfg")
def snap_cfg(call):
    with call.recorder.lock:
        return dict(state(call.recorder)["snap_cfg"])


@handler("monitor.set_snap_cfg")
def set_snap_cfg(call):
    def run(mon):
        nodes = list(call.envelope.element)
        if [n.tag for n in nodes] != ["TimerInterval", "SnapNum"]:
            raise BadRequest("snap cfg")
        mon["snap_cfg"] = {"timer": number(nodes[0].text), "num": number(nodes[1].text)}
        return 0
    return refused(call, run)


@handler("monitor.series")
def series(call):
    def run(mon):
        nodes = list(call.envelope.element)
        tags = [n.tag for n in nodes]
        if tags[:2] != ["ChnID", "EncID"]:
            raise BadRequest(str(tags))
        channel(call.recorder, nodes[0].text)
        number(nodes[1].text)
        rest = nodes[2:]
        kind = None
        if rest and rest[0].tag == "PicType":
            kind = rest[0].text
            if kind not in PIC_TYPES:
                raise BadRequest(kind)
            rest = rest[1:]
        entry = {"chn": number(nodes[0].text), "enc": number(nodes[1].text), "type": kind}
        if kind == "manual_snap":
            if [n.tag for n in rest] != ["ManualSnap"] or [c.tag for c in rest[0]] != ["DescInfo"] or \
                    [c.tag for c in rest[0][0]] != ["EventName", "Desc"]:
                raise BadRequest("ManualSnap")
            entry["event"] = rest[0][0].findtext("EventName") or ""
            entry["desc"] = rest[0][0].findtext("Desc") or ""
        elif rest:
            raise BadRequest(str(tags))
        mon["series"].append(entry)
        return {"id": len(mon["series"])}
    return refused(call, run)
