"""The recorder's positioning ("/nvrcgi/network/GetGeoCfg", "SetGeoCfg") and its mail account
("/nvrcgi/network/GetSmtpCfg", "SetSmtpCfg") with the mail test task ("/nvrcgi/network/SmtpTest/Start",
".../Result/<id>", ".../Stop/<id>"). State "netmail" over DEFAULT below; the tasks live there too. Writes are
checked element by element (names, order, words, a list's "num" against its entries, the Base64 password) and
kept; what is wrong gets codes.bad_param and nothing changes. A test task answers "running" for its first polls,
then "done" with its result; a stopped or ended task, and an unknown one, get codes.bad_param.
"""
import copy

from . import handler
from .chnset import el, in_order, val
from .netservice import checked, flag, reply, secret
from .time import BadRequest, number
from .. import state as state_mod

POS_TYPES = ("gps_and_beidou", "gps", "beidou", "glonass", "glonass_and_gps", "glonass_and_beidou", "gaode", "baidu")
SPEED_UNITS = ("km", "mile")
PLAT_TYPES = ("sip1", "sip2", "pub1", "pub2", "pos_server", "camera")
SEND_TYPES = ("protocol", "smart", "time", "dis", "time_and_dis", "none")
SMTP_ORDER = ["Server", "Port", "Username", "Password", "SenderName", "SenderEmail", "Ssl", "AttachPic", "RecverList"]

DEFAULT = {
    "geo": {"enable": True, "pos": "gps_and_beidou", "pos_opt": "gps_and_beidou,gps,beidou,baidu", "speed": "km",
            "agps": False,
            "send": [{"plat": "sip1", "send": "time", "time": 30, "dis": 100},
                     {"plat": "pos_server", "send": "time_and_dis", "time": 60, "dis": 500}]},
    "smtp": {"server": "smtp.example.net", "port": 465, "user": "alarm@example.net", "password": "M4il-Secret",
             "sender": "Recorder", "sender_email": "alarm@example.net", "ssl": True, "attach": False,
             "recvers": [{"name": "Duty desk", "email": "duty@example.net"}]},
    "test_polls": 2,
    "test_ret": 0,
    "next_test": 1,
    "tests": {},
}


def settings(rec):
    return state_mod.merge(copy.deepcopy(DEFAULT), rec.data.get("netmail", {}))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("netmail", {})[part] = copy.deepcopy(value)


def word(text, words):
    if text not in words:
        raise BadRequest(text)
    return text


@handler("netmail.geo_get")
def geo_get(call):
    g = settings(call.recorder)["geo"]
    pos = el("Pos", el("Enable", val(g["enable"])) + el("PosType", g["pos"], opt=g["pos_opt"]) +
             el("SpeedUnit", g["speed"], opt="km,mile") + el("AGPSEnable", val(g["agps"]), support="true"),
             support="true")
    infos = "".join(el("InfoSendInfo", el("PlatType", s["plat"]) + el("SendType", s["send"], opt=",".join(SEND_TYPES)) +
                       el("IntervalTime", s["time"], min=5, max=3600) + el("IntervalDistance", s["dis"], min=10, max=10000))
                    for s in g["send"])
    send = el("InfoSend", el("InfoSendList", infos, num=len(g["send"])), support="true")
    return reply("GetGeoCfgResp", pos + send)


@handler("netmail.geo_set")
@checked
def geo_set(call, rec, element):
    in_order(element, ["Pos", "InfoSend"])
    pos = element.find("Pos")
    in_order(pos, ["Enable", "PosType", "SpeedUnit", "AGPSEnable"], optional=("PosType", "SpeedUnit"))
    g = settings(rec)["geo"]
    g.update(enable=flag(pos.findtext("Enable")), agps=flag(pos.findtext("AGPSEnable")))
    if pos.find("PosType") is not None:
        g["pos"] = word(pos.findtext("PosType"), POS_TYPES)
    if pos.find("SpeedUnit") is not None:
        g["speed"] = word(pos.findtext("SpeedUnit"), SPEED_UNITS)
    send = element.find("InfoSend")
    in_order(send, ["InfoSendList"])
    lst = send.find("InfoSendList")
    if number(lst.get("num")) != len(lst) or len(lst) > 6:
        raise BadRequest("InfoSendList")
    entries = []
    for info in lst:
        if info.tag != "InfoSendInfo":
            raise BadRequest(info.tag)
        in_order(info, ["PlatType", "SendType", "IntervalTime", "IntervalDistance"], optional=("PlatType", "SendType"))
        old = {"plat": "sip1", "send": "none"}
        entries.append({"plat": word(info.findtext("PlatType"), PLAT_TYPES) if info.find("PlatType") is not None
                        else old["plat"],
                        "send": word(info.findtext("SendType"), SEND_TYPES) if info.find("SendType") is not None
                        else old["send"],
                        "time": number(info.findtext("IntervalTime")), "dis": number(info.findtext("IntervalDistance"))})
    g["send"] = entries
    keep(rec, "geo", g)
    return 0


@handler("netmail.smtp_get")
def smtp_get(call):
    s = settings(call.recorder)["smtp"]
    recvers = "".join(el("Recver", el("Name", val(r["name"]), min=1, max=32) + el("Email", val(r["email"]), min=1, max=63))
                      for r in s["recvers"])
    body = (el("Server", val(s["server"]), min=1, max=64) + el("Port", s["port"], min=1, max=65535) +
            el("Username", val(s["user"]), min=0, max=64) + el("Password", val(s["password"]), min=0, max=63) +
            el("SenderName", val(s["sender"]), min=0, max=64) + el("SenderEmail", val(s["sender_email"]), min=1, max=64) +
            el("Ssl", val(s["ssl"])) + el("AttachPic", val(s["attach"])) +
            el("RecverList", recvers, maxnum=8, num=len(s["recvers"])))
    return reply("GetSmtpCfgResp", body)


def read_smtp(element, old):
    in_order(element, SMTP_ORDER, optional=("Password",))
    port = number(element.findtext("Port"))
    if not 1 <= port <= 65535:
        raise BadRequest("Port")
    lst = element.find("RecverList")
    if number(lst.get("num")) != len(lst) or len(lst) > 8:
        raise BadRequest("RecverList")
    recvers = []
    for r in lst:
        if r.tag != "Recver":
            raise BadRequest(r.tag)
        in_order(r, ["Name", "Email"])
        recvers.append({"name": r.findtext("Name") or "", "email": r.findtext("Email") or ""})
    s = dict(old, server=element.findtext("Server") or "", port=port, user=element.findtext("Username") or "",
             sender=element.findtext("SenderName") or "", sender_email=element.findtext("SenderEmail") or "",
             ssl=flag(element.findtext("Ssl")), attach=flag(element.findtext("AttachPic")), recvers=recvers)
    # No Password element: the account keeps the one it has.
    if element.find("Password") is not None:
        s["password"] = secret(element.findtext("Password"))
    return s


@handler("netmail.smtp_set")
@checked
def smtp_set(call, rec, element):
    keep(rec, "smtp", read_smtp(element, settings(rec)["smtp"]))
    return 0


@handler("netmail.test_start")
def test_start(call):
    rec = call.recorder
    try:
        read_smtp(call.envelope.element, settings(rec)["smtp"])
    except (BadRequest, ValueError, TypeError, AttributeError):
        return rec.code("bad_param")
    with rec.lock:
        mail = rec.data.setdefault("netmail", {})
        task = mail.get("next_test", DEFAULT["next_test"])
        mail["next_test"] = task + 1
        mail.setdefault("tests", {})[str(task)] = {"polls": 0}
    return reply("SmtpTestStartResp", el("TaskID", task))


def task_of(call):
    try:
        return str(int(call.request.path.rstrip("/").rsplit("/", 1)[-1]))
    except ValueError:
        return ""


@handler("netmail.test_result")
def test_result(call):
    rec = call.recorder
    s = settings(rec)
    with rec.lock:
        tests = rec.data.get("netmail", {}).get("tests", {})
        task = tests.get(task_of(call))
        if task is None:
            return rec.code("bad_param")
        task["polls"] += 1
        done = task["polls"] > s["test_polls"]
        if done:
            del tests[task_of(call)]
    if done:
        return reply("SmtpTestResultResp", el("ProgStatus", "done") + el("TestRet", s["test_ret"]))
    # The result element is there while running too: only "done" makes it count.
    return reply("SmtpTestResultResp", el("ProgStatus", "running") + el("TestRet", 99))


@handler("netmail.test_stop")
def test_stop(call):
    rec = call.recorder
    with rec.lock:
        if rec.data.get("netmail", {}).get("tests", {}).pop(task_of(call), None) is None:
            return rec.code("bad_param")
    return 0
