"""The analysis units and the manual events.

Every request is checked element by element (names, order, numbers, words from their tables, channels of
"channels"); anything else answers codes.bad_param and changes nothing. Texts are kept and answered byte for
byte, as the client sends them (a body that is no UTF-8 is read one character per byte).

  /nvrcgi/aiu/GetNvrAiuChnCap          "NvrChnIDs" ("1,2,5"): "CapList" of those channels
  /nvrcgi/aiu/Image/GetRecentSnapPicInfo  "NvrChnID" [, "AiuType" face|car]: the channel's latest pictures
  /nvrcgi/aiu/ManualTrig               "NvrChnID" [, "AiuType"]: appended to "aiu"/"trigs"
  /nvrcgi/record/ManualEvtRec/Start    a new record id (from 1), the recording kept in "aiu"/"event_recs"
  /nvrcgi/record/ManualEvtRec/Modify   renames a kept recording; an id the recorder never gave: bad_param
  /nvrcgi/system/GetManualEventCfg, SetManualEventCfg   the predefined events ("aiu"/"manual_events"); a
                                       list longer than the capability's "EvtMaxNum" or whose "num" does not
                                       match its entries is refused
  /nvrcgi/system/GetManualEventCap     "aiu"/"manual_cap"

The state's "aiu" goes over these defaults: "chn_caps" {"<chn>": {"face": bool, "car": bool}} (every channel
detects faces, the even ones plates too); "recent" {"<chn>": {"total": n, "groups": [[picture, ...], ...]}}
with pictures {"file_id", "path", "format", "time", "size", "detect", "score", "faces": [[x, y, w, h]],
"plates": [{"num", "color", "region": [x, y, w, h]}], "uploads": [{"id", "status"}]} (two groups of two made
up for any channel, with faces for face, plates for car, both without a kind); "manual_events" {"snap": bool,
"events": [{"name", "desc", "default"}]}; "manual_cap" {"sup": bool, "max": n}.
"""
import copy
from xml.sax.saxutils import escape

from . import handler
from .. import httpwire

MANUAL_EVENTS = {"snap": True, "events": [{"name": "Intrusion", "desc": "Someone at the gate", "default": True},
                                          {"name": "Delivery", "desc": "Goods arrived", "default": False}]}
MANUAL_CAP = {"sup": True, "max": 32}
AIU_TYPES = ("face", "car")


class Refused(Exception):
    pass


def aiu_state(rec):
    return rec.data.setdefault("aiu", {})


def raw(env, text):
    """A request text as its bytes, one character each."""
    text = text or ""
    return text if env.latin1 else text.encode("utf-8").decode("latin-1")


def xml_answer(root, inner):
    body = '<?xml version="1.0" encoding="UTF-8"?>\n<%s>%s</%s>\n' % (root, inner, root)
    try:
        data = body.encode("latin-1")  # kept texts hold their bytes
    except UnicodeEncodeError:
        data = body.encode("utf-8")    # texts a test put into the state
    return httpwire.Answer(200, data, [("Content-Type", "application/xml; charset=UTF-8")])


def el(name, value):
    if isinstance(value, bool):
        value = "true" if value else "false"
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def tags(node):
    return [c.tag for c in node] if node is not None else []


def need(node, names):
    if tags(node) != names:
        raise Refused(names)
    return [node.find(n) for n in names]


def integer(node):
    try:
        return int((node.text or "").strip())
    except (AttributeError, ValueError):
        raise Refused("number")


def flag(node):
    if node is None or node.text not in ("true", "false"):
        raise Refused("flag")
    return node.text == "true"


def bounded(env, node, limit):
    text = raw(env, node.text if node is not None else "")
    if len(text) > limit:
        raise Refused("text")
    return text


def channel(rec, node):
    chn = integer(node)
    if chn not in [c.get("id") for c in rec.data.get("channels", [])]:
        raise Refused("channel")
    return chn


def chn_and_kind(call):
    """NvrChnID with an optional AiuType: (channel, kind or None)."""
    element = call.envelope.element
    names = tags(element)
    if names not in (["NvrChnID"], ["NvrChnID", "AiuType"]):
        raise Refused(names)
    kind = element.findtext("AiuType") if len(names) == 2 else None
    if kind is not None and kind not in AIU_TYPES:
        raise Refused("AiuType")
    return channel(call.recorder, element.find("NvrChnID")), kind


def refusing(fn):
    def run(call):
        try:
            with call.recorder.lock:
                return fn(call)
        except Refused:
            return call.recorder.code("bad_param")
    run.__name__ = fn.__name__
    return run


@handler("aiu.chn_cap")
@refusing
def chn_cap(call):
    rec = call.recorder
    (ids,) = need(call.envelope.element, ["NvrChnIDs"])
    try:
        chns = [int(p) for p in (ids.text or "").split(",") if p.strip()]
    except ValueError:
        raise Refused("NvrChnIDs")
    known = [c.get("id") for c in rec.data.get("channels", [])]
    if any(c not in known for c in chns):
        raise Refused("channel")
    caps = aiu_state(rec).get("chn_caps", {})
    items = ""
    for chn in chns:
        cap = caps.get(str(chn), {"face": True, "car": chn % 2 == 0})
        items += '<Cap id="%d">%s%s</Cap>' % (chn, el("FaceDetect", cap.get("face", False)),
                                               el("CarPlateDet", cap.get("car", False)))
    return xml_answer("GetNvrAiuChnCapResp", '<CapList num="%d">%s</CapList>' % (len(chns), items))


def made_up_pictures(chn, kind):
    groups = []
    for g in range(2):
        group = []
        for p in range(2):
            n = g * 2 + p + 1
            pic = {"file_id": 4294967296 * chn + n, "path": "/aiu/snap/chn%d/%d.jpg" % (chn, n), "format": "jpeg",
                   "time": "2024-05-0%dT10:00:0%d" % (g + 1, p), "size": "small" if p else "original",
                   "detect": "manual" if g == 0 else "auto", "score": 80 + n, "faces": [], "plates": [],
                   "uploads": [{"id": 1, "status": "uploaded"}, {"id": 2, "status": "noupload"}]}
            if kind in (None, "face"):
                pic["faces"] = [[10 * n, 20, 64, 64]]
            if kind in (None, "car"):
                pic["plates"] = [{"num": "SCN-%04d" % (chn * 100 + n), "color": "blue", "region": [5, 6, 120, 40]}]
            group.append(pic)
        groups.append(group)
    return {"total": 12, "groups": groups}


def picture_xml(pic):
    faces = "".join("<FaceInfo><Region>%s%s%s%s</Region></FaceInfo>" % (el("X", f[0]), el("Y", f[1]), el("W", f[2]),
                                                                         el("H", f[3])) for f in pic.get("faces", []))
    plates = "".join("<CarPlateInfo>%s%s<Region>%s%s%s%s</Region></CarPlateInfo>" % (
        el("PlateNum", c["num"]), el("PlateColor", c["color"]), el("X", c["region"][0]), el("Y", c["region"][1]),
        el("W", c["region"][2]), el("H", c["region"][3])) for c in pic.get("plates", []))
    uploads = "".join('<PubSecUpload id="%d">%s</PubSecUpload>' % (u["id"], el("Status", u["status"]))
                      for u in pic.get("uploads", []))
    return ("<AiuSnapPic>%s%s%s%s<AlgResult>%s%s%s<FaceInfoList num=\"%d\">%s</FaceInfoList>"
            "<CarPlateInfoList num=\"%d\">%s</CarPlateInfoList></AlgResult>"
            "<PubSecUploadList num=\"%d\">%s</PubSecUploadList></AiuSnapPic>") % (
        el("FileId", pic["file_id"]), el("FilePath", pic["path"]), el("PicFormat", pic["format"]),
        el("SnapTime", pic["time"]), el("SizeType", pic["size"]), el("DetectType", pic["detect"]),
        el("Score", pic["score"]), len(pic.get("faces", [])), faces, len(pic.get("plates", [])), plates,
        len(pic.get("uploads", [])), uploads)


@handler("aiu.recent")
@refusing
def recent(call):
    chn, kind = chn_and_kind(call)
    listed = aiu_state(call.recorder).get("recent", {}).get(str(chn))
    data = copy.deepcopy(listed) if listed is not None else made_up_pictures(chn, kind)
    groups = data.get("groups", [])
    inner = "".join('<AiuSnapPicGroup num="%d">%s</AiuSnapPicGroup>' % (len(g), "".join(picture_xml(p) for p in g))
                    for g in groups)
    return xml_answer("GetAiuRecentSnapPicInfoResp", "%s<AiuSnapPicList num=\"%d\">%s</AiuSnapPicList>" % (
        el("CurDayTotal", data.get("total", 0)), len(groups), inner))


@handler("aiu.trig")
@refusing
def trig(call):
    chn, kind = chn_and_kind(call)
    aiu_state(call.recorder).setdefault("trigs", []).append({"chn": chn, "type": kind})
    return 0


def evt_desc(env, node):
    name, desc = need(node, ["EvtName", "EvtDesc"])
    return bounded(env, name, 48), bounded(env, desc, 192)


@handler("aiu.rec_start")
@refusing
def rec_start(call):
    rec, env = call.recorder, call.envelope
    chn, enc, param = need(env.element, ["NvrChnID", "NvrChnEncID", "EvtParam"])
    desc, pre, delay, snap = need(param, ["EvtDescInfo", "PreRecTime", "RecDelay", "SnapPic"])
    name, text = evt_desc(env, desc)
    kept = {"chn": channel(rec, chn), "enc": integer(enc), "name": name, "desc": text, "pre": integer(pre),
            "delay": integer(delay), "snap": flag(snap)}
    state = aiu_state(rec)
    rec_id = state.get("next_rec_id", 1)
    state["next_rec_id"] = rec_id + 1
    state.setdefault("event_recs", {})[str(rec_id)] = kept
    return xml_answer("StartManualEventRecResp", el("RecID", rec_id))


@handler("aiu.rec_modify")
@refusing
def rec_modify(call):
    rec, env = call.recorder, call.envelope
    rec_id, desc = need(env.element, ["RecID", "EvtDescInfo"])
    kept = aiu_state(rec).get("event_recs", {}).get(str(integer(rec_id)))
    if kept is None:
        raise Refused("RecID")
    kept["name"], kept["desc"] = evt_desc(env, desc)
    return 0


def manual_cap(rec):
    return dict(MANUAL_CAP, **aiu_state(rec).get("manual_cap", {}))


@handler("aiu.events_get")
@refusing
def events_get(call):
    if call.envelope.element is not None:
        raise Refused("no element")
    cfg = aiu_state(call.recorder).get("manual_events", MANUAL_EVENTS)
    items = "".join("<ManualEvent>%s%s%s</ManualEvent>" % (el("Name", e["name"]), el("Desc", e["desc"]),
                                                           el("Default", e.get("default", False)))
                    for e in cfg.get("events", []))
    return xml_answer("GetManualEventCfgResp", '%s<ManualEventList num="%d">%s</ManualEventList>' % (
        el("EventSnap", cfg.get("snap", False)), len(cfg.get("events", [])), items))


@handler("aiu.events_set")
@refusing
def events_set(call):
    rec, env = call.recorder, call.envelope
    snap, events = need(env.element, ["EventSnap", "ManualEventList"])
    entries = list(events)
    if events.get("num") != str(len(entries)) or len(entries) > manual_cap(rec)["max"]:
        raise Refused("num")
    kept = []
    for entry in entries:
        if entry.tag != "ManualEvent":
            raise Refused(entry.tag)
        name, desc, default = need(entry, ["Name", "Desc", "Default"])
        kept.append({"name": bounded(env, name, 48), "desc": bounded(env, desc, 192), "default": flag(default)})
    aiu_state(rec)["manual_events"] = {"snap": flag(snap), "events": kept}
    return 0


@handler("aiu.events_cap")
@refusing
def events_cap(call):
    if call.envelope.element is not None:
        raise Refused("no element")
    cap = manual_cap(call.recorder)
    return xml_answer("GetManualEventCapResp", el("Sup", cap["sup"]) + el("EvtMaxNum", cap["max"]))
