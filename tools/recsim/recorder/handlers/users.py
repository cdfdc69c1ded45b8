"""The recorder's users: the light list (no credential), the full list, adding,
editing and deleting users, password changes (through a session, or without a
credential with the old password as proof), the capabilities that bound users
and one user's permissions, read and written.

A user of the state's "users" is {"name", "password", "role"} and may carry
"disable", "login_times", "group_id", "group_name", "remote" ({"enable", "ip"}),
"sys_perm" (a list of words) and "chn_perm" ({channel id: [words]}); what it
lacks comes from its role (ROLE_TYPES, ROLE_SYS_PERM, ROLE_CHN_PERM). Writes
change the state, so a changed password works for the next login and the old
one is refused.
"""
import base64
import binascii

from . import handler
from .channels import BadRequest, flag, number

USER_TYPES = ("Admin", "Operator", "Viewer")
ROLE_TYPES = {"administrator": "Admin", "operator": "Operator", "viewer": "Viewer"}
TYPE_ROLES = {v: k for k, v in ROLE_TYPES.items()}
SYS_PERM = ("Admin", "RecSnap", "Chn", "Net", "Sys", "Disk", "GUI", "Shutdown", "Scenario", "Camera",
            "Event", "Intell")
CHN_PERM = ("View", "LT", "PB", "BD", "IS", "PTZ")
ROLE_SYS_PERM = {"administrator": list(SYS_PERM), "operator": ["RecSnap", "Chn", "Disk"], "viewer": []}
ROLE_CHN_PERM = {"administrator": list(CHN_PERM), "operator": ["View", "LT", "PB", "PTZ"],
                 "viewer": ["View", "LT"]}
NAME_MAX = 32
PASSWORD_MAX = 16
USER_MAX = 32


def user_type(user):
    return ROLE_TYPES.get(user.get("role", ""), "Viewer")


def sys_perm(user):
    return list(user.get("sys_perm", ROLE_SYS_PERM.get(user.get("role", ""), [])))


def chn_perm(user, channels):
    """[(id, [words])] for every channel of the recorder."""
    own = {int(k): v for k, v in user.get("chn_perm", {}).items()}
    default = ROLE_CHN_PERM.get(user.get("role", ""), [])
    return [(cid, list(own.get(cid, default))) for cid in sorted(int(c["id"]) for c in channels)]


def password(text):
    """A Base64 password of the request in clear."""
    if text is None:
        raise BadRequest("password")
    try:
        return base64.b64decode(text.encode("ascii"), validate=True).decode("utf-8")
    except (binascii.Error, UnicodeError, ValueError):
        raise BadRequest("password")


def words(text, table):
    """A "word,word" text: every part must be a word of the table."""
    parts = [w for w in (text or "").split(",") if w]
    if any(w not in table for w in parts):
        raise BadRequest(text)
    return parts


@handler("users.light_list")
def light_list(call):
    names = [u.get("name", "") for u in call.recorder.snapshot().get("users", [])]
    return {"count": len(names), "users": names}


@handler("users.list")
def full_list(call):
    users = [{"name": u.get("name", ""), "disable": bool(u.get("disable")),
              "login_times": int(u.get("login_times", 0)), "type": user_type(u),
              "group_id": int(u.get("group_id", 0)), "group_name": u.get("group_name", "")}
             for u in call.recorder.snapshot().get("users", [])]
    return {"count": len(users), "users": users}


def base_info(node, user, name_required):
    """Reads BaseInfo into a change of a user."""
    change = {}
    if node is None:
        if name_required:
            raise BadRequest("BaseInfo")
        return change
    name = node.findtext("UserName")
    if name is not None:
        if not name or len(name) > NAME_MAX:
            raise BadRequest(name)
        change["name"] = name
    elif name_required:
        raise BadRequest("UserName")
    if node.find("Password") is not None:
        change["password"] = password(node.findtext("Password", default=""))
        if len(change["password"]) > PASSWORD_MAX:
            raise BadRequest("Password")
    if node.find("Disable") is not None:
        change["disable"] = flag(node.findtext("Disable"))
    kind = node.findtext("UserType")
    if kind is not None:
        if kind not in USER_TYPES or kind == "Admin" and user.get("role") != "administrator":
            raise BadRequest(kind)
        change["role"] = TYPE_ROLES[kind]
    return change


def group_settings(element, change):
    if element.find("UserGroupId") is not None:
        change["group_id"] = number(element.findtext("UserGroupId"))
    if element.find("RegularUpdatePassword") is not None:
        change["regular_update"] = flag(element.findtext("RegularUpdatePassword"))
    if element.find("PasswordCycle") is not None:
        change["password_cycle"] = number(element.findtext("PasswordCycle"))


@handler("users.add")
def add(call):
    rec, element = call.recorder, call.envelope.element
    try:
        change = base_info(element.find("BaseInfo"), {}, True)
        if "password" not in change or change.get("role", "viewer") == "administrator":
            raise BadRequest("add")
        group_settings(element, change)
    except BadRequest:
        return rec.code("bad_param")
    with rec.lock:
        users = rec.data.setdefault("users", [])
        if rec.user(change["name"]) is not None or len(users) >= USER_MAX:
            return rec.code("bad_param")
        change.setdefault("role", "viewer")
        users.append(change)
    return 0


@handler("users.delete")
def delete(call):
    rec = call.recorder
    name = call.envelope.text("UserName")
    with rec.lock:
        user = rec.user(name)
        if user is None or user.get("role") == "administrator":
            return rec.code("bad_param")
        rec.data["users"].remove(user)
    return 0


@handler("users.set_info")
def set_info(call):
    """Edits a user (BaseInfo and the group settings) or sets its permissions: what the request holds."""
    rec, element = call.recorder, call.envelope.element
    with rec.lock:
        user = rec.user(element.findtext("OldUserName"))
        if user is None:
            return rec.code("bad_param")
        try:
            change = base_info(element.find("BaseInfo"), user, False)
            if element.find("ResetPassword") is not None and flag(element.findtext("ResetPassword")):
                change["password"] = user.get("default_password", user.get("password", ""))
            group_settings(element, change)
            remote = element.find("RemoteCtrl")
            if remote is not None:
                change["remote"] = {"enable": flag(remote.findtext("Enable")),
                                    "ip": remote.findtext("IPInfo", default="")}
            if element.find("SysPerm") is not None:
                change["sys_perm"] = words(element.findtext("SysPerm"), SYS_PERM)
            chns = element.find("ChnPermList")
            if chns is not None:
                entries = list(chns)
                if number(chns.get("num")) != len(entries):
                    raise BadRequest("ChnPermList num")
                change["chn_perm"] = {str(number(e.get("id"))): words(e.text, CHN_PERM) for e in entries}
        except BadRequest:
            return rec.code("bad_param")
        if "name" in change and change["name"] != user["name"] and rec.user(change["name"]) is not None:
            return rec.code("bad_param")
        user.update(change)
    return 0


@handler("users.set_password")
def set_password(call):
    """The old password is the proof; a session's request may leave the user out (its own)."""
    rec, env, auth = call.recorder, call.envelope, call.auth
    result = auth.get("result")
    if result not in ("none", "session"):
        return rec.code("not_logged_in")
    name = env.text("UserName")
    if name is None and result == "session":
        name = auth.get("user")
    try:
        old, new = password(env.text("OldPassword")), password(env.text("NewPassword"))
    except BadRequest:
        return rec.code("bad_param")
    if not new or len(new) > PASSWORD_MAX:
        return rec.code("bad_param")
    with rec.lock:
        user = rec.user(name)
        if user is None or user.get("password", "") != old:
            return rec.code("password_error")
        user["password"] = new
    return 0


@handler("users.user_info")
def user_info(call):
    rec = call.recorder
    snap = rec.snapshot()
    name = call.envelope.text("UserName")
    user = next((u for u in snap.get("users", []) if u.get("name") == name), None)
    if user is None:
        return rec.code("bad_param")
    chns = [{"id": cid, "perm": ",".join(w)} for cid, w in chn_perm(user, snap.get("channels", []))]
    remote = user.get("remote", {})
    return {"info": {"remote_enable": bool(remote.get("enable")), "remote_ip": remote.get("ip", ""),
                     "sys_perm": ",".join(sys_perm(user)), "count": len(chns), "chns": chns}}
