"""Login sequence, capabilities and summer time."""
import base64
import binascii
import calendar
import datetime
import time
from urllib.parse import parse_qsl

from . import Status, handler


@handler("system.authid")
def authid(call):
    return {"authid": call.recorder.issue_authid()}


# The words a login or an activation may name as its language.
LANGUAGE_WORDS = ("simplified_chinese", "traditional_chinese", "english", "spain", "turkey",
                  "russian", "arabic", "czech", "korean")


def language_ok(envelope):
    word = envelope.text("Language")
    return word is None or word in LANGUAGE_WORDS


@handler("system.login")
def login(call):
    rec, result = call.recorder, call.auth.get("result")
    now = time.time()
    # The recorder's login names its request; the camera's may be the credential document alone.
    recorder_login = rec.data.get("device", {}).get("kind", "nvr") != "ipc"
    if recorder_login and (call.envelope.element_name != "LoginReq" or not language_ok(call.envelope)):
        return rec.code("bad_param")
    if result == "session":
        return rec.code("already_login")
    if result in ("none", "unknown_authid", "unknown_user"):
        return rec.code("password_error")
    name = call.auth["user"]
    locked = rec.locked_for(name, now)
    if locked:
        return Status(rec.code("user_banned"), retrytimes=0, unlockTime=locked)
    if result != "ok":
        left, lock = rec.note_failure(name, now)
        code = rec.code("user_banned") if lock else rec.code("password_error")
        return Status(code, retrytimes=left, unlockTime=lock)
    rec.clear_failures(name)
    with rec.lock:
        session = rec.session(call.auth["authid"])
        session.user = name
        session.logged_in = True
        session.language = call.envelope.text("Language")
    return 0


@handler("system.logout")
def logout(call):
    with call.recorder.lock:
        session = call.recorder.session(call.auth["authid"])
        if session is not None:
            session.logged_in = False
            del call.recorder.sessions[session.authid]
    return 0


@handler("system.active")
def active(call):
    """First administrator password of a factory-new recorder; the id it hands out
    is a logged-in session at once."""
    rec = call.recorder
    if rec.data.get("device", {}).get("active", True):
        return rec.code("already_active")
    # The activation names no user yet: a block, another request or an unknown language is refused.
    env = call.envelope
    if env.auth is not None or env.element_name != "ActiveReq" or not language_ok(env):
        return rec.code("bad_param")
    try:
        password = base64.b64decode(call.envelope.text("AdminPwd", default=""),
                                    validate=True).decode("utf-8")
    except (binascii.Error, UnicodeDecodeError):
        return rec.code("bad_param")
    if len(password) < 8:
        return rec.code("bad_param")
    with rec.lock:
        users = rec.data.setdefault("users", [])
        admin = rec.user("admin")
        if admin is None:
            admin = {"name": "admin", "role": "administrator"}
            users.insert(0, admin)
        admin["password"] = password
        rec.data["device"]["active"] = True
        rec.data["device"]["email"] = call.envelope.text("AdminEmail", default="")
        authid = rec.issue_authid()
        session = rec.session(authid)
        session.user, session.logged_in = "admin", True
        session.language = call.envelope.text("Language")
    return {"authid": authid}


def capability_value(state, name):
    caps = state.get("capabilities", {})
    if name in caps:
        return caps[name]
    if name == "Active":
        return state.get("device", {}).get("active", True)
    if name == "ChnNum":
        return len(state.get("channels", []))
    if name == "DevType":
        return state.get("device", {}).get("type", "NVR")
    if name == "DevModel":
        return state.get("device", {}).get("model", "")
    return None


@handler("system.capabilities")
def capabilities(call):
    state = call.recorder.data
    asked = [name for name, value in parse_qsl(call.request.query, keep_blank_values=True)
             if value == "true"]
    names = ["DevModel", "NetIfNum"] + [n for n in asked if n not in ("DevModel", "NetIfNum")]
    items = []
    for name in names:
        value = capability_value(state, name)
        if value is not None:
            items.append({"name": name, "value": value})
    return {"capitems": items}


WEEKDAYS = ["mon", "tue", "wed", "thu", "fri", "sat", "sun"]


def rule_date(year, rule):
    """The day a rule such as {"month": 3, "week": "last", "weekday": "sun"} names."""
    month, weekday = int(rule["month"]), WEEKDAYS.index(rule.get("weekday", "sun"))
    days = [d for d in range(1, calendar.monthrange(year, month)[1] + 1)
            if datetime.date(year, month, d).weekday() == weekday]
    week = rule.get("week", "last")
    return datetime.date(year, month, days[-1] if week == "last" else days[int(week) - 1])


def summer_point(year, rule, utc_offset):
    hour, minute = (int(x) for x in rule.get("time", "02:00").split(":"))
    local = datetime.datetime.combine(rule_date(year, rule), datetime.time(hour, minute))
    utc = local - datetime.timedelta(minutes=utc_offset)
    stamp = calendar.timegm(utc.timetuple())
    return {"local": local.strftime("%Y-%m-%dT%H:%M:%S"),
            "utc": utc.strftime("%Y-%m-%dT%H:%M:%SZ"), "stamp": stamp}


@handler("system.summer")
def summer(call):
    rules = call.recorder.data.get("summer", {})
    try:
        year = int(call.envelope.text("Year", default="") or time.gmtime().tm_year)
    except ValueError:
        return call.recorder.code("bad_param")
    if not 1970 <= year <= 2100:
        return call.recorder.code("bad_param")
    utc_offset = int(rules.get("utc_offset_minutes", 0))
    begin = summer_point(year, rules["begin"], utc_offset)
    # The end is given in summer time, so it is shifted back by the summer offset too.
    end = summer_point(year, rules["end"], utc_offset + int(rules.get("offset", 0)))
    return {"summer": {"enable": bool(rules.get("enable")), "offset": int(rules.get("offset", 0)),
                       "begin": begin, "end": end}}
