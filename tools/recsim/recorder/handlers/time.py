"""The recorder's system time (basic and extended form) and the channels' time synchronisation.

The clock runs: a time written to the recorder sets how far its clock stands from the host's,
and a later read gives that clock in the recorder's zone, in the style the time was written in
(with or without milliseconds, with or without the zone). Times are read with Python's own
datetime; a text it does not take is refused with codes.bad_param.

State "time" over TIME_DEFAULTS below, and "time_sync" ({"<channel>": {"type", "opt", "zone"}})
over SYNC_DEFAULT for every channel of "channels".
"""
import copy
import datetime
import re

from . import handler
from .. import state as state_mod

ZONES = ["-12:00", "-11:00", "-10:00", "-09:00", "-08:00", "-07:00", "-06:00", "-05:00", "-04:30",
         "-04:00", "-03:30", "-03:00", "-02:00", "-01:00", "+00:00", "+01:00", "+02:00", "+03:00",
         "+03:30", "+04:00", "+04:30", "+05:00", "+05:30", "+05:45", "+06:00", "+06:30", "+07:00",
         "+08:00", "+09:00", "+09:30", "+10:00", "+11:00", "+12:00", "+13:00"]
BASIC_ZONES = [z for z in ZONES if z != "+05:45"]
SOURCES = ("ntp", "trel", "onvif", "gb1", "gb2", "android", "gps", "workstation", "auto_adapt",
           "pubsec1", "pubsec2")
OFFSETS = ("30min", "60min", "90min", "120min")
SYNC_TYPES = ("close", "timeandzone", "localtime", "utctime")
POINT = ("Month", "WeekIndex", "Weekday", "Hour")

TIME_DEFAULTS = {
    "zone": "+08:00",
    "clock_offset_s": 0.0,      # recorder clock minus host clock
    "ms": False, "with_zone": False,
    "manual_sync": False,
    "summer": {"enable": False, "offset": "60min", "offset_opt": "30min,60min,90min,120min",
               "begin": [3, 5, 0, 2], "end": [10, 5, 0, 3]},
    "auto_sync": {"enable": True, "type": "ntp", "opt": "ntp,trel,onvif,gb1,gb2,gps,auto_adapt",
                  "cur": "ntp", "lock": 30, "lock_min": 10, "lock_max": 600,
                  "priority": [{"type": "ntp", "check": True}, {"type": "gps", "check": False}]},
    "auto_sync_def": {"enable": False, "type": "auto_adapt", "opt": "ntp,gps,auto_adapt,pubsec1,pubsec2",
                      "cur": "pubsec1", "lock": 60, "lock_min": 10, "lock_max": 600,
                      "priority": [{"type": "pubsec1", "check": True}, {"type": "pubsec2", "check": True}]},
    "ntp": {"enable": True, "server": "ntp.scenara.example", "port": 123, "interval": 1440},
}
SYNC_DEFAULT = {"type": "timeandzone", "opt": "close,timeandzone,localtime,utctime", "zone": True}


class BadRequest(Exception):
    pass


def number(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        raise BadRequest(text)


def flag(text):
    if text not in ("true", "false"):
        raise BadRequest(text)
    return text == "true"


def word(text, words, optional=False):
    if text is None and optional:
        return None
    if text not in words:
        raise BadRequest(text)
    return text


def child(node, name):
    found = node.find(name) if node is not None else None
    if found is None:
        raise BadRequest(name)
    return found


def time_state(rec):
    return state_mod.merge(copy.deepcopy(TIME_DEFAULTS), rec.data.get("time", {}))


def zone_info(text):
    sign = -1 if text[0] == "-" else 1
    hours, minutes = text[1:].split(":")
    return datetime.timezone(sign * datetime.timedelta(hours=int(hours), minutes=int(minutes)))


def clock_text(t):
    """The recorder's time now, in its zone, in the style it was last written in."""
    now = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=t["clock_offset_s"])
    local = now.astimezone(zone_info(t["zone"]))
    text = local.strftime("%Y-%m-%dT%H:%M:%S")
    if t["ms"]:
        text += ".%03d" % (local.microsecond // 1000)
    if t["with_zone"]:
        text += t["zone"]
    return text


def set_clock(update, zone, text):
    """A written time: an ISO text with or without fraction and zone; one without a zone is the
    recorder's local time."""
    if not re.fullmatch(r"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,6})?([+-]\d{2}:\d{2}|Z)?", text or ""):
        raise BadRequest(text)
    try:
        when = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        raise BadRequest(text)
    with_zone = when.tzinfo is not None
    if not with_zone:
        when = when.replace(tzinfo=zone_info(zone))
    update["clock_offset_s"] = (when - datetime.datetime.now(datetime.timezone.utc)).total_seconds()
    update["ms"] = "." in text
    update["with_zone"] = with_zone


def summer_update(node):
    summer = {"enable": flag(child(node, "Enable").text)}
    offset = word(node.findtext("OffSet"), OFFSETS, optional=True)
    if offset is not None:
        summer["offset"] = offset
    for name, key in (("Begin", "begin"), ("End", "end")):
        point = child(node, name)
        summer[key] = [number(child(point, p).text) for p in POINT]
    return summer


def adapt_update(node):
    adapt = child(node, "AutoAdapt")
    items = list(child(adapt, "PriorityList"))
    if number(child(adapt, "Num").text) != len(items) or any(i.tag != "Index" for i in items):
        raise BadRequest("PriorityList")
    sync = {"enable": flag(child(node, "Enable").text), "lock": number(child(adapt, "AdaptLockTime").text),
            "priority": [{"type": word(child(i, "Type").text, SOURCES), "check": flag(child(i, "Check").text)}
                         for i in items]}
    for key, text in (("type", node.findtext("AutoSyncType")), ("cur", adapt.findtext("SyncCurIndex"))):
        if word(text, SOURCES, optional=True) is not None:
            sync[key] = text
    return sync


def server_update(node):
    return {"enable": flag(child(node, "Enable").text), "server": child(node, "ServerIP").text or "",
            "port": number(child(node, "ServerPort").text), "interval": number(child(node, "Interval").text)}


@handler("time.get")
def get_time(call):
    env, rec = call.envelope, call.recorder
    need = env.element.find("NeedMask") if env.element is not None else None
    if need is None:
        return rec.code("bad_param")
    asked = {c.tag: c.text == "true" for c in need}
    t = time_state(rec)
    view = dict(t, time=clock_text(t), summer=dict(t["summer"], begin=dict(zip(POINT, t["summer"]["begin"])),
                                                   end=dict(zip(POINT, t["summer"]["end"]))))
    extended = "TimeParam" in asked
    syncs = []
    if extended:
        for tag, key in (("AutoSyncParam", "auto_sync"), ("AutoSyncDefParam", "auto_sync_def")):
            if asked.get(tag):
                syncs.append(dict(t[key], tag=tag, num=len(t[key]["priority"])))
    return {"t": view, "need": asked, "extended": extended, "syncs": syncs,
            "basic_sync": asked.get("AutoSyncParam") and not extended}


@handler("time.set")
def set_time(call):
    env, rec = call.envelope, call.recorder
    req = env.element
    update = {}
    try:
        if req is None:
            raise BadRequest("request")
        t = time_state(rec)
        zone = t["zone"]
        if req.find("TimeParam") is not None:
            param = req.find("TimeParam")
            if param.find("TimeZone") is not None:
                zone = update["zone"] = word(param.findtext("TimeZone"), ZONES)
            if param.findtext("Time"):
                set_clock(update, zone, param.findtext("Time"))
            if req.find("AutoSyncParam") is not None:
                update["auto_sync"] = adapt_update(req.find("AutoSyncParam"))
            if req.find("Ntp") is not None:
                update["ntp"] = server_update(req.find("Ntp"))
        else:
            if req.find("TimeZone") is not None:
                zone = update["zone"] = word(req.findtext("TimeZone"), BASIC_ZONES)
            manual = req.find("ManualSyncParam")
            if manual is not None:
                update["manual_sync"] = flag(child(manual, "Sync").text)
                if update["manual_sync"]:
                    set_clock(update, zone, child(manual, "Time").text)
            sync = req.find("AutoSyncParam")
            if sync is not None:
                server = server_update(sync)
                update["auto_sync"] = {"enable": server.pop("enable"), "type": child(sync, "Type").text or ""}
                update["ntp"] = server
        if req.find("SummerParam") is not None:
            update["summer"] = summer_update(req.find("SummerParam"))
    except BadRequest:
        return rec.code("bad_param")
    rec.update({"time": update})
    return 0


def sync_of(rec, chn):
    cfg = copy.deepcopy(SYNC_DEFAULT)
    cfg.update(rec.data.get("time_sync", {}).get(str(chn), {}))
    return cfg


def known_channel(rec, text):
    try:
        chn = number(text)
    except BadRequest:
        return None
    ids = {int(c["id"]) for c in rec.snapshot().get("channels", [])}
    return chn if chn in ids else None


@handler("time.sync_get")
def sync_get(call):
    rec = call.recorder
    chn = known_channel(rec, call.envelope.text("NvrChnID"))
    if chn is None:
        return rec.code("bad_param")
    return {"sync": sync_of(rec, chn)}


@handler("time.sync_set")
def sync_set(call):
    env, rec = call.envelope, call.recorder
    chn = known_channel(rec, env.text("NvrChnID"))
    try:
        if chn is None:
            raise BadRequest("NvrChnID")
        cfg = child(env.element, "Cfg")
        change = {"zone": flag(child(cfg, "SyncTimeZone").text)}
        kind = word(cfg.findtext("SyncType"), SYNC_TYPES, optional=True)
        if kind is not None:
            change["type"] = kind
    except BadRequest:
        return rec.code("bad_param")
    rec.update({"time_sync": {str(chn): change}})
    return 0
