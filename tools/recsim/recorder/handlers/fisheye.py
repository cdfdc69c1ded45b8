"""The fisheye cameras behind the recorder's channels: installation type, display mode per installation and the
virtual PTZ windows ("/nvrcgi/chnmange/DevFishEye/..."). State "fisheye": {"<chn>": {...}} over the defaults
below. Writes are checked as the recorder would check them (elements in order, words from their tables, at most
eight windows, each with its "index"); anything else is refused with codes.bad_param and nothing is kept.
"""
import copy

from . import handler
from .chnset import el, val
from .time import BadRequest, child, number

INSTALL = ("ceil", "mt", "dt")
MODES = ("fe", "ov", "ov180", "ov360", "ov_3ptz", "ov_8ptz", "ov360_ptz", "ov360_3ptz", "ov360_6ptz", "ov360_8ptz",
         "ptz2", "ptz4", "fe_3ptz", "fe_8ptz")
RECT_MAX = 8
DEFAULT = {"install": "ceil", "support": True, "ceil_opt": "fe,ov360,ov360_3ptz,fe_8ptz", "ceil": "fe",
           "mt": "ov180", "dt": "ov360", "rects": [[1, 100, 100], [2, 300, 100]], "canvas": [1920, 1920]}


def state(rec, chn):
    kept = rec.data.get("fisheye", {}).get(str(chn), {})
    s = copy.deepcopy(DEFAULT)
    s.update(kept)
    return s


def channel(call):
    element = call.envelope.element
    chn = number(child(element, "NvrChnID").text)
    if chn not in {int(c["id"]) for c in call.recorder.snapshot().get("channels", [])}:
        raise BadRequest("NvrChnID")
    return element, chn


def keep(rec, chn, part):
    rec.update({"fisheye": {str(chn): part}})


@handler("fisheye.get_mode")
def get_mode(call):
    try:
        element, chn = channel(call)
        if len(element) != 1:
            raise BadRequest("children")
    except BadRequest:
        return call.recorder.code("bad_param")
    s = state(call.recorder, chn)
    hard = el("ceil", s["ceil"], opt=s["ceil_opt"]) + el("mt", s["mt"]) + el("dt", s["dt"])
    return {"xml": el("GetDevFishEyeModeCfgResp", el("InstallType", s["install"], opt=",".join(INSTALL)) +
                      el("DevHardInfo", hard, support=val(s["support"])))}


@handler("fisheye.set_mode")
def set_mode(call):
    try:
        element, chn = channel(call)
        tags = [c.tag for c in element]
        if tags not in (["NvrChnID", "InstallType", "DevHardInfo"], ["NvrChnID", "DevHardInfo"]):
            raise BadRequest(str(tags))
        part = {}
        if "InstallType" in tags:
            part["install"] = element.findtext("InstallType")
            if part["install"] not in INSTALL:
                raise BadRequest("InstallType")
        hard = child(element, "DevHardInfo")
        names = [c.tag for c in hard]
        if names != [n for n in INSTALL if n in names]:
            raise BadRequest("DevHardInfo")
        for node in hard:
            if node.text not in MODES:
                raise BadRequest(node.tag)
            part[node.tag] = node.text
    except BadRequest:
        return call.recorder.code("bad_param")
    keep(call.recorder, chn, part)
    return 0


@handler("fisheye.get_rects")
def get_rects(call):
    try:
        element, chn = channel(call)
        if len(element) != 1:
            raise BadRequest("children")
    except BadRequest:
        return call.recorder.code("bad_param")
    s = state(call.recorder, chn)
    rects = "".join(el("Rect", el("X", x) + el("Y", y), index=i) for i, x, y in s["rects"])
    cap = el("CanavsWidth", s["canvas"][0]) + el("CanavsHeight", s["canvas"][1])
    return {"xml": el("GetDevFishEyePtzRectCfgResp", el("PtzRectList", rects) + el("Cap", cap))}


@handler("fisheye.set_rects")
def set_rects(call):
    try:
        element, chn = channel(call)
        if [c.tag for c in element] != ["NvrChnID", "PtzRectList"]:
            raise BadRequest("order")
        rects = []
        for node in child(element, "PtzRectList"):
            if node.tag != "Rect" or [c.tag for c in node] != ["X", "Y"]:
                raise BadRequest(node.tag)
            rects.append([number(node.get("index")), number(node.findtext("X")), number(node.findtext("Y"))])
        if len(rects) > RECT_MAX:
            raise BadRequest("count")
    except BadRequest:
        return call.recorder.code("bad_param")
    keep(call.recorder, chn, {"rects": rects})
    return 0
