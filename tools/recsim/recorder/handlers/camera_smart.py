"""Smart rules of the camera dialect: warning lines, area and object rules, people gathering
and plate detection keep up to "max" entries each (a read names one in its path, or gets the
selected one), virtual focus, sight change, audio exception and face detection one set each.
A write becomes what the camera answers next, its link settings included when it carries them."""
import copy

from . import handler
from ..answers import normalise
from .camera import DEFAULT_CAMERA, camera
from .camera_rules import flag, number, written_link

PREFIX = "/vxsapi/event/1/"


def _link(a1=(), **flags):
    link = {"uploadcenter": 0, "showosd": 0, "audioout": 0, "rec": 0, "snap": 0, "smtp": 0, "coi": 0,
            "a1count": len(a1), "a1": [{"enable": e, "index": i} for e, i in a1], "otherptz": 0, "preset": 0,
            "alarmaudio": False, "audiotype": "default", "customdata": "", "playtimes": 0}
    link.update(flags)
    return link


def _square(x, y, size):
    return [[x, y], [x + size, y], [x + size, y + size], [x, y + size]]


def _line(index, direction, link):
    return {"index": index, "level": 50, "ratio": 30, "direction": direction, "mediamode": "hor",
            "mediamode_on": True, "ratio1": [10, 20], "ratio2": [40, 60], "pt1": [100, 200], "pt2": [300, 400],
            "pta": [150, 250], "ptb": [250, 350], "link": link}


def _area(index, link, threshold=5):
    return {"index": index, "level": 40, "ratio": 20, "threshold": threshold, "mediamode": "hor",
            "mediamode_on": True, "ratio1": [5, 5], "ratio2": [105, 55], "points": _square(100, 100, 200),
            "link": link}


def _area_rule():
    return {"enabled": True, "vgawidth": 10000, "vgaheight": 10000, "levelmin": 1, "levelmax": 100,
            "ratiomin": 1, "ratiomax": 100, "thresholdmin": 1, "thresholdmax": 60, "max": 4, "select": 1,
            "entries": {"1": _area(1, _link([(True, 1), (False, 2)], uploadcenter=1, audioout=1, snap=1,
                                            alarmaudio=True, playtimes=2))},
            "default_entry": _area(0, _link(), threshold=1)}


# What the rules are when the state's camera section does not say otherwise.
DEFAULT_CAMERA["smart"] = {
    "warningline": {
        "enabled": True, "vgawidth": 10000, "vgaheight": 10000, "levelmin": 1, "levelmax": 100, "ratiomin": 1,
        "ratiomax": 100, "max": 4, "select": 1,
        "entries": {"1": _line(1, "ab", _link([(True, 1)], uploadcenter=1, showosd=1, coi=1, otherptz=1, preset=4,
                                               alarmaudio=True, audiotype="custom", customdata="QUJD",
                                               playtimes=3)),
                    "2": _line(2, "abba", _link())},
        "default_entry": _line(0, "abba", _link())},
    "areadetectenter": _area_rule(),
    "areadetect": _area_rule(),
    "areadetectout": _area_rule(),
    "thingsevt/leaveover": _area_rule(),
    "thingsevt/take": _area_rule(),
    "personevt/aggregate": {
        "enabled": False, "vgawidth": 10000, "vgaheight": 10000, "ratiomin": 2, "ratiomax": 50, "max": 4,
        "select": 1,
        "entries": {"1": {"index": 1, "ratio": 8, "points": _square(0, 0, 5000),
                          "link": _link([(True, 1), (True, 2), (False, 3)], smtp=1, alarmaudio=True)}},
        "default_entry": {"index": 0, "ratio": 1, "points": [], "link": _link()}},
    "virtualfocus": {"enabled": True, "level": 3, "levelmin": 1, "levelmax": 5,
                     "link": _link([(True, 1)], rec=1, snap=1)},
    "sightchange": {"enabled": False, "chkmode": "software", "alllevel": 60, "levelmin": 1, "levelmax": 100,
                    "link": _link(showosd=1)},
    "audioexception": {"enabled": True, "threshold": 70, "thresholdmin": 1, "thresholdmax": 100,
                       "sensitivity": 40, "sensitivitymin": 1, "sensitivitymax": 100,
                       "link": _link([(False, 1)], audioout=1, alarmaudio=True, audiotype="custom",
                                     customdata="Y3VzdG9t", playtimes=5)},
    "audiometer": 37,
    "facedetect": {"enable": True},
    "platedetect": {
        "enabled": True, "emergencylaneenable": True, "vgawidth": 1920, "vgaheight": 1080, "speed": "common",
        "plateincarpos": "front", "platepix": 120, "cameraangle": 30, "province": "Demo", "code": "D1",
        "max": 4, "select": 1,
        "entries": {"1": {"index": 1, "regionmax": 1, "regionsize": 1, "region": _square(100, 200, 800),
                          "lane": _square(0, 0, 50)}},
        "default_entry": {"index": 0, "regionmax": 1, "regionsize": 0, "region": [], "lane": _square(0, 0, 0)}},
}

ONE_SET = ("virtualfocus", "sightchange", "audioexception")


def resource_of(path):
    """The rule resource of a path and the entry number it names (None when it names none)."""
    rest = normalise(path).split(PREFIX, 1)[-1].strip("/")
    head, _, last = rest.rpartition("/")
    if last.isdigit() and head:
        return head, int(last)
    return rest, None


def point(el):
    return [number(el.findtext("x")), number(el.findtext("y"))]


def points(el):
    return [point(p) for p in el.findall("point")] if el is not None else []


@handler("camera.smart_rule")
def smart_rule(call):
    rec = call.recorder
    cam = camera(rec)
    resource, number_ = resource_of(call.request.path)
    rule = cam["smart"].get(resource)
    if rule is None:
        return rec.code("url_not_supported")
    if resource in ONE_SET:
        return {"r": rule}
    select = number_ if number_ is not None else rule["select"]
    if select < 1 or select > rule["max"]:
        return rec.code("bad_param")
    entry = copy.deepcopy(rule["entries"].get(str(select), rule["default_entry"]))
    entry["index"] = select
    if "points" in entry:
        entry["points_size"] = len(entry["points"])
    return {"r": rule, "e": entry, "sel": select, "cam": cam}


def _line_entry(el):
    entry = {"index": number(el.findtext("index")), "level": number(el.findtext("level")),
             "ratio": number(el.findtext("ratio")), "direction": el.findtext("direction", default="") or "",
             "mediamode": el.findtext("mediamode", default="") or "", "mediamode_on": True}
    ratioarea = el.find("ratioarea")
    if ratioarea is not None:
        entry["ratio1"] = point(ratioarea.find("point1"))
        entry["ratio2"] = point(ratioarea.find("point2"))
    for name in ("pt1", "pt2", "pta", "ptb"):
        if el.find(name) is not None:
            entry[name] = point(el.find(name))
    return entry


def _area_entry(el):
    entry = _line_entry(el)
    entry["threshold"] = number(el.findtext("threshold"))
    entry["points"] = points(el.find("pointlist"))
    return entry


@handler("camera.set_smart_rule")
def set_smart_rule(call):
    rec = call.recorder
    el = call.envelope.element
    resource, number_ = resource_of(call.request.path)
    cam = camera(rec)
    rule = cam["smart"].get(resource)
    if rule is None:
        return rec.code("url_not_supported")
    if resource == "facedetect":
        rec.update({"camera": {"smart": {"facedetect": {"enable": flag(el, "enable")}}}})
        return 0
    update = {"enabled": flag(el, "enabled")}
    if resource in ONE_SET:
        for name in ("level", "alllevel", "threshold", "sensitivity"):
            if el.find(name) is not None:
                update[name] = number(el.findtext(name))
        if el.find("chkmode") is not None:
            update["chkmode"] = el.findtext("chkmode", default="") or ""
        link = written_link(el)
        if link is not None:
            update["link"] = dict(rule["link"], **link)
        rec.update({"camera": {"smart": {resource: update}}})
        return 0
    update.update(vgawidth=number(el.findtext("vgawidth")), vgaheight=number(el.findtext("vgaheight")))
    if resource == "warningline":
        lst = el.find("linelist")
        item, audio_parent = (lst.find("line") if lst is not None else None), el
        select = number(lst.get("select")) if lst is not None else 0
        entry = _line_entry(item) if item is not None else None
    elif resource == "platedetect":
        lst = el.find("areas")
        item, audio_parent = (lst.find("area") if lst is not None else None), None
        select = number(lst.get("select")) if lst is not None else 0
        for name in ("speed", "plateincarpos", "province", "code"):
            update[name] = el.findtext(name, default="") or ""
        update.update(platepix=number(el.findtext("platepix")), cameraangle=number(el.findtext("cameraangle")),
                      emergencylaneenable=flag(el, "emergencylaneenable"))
        entry = None
        if item is not None:
            regions = item.find("regions")
            entry = {"index": number(item.findtext("index")),
                     "regionmax": number(regions.get("max")) if regions is not None else 0,
                     "regionsize": number(regions.get("size")) if regions is not None else 0,
                     "region": points(regions.find("region")) if regions is not None else [],
                     "lane": points(el.find("emergencylanearea/points"))}
    else:
        lst = el.find("areas")
        item = lst.find("area") if lst is not None else None
        # The object rules keep their alarm sound under the root.
        audio_parent = el if resource.startswith("thingsevt") or resource.startswith("personevt") else item
        select = number_ if number_ is not None else 0
        entry = _area_entry(item) if item is not None else None
        if resource.startswith("personevt") and entry is not None:
            entry = {"index": entry["index"], "ratio": entry["ratio"], "points": entry["points"]}
    if entry is None or select < 1 or select > rule["max"]:
        return rec.code("bad_param")
    if audio_parent is not None:
        old = rule["entries"].get(str(select), rule["default_entry"]).get("link", {})
        link = written_link(item, audio_parent)
        entry["link"] = dict(old, **link) if link is not None else old
    update["select"] = select
    update["entries"] = {str(select): entry}
    rec.update({"camera": {"smart": {resource: update}}})
    return 0
