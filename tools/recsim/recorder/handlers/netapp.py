"""The recorder's position fix ("/nvrcgi/network/GetGpsInfo") and its SNMP agent ("/nvrcgi/network/GetSnmpParam", "SetSnmpParam"): version, communities, ports,
trap destination and the two SNMPv3 users. A write must hold its elements in the recorder's order; the v3
users come only with "snmp_v3", and then both. State "netapp" over DEFAULT below.
"""
import copy

from . import handler
from .chnset import el, val
from .time import BadRequest, number
from .. import state as state_mod

V3_USER = {"user": "", "auth": "md5", "auth_pass": "", "priv": "des", "priv_pass": ""}
DEFAULT = {
    "gps": {"sat": 9, "available": True, "time": "2026-12-17T08:30:05", "lat": 31.230416, "lon": 121.473701,
            "dir": 87.5, "alt": 12.25, "speed": 36.75},
    "snmp": {
        "enable": False, "ver": "snmp_v1v2", "read": "public", "write": "private", "port": 161,
        "trap_addr": "192.0.2.50", "trap_port": 162, "trap_name": "trapcomm", "puid": "recorder-01",
        "read_user": dict(V3_USER, user="reader", auth_pass="Rd-auth-Secret", priv_pass="Rd-priv-Secret"),
        "write_user": dict(V3_USER, user="writer", auth="sha", auth_pass="Wr-auth-Secret", priv="aes",
                           priv_pass="Wr-priv-Secret"),
    },
}
SNMP_ORDER = ["SnmpEnable", "SnmpVer", "ReadUnionName", "WriteUnionName", "SnmpPort", "TrapAddr", "TrapPort",
              "TrapName", "PuId"]
USER_ORDER = ["UserName", "AuthenType", "AuthentPass", "KeyAlgType", "PrivateKeyPass"]


def settings(rec):
    return state_mod.merge(copy.deepcopy(DEFAULT), rec.data.get("netapp", {}))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("netapp", {})[part] = copy.deepcopy(value)


def tags(node):
    return [c.tag for c in node] if node is not None else []


def flag(text):
    if text not in ("true", "false"):
        raise BadRequest(text)
    return text == "true"


def user_xml(u):
    return (el("UserName", val(u["user"]), min=1, max=32) + el("AuthenType", u["auth"], opt="md5,sha") +
            el("AuthentPass", val(u["auth_pass"]), min=8, max=32) + el("KeyAlgType", u["priv"], opt="des,aes") +
            el("PrivateKeyPass", val(u["priv_pass"]), min=8, max=32))


@handler("netapp.gps")
def gps(call):
    g = settings(call.recorder)["gps"]
    body = (el("SATNum", g["sat"]) + el("Available", val(g["available"])) + el("Time", val(g["time"])) +
            el("Latitude", g["lat"]) + el("Longitude", g["lon"]) + el("Direction", g["dir"]) +
            el("Altitude", g["alt"]) + el("Speed", g["speed"]))
    return {"xml": el("GetGpsInfoResp", body)}


@handler("netapp.snmp_get")
def snmp_get(call):
    s = settings(call.recorder)["snmp"]
    body = (el("SnmpEnable", val(s["enable"])) + el("SnmpVer", s["ver"], opt="snmp_v1v2,snmp_v3") +
            el("ReadUnionName", val(s["read"]), min=1, max=32) + el("WriteUnionName", val(s["write"]), min=1, max=32) +
            el("SnmpPort", s["port"], min=1, max=65535) + el("TrapAddr", val(s["trap_addr"])) +
            el("TrapPort", s["trap_port"], min=1, max=65535) + el("TrapName", val(s["trap_name"]), min=1, max=32) +
            el("PuId", val(s["puid"])) +
            el("Snmp3", el("ReadParam", user_xml(s["read_user"])) + el("WriteParam", user_xml(s["write_user"]))))
    return {"xml": el("GetSnmpParamResp", body)}


def read_user(node, old):
    if tags(node) != [t for t in USER_ORDER if t in tags(node)] or \
            {"UserName", "AuthentPass", "PrivateKeyPass"} - set(tags(node)):
        raise BadRequest(str(tags(node)))
    u = dict(old, user=node.findtext("UserName") or "", auth_pass=node.findtext("AuthentPass") or "",
             priv_pass=node.findtext("PrivateKeyPass") or "")
    if node.find("AuthenType") is not None:
        u["auth"] = node.findtext("AuthenType")
        if u["auth"] not in ("md5", "sha"):
            raise BadRequest(u["auth"])
    if node.find("KeyAlgType") is not None:
        u["priv"] = node.findtext("KeyAlgType")
        if u["priv"] not in ("des", "aes"):
            raise BadRequest(u["priv"])
    return u


@handler("netapp.snmp_set")
def snmp_set(call):
    rec, element = call.recorder, call.envelope.element
    s = settings(rec)["snmp"]
    try:
        got = tags(element)
        ver = element.findtext("SnmpVer")
        wanted = [t for t in SNMP_ORDER if t != "SnmpVer" or ver is not None]
        if ver == "snmp_v3":
            wanted.append("Snmp3")
        if got != wanted or ver not in (None, "snmp_v1v2", "snmp_v3"):
            raise BadRequest(str(got))
        if ver == "snmp_v3" and tags(element.find("Snmp3")) != ["ReadParam", "WriteParam"]:
            raise BadRequest("Snmp3")
        port, trap_port = number(element.findtext("SnmpPort")), number(element.findtext("TrapPort"))
        if not (1 <= port <= 65535 and 1 <= trap_port <= 65535):
            raise BadRequest("ports")
        new = dict(s, enable=flag(element.findtext("SnmpEnable")), read=element.findtext("ReadUnionName") or "",
                   write=element.findtext("WriteUnionName") or "", port=port, trap_port=trap_port,
                   trap_addr=element.findtext("TrapAddr") or "", trap_name=element.findtext("TrapName") or "",
                   puid=element.findtext("PuId") or "")
        if ver is not None:
            new["ver"] = ver
        if ver == "snmp_v3":
            new["read_user"] = read_user(element.find("Snmp3/ReadParam"), s["read_user"])
            new["write_user"] = read_user(element.find("Snmp3/WriteParam"), s["write_user"])
    except (BadRequest, TypeError, ValueError):
        return rec.code("bad_param")
    keep(rec, "snmp", new)
    return 0
