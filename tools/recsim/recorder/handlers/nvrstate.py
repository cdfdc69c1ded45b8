"""The keep-alive state answer, built from the state's "nvrstate" section.

"nvrstate.answer" steers it: "normal" answers, "silent" closes the connection
without a word (a recorder that stopped answering), a number answers that
statuscode.
"""
import time

from . import handler
from .. import httpwire

AIU_NAMES = (("face_snap", "FaceSnap"), ("car_snap", "CarSnap"), ("aiu_cfg", "AiuCfg"))


class Silent(httpwire.Answer):
    """No answer at all: the server closes the connection with a reset."""
    silent = True


@handler("nvrstate.answer")
def answer(call):
    st = dict(call.recorder.snapshot().get("nvrstate", {}))
    mode = st.get("answer", "normal")
    if mode == "silent":
        return Silent(0, b"")
    if isinstance(mode, int) and not isinstance(mode, bool):
        return mode
    aiu = st.get("aiu") or {}
    items = [{"name": tag, "value": aiu[key]} for key, tag in AIU_NAMES if aiu.get(key) is not None]
    alarm = st.get("alarm") or {}
    log = st.get("recent_log") or {}
    stamp = log.get("timestamp")
    return {"st": {
        "chn": st.get("chn") or {},
        "group": bool(st.get("group")),
        "sys_status": int(st.get("sys_status", 0)),
        "disk_chg": bool(st.get("disk_chg")),
        "log_timestamp": int(time.time()) if stamp is None else int(stamp),
        "log_normal": int(log.get("normal", 0)),
        "notify_evt": int(st.get("notify_evt", 0)),
        "net_status": bool(st.get("net_status")),
        "aiu": items,
        "alarm_nvr": bool(alarm.get("nvr")),
        "alarm_chn": alarm.get("chn"),
        "has_alarm_chn": alarm.get("chn") is not None,
        "audcall": bool(st.get("audcall")),
    }}
