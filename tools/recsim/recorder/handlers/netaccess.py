"""Further platform accesses ("/nvrcgi/network/..."): public security (settings and registration state per
platform index, and the client settings), COI, Pigeon (per platform index), Pdns and the cloud service (its
pictures kept as bytes and sent Base64). State "netaccess" over DEFAULT below; the states ("pubsec_reg",
"pigeon_status" by index, "coi_status", "pdns_status", "cloud_status") are plain words a test may set; so are the cloud pictures, as Base64 text in "Data". Every write
is checked element by element (names, order, flags, numbers, Base64 of the passwords and the key); what is wrong
gets codes.bad_param and nothing changes.
"""
import base64
import binascii
import copy

from . import handler
from .chnset import el, val
from .time import BadRequest, number
from .. import state as state_mod


def _bmp(kind, seed):
    # A small picture of its own bytes per kind, so a test sees each one arrive whole.
    return {"Type": kind, "Data": bytes((seed + i) % 256 for i in range(64))}


def _pubsec(index):
    return {"Enable": False, "ServerIp": "10.2.0.%d" % index, "ServerPort": 8080, "UserName": "公安",
            "Password": "ps@%d" % index, "KeepAlive": 30, "ID": "3402000000%02d" % index,
            "SetupAddress": "一号楼", "CivilCode": "340200", "CollectorOrg": "", "Interval": 60,
            "TransMeth": "HTTP"}


DEFAULT = {
    "pubsec": {"1": _pubsec(1), "2": _pubsec(2)},
    "pubsec_reg": {"1": "reg_success"},
    "pubsec_clt": {"ServerPort": 8090, "HttpsPort": 8443, "UserName": "client", "Password": "clt#1"},
    "coi": {"Enable": False, "ServerIP": "10.3.0.1", "ServerPort": 7000, "Url": "/coi", "DevID": "coi-0001",
            "BlackLib": "黑名单", "WhiteLib": "white"},
    "coi_status": "conn_ok",
    "pigeon": {str(i): {"Enable": False, "ServerIP": "10.4.0.%d" % i, "ServerPort": 6000 + i,
                        "UnitName": "单位%d" % i, "UnitNumber": "U%d" % i, "Username": "user%d" % i,
                        "UserNumber": "N%d" % i} for i in (1, 2)},
    "pigeon_status": {"1": "login_ok"},
    "pdns": {"Enable": True, "ServerIP": "pdns.example", "ServerPort": 443, "SN": "SN0001", "AppId": "app",
             "AppKey": "k3y/0001", "Name": "录像机"},
    "pdns_status": "ws_reg_ok",
    "cloud": {"Enable": False, "UmID": "um-0001", "Bmps": [_bmp("bmp_ios", 1), _bmp("bmp_android", 2)]},
    "cloud_status": "con_notexe",
}
PUBSEC = ("Enable", "ServerIp", "ServerPort", "UserName", "Password", "KeepAlive", "ID", "SetupAddress",
          "CivilCode", "CollectorOrg", "Interval")
COI = ("Enable", "ServerIP", "ServerPort", "Url", "DevID", "BlackLib", "WhiteLib")
PIGEON = ("PlatIndex", "Enable", "ServerIP", "ServerPort", "UnitName", "UnitNumber", "Username", "UserNumber")
PDNS = ("Enable", "ServerIP", "ServerPort", "SN", "AppId", "AppKey", "Name")
XML_HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"


def settings(rec):
    with rec.lock:
        return state_mod.merge(copy.deepcopy(DEFAULT), copy.deepcopy(rec.data.get("netaccess", {})))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("netaccess", {})[part] = copy.deepcopy(value)


def expect(node, wanted):
    got = [c.tag for c in node] if node is not None else None
    if got != list(wanted):
        raise BadRequest("%s: %s" % (getattr(node, "tag", None), got))


def flag(text):
    if text not in ("true", "false"):
        raise BadRequest(text)
    return text == "true"


def text(node, name):
    return node.findtext(name) or ""


def secret(node, name):
    return base64.b64decode(text(node, name), validate=True).decode()


def index_of(element):
    expect(element, ["PlatIndex"])
    return str(number(element.findtext("PlatIndex")))


def bad(rec):
    return rec.code("bad_param")


BAD = (BadRequest, binascii.Error, UnicodeDecodeError, ValueError)


def answer(root, body):
    return {"xml": el(root, body)}


def status(root, word):
    return answer(root, el("Status", val(word)))


# --- public security -----------------------------------------------------------

@handler("netaccess.pubsec_reg")
def pubsec_reg(call):
    try:
        index = index_of(call.envelope.element)
    except BAD:
        return bad(call.recorder)
    word = settings(call.recorder)["pubsec_reg"].get(index, "reg_fail")
    return status("GetPubSecAppRegStatusResp", word)


@handler("netaccess.pubsec_get")
def pubsec_get(call):
    try:
        index = index_of(call.envelope.element)
    except BAD:
        return bad(call.recorder)
    p = settings(call.recorder)["pubsec"].get(index)
    if p is None:
        return bad(call.recorder)
    body = (el("Enable", val(p["Enable"])) + el("ServerIp", val(p["ServerIp"])) + el("ServerPort", p["ServerPort"]) +
            el("UserName", val(p["UserName"]), max=64) +
            el("Password", base64.b64encode(p["Password"].encode()).decode(), max=32) +
            el("KeepAlive", p["KeepAlive"], min=10, max=300) + el("ID", val(p["ID"]), max=32) +
            el("SetupAddress", val(p["SetupAddress"]), max=96) + el("CivilCode", val(p["CivilCode"]), max=96) +
            el("CollectorOrg", val(p["CollectorOrg"]), max=96) +
            el("Interval", p["Interval"], support="true", min=1, max=3600) +
            el("TransMeth", val(p["TransMeth"]), opt="HTTP,HTTPS"))
    return answer("GetPubSecAppCfgResp", el("PubSecRegisterCfg", body))


@handler("netaccess.pubsec_set")
def pubsec_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, ["PlatIndex", "PubSecRegisterCfg"])
        index = str(number(element.findtext("PlatIndex")))
        cfg = element.find("PubSecRegisterCfg")
        tags = [c.tag for c in cfg]
        expect(cfg, list(PUBSEC) + (["TransMeth"] if "TransMeth" in tags else []))
        p = {name: text(cfg, name) for name in PUBSEC}
        p["Enable"] = flag(p["Enable"])
        for name in ("ServerPort", "KeepAlive", "Interval"):
            p[name] = number(p[name])
        p["Password"] = secret(cfg, "Password")
        old = settings(rec)["pubsec"].get(index, _pubsec(int(index)))
        p["TransMeth"] = cfg.findtext("TransMeth", old["TransMeth"])
        if p["TransMeth"] not in ("HTTP", "HTTPS"):
            raise BadRequest("TransMeth")
    except BAD:
        return bad(rec)
    all_ = settings(rec)["pubsec"]
    all_[index] = p
    keep(rec, "pubsec", all_)
    return 0


@handler("netaccess.pubsec_clt_get")
def pubsec_clt_get(call):
    c = settings(call.recorder)["pubsec_clt"]
    return answer("GetPubSecCltCfgResp", el("ServerPort", c["ServerPort"]) + el("HttpsPort", c["HttpsPort"]) +
                  el("UserName", val(c["UserName"])) +
                  el("Password", base64.b64encode(c["Password"].encode()).decode()))


@handler("netaccess.pubsec_clt_set")
def pubsec_clt_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        tags = [c.tag for c in element] if element is not None else []
        expect(element, ["ServerPort", "HttpsPort", "UserName"] + (["Password"] if "Password" in tags else []))
        c = settings(rec)["pubsec_clt"]
        c["ServerPort"] = number(element.findtext("ServerPort"))
        c["HttpsPort"] = number(element.findtext("HttpsPort"))
        c["UserName"] = text(element, "UserName")
        if "Password" in tags:
            c["Password"] = secret(element, "Password")
            if not c["Password"]:
                raise BadRequest("empty Password")
    except BAD:
        return bad(rec)
    keep(rec, "pubsec_clt", c)
    return 0


# --- COI, Pigeon, Pdns ---------------------------------------------------------

@handler("netaccess.coi_status")
def coi_status(call):
    return status("GetCoiAppStatusResp", settings(call.recorder)["coi_status"])


@handler("netaccess.coi_get")
def coi_get(call):
    c = settings(call.recorder)["coi"]
    body = (el("Enable", val(c["Enable"])) + el("ServerIP", val(c["ServerIP"])) +
            el("ServerPort", c["ServerPort"], min=1, max=65535) + el("Url", val(c["Url"]), max=256) +
            el("DevID", val(c["DevID"]), max=32) + el("BlackLib", val(c["BlackLib"]), support="true") +
            el("WhiteLib", val(c["WhiteLib"]), support="false"))
    return answer("GetCoiAppCfgResp", body)


@handler("netaccess.coi_set")
def coi_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, COI)
        c = {name: text(element, name) for name in COI}
        c["Enable"] = flag(c["Enable"])
        c["ServerPort"] = number(c["ServerPort"])
    except BAD:
        return bad(rec)
    keep(rec, "coi", c)
    return 0


@handler("netaccess.pigeon_status")
def pigeon_status(call):
    try:
        index = index_of(call.envelope.element)
    except BAD:
        return bad(call.recorder)
    return status("GetPigeonAppStatusResp", settings(call.recorder)["pigeon_status"].get(index, "none"))


def pigeon_xml(p):
    body = (el("Enable", val(p["Enable"])) + el("ServerIP", val(p["ServerIP"])) +
            el("ServerPort", p["ServerPort"], min=1, max=65535) + el("UnitName", val(p["UnitName"]), min=1, max=256) +
            el("UnitNumber", val(p["UnitNumber"]), max=256) + el("Username", val(p["Username"]), min=1, max=256) +
            el("UserNumber", val(p["UserNumber"]), max=256))
    return answer("GetPigeonAppCfgResp", body)


@handler("netaccess.pigeon_get")
def pigeon_get(call):
    try:
        index = index_of(call.envelope.element)
    except BAD:
        return bad(call.recorder)
    p = settings(call.recorder)["pigeon"].get(index)
    return bad(call.recorder) if p is None else pigeon_xml(p)


@handler("netaccess.pigeon_set")
def pigeon_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, PIGEON)
        p = {name: text(element, name) for name in PIGEON}
        index = str(number(p.pop("PlatIndex")))
        p["Enable"] = flag(p["Enable"])
        p["ServerPort"] = number(p["ServerPort"])
    except BAD:
        return bad(rec)
    all_ = settings(rec)["pigeon"]
    all_[index] = p
    keep(rec, "pigeon", all_)
    return 0


@handler("netaccess.pdns_status")
def pdns_status(call):
    return status("GetPdnsAppStatusResp", settings(call.recorder)["pdns_status"])


@handler("netaccess.pdns_get")
def pdns_get(call):
    p = settings(call.recorder)["pdns"]
    body = (el("Enable", val(p["Enable"])) + el("ServerIP", val(p["ServerIP"]), max=256) +
            el("ServerPort", p["ServerPort"], min=1, max=65535) + el("SN", val(p["SN"])) +
            el("AppId", val(p["AppId"]), min=1, max=64) +
            el("AppKey", base64.b64encode(p["AppKey"].encode()).decode(), min=1, max=192) +
            el("Name", val(p["Name"]), min=0, max=64))
    return answer("GetPdnsAppCfgResp", body)


@handler("netaccess.pdns_set")
def pdns_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, PDNS)
        p = {name: text(element, name) for name in PDNS}
        p["Enable"] = flag(p["Enable"])
        p["ServerPort"] = number(p["ServerPort"])
        p["AppKey"] = secret(element, "AppKey")
    except BAD:
        return bad(rec)
    keep(rec, "pdns", p)
    return 0


# --- cloud ---------------------------------------------------------------------

def picture(bmp):
    # Pictures are held as bytes; a test's state (JSON) gives them as Base64 text.
    data = bmp["Data"]
    return data if isinstance(data, bytes) else base64.b64decode(data)


@handler("netaccess.cloud_get")
def cloud_get(call):
    c = settings(call.recorder)["cloud"]
    bmps = "".join(el("Bmp", el("Type", val(b["Type"])) + el("BmpLen", len(picture(b))) +
                          el("BmpData", base64.b64encode(picture(b)).decode())) for b in c["Bmps"])
    body = (el("Enable", val(c["Enable"])) + el("UmID", val(c["UmID"])) +
            el("BmpList", bmps, num=len(c["Bmps"])))
    return answer("GetCloudCfgResp", body)


@handler("netaccess.cloud_set")
def cloud_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, ["Enable"])
        enable = flag(element.findtext("Enable"))
    except BAD:
        return bad(rec)
    with rec.lock:
        rec.data.setdefault("netaccess", {}).setdefault("cloud", {})["Enable"] = enable
    return 0


@handler("netaccess.cloud_status")
def cloud_status(call):
    return status("GetCloudStatusResp", settings(call.recorder)["cloud_status"])
