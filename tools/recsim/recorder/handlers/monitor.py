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
