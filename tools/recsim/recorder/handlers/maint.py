"""The recorder's maintenance: external disks, SMART tests, geometry and the bad-sector check task; its
configuration exported to and imported from files, upgrades from a package on its disks, factory resets,
the kind of its last recovery and the automatic maintenance schedule.

State (the "maint" section, over DEFAULTS below):
  "exdisks"    the external disks [{"capacity", "type", "partition", "mount", "free", "fstype"}]
  "disks"      {"<id>": {"model", "serial", "temperature", "use_time", "result", "attrs": [{"id", "name",
               "flag", "value", "worst", "thresh", "raw", "status"}], "geo": {"cylinders", "heads",
               "sectors", "sector_size", "lba_total", "geo_start"}, "bad": [{"lba", "cyl", "head",
               "sector", "num", "time", "err"}]}}; any other disk id: codes.disk_id (1801)
  "task"       the bad-sector check (one at a time; a second create: codes.no_task_id, 1813): it starts
               "running" at block 0, each result read while it runs moves it a step ("steps", default 4)
               nearer the disk's "lba_total" and it is "finish" there; "pause" and "continue" hold and
               resume it; a page lists the bad sectors below the block reached, from "StartPos" (0-based),
               at most "NeedNum" of them; stop ends it
  "upgrade_words"  what successive state queries after a prepare report, the last one repeated
               (before any prepare: "idle"); a prepare's CheckInfo must be Base64 of 132 bytes
               (codes.check_err, 216) and its FilePath not empty (codes.file_err, 217)
  "schedule"   the automatic maintenance {"type", "day", "hour", "minute", "second"}
  "recovery"   the word of the last recovery ("no")
Exports are written whole (a temporary file renamed into place) under "export_dir" (default "exports"
beside the request log), the caller's path taken below it; an import reads such a file back, one that is
missing or whose check sum fails gives codes.cfg_crc (2009) and changes nothing. Exports, imports,
prepares and resets are noted in "exports", "imports", "upgrades" and "resets".
Requests are checked element by element, in order; anything else: bad_param.
"""
import base64
import binascii
import copy
import json
import os
import zlib
from xml.sax.saxutils import escape

from . import handler
from .chnset import in_order
from .log import export_target, write_whole
from .time import BadRequest, flag, number, word

DISK_TYPES = ("internal", "eSATA", "USB", "IPSAN", "NAS", "RAID")
SCOPES = ("key_area", "complete")
COMMANDS = ("pause", "continue")
SCHEDULES = ("disable", "bydate", "byweek", "bymonth")
PARTS = ("ChnCfg", "RecCfg", "NetCfg", "BaseCfg", "EventCfg", "IntellCfg")
CHECK_INFO_LEN = 132
CODES = {"disk_id": 1801, "no_task_id": 1813, "check_err": 216, "file_err": 217, "cfg_crc": 2009}


def smart_attrs():
    names = ("Raw_Read_Error_Rate", "Spin_Up_Time", "Start_Stop_Count", "Reallocated_Sector_Ct",
             "Seek_Error_Rate", "Power_On_Hours", "Spin_Retry_Count", "Power_Cycle_Count",
             "Temperature_Celsius", "Current_Pending_Sector")
    ids = (1, 3, 4, 5, 7, 9, 10, 12, 194, 197)
    return [{"id": i, "name": n, "flag": 15, "value": 100, "worst": 95, "thresh": 6, "raw": str(7 * i),
             "status": "NOT_OK" if i == 5 else "OK"} for i, n in zip(ids, names)]


DEFAULTS = {
    "exdisks": [
        {"capacity": 1907729, "type": "internal", "partition": "sda1", "mount": "/mnt/disk1", "free": 524288,
         "fstype": "ext4"},
        {"capacity": 30528, "type": "USB", "partition": "sdb1", "mount": "/mnt/usb0", "free": 12000,
         "fstype": "vfat"},
    ],
    "disks": {
        "1": {"model": "SCN-HD2000 demo disk", "serial": "DEMO0001", "temperature": 38, "use_time": 8760,
              "result": "warning", "attrs": smart_attrs(),
              "geo": {"cylinders": 243201, "heads": 255, "sectors": 63, "sector_size": 512,
                      "lba_total": 3907029168, "geo_start": 2048},
              "bad": [{"lba": 1000 + 60000000 * i, "cyl": 62 + 3735 * i, "head": i % 255, "sector": 1 + i % 63,
                       "num": 8, "time": 12 + i, "err": "read timeout" if i % 2 else "uncorrectable"}
                      for i in range(60)]},
    },
    "steps": 4,
    "upgrade_words": ["checking", "upgrading", "upgrading", "success"],
    "schedule": {"type": "byweek", "day": 7, "hour": 3, "minute": 0, "second": 0},
    "recovery": "no",
}


def code(rec, name):
    return int(rec.data.get("codes", {}).get(name, CODES[name]))


def section(rec):
    """The maintenance state over its defaults, kept in the recorder's data (call with the lock held)."""
    st = rec.data.setdefault("maint", {})
    for key, value in DEFAULTS.items():
        if key not in st:
            st[key] = copy.deepcopy(value)
    return st


def xml(root, body):
    return {"xml": "<%s>%s</%s>" % (root, body, root)}


def el(name, value):
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def disk_of(st, text):
    disk = st["disks"].get(str(number(text)))
    return disk


# ---- disks ----

@handler("maint.exdisks")
def exdisks(call):
    rec = call.recorder
    with rec.lock:
        disks = list(section(rec)["exdisks"])
    entries = "".join("<ExDisk>%s%s%s%s%s%s</ExDisk>" % (
        el("Capacity", d["capacity"]), el("Type", d["type"]), el("Partition", d["partition"]),
        el("Mount", d["mount"]), el("Free", d["free"]), el("FSType", d["fstype"])) for d in disks)
    return xml("GetExDisksResp", "<ExDiskList num=\"%d\">%s</ExDiskList>" % (len(disks), entries))


def requested_disk(call):
    """The disk a request names by its only element NvrDiskID: (disk, None) or (None, status code)."""
    rec = call.recorder
    try:
        parts = in_order(call.envelope.element, ("NvrDiskID",))
        with rec.lock:
            disk = disk_of(section(rec), parts["NvrDiskID"].text)
            disk = copy.deepcopy(disk)
    except BadRequest:
        return None, rec.code("bad_param")
    return (disk, None) if disk is not None else (None, code(rec, "disk_id"))


@handler("maint.smart")
def smart(call):
    disk, status = requested_disk(call)
    if disk is None:
        return status
    attrs = "".join("<SmartAtrr>%s%s%s%s%s%s%s%s</SmartAtrr>" % (
        el("ID", a["id"]), el("AtrrName", a["name"]), el("Flag", a["flag"]), el("Value", a["value"]),
        el("Worst", a["worst"]), el("Thresh", a["thresh"]), el("RawValue", a["raw"]), el("Status", a["status"]))
        for a in disk["attrs"])
    return xml("SmartTestResp", el("Model", disk["model"]) + el("SerialNo", disk["serial"]) +
               el("Temperature", disk["temperature"]) + el("UseTime", disk["use_time"]) +
               el("Result", disk["result"]) +
               "<SmartAtrrList num=\"%d\">%s</SmartAtrrList>" % (len(disk["attrs"]), attrs))


@handler("maint.geometry")
def geometry(call):
    disk, status = requested_disk(call)
    if disk is None:
        return status
    g = disk["geo"]
    return xml("GetDiskGeoInfoResp", el("CylindeNum", g["cylinders"]) + el("HeadNum", g["heads"]) +
               el("SectorNum", g["sectors"]) + el("SectorSize", g["sector_size"]) +
               el("LBATotalSize", g["lba_total"]) + el("GeoStart", g["geo_start"]))


# ---- the bad-sector check ----

@handler("maint.task_info")
def task_info(call):
    rec = call.recorder
    with rec.lock:
        t = copy.deepcopy(section(rec).get("task"))
    if t is None:
        t = {"id": 0, "disk": 0, "scope": "key_area", "state": "no_run"}
    return xml("BadSectTestTaskInfoResp", el("TaskId", t["id"]) + el("NvrDiskID", t["disk"]) +
               el("CheckType", t["scope"]) + el("State", t["state"]))


@handler("maint.task_create")
def task_create(call):
    rec = call.recorder
    try:
        parts = in_order(call.envelope.element, ("NvrDiskID", "CheckType"))
        scope = word(parts["CheckType"].text, SCOPES)
        disk_id = number(parts["NvrDiskID"].text)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        st = section(rec)
        if str(disk_id) not in st["disks"]:
            return code(rec, "disk_id")
        if st.get("task") is not None:
            return code(rec, "no_task_id")
        task = int(st.get("next_task", 1))
        st["next_task"] = task + 1
        st["task"] = {"id": task, "disk": disk_id, "scope": scope, "state": "running", "lba": 0}
    return xml("BadSectTestCreateResp", el("TaskId", task))


def named_task(rec, element, names):
    """The running task a request names by TaskId (with the lock held), its parts; BadRequest otherwise."""
    parts = in_order(element, names)
    t = section(rec).get("task")
    if t is None or t["id"] != number(parts["TaskId"].text):
        raise BadRequest("TaskId")
    return t, parts


@handler("maint.task_ctrl")
def task_ctrl(call):
    rec = call.recorder
    with rec.lock:
        try:
            t, parts = named_task(rec, call.envelope.element, ("TaskId", "CmdType"))
            cmd = word(parts["CmdType"].text, COMMANDS)
        except BadRequest:
            return rec.code("bad_param")
        if cmd == "pause" and t["state"] == "running":
            t["state"] = "pause"
        elif cmd == "continue" and t["state"] == "pause":
            t["state"] = "running"
        t.setdefault("commands", []).append(cmd)
    return 0


@handler("maint.task_stop")
def task_stop(call):
    rec = call.recorder
    with rec.lock:
        try:
            named_task(rec, call.envelope.element, ("TaskId",))
        except BadRequest:
            return rec.code("bad_param")
        st = section(rec)
        st.setdefault("stopped", []).append(st.pop("task"))
    return 0


@handler("maint.task_result")
def task_result(call):
    rec = call.recorder
    with rec.lock:
        try:
            t, parts = named_task(rec, call.envelope.element, ("TaskId", "StartPos", "NeedNum"))
            start, need = number(parts["StartPos"].text), number(parts["NeedNum"].text)
            if start < 0 or need < 1:
                raise BadRequest("StartPos")
        except BadRequest:
            return rec.code("bad_param")
        st = section(rec)
        disk = st["disks"][str(t["disk"])]
        total = int(disk["geo"]["lba_total"])
        if t["state"] == "running":
            t["lba"] = min(total, t["lba"] + -(-total // max(1, int(st["steps"]))))
            if t["lba"] >= total:
                t["state"] = "finish"
        found = [b for b in disk["bad"] if b["lba"] < t["lba"]]
        page = found[start:start + need]
        state, lba = t["state"], t["lba"]
    entries = "".join("<TestResult>%s%s%s%s%s%s%s</TestResult>" % (
        el("LBA", b["lba"]), el("CylindeId", b["cyl"]), el("HeadId", b["head"]), el("SectorId", b["sector"]),
        el("SectorNum", b["num"]), el("TimeCount", b["time"]), el("ErrInfo", b["err"])) for b in page)
    return xml("BadSectTestResultResp", el("State", state) + el("CurCheckLBA", lba) +
               "<TestResultList num=\"%d\">%s</TestResultList>" % (len(page), entries))


# ---- configuration files ----

def export_dir(call, st):
    if st.get("export_dir"):
        return st["export_dir"]
    log_path = getattr(call.server.log, "path", None)
    base = os.path.dirname(os.path.abspath(log_path)) if log_path else "/tmp"
    return os.path.join(base, "exports")


def config_path(call):
    parts = in_order(call.envelope.element, ("ClientType", "GUI"))
    if parts["ClientType"].text != "GUI":
        raise BadRequest("ClientType")
    return in_order(parts["GUI"], ("FilePath",))["FilePath"].text or ""


def config_doc(st):
    return {"schedule": st["schedule"]}


@handler("maint.export")
def export(call):
    rec = call.recorder
    with rec.lock:
        st = section(rec)
        try:
            path = config_path(call)
            target = export_target(export_dir(call, st), path)
        except BadRequest:
            return rec.code("bad_param")
        doc = config_doc(st)
        text = json.dumps(doc, sort_keys=True)
        try:
            write_whole(target, json.dumps({"config": doc, "crc": zlib.crc32(text.encode())}, sort_keys=True))
        except OSError:
            return rec.code("bad_param")
        st.setdefault("exports", []).append({"path": path, "file": target})
    return 0


@handler("maint.import")
def import_cfg(call):
    rec = call.recorder
    with rec.lock:
        st = section(rec)
        try:
            path = config_path(call)
            target = export_target(export_dir(call, st), path)
        except BadRequest:
            return rec.code("bad_param")
        try:
            with open(target, encoding="utf-8") as f:
                whole = json.load(f)
            doc = whole["config"]
            if zlib.crc32(json.dumps(doc, sort_keys=True).encode()) != whole["crc"]:
                raise ValueError("crc")
            schedule = dict(doc["schedule"])
        except (OSError, ValueError, KeyError, TypeError):
            return code(rec, "cfg_crc")
        st["schedule"] = schedule
        st.setdefault("imports", []).append({"path": path, "file": target})
    return 0


# ---- upgrade, factory defaults, recovery ----

@handler("maint.upgrade_prepare")
def upgrade_prepare(call):
    rec = call.recorder
    try:
        gui = in_order(call.envelope.element, ("GUI",))["GUI"]
        parts = in_order(gui, ("CheckInfo", "Partition", "Mount", "FilePath", "FSType"))
        try:
            info = base64.b64decode((parts["CheckInfo"].text or "").encode("ascii"), validate=True)
        except (binascii.Error, ValueError):
            info = b""
    except BadRequest:
        return rec.code("bad_param")
    if len(info) != CHECK_INFO_LEN:
        return code(rec, "check_err")
    if not parts["FilePath"].text:
        return code(rec, "file_err")
    with rec.lock:
        st = section(rec)
        st.setdefault("upgrades", []).append({
            "check_info": parts["CheckInfo"].text, "partition": parts["Partition"].text or "",
            "mount": parts["Mount"].text or "", "path": parts["FilePath"].text,
            "fstype": parts["FSType"].text or ""})
        st["upgrade_reads"] = 0
    return 0


@handler("maint.upgrade_state")
def upgrade_state(call):
    rec = call.recorder
    with rec.lock:
        st = section(rec)
        if "upgrade_reads" not in st:
            state = "idle"
        else:
            words = st["upgrade_words"]
            state = words[min(st["upgrade_reads"], len(words) - 1)]
            st["upgrade_reads"] += 1
    return xml("UpgradeStateResp", el("State", state))


@handler("maint.factory")
def factory(call):
    rec = call.recorder
    try:
        parts = in_order(call.envelope.element, ("Type", "Part"))
        flags = in_order(parts["Part"], PARTS)
        chosen = {name: flag(flags[name].text) for name in PARTS}
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        section(rec).setdefault("resets", []).append({"type": parts["Type"].text or "", "parts": chosen})
    return 0


@handler("maint.recovery")
def recovery(call):
    rec = call.recorder
    with rec.lock:
        kind = section(rec)["recovery"]
    return xml("GetRecoveryInfoResp", el("Type", kind))


# ---- automatic maintenance ----

@handler("maint.schedule_get")
def schedule_get(call):
    rec = call.recorder
    with rec.lock:
        s = dict(section(rec)["schedule"])
    day = el("Day", s["day"]) if s["type"] in ("byweek", "bymonth") else ""
    return xml("GetAutoMaintainCfgResp", el("Type", s["type"]) + day + el("Hour", s["hour"]) +
               el("Minute", s["minute"]) + el("Second", s["second"]))


@handler("maint.schedule_set")
def schedule_set(call):
    rec = call.recorder
    try:
        node = call.envelope.element
        kind = word(node.findtext("Type"), SCHEDULES)
        with_day = kind in ("byweek", "bymonth")
        names = ("Type", "Day", "Hour", "Minute", "Second") if with_day else ("Type", "Hour", "Minute", "Second")
        parts = in_order(node, names)
        s = {"type": kind, "day": number(parts["Day"].text) if with_day else 0,
             "hour": number(parts["Hour"].text), "minute": number(parts["Minute"].text),
             "second": number(parts["Second"].text)}
        limit = 7 if kind == "byweek" else 31
        if (with_day and not 1 <= s["day"] <= limit) or not (0 <= s["hour"] < 24 and 0 <= s["minute"] < 60
                                                              and 0 <= s["second"] < 60):
            raise BadRequest("range")
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        section(rec)["schedule"] = s
    return 0
