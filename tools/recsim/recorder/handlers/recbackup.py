"""Backup tasks over the recorder's catalogue of recordings and pictures (see record.py).

A recording task holds sections (channel, local start and end text "yyyy-MM-ddThh:mm:ss"); TotalSize is
the byte size of the catalogue's recordings that the sections cover, again after each AddSection. A
picture task holds pictures named by Uri: the catalogue's picture whose file is the Uri's last part
("pic-<id>-ch<chn>.jpg"). Start takes the destination path, which is only logged: the recorder never uses
the caller's text as a path. Each progress query after Start moves every section one step: "idle" before
Start, then "run" with SysTime walking through the section, then "done" (its recordings copied into the
recorder's work folder, "backup/<task id>/" beside the media folder), or "fail" for a section that covers
no recording; a picture goes "run", then "done" (copied) or "fail". A section or picture the task does not
hold reads "unknown". An unknown task id: codes.bad_param; DestroyTask ends the task.
"""
import calendar
import os
import shutil
import time

from . import handler
from . import record as record_mod
from .channels import BadRequest, number

RUN_STEPS = 3          # polls spent in "run" before a section is done
TASKS = "recbackup_tasks"


def _utc(rec, text):
    """UTC second of a local time text of the recorder."""
    try:
        local = calendar.timegm(time.strptime((text or "").replace("T", " "), "%Y-%m-%d %H:%M:%S"))
    except ValueError:
        raise BadRequest(text)
    summer = rec.data.get("summer", {})
    utc = local - int(summer.get("utc_offset_minutes", 0)) * 60
    shift = int(summer.get("offset", 60)) * 60
    return utc - shift if record_mod.summer_time(rec, utc - shift) else utc


def _sys_time(rec, utc):
    return record_mod.local_text(rec, utc)[:19].replace(" ", "T") + ".000"


def _tasks(rec):
    return rec.data.setdefault(TASKS, {"next": 1, "all": {}})


def _child(node, name):
    found = node.find(name) if node is not None else None
    if found is None:
        raise BadRequest(name)
    return found


def _sec_list(node, with_channel=True, pictures=False):
    """The entries of a SecList whose num matches them."""
    kids = list(node)
    if number(node.get("num")) != len(kids) or any(k.tag != "Sec" for k in kids):
        raise BadRequest("SecList")
    out = []
    for sec in kids:
        names = [c.tag for c in sec]
        if pictures:
            want = ["ChnID", "Uri"] if with_channel else ["Uri"]
            if names != want:
                raise BadRequest(names)
            out.append({"chn": number(sec.findtext("ChnID")) if with_channel else None, "uri": sec.findtext("Uri") or ""})
        else:
            if names != ["ChnID", "StartTime", "EndTime"]:
                raise BadRequest(names)
            out.append({"chn": number(sec.findtext("ChnID")), "start": sec.findtext("StartTime") or "",
                        "end": sec.findtext("EndTime") or ""})
    return out


def _covered(rec, cat, sec):
    begin, end = _utc(rec, sec["start"]), _utc(rec, sec["end"])
    if end < begin:
        raise BadRequest("section")
    return [r for r in cat["recordings"]
            if int(r["chn"]) == sec["chn"] and r["start"] < end and r["start"] + int(r["duration"]) > begin]


def _picture(cat, uri):
    name = uri.rsplit("/", 1)[-1]
    for p in cat["pictures"]:
        if name == "pic-%d-ch%d.jpg" % (p["id"], p["chn"]):
            return p
    return None


def _total(call, cat, task):
    directory = record_mod.media_dir(call, cat)
    return sum(os.path.getsize(record_mod.recording_file(directory, r)) for s in task["secs"] for r in s["recs"])


def _work_dir(call, cat, task_id):
    return os.path.join(os.path.dirname(record_mod.media_dir(call, cat)), "backup", str(task_id))


def _task(rec, env, kind):
    try:
        task_id = number(env.text("TaskID"))
    except BadRequest:
        return None, None
    task = _tasks(rec)["all"].get(str(task_id))
    return (task_id, task) if task is not None and task["kind"] == kind else (task_id, None)


def _add_sections(call, task, sec_node):
    rec = call.recorder
    cat = record_mod.section(rec)
    for sec in _sec_list(sec_node):
        sec["recs"] = _covered(rec, cat, sec)
        sec["step"] = 0
        task["secs"].append(sec)
    return _total(call, cat, task)


@handler("recbackup.create")
def create(call):
    rec, env = call.recorder, call.envelope
    try:
        if [c.tag for c in env.element] != ["SecList"]:
            raise BadRequest("BackUpCreateTaskReq")
        task = {"kind": "rec", "secs": [], "started": False}
        with rec.lock:
            total = _add_sections(call, task, env.element.find("SecList"))
            tasks = _tasks(rec)
            task_id = tasks["next"]
            tasks["next"] += 1
            tasks["all"][str(task_id)] = task
    except BadRequest:
        return rec.code("bad_param")
    return {"task_id": task_id, "total": total}


@handler("recbackup.add")
def add(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        _, task = _task(rec, env, "rec")
        if task is None or task["started"]:
            return rec.code("bad_param")
        secs = list(task["secs"])
        try:
            if [c.tag for c in env.element] != ["TaskID", "SecList"]:
                raise BadRequest("BackUpAddSectionReq")
            total = _add_sections(call, task, env.element.find("SecList"))
        except BadRequest:
            task["secs"] = secs    # nothing of a refused add stays
            return rec.code("bad_param")
    return {"total": total}


def _start(call, kind, names):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        task_id, task = _task(rec, env, kind)
        tags = [c.tag for c in env.element]
        if task is None or tags not in names or not (env.text("DstPath") or ""):
            return rec.code("bad_param")
        if kind == "rec" and "RBType" in tags and env.text("RBType") not in ("rec_backup", "rec_clip"):
            return rec.code("bad_param")
        task["started"] = True
    print("recsim: backup task %d to %r" % (task_id, env.text("DstPath")), flush=True)
    return 0


@handler("recbackup.start")
def start(call):
    return _start(call, "rec", (["RBType", "TaskID", "DstPath"], ["TaskID", "DstPath"]))


def _step_rec(call, task_id, cat, sec):
    """Moves a section one step and gives its state and SysTime."""
    rec = call.recorder
    begin, end = _utc(rec, sec["start"]), _utc(rec, sec["end"])
    if not sec["recs"]:
        return "fail", _sys_time(rec, begin)
    if sec["step"] < RUN_STEPS:
        at = begin + (end - begin) * sec["step"] // RUN_STEPS
        sec["step"] += 1
        return "run", _sys_time(rec, at)
    if sec["step"] == RUN_STEPS:
        folder = _work_dir(call, cat, task_id)
        os.makedirs(folder, exist_ok=True)
        directory = record_mod.media_dir(call, cat)
        for r in sec["recs"]:
            source = record_mod.recording_file(directory, r)
            shutil.copyfile(source, os.path.join(folder, os.path.basename(source)))
        sec["step"] += 1
    return "done", _sys_time(rec, end)


@handler("recbackup.query")
def query(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        task_id, task = _task(rec, env, "rec")
        try:
            if task is None or [c.tag for c in env.element] != ["TaskID", "SecList"]:
                raise BadRequest("BackUpQueryProgReq")
            asked = _sec_list(env.element.find("SecList"))
        except BadRequest:
            return rec.code("bad_param")
        cat = record_mod.section(rec)
        out = []
        for want in asked:
            held = next((s for s in task["secs"] if (s["chn"], s["start"], s["end"]) ==
                         (want["chn"], want["start"], want["end"])), None)
            if held is None:
                out.append({"state": "unknown", "has_time": False})
            elif not task["started"]:
                out.append({"state": "idle", "has_time": True, "time": _sys_time(rec, _utc(rec, held["start"]))})
            else:
                state, at = _step_rec(call, task_id, cat, held)
                out.append({"state": state, "has_time": True, "time": at})
    return {"num": len(out), "secs": out}


def _destroy(call, kind):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        task_id, task = _task(rec, env, kind)
        if task is None:
            return rec.code("bad_param")
        del _tasks(rec)["all"][str(task_id)]
    return 0


@handler("recbackup.destroy")
def destroy(call):
    return _destroy(call, "rec")


# ---- pictures -------------------------------------------------------------------------------------

def _add_pictures(rec, task, node):
    for pic in _sec_list(node, pictures=True):
        pic["step"] = 0
        task["pics"].append(pic)


@handler("recbackup.img_create")
def img_create(call):
    rec, env = call.recorder, call.envelope
    try:
        if [c.tag for c in env.element] != ["SecList"]:
            raise BadRequest("ImgBackUpCreateTaskReq")
        task = {"kind": "pic", "pics": [], "started": False}
        _add_pictures(rec, task, env.element.find("SecList"))
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        tasks = _tasks(rec)
        task_id = tasks["next"]
        tasks["next"] += 1
        tasks["all"][str(task_id)] = task
    return {"task_id": task_id}


@handler("recbackup.img_add")
def img_add(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        _, task = _task(rec, env, "pic")
        if task is None or task["started"]:
            return rec.code("bad_param")
        try:
            if [c.tag for c in env.element] != ["TaskID", "SecList"]:
                raise BadRequest("ImgBackUpAddSectionReq")
            more = {"kind": "pic", "pics": []}
            _add_pictures(rec, more, env.element.find("SecList"))
        except BadRequest:
            return rec.code("bad_param")
        task["pics"].extend(more["pics"])
    return 0


@handler("recbackup.img_start")
def img_start(call):
    return _start(call, "pic", (["TaskID", "DstPath"],))


@handler("recbackup.img_query")
def img_query(call):
    rec, env = call.recorder, call.envelope
    with rec.lock:
        task_id, task = _task(rec, env, "pic")
        try:
            if task is None or [c.tag for c in env.element] != ["TaskID", "SecList"]:
                raise BadRequest("ImgBackUpQueryProgReq")
            asked = _sec_list(env.element.find("SecList"), with_channel=False, pictures=True)
        except BadRequest:
            return rec.code("bad_param")
        cat = record_mod.section(rec)
        out = []
        for want in asked:
            held = next((p for p in task["pics"] if p["uri"] == want["uri"]), None)
            if held is None:
                out.append({"state": "unknown"})
            elif not task["started"]:
                out.append({"state": "idle"})
            elif held["step"] == 0:
                held["step"] = 1
                out.append({"state": "run"})
            else:
                pic = _picture(cat, held["uri"])
                if pic is None or int(pic["chn"]) != held["chn"]:
                    out.append({"state": "fail"})
                    continue
                if held["step"] == 1:
                    folder = _work_dir(call, cat, task_id)
                    os.makedirs(folder, exist_ok=True)
                    source = record_mod.picture_file(record_mod.media_dir(call, cat), pic)
                    shutil.copyfile(source, os.path.join(folder, os.path.basename(source)))
                    held["step"] = 2
                out.append({"state": "done"})
    return {"num": len(out), "secs": out}


@handler("recbackup.img_destroy")
def img_destroy(call):
    return _destroy(call, "pic")
