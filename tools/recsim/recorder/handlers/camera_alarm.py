"""Guard times and active alarms of the camera dialect: a guard-time table per event type
(and per rule number or alarm input), written tables kept; the active alarms from the state."""
from . import handler
from .camera import DEFAULT_CAMERA, camera
from .camera_rules import flag


def _week(day, spans):
    times = [{"index": i + 1, "enable": True, "start": s, "end": e} for i, (s, e) in enumerate(spans)]
    times += [{"index": i + 1, "enable": False, "start": "00:00:00", "end": "00:00:00"}
              for i in range(len(spans), 8)]
    return {"index": day, "times": times}


# What the camera reports when the state's camera section does not say otherwise: every event
# type is guarded on weekdays from 08:30 to 17:00, at weekends all day.
DEFAULT_CAMERA["guard"] = {
    "default": [_week(d, [("08:30:00", "17:00:00")]) for d in range(1, 6)] +
               [_week(d, [("00:00:00", "23:59:59")]) for d in (6, 7)],
}
# The active alarms; "num" is what the list announces (its length when null).
DEFAULT_CAMERA["alarm_state"] = {
    "num": None,
    "alarms": [
        {"devid": "1", "type": "AlmIn", "num": "1", "time": "2024-05-01T08:30:15.000"},
        {"devid": "3", "type": "Smart", "num": "WarningLine", "time": "2024-05-01T08:31:00.250"},
        {"devid": "1", "type": "Smart", "num": "usrdef_5", "time": "2024-05-01T09:00:00.000"},
    ],
}


def guard_key(el):
    key = el.findtext("eventtype", default="") or ""
    for extra in ("alarmnum", "index"):
        if el.find(extra) is not None:
            key += "/" + (el.findtext(extra) or "")
    return key


@handler("camera.guardtime")
def guardtime(call):
    guard = camera(call.recorder)["guard"]
    return {"weeks": guard.get(guard_key(call.envelope.element), guard["default"])}


@handler("camera.setguardtime")
def setguardtime(call):
    el = call.envelope.element
    weeks = [{"index": int(week.get("index", "0")),
              "times": [{"index": int(t.get("index", "0")), "enable": flag(t, "enable"),
                         "start": t.findtext("starttime", default="") or "",
                         "end": t.findtext("endtime", default="") or ""} for t in week.findall("time")]}
             for week in el.findall("timelist/week")]
    call.recorder.update({"camera": {"guard": {guard_key(el): weeks}}})
    return 0


@handler("camera.alarmstate")
def alarmstate(call):
    state = camera(call.recorder)["alarm_state"]
    num = state["num"] if state["num"] is not None else len(state["alarms"])
    return {"num": num, "alarms": state["alarms"]}
