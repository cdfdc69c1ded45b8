"""The recent detection snapshots and comparison alarms, made from the same events as the pushes
(answers/pushes.json), so that one event can arrive both ways.

"/nvrcgi/ais/GetRecentDetectPushMsg" takes exactly "ChnIDs" (channel numbers separated by commas), "MaxNum"
"10" and an optional "MsgType" (face, car, person or all_detect) in that order; anything else answers
codes.bad_param. It answers the detection events of those channels and that kind, at most MaxNum, with the
day counts of the face, car and person pushes. "/nvrcgi/ais/GetRecentCmpPushMsg" takes exactly "MaxNum" "10"
and answers the comparison events. The state's "recent" replaces the events: {"detect": [{"kind": "car",
"msg": {...}}, ...], "cmp": [...]}, each "msg" deep-merged over the kind's Msg content as a push request does.
"""
import copy

from . import handler
from .. import wsdocs
from ..state import merge

DETECT = ["face", "car", "person"]
CMP = ["blacklist", "whitelog", "whitelist", "car_blacklist", "car_whitelist", "car_whitelog"]
MSG_TYPES = {"face": {"face"}, "car": {"car"}, "person": {"person"}, "all_detect": set(DETECT)}


def _events(rec, which, default):
    table = wsdocs.kinds()
    with rec.lock:
        listed = copy.deepcopy(rec.data.get("recent", {}).get(which))
    listed = listed if listed is not None else [{"kind": k} for k in default]
    out = []
    for event in listed:
        msg = merge(copy.deepcopy(table[event["kind"]]), event.get("msg", {}))
        out.append((event["kind"], msg["AisMsgNotify"]))
    return out


def _paths_only(node):
    """The lists name the pictures by path; a client fetches them on its own."""
    if isinstance(node, dict):
        node.pop("Data", None)
        for value in node.values():
            _paths_only(value)
    elif isinstance(node, list):
        for value in node:
            _paths_only(value)
    return node


def _children(element):
    return [(c.tag, (c.text or "").strip()) for c in element] if element is not None else []


@handler("recent.detect")
def detect(call):
    rec, env = call.recorder, call.envelope
    got = _children(env.element)
    names = [n for n, _ in got]
    if names not in (["ChnIDs", "MaxNum"], ["ChnIDs", "MaxNum", "MsgType"]) or got[1][1] != "10":
        return rec.code("bad_param")
    kinds = MSG_TYPES.get(got[2][1]) if len(got) == 3 else set(DETECT)
    try:
        chns = {int(p) for p in got[0][1].split(",") if p.strip()}
    except ValueError:
        return rec.code("bad_param")
    if kinds is None:
        return rec.code("bad_param")
    events = _events(rec, "detect", DETECT)
    today = {k: 0 for k in DETECT}
    for kind, notify in events:
        today[kind] = int(notify.get("TodayNum", 0))
    chosen = [_paths_only(n["PushMsg"]) for k, n in events
              if k in kinds and int(n["PushMsg"]["DetectInfo"].get("ChnID", 0)) in chns][:10]
    for msg in chosen:
        # The list always names both pictures, also where a push leaves the scene out.
        msg["DetectInfo"].setdefault("OrigFile", {"Path": "", "UploadState": {}})
    return {"num": len(chosen), "face": today["face"], "car": today["car"], "person": today["person"],
            "xml": "".join(wsdocs.to_xml("PushMsg", m) for m in chosen)}


@handler("recent.cmp")
def cmp(call):
    rec, env = call.recorder, call.envelope
    if _children(env.element) != [("MaxNum", "10")]:
        return rec.code("bad_param")
    chosen = [_paths_only(n["PushMsg"]) for _, n in _events(rec, "cmp", CMP)][:10]
    return {"num": len(chosen), "xml": "".join(wsdocs.to_xml("PushMsg", m) for m in chosen)}
