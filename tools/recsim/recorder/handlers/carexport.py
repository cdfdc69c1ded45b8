"""The car snapshot combination, the small-video settings and the plate export.

Requests are checked element by element; anything else answers codes.bad_param and changes nothing.

  /nvrcgi/ais/CarSnapCombination  "ChnId", "SceneAddress", "Direction", "CarNumber", "IllegalCode", "LaneNum",
                                  "CarPicInfoList" num 0..4 with as many "CarPicInfo"/"FileId" (decimal, 64
                                  bits); appended to "carexport"/"combinations", texts as their bytes
  /nvrcgi/ais/GetSmallVideo       the envelope alone: "carexport"/"small_video" {"pre", "duration"}
  /nvrcgi/ais/ExportPlateNum/CreateFile  "NvrChnIDs" ("all" or channel numbers joined by ","), "StartTime",
                                  "EndTime": the recorder's one plate export (the generic device task of kind
                                  "plateexport", analysis.py) starts over and makes its file
  /nvrcgi/ais/ExportPlateNum/State    the envelope alone: the export's next step ("creat_file",
                                  "creat_file_done", "exporting", "done"; the state's
                                  "analysis"/"task_steps"/"plateexport" replaces them); without an export:
                                  bad_param
  /nvrcgi/ais/ExportPlateNum/Destroy  the envelope alone: ends the export; without one: bad_param

The export's file is named by "carexport"/"file_name" (default "PlateNum_<n>.csv", n counting exports) and
holds "carexport"/"file_size" bytes (4096) of plate_file_bytes(); it is listed in "carexport"/"files" {name:
{"size", "chns", "start", "end"}} for the download path "/ExportPlateNum/<name>".
"""
from . import analysis, handler
from .aiu import Refused, need, integer, raw, refusing, xml_answer, el

SMALL_VIDEO = {"pre": 5, "duration": 30}


def state(rec):
    return rec.data.setdefault("carexport", {})


def plate_file_bytes(name, size):
    """The export file's content: CSV lines of made-up plates, cut to size bytes."""
    out = "plate,channel,time\r\n"
    n = 0
    while len(out) < size:
        n += 1
        out += "SCN-%05d,%d,2024-05-01T%02d:%02d:00\r\n" % (n, n % 16 + 1, n // 60 % 24, n % 60)
    return out.encode("ascii")[:size]


@handler("carexport.combination")
@refusing
def combination(call):
    rec, env = call.recorder, call.envelope
    chn, scene, direction, number, code, lane, pics = need(env.element, [
        "ChnId", "SceneAddress", "Direction", "CarNumber", "IllegalCode", "LaneNum", "CarPicInfoList"])
    entries = list(pics)
    try:
        count = int(pics.get("num", ""))
    except ValueError:
        raise Refused("num")
    if not 0 <= count <= 4 or count != len(entries):
        raise Refused("num")
    ids = []
    for entry in entries:
        if entry.tag != "CarPicInfo":
            raise Refused(entry.tag)
        (file_id,) = need(entry, ["FileId"])
        value = integer(file_id)
        if not 0 <= value < 1 << 64:
            raise Refused("FileId")
        ids.append(value)
    state(rec).setdefault("combinations", []).append({
        "chn": integer(chn), "scene": raw(env, scene.text), "direction": raw(env, direction.text),
        "number": raw(env, number.text), "code": integer(code), "lane": integer(lane), "file_ids": ids})
    return 0


@handler("carexport.small_video")
@refusing
def small_video(call):
    if call.envelope.element is not None:
        raise Refused("no element")
    sv = dict(SMALL_VIDEO, **state(call.recorder).get("small_video", {}))
    return xml_answer("GetSmallVideoResp", el("StartPreTime", sv["pre"]) + el("Duration", sv["duration"]))


def channels(rec, text):
    if text == "all":
        return "all"
    try:
        chns = [int(p) for p in text.split(",")] if text else []
    except ValueError:
        raise Refused("NvrChnIDs")
    known = [c.get("id") for c in rec.data.get("channels", [])]
    if not chns or any(c not in known for c in chns):
        raise Refused("channel")
    return chns


@handler("carexport.create")
def create(call):
    rec, env = call.recorder, call.envelope
    try:
        with rec.lock:
            ids, start, end = need(env.element, ["NvrChnIDs", "StartTime", "EndTime"])
            chns = channels(rec, ids.text or "")
    except Refused:
        return rec.code("bad_param")
    made = analysis.task(call)
    if not isinstance(made, dict):
        return made
    with rec.lock:
        st = state(rec)
        name = st.get("file_name") or "PlateNum_%d.csv" % made["task_id"]
        st.setdefault("files", {})[name] = {"size": int(st.get("file_size", 4096)), "chns": chns,
                                            "start": start.text or "", "end": end.text or ""}
    return xml_answer("ExportPlateNumCreateFileResp", el("FileName", name))


@handler("carexport.task")
def task(call):
    """The export's poll and destroy: the envelope alone, then the generic task."""
    if call.envelope.element is not None:
        return call.recorder.code("bad_param")
    done = analysis.task(call)
    return 0 if call.entry["task"]["op"] == "destroy" and isinstance(done, dict) else done
