"""The comparison alarm logs, searched a page at a time.

"/nvrcgi/ais/AlarmLogSearch" takes, in this order, "LibName", "NvrChnIDs", an optional "LogType", "StartIndex",
"NeedNum", "StartTime", "EndTime" and then "SearchCond" (face log; empty for "whitelist") or "CarSearchCond"
(car log; never "CarBrand"); anything else answers codes.bad_param. It answers the stored entries of that log
whose "LogType" matches (any without one) and whose channel is listed, from StartIndex, at most NeedNum and
at most 36, with Finish, TotalNum and LastResultTime (the last entry's time). The state's "alarm_logs"
replaces the entries: {"face": [{"LogType": "blacklist", "ChnId": 1, ...}], "car": [...]}; each entry's
other keys are its elements (as in answers/pushes.json). By default the face log holds 100 black-list
entries on channels 1 to 4 and the car log two.
"""
import copy

from . import handler
from .. import wsdocs

HEAD = ["LibName", "NvrChnIDs", "LogType", "StartIndex", "NeedNum", "StartTime", "EndTime"]
PAGE = 36


def _face(i):
    return {"LogType": "blacklist", "ChnId": i % 4 + 1, "Time": "2026-05-01T10:%02d:%02d" % (i // 60, i % 60),
            "Similar": 80 + i % 20, "PicPath": "/aiu/cmp/log%03d.png" % i, "CtrlLibMemPath": "/aiu/lib/m%d.png" % i,
            "FaceLibMemberInfo": {"Name": "Member %d" % i, "SexType": "male", "IDType": "id",
                                  "IdNumber": "ID%05d" % i, "BirthDate": {"Year": 1980, "Month": 1, "Day": 2},
                                  "UsrDefineLabelList": {"UsrDefineLabel": {"Index": 2, "LabelName": "Desk",
                                                                            "LabelContent": "B%d" % i}},
                                  "Opertor": "admin", "AddTime": "2026-01-01T00:00:00",
                                  "PicPath": "/aiu/lib/face/m%d.png" % i}}


CAR = [{"LogType": "car_blacklist", "ChnId": 3, "Time": "2026-05-02T08:00:00",
        "CarLibMemberInfo": {"CarNo": "SCN-4711", "VehicleType": "small", "PlateColor": "blue",
                             "VehicleColor": "black", "CarBrand": "Demo", "CarNote": "Reported stolen",
                             "Opertor": "admin", "AddTime": "2026-03-04T05:06:07"},
        "SnapInfo": {"CarSnapInfo": {"ChnId": 3, "Time": "2026-05-02T08:00:00", "CarNumber": "SCN-4711",
                                     "VehicleType": "small", "PlateColor": "blue", "Score": 91,
                                     "PicPath": "/aiu/snap/chn3/a.png", "OrgPicUrl": "/aiu/snap/chn3/b.png"}}},
       {"LogType": "car_whitelog", "ChnId": 2, "Time": "2026-05-02T09:00:00",
        "CarLibMemberInfo": {"CarNo": "SCN-0815", "VehicleType": "large"},
        "SnapInfo": {"CarSnapInfo": {"ChnId": 2, "CarNumber": "SCN-0815", "Score": 70}}}]


class Bad(Exception):
    pass


def _request(element):
    if element is None:
        raise Bad()
    kids = list(element)
    names = [c.tag for c in kids]
    head = [n for n in HEAD if n in names]
    if names[:len(head)] != head or len(names) != len(head) + 1 or len(head) < len(HEAD) - 1:
        raise Bad()
    text = {c.tag: (c.text or "").strip() for c in kids}
    try:
        chns = {int(p) for p in text["NvrChnIDs"].split(",") if p}
        start, need = int(text["StartIndex"]), int(text["NeedNum"])
    except ValueError:
        raise Bad()
    return kids[-1], text.get("LogType"), chns, start, need


@handler("alarmlog.search")
def search(call):
    rec = call.recorder
    try:
        cond, log_type, chns, start, need = _request(call.envelope.element)
        if cond.tag == "SearchCond":
            which = "face"
            if log_type == "whitelist" and len(cond):
                raise Bad()
        elif cond.tag == "CarSearchCond" and cond.find("CarBrand") is None:
            which = "car"
        else:
            raise Bad()
    except Bad:
        return rec.code("bad_param")
    with rec.lock:
        stored = copy.deepcopy(rec.data.get("alarm_logs", {}).get(which))
    if stored is None:
        stored = [_face(i) for i in range(100)] if which == "face" else copy.deepcopy(CAR)
    found = [e for e in stored if (log_type is None or e.get("LogType", log_type) == log_type)
             and (not chns or int(e.get("ChnId", 0)) in chns)]
    page = found[max(start, 0):max(start, 0) + max(min(need, PAGE), 0)]
    entry = "AlarmLogQuery"
    xml = "".join(wsdocs.to_xml(entry, {k: v for k, v in e.items() if k != "LogType"}) for e in page)
    return {"finish": "true" if max(start, 0) + len(page) >= len(found) else "false", "total": len(found),
            "num": len(page), "xml": xml, "last": page[-1].get("Time", "") if page else ""}
