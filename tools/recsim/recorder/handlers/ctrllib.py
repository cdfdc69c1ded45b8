"""Comparison libraries, their members and edit tasks, kept in the state's "ctrllib" section.

Libraries (name, kind "face"/"car", comparison algorithm, up to three labels) hold members that a create,
add, edit or delete changes, so the next list or search sees the change. Requests are checked element by
element in the order the SDK writes them (words from their tables, label indexes 1..3 rising, a PicData
that decodes to PicDataLen bytes, no CarBrand in a car search); anything else gets codes.bad_param and
changes nothing. A member's picture is kept Base64 in the state and served whole, as bytes, by GetPicData at
the member's PicPath. An edit task steps CurEditIndex one member per poll ("processing") up to
TotalEditNum (the source library's members, at least one), then applies the new definition: "done", or
"done_err" when the state's ctrllib.edit_fails is true. Destroy ends a task; an unknown task id gets
codes.bad_param. Member keys count from ctrllib.next_key (1); task ids from ctrllib.next_task (1).
"""
import base64
import binascii
from xml.sax.saxutils import escape

from . import handler
from .channels import BadRequest, number
from ..httpwire import Answer

SECTION = "ctrllib"
LIB_TYPES = ("face", "car")
SEXES = ("male", "female", "unlimited")
IDS = ("id", "officer", "passport", "other", "unlimited")
VEHICLE_TYPES = ("mini", "small", "mide", "large", "other", "all")
PLATE_COLORS = ("black", "white", "blue", "yellow", "green", "other", "yellow_green", "all")
VEHICLE_COLORS = ("white", "gray", "yellow", "pink", "red", "purple", "green", "blue", "brown", "black", "other",
                  "all")
EGIS = ("suc", "fail", "unlimited")
ADD_TYPES = ("normal", "force", "ded_update", "ded_no_add")
PERSON_CONDS = ("Name", "SexType", "IDType", "IdNumber", "Address", "PhoneCode", "BirthDate", "EndBirthDate",
                "AddTime", "AddEndTime", "EgiType")
CAR_CONDS = ("CarNo", "VehicleType", "PlateColor", "VehicleColor", "CarContact", "CarPhone", "CarNote", "AddTime",
             "AddEndTime")
WORDS = {"SexType": SEXES, "IDType": IDS, "EgiType": EGIS, "VehicleType": VEHICLE_TYPES,
         "PlateColor": PLATE_COLORS, "VehicleColor": VEHICLE_COLORS}
MAX_RETURN = 36


def _section(rec):
    sec = rec.data.setdefault(SECTION, {})
    sec.setdefault("libs", [])
    sec.setdefault("next_key", 1)
    sec.setdefault("next_task", 1)
    sec.setdefault("tasks", {})
    return sec


def _tags(node):
    return [c.tag for c in node]


def _expect(node, names):
    if node is None or _tags(node) != list(names):
        raise BadRequest(names)


def _text(node, name):
    found = node.find(name)
    if found is None:
        raise BadRequest(name)
    return found.text or ""


def _word(node, name, table):
    text = _text(node, name)
    if text not in table:
        raise BadRequest(text)
    return text


def _flag(text):
    if text not in ("true", "false"):
        raise BadRequest(text)
    return text == "true"


def _lib(sec, name):
    for lib in sec["libs"]:
        if lib["name"] == name:
            return lib
    return None


def _labels(node, with_enable):
    """LabelInfo entries with rising Index 1..3; library labels carry Enable and LabelName, a member's
    LabelName and LabelContent."""
    out, last = [], 0
    for item in node:
        want = ["Index", "Enable", "LabelName"] if with_enable else ["Index", "LabelName", "LabelContent"]
        if item.tag != "LabelInfo" or _tags(item) != want:
            raise BadRequest("LabelInfo")
        index = number(_text(item, "Index"))
        if index <= last or index > 3:
            raise BadRequest(index)
        last = index
        entry = {"index": index, "name": _text(item, "LabelName")}
        if with_enable:
            entry["enable"] = _flag(_text(item, "Enable"))
        else:
            entry["content"] = _text(item, "LabelContent")
        out.append(entry)
    return out


def _definition(element, edit):
    head = ["SrcLibName"] if edit else []
    names = _tags(element)
    with_type = head + ["LibName", "LibType", "CompareAlg", "UsrDefineLabelList"]
    if names != with_type and names != [n for n in with_type if n != "LibType"]:
        raise BadRequest(names)
    kind = _word(element, "LibType", LIB_TYPES) if "LibType" in names else None
    return {"name": _text(element, "LibName"), "type": kind, "alg": _text(element, "CompareAlg"),
            "labels": _labels(element.find("UsrDefineLabelList"), True)}


def _refused(call):
    return call.recorder.code("bad_param")


@handler("ctrllib.list")
def lib_list(call):
    rec = call.recorder
    if call.envelope.element is not None:
        return _refused(call)
    parts = []
    with rec.lock:
        libs = _section(rec)["libs"]
        for lib in libs:
            labels = "".join("<LabelInfo><Index>%d</Index><Enable>%s</Enable><LabelName>%s</LabelName></LabelInfo>"
                             % (l["index"], "true" if l["enable"] else "false", escape(l["name"]))
                             for l in lib["labels"])
            parts.append("<CtrlLib><LibName>%s</LibName><LibType>%s</LibType><Number>%d</Number>"
                         "<CompareAlg>%s</CompareAlg><UsrDefineLabelList num=\"%d\">%s</UsrDefineLabelList>"
                         "<Creater>%s</Creater><CreaterUtcTime>%s</CreaterUtcTime><EgiErrNum>0</EgiErrNum></CtrlLib>"
                         % (escape(lib["name"]), lib["type"] or "face", len(lib["members"]), escape(lib["alg"]),
                            len(lib["labels"]), labels, escape(lib.get("creater", "admin")),
                            lib.get("time", "2026-01-01T00:00:00Z")))
    return {"libs": "<CtrlLibList num=\"%d\">%s</CtrlLibList>" % (len(parts), "".join(parts))}


@handler("ctrllib.create")
def lib_create(call):
    rec = call.recorder
    try:
        lib = _definition(call.envelope.element, False)
    except BadRequest:
        return _refused(call)
    with rec.lock:
        sec = _section(rec)
        if not lib["name"] or _lib(sec, lib["name"]) is not None:
            return _refused(call)
        lib.update({"members": [], "creater": call.envelope.auth["username"] if call.envelope.auth else "admin"})
        sec["libs"].append(lib)
    return 0


@handler("ctrllib.delete")
def lib_delete(call):
    rec = call.recorder
    try:
        _expect(call.envelope.element, ["LibName"])
    except BadRequest:
        return _refused(call)
    with rec.lock:
        sec = _section(rec)
        lib = _lib(sec, call.envelope.text("LibName"))
        if lib is None:
            return _refused(call)
        sec["libs"].remove(lib)
    return 0


def _task_id(call):
    _expect(call.envelope.element, ["TaskId"])
    return str(number(call.envelope.text("TaskId")))


@handler("ctrllib.edit_create")
def edit_create(call):
    rec = call.recorder
    try:
        new = _definition(call.envelope.element, True)
    except BadRequest:
        return _refused(call)
    with rec.lock:
        sec = _section(rec)
        src = _lib(sec, call.envelope.text("SrcLibName"))
        if src is None or not new["name"]:
            return _refused(call)
        task_id = sec["next_task"]
        sec["next_task"] += 1
        sec["tasks"][str(task_id)] = {"src": src["name"], "new": new, "cur": 0,
                                     "total": max(1, len(src["members"])), "state": "processing"}
    return {"task_id": task_id}


@handler("ctrllib.edit_progress")
def edit_progress(call):
    rec = call.recorder
    with rec.lock:
        sec = _section(rec)
        try:
            task = sec["tasks"].get(_task_id(call))
        except BadRequest:
            task = None
        if task is None:
            return _refused(call)
        if task["state"] == "processing":
            task["cur"] += 1
            if task["cur"] >= task["total"]:
                task["state"] = "done_err" if sec.get("edit_fails") else "done"
                lib = _lib(sec, task["src"])
                if lib is not None and task["state"] == "done":
                    lib.update({k: v for k, v in task["new"].items() if v is not None})
        return {"state": task["state"], "cur": task["cur"], "total": task["total"]}


@handler("ctrllib.edit_destroy")
def edit_destroy(call):
    rec = call.recorder
    with rec.lock:
        sec = _section(rec)
        try:
            task_id = _task_id(call)
        except BadRequest:
            return _refused(call)
        if sec["tasks"].pop(task_id, None) is None:
            return _refused(call)
    return 0


def _date(node):
    _expect(node, ["Year", "Month", "Day"])
    return [number(_text(node, n)) for n in ("Year", "Month", "Day")]


def _conditions(node, order):
    """The set conditions, each at most once and in the SDK's order."""
    names = _tags(node)
    positions = [order.index(n) if n in order else -1 for n in names]
    if -1 in positions or positions != sorted(set(positions)):
        raise BadRequest(names)
    if ("BirthDate" in names) != ("EndBirthDate" in names):
        raise BadRequest("BirthDate")
    conds = {}
    for child in node:
        if child.tag in WORDS:
            conds[child.tag] = _word(node, child.tag, WORDS[child.tag])
        elif child.tag in ("BirthDate", "EndBirthDate"):
            conds[child.tag] = _date(child)
        else:
            conds[child.tag] = child.text or ""
    return conds


def _matches(member, conds):
    for name, want in conds.items():
        have = member.get(name)
        if name in ("Name", "CarNo", "Address", "CarContact", "CarNote"):
            if want not in (have or ""):
                return False
        elif name in ("SexType", "IDType") and want == "unlimited":
            continue
        elif name in ("BirthDate", "EndBirthDate", "AddTime", "AddEndTime", "EgiType"):
            continue
        elif have != want:
            return False
    return True


def _member_xml(m, kind):
    labels = "".join("<LabelInfo><Index>%d</Index><LabelName>%s</LabelName><LabelContent>%s</LabelContent>"
                     "</LabelInfo>" % (l["index"], escape(l["name"]), escape(l["content"])) for l in m["labels"])
    fields = m["fields"]
    if kind == "face":
        year, month, day = fields["BirthDate"]
        body = ("<Name>%s</Name><SexType>%s</SexType><IDType>%s</IDType><IdNumber>%s</IdNumber><BirthDate><Year>%d"
                "</Year><Month>%d</Month><Day>%d</Day></BirthDate><Address>%s</Address><PhoneCode>%s</PhoneCode>"
                % (escape(fields["Name"]), fields["SexType"], fields["IDType"], escape(fields["IdNumber"]), year,
                   month, day, escape(fields["Address"]), escape(fields["PhoneCode"])))
        tail = "<PicPath>%s</PicPath><EgiErr>false</EgiErr>" % escape(m["pic_path"]) if m.get("pic") is not None \
            else "<EgiErr>false</EgiErr>"
    else:
        body = "<CarNo>%s</CarNo>" % escape(fields["CarNo"])
        for name in ("VehicleType", "PlateColor", "VehicleColor"):
            if fields.get(name):
                body += "<%s>%s</%s>" % (name, fields[name], name)
        body += "".join("<%s>%s</%s>" % (n, escape(fields[n]), n) for n in ("CarBrand", "CarContact", "CarPhone",
                                                                            "CarNote"))
        tail = ""
    tag = "Face" if kind == "face" else "Car"
    return ("<MemberInfo><PrimaryKey>%d</PrimaryKey><%s>%s<UsrDefineLabelList>%s</UsrDefineLabelList>"
            "<Opertor>%s</Opertor><AddTime>%s</AddTime>%s</%s></MemberInfo>"
            % (m["key"], tag, body, labels, escape(m["operator"]), m["added"], tail, tag))


@handler("ctrllib.search")
def search(call):
    rec, element = call.recorder, call.envelope.element
    try:
        _expect(element, ["LibName", "LibType", "BeginIndex", "NeedNum", "GetTotalNum", "QueryCond"])
        kind = _word(element, "LibType", LIB_TYPES)
        begin, need = number(_text(element, "BeginIndex")), number(_text(element, "NeedNum"))
        _flag(_text(element, "GetTotalNum"))
        query = element.find("QueryCond")
        _expect(query, ["Face" if kind == "face" else "Car"])
        conds = _conditions(query[0], PERSON_CONDS if kind == "face" else CAR_CONDS)
    except BadRequest:
        return _refused(call)
    with rec.lock:
        lib = _lib(_section(rec), call.envelope.text("LibName"))
        if lib is None or lib["type"] not in (kind, None):
            return _refused(call)
        found = [m for m in lib["members"] if _matches(m["fields"], conds)]
        page = found[begin:begin + min(max(need, 0), MAX_RETURN)]
        members = "".join(_member_xml(m, kind) for m in page)
    return {"finish": "true" if begin + len(page) >= len(found) else "false", "total": len(found),
            "num": len(page), "members": members}


def _member(element, kind, edit):
    """The request's member: its fields, labels and picture (bytes or None)."""
    head = ["PrimaryKey"] if edit else []
    names = _tags(element)
    base = head + ["LibName", "LibType", "MemberInfo"]
    if names != base and (edit or names != base + ["AddType"]):
        raise BadRequest(names)
    if _word(element, "LibType", LIB_TYPES) != kind:
        raise BadRequest("LibType")
    if "AddType" in names:
        _word(element, "AddType", ADD_TYPES)
    info = element.find("MemberInfo")
    _expect(info, ["Face" if kind == "face" else "Car"])
    node = info[0]
    fields, pic = {}, None
    if kind == "face":
        base = ["Name", "SexType", "IDType", "IdNumber", "BirthDate", "Address", "PhoneCode", "UsrDefineLabelList"]
        if _tags(node) not in (base, base + ["PicData", "PicDataLen"]):
            raise BadRequest(_tags(node))
        for name in ("Name", "IdNumber", "Address", "PhoneCode"):
            fields[name] = _text(node, name)
        fields["SexType"] = _word(node, "SexType", SEXES)
        fields["IDType"] = _word(node, "IDType", IDS)
        fields["BirthDate"] = _date(node.find("BirthDate"))
        if node.find("PicData") is not None:
            try:
                pic = base64.b64decode(_text(node, "PicData"), validate=True)
            except (binascii.Error, ValueError):
                raise BadRequest("PicData")
            if len(pic) != number(_text(node, "PicDataLen")):
                raise BadRequest("PicDataLen")
    else:
        order = ["CarNo", "VehicleType", "PlateColor", "VehicleColor", "CarBrand", "CarContact", "CarNote", "CarPhone",
                 "UsrDefineLabelList"]
        names = _tags(node)
        if [n for n in order if n in names] != names or \
                any(n not in names for n in order if n not in ("VehicleType", "PlateColor", "VehicleColor")):
            raise BadRequest(names)
        for name in ("CarNo", "CarBrand", "CarContact", "CarNote", "CarPhone"):
            fields[name] = _text(node, name)
        for name in ("VehicleType", "PlateColor", "VehicleColor"):
            fields[name] = _word(node, name, WORDS[name]) if name in names else ""
    return fields, _labels(node.find("UsrDefineLabelList"), False), pic


def _store(rec, call, kind, edit):
    element = call.envelope.element
    try:
        fields, labels, pic = _member(element, kind, edit)
        key = number(_text(element, "PrimaryKey")) if edit else None
    except BadRequest:
        return _refused(call)
    with rec.lock:
        sec = _section(rec)
        lib = _lib(sec, call.envelope.text("LibName"))
        if lib is None or lib["type"] not in (kind, None):
            return _refused(call)
        if edit:
            member = next((m for m in lib["members"] if m["key"] == key), None)
            if member is None:
                return _refused(call)
        else:
            key = sec["next_key"]
            sec["next_key"] += 1
            member = {"key": key, "operator": call.envelope.auth["username"] if call.envelope.auth else "admin",
                      "added": "2026-01-01T00:00:00Z", "pic": None,
                      "pic_path": "/ctrllib/%d/member-%d.jpg" % (sec["libs"].index(lib) + 1, key)}
            lib["members"].append(member)
        member["fields"], member["labels"] = fields, labels
        if pic is not None:
            member["pic"] = base64.b64encode(pic).decode("ascii")
    return {"key": key} if not edit else 0


@handler("ctrllib.add")
def add(call):
    element = call.envelope.element
    kind = element.findtext("LibType") if element is not None else None
    return _store(call.recorder, call, kind if kind in LIB_TYPES else "face", False)


@handler("ctrllib.edit")
def edit(call):
    element = call.envelope.element
    kind = element.findtext("LibType") if element is not None else None
    return _store(call.recorder, call, kind if kind in LIB_TYPES else "face", True)


@handler("ctrllib.del_members")
def del_members(call):
    rec, element = call.recorder, call.envelope.element
    try:
        _expect(element, ["LibName", "DelMemBerList"])
        keys = []
        for item in element.find("DelMemBerList"):
            if item.tag != "MemberInfo":
                raise BadRequest(item.tag)
            _expect(item, ["PrimaryKey"])
            keys.append(number(_text(item, "PrimaryKey")))
    except BadRequest:
        return _refused(call)
    with rec.lock:
        lib = _lib(_section(rec), call.envelope.text("LibName"))
        if lib is None:
            return _refused(call)
        lib["members"] = [m for m in lib["members"] if m["key"] not in keys]
    return 0


@handler("ctrllib.del_all")
def del_all(call):
    rec = call.recorder
    try:
        _expect(call.envelope.element, ["LibName"])
    except BadRequest:
        return _refused(call)
    with rec.lock:
        lib = _lib(_section(rec), call.envelope.text("LibName"))
        if lib is None:
            return _refused(call)
        lib["members"] = []
    return 0


@handler("ctrllib.picture")
def picture(call):
    rec = call.recorder
    try:
        _expect(call.envelope.element, ["PicPath"])
    except BadRequest:
        return _refused(call)
    path = call.envelope.text("PicPath")
    with rec.lock:
        for lib in _section(rec)["libs"]:
            for m in lib["members"]:
                if m.get("pic") is not None and m["pic_path"] == path:
                    return Answer(200, base64.b64decode(m["pic"]), headers=[("Content-Type", "image/jpeg")])
        served = _section(rec).get("pictures", {}).get(path)
    if served is not None:
        return Answer(200, base64.b64decode(served), headers=[("Content-Type", "image/jpeg")])
    return rec.code("bad_param")
