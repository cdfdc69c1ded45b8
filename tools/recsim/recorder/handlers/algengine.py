"""Analysis engines and the per-channel big-data settings, in the state's "algengine" section:
  "engines"     the installed engines ([{"name", "size", "suppt"}], suppt the SupptType text)
  "load_tasks"  the open load tasks ({"<id>": {"size", "chunks": [Base64 of each chunk], "received"}})
  "bigdata"     {"<chn>": "<children of Chn as XML text>"}: what SetBigDataCfg sent, as sent
A load task takes the engine's size at its creation; each upload must name an open task and carry DataBuf
(strict Base64) whose decoded length is DateLen and that fits the size still missing: the bytes are appended
and an "algengine_chunk" event (task, length and SHA-256 of the chunk, received, SHA-256 of all received) goes
to the request log. Destroying a load task ends it with an "algengine_load_end" event (task, length,
sha256, complete); a complete load installs the engine "engine-<id>". The unload task is the generic device
task of analysis.py ("finish" false until its last poll) for an installed engine's Name; its destroy
removes the engine once the task finished. Calls on an ended or unknown task, or malformed requests:
codes.bad_param, and nothing changes.
"""
import base64
import binascii
import copy
import hashlib
import time
import xml.etree.ElementTree as ET

from . import handler
from .analysis import task as device_task
from .channels import BadRequest, number
from .detectlink import _time as check_time_list

SECTION = "algengine"
ENGINES = [{"name": "face_v3", "size": 1048576, "suppt": "face_detect,face_compar"},
           {"name": "car_v2", "size": 524288, "suppt": "car_detect"}]
UPLOAD_MODE = ("pubsec1", "pubsec2", "pad", "ftp")
COMMON = ("CommonVideo", "CommonAudio", "CommonPic")
DEFAULT_UPLOADS = "<NotUseMobileNet>false</NotUseMobileNet><UploadList num=\"1\"><Upload><Enable>true</Enable>" \
                  "<Mode>pubsec1</Mode></Upload></UploadList>"
DEFAULT_BIGDATA = ("<EventVideo>" + DEFAULT_UPLOADS + "<EventList num=\"1\"><Event><Name>md</Name></Event></EventList>"
                   "</EventVideo>" + "".join("<%s>%s</%s>" % (k, DEFAULT_UPLOADS, k) for k in COMMON) +
                   "<GuardTime><TimeList num=\"1\"><Time num=\"1\" week=\"Mon\"><Seg><Beg>00:00:00</Beg>"
                   "<End>23:59:59</End></Seg></Time></TimeList></GuardTime>")


def _check(cond, what):
    if not cond:
        raise BadRequest(what)


def _names(element):
    return [c.tag for c in element]


def _section(rec):
    sec = rec.data.setdefault(SECTION, {})
    if "engines" not in sec:
        sec["engines"] = copy.deepcopy(ENGINES)
    sec.setdefault("load_tasks", {})
    sec.setdefault("bigdata", {})
    return sec


def _esc(text):
    return (text or "").replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _only(call, names):
    element = call.envelope.element
    _check(element is not None and _names(element) == list(names), element)
    return element


def _assembled(task):
    return b"".join(base64.b64decode(c) for c in task["chunks"])


@handler("algengine.list")
def engine_list(call):
    rec = call.recorder
    if call.envelope.element is not None:
        return rec.code("bad_param")
    with rec.lock:
        engines = list(_section(rec)["engines"])
    items = "".join("<AlgEngine><Name>%s</Name><Size>%d</Size><SupptType>%s</SupptType></AlgEngine>"
                    % (_esc(e["name"]), e["size"], _esc(e["suppt"])) for e in engines)
    return {"body": '<AlgEngineList num="%d">%s</AlgEngineList>' % (len(engines), items)}


@handler("algengine.load_create")
def load_create(call):
    rec = call.recorder
    try:
        size = number(_only(call, ["Size"])[0].text)
        _check(size >= 0, size)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        sec = _section(rec)
        new_id = sec.get("next_load", 1)
        sec["next_load"] = new_id + 1
        sec["load_tasks"][str(new_id)] = {"size": size, "chunks": [], "received": 0}
    return {"task_id": new_id}


@handler("algengine.load_upload")
def load_upload(call):
    rec = call.recorder
    element = call.envelope.element
    try:
        _check(element is not None and _names(element) in (["TaskId", "DataBuf", "DateLen"], ["TaskId", "DateLen"]),
               element)
        ident = str(number(element.findtext("TaskId")))
        length = number(element.findtext("DateLen"))
        data = base64.b64decode((element.findtext("DataBuf") or "").encode("ascii"), validate=True)
        _check(len(data) == length, (len(data), length))
    except (BadRequest, binascii.Error, ValueError, UnicodeEncodeError):
        return rec.code("bad_param")
    with rec.lock:
        task = _section(rec)["load_tasks"].get(ident)
        if task is None or task["received"] + len(data) > task["size"]:
            return rec.code("bad_param")
        task["chunks"].append(base64.b64encode(data).decode("ascii"))
        task["received"] += len(data)
        received, whole = task["received"], hashlib.sha256(_assembled(task)).hexdigest()
    call.server.log.write({"time": time.time(), "event": "algengine_chunk", "task": int(ident), "length": len(data),
                           "sha256": hashlib.sha256(data).hexdigest(), "received": received, "received_sha256": whole})
    return 0


@handler("algengine.load_destroy")
def load_destroy(call):
    rec = call.recorder
    try:
        ident = str(number(_only(call, ["TaskId"])[0].text))
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        sec = _section(rec)
        task = sec["load_tasks"].pop(ident, None)
        if task is None:
            return rec.code("bad_param")
        data = _assembled(task)
        complete = len(data) == task["size"]
        if complete:
            sec["engines"].append({"name": "engine-%s" % ident, "size": len(data), "suppt": "face_detect"})
    call.server.log.write({"time": time.time(), "event": "algengine_load_end", "task": int(ident),
                           "length": len(data), "sha256": hashlib.sha256(data).hexdigest(), "complete": complete})
    return 0


@handler("algengine.unload_create")
def unload_create(call):
    rec = call.recorder
    try:
        name = _only(call, ["Name"])[0].text or ""
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        if name not in [e["name"] for e in _section(rec)["engines"]]:
            return rec.code("bad_param")
        answer = device_task(call)
        if isinstance(answer, dict):
            _section(rec).setdefault("unloads", {})[str(answer["task_id"])] = name
    return answer


@handler("algengine.unload_step")
def unload_step(call):
    """Progress and destroy: the generic task, the engine removed when a finished unload is destroyed."""
    rec = call.recorder
    try:
        ident = str(number(_only(call, ["TaskId"])[0].text))
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        finished = rec.data.get("analysis_tasks", {}).get("engine_unload", {}).get(ident)
        steps = call.entry.get("task", {}).get("steps") or []
        answer = device_task(call)
        if call.entry.get("task", {}).get("op") == "destroy" and isinstance(answer, dict):
            name = _section(rec).get("unloads", {}).pop(ident, None)
            if finished is not None and finished >= len(steps) - 1:
                _section(rec)["engines"] = [e for e in _section(rec)["engines"] if e["name"] != name]
    return answer


def _check_uploads(parent, names):
    _check(_names(parent)[:2] == ["NotUseMobileNet", "UploadList"] and _names(parent)[2:] == names, _names(parent))
    _check(parent[0].text in ("true", "false"), parent[0].text)
    uploads = parent[1]
    _check(list(uploads.attrib) == ["num"] and number(uploads.get("num")) == len(uploads) <= 16, uploads.attrib)
    for up in uploads:
        _check(up.tag == "Upload" and _names(up) in (["Enable", "Mode"], ["Enable"]), _names(up))
        _check(up.findtext("Enable") in ("true", "false"), up.findtext("Enable"))
        _check(up.find("Mode") is None or up.findtext("Mode") in UPLOAD_MODE, up.findtext("Mode"))


@handler("algengine.bigdata_get")
def bigdata_get(call):
    rec = call.recorder
    try:
        element = _only(call, ["NvrChnIDs", "NeedMask"])
        _check(_names(element[1]) == ["GuardTime"] and element[1][0].text in ("true", "false"), element[1])
        text = element[0].text or ""
        chns = [number(t) for t in text.split(",")] if text else []
        known = [c.get("id") for c in rec.data.get("channels", [])]
        _check(all(c in known for c in chns) and len(chns) <= 16, chns)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        stored = _section(rec)["bigdata"]
        items = "".join('<Chn chnid="%d">%s</Chn>' % (c, stored.get(str(c), DEFAULT_BIGDATA)) for c in chns)
    return {"body": '<ChnList num="%d">%s</ChnList>' % (len(chns), items)}


@handler("algengine.bigdata_set")
def bigdata_set(call):
    rec = call.recorder
    try:
        element = _only(call, ["ChnList"])
        chn_list = element[0]
        _check(dict(chn_list.attrib) == {"num": "1"} and _names(chn_list) == ["Chn"], chn_list.attrib)
        chn = chn_list[0]
        _check(list(chn.attrib) == ["chnid"], chn.attrib)
        ident = number(chn.get("chnid"))
        _check(ident in [c.get("id") for c in rec.data.get("channels", [])], ident)
        _check(_names(chn) == ["EventVideo"] + list(COMMON) + ["GuardTime"], _names(chn))
        _check_uploads(chn[0], ["EventList"])
        events = chn[0][2]
        _check(list(events.attrib) == ["num"] and number(events.get("num")) == len(events) <= 16, events.attrib)
        for event in events:
            _check(event.tag == "Event" and _names(event) == ["Name"] and len(event.findtext("Name") or "") <= 96,
                   event)
        for kind in chn[1:4]:
            _check_uploads(kind, [])
        check_time_list(chn[4])
    except (BadRequest, ValueError):
        return rec.code("bad_param")
    body = []
    for child in chn:
        child = copy.deepcopy(child)
        child.tail = None
        body.append(ET.tostring(child, encoding="unicode"))
    with rec.lock:
        _section(rec)["bigdata"][str(ident)] = "".join(body)
    return 0
