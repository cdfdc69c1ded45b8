"""The recorder's further smart rules (read and written through the detection paths, see detect.py), its
professional intelligence ("/nvrcgi/chnmange/GetProfeIntelCfg", ".../SetProfeIntelCfg") and the channel
capability queries that name "ProfeIntel", "BasicIntel" or the general capabilities in "NeedMask" (the ISP
query stays with image.py).

Each rule kind has a default answer element below. A write is checked against it: every element sent must be
one the answer has (lists - "Region", "RegionList", "LaneList" - are taken whole), texts of words must be among
the element's "opt" words, numbers must be numbers; anything else is refused with codes.bad_param and nothing
is kept. What a write sets comes back in the next read (state "detect": {"<chn>": {"<kind>": "<answer
element>"}}} for the rules, "intel": {"profe": {"<chn>": {"<kind>": ...}}} for professional intelligence). State "intel_caps" overrides the capability answers: {"ProfeIntel": {...flags},
"BasicIntel": {...}, "result": "ok" or an error code}.
"""
import copy
import xml.etree.ElementTree as ET

from . import handler
from .. import httpwire
from . import detect as detect_mod
from . import image as image_mod
from .chnset import el
from .time import BadRequest, child, flag, number

POINTS4 = "".join(el("Point", el("X", x) + el("Y", y)) for x, y in ((10, 10), (690, 10), (690, 560), (10, 560)))
REGION4 = el("Region", POINTS4, max=8, num=4)
HEAD = el("Enable", "false") + el("CurSel", 1) + el("VgaWidth", 704) + el("VgaHeight", 576)
SIZE = el("Enable", "false") + el("VgaWidth", 704) + el("VgaHeight", 576)
PRESET = el("PresetId", 0, support="true", max=255)


def line(name, a, b):
    return el(name, el("StartPoint", el("X", a[0]) + el("Y", a[1])) + el("EndPoint", el("X", b[0]) + el("Y", b[1])))


RULES = {
    "VirtualFocus": el("VirtualFocus", el("Enable", "false") + el("Sensi", 50, min=1, max=100)),
    "SceneChange": el("SceneChange", el("Enable", "false") + el("ChkType", "media", opt="media,mag") +
                      el("Sensi", 50, min=1, max=100)),
    "PeopleGather": el("PeopleGather", HEAD + el("Param", PRESET + el("Accounting", 10, min=2, max=50) + REGION4,
                                                 max=4)),
    "AudAbnormal": el("AudAbnormal", el("Enable", "false") + el("Sensi", 50, min=1, max=100) +
                      el("Threshold", 40, min=0, max=100)),
    "AudMeterVal": el("AudMeterVal", el("AudMeter", 37)),
    "FaceDetect": el("FaceDetect", el("Enable", "false")),
    "AccessProtect": el("AccessProtect", el("Enable", "false")),
    "HumanDetect": el("HumanDetect", el("Enable", "false") + el("CurSel", 1) + el("Param", PRESET, max=4) +
                      el("FrameEnable", "false", support="true")),
    "PtzTrack": el("PtzTrack", HEAD + el("TraceMode", "auto", support="true", opt="auto,manual,smart") +
                   el("TraceTarget", "all", support="true", opt="all,man,car") +
                   el("Param", el("HightPix", 100, support="true", min=20, max=400) +
                      el("RetentionTime", 10, support="true", min=1, max=60) +
                      el("TarceTime", 30, support="true", min=5, max=300) +
                      el("FrameEnable", "true", support="true") + PRESET +
                      el("TargetRation", "1_3", support="true", opt="1_2,1_3,1_4") + REGION4, max=4)),
    "PlateDetect": el("PlateDetect", HEAD + el("PalteSpeed", "constant", opt="constant,fast") +
                      el("SnapPositionType", "head", opt="head,tail") + el("PlatePix", 120) +
                      el("CameraAngle", 30) + el("DefaultProvince", "Demo") + el("Code", "A") +
                      el("Param", PRESET + el("RegionList", el("Region", POINTS4, num=4), max=4, num=1), max=4)),
}

# The elements that name the scheme or the mode in a read's "NeedMask" entry.
READ_CHILDREN = {"PeopleGather": ("Index",), "HumanDetect": ("Index",), "PlateDetect": ("Index",),
                 "PtzTrack": ("Index", "TraceMode")}

PROFE = {
    "FaceDetect": el("FaceDetect", SIZE + el("FaceWidthMin", 40, min=20, max=200) +
                     el("FaceHeightMin", 40, min=20, max=200) + el("RepeatSnapFrameInterval", 25, min=1, max=100) +
                     el("SnapSenitivity", "mid") + el("Region", el("X", 0) + el("Y", 0) + el("W", 704) +
                                                      el("H", 576))),
    "CarSnap": el("CarSnap", SIZE + el("SnapTimeInterval", 5, min=1, max=60) +
                  el("Region", el("X", 0) + el("Y", 0) + el("W", 704) + el("H", 576))),
    "IllegalPark": el("IllegalPark", HEAD + el("UsageMode", "fixed", support="true", opt="fixed") +
                      el("Param", el("PresetId", 0) + REGION4, max=4) +
                      el("SnapNum", "two", opt="one,two,three,four") + el("TriggerTime", 60, min=10, max=600) +
                      el("SecondTriggerTime", 30, min=10, max=600)),
    "LaneChange": el("LaneChange", SIZE + el("LaneList", el("Lane", line("LeftLine", (100, 0), (100, 576)) +
                                                            line("RightLine", (300, 0), (300, 576)) +
                                                            el("CarDirection", "head")), max=8, num=1) +
                     line("Move", (200, 500), (200, 100)) + line("UpLine", (0, 100), (704, 100)) +
                     line("DownLine", (0, 500), (704, 500)) + el("SnapNum", "one", opt="one,two,three,four")),
    "EmergeLineSnap": el("EmergeLineSnap", SIZE + el("RegionList", el("Region", POINTS4, num=4), max=4, num=1) +
                         el("SnapNum", "one", opt="one,two,three,four")),
}

LISTS = ("Region", "RegionList", "LaneList")
WORDS = {"CarDirection": ("head", "tail"), "SnapSenitivity": ("low", "mid", "high")}

BASIC_INTEL = ("Cordon", "AreaInvasion", "AreaEnter", "AreaLeave", "ObjectPick", "ObjectLeft", "VirtualFocus",
               "PeopleGather", "SceneChange", "AudAbnormal", "FaceDetect", "PlateDetect", "AccessProtect", "PtzTrack",
               "HumanDetect")
PROFE_INTEL = ("FaceDetect", "CarSnap", "FaceDeploy", "CarDeploy", "IllegalPark", "LaneChange", "EmergeLineSnap")
CHN_CAPS = ("Hw", "MD", "VidLost", "OSD", "DevName", "Upgrade", "OverlayArea")


def stored(rec, area, chn, kind, defaults):
    # the rules live beside the other detections (detect.py keeps what rule_write gives it)
    place = rec.data.get("detect", {}) if area == "rules" else rec.data.get("intel", {}).get(area, {})
    kept = place.get(str(chn), {}).get(kind)
    return ET.fromstring(kept if kept is not None else defaults[kind])


def keep(rec, area, chn, kind, node):
    rec.update({"intel": {area: {str(chn): {kind: ET.tostring(node, encoding="unicode")}}}})


def merge(have, sent):
    """Takes what a write sends into the stored answer element, as the recorder would check it."""
    if sent.attrib and sent.tag not in LISTS:
        raise BadRequest(sent.tag + " attributes")
    for part in sent:
        mine = have.find(part.tag)
        if mine is None:
            raise BadRequest(part.tag)
        if part.tag in LISTS:
            taken = copy.deepcopy(part)
            if "max" in mine.attrib:
                taken.set("max", mine.get("max"))
                if len(part) > number(mine.get("max")):
                    raise BadRequest(part.tag + " count")
            if part.get("num", str(len(part))) != str(len(part)):
                raise BadRequest(part.tag + " num")
            taken.set("num", str(len(part)))
            have.insert(list(have).index(mine), taken)
            have.remove(mine)
        elif len(mine):
            merge(mine, part)
        else:
            text = part.text or ""
            opts = mine.get("opt")
            if opts is not None or part.tag in WORDS:
                if text not in (opts.split(",") if opts is not None else WORDS[part.tag]):
                    raise BadRequest(part.tag + " " + text)
            elif mine.text in ("true", "false"):
                flag(text)
            elif part.tag not in ("DefaultProvince", "Code"):
                number(text)
            mine.text = text


def rule_read(rec, chn, node):
    kind = node.tag
    allowed = READ_CHILDREN.get(kind, ())
    if allowed:
        if (node.text or "").strip() or any(c.tag not in allowed for c in node):
            raise BadRequest(kind)
        if node.find("Index") is not None:
            number(node.findtext("Index"))
    elif len(node) or not flag(node.text):
        raise BadRequest(kind)
    return ET.tostring(stored(rec, "rules", chn, kind, RULES), encoding="unicode")


def rule_write(rec, chn, node):
    have = stored(rec, "rules", chn, node.tag, RULES)
    if node.tag == "AudMeterVal":
        raise BadRequest("read only")
    merge(have, node)
    return node.tag, ET.tostring(have, encoding="unicode")


detect_mod.RULES.update({k: rule_read for k in RULES})
detect_mod.RULE_WRITES.update({k: rule_write for k in RULES})


def profe_channel(call, element, name):
    chn = number(child(element, name).text)
    if chn not in detect_mod.channels(call.recorder):
        raise BadRequest("channel")
    return chn


@handler("intel.get")
def profe_get(call):
    element = call.envelope.element
    try:
        if [c.tag for c in element] != ["NvrChnID", "NeedMask"]:
            raise BadRequest("order")
        chn = profe_channel(call, element, "NvrChnID")
        mask = list(child(element, "NeedMask"))
        if len(mask) != 1 or mask[0].tag not in PROFE:
            raise BadRequest("NeedMask")
        kind = mask[0]
        if kind.tag == "IllegalPark":
            if (kind.text or "").strip() or any(c.tag != "Index" for c in kind):
                raise BadRequest("IllegalPark")
        elif len(kind) or not flag(kind.text):
            raise BadRequest(kind.tag)
        body = ET.tostring(stored(call.recorder, "profe", chn, kind.tag, PROFE), encoding="unicode")
    except BadRequest:
        return call.recorder.code("bad_param")
    return {"xml": el("GetProfeIntelCfgResp", body)}


@handler("intel.set")
def profe_set(call):
    element = call.envelope.element
    rec = call.recorder
    try:
        if len(element) != 2 or element[0].tag != "NvrChnID" or element[1].tag not in PROFE:
            raise BadRequest("order")
        chn = profe_channel(call, element, "NvrChnID")
        have = stored(rec, "profe", chn, element[1].tag, PROFE)
        merge(have, element[1])
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "profe", chn, element[1].tag, have)
    return 0


def caps_state(rec):
    return rec.data.get("intel_caps", {})


def flags_el(name, names, state):
    result = state.get("result", "ok")
    if result != "ok":
        return el(name, None, result="fail", errcode=result)
    offered = state.get(name, {})
    return el(name, "".join(el(n, "true" if offered.get(n, True) else "false") for n in names), result="ok")


def chn_caps(chn, asks):
    parts = ""
    for name in CHN_CAPS:
        if not flag(asks[name]):
            continue
        if name == "Hw":
            parts += el("Hw", el("AlmIn", 4) + el("AlmOut", 2), result="ok")
        elif name == "DevName":
            parts += el("DevName", el("Sup", "true") + el("Changable", "true"), result="ok")
        else:
            parts += el(name, el("Sup", "true"), result="ok")
    return el("Cap", parts, id=chn)


def cap_answer(call):
    """The capability queries other than the ISP one: a whole answer (image.py's body holds only the ISP)."""
    element = call.envelope.element
    rec = call.recorder
    try:
        if [c.tag for c in element] != ["NvrChnIDs", "NeedMask"]:
            raise BadRequest("order")
        asks = {n.tag: n.text for n in child(element, "NeedMask")}
        ids = [number(t) for t in (element.findtext("NvrChnIDs") or "").split(",") if t]
        known = detect_mod.channels(rec)
        if not ids or any(i not in known for i in ids):
            raise BadRequest("NvrChnIDs")
        if list(asks) in (["ProfeIntel"], ["BasicIntel"]):
            name = list(asks)[0]
            if len(ids) != 1 or not flag(asks[name]):
                raise BadRequest(name)
            entry = flags_el(name, PROFE_INTEL if name == "ProfeIntel" else BASIC_INTEL, caps_state(rec))
            caps = el("Cap", entry, id=ids[0])
        elif list(asks) == list(CHN_CAPS):
            caps = "".join(chn_caps(i, asks) for i in ids)
        else:
            raise BadRequest(str(list(asks)))
    except BadRequest:
        return rec.code("bad_param")
    body = '<?xml version="1.0" encoding="UTF-8"?>\n' + el("GetNvrChnCapListResp", el("CapList", caps, num=len(ids)))
    return httpwire.Answer(200, body, [("Content-Type", "application/xml; charset=UTF-8")])


for tag in ("ProfeIntel", "BasicIntel") + CHN_CAPS:
    image_mod.OTHER_CAPS[tag] = cap_answer
