"""The recorder's recording and snapshot plans per channel, its advanced record options and its holidays.

State "recplan" over DEFAULTS below: "rec" and "snap" ({"<channel>": plan}, a channel without an entry
has the default plan), "adv" (the options with their limits: "min"/"max" pairs, the speed offer, the
no-recording check's "support") and "holidays" (at most "holiday_max" of them). A read answers what a
write kept; a copy gives the source channel's plan to each destination.

Every write is checked element by element, in the order the recorder expects; anything else (an
unknown channel, a word outside its table, a value outside its limits, a count that does not match its
entries, a section whose end is not after its start) is refused with codes.bad_param and nothing is kept.
"""
import copy
import re

from . import handler
from .. import state as state_mod

WEEK = ("Mon", "Tues", "Wed", "Thur", "Fri", "Sat", "Sun", "Holiday")
REC_MODES = ("auto", "start", "stop")
SNAP_MODES = ("auto", "stop")
COVER = ("cover", "stop")
HOLIDAY_TYPES = ("bydate", "byweek", "bymonth")
DATE_PARTS = ("Year", "Month", "Day", "Index", "WeekDay")
CLOCK = re.compile(r"(\d\d):(\d\d):(\d\d)")


def _whole_week():
    return [{"week": w, "segs": [{"index": 1, "beg": "00:00:00", "end": "23:59:59"}]} for w in WEEK]


DEFAULTS = {
    "rec_plan": {"mode": "auto", "stream": "main_pri", "stream_opt": "main_pri,2nd_pri,3rd_pri",
                 "rec_aud": False, "over_time": 0},
    "snap_plan": {"mode": "auto", "alarm": 5, "alarm_min": 1, "alarm_max": 60, "timer_support": True,
                  "timer": 60, "timer_min": 1, "timer_max": 86400},
    "rec": {}, "snap": {},
    "adv": {"rec_cover": "cover", "pic_cover": "cover", "pre_rec": 5, "pre_rec_min": 0, "pre_rec_max": 30,
            "rec_delay": 30, "rec_delay_min": 10, "rec_delay_max": 300, "speed": "1024KB",
            "speed_opt": "128KB,256KB,512KB,1024KB", "start_anr": False, "over_enable": False,
            "over_rec_time": 30, "free_rec_time": 10, "sv_pre": 5, "sv_pre_min": 0, "sv_pre_max": 10,
            "sv_over": 10, "sv_over_min": 0, "sv_over_max": 30, "norec_support": True, "norec_days": 3,
            "norec_days_min": 1, "norec_days_max": 30, "norec_hour": 2, "norec_min": 0, "norec_sec": 0},
    "holiday_max": 12,
    "holidays": [
        {"id": 1, "enable": True, "name": "New Year", "type": "bydate",
         "start": [2024, 1, 1, 0, 0], "end": [2024, 1, 1, 0, 0]},
        {"id": 2, "enable": False, "name": "Spring", "type": "byweek",
         "start": [0, 4, 0, 1, 1], "end": [0, 4, 0, 1, 5]},
    ],
}


class BadRequest(Exception):
    pass


def _section(rec):
    return state_mod.merge(copy.deepcopy(DEFAULTS), rec.data.get("recplan", {}))


def _number(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        raise BadRequest(text)


def _flag(text):
    if text not in ("true", "false"):
        raise BadRequest(text)
    return text == "true"


def _word(text, words):
    if text not in words:
        raise BadRequest(text)
    return text


def _tf(value):
    return "true" if value else "false"


def _children(node, wanted):
    """The children of node by name, checked against wanted: (name, required) pairs in the order the
    recorder expects; nothing else may stand there."""
    kids = list(node) if node is not None else []
    out, at = {}, 0
    for name, required in wanted:
        if at < len(kids) and kids[at].tag == name:
            out[name] = kids[at]
            at += 1
        elif required:
            raise BadRequest(name)
    if at != len(kids):
        raise BadRequest(kids[at].tag)
    return out


def _counted(node, entry):
    """The entries of a list element whose "num" names how many there are, all named entry."""
    kids = list(node)
    if _number(node.get("num")) != len(kids) or any(k.tag != entry for k in kids):
        raise BadRequest(node.tag)
    return kids


def _limited(value, low, high):
    if not low <= value <= high:
        raise BadRequest(value)
    return value


def _channels(rec):
    return {int(c["id"]) for c in rec.data.get("channels", [])}


def _channel(rec, text):
    chn = _number(text)
    if chn not in _channels(rec):
        raise BadRequest(text)
    return chn


def _seconds(text):
    m = CLOCK.fullmatch(text or "")
    if not m or int(m.group(1)) > 23 or int(m.group(2)) > 59 or int(m.group(3)) > 59:
        raise BadRequest(text)
    return int(m.group(1)) * 3600 + int(m.group(2)) * 60 + int(m.group(3))


def _schedule(node):
    days = []
    for time_node in _counted(node, "Time") if node.get("num") == "8" else []:
        week = _word(time_node.get("week"), WEEK)
        segs, last = [], 0
        kids = list(time_node)
        if _number(time_node.get("num")) != len(kids) or len(kids) > 8:
            raise BadRequest("num")
        for seg in kids:
            parts = _children(seg, [("Beg", True), ("End", True)])
            index = _number(seg.get("index"))
            if seg.tag != "Seg" or not last < index <= 8:
                raise BadRequest("index")
            last = index
            if _seconds(parts["Beg"].text) >= _seconds(parts["End"].text):
                raise BadRequest("section")
            segs.append({"index": index, "beg": parts["Beg"].text, "end": parts["End"].text})
        days.append({"week": week, "segs": segs})
    if len(days) != 8:
        raise BadRequest("TimeList")
    return days


def _plan(sec, kind, chn):
    plan = copy.deepcopy(sec[kind + "_plan"])
    plan["days"] = _whole_week()
    plan.update(copy.deepcopy(sec[kind].get(str(chn), {})))
    return plan


def _plan_view(plan, chn):
    days = [dict(d, num=len(d["segs"])) for d in plan["days"]]
    return dict(plan, id=chn, day_num=len(days), days=days, rec_aud=_tf(plan.get("rec_aud")),
                timer_support=_tf(plan.get("timer_support")))


def _read(call, kind):
    env, rec = call.envelope, call.recorder
    try:
        parts = _children(env.element, [("ChnIDStart", True), ("ChnIDEnd", True)])
        chn = _channel(rec, parts["ChnIDStart"].text)
        if _number(parts["ChnIDEnd"].text) != chn:
            raise BadRequest("ChnIDEnd")
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        return {"plan": _plan_view(_plan(_section(rec), kind, chn), chn)}


def _write(call, kind, read_cfg):
    env, rec = call.envelope, call.recorder
    try:
        cfg_list = _children(env.element, [("CfgList", True)])["CfgList"]
        cfgs = _counted(cfg_list, "Cfg")
        if len(cfgs) != 1:
            raise BadRequest("CfgList")
        chn = _channel(rec, cfgs[0].get("id"))
        with rec.lock:
            plan = _plan(_section(rec), kind, chn)
            read_cfg(cfgs[0], plan)
    except BadRequest:
        return rec.code("bad_param")
    rec.update({"recplan": {kind: {str(chn): plan}}})
    return 0


def _rec_cfg(cfg, plan):
    parts = _children(cfg, [("Mode", False), ("Stream", False), ("RecAud", True), ("OverTime", True),
                            ("TimeList", True)])
    if "Mode" in parts:
        plan["mode"] = _word(parts["Mode"].text, REC_MODES)
    if "Stream" in parts:
        plan["stream"] = _word(parts["Stream"].text, plan["stream_opt"].split(","))
    plan["rec_aud"] = _flag(parts["RecAud"].text)
    plan["over_time"] = _number(parts["OverTime"].text)
    plan["days"] = _schedule(parts["TimeList"])


def _snap_cfg(cfg, plan):
    parts = _children(cfg, [("SnapMode", False), ("SnapInterval", True), ("TimeList", True)])
    if "SnapMode" in parts:
        plan["mode"] = _word(parts["SnapMode"].text, SNAP_MODES)
    interval = _children(parts["SnapInterval"], [("Alarm", True), ("Timer", True)])
    plan["alarm"] = _limited(_number(interval["Alarm"].text), plan["alarm_min"], plan["alarm_max"])
    plan["timer"] = _limited(_number(interval["Timer"].text), plan["timer_min"], plan["timer_max"])
    plan["days"] = _schedule(parts["TimeList"])


@handler("recplan.rec_get")
def rec_get(call):
    return _read(call, "rec")


@handler("recplan.snap_get")
def snap_get(call):
    return _read(call, "snap")


@handler("recplan.rec_set")
def rec_set(call):
    return _write(call, "rec", _rec_cfg)


@handler("recplan.snap_set")
def snap_set(call):
    return _write(call, "snap", _snap_cfg)


def _copy(call, kind):
    env, rec = call.envelope, call.recorder
    try:
        parts = _children(env.element, [("NvrChnID", True), ("CopyDstList", True)])
        src = _channel(rec, parts["NvrChnID"].text)
        dsts = [_channel(rec, d.text) for d in _counted(parts["CopyDstList"], "ID")]
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        plan = _plan(_section(rec), kind, src)
        rec.update({"recplan": {kind: {str(d): copy.deepcopy(plan) for d in dsts}}})
    return 0


@handler("recplan.rec_copy")
def rec_copy(call):
    return _copy(call, "rec")


@handler("recplan.snap_copy")
def snap_copy(call):
    return _copy(call, "snap")


# ---- advanced options ---------------------------------------------------------------------------

@handler("recplan.adv_get")
def adv_get(call):
    rec = call.recorder
    with rec.lock:
        a = _section(rec)["adv"]
    return {"a": dict(a, start_anr=_tf(a["start_anr"]), over_enable=_tf(a["over_enable"]),
                      norec_support=_tf(a["norec_support"]))}


@handler("recplan.adv_set")
def adv_set(call):
    env, rec = call.envelope, call.recorder
    try:
        with rec.lock:
            a = _section(rec)["adv"]
        p = _children(env.element, [("RecCoverPolicy", True), ("PicCoverPolicy", True), ("PreRecTime", True),
                                    ("RecDelay", True), ("DownloadSpeed", False), ("StartAnr", True),
                                    ("OverTimeRecord", True), ("SmallVideoPreTime", True),
                                    ("SmallVideoOverTime", True), ("NoRecCheckParam", True)])
        over = _children(p["OverTimeRecord"], [("Enable", True), ("OverRecTime", True)])
        check = _children(p["NoRecCheckParam"], [("NoRecDays", True), ("Hour", True), ("Min", True), ("Sec", True)])
        change = {
            "rec_cover": _word(p["RecCoverPolicy"].text, COVER), "pic_cover": _word(p["PicCoverPolicy"].text, COVER),
            "start_anr": _flag(p["StartAnr"].text), "over_enable": _flag(over["Enable"].text),
            "over_rec_time": _number(over["OverRecTime"].text),
            "norec_hour": _limited(_number(check["Hour"].text), 0, 23),
            "norec_min": _limited(_number(check["Min"].text), 0, 59),
            "norec_sec": _limited(_number(check["Sec"].text), 0, 59),
        }
        for key, node in (("pre_rec", p["PreRecTime"]), ("rec_delay", p["RecDelay"]),
                          ("sv_pre", p["SmallVideoPreTime"]), ("sv_over", p["SmallVideoOverTime"]),
                          ("norec_days", check["NoRecDays"])):
            change[key] = _limited(_number(node.text), a[key + "_min"], a[key + "_max"])
        if "DownloadSpeed" in p:
            change["speed"] = _word(p["DownloadSpeed"].text, a["speed_opt"].split(","))
    except BadRequest:
        return rec.code("bad_param")
    rec.update({"recplan": {"adv": change}})
    return 0


# ---- holidays -----------------------------------------------------------------------------------

@handler("recplan.holiday_get")
def holiday_get(call):
    env, rec = call.envelope, call.recorder
    try:
        parts = _children(env.element, [("HolIDStart", True), ("HolIDEnd", True)])
        first, last = _number(parts["HolIDStart"].text), _number(parts["HolIDEnd"].text)
        if not 1 <= first <= last:
            raise BadRequest("HolIDEnd")
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        items = sorted((h for h in _section(rec)["holidays"] if first <= h["id"] <= last), key=lambda h: h["id"])
    return {"num": len(items), "holidays": [
        dict(h, enable=_tf(h["enable"]), start=dict(zip(DATE_PARTS, h["start"])), end=dict(zip(DATE_PARTS, h["end"])))
        for h in items]}


def _date(node):
    parts = _children(node, [(p, True) for p in DATE_PARTS])
    return [_number(parts[p].text) for p in DATE_PARTS]


@handler("recplan.holiday_set")
def holiday_set(call):
    env, rec = call.envelope, call.recorder
    try:
        with rec.lock:
            sec = _section(rec)
        cfgs = _counted(_children(env.element, [("CfgList", True)])["CfgList"], "Cfg")
        if len(cfgs) > sec["holiday_max"]:
            raise BadRequest("CfgList")
        given = {}
        for cfg in cfgs:
            hid = _limited(_number(cfg.get("id")), 1, sec["holiday_max"])
            parts = _children(cfg, [("Enable", True), ("Name", True), ("StartTime", True), ("EndTime", True)])
            name = parts["Name"].text or ""
            kind = _word(parts["StartTime"].get("type"), HOLIDAY_TYPES)
            if hid in given or len(name) > 96 or parts["EndTime"].get("type") != kind:
                raise BadRequest("Cfg")
            given[hid] = {"id": hid, "enable": _flag(parts["Enable"].text), "name": name, "type": kind,
                          "start": _date(parts["StartTime"]), "end": _date(parts["EndTime"])}
        kept = [h for h in sec["holidays"] if h["id"] not in given]
    except BadRequest:
        return rec.code("bad_param")
    rec.update({"recplan": {"holidays": kept + list(given.values())}})
    return 0
