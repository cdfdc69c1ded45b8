"""The recorder's detections per channel: motion ("MD"), video loss ("VidLost"), shield ("OverlayArea"), the
warning line ("Cordon") and the five area rules, all read through "/nvrcgi/chnmange/GetAlmCfg" (the kind named
in "NeedMask") and written through "/nvrcgi/chnmange/SetAlmCfg" (the kind under "CfgList" > "Cfg").

State "detect": {"<chn>": {"md": {...}, "vidlost": bool, "shield": {...}, "cordon": {...}, "<area element>":
{...}}} over the defaults below. A read of a channel the recorder does not have answers that channel's entry
with "result" "fail" and "errcode" 3. A write is checked as the recorder would check it (every element in its
place and order, words from their tables, counts that match their entries and stay within their limits);
anything else is refused with codes.bad_param and nothing is kept. What a write sets comes back in the next read.
"""
import copy

from . import handler
from .chnset import el, in_order, val
from .time import BadRequest, child, flag, number, word

AREAS = ("AreaInvasion", "AreaEnter", "AreaLeave", "ObjectPick", "ObjectLeft")
CORDON_TYPES = ("a_to_b", "b_to_a", "a_and_b")
POINTS = ("StartPoint", "EndPoint", "RefAPoint", "RefBPoint")
NO_CHANNEL = 3
# Further rule kinds by element (filled by their own modules): read(rec, chn, mask entry) gives the answer
# element, write(rec, chn, sent element) gives (state part, value); both raise BadRequest.
RULES = {}
RULE_WRITES = {}
REG_MAX = 4
POINT_MAX = 8

DETECT_DEFAULT = {"enable": False, "sensi": 50, "regs": [[0, 0, 704, 576]]}
LINE_DEFAULT = {"type": "a_to_b", "StartPoint": [100, 100], "EndPoint": [600, 100], "RefAPoint": [350, 50],
                "RefBPoint": [350, 150]}
CORDON_DEFAULT = {"enable": False, "cursel": 1, "width": 704, "height": 576, "preset": 0, "scale": 10, "sensi": 50,
                  "filter": [0, 0, 704, 576], "line": LINE_DEFAULT}
AREA_DEFAULT = {"enable": False, "cursel": 1, "width": 704, "height": 576, "preset": 0, "scale": 10, "sensi": 50,
                "time": 5, "filter": [0, 0, 704, 576], "points": [[10, 10], [690, 10], [690, 560], [10, 560]]}
DEFAULTS = {"md": DETECT_DEFAULT, "shield": DETECT_DEFAULT, "vidlost": True, "cordon": CORDON_DEFAULT}


def channels(rec):
    return {int(c["id"]) for c in rec.snapshot().get("channels", [])}


def settings(rec, chn, part):
    default = DEFAULTS.get(part, AREA_DEFAULT)
    kept = rec.data.get("detect", {}).get(str(chn), {}).get(part)
    return copy.deepcopy(kept if kept is not None else default)


def keep(rec, chn, part, value):
    rec.update({"detect": {str(chn): {part: value}}})


def xy(p):
    return el("X", p[0]) + el("Y", p[1])


def rect(r):
    return el("X", r[0]) + el("Y", r[1]) + el("W", r[2]) + el("H", r[3])


def detect_xml(kind, d):
    regs = "".join(el("Reg", rect(r)) for r in d["regs"])
    return el(kind, el("Enable", val(d["enable"])) + el("Sensi", d["sensi"], min=1, max=100) +
              el("VgaWidth", 704) + el("VgaHeight", 576) + el("RegList", regs, num=len(d["regs"]), max=REG_MAX))


def head_xml(s):
    return (el("Enable", val(s["enable"])) + el("CurSel", s["cursel"]) + el("VgaWidth", s["width"]) +
            el("VgaHeight", s["height"]))


def cordon_xml(s):
    line = s["line"]
    info = el("CordonType", line["type"], opt=",".join(CORDON_TYPES)) + "".join(el(p, xy(line[p])) for p in POINTS)
    param = (el("PresetId", s["preset"], support="true", max=255) + el("FilterScale", s["scale"], min=1, max=100) +
             el("Sensi", s["sensi"], min=1, max=100) + el("FilterReg", rect(s["filter"])) +
             el("CordonList", el("CordonInfo", info)))
    return el("Cordon", head_xml(s) + el("Param", param, max=4))


def area_xml(kind, s):
    points = "".join(el("Point", xy(p)) for p in s["points"])
    param = (el("PresetId", s["preset"], support="false", max=255) + el("FilterScale", s["scale"], min=1, max=100) +
             el("Sensi", s["sensi"], min=1, max=100) +
             el("TimeThreshold", s["time"], min=0, max=60, support=None if kind in AREAS[3:] else "true") +
             el("FilterReg", rect(s["filter"])) + el("Region", points, max=POINT_MAX, num=len(s["points"])))
    return el(kind, head_xml(s) + el("Param", param, max=4))


def entry(chn, known, body):
    if not known:
        return el("Cfg", None, id=chn, result="fail", errcode=NO_CHANNEL)
    return el("Cfg", body, id=chn, result="ok")


@handler("detect.get")
def get(call):
    rec = call.recorder
    element = call.envelope.element
    try:
        in_order(element, ("NvrChnIDs", "NeedMask"))
        mask = child(element, "NeedMask")
        ids = [number(t) for t in (element.findtext("NvrChnIDs") or "").split(",") if t]
        if not ids:
            raise BadRequest("NvrChnIDs")
        asked = {c.tag: c for c in mask}
        known = channels(rec)
        entries = []
        for chn in ids:
            body = ""
            if len(asked) == 1 and list(asked)[0] in RULES:
                kind = list(asked)[0]
                body = RULES[kind](rec, chn, asked[kind]) if chn in known else ""
            elif len(asked) == 1 and (list(asked)[0] == "Cordon" or list(asked)[0] in AREAS):
                kind, node = list(asked.items())[0]
                if len(node) > 1 or any(c.tag != "Index" for c in node) or (node.text or "").strip():
                    raise BadRequest("Index")
                if kind == "Cordon":
                    body = cordon_xml(settings(rec, chn, "cordon"))
                else:
                    body = area_xml(kind, settings(rec, chn, kind))
            else:
                if not set(asked) <= {"MD", "VidLost", "OverlayArea"}:
                    raise BadRequest(list(asked))
                if flag(asked["MD"].text) if "MD" in asked else False:
                    body += detect_xml("MD", settings(rec, chn, "md"))
                if flag(asked["VidLost"].text) if "VidLost" in asked else False:
                    body += el("VidLost", el("Enable", val(settings(rec, chn, "vidlost"))))
                if flag(asked["OverlayArea"].text) if "OverlayArea" in asked else False:
                    body += detect_xml("OverlayArea", settings(rec, chn, "shield"))
            entries.append(entry(chn, chn in known, body))
    except BadRequest:
        return rec.code("bad_param")
    return {"xml": el("GetAlmCfgResp", el("CfgList", "".join(entries), num=len(entries)))}


def regions_sent(node):
    parts = in_order(node, ("Enable", "Sensi", "RegList"))
    regs = list(parts["RegList"])
    if number(parts["RegList"].get("num")) != len(regs) or len(regs) > REG_MAX or \
            number(parts["RegList"].get("max")) < len(regs):
        raise BadRequest("RegList")
    out = []
    for r in regs:
        if r.tag != "Reg":
            raise BadRequest(r.tag)
        c = in_order(r, ("X", "Y", "W", "H"))
        out.append([number(c[n].text) for n in ("X", "Y", "W", "H")])
    return {"enable": flag(parts["Enable"].text), "sensi": number(parts["Sensi"].text), "regs": out}


def xy_sent(node):
    c = in_order(node, ("X", "Y"))
    return [number(c["X"].text), number(c["Y"].text)]


def rect_sent(node):
    c = in_order(node, ("X", "Y", "W", "H"))
    return [number(c[n].text) for n in ("X", "Y", "W", "H")]


def head_sent(parts, s):
    s.update({"enable": flag(parts["Enable"].text), "cursel": number(parts["CurSel"].text),
              "width": number(parts["VgaWidth"].text), "height": number(parts["VgaHeight"].text)})


def cordon_sent(node, s):
    parts = in_order(node, ("Enable", "CurSel", "VgaWidth", "VgaHeight", "Param"))
    head_sent(parts, s)
    names = ("PresetId", "CordonType", "FilterScale", "Sensi", "FilterReg") + POINTS + ("CordonList",)
    p = in_order(parts["Param"], names, optional=("CordonType",))
    info = child(p["CordonList"], "CordonInfo")
    if len(p["CordonList"]) != 1:
        raise BadRequest("CordonList")
    i = in_order(info, ("CordonType",) + POINTS, optional=("CordonType",))
    line = {n: xy_sent(p[n]) for n in POINTS}
    if any(xy_sent(i[n]) != line[n] for n in POINTS):
        raise BadRequest("two lines")
    kind = p.get("CordonType")
    if (kind is None) != ("CordonType" not in i) or (kind is not None and kind.text != i["CordonType"].text):
        raise BadRequest("two types")
    line["type"] = word(kind.text, CORDON_TYPES) if kind is not None else s["line"]["type"]
    s.update({"preset": number(p["PresetId"].text), "scale": number(p["FilterScale"].text),
              "sensi": number(p["Sensi"].text), "filter": rect_sent(p["FilterReg"]), "line": line})


def area_sent(node, s):
    parts = in_order(node, ("Enable", "CurSel", "VgaWidth", "VgaHeight", "Param"))
    head_sent(parts, s)
    p = in_order(parts["Param"], ("PresetId", "FilterScale", "Sensi", "TimeThreshold", "FilterReg", "Region"))
    points = []
    for pt in p["Region"]:
        if pt.tag != "Point":
            raise BadRequest(pt.tag)
        points.append(xy_sent(pt))
    if len(points) > POINT_MAX:
        raise BadRequest("Region")
    s.update({"preset": number(p["PresetId"].text), "scale": number(p["FilterScale"].text),
              "sensi": number(p["Sensi"].text), "time": number(p["TimeThreshold"].text),
              "filter": rect_sent(p["FilterReg"]), "points": points})


@handler("detect.set")
def set_cfg(call):
    rec = call.recorder
    element = call.envelope.element
    try:
        in_order(element, ("CfgList",))
        cfg_list = child(element, "CfgList")
        if len(cfg_list) != 1 or cfg_list[0].tag != "Cfg" or len(cfg_list[0]) != 1:
            raise BadRequest("CfgList")
        cfg = cfg_list[0]
        chn = number(cfg.get("id"))
        if chn not in channels(rec):
            raise BadRequest("id")
        node = cfg[0]
        # the older detections name their one entry, the rules do not
        counted = node.tag in ("MD", "OverlayArea", "VidLost")
        if counted != (cfg_list.get("num") == "1") or (not counted and cfg_list.attrib):
            raise BadRequest("CfgList num")
        if node.tag in ("MD", "OverlayArea"):
            part, value = ("md" if node.tag == "MD" else "shield"), regions_sent(node)
        elif node.tag == "VidLost":
            part, value = "vidlost", flag(in_order(node, ("Enable",))["Enable"].text)
        elif node.tag == "Cordon":
            part, value = "cordon", settings(rec, chn, "cordon")
            cordon_sent(node, value)
        elif node.tag in AREAS:
            part, value = node.tag, settings(rec, chn, node.tag)
            area_sent(node, value)
        elif node.tag in RULE_WRITES:
            part, value = RULE_WRITES[node.tag](rec, chn, node)
        else:
            raise BadRequest(node.tag)
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, chn, part, value)
    return 0
