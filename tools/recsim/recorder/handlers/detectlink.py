"""Detection schedules and alarm linkage, kept in the state's "detectlink" section per kind ("person" by
ChnId, "rule" by Index) and per setting ("time", "link"): the setter's elements below its first child are
checked in the SDK's order and stored as sent; the getter answers them (a default when nothing was set).
Schedules: TimeList with num = its Time count, each Time with num then week (in that order) and num Seg
children whose Beg and End parse as "%H:%M:%S". Linkage: Regular, UploadList, OutList, Rec, Snap, PtzList,
AlarmSound; the person request sends every upload as "all"/"face_background" and no AlarmInterval, the rule
request has one. A malformed request: codes.bad_param, nothing changes."""
import copy
import xml.etree.ElementTree as ET
from datetime import datetime

from . import handler
from .channels import BadRequest, number

SECTION = "detectlink"
WEEK = ("Mon", "Tues", "Wed", "Thur", "Fri", "Sat", "Sun", "Holiday")
REGULAR = ("AudAlm", "Mail", "Center", "CloudSrv", "Osd", "HDMI", "VGA")
LINK = ("Regular", "UploadList", "OutList", "Rec", "Snap", "PtzList", "AlarmSound")
SOUND = ("Beep", "SoundOut", "SoundSelect", "Text", "AlarmTimes", "AlarmInterval")
DEFAULT = {"time": '<TimeList num="0"><Time num="0" week="Mon" /></TimeList>',
           "link": "<Regular /><PtzList />"}


def _check(cond, what):
    if not cond:
        raise BadRequest(what)


def _names(element):
    return [c.tag for c in element]


def _flag(text):
    _check(text in ("true", "false"), text)


def _time(element):
    lists = _names(element)
    _check(lists == ["TimeList"], lists)
    tlist = element[0]
    _check(list(tlist.attrib) == ["num"] and number(tlist.get("num")) == len(tlist), tlist.attrib)
    for day in tlist:
        _check(day.tag == "Time" and list(day.attrib) == ["num", "week"], day.attrib)
        _check(day.get("week") in WEEK and number(day.get("num")) == len(day), day.attrib)
        for seg in day:
            _check(seg.tag == "Seg" and _names(seg) == ["Beg", "End"], _names(seg))
            for part in seg:
                datetime.strptime(part.text or "", "%H:%M:%S")  # ValueError: refused


def _link(element, rule):
    _check(_names(element) == list(LINK), _names(element))
    regular, uploads, outs, _rec, _snap, ptzs, sound = list(element)
    _check(_names(regular) == list(REGULAR), _names(regular))
    for name in REGULAR[:5]:
        _flag(regular.findtext(name))
    _check((regular.findtext("HDMI") or "") in ("", "1", "2", "1,2"), regular.findtext("HDMI"))
    _check((regular.findtext("VGA") or "") in ("", "1"), regular.findtext("VGA"))
    _check(number(uploads.get("num")) == len(uploads) <= 2, uploads.attrib)
    for up in uploads:
        names = _names(up)
        _check(up.tag == "Upload" and names[0] == "Enable", names)
        _flag(up.findtext("Enable"))
        _check(names[1:] in (["Mode", "PicMode", "PicType"], ["PicMode", "PicType"], ["Mode", "PicType"],
                             ["Mode", "PicMode"], ["Mode"], ["PicMode"], ["PicType"], []), names)
        _check(up.findtext("Mode") in (None, "pubsec1", "pubsec2"), up.findtext("Mode"))
        if not rule:
            _check(up.findtext("PicMode") == "all" and up.findtext("PicType") == "face_background", names)
    for out in outs:
        _check(out.tag == "Out" and list(out.attrib) == ["id"], out.attrib)
    for ptz in ptzs:
        _check(ptz.tag == "Ptz" and _names(ptz) == ["Type", "Num"], _names(ptz))
        number(ptz.get("id"))
        _check(ptz.findtext("Type") in ("preset", "cruise"), ptz.findtext("Type"))
        number(ptz.findtext("Num"))
    want = [n for n in SOUND if rule or n != "AlarmInterval"]
    names = _names(sound)
    _check(names in (want, [n for n in want if n != "SoundSelect"]), names)
    _flag(sound.findtext("Beep"))
    _flag(sound.findtext("SoundOut"))
    _check(sound.findtext("SoundSelect") in (None, "default", "tts", "file"), sound.findtext("SoundSelect"))
    number(sound.findtext("AlarmTimes"))
    if rule:
        number(sound.findtext("AlarmInterval"))


def _store(rec, kind, setting, key):
    sec = rec.data.setdefault(SECTION, {})
    return sec.setdefault(kind, {}).setdefault(setting, {}), str(key)


def _set(call, kind, setting):
    rec = call.recorder
    element = call.envelope.element
    key_name = "ChnId" if kind == "person" else "Index"
    try:
        if element is None or not len(element) or element[0].tag != key_name:
            raise BadRequest(element)
        key = number(element[0].text)
        body = copy.deepcopy(element)
        body.remove(body[0])
        if setting == "time":
            _time(body)
        else:
            _link(body, kind == "rule")
    except (BadRequest, ValueError):
        return rec.code("bad_param")
    for child in body:
        child.tail = None
    with rec.lock:
        store, key = _store(rec, kind, setting, key)
        store[key] = "".join(ET.tostring(c, encoding="unicode") for c in body)
    return 0


def _get(call, kind, setting):
    rec = call.recorder
    key_name = "ChnId" if kind == "person" else "Index"
    element = call.envelope.element
    try:
        if element is None or _names(element) != [key_name]:
            raise BadRequest(element)
        key = number(element[0].text)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        store, key = _store(rec, kind, setting, key)
        return {"body": store.get(key, DEFAULT[setting])}


for _kind in ("person", "rule"):
    for _setting in ("time", "link"):
        handler("detectlink.get_%s_%s" % (_kind, _setting))(
            lambda call, k=_kind, s=_setting: _get(call, k, s))
        handler("detectlink.set_%s_%s" % (_kind, _setting))(
            lambda call, k=_kind, s=_setting: _set(call, k, s))
