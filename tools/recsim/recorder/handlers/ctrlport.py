"""The library export task: the recorder's one export (the generic device task of kind "libexport",
analysis.py), prepared, given its files, polled and destroyed.

Requests are checked element by element; anything else answers codes.bad_param and changes nothing.

  /nvrcgi/ais/ExportCtrlLib/Prepare   "LibName", then "Type" "part" with "KeyList" (decimal keys joined by
                                      single commas, or empty) or "Type" "whole" alone, or neither; then
                                      "ClientType" ("gui" or "web") or none; then "GuiExportPath". Starts the
                                      export over, kept in "ctrlport"/"export" {"lib", "type", "keys",
                                      "client", "path"}; answers "NeedSpace" ("ctrlport"/"need_space", 1048576)
                                      and the "FileList" the export will write
  /nvrcgi/ais/ExportCtrlLib/CreateTempFile, DeleteTempFile   "FileName" alone (not empty): added to or taken
                                      from "ctrlport"/"temp_files"; deleting a name not there: bad_param
  /nvrcgi/ais/ExportCtrlLib/CreateFile   the envelope alone: the export's "FileList"; the files are listed in
                                      "ctrlport"/"files" {name: {"size", "lib"}} for "/exportctrllib/<name>".
                                      Without an export: bad_param
  /nvrcgi/ais/ExportCtrlLib/State     the envelope alone: the export's next step ("creat_file",
                                      "creat_file_done", "exporting", "done"; "analysis"/"task_steps"/"libexport"
                                      replaces them); without an export: bad_param
  /nvrcgi/ais/ExportCtrlLib/Destroy   the envelope alone: ends the export; without one: bad_param

An export writes "ctrlport"/"file_count" files (2) named "CtrlLib_<n>_<i>.zip" (n counting exports, i from 1) of
"ctrlport"/"file_size" bytes (4096).

The library import task (kind "libimport", one at a time):

  /nvrcgi/ais/ImportCtrlLib/Prepare   "TotalSize" alone: starts the import over, kept in "ctrlport"/"import"
                                      {"total", "file", "pieces", "assembled", "sha256"}
  /nvrcgi/ais/ImportCtrlLib/SendData  "FileName" (one name per import), "DataBeginPos", "DataBuf" (Base64),
                                      "DateLen" (the decoded length): the piece is placed at its offset within
                                      the announced size; "assembled" is the length held and "sha256" its digest
  /nvrcgi/ais/ImportCtrlLib/Start     "LibName", an optional "ClientType", "GuiPath"; only once every byte
                                      arrived
  /nvrcgi/ais/ImportCtrlLib/State     the envelope alone: the next step, "CurIndex" rising to "TotalNum"
  /nvrcgi/ais/ImportCtrlLib/ErrInfo   "BeginIndex", "NeedNum": that page of "ctrlport"/"import_errors"
                                      (["member_3", "member_7"]) with their "TotalNum"
  /nvrcgi/ais/ImportCtrlLib/Destroy   the envelope alone: ends the import
Each but Prepare without an import: bad_param.
"""
import base64
import binascii
import hashlib
import re

from . import analysis, handler
from .aiu import Refused, need, integer, raw, refusing, tags, xml_answer, el

KEY_LIST = re.compile(r"(?:[0-9]+(?:,[0-9]+)*)?")


def state(rec):
    return rec.data.setdefault("ctrlport", {})


def file_names(st, task_id):
    return ["CtrlLib_%d_%d.zip" % (task_id, i + 1) for i in range(int(st.get("file_count", 2)))]


def file_list(names):
    return "<FileList>%s</FileList>" % "".join("<File>%s</File>" % el("Name", n) for n in names)


def prepare_request(env):
    names = tags(env.element)
    order = ["LibName"]
    node = env.element.find("Type")
    kind = None
    if node is not None:
        kind = node.text
        if kind == "part":
            order += ["Type", "KeyList"]
        elif kind == "whole":
            order += ["Type"]
        else:
            raise Refused("Type")
    if "ClientType" in names:
        order.append("ClientType")
    order.append("GuiExportPath")
    nodes = dict(zip(order, need(env.element, order)))
    lib = raw(env, nodes["LibName"].text)
    if not lib:
        raise Refused("LibName")
    keys = None
    if kind == "part":
        text = nodes["KeyList"].text or ""
        if not KEY_LIST.fullmatch(text):
            raise Refused("KeyList")
        keys = [int(k) for k in text.split(",")] if text else []
        if len(keys) > 36 or any(k >= 1 << 32 for k in keys):
            raise Refused("KeyList")
    client = None
    if "ClientType" in nodes:
        client = nodes["ClientType"].text
        if client not in ("gui", "web"):
            raise Refused("ClientType")
    return {"lib": lib, "type": kind, "keys": keys, "client": client,
            "path": raw(env, nodes["GuiExportPath"].text)}


@handler("ctrlport.prepare")
def prepare(call):
    rec = call.recorder
    try:
        with rec.lock:
            export = prepare_request(call.envelope)
    except Refused:
        return rec.code("bad_param")
    made = analysis.task(call)
    if not isinstance(made, dict):
        return made
    with rec.lock:
        st = state(rec)
        export["task_id"] = made["task_id"]
        st["export"] = export
        names = file_names(st, made["task_id"])
        need_space = int(st.get("need_space", 1048576))
    return xml_answer("ExportCtrlLibPrepareResp", el("NeedSpace", need_space) + file_list(names))


@handler("ctrlport.temp_file")
@refusing
def temp_file(call):
    rec, env = call.recorder, call.envelope
    (node,) = need(env.element, ["FileName"])
    name = raw(env, node.text)
    if not name:
        raise Refused("FileName")
    temps = state(rec).setdefault("temp_files", [])
    if env.element.tag == "ExportCtrlLibCreateTempFileReq":
        if name not in temps:
            temps.append(name)
    elif name in temps:
        temps.remove(name)
    else:
        raise Refused("FileName")
    return 0


@handler("ctrlport.create_file")
@refusing
def create_file(call):
    rec = call.recorder
    if call.envelope.element is not None:
        raise Refused("no element")
    st = state(rec)
    export = st.get("export")
    tasks = rec.data.get("analysis_tasks", {}).get("libexport", {})
    if export is None or str(export["task_id"]) not in tasks:
        raise Refused("no export")
    names = file_names(st, export["task_id"])
    files = st.setdefault("files", {})
    for name in names:
        files[name] = {"size": int(st.get("file_size", 4096)), "lib": export["lib"]}
    return xml_answer("ExportCtrlLibCreateFileResp", file_list(names))


@handler("ctrlport.task")
def task(call):
    """The export's poll and destroy: the envelope alone, then the generic task."""
    if call.envelope.element is not None:
        return call.recorder.code("bad_param")
    done = analysis.task(call)
    return 0 if call.entry["task"]["op"] == "destroy" and isinstance(done, dict) else done


# The import: its bytes stay off the state (a test reads their length and SHA-256 there).
IMPORTS = {}


def import_bytes(rec):
    return IMPORTS.setdefault(id(rec), bytearray())


def current_import(rec):
    st = state(rec)
    imp = st.get("import")
    tasks = rec.data.get("analysis_tasks", {}).get("libimport", {})
    if imp is None or str(imp["task_id"]) not in tasks:
        raise Refused("no import")
    return imp


@handler("ctrlport.import_prepare")
def import_prepare(call):
    rec = call.recorder
    try:
        with rec.lock:
            (total,) = need(call.envelope.element, ["TotalSize"])
            size = integer(total)
            if not 0 <= size < 1 << 32:
                raise Refused("TotalSize")
    except Refused:
        return rec.code("bad_param")
    made = analysis.task(call)
    if not isinstance(made, dict):
        return made
    with rec.lock:
        IMPORTS[id(rec)] = bytearray()
        state(rec)["import"] = {"task_id": made["task_id"], "total": size, "file": None, "pieces": 0,
                                "assembled": 0, "sha256": hashlib.sha256(b"").hexdigest()}
    return 0


@handler("ctrlport.import_send")
@refusing
def import_send(call):
    rec, env = call.recorder, call.envelope
    name, pos, buf, length = need(env.element, ["FileName", "DataBeginPos", "DataBuf", "DateLen"])
    imp = current_import(rec)
    file_name = raw(env, name.text)
    begin, count = integer(pos), integer(length)
    try:
        data = base64.b64decode(buf.text or "", validate=True)
    except (binascii.Error, ValueError):
        raise Refused("DataBuf")
    if not file_name or (imp["file"] not in (None, file_name)):
        raise Refused("FileName")
    if count != len(data) or begin < 0 or begin + count > imp["total"]:
        raise Refused("DateLen")
    held = import_bytes(rec)
    if len(held) < begin + count:
        held.extend(bytes(begin + count - len(held)))
    held[begin:begin + count] = data
    imp["file"] = file_name
    imp["pieces"] += 1
    imp["assembled"] = len(held)
    imp["sha256"] = hashlib.sha256(held).hexdigest()
    return 0


@handler("ctrlport.import_start")
@refusing
def import_start(call):
    rec, env = call.recorder, call.envelope
    names = tags(env.element)
    order = ["LibName"] + (["ClientType"] if "ClientType" in names else []) + ["GuiPath"]
    nodes = dict(zip(order, need(env.element, order)))
    imp = current_import(rec)
    client = nodes["ClientType"].text if "ClientType" in nodes else None
    if client not in (None, "gui", "web"):
        raise Refused("ClientType")
    lib = raw(env, nodes["LibName"].text)
    if not lib or imp["assembled"] != imp["total"]:
        raise Refused("LibName")
    imp.update({"lib": lib, "client": client, "path": raw(env, nodes["GuiPath"].text)})
    return 0


@handler("ctrlport.import_errors")
@refusing
def import_errors(call):
    rec, env = call.recorder, call.envelope
    begin, count = (integer(n) for n in need(env.element, ["BeginIndex", "NeedNum"]))
    current_import(rec)
    failed = state(rec).get("import_errors", ["member_3", "member_7"])
    page = failed[begin:begin + count] if begin >= 0 and count >= 0 else []
    return xml_answer("ImportCtrlLibErrInfoResp", el("TotalNum", len(failed)) + "<MemberInfoList>%s</MemberInfoList>"
                      % "".join("<MemberInfo>%s</MemberInfo>" % el("Name", n) for n in page))
