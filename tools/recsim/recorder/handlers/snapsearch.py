"""The stored face, person and car snapshots, searched a page at a time.

Every request starts with exactly "NvrChnIDs", "StartIndex", "NeedNum", "StartTime", "EndTime", in this order.
"/nvrcgi/ais/FaceSnapSearch" may go on with "Similar", "PicData" and "PicDataLen" (all three: the Base64 text
must decode to PicDataLen bytes), "/nvrcgi/ais/PersonSnapSearch" takes nothing more, and
"/nvrcgi/ais/CarSnapSearch" any of "CarNo", "VehicleType", "PlateColor", "VehicleColor", "CarBrand",
"EventType", "EventDesc" in this order, none empty and each word one of its table; anything else answers
codes.bad_param. The answer holds the stored snapshots of the listed channels (all for an empty list), for
cars those matching every condition ("CarNo" and "CarBrand" as parts of the stored texts), from StartIndex, at
most NeedNum and at most 36, with Finish, TotalNum and LastResultTime (the last entry's time). A face search
with a picture ranks the snapshots: each scores from the picture's bytes, those below Similar are left out,
the best come first. The state's "snapshots" replaces the stored lists: {"face": [...], "person": [...],
"car": [...]}, each entry's keys its elements. By default 100 face snapshots on channels 1 to 4, 40 person
snapshots and three cars (one with a FileId above 2^32 and a plate of non-ASCII characters).
"""
import base64
import binascii
import copy
import hashlib

from . import handler
from .. import wsdocs

HEAD = ["NvrChnIDs", "StartIndex", "NeedNum", "StartTime", "EndTime"]
PICTURE = ["Similar", "PicData", "PicDataLen"]
PAGE = 36
CAR_WORDS = {
    "VehicleType": {"mini", "small", "mide", "large", "other", "all"},
    "PlateColor": {"black", "white", "blue", "yellow", "green", "other", "yellow_green", "all"},
    "VehicleColor": {"white", "gray", "yellow", "pink", "red", "purple", "green", "blue", "brown", "black", "other",
                     "all"},
    "EventType": {"none", "ill_park", "ill_traffic", "ill_combination", "all"},
}
CAR_COND = ["CarNo", "VehicleType", "PlateColor", "VehicleColor", "CarBrand", "EventType", "EventDesc"]


def _face(i):
    return {"ChnId": i % 4 + 1, "Time": "2026-05-03T11:%02d:%02d" % (i // 60, i % 60), "Age": 20 + i % 50,
            "SexType": "female" if i % 2 else "male", "PicPath": "/aiu/snap/face/f%03d.jpg" % i,
            "Score": 0, "OrgPicUrl": "/aiu/snap/face/o%03d.jpg" % i,
            "UploadState": {"pubsec2": "uploaded"} if i % 3 == 0 else None,
            "OrgPicUploadState": {"pubsec1": "uploading", "ftp": "uploadfail"} if i % 5 == 0 else None}


def _person(i):
    return {"ChnId": i % 2 + 1, "Time": "2026-05-04T07:00:%02d" % i, "PicPath": "/aiu/snap/person/p%02d.jpg" % i}


CARS = [{"ChnId": 1, "Time": "2026-05-05T09:00:00", "CarNumber": "\u4eacA12345", "VehicleType": "small",
         "PlateColor": "blue", "VehicleColor": "white", "CarBrand": "\u5927\u4f17", "Score": 88,
         "PicPath": "/aiu/snap/car/c1.jpg", "OrgPicUrl": "/aiu/snap/car/c1o.jpg", "EventType": "ill_park",
         "EventDesc": "Parked on the crossing", "FileId": 6000000001,
         "UploadState": {"pubsec2": "uploaded"}, "OrgPicUploadState": {"pad": "noupload"}},
        {"ChnId": 2, "Time": "2026-05-05T09:10:00", "CarNumber": "SCN-0001", "VehicleType": "large",
         "PlateColor": "yellow", "VehicleColor": "red", "CarBrand": "Demo", "Score": 75,
         "PicPath": "/aiu/snap/car/c2.jpg", "EventType": "none", "FileId": 17},
        {"ChnId": 2, "Time": "2026-05-05T09:20:00", "CarNumber": "SCN-0002", "VehicleType": "small",
         "PlateColor": "blue", "VehicleColor": "black", "CarBrand": "Demo", "Score": 60,
         "PicPath": "/aiu/snap/car/c3.jpg", "EventType": "ill_traffic", "FileId": 4294967296}]


class Bad(Exception):
    pass


def _request(element, extra, ordered):
    """The head's values and the further children {tag: text}; Bad unless the order and names are right."""
    if element is None:
        raise Bad()
    kids = list(element)
    names = [c.tag for c in kids]
    if names[:len(HEAD)] != HEAD:
        raise Bad()
    rest = names[len(HEAD):]
    if any(n not in extra for n in rest) or (ordered and rest != [n for n in extra if n in rest]):
        raise Bad()
    text = {c.tag: (c.text or "").strip() for c in kids}
    try:
        chns = {int(p) for p in text["NvrChnIDs"].split(",") if p}
        start, need = int(text["StartIndex"]), int(text["NeedNum"])
    except ValueError:
        raise Bad()
    return chns, start, need, {n: text[n] for n in rest}


def _stored(rec, which, default):
    with rec.lock:
        stored = copy.deepcopy(rec.data.get("snapshots", {}).get(which))
    return default() if stored is None else stored


def _page(found, start, need, entry):
    start = max(start, 0)
    page = found[start:start + max(min(need, PAGE), 0)]
    xml = "".join(wsdocs.to_xml(entry, e) for e in page)
    return {"finish": "true" if start + len(page) >= len(found) else "false", "total": len(found),
            "num": len(page), "xml": xml, "last": page[-1].get("Time", "") if page else ""}


def _in(chns, e):
    return not chns or int(e.get("ChnId", 0)) in chns


@handler("snapsearch.face")
def face(call):
    rec = call.recorder
    try:
        chns, start, need, more = _request(call.envelope.element, PICTURE, True)
        if more and len(more) != len(PICTURE):
            raise Bad()
        picture = None
        if more:
            try:
                picture = base64.b64decode(more["PicData"], validate=True)
                similar, length = int(more["Similar"]), int(more["PicDataLen"])
            except (binascii.Error, ValueError):
                raise Bad()
            if length != len(picture) or length == 0:
                raise Bad()
    except Bad:
        return rec.code("bad_param")
    found = [e for e in _stored(rec, "face", lambda: [_face(i) for i in range(100)]) if _in(chns, e)]
    if picture is not None:
        seed = hashlib.sha256(picture).digest()
        for i, e in enumerate(found):
            e["Score"] = (seed[i % len(seed)] + i) % 101
        found = sorted((e for e in found if e["Score"] >= similar), key=lambda e: -e["Score"])
    return _page(found, start, need, "FacePicInfo")


@handler("snapsearch.person")
def person(call):
    rec = call.recorder
    try:
        chns, start, need, _ = _request(call.envelope.element, [], True)
    except Bad:
        return rec.code("bad_param")
    found = [e for e in _stored(rec, "person", lambda: [_person(i) for i in range(40)]) if _in(chns, e)]
    return _page(found, start, need, "PersonPicInfo")


@handler("snapsearch.car")
def car(call):
    rec = call.recorder
    try:
        chns, start, need, cond = _request(call.envelope.element, CAR_COND, True)
        for name, value in cond.items():
            if not value or (name in CAR_WORDS and value not in CAR_WORDS[name]):
                raise Bad()
    except Bad:
        return rec.code("bad_param")

    def match(e):
        for name, value in cond.items():
            stored = str(e.get("CarNumber" if name == "CarNo" else name, ""))
            if name in ("CarNo", "CarBrand", "EventDesc"):
                if value not in stored:
                    return False
            elif value != "all" and stored != value:
                return False
        return _in(chns, e)

    found = [e for e in _stored(rec, "car", lambda: copy.deepcopy(CARS)) if match(e)]
    return _page(found, start, need, "CarPicInfo")
