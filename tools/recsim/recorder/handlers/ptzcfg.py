"""A channel's PTZ configuration ("/nvrcgi/chnmange/GetPtzCfg" and ".../SetPtzCfg"): its presets, named in the
language the request asks for, its path cruise count, the PTZ position, and the azimuth command.
State "ptzcfg": {"<chn>": {...}} over the defaults below; "presets" is how many presets are set (1..n, generated,
so a channel can hold far more than fit a small answer), or the list of them: numbers, or {"id", "name", "enable"}
entries (a missing name is generated, a missing "enable" is true); "special" the numbers of the special ones. A request
must ask for exactly one part ("NeedMask"); anything else is refused with codes.bad_param. Each azimuth command
is counted in "azimuth" of the channel's state.
"""
import copy

from . import handler
from .chnset import el, val
from .fisheye import channel
from .time import BadRequest, child, number

LANG_NAMES = {"simplified_chinese": "预置点%d", "traditional_chinese": "預置點%d", "english": "Preset %d",
              "spain": "Posición %d", "turkey": "Ön ayar %d", "russian": "Предустановка %d", "arabic": "موضع %d",
              "czech": "Předvolba %d", "korean": "프리셋 %d"}
DEFAULT = {"max": 255, "presets": 3, "special": [], "cruises": 6, "coord": [1200, -300, 16], "azimuth": 0}


def state(rec, chn):
    s = copy.deepcopy(DEFAULT)
    s.update(rec.data.get("ptzcfg", {}).get(str(chn), {}))
    return s


def presets(s, need):
    names = [c.tag for c in need]
    if names not in (["PtzPresetAll"], ["PtzPresetAll", "Language"]) or need.findtext("PtzPresetAll") != "true":
        raise BadRequest(str(names))
    lang = need.findtext("Language", default="english")
    if lang not in LANG_NAMES:
        raise BadRequest("Language")
    listed = s["presets"]
    if isinstance(listed, int):
        listed = list(range(1, listed + 1))
    entries = [p if isinstance(p, dict) else {"id": p} for p in listed]
    items = "".join(el("PresetInfo", el("PresetId", p["id"]) + el("Enable", val(p.get("enable", True))) +
                       el("Name", val(p.get("name", LANG_NAMES[lang] % p["id"]))) +
                       el("Special", val(p["id"] in s["special"])))
                    for p in entries)
    return el("PtzPresetAll", el("PresetList", items, max=s["max"], num=len(entries)))


def cruises(s, need):
    cruise = child(need, "PathCruise")
    if len(need) != 1 or number(child(cruise, "PathCruiseId").text) != 1:
        raise BadRequest("PathCruise")
    return el("PathCruise", el("PathCruiseList", "", max=s["cruises"]))


def coordinate(s, need):
    if len(need) != 1 or need.findtext("Coordinate") != "true":
        raise BadRequest("Coordinate")
    x, y, z = s["coord"]
    return el("Coordinate", el("X", x) + el("Y", y) + el("Z", z))


PARTS = {"PtzPresetAll": presets, "PathCruise": cruises, "Coordinate": coordinate}


@handler("ptzcfg.get")
def get(call):
    try:
        element, chn = channel(call)
        if [c.tag for c in element] != ["NvrChnID", "NeedMask"]:
            raise BadRequest("children")
        need = child(element, "NeedMask")
        if len(need) == 0 or need[0].tag not in PARTS:
            raise BadRequest("NeedMask")
        part = PARTS[need[0].tag](state(call.recorder, chn), need)
    except BadRequest:
        return call.recorder.code("bad_param")
    return {"xml": el("GetPtzCfgResp", part)}


@handler("ptzcfg.set")
def set_cfg(call):
    try:
        element, chn = channel(call)
        if [c.tag for c in element] != ["NvrChnID", "Azimuth"] or len(child(element, "Azimuth")) or \
                (child(element, "Azimuth").text or "").strip():
            raise BadRequest("Azimuth")
    except BadRequest:
        return call.recorder.code("bad_param")
    keep_count = state(call.recorder, chn)["azimuth"] + 1
    call.recorder.update({"ptzcfg": {str(chn): {"azimuth": keep_count}}})
    return 0
