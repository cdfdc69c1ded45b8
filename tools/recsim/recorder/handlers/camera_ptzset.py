"""PTZ settings, timed tasks, tele-zoom and image settings of the camera dialect: each read answers
from the state, each write becomes what the camera answers next (flags written as digits or words)."""
from . import handler
from .camera import DEFAULT_CAMERA, camera
from .camera_rules import number


def truthy(text):
    return (text or "").strip().lower() in ("1", "true")


def _week(day, spans):
    return {"index": day, "times": [dict(span, index=i + 1) for i, span in enumerate(spans)]}


_OPT = "preset,pathcruise,syncscan,hscan"
DEFAULT_CAMERA["ptzset"] = {
    "base": {"ptzversion": "PTZ 2.1 demo", "scanrate": 20, "enabledepth": True},
    "maintain": {"enableoutage": True, "outagememery": "lastpos", "outagetime": 30, "preset": 2},
    "watchon": {"enable": False, "mode": "preset", "waittime": 60, "preset": 3, "pathcruise": 1, "syncscan": 2},
    "limit": {"keylimit": False, "scanlimit": True},
    "zoomratio": {"ratio": 12, "min": 1, "max": 30},
    "timetask": {"enable": True, "waittime": 15,
                 "weeks": [_week(d, [{"enable": 1, "start": "08:00:00", "end": "12:00:00", "mode": "preset",
                                      "opt": _OPT, "preset": d, "pathcruise": 0, "syncscan": 0},
                                     {"enable": 0, "start": "12:00:00", "end": "18:00:00", "mode": "syncscan",
                                      "opt": _OPT, "preset": 0, "pathcruise": 0, "syncscan": 3}])
                           for d in range(1, 8)]},
    "telezoom": {"mode": "open", "level": "middle", "adjhigh": 7, "telezoominratio": 40, "telecurlevel": 2,
                 "telemultval": 3, "wideratio": 10, "midwidth": 640, "midheight": 360, "widescale": 150},
    "color": {"brightnesslevel": 128, "contrastlevel": 100, "saturationlevel": 90, "huelevel": 50},
    "infrared": {"contrlmode": "auto", "opt": "auto,exnearlamp,farlamp,close", "single": False, "level": 0,
                 "nearinfared": 40, "farinfared": 80},
}

NUMBERS = {
    "ptzbaseinfo": ("base", {"ptzversion": str, "scanrate": number, "enabledepth": truthy}),
    "ptzweihuinfo": ("maintain", {"outagememery": str, "outagetime": number, "preset": number,
                                  "enableoutage": truthy}),
    "watchoninfo": ("watchon", {"enable": truthy, "mode": str, "waittime": number, "preset": number,
                                "pathcruise": number, "syncscan": number}),
    "asstelezoominfo": ("telezoom", {"mode": str, "level": str, "adjhigh": number, "telezoominratio": number,
                                     "telecurlevel": number, "telemultval": number, "wideratio": number,
                                     "midwidth": number, "midheight": number, "widescale": number}),
    "colorinfo": ("color", {"brightnesslevel": number, "contrastlevel": number, "saturationlevel": number,
                            "huelevel": number}),
}


@handler("camera.ptzset")
def ptzset(call):
    return {"s": camera(call.recorder)["ptzset"]}


@handler("camera.set_ptzset")
def set_ptzset(call):
    """A written setting: the children it carries replace the stored ones."""
    el = call.envelope.element
    section, fields = NUMBERS[el.tag]
    update = {name: conv(el.findtext(name, default="") or "") for name, conv in fields.items()
              if el.find(name) is not None}
    call.recorder.update({"camera": {"ptzset": {section: update}}})
    return 0


@handler("camera.set_timetask")
def set_timetask(call):
    el = call.envelope.element
    weeks = []
    for week in el.findall("timeList/week"):
        times = []
        for t in week.findall("time"):
            times.append({"index": number(t.get("index")), "enable": 1 if truthy(t.findtext("enable")) else 0,
                          "start": t.findtext("starttime", default="") or "",
                          "end": t.findtext("endtime", default="") or "",
                          "mode": t.findtext("mode", default="") or "", "opt": _OPT,
                          "preset": number(t.findtext("preset")), "pathcruise": number(t.findtext("pathcruise")),
                          "syncscan": number(t.findtext("syncscan"))})
        weeks.append({"index": number(week.get("index")), "times": times})
    call.recorder.update({"camera": {"ptzset": {"timetask": {
        "enable": truthy(el.findtext("enable")), "waittime": number(el.findtext("waittime")), "weeks": weeks}}}})
    return 0


@handler("camera.set_infrared")
def set_infrared(call):
    el = call.envelope.element
    update = {"contrlmode": el.findtext("contrlmode", default="") or "", "single": el.find("level") is not None}
    for name in ("level", "nearinfared", "farinfared"):
        if el.find(name) is not None:
            update[name] = number(el.findtext(name))
    call.recorder.update({"camera": {"ptzset": {"infrared": update}}})
    return 0
