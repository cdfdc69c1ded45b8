"""The camera dialect ("//vxsapi//" paths): authentication id, state, capabilities,
device information and user permissions. Played when the state's device.kind is "ipc"."""
import copy
from urllib.parse import parse_qsl, unquote

from . import handler
from .. import state as state_mod

# What the camera is when the state's "camera" section does not say otherwise.
DEFAULT_CAMERA = {
    "authid_by_get": False,
    "alarm": False,
    "devicename": "Demo camera",
    "devicetype": "SCN-C4 demo camera",
    "deviceserial": "DEMOCAM0000001",
    "firmwareversion": "1.0.0 demo",
    "softversion": "1.0.0 demo",
    "seriesname": "SCN-C",
    "videosourcenum": 1,
    "cardnum": 0,
    "slotnum": 0,
    "casenum": 0,
    "multivideo": 2,
    "capabilities": {
        "Active": True, "videosourcenum": 1, "ptz": False, "audioenc": 1, "audiodec": True,
        "newaxessup": False, "AlmInNum": 1, "SerialNum": 0, "Onvif": True, "Isp": True,
        "AlarmIn": True, "AlarmOut": True, "Https": True, "Websocket": False,
    },
    # Camera user levels of the recorder's roles, and the power words of an operator.
    "levels": {"administrator": "administrator", "operator": "operator", "viewer": "viewer"},
    "operator_powertype": "view,ptz",
    # Live media (answers/camera_media.json): the audio inputs and the selected one, the
    # RTSP port, the talk ports, the volume and the audio encoder.
    "audio": {"select": "LINE-IN",
              "types": [{"name": "LINE-IN", "ids": [1]}, {"name": "MIC-IN", "ids": [2]}]},
    "rtsp_port": 554,
    "call": {"id": 7, "rtp": 9000, "rtcp": 9001, "streamtype": "rtp_udp"},
    "volume": {"enableaudio": True, "volume": 60},
    # Recordings (answers/camera_records.json): what the month view and the record search
    # find, the picture size a playback sends, the stored pictures (bytes as Base64) and the chunk size
    # of a picture download.
    "recordings": [
        {"begintime": "2014-08-08T09:51:12", "endtime": "2014-08-08T10:01:12", "rectype": "timer", "id": "0x1F"},
        {"begintime": "2014-08-08T10:01:12", "endtime": "2014-08-08T10:02:00", "rectype": "motivealarm", "id": "21"},
        {"begintime": "2014-08-20T23:59:00", "endtime": "2014-08-21T00:00:30", "rectype": "manual", "id": "017"},
    ],
    "playback": {"size": "352x288"},
    "pictures": [
        {"id": 12, "snaptime": "2014-08-08T09:51:12", "data_b64": "iVBORw0KGgpkZW1vIHBpY3R1cmUgMTI="},
        {"id": 13, "snaptime": "2014-08-08T09:52:00", "data_b64": "aVBPVVJFIDEz"},
    ],
    "picture_chunk": 24000,
    # PTZ (answers/camera_ptz.json): presets (the camera counts them from 1), cruise paths,
    # positions, angles with their ranges, the deviation check and the sync-scan patterns.
    "presets": [
        {"presetsn": 1, "enable": True, "name": "Gate", "special": False},
        {"presetsn": 2, "enable": False, "name": "", "special": False},
        {"presetsn": 33, "enable": True, "name": "Park", "special": True},
    ],
    "ptz": {"cruise_max": 8, "x": 1800, "y": 450, "z": 10, "hpos": 3600, "vpos": 900, "zoomvalue": 12,
            "angle": {"x": 58, "xmin": 2, "xmax": 60, "y": 33, "ymin": 1, "ymax": 40},
            "check": {"mac": "00:11:22:33:44:55", "hvalue": 3, "vvalue": 4, "finish": True},
            "patterns": {"state": "idle", "scanindex": 2, "list": [1, 2, 0, 4]}},
    # Detection rules and alarms (answers/camera_rules.json): motion and shield rules with
    # their areas (four corners each) and link settings, the alarm inputs, the count the
    # camera gives of them, and the alarm output's hold time.
    "detect": {"enabled": True, "vgawidth": 704, "vgaheight": 576, "alllevel": 50, "levelmin": 1,
               "levelmax": 100, "areamax": 4,
               "areas": [[[10, 20], [40, 20], [40, 60], [10, 60]], [[100, 100], [300, 100], [300, 200], [100, 200]]],
               "link": {"uploadcenter": 1, "showosd": 0, "audioout": 1, "rec": 1, "snap": 0, "smtp": 1, "coi": 1,
                        "ptz": 1, "ptzaudioout": 3, "a1count": 2,
                        "a1": [{"enable": True, "index": 1}, {"enable": False, "index": 2}],
                        "otherptz": 1, "preset": 7, "alarmaudio": True, "audiotype": "default",
                        "customdata": "", "playtimes": 3}},
    "shield": {"enabled": False, "vgawidth": 704, "vgaheight": 576, "alllevel": 30, "levelmin": 1,
               "levelmax": 5, "areamax": 1, "areas": [[[0, 0], [704, 0], [704, 576], [0, 576]]],
               "link": {"uploadcenter": 0, "showosd": 1, "audioout": 0, "rec": 0, "snap": 1, "smtp": 0, "coi": 0,
                        "ptz": 0, "ptzaudioout": 0, "a1count": 1, "a1": [{"enable": True, "index": 1}],
                        "otherptz": 0, "preset": 0, "alarmaudio": False, "audiotype": "custom",
                        "customdata": "QUJD", "playtimes": 1}},
    "alarmin_count": 2,
    "alarmins": [
        {"num": 1, "name": "Door", "type": "open", "enabled": True,
         "link": {"uploadcenter": 1, "showosd": 1, "audioout": 0, "rec": 1, "snap": 1, "smtp": 0,
                  "ptz": 1, "ptzaudioout": 5, "a1count": 1, "a1": [{"enable": True, "index": 1}],
                  "alarmaudio": True, "audiotype": "default", "customdata": "", "playtimes": 2}},
        {"num": 2, "name": "Window", "type": "close", "enabled": False,
         "link": {"uploadcenter": 0, "showosd": 0, "audioout": 0, "rec": 0, "snap": 0, "smtp": 0,
                  "ptz": 0, "ptzaudioout": 0, "a1count": 0, "a1": [],
                  "alarmaudio": False, "audiotype": "default", "customdata": "", "playtimes": 0}},
    ],
    "alarmout_delay": "10s",
    "audioenc": {"volume": 50, "aec": False, "type": "G.711", "type_opt": "G.711,PCMA,PCMU,G.722",
                 "inputmode": "LINE-IN", "inputmode_opt": "LINE-IN,MIC-IN", "samprate": "8k"},
}


def camera(recorder):
    cam = copy.deepcopy(DEFAULT_CAMERA)
    return state_mod.merge(cam, recorder.data.get("camera", {}))


@handler("camera.info")
def info(call):
    return {"cam": camera(call.recorder)}


@handler("camera.authid")
def authid(call):
    """A camera that hands ids out only by GET refuses the id request by POST with 210;
    the state thread's keep-alive of such a session (a POST of the bare envelope) gets 0."""
    rec = call.recorder
    if call.request.method == "POST" and camera(rec)["authid_by_get"]:
        if call.envelope.element_name != "authenticationidreq":
            return 0
        return rec.code("url_not_supported")
    return {"authid": rec.issue_authid()}


@handler("camera.capabilities")
def capabilities(call):
    caps = camera(call.recorder)["capabilities"]
    asked = [name for name, value in parse_qsl(call.request.query, keep_blank_values=True)
             if value == "true"]
    return {"capitems": [{"name": n, "value": caps[n]} for n in asked if n in caps]}


@handler("camera.userinfo")
def userinfo(call):
    rec = call.recorder
    name = unquote(call.request.path.rstrip("/").rsplit("/", 1)[-1])
    user = rec.user(name)
    if user is None:
        return rec.code("bad_param")
    cam = camera(rec)
    role = user.get("role", "")
    level = user.get("camera_level", cam["levels"].get(role, role))
    powertype = user.get("powertype", cam["operator_powertype"] if level == "operator" else "")
    return {"user": {"name": name, "level": level, "powertype": powertype}}
