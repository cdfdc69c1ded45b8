"""PTZ commands of the camera dialect where data cannot answer: a preset saved or removed
changes the preset list the camera reports; every command is kept as the last one."""
from . import handler
from .camera import camera

PRESET_EVENTS = {"preset_set": True, "preset_remove": False}


@handler("camera.ptz")
def ptz(call):
    env = call.envelope
    event = env.text("ptzevent", default="") or ""
    rec = call.recorder
    update = {"ptz_last": {"event": event}}
    if event in PRESET_EVENTS:
        try:
            number = int(env.text("preset", default=""))
        except ValueError:
            return rec.code("bad_param")
        presets = [p for p in camera(rec)["presets"] if p["presetsn"] != number]
        if PRESET_EVENTS[event]:
            presets.append({"presetsn": number, "enable": True, "name": "Preset %d" % number, "special": False})
        update["presets"] = sorted(presets, key=lambda p: p["presetsn"])
    # The limit switches and the zoom ratio are PTZ events; what they set is read back.
    mode = env.text("mode", default=None)
    if event == "manuallimitswitch_set" and mode is not None:
        update["ptzset"] = {"limit": {"keylimit": mode == "open"}}
    elif event == "scanlimitswitch_set" and mode is not None:
        update["ptzset"] = {"limit": {"scanlimit": mode == "open"}}
    elif env.text("zoomratio", default=None) is not None:
        try:
            update["ptzset"] = {"zoomratio": {"ratio": int(env.text("zoomratio"))}}
        except ValueError:
            return rec.code("bad_param")
    rec.update({"camera": update})
    return 0
