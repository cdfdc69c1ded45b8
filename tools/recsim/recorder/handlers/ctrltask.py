"""The library copy task and the batch-add task, one of each at a time, kept in the state's "ctrltask"
section beside the libraries of "ctrllib".

Copy: Start checks SrcLibName, SrcMemList (keys joined by "," without blanks, each a member of the source)
and DstLibList (DstLibName children only, present even when empty) and starts the task; the first State
poll answers "processing", the next ones "done", or "done_err" when a member could not go into a library
(the library does not exist, or holds a member of that name already). ErrInfo lists those failures;
Destroy ends the task. With no task, State answers "idle" and the others are refused.

Batch: FreeMemNum is ctrltask.capacity (1000) less every member held. JudgContinue describes
ctrltask.interrupted (an object with lib, client, mac, add_type, path) or answers Continue "false". Prepare
(the SDK's order, FileName and CvsCheckId present and empty) or PrepareEx make a task of ctrltask.batch_total
members (PrepareEx: FileNum) in "preparing"; Start moves it to "importing", and each State poll adds
ctrltask.batch_step members until AddNum reaches TotalNum, then "done", or "done_err" when
ctrltask.batch_fails names (made up as "fail-<n>") failed. ErrInfo pages those names from BeginIndex,
NeedNum at most. CancelContinue forgets the interrupted batch; Destroy ends the task.
Anything malformed or out of order: codes.bad_param, and nothing changes.
"""
import copy as _copy
from xml.sax.saxutils import escape

from . import handler
from .channels import BadRequest, number
from .ctrllib import _lib, _section as _libs_section

SECTION = "ctrltask"
CLIENTS = ("gui", "web")
ADD_TYPES = ("pic_and_csv", "only_pic", "only_csv")
MEMLIST_MAX = 255


def _section(rec):
    sec = rec.data.setdefault(SECTION, {})
    sec.setdefault("capacity", 1000)
    sec.setdefault("batch_total", 150)
    sec.setdefault("batch_step", 60)
    sec.setdefault("batch_fails", 0)
    return sec


def _tags(node):
    return [c.tag for c in node] if node is not None else None


def _bare(call):
    if call.envelope.element is not None:
        raise BadRequest("not bare")


def _text(node, name):
    found = node.find(name)
    if found is None:
        raise BadRequest(name)
    return found.text or ""


def _refused(call):
    return call.recorder.code("bad_param")


def _end(call, key):
    """A bare request that ends the kept item: refused when there is none."""
    try:
        _bare(call)
    except BadRequest:
        return _refused(call)
    with call.recorder.lock:
        if _section(call.recorder).pop(key, None) is None:
            return _refused(call)
    return 0


def _member_name(member):
    return member["fields"].get("Name") or member["fields"].get("CarNo") or ""


# ---- copy ------------------------------------------------------------------------------------------------

@handler("ctrltask.copy_start")
def copy_start(call):
    rec = call.recorder
    element = call.envelope.element
    try:
        if _tags(element) != ["SrcLibName", "SrcMemList", "DstLibList"]:
            raise BadRequest(_tags(element))
        text = _text(element, "SrcMemList")
        if len(text) > MEMLIST_MAX or " " in text:
            raise BadRequest(text)
        keys = [number(k) for k in text.split(",")] if text else []
        dst_list = element.find("DstLibList")
        if any(c.tag != "DstLibName" for c in dst_list):
            raise BadRequest("DstLibList")
        dsts = [c.text or "" for c in dst_list]
    except BadRequest:
        return _refused(call)
    with rec.lock:
        libs = _libs_section(rec)
        src = _lib(libs, _text(element, "SrcLibName"))
        if src is None:
            return _refused(call)
        members = []
        for key in keys:
            member = next((m for m in src["members"] if m["key"] == key), None)
            if member is None:
                return _refused(call)
            members.append(member)
        failures = []
        for name in dsts:
            dst = _lib(libs, name)
            failed = []
            for member in members:
                held = dst is not None and any(_member_name(m) == _member_name(member) for m in dst["members"])
                if dst is None or held:
                    failed.append(_member_name(member))
                    continue
                key = libs["next_key"]
                libs["next_key"] += 1
                twin = _copy.deepcopy(member)
                twin["key"] = key
                dst["members"].append(twin)
            if failed:
                failures.append({"lib": name, "members": failed})
        _section(rec)["copy"] = {"src": src["name"], "polls": 0, "failures": failures}
    return 0


def _copy_task(rec):
    return _section(rec).get("copy")


@handler("ctrltask.copy_state")
def copy_state(call):
    rec = call.recorder
    try:
        _bare(call)
    except BadRequest:
        return _refused(call)
    with rec.lock:
        task = _copy_task(rec)
        if task is None:
            return {"state": "idle"}
        task["polls"] += 1
        if task["polls"] == 1:
            return {"state": "processing"}
        return {"state": "done_err" if task["failures"] else "done"}


@handler("ctrltask.copy_errinfo")
def copy_errinfo(call):
    rec = call.recorder
    try:
        _bare(call)
    except BadRequest:
        return _refused(call)
    with rec.lock:
        task = _copy_task(rec)
        if task is None:
            return _refused(call)
        libs = "".join("<ErrLibInfo><LibName>%s</LibName><MemberInfoList num=\"%d\">%s</MemberInfoList></ErrLibInfo>"
                       % (escape(f["lib"]), len(f["members"]),
                          "".join("<MemberInfo><Name>%s</Name></MemberInfo>" % escape(n) for n in f["members"]))
                       for f in task["failures"])
        return {"src": task["src"], "libs": "<ErrLibInfoList num=\"%d\">%s</ErrLibInfoList>"
                % (len(task["failures"]), libs)}


@handler("ctrltask.copy_destroy")
def copy_destroy(call):
    return _end(call, "copy")


# ---- batch -----------------------------------------------------------------------------------------------

@handler("ctrltask.free")
def batch_free(call):
    rec = call.recorder
    try:
        _bare(call)
    except BadRequest:
        return _refused(call)
    with rec.lock:
        held = sum(len(lib["members"]) for lib in _libs_section(rec)["libs"])
        return {"free": max(0, _section(rec)["capacity"] - held)}


@handler("ctrltask.judge")
def batch_judge(call):
    rec = call.recorder
    try:
        _bare(call)
    except BadRequest:
        return _refused(call)
    with rec.lock:
        old = _section(rec).get("interrupted")
    if not old:
        return {"cont": "false", "client": "gui", "mac": "", "add_type": "pic_and_csv", "path": "", "lib": ""}
    return {"cont": "true", "client": old.get("client", "gui"), "mac": old.get("mac", ""),
            "add_type": old.get("add_type", "pic_and_csv"), "path": old.get("path", ""), "lib": old.get("lib", "")}


def _new_batch(rec, call, lib_name, total):
    sec = _section(rec)
    if _lib(_libs_section(rec), lib_name) is None or sec.get("batch") is not None:
        return _refused(call)
    sec["batch"] = {"lib": lib_name, "state": "preparing", "total": total, "added": 0,
                    "fails": ["fail-%d" % i for i in range(min(sec["batch_fails"], total))]}
    return 0


@handler("ctrltask.prepare")
def batch_prepare(call):
    rec = call.recorder
    element = call.envelope.element
    names = _tags(element)
    order = ["LibName", "ClientType", "Continue", "MacAdrs", "AddType", "FilePath", "FileName", "CvsCheckId"]
    try:
        if names is None or [n for n in order if n in names] != names or \
                any(n not in names for n in order if n not in ("ClientType", "AddType")):
            raise BadRequest(names)
        if "ClientType" in names and _text(element, "ClientType") not in CLIENTS:
            raise BadRequest("ClientType")
        if "AddType" in names and _text(element, "AddType") not in ADD_TYPES:
            raise BadRequest("AddType")
        if _text(element, "Continue") not in ("true", "false"):
            raise BadRequest("Continue")
        if _text(element, "FileName") or _text(element, "CvsCheckId"):
            raise BadRequest("FileName")
    except BadRequest:
        return _refused(call)
    with rec.lock:
        return _new_batch(rec, call, _text(element, "LibName"), _section(rec)["batch_total"])


@handler("ctrltask.prepare_ex")
def batch_prepare_ex(call):
    rec = call.recorder
    element = call.envelope.element
    try:
        if _tags(element) != ["LibName", "FileNum", "TotalSize"]:
            raise BadRequest(_tags(element))
        files = number(_text(element, "FileNum"))
        if files <= 0 or number(_text(element, "TotalSize")) < 0:
            raise BadRequest("FileNum")
    except BadRequest:
        return _refused(call)
    with rec.lock:
        return _new_batch(rec, call, _text(element, "LibName"), files)


@handler("ctrltask.start")
def batch_start(call):
    rec = call.recorder
    element = call.envelope.element
    names = _tags(element)
    try:
        if names not in (["AddType", "LibName", "GuiPath"], ["LibName", "GuiPath"]):
            raise BadRequest(names)
        if "AddType" in names and _text(element, "AddType") not in ADD_TYPES:
            raise BadRequest("AddType")
    except BadRequest:
        return _refused(call)
    with rec.lock:
        task = _section(rec).get("batch")
        if task is None or task["state"] != "preparing" or task["lib"] != _text(element, "LibName"):
            return _refused(call)
        task["state"] = "importing"
    return 0


@handler("ctrltask.state")
def batch_state(call):
    rec = call.recorder
    try:
        _bare(call)
    except BadRequest:
        return _refused(call)
    with rec.lock:
        sec = _section(rec)
        task = sec.get("batch")
        if task is None:
            return {"state": "idle", "total": 0, "added": 0}
        if task["state"] == "importing":
            task["added"] = min(task["total"], task["added"] + sec["batch_step"])
            if task["added"] >= task["total"]:
                task["state"] = "done_err" if task["fails"] else "done"
        return {"state": task["state"], "total": task["total"], "added": task["added"]}


@handler("ctrltask.errinfo")
def batch_errinfo(call):
    rec = call.recorder
    element = call.envelope.element
    try:
        if _tags(element) != ["BeginIndex", "NeedNum"]:
            raise BadRequest(_tags(element))
        begin = number(_text(element, "BeginIndex"))
        need = number(_text(element, "NeedNum"))
    except BadRequest:
        return _refused(call)
    with rec.lock:
        task = _section(rec).get("batch")
        if task is None:
            return _refused(call)
        page = task["fails"][begin:begin + need]
        return {"total": len(task["fails"]),
                "members": "".join("<MemberInfo><Name>%s</Name></MemberInfo>" % escape(n) for n in page)}


@handler("ctrltask.cancel")
def batch_cancel(call):
    return _end(call, "interrupted")


@handler("ctrltask.destroy")
def batch_destroy(call):
    return _end(call, "batch")
