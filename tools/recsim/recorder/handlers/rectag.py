"""Record tags, tag searches and record locks over the catalogue of record.py.

State "rectag" over the defaults below:
  "tags"     the kept tags: chn, time ("yyyy-MM-ddThh:mm:ss", local), name, uri;
  "recent"   the names used recently, newest first;
  "fill_ms"  how long a tag search runs before it reports Finished (its pages are empty until then;
             after it, Finished comes with the page that reaches the last tag);
  "missing"  the status code for a tag that is not there (delete, rename) or a time no recording covers (add).

A tag is added only at a time a recording of its channel covers (its Uri is that recording's);
delete and rename match channel, time and name. A search matches the channel, the time range and
the key as a substring of the name, in time order; its results are kept until destroyed and pages
count from index 0. Locks set and clear the catalogue's locked mark of every recording a section
overlaps, so the record search's "locked" and "unlocked" follow them; GetLockRecInfo answers each
section with the byte size of the served files it covers. Malformed requests get codes.bad_param.
"""
import copy
import itertools
import threading
import time
from xml.etree import ElementTree as ET

from . import handler
from . import record
from . import recsearch
from .live import refused
from .time import BadRequest, number

DEFAULTS = {"tags": [], "recent": [], "fill_ms": 0, "missing": 202}
TAG_ORDER = ["NvrChnID", "Time", "Name"]
OPER_TYPES = ("add", "delete", "update")
SEC_ORDER = ["ChnID", "StartTime", "EndTime"]

_lock = threading.RLock()
_ids = itertools.count(1)


def settings(rec):
    out = copy.deepcopy(DEFAULTS)
    with rec.lock:
        out.update(copy.deepcopy(rec.data.get("rectag", {})))
    return out


def keep(rec, **values):
    with rec.lock:
        rec.data.setdefault("rectag", {}).update(copy.deepcopy(values))


def tasks(rec):
    with _lock:
        if not hasattr(rec, "rectag_tasks"):
            rec.rectag_tasks = {}
        return rec.rectag_tasks


def children(node, order):
    if [c.tag for c in node] != order:
        raise BadRequest(str([c.tag for c in node]))
    return {c.tag: c.text or "" for c in node}


def read_tag(node):
    by = children(node, TAG_ORDER)
    return {"chn": number(by["NvrChnID"]), "time": recsearch.iso(by["Time"]), "name": by["Name"]}


def covering(call, chn, when):
    """The catalogue recording of the channel that covers the local time text, or None."""
    with call.recorder.lock:
        sec = record.section(call.recorder)
    for item in sec["recordings"]:
        if item["chn"] == chn and recsearch.in_range(call.recorder, item, when, when):
            return item
    return None


def same(a, b):
    return a["chn"] == b["chn"] and a["time"] == b["time"] and a["name"] == b["name"]


def xml(node):
    return {"xml": ET.tostring(node, encoding="unicode")}


# ---- tags -------------------------------------------------------------------------------------------

@handler("rectag.operate")
def operate(call):
    def run():
        root = call.envelope.element
        names = [c.tag for c in root]
        kind = root.find("Type").text if names[:1] == ["Type"] else None
        want = ["Type", "Label"] + (["OldLabel"] if kind == "update" else [])
        if names != want or kind not in OPER_TYPES:
            raise BadRequest(str(names))
        tag = read_tag(root.find("Label"))
        with _lock:
            sec = settings(call.recorder)
            kept = sec["tags"]
            if kind == "add":
                item = covering(call, tag["chn"], tag["time"])
                if item is None or any(same(t, tag) for t in kept):
                    return sec["missing"]
                tag["uri"] = recsearch.rec_uri(item)
                kept.append(tag)
            else:
                old = read_tag(root.find("OldLabel")) if kind == "update" else tag
                at = next((i for i, t in enumerate(kept) if same(t, old)), None)
                if at is None:
                    return sec["missing"]
                if kind == "delete":
                    del kept[at]
                else:
                    item = covering(call, tag["chn"], tag["time"])
                    if item is None:
                        return sec["missing"]
                    tag["uri"] = recsearch.rec_uri(item)
                    kept[at] = tag
            recent = sec["recent"]
            if kind != "delete":
                recent = [tag["name"]] + [n for n in recent if n != tag["name"]]
            keep(call.recorder, tags=kept, recent=recent)
        return 0
    return refused(call, run)


@handler("rectag.recent")
def recent(call):
    def run():
        if call.envelope.element is not None:
            raise BadRequest(call.envelope.element.tag)
        names = settings(call.recorder)["recent"]
        out = ET.Element("GetRecentlyLabelResp")
        lst = ET.SubElement(out, "LabelList", num=str(len(names)))
        for name in names:
            ET.SubElement(ET.SubElement(lst, "Label"), "Name").text = name
        return xml(out)
    return refused(call, run)


@handler("rectag.create")
def create(call):
    def run():
        by = children(call.envelope.element, ["NvrChnID", "StartTime", "EndTime", "Key"])
        chn, start, end = number(by["NvrChnID"]), recsearch.iso(by["StartTime"]), recsearch.iso(by["EndTime"])
        sec = settings(call.recorder)
        hits = sorted((t for t in sec["tags"]
                       if t["chn"] == chn and start <= t["time"] <= end and by["Key"] in t["name"]),
                      key=lambda t: t["time"])
        task_id = next(_ids)
        with _lock:
            tasks(call.recorder)[task_id] = {"hits": hits, "ready": time.monotonic() + int(sec["fill_ms"]) / 1000.0}
        return {"xml": "<CreateLabelSearchTaskResp><TaskID>%d</TaskID></CreateLabelSearchTaskResp>" % task_id}
    return refused(call, run)


@handler("rectag.result")
def result(call):
    def run():
        by = children(call.envelope.element, ["TaskID", "BegIndex", "NeedNum"])
        task_id, begin, need = number(by["TaskID"]), number(by["BegIndex"]), number(by["NeedNum"])
        with _lock:
            task = tasks(call.recorder).get(task_id)
            if task is None:
                raise BadRequest(task_id)
            done = time.monotonic() >= task["ready"]
            page = task["hits"][max(begin, 0):][:max(need, 0)] if done else []
            # Finished on the page that reaches the last tag.
            finished = done and max(begin, 0) + len(page) >= len(task["hits"])
        out = ET.Element("GetLabelSearchResultResp")
        ET.SubElement(out, "Finished").text = "true" if finished else "false"
        lst = ET.SubElement(out, "LabelList", num=str(len(page)))
        for t in page:
            label = ET.SubElement(lst, "Label")
            for name, value in (("NvrChnID", t["chn"]), ("Uri", t["uri"]), ("Time", t["time"]), ("Name", t["name"])):
                ET.SubElement(label, name).text = str(value)
        return xml(out)
    return refused(call, run)


@handler("rectag.destroy")
def destroy(call):
    def run():
        by = children(call.envelope.element, ["TaskID"])
        with _lock:
            if tasks(call.recorder).pop(number(by["TaskID"]), None) is None:
                raise BadRequest(by["TaskID"])
        return 0
    return refused(call, run)


# ---- locks ------------------------------------------------------------------------------------------

def sections(call):
    root = call.envelope.element
    if [c.tag for c in root] != ["SecList"]:
        raise BadRequest(str([c.tag for c in root]))
    lst = root[0]
    if number(lst.get("num")) != len(lst) or len(lst) == 0 or any(c.tag != "Sec" for c in lst):
        raise BadRequest("SecList")
    out = []
    for node in lst:
        by = children(node, SEC_ORDER)
        out.append({"chn": number(by["ChnID"]), "start": recsearch.iso(by["StartTime"]),
                    "end": recsearch.iso(by["EndTime"]), "start_text": by["StartTime"], "end_text": by["EndTime"]})
    return out


def covered(rec, recordings, sec):
    return [item for item in recordings
            if item["chn"] == sec["chn"] and recsearch.in_range(rec, item, sec["start"], sec["end"])]


@handler("rectag.lock_info")
def lock_info(call):
    def run():
        secs = sections(call)
        with call.recorder.lock:
            cat = record.section(call.recorder)
        directory = record.media_dir(call, cat)
        out = ET.Element("GetLockRecInfoResp")
        lst = ET.SubElement(out, "SecList", num=str(len(secs)))
        for sec in secs:
            size = sum(recsearch.probe(record.recording_file(directory, item))[1]
                       for item in covered(call.recorder, cat["recordings"], sec))
            node = ET.SubElement(lst, "Sec")
            for name, value in (("ChnID", sec["chn"]), ("RecSize", size), ("StartTime", sec["start_text"]),
                                ("EndTime", sec["end_text"])):
                ET.SubElement(node, name).text = str(value)
        return xml(out)
    return refused(call, run)


def set_locked(call, locked):
    def run():
        secs = sections(call)
        with call.recorder.lock:
            cat = record.section(call.recorder)
            for sec in secs:
                for item in covered(call.recorder, cat["recordings"], sec):
                    item["locked"] = locked
            given = call.recorder.data.get("record")
            if not isinstance(given, dict):
                given = call.recorder.data["record"] = {}
            given["recordings"] = cat["recordings"]
        return 0
    return refused(call, run)


@handler("rectag.lock")
def lock(call):
    return set_locked(call, True)


@handler("rectag.unlock")
def unlock(call):
    return set_locked(call, False)
