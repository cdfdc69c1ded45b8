"""The recorder's stored pictures: the search over the catalogue's pictures and the download of one.

The catalogue is "record.pictures" (see record.py): "id", "chn", "time" (UTC seconds), "kind" (the
picture's event text, such as "timer" or "md,trip_line,usrdef_4") and, optionally, "res" and "pad_to".

Image/Query takes NvrChnID, StartTime, EndTime, an optional Event, Begin (from 1) and NeedNum in that
order. Times are the recorder's local time ("yyyy-MM-ddThh:mm:ss"); Event is "all_event",
"all_smart_evt", "usrdef_N" or snapshot words joined by commas (no Event: every picture). The answer
lists the matching pictures of the channel in time order with their Uri ("/snap/pic-<id>-ch<chn>.jpg"),
local Time, Event (the kind), the file's Size and its Width and Height (read from the JPEG).

State "snappic" (default none): "synthetic", runs of made-up pictures searched beside the catalogue,
each {"chn", "count", "start" (UTC seconds), "step" (s, default 1), "kind" (default "timer")}, ids
from 1000000, answered without files (20480 bytes, 640x360: thousands in a test); "pad", bytes of
filler added to each listed picture (a Pad element), so that a page outgrows a client's buffer.

Image/Download takes NvrChnID and Uri and answers the picture's bytes (image/jpeg); a Uri the channel
does not hold: codes.bad_param. Malformed requests get codes.bad_param.
"""
import os
import time

from . import handler
from . import record
from .. import httpwire
from .live import refused
from .time import BadRequest, number

QUERY_ORDER = ["NvrChnID", "StartTime", "EndTime", "Event", "Begin", "NeedNum"]
BASE_WORDS = ["manual", "timer", "md", "pin"]
SMART_WORDS = ["trip_line", "region_invasion", "region_entering", "region_leaving", "object_left",
               "object_taken", "people_gather", "detect_face", "shade", "defocus", "scene_change",
               "audio_abnormal", "imp_person", "strange_person", "person_detect", "access_protect",
               "ptz_track", "human_detect"]


def uri_of(pic):
    return "/snap/pic-%d-ch%d.jpg" % (pic["id"], pic["chn"])


def jpeg_size(path):
    """(width, height) from the JPEG's frame header; (0, 0) when there is none."""
    with open(path, "rb") as f:
        data = f.read()
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        length = int.from_bytes(data[at + 2:at + 4], "big")
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC) and at + 9 <= len(data):
            return int.from_bytes(data[at + 7:at + 9], "big"), int.from_bytes(data[at + 5:at + 7], "big")
        at += 2 + length
    return 0, 0


def local_time(text):
    """The first 19 characters of a request time, checked, as "yyyy-MM-dd hh:mm:ss"."""
    head = (text or "")[:19]
    if len(head) != 19 or head[10] != "T":
        raise BadRequest(text)
    try:
        time.strptime(head, "%Y-%m-%dT%H:%M:%S")
    except ValueError:
        raise BadRequest(text)
    return head.replace("T", " ")


def matcher(text):
    """A test of a picture's kinds for the request's Event (None: every picture)."""
    if text is None:
        return lambda kinds: True
    words = text.split(",")
    for word in words:
        usrdef = word.startswith("usrdef_") and word[7:].isdigit() and 1 <= int(word[7:]) <= 16
        if word not in BASE_WORDS + SMART_WORDS + ["all_event", "all_smart_evt"] and not usrdef:
            raise BadRequest(word)
    if "all_event" in words:
        return lambda kinds: True
    smart = "all_smart_evt" in words
    return lambda kinds: any(k in words or (smart and k in SMART_WORDS) for k in kinds)


def catalogue(rec):
    with rec.lock:
        return record.section(rec)


def extras(rec):
    """The "snappic" state: the made-up pictures and the filler size."""
    with rec.lock:
        given = dict(rec.data.get("snappic", {}))
    pics = []
    for run in given.get("synthetic", []):
        for i in range(int(run["count"])):
            pics.append({"id": 1000000 + len(pics), "chn": int(run["chn"]),
                         "time": int(run["start"]) + i * int(run.get("step", 1)),
                         "kind": run.get("kind", "timer"), "synthetic": True})
    return pics, int(given.get("pad", 0))


@handler("snappic.query")
def query(call):
    def run():
        root = call.envelope.element
        tags = [c.tag for c in root] if root is not None else None
        if root is None or root.tag != "ImageQueryReq" or \
                tags not in (QUERY_ORDER, [t for t in QUERY_ORDER if t != "Event"]):
            raise BadRequest(str(tags))
        by = {c.tag: c.text for c in root}
        chn, begin, need = number(by["NvrChnID"]), number(by["Begin"]), number(by["NeedNum"])
        start, end = local_time(by["StartTime"]), local_time(by["EndTime"])
        wanted = matcher((by["Event"] or "") if "Event" in by else None)
        if begin < 1 or need < 0:
            raise BadRequest("%d %d" % (begin, need))
        rec = call.recorder
        sec = catalogue(rec)
        made_up, pad = extras(rec)
        filler = "\t\t\t<Pad>%s</Pad>\n" % ("x" * pad) if pad > 0 else ""
        found = []
        for pic in sorted(sec["pictures"] + made_up, key=lambda p: (p["time"], p["id"])):
            local = record.local_text(rec, pic["time"])
            if int(pic["chn"]) == chn and start <= local[:19] <= end and wanted(pic["kind"].split(",")):
                found.append((pic, local))
        page = found[begin - 1:begin - 1 + need]
        imgs = []
        for pic, local in page:
            if pic.get("synthetic"):
                size, width, height = 20480, 640, 360
            else:
                path = record.picture_file(record.media_dir(call, sec), pic)
                width, height = jpeg_size(path)
                size = os.path.getsize(path)
            imgs.append({"uri": uri_of(pic), "time": local.replace(" ", "T", 1), "event": pic["kind"],
                         "size": size, "width": width, "height": height, "pad": filler})
        return {"finished": "true" if begin - 1 + len(page) >= len(found) else "false", "total": len(found),
                "num": len(imgs), "imgs": imgs}
    return refused(call, run)


@handler("snappic.download")
def download(call):
    def run():
        root = call.envelope.element
        if root is None or root.tag != "ImageDownloadReq" or [c.tag for c in root] != ["NvrChnID", "Uri"]:
            raise BadRequest("download")
        chn = number(root.findtext("NvrChnID"))
        uri = root.findtext("Uri") or ""
        sec = catalogue(call.recorder)
        pic = next((p for p in sec["pictures"] if int(p["chn"]) == chn and uri_of(p) == uri), None)
        if pic is None:
            raise BadRequest(uri)
        with open(record.picture_file(record.media_dir(call, sec), pic), "rb") as f:
            data = f.read()
        return httpwire.Answer(200, data, [("Content-Type", "image/jpeg")])
    return refused(call, run)
