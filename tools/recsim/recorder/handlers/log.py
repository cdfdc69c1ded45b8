"""The recorder's log: the log types it keeps, search tasks over its entries (pages by start
position and count, unknown ids refused with codes.log_task_id, more than MAX_TASKS open with
codes.log_task_busy), export of a task's entries to a file, the operation-log writer; its
health history, recent log and system states.

Entries come from the state's "log" ("entries", "lang_opt", "cap_sources") over the defaults
below; "health", "recent_log" and "sys_status" likewise. A written entry is appended and found
by later searches. Exports land under "log.export_dir" (default: "exports" beside the request
log), the caller's path taken as a path below it; a path that would leave it is refused
(codes.bad_param). Each export is written whole to a temporary file and renamed into place,
and noted in "log_exports".
"""
import copy
import os
import tempfile
import time

from . import handler
from .channels import BadRequest, number

MAX_TASKS = 8
MAX_PAGE = 100
CODES = {"log_task_busy": 1301, "log_task_id": 1302}


def code(rec, name):
    """A status code of the state's "codes", else the log's own default."""
    return int(rec.data.get("codes", {}).get(name, CODES[name]))

# The subtype words of each main type, in their order; within a group the words take the bits
# 0x1, 0x2, 0x4 ... above the main type's value, SysException leaving 0x800 unused.
SUBTYPE_GROUPS = [
    ("All", 0x10000000, ["All_All"], None),
    ("Alarm", 0x20000000, [
        "Alarm_All", "Alarm_AlarmIn", "Alarm_Moving", "Alarm_VideoLost", "Alarm_WarningLine", "Alarm_Detect",
        "Alarm_DetectIn", "Alarm_DetectOut", "Alarm_PropertyLost", "Alarm_PropertyTake", "Alarm_PeopleGathering",
        "Alarm_FaceDetection", "Alarm_Shade", "Alarm_OutOfFocus", "Alarm_SceneChange", "Alarm_AudioException",
        "Alarm_GpsOverSpeed", "Alarm_AccessProtectAll", "Alarm_PtzTrackAll", "Alarm_HumanDetectAll",
        "Alarm_NvrAlarm", "Alarm_NvrAlarmIn", "Alarm_DevAlarm", "Alarm_DevAlarmIn"], None),
    ("SysException", 0x40000000, [
        "SysException_All", "SysException_NetFault", "SysException_IpConflict", "SysException_MacConflict",
        "SysException_MonitorDropped", "SysException_NoRecDisk", "SysException_DiskFault",
        "SysException_RecSpaceFull", "SysException_SnapSpaceFull", "SysException_IllegalAction",
        "SysException_HotBackup", "SysException_MediaStreamLostAll", "SysException_ExceptionRebootAll",
        "SysException_ExceptionRecAll", "SysException_NoRecRecordAll", "SysException_RaidFailAll",
        "SysException_RaidDegradeAll", "SysException_BrisardSignExceptionAll"], 0x800),
    ("UserOprate", 0x80000000, [
        "UserOprate_All", "UserOprate_BootDev", "UserOprate_Login", "UserOprate_Browse", "UserOprate_Ptz",
        "UserOprate_RecImageOperate", "UserOprate_RecImageReplay", "UserOprate_Label", "UserOprate_BackupOrDL",
        "UserOprate_Chn", "UserOprate_CfgOperate", "UserOprate_ParamConfig", "UserOprate_Storate",
        "UserOprate_Update", "UserOprate_Recovery", "UserOprate_GuiOutputCut", "UserOprate_VoiceCallOrBroadCast",
        "UserOprate_ExtStorageAll", "UserOprate_SdDetectAll", "UserOprate_CtrllibAll", "UserOprate_Other"], None),
    ("SysInfo", 0x01000000, [
        "SysInfo_All", "SysInfo_LineConnect", "SysInfo_UsbInfo", "SysInfo_SataDiskInfo", "SysInfo_SdcardInfo",
        "SysInfo_SimcardInfo", "SysInfo_SrvCenterRegist", "SysInfo_IpcOnline", "SysInfo_RecInfo",
        "SysInfo_RaidRecoveryInfo"], None),
]


def subtype_values():
    """[(word, value)] of every subtype, from the groups and their rule."""
    out = []
    for _, main, words, skip in SUBTYPE_GROUPS:
        bit = 1
        for word in words:
            if bit == skip:
                bit <<= 1
            out.append((word, main | bit))
            bit <<= 1
    return out


CAP_SOURCES = {"All": "all", "Alarm": "nvr,chn", "SysException": "nvr", "UserOprate": "all_user,user",
               "SysInfo": "all_nvr_chn,chn"}
KINDS = [("UserOprate", "UserOprate_Login", "admin", "用户 admin 登录 %d"),
         ("Alarm", "Alarm_Moving", "D%d", "通道 %d 移动侦测"),
         ("SysException", "SysException_NetFault", "NVR", "network fault %d"),
         ("SysInfo", "SysInfo_IpcOnline", "D%d", "camera %d online")]


def default_entries():
    entries = []
    base = time.mktime((2026, 11, 30, 8, 0, 0, 0, 0, -1))
    for i in range(230):
        main, sub, source, detail = KINDS[i % len(KINDS)]
        chn = i % 16 + 1
        entries.append({"time": time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(base + 60 * i)),
                        "main": main, "sub": sub, "type": sub,
                        "source": source % chn if "%d" in source else source,
                        "detail": detail % (chn if "%d" in source else i)})
    return entries


HEALTH = {
    "counts": {"one_month": {"power_off": 1, "abnormal_reboot": 0, "net_abnormal": 3, "shutdown": 1, "reboot": 2},
               "two_month": {"power_off": 2, "abnormal_reboot": 1, "net_abnormal": 5, "shutdown": 1, "reboot": 4},
               "three_month": {"power_off": 2, "abnormal_reboot": 1, "net_abnormal": 9, "shutdown": 2, "reboot": 6}},
    "details": [{"src": "NVR", "type": "net_abnormal", "description": "网口 1 断开", "time": "2026-12-0%d 10:00:00" % d,
                 "period": "one_month"} for d in range(1, 4)]
    + [{"src": "NVR", "type": "reboot", "description": "user reboot", "time": "2026-11-2%d 09:00:00" % d,
        "period": "two_month"} for d in range(1, 3)],
}
RECENT = [{"timestamp": 1765958400 + 60 * i, "time": "2026-12-17 08:%02d:00" % i,
           "main": ("UserOp", "SysExp", "NvrAlm", "DevAlm", "SysInfo", "AllAlarm")[i % 6],
           "type": ("Login", "NetFault", "AlarmIn", "Moving", "IpcOnline", "VideoLost")[i % 6],
           "source": "NVR" if i % 2 else "D%d" % (i + 1), "detail": "recent entry %d" % i} for i in range(12)]
SYS_STATUS = ["recording", "disk_normal", "net_online"]


def log_state(rec):
    given = rec.data.get("log", {})
    entries = given.get("entries")
    return {"entries": copy.deepcopy(entries) if entries is not None else default_entries(),
            "lang_opt": given.get("lang_opt", "simplified_chinese,english,korean"),
            "cap_sources": dict(CAP_SOURCES, **given.get("cap_sources", {})),
            "export_dir": given.get("export_dir")}


# ---- capability and search -------------------------------------------------------------------------

@handler("log.cap")
def cap(call):
    rec = call.recorder
    with rec.lock:
        st = log_state(rec)
    mains = [{"name": name, "num": len(words),
              "subs": [{"name": w, "source": st["cap_sources"].get(name, "")} for w in words]}
             for name, _, words, _ in SUBTYPE_GROUPS]
    return {"mains": mains, "count": len(mains), "lang_opt": st["lang_opt"]}


def matches(entry, cond):
    if not cond["start"] <= entry["time"] <= cond["end"]:
        return False
    if cond["main"] not in (None, "All") and entry["main"] != cond["main"]:
        return False
    if cond["sub"] and not cond["sub"].endswith("_All") and entry["sub"] != cond["sub"]:
        return False
    return not cond["source"] or entry["source"] == cond["source"]


@handler("log.create_task")
def create_task(call):
    rec, env = call.recorder, call.envelope
    start, end = env.text("StartTime"), env.text("EndTime")
    main = env.element.find("MainType")
    if not end or start is None or main is None or main.get("size") != "1":
        return rec.code("bad_param")
    cond = {"start": start, "end": end, "main": main.get("name"), "sub": main.findtext("SubType"),
            "source": env.text("Source")}
    with rec.lock:
        tasks = rec.data.setdefault("log_tasks", {})
        if len(tasks) >= MAX_TASKS:
            return code(rec, "log_task_busy")
        found = [i for i, e in enumerate(log_state(rec)["entries"]) if matches(e, cond)]
        task_id = rec.data.get("log_next_task", 1)
        rec.data["log_next_task"] = task_id + 1
        tasks[str(task_id)] = found
    return {"task": task_id, "total": len(found)}


def task_of(call):
    """(entries of the log, indexes the task found), or None for an unknown id."""
    rec = call.recorder
    found = rec.data.get("log_tasks", {}).get(str(number(call.envelope.text("TaskID"))))
    return None if found is None else (log_state(rec)["entries"], found)


@handler("log.result")
def result(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        try:
            task = task_of(call)
            first, count = number(env.text("StartPos")), number(env.text("MaxNum"))
        except BadRequest:
            return rec.code("bad_param")
        if task is None:
            return code(rec, "log_task_id")
        if first < 1 or not 1 <= count <= MAX_PAGE:
            return rec.code("bad_param")
        entries, found = task
        page = [entries[i] for i in found[first - 1:first - 1 + count]]
    return {"logs": page, "count": len(page)}


@handler("log.destroy_task")
def destroy_task(call):
    rec = call.recorder
    with rec.lock:
        try:
            key = str(number(call.envelope.text("TaskID")))
        except BadRequest:
            return rec.code("bad_param")
        if rec.data.get("log_tasks", {}).pop(key, None) is None:
            return code(rec, "log_task_id")
    return 0


def export_dir(call, st):
    if st["export_dir"]:
        return st["export_dir"]
    log_path = getattr(call.server.log, "path", None)
    base = os.path.dirname(os.path.abspath(log_path)) if log_path else tempfile.gettempdir()
    return os.path.join(base, "exports")


def export_target(root, path):
    """The file a caller's path names below root; BadRequest for one that would leave it."""
    parts = path.replace("\\", "/").split("/")
    parts = [p for p in parts if p]
    if not parts or any(p in (".", "..") or "\0" in p for p in parts):
        raise BadRequest(path)
    target = os.path.realpath(os.path.join(root, *parts))
    if os.path.commonpath([os.path.realpath(root), target]) != os.path.realpath(root):
        raise BadRequest(path)
    return target


def write_whole(target, text):
    """The file appears complete or not at all."""
    os.makedirs(os.path.dirname(target), exist_ok=True)
    fd, tmp = tempfile.mkstemp(prefix=".export-", dir=os.path.dirname(target))
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, target)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


@handler("log.export")
def export(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        try:
            task = task_of(call)
        except BadRequest:
            return rec.code("bad_param")
        if task is None:
            return code(rec, "log_task_id")
        st = log_state(rec)
        path = env.text("Path") or ""
        try:
            target = export_target(export_dir(call, st), path)
        except BadRequest:
            return rec.code("bad_param")
        entries, found = task
        lines = ["%s\t%s\t%s\t%s\n" % (entries[i]["time"], entries[i]["source"], entries[i]["type"],
                                        entries[i]["detail"].replace("\n", " ")) for i in found]
        try:
            write_whole(target, "".join(lines))
        except OSError:
            return rec.code("bad_param")
        rec.data.setdefault("log_exports", []).append({"path": path, "file": target, "count": len(found)})
    return 0


@handler("log.write")
def write(call):
    rec, env = call.recorder, call.envelope
    kind = env.text("Type")
    if kind is None:
        return rec.code("bad_param")
    with rec.lock:
        st = log_state(rec)
        st["entries"].append({"time": time.strftime("%Y-%m-%d %H:%M:%S"), "main": "UserOprate",
                              "sub": "UserOprate_Other", "type": kind, "source": call.auth.get("user") or "",
                              "detail": env.text("Detail", default="")})
        rec.data.setdefault("log", {})["entries"] = st["entries"]
    return 0


# ---- health, recent log, system states --------------------------------------------------------------

def health(rec):
    out = copy.deepcopy(HEALTH)
    out.update(copy.deepcopy(rec.data.get("health", {})))
    return out


@handler("log.health")
def health_info(call):
    rec = call.recorder
    period = call.envelope.text("TimeType") or "one_month"
    with rec.lock:
        counts = health(rec)["counts"].get(period)
    if counts is None:
        return rec.code("bad_param")
    return {"items": [{"type": k, "num": v} for k, v in counts.items()]}


@handler("log.health_details")
def health_details(call):
    rec, env = call.recorder, call.envelope
    period = env.text("TimeType") or "one_month"
    kind = env.text("RecordType")
    try:
        first, count = number(env.text("StartIndex")), number(env.text("NeedNum"))
    except BadRequest:
        return rec.code("bad_param")
    if first < 1 or count < 0:
        return rec.code("bad_param")
    months = ("one_month", "two_month", "three_month")
    if period not in months:
        return rec.code("bad_param")
    allowed = months[:months.index(period) + 1]
    with rec.lock:
        found = [d for d in health(rec)["details"]
                 if d.get("period", "one_month") in allowed and (kind is None or d["type"] == kind)]
    page = found[first - 1:first - 1 + count]
    return {"details": page, "count": len(page)}


def recent(rec):
    given = rec.data.get("recent_log")
    return copy.deepcopy(given) if given is not None else copy.deepcopy(RECENT)


@handler("log.recent")
def recent_log(call):
    rec, env = call.recorder, call.envelope
    try:
        begin, end = number(env.text("BeginTimeStamp")), number(env.text("EndTimeStamp"))
    except BadRequest:
        return rec.code("bad_param")
    if not env.text("LogParam"):
        return rec.code("bad_param")
    with rec.lock:
        found = [e for e in recent(rec) if begin <= e["timestamp"] <= end]
    return {"logs": found, "count": len(found)}


@handler("log.recent_detail")
def recent_detail(call):
    rec, env = call.recorder, call.envelope
    try:
        stamp = number(env.text("TimeStamp"))
    except BadRequest:
        return rec.code("bad_param")
    kind = env.text("Type")
    with rec.lock:
        found = [e for e in recent(rec) if e["timestamp"] == stamp and e["type"] == kind]
    if not found:
        return rec.code("bad_param")
    return {"log": found[0]}


@handler("log.status")
def status(call):
    rec = call.recorder
    with rec.lock:
        states = copy.deepcopy(rec.data.get("sys_status", SYS_STATUS))
    return {"states": states, "count": len(states)}
