"""Detection rules and alarms of the camera dialect: a written rule, alarm input or hold
time becomes what the camera answers next; the link settings a write carries are kept too."""
from . import handler
from .camera import camera

LINK_FLAGS = ("uploadcenter", "showosd", "audioout", "rec", "snap", "smtp")


def number(text, default=0):
    try:
        return int(text)
    except (TypeError, ValueError):
        return default


def flag(node, name):
    return (node.findtext(name, default="") or "").strip().lower() == "true"


def written_link(el, audio_el=None):
    """The link settings of a written document, or None when it carries none; the alarm sound
    is under audio_el when the rule keeps it elsewhere."""
    modes = el.find("linkmodes")
    if modes is None:
        return None
    link = {name: 1 if flag(modes, name) else 0 for name in LINK_FLAGS if modes.find(name) is not None}
    a1list = el.find("otherlinkmode/a1list")
    if a1list is not None:
        link["a1count"] = number(a1list.get("size"))
        link["a1"] = [{"enable": flag(a1, "enable"), "index": number(a1.findtext("index"))}
                      for a1 in a1list.findall("a1")]
    audio = (audio_el if audio_el is not None else el).find("alarmaudio")
    if audio is not None:
        link["audiotype"] = audio.findtext("type", default="") or ""
        link["customdata"] = audio.findtext("customdata", default="") or ""
        link["playtimes"] = number(audio.findtext("playtimesbeforealarmcancle"))
    return link


def rule_kind(call):
    return "shield" if "shieldalarm" in call.request.path else "detect"


@handler("camera.detect")
def detect(call):
    return {"d": camera(call.recorder)[rule_kind(call)]}


@handler("camera.setdetect")
def setdetect(call):
    el = call.envelope.element
    areas = el.find("areas")
    update = {"enabled": flag(el, "enabled"), "alllevel": number(el.findtext("alllevel")),
              "vgawidth": number(el.findtext("vgawidth")), "vgaheight": number(el.findtext("vgaheight")),
              "areas": [[[number(p.findtext("x")), number(p.findtext("y"))] for p in a.findall("point")]
                        for a in (areas.findall("area") if areas is not None else [])]}
    link = written_link(el)
    if link is not None:
        update["link"] = link
    call.recorder.update({"camera": {rule_kind(call): update}})
    return 0


def alarmin_of(rec, num):
    for item in camera(rec)["alarmins"]:
        if item["num"] == num:
            return item
    return None


@handler("camera.alarmin")
def alarmin(call):
    cam = camera(call.recorder)
    item = alarmin_of(call.recorder, number(call.envelope.text("alarmnum"), -1))
    if item is None:
        return call.recorder.code("bad_param")
    return {"a": item, "count": cam["alarmin_count"]}


@handler("camera.setalarmin")
def setalarmin(call):
    rec = call.recorder
    el = call.envelope.element
    num = number(el.findtext("alarmnum"), -1)
    items = camera(rec)["alarmins"]
    for item in items:
        if item["num"] == num:
            item.update(name=el.findtext("alarmname", default="") or "",
                        type=el.findtext("alarmtype", default="") or "", enabled=flag(el, "enabled"))
            link = written_link(el)
            if link is not None:
                item["link"].update(link)
            rec.update({"camera": {"alarmins": items}})
            return 0
    return rec.code("bad_param")


@handler("camera.setalarmout")
def setalarmout(call):
    call.recorder.update({"camera": {"alarmout_delay": call.envelope.text("delay", default="")}})
    return 0
