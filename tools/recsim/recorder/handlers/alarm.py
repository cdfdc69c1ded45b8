"""The recorder's alarms: its own alarm inputs and those of each channel, alarm output delays, the
sound test, guard times and linkage per alarm source, copying an alarm input's settings, the system
alarms' actions, the linkage capabilities, and the active alarms with their removal.

State "alarms" over ALARM_DEFAULT: "nvr_in" [{"id", "type", "name"}], "chn_in" {"<chn>": [{"id", "type",
"name", "enable"}]}, "out" {"<devid>": {"delay", "min", "max", "support"}}, "guard" {"<source key>": [{"week",
"segs": [["hh:mm:ss", "hh:mm:ss"]]}]}, "link" {"<source key>": {...}}, "sys" [{"type", "aud", "mail",
"light", "sound"}], "active" [{"dev", "type", "num", "param", "param_name", "time"}], and what commands
leave behind: "sound_tests", "copies". A write is checked as the recorder would check it (every element
in its place and order, words from their tables, counts that match their entries); anything else is
refused with codes.bad_param and nothing is kept. What a write sets comes back in the next read.
"""
import copy
import re
from xml.sax.saxutils import quoteattr

from . import handler
from .chnset import el, in_order, val
from .time import BadRequest, child, flag, known_channel, number, word

SOURCE_KINDS = ("AlmIn", "MovDetect", "Smart", "VidLost", "AccessProtect", "Sys")
SMART = ("WarningLine", "AreaInvade", "EnterArea", "LeaveArea", "ShieldDetect", "TakeAway", "LeaveBehind",
         "VirtualFocus", "Gather", "SceneChange", "AudioExcep", "FaceDetect", "PtzTrack", "HumanDetect")
SYS = ("DiskFault", "HddDone", "RecFull", "SnapFull", "ChnLost", "InvaAcce", "NetFault", "IpConflict",
       "MacConflict", "NoRec", "RaidFailed", "RaidDegrade")
SYS_WITHOUT_PARAM = ("HddDone", "InvaAcce")
SOUNDS = ("default", "tts", "file")
WEEK = ("Mon", "Tues", "Wed", "Thur", "Fri", "Sat", "Sun", "Holiday")
TIME = re.compile(r"^\d{2}:\d{2}:\d{2}$")
SOUND_DEFAULT = {"beep": True, "out": False, "select": "default", "text": "", "times": 1, "interval": 5}

ALARM_DEFAULT = {
    "nvr_in": [{"id": 1, "type": "open", "name": "Door"}, {"id": 2, "type": "close", "name": "Window"}],
    "chn_in": {},
    "out": {"1": {"delay": 10, "min": 0, "max": 600, "support": True}},
    "guard": {},
    "link": {},
    "sys": [{"type": "DiskFault", "aud": True, "mail": False, "light": False, "sound": dict(SOUND_DEFAULT)},
            {"type": "IpConflict", "aud": False, "mail": True, "light": True, "sound": None}],
    "active": [{"dev": "nvr", "type": "AlmIn", "num": "1", "time": "2023-07-01T12:34:56.000+08:00"},
               {"dev": "nvr", "type": "Sys", "num": "DiskFault", "param": 2, "param_name": "Disk 2",
                "time": "2023-07-01T12:40:00+08:00"}],
    "sound_tests": [],
    "copies": [],
}
CHN_IN_DEFAULT = [{"id": 1, "type": "open", "name": "Input 1", "enable": True}]
LINK_DEFAULT = {"regular": {"AudAlm": False, "Mail": False, "Center": False, "CloudSrv": False, "Osd": False},
                "hdmi": "", "vga": "", "outs": [], "rec": "", "snap": "", "ptz": [], "sound": dict(SOUND_DEFAULT)}

CAP = ("<GetAlarmCapResp><NvrLinkInfo><AudAlm>true</AudAlm><Mail>true</Mail><Center>true</Center>"
       "<AlmOuts>1,2</AlmOuts><HDMI>1,2</HDMI><VGA>1</VGA><CloudSrv>true</CloudSrv><UploadType>pubsec1</UploadType>"
       "<AlarmSound>true</AlarmSound><Beep>true</Beep><SoundOut>true</SoundOut>"
       "<SoundSelect opt=\"default,tts\">true</SoundSelect><AlarmTimes min=\"1\" max=\"10\">true</AlarmTimes>"
       "<AlarmInterval min=\"1\" max=\"60\">true</AlarmInterval></NvrLinkInfo>"
       "<ChnLinkInfo><Rec>true</Rec><Snap>true</Snap><Preset>true</Preset><PresetNum min=\"1\" max=\"255\"/>"
       "<Curise>true</Curise><CruiseNum min=\"1\" max=\"8\"/></ChnLinkInfo>"
       "<SysAlmInfo><AudAlm>true</AudAlm><Mail>true</Mail><Light>false</Light><AlarmSound>true</AlarmSound>"
       "<Beep>true</Beep><SoundOut>false</SoundOut><SoundSelect opt=\"default,file\">true</SoundSelect>"
       "<AlarmTimes min=\"1\" max=\"5\">true</AlarmTimes></SysAlmInfo>"
       "<SysAlmType opt=\"DiskFault,RecFull,IpConflict,RaidDegrade\"/></GetAlarmCapResp>")


def alarms(rec):
    value = copy.deepcopy(ALARM_DEFAULT)
    value.update(copy.deepcopy(rec.data.get("alarms", {})))
    return value


def keep(rec, part, value):
    rec.update({"alarms": {part: value}})


def counted(node, name):
    """The entries of a list element that must carry a "num" matching them, all of that name."""
    if node is None or node.get("num") is None or number(node.get("num")) != len(node):
        raise BadRequest(name)
    if any(c.tag != name for c in node):
        raise BadRequest(name)
    return list(node)


def source(node, sys_admitted):
    """An "AlmSrc" as a key: "DevID|Type|Num"."""
    if node is None or node.tag != "AlmSrc":
        raise BadRequest("AlmSrc")
    tags = [c.tag for c in node]
    kind = node.findtext("Type")
    if kind is None:
        # only a system source goes without its kind, where it may not be named
        if tags != ["DevID"] or sys_admitted:
            raise BadRequest("AlmSrc Type")
        return "%s|Sys|" % node.findtext("DevID")
    word(kind, SOURCE_KINDS)
    if kind == "Sys" and not sys_admitted:
        raise BadRequest("Sys")
    num = node.findtext("Num")
    if kind == "AlmIn":
        number(num)
    elif kind == "Smart":
        if num not in SMART and not re.match(r"^usrdef_([1-9]|1[0-6])$", num or ""):
            raise BadRequest(num)
    elif kind != "Sys" and num is not None:
        raise BadRequest("Num")
    if tags != ["DevID", "Type"] + (["Num"] if num is not None else []):
        raise BadRequest(tags)
    return "%s|%s|%s" % (node.findtext("DevID") or "", kind, num or "")


def sound_of(node):
    sel = node.findtext("SoundSelect")
    in_order(node, ("Beep", "SoundOut", "SoundSelect", "Text", "AlarmTimes", "AlarmInterval"),
             optional=("SoundSelect",))
    return {"beep": flag(node.findtext("Beep")), "out": flag(node.findtext("SoundOut")),
            "select": word(sel, SOUNDS, optional=True), "text": node.findtext("Text") or "",
            "times": number(node.findtext("AlarmTimes")), "interval": number(node.findtext("AlarmInterval"))}


def sound_xml(s):
    return el("AlarmSound", el("Beep", val(s["beep"])) + el("SoundOut", val(s["out"])) +
              el("SoundSelect", val(s["select"] or "")) + el("Text", val(s["text"])) +
              el("AlarmTimes", val(s["times"])) + el("AlarmInterval", val(s["interval"])))


# ---- alarm inputs, outputs, sound test ----

def inputs_of(call, chn_form):
    rec, element = call.recorder, call.envelope.element
    in_order(element, ("NvrChnID", "AlmIns") if chn_form else ("AlmIns",))
    state = alarms(rec)
    if not chn_form:
        return state["nvr_in"], None
    chn = known_channel(rec, element.findtext("NvrChnID"))
    if chn is None:
        raise BadRequest("NvrChnID")
    return state["chn_in"].get(str(chn), CHN_IN_DEFAULT), chn


def inputs_answer(root, entries, chn_form):
    items = "".join(el("AlmIn", el("Type", val(e["type"])) + el("Name", val(e["name"])) +
                       (el("Enable", val(e.get("enable", False))) if chn_form else ""), id=e["id"])
                    for e in entries)
    return {"xml": el(root, el("AlmInList", items, num=len(entries)))}


@handler("alarm.nvr_in_get")
def nvr_in_get(call):
    try:
        entries, _ = inputs_of(call, False)
    except BadRequest:
        return call.recorder.code("bad_param")
    return inputs_answer("GetAlarmInBasicParamResp", entries, False)


@handler("alarm.chn_in_get")
def chn_in_get(call):
    try:
        entries, _ = inputs_of(call, True)
    except BadRequest:
        return call.recorder.code("bad_param")
    return inputs_answer("GetAlarmInCfgResp", entries, True)


def inputs_sent(element, chn_form):
    in_order(element, ("NvrChnID", "AlmInList") if chn_form else ("AlmInList",))
    entries = []
    for e in counted(element.find("AlmInList"), "AlmIn"):
        in_order(e, ("Type", "Name"))
        entries.append({"id": number(e.get("id")), "type": word(e.findtext("Type"), ("open", "close")),
                        "name": e.findtext("Name") or ""})
    return entries


@handler("alarm.nvr_in_set")
def nvr_in_set(call):
    rec = call.recorder
    try:
        entries = inputs_sent(call.envelope.element, False)
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "nvr_in", entries)
    return 0


@handler("alarm.chn_in_set")
def chn_in_set(call):
    rec = call.recorder
    try:
        entries = inputs_sent(call.envelope.element, True)
        chn = known_channel(rec, call.envelope.element.findtext("NvrChnID"))
        if chn is None:
            raise BadRequest("NvrChnID")
    except BadRequest:
        return rec.code("bad_param")
    old = {e["id"]: e for e in alarms(rec)["chn_in"].get(str(chn), CHN_IN_DEFAULT)}
    for e in entries:
        e["enable"] = old.get(e["id"], {}).get("enable", True)
    keep(rec, "chn_in", {str(chn): entries})
    return 0


@handler("alarm.out_get")
def out_get(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("DevID",))
        o = alarms(rec)["out"].get(str(number(call.envelope.text("DevID"))))
        if o is None:
            raise BadRequest("DevID")
    except BadRequest:
        return rec.code("bad_param")
    return {"xml": el("GetNvrAlarmOutParamResp", el("AlarmOutDelayTime", val(o["delay"]), support=val(o["support"]),
                                                      min=o["min"], max=o["max"]))}


@handler("alarm.out_set")
def out_set(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("DevID", "AlarmOutDelayTime"))
        dev = str(number(call.envelope.text("DevID")))
        o = alarms(rec)["out"].get(dev)
        delay = number(call.envelope.text("AlarmOutDelayTime"))
        if o is None or not o["min"] <= delay <= o["max"]:
            raise BadRequest("AlarmOutDelayTime")
    except BadRequest:
        return rec.code("bad_param")
    o["delay"] = delay
    keep(rec, "out", {dev: o})
    return 0


@handler("alarm.sound_test")
def sound_test(call):
    rec = call.recorder
    element = call.envelope.element
    try:
        in_order(element, ("SoundSelect", "Text"), optional=("SoundSelect",))
        test = {"select": word(element.findtext("SoundSelect"), SOUNDS, optional=True),
                "text": element.findtext("Text") or ""}
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "sound_tests", alarms(rec)["sound_tests"] + [test])
    return 0


# ---- guard time and copy ----

def one_of(node, name):
    if node is None or node.get("num") != "1" or len(node) != 1 or node[0].tag != name:
        raise BadRequest(name)
    return node[0]


def seconds(text):
    if not TIME.match(text or ""):
        raise BadRequest(text)
    h, m, s = (int(p) for p in text.split(":"))
    if m > 59 or s > 59:
        raise BadRequest(text)
    return h * 3600 + m * 60 + s


@handler("alarm.guard_get")
def guard_get(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("AlmSrcList",))
        src = one_of(call.envelope.element.find("AlmSrcList"), "AlmSrc")
        key = source(src, True)
    except BadRequest:
        return rec.code("bad_param")
    days = alarms(rec)["guard"].get(key, [{"week": w, "segs": [["00:00:00", "23:59:59"]]} for w in WEEK[:7]])
    dev, kind, num = key.split("|")
    src_xml = el("AlmSrc", el("DevID", val(dev)) + el("Type", kind) + el("Num", val(num)))
    times = "".join(el("Time", "".join(el("Seg", el("Beg", b) + el("End", e)) for b, e in d["segs"]) or el("Seg", ""),
                       num=len(d["segs"]), week=d["week"]) for d in days)
    return {"xml": el("GetAlarmGuardTimeResp", el("CfgList", el("Cfg", src_xml + el("TimeList", times, num=len(days))),
                                                  num=1))}


@handler("alarm.guard_set")
def guard_set(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("CfgList",))
        cfg = one_of(call.envelope.element.find("CfgList"), "Cfg")
        parts = in_order(cfg, ("AlmSrc", "TimeList"))
        key = source(parts["AlmSrc"], False)
        days = []
        for t in counted(parts["TimeList"], "Time"):
            if list(t.attrib) != ["num", "week"]:
                raise BadRequest("Time attributes")
            segs = []
            for s in counted(t, "Seg"):
                in_order(s, ("Beg", "End"))
                b, e = s.findtext("Beg"), s.findtext("End")
                if seconds(e) >= 86400:
                    raise BadRequest(e)
                seconds(b)
                segs.append([b, e])
            days.append({"week": word(t.get("week"), WEEK), "segs": segs})
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "guard", {key: days})
    return 0


@handler("alarm.copy")
def alarm_copy(call):
    rec = call.recorder
    try:
        parts = in_order(call.envelope.element, ("AlmSrc", "CpyDstList"))
        src = source(parts["AlmSrc"], False)
        dsts = [source(d, False) for d in counted(parts["CpyDstList"], "AlmSrc")]
        if any(k.split("|")[1] != "AlmIn" for k in [src] + dsts):
            raise BadRequest("not an alarm input")
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "copies", alarms(rec)["copies"] + [{"from": src, "to": dsts}])
    return 0


# ---- linkage, system alarms ----

@handler("alarm.link_get")
def link_get(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("AlmSrcList",))
        key = source(one_of(call.envelope.element.find("AlmSrcList"), "AlmSrc"), False)
    except BadRequest:
        return rec.code("bad_param")
    link = alarms(rec)["link"].get(key, LINK_DEFAULT)
    dev, kind, num = key.split("|")
    src_xml = el("AlmSrc", el("DevID", val(dev)) + el("Type", kind) + (el("Num", val(num)) if num else ""))
    regular = "".join(el(k, val(v)) for k, v in link["regular"].items()) + el("HDMI", val(link["hdmi"])) + \
        el("VGA", val(link["vga"]))
    par = (el("Regular", regular) + el("OutList", "".join(el("Out", val(o["out"]), id=o["id"]) for o in link["outs"])) +
           el("Rec", val(link["rec"])) + el("Snap", val(link["snap"])) +
           el("PtzList", "".join(el("Ptz", el("Type", p["type"]) + el("Num", val(p["num"])), id=p["id"])
                                 for p in link["ptz"])) + sound_xml(link["sound"]))
    return {"xml": el("GetAlarmLinkParamResp", el("CfgList", el("Cfg", src_xml + el("LinkPar", par)), num=1))}


@handler("alarm.link_set")
def link_set(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("CfgList",))
        cfg = one_of(call.envelope.element.find("CfgList"), "Cfg")
        parts = in_order(cfg, ("AlmSrc", "LinkPar"))
        key = source(parts["AlmSrc"], False)
        par = in_order(parts["LinkPar"], ("Regular", "OutList", "Rec", "Snap", "PtzList", "AlarmSound"))
        names = ("AudAlm", "Mail", "Center", "CloudSrv", "Osd")
        reg = in_order(par["Regular"], names + ("HDMI", "VGA"))
        hdmi, vga = reg["HDMI"].text or "", reg["VGA"].text or ""
        if hdmi not in ("", "1", "2", "1,2") or vga not in ("", "1"):
            raise BadRequest("HDMI/VGA")
        outs = [{"id": o.get("id"), "out": o.text or ""} for o in par["OutList"]]
        if any(o.tag != "Out" or o.get("id") is None for o in par["OutList"]) or par["OutList"].get("num"):
            raise BadRequest("OutList")
        ptz = []
        for p in par["PtzList"]:
            in_order(p, ("Type", "Num"))
            ptz.append({"id": number(p.get("id")), "type": word(p.findtext("Type"), ("preset", "cruise")),
                        "num": number(p.findtext("Num"))})
        link = {"regular": {n: flag(reg[n].text) for n in names}, "hdmi": hdmi, "vga": vga, "outs": outs,
                "rec": par["Rec"].text or "", "snap": par["Snap"].text or "", "ptz": ptz,
                "sound": sound_of(par["AlarmSound"])}
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "link", {key: link})
    return 0


@handler("alarm.sys_get")
def sys_get(call):
    rec = call.recorder
    try:
        parts = in_order(call.envelope.element, ("SysAlmTypes",))
        if len(parts["SysAlmTypes"]) or (parts["SysAlmTypes"].text or "").strip():
            raise BadRequest("SysAlmTypes")
    except BadRequest:
        return rec.code("bad_param")
    entries = alarms(rec)["sys"]
    items = "".join(el("AlmPar", el("AudAlm", val(e["aud"])) + el("Mail", val(e["mail"])) + el("Light", val(e["light"])) +
                       (sound_xml(e["sound"]) if e.get("sound") else ""), type=e["type"]) for e in entries)
    return {"xml": el("GetSysAlarmParamResp", el("AlmParList", items, num=len(entries)))}


@handler("alarm.sys_set")
def sys_set(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("AlmParList",))
        entries = []
        for p in counted(call.envelope.element.find("AlmParList"), "AlmPar"):
            parts = in_order(p, ("AudAlm", "Mail", "Light", "AlarmSound"))
            entries.append({"type": word(p.get("type"), SYS), "aud": flag(parts["AudAlm"].text),
                            "mail": flag(parts["Mail"].text), "light": flag(parts["Light"].text),
                            "sound": sound_of(parts["AlarmSound"])})
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "sys", entries)
    return 0


@handler("alarm.cap")
def cap(call):
    return {"xml": CAP}


# ---- active alarms ----

def state_answer(root, entries):
    items = []
    for a in entries:
        body = el("AlmSrc", el("DevID", val(a["dev"])) + el("Type", a["type"]) +
                  (el("Num", val(a["num"])) if a.get("num") is not None else ""))
        if a["type"] == "Sys" and a.get("param") is not None:
            # "name" is el()'s own first parameter
            attrs = ' name=%s' % quoteattr(a["param_name"]) if a.get("param_name") is not None else ""
            body += "<SysAlmParam%s>%s</SysAlmParam>" % (attrs, val(a["param"]))
        body += el("Time", val(a.get("time", "")))
        items.append(el("Alm", body))
    return {"xml": el(root, el("AlmList", "".join(items), num=len(entries)))}


@handler("alarm.nvr_state")
def nvr_state(call):
    return state_answer("GetNvrAlarmStateResp", alarms(call.recorder)["active"])


@handler("alarm.chn_state")
def chn_state(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("ChnIDStart", "ChnIDEnd"))
        first, last = number(call.envelope.text("ChnIDStart")), number(call.envelope.text("ChnIDEnd"))
        if first > last:
            raise BadRequest("range")
    except BadRequest:
        return rec.code("bad_param")
    wanted = {str(c) for c in range(first, last + 1)}
    return state_answer("GetChnAlarmStateResp",
                        [a for a in alarms(rec)["active"] if a["type"] != "Sys" and a["dev"] in wanted])


@handler("alarm.remove")
def remove(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("AlarmList",))
        gone = []
        for a in counted(call.envelope.element.find("AlarmList"), "Alarm"):
            tags = [c.tag for c in a]
            key = source(a.find("AlmSrc"), True)
            dev, kind, num = key.split("|")
            if kind == "Sys":
                word(num, SYS)
                wants_param = num not in SYS_WITHOUT_PARAM
                if tags != ["AlmSrc"] + (["SysAlmParam"] if wants_param else []):
                    raise BadRequest(tags)
                gone.append((dev, kind, num, number(a.findtext("SysAlmParam")) if wants_param else None))
            else:
                if tags != ["AlmSrc"]:
                    raise BadRequest(tags)
                gone.append((dev, kind, num, None))
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "active", [a for a in alarms(rec)["active"]
                         if (a["dev"], a["type"], str(a.get("num") or ""), a.get("param")) not in gone])
    return 0
