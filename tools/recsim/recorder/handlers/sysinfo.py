"""The recorder's system information: basic settings (read without a credential,
written by a session), reboot and shutdown orders (logged; the recorder keeps
running), the plug-in download address, the device information and the record
state of a channel range.

What the recorder says comes from the state: "device" (name, model, serial,
firmware), "language" (supported, current) and "system" over SYSTEM below; a
channel of "channels" may carry "rec_state" over REC_STATE (its "state" defaults
to "recording" for a recording channel, "record_stop" for another online one
and "record_close" for an offline one).
"""
import copy
import sys

from . import handler, web
from .channels import BadRequest, flag, number

SYSTEM = {
    "dev_num": 1, "dev_num_min": 0, "dev_num_max": 255,
    "auto_logout": {"supported": ["never", "1min", "2min", "5min", "10min", "20min", "30min"],
                    "current": "5min"},
    "menu_tran": 20, "menu_tran_min": 0, "menu_tran_max": 100,
    "aud_listen": "chn1", "boot_guide": False, "opt_pwd": False,
    # url None: the recorder's own download folder (handlers/web.py)
    "plug": {"support": True, "enable": True, "url": None},
    "devinfo": {"hw": "V1.0", "make_date": "2024-01-15", "rom": "R1.0.0", "rom_opt": "true,false",
                "cpu": 12, "mem": 35, "imei": "", "zelq": None},
    "power_orders": [],
}
REC_STATE = {"stream": "MainStream", "fps": 25, "res": "1920*1080", "bitrate": 4096, "audio": False}
AUD_LISTEN = ("chn1", "chn2", "all")
DEV_NAME_MAX = 96


def system(rec):
    """The state's "system" over the defaults (a copy)."""
    out = copy.deepcopy(SYSTEM)
    for key, value in rec.data.get("system", {}).items():
        if isinstance(value, dict) and isinstance(out.get(key), dict):
            out[key].update(value)
        else:
            out[key] = copy.deepcopy(value)
    return out


@handler("sysinfo.basic")
def basic(call):
    rec = call.recorder
    with rec.lock:
        sys_ = system(rec)
        lang = rec.data.get("language", {})
        return {"basic": {
            "name": rec.data.get("device", {}).get("name", ""),
            "num": sys_["dev_num"], "num_min": sys_["dev_num_min"], "num_max": sys_["dev_num_max"],
            "lang_opt": ",".join(lang.get("supported", [])), "lang": lang.get("current", ""),
            "logout_opt": ",".join(sys_["auto_logout"]["supported"]),
            "logout": sys_["auto_logout"]["current"],
            "tran": sys_["menu_tran"], "tran_min": sys_["menu_tran_min"], "tran_max": sys_["menu_tran_max"],
            "listen": sys_["aud_listen"], "boot_guide": bool(sys_["boot_guide"]),
            "opt_pwd": bool(sys_["opt_pwd"])}}


def bounded(text, low, high):
    value = number(text)
    if not low <= value <= high:
        raise BadRequest(text)
    return value


@handler("sysinfo.set_basic")
def set_basic(call):
    """Changes what the request names; a value outside what the recorder offers changes nothing."""
    rec, env = call.recorder, call.envelope
    with rec.lock:
        sys_ = system(rec)
        lang = rec.data.get("language", {})
        change, device = {}, {}
        try:
            name = env.text("DevName")
            if name is not None:
                if len(name) > DEV_NAME_MAX:
                    raise BadRequest(name)
                device["name"] = name
            if env.text("DevNum") is not None:
                change["dev_num"] = bounded(env.text("DevNum"), sys_["dev_num_min"], sys_["dev_num_max"])
            word = env.text("Language")
            if word is not None and word not in lang.get("supported", []):
                raise BadRequest(word)
            word_logout = env.text("AutoLogOut")
            if word_logout is not None and word_logout not in sys_["auto_logout"]["supported"]:
                raise BadRequest(word_logout)
            listen = env.text("AudListenType")
            if listen is not None and listen not in AUD_LISTEN:
                raise BadRequest(listen)
            if env.text("MenuTran") is not None:
                change["menu_tran"] = bounded(env.text("MenuTran"), sys_["menu_tran_min"],
                                              sys_["menu_tran_max"])
            for element, key in (("BootGuideEnable", "boot_guide"), ("OptPwdEnable", "opt_pwd")):
                if env.text(element) is not None:
                    change[key] = flag(env.text(element))
        except BadRequest:
            return rec.code("bad_param")
        if word_logout is not None:
            change["auto_logout"] = {"current": word_logout}
        if listen is not None:
            change["aud_listen"] = listen
        rec.update({"system": change, "device": device})
        if word is not None:
            rec.data.setdefault("language", {})["current"] = word
    return 0


@handler("sysinfo.power")
def power(call):
    """Reboot and shutdown orders are noted, and the recorder goes on answering."""
    order = "reboot" if call.request.path.rstrip().endswith("Reboot") else "shutdown"
    rec = call.recorder
    with rec.lock:
        orders = system(rec)["power_orders"] + [order]
        rec.update({"system": {"power_orders": orders}})
    print("recsim: %s ordered by %s" % (order, call.auth.get("user")), flush=True, file=sys.stdout)
    return 0


@handler("sysinfo.plug")
def plug(call):
    out = system(call.recorder)["plug"]
    if out.get("url") is None:
        out["url"] = web.download_url(call)
    return {"plug": out}


@handler("sysinfo.devinfo")
def devinfo(call):
    rec = call.recorder
    with rec.lock:
        info = system(rec)["devinfo"]
        dev = rec.data.get("device", {})
        info.update(type=dev.get("model", ""), serial=dev.get("serial", ""),
                    soft=dev.get("firmware", ""))
        zelq = info.get("zelq")
        info["has_zelq"] = zelq is not None
        info["zelq"] = zelq or {}
    return {"dev": info}


def rec_state(ch):
    state = dict(REC_STATE)
    online = bool(ch.get("online"))
    recording = bool(ch.get("rec", online))
    state["state"] = ("recording" if recording else "record_stop") if online else "record_close"
    state.update(ch.get("rec_state", {}))
    state["id"] = int(ch["id"])
    return state


@handler("sysinfo.rec_state")
def rec_states(call):
    env, rec = call.envelope, call.recorder
    try:
        first, last = number(env.text("ChnIDStart")), number(env.text("ChnIDEnd"))
    except BadRequest:
        return rec.code("bad_param")
    if last < first:
        return rec.code("bad_param")
    chns = [rec_state(ch) for ch in sorted(rec.snapshot().get("channels", []), key=lambda c: int(c["id"]))
            if first <= int(ch["id"]) <= last]
    return {"count": len(chns), "chns": chns}
