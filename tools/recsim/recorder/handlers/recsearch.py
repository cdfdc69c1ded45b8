"""Record searches over the catalogue of record.py: month maps, search tasks and cut recordings.

State "recsearch" over the defaults below:
  "pace"  items a search task adds to its results per page request (0: all at once), so a
          first page may come back short with IsFinished false;
  "cut"   the analysis unit's cut recordings: catalogue id, event word ("breakrule" or
          "manual") and whether it was reported;
  "synthetic"  runs of made-up recordings searched beside the catalogue: each {"chn", "count",
          "start" (UTC seconds), "duration" (s), "step" (s, default the duration), "kind"
          (default "timer")}; they have no media, so a search reports their own duration and a
          size of a kilobyte a second at once (thousands of items in a test).

Times are the recorder's local time texts (record.local_text); a found recording's Beg carries
".000" and, in the hour that repeats, " DST". A search's Dur and Size are the served file's own
(ffprobe, stat): a task makes its files in the background and hands out only the items whose file
is there (IsFinished false until all are, and on a page before the last). A task keeps its results
until destroyed: a page asked again gives the same items. Cut recordings report the catalogue's duration. Unknown
task ids and malformed requests (children out of order, unknown Event words, bad flags) get
codes.bad_param.
"""
import copy
import itertools
import json
import os
import subprocess
import threading
from xml.etree import ElementTree as ET

from . import handler
from . import record
from .time import BadRequest, number
from .live import refused

ALL_EVENT = ("pin", "motive", "manual", "timer", "cover_image", "trip_line", "defocus", "scene_change",
             "region_invasion", "region_leaving", "object_taken", "object_left", "people_gather",
             "audio_abnormal", "region_enter", "face_detect")
SMART = ("cover_image", "trip_line", "defocus", "scene_change", "region_invasion", "region_leaving",
         "object_taken", "object_left", "people_gather", "audio_abnormal", "region_enter", "face_detect",
         "imp_person", "strange_person", "person_detect", "access_protect", "ptz_track", "human_detect")
KINDS = ("record", "all_event", "all_smart_evt") + ALL_EVENT + SMART[12:] + tuple(
    "usrdef_%d" % n for n in range(1, 17))
DEFAULTS = {
    "pace": 0,
    "synthetic": [],
    "cut": [{"rec": 4, "event": "breakrule", "reported": False},
            {"rec": 3, "event": "manual", "reported": True},
            {"rec": 2, "event": "breakrule", "reported": True}],
}
CREATE_ORDER = ["NvrChnID", "QueryRecord", "StartTime", "EndTime", "Event", "SpecialEvent", "Merged"]
CUT_HEAD = ["NvrChnID", "StartTime", "EndTime", "BeginIndex", "NeedNum"]

_tasks_lock = threading.RLock()
_ids = itertools.count(1)
_probe_lock = threading.Lock()
_probed = {}


def settings(rec):
    out = copy.deepcopy(DEFAULTS)
    with rec.lock:
        out.update(copy.deepcopy(rec.data.get("recsearch", {})))
        out["record"] = record.section(rec)
    return out


def tasks(rec):
    with _tasks_lock:
        if not hasattr(rec, "recsearch_tasks"):
            rec.recsearch_tasks = {}
        return rec.recsearch_tasks


def tags(node):
    return [c.tag for c in node]


def flag(text):
    if text not in ("true", "false"):
        raise BadRequest(text)
    return text == "true"


def iso(text):
    """A local time text of the recorder as "yyyy-MM-ddThh:mm:ss" (fraction and mark dropped)."""
    base = (text or "").replace(" DST", "").replace(" ", "T").split(".")[0]
    if len(base) != 19 or base[10] != "T":
        raise BadRequest(text)
    return base


def probe(path):
    """(duration ms, size) of a served file."""
    with _probe_lock:
        key = (path, os.path.getmtime(path))
        if key not in _probed:
            out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path],
                                 check=True, capture_output=True, timeout=60, stdin=subprocess.DEVNULL).stdout
            _probed[key] = int(round(float(json.loads(out)["format"]["duration"]) * 1000))
        return _probed[key], os.path.getsize(path)


def found(call, item):
    """The catalogue item as a search reports it; "dur" and "size" come once its file is made (measure)."""
    start = record.local_text(call.recorder, item["start"]).replace(" ", "T", 1)
    beg = start.replace(" DST", "") + ".000" + (" DST" if start.endswith(" DST") else "")
    return {"item": item, "beg": beg, "dur": None, "size": None,
            "uri": rec_uri(item), "thumb": "/thumbnail/rec-%d-ch%d.jpg" % (item["id"], item["chn"])}


def synthetic(sec):
    """The made-up recordings of "synthetic", as catalogue items (ids from 1000000)."""
    out = []
    for run in sec["synthetic"]:
        step = int(run.get("step", run["duration"]))
        for i in range(int(run["count"])):
            out.append({"id": 1000000 + len(out), "chn": int(run["chn"]), "start": int(run["start"]) + i * step,
                        "duration": int(run["duration"]), "kind": run.get("kind", "timer"), "locked": False,
                        "synthetic": True})
    return out


def measure(directory, hits):
    """Makes the hits' files one after the other (a task's results become ready as they are)."""
    for f in hits:
        if f["size"] is not None:
            continue
        try:
            dur, size = probe(record.recording_file(directory, f["item"]))
        except (OSError, subprocess.SubprocessError, ValueError, KeyError):
            dur, size = 0, 0
        with _tasks_lock:
            f["dur"], f["size"] = dur, size


def rec_uri(item):
    return "/record/rec-%d-ch%d.mp4" % (item["id"], item["chn"])


def in_range(rec, item, start, end):
    first = iso(record.local_text(rec, item["start"]))
    last = iso(record.local_text(rec, item["start"] + item["duration"]))
    return first <= end and last >= start


def matches(words, item):
    kinds = [w for w in words if w not in ("locked", "unlocked")]
    if "locked" in words and "unlocked" not in words and not item["locked"]:
        return False
    if "unlocked" in words and "locked" not in words and item["locked"]:
        return False
    if not kinds:
        return True
    kind = item["kind"]
    return ("record" in kinds or kind in kinds
            or ("all_event" in kinds and kind in ALL_EVENT + SMART)
            or ("all_smart_evt" in kinds and (kind in SMART or kind.startswith("usrdef_"))))


# ---- month map ------------------------------------------------------------------------------------

@handler("recsearch.month")
def month(call):
    def run():
        root = call.envelope.element
        if tags(root) != ["Year", "Month", "ChnList"]:
            raise BadRequest(str(tags(root)))
        year, mon = number(root[0].text), number(root[1].text)
        chns = root[2]
        if number(chns.get("num")) != len(chns) or any(c.tag != "Chn" for c in chns):
            raise BadRequest("ChnList")
        sec = settings(call.recorder)
        out = ET.Element("GetMonthMapResp")
        lst = ET.SubElement(out, "ChnList", num=str(len(chns)))
        prefix = "%04d-%02d-" % (year, mon)
        for chn in chns:
            cid = number(chn.get("chnid"))
            days = set()
            for item in sec["record"]["recordings"]:
                for utc in (item["start"], item["start"] + item["duration"]):
                    text = record.local_text(call.recorder, utc)
                    if item["chn"] == cid and text.startswith(prefix):
                        days.add(int(text[8:10]))
            entry = ET.SubElement(lst, "Chn", chnid=str(cid))
            ET.SubElement(entry, "MonthMap").text = ",".join(str(d) for d in sorted(days))
        return {"xml": ET.tostring(out, encoding="unicode")}
    return refused(call, run)


# ---- search tasks -----------------------------------------------------------------------------------

@handler("recsearch.create")
def create(call):
    def run():
        root = call.envelope.element
        if tags(root) != CREATE_ORDER:
            raise BadRequest(str(tags(root)))
        by = {n.tag: n.text or "" for n in root}
        chn = number(by["NvrChnID"])
        for name in ("QueryRecord", "SpecialEvent", "Merged"):
            flag(by[name])
        start, end = iso(by["StartTime"]), iso(by["EndTime"])
        words = [w for w in by["Event"].split(",") if w]
        if any(w not in KINDS + ("locked", "unlocked") for w in words):
            raise BadRequest(by["Event"])
        sec = settings(call.recorder)
        hits = [found(call, item) for item in sec["record"]["recordings"] + synthetic(sec)
                if item["chn"] == chn and in_range(call.recorder, item, start, end) and matches(words, item)]
        for f in hits:
            if f["item"].get("synthetic"):
                f["dur"], f["size"] = f["item"]["duration"] * 1000, f["item"]["duration"] * 1024
        hits.sort(key=lambda f: f["item"]["start"])
        task_id = next(_ids)
        with _tasks_lock:
            tasks(call.recorder)[task_id] = {"hits": hits, "shown": 0, "pace": int(sec["pace"])}
        threading.Thread(target=measure, args=(record.media_dir(call, sec["record"]), hits), daemon=True).start()
        return {"xml": "<CreateQueryTaskResp><TaskID>%d</TaskID></CreateQueryTaskResp>" % task_id}
    return refused(call, run)


@handler("recsearch.result")
def result(call):
    def run():
        root = call.envelope.element
        if tags(root) != ["TaskID", "Begin", "NeedNum"]:
            raise BadRequest(str(tags(root)))
        task_id, begin, need = (number(n.text) for n in root)
        with _tasks_lock:
            task = tasks(call.recorder).get(task_id)
            if task is None:
                raise BadRequest(task_id)
            total = len(task["hits"])
            made = next((i for i, f in enumerate(task["hits"]) if f["size"] is None), total)
            task["shown"] = made if task["pace"] <= 0 else min(made, task["shown"] + task["pace"])
            ready = [dict(f) for f in task["hits"][:task["shown"]]]
        page = ready[max(begin, 1) - 1:][:max(need, 0)]
        out = ET.Element("GetQueryResultResp")
        # Finished once every result is there and this page reaches the last of them.
        finished = len(ready) == total and max(begin, 1) - 1 + len(page) >= total
        ET.SubElement(out, "IsFinished").text = "true" if finished else "false"
        ET.SubElement(out, "TotalNum").text = str(len(ready))
        ET.SubElement(out, "RealNum").text = str(len(page))
        lst = ET.SubElement(out, "RecList", num=str(len(page)))
        for f in page:
            rec = ET.SubElement(lst, "Rec")
            for name, value in (("Size", f["size"]), ("Beg", f["beg"]), ("Dur", f["dur"]),
                                ("Event", f["item"]["kind"]), ("Locked", "true" if f["item"]["locked"] else "false"),
                                ("ThumbnailUrl", f["thumb"]), ("RecUri", f["uri"])):
                ET.SubElement(rec, name).text = str(value)
        return {"xml": ET.tostring(out, encoding="unicode")}
    return refused(call, run)


@handler("recsearch.destroy")
def destroy(call):
    def run():
        root = call.envelope.element
        if tags(root) != ["TaskID"]:
            raise BadRequest(str(tags(root)))
        with _tasks_lock:
            if tasks(call.recorder).pop(number(root[0].text), None) is None:
                raise BadRequest(root[0].text)
        return 0
    return refused(call, run)


# ---- cut recordings ----------------------------------------------------------------------------------

@handler("recsearch.cut")
def cut(call):
    def run():
        root = call.envelope.element
        names = tags(root)
        tail = names[len(CUT_HEAD):]
        if (names[:len(CUT_HEAD)] != CUT_HEAD or "EventType" not in tail
                or tail != [t for t in ("FileType", "EventType", "VideoType") if t in tail]):
            raise BadRequest(str(names))
        by = {n.tag: n.text or "" for n in root}
        if "FileType" in by and by["FileType"] != "cut_rec":
            raise BadRequest(by["FileType"])
        events = [w for w in by["EventType"].split(",") if w]
        if any(w not in ("breakrule", "manual") for w in events):
            raise BadRequest(by["EventType"])
        if by.get("VideoType", "all") not in ("all", "not_reported"):
            raise BadRequest(by["VideoType"])
        chn, begin, need = number(by["NvrChnID"]), number(by["BeginIndex"]), number(by["NeedNum"])
        start, end = iso(by["StartTime"]), iso(by["EndTime"])
        sec = settings(call.recorder)
        catalogue = {r["id"]: r for r in sec["record"]["recordings"]}
        hits = []
        for entry in sec["cut"]:
            item = catalogue.get(entry["rec"])
            if (item is None or item["chn"] != chn or not in_range(call.recorder, item, start, end)
                    or (events and entry["event"] not in events)
                    or (by.get("VideoType") == "not_reported" and entry["reported"])):
                continue
            f = found(call, item)
            f["dur"] = int(item["duration"]) * 1000
            hits.append(f)
        page = hits[max(begin, 1) - 1:][:max(need, 0)]
        out = ET.Element("RecQueryResp")
        ET.SubElement(out, "Finish").text = "true"
        ET.SubElement(out, "TotalNum").text = str(len(hits))
        ET.SubElement(out, "ReturnNum").text = str(len(page))
        lst = ET.SubElement(out, "RecInfoList")
        for f in page:
            info = ET.SubElement(lst, "RecInfo")
            for name, value in (("Beg", f["beg"]), ("Dur", f["dur"]), ("ThumbnailUrl", f["thumb"]),
                                ("RecUri", f["uri"]), ("Fileid", "cut-%d" % f["item"]["id"])):
                ET.SubElement(info, name).text = str(value)
        return {"xml": ET.tostring(out, encoding="unicode")}
    return refused(call, run)
