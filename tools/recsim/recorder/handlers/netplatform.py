"""How the recorder reaches management platforms ("/nvrcgi/network/..."): the Trel platform, the GB28181
application (settings and registration state per platform index), the GB28181 client and the ONVIF service.
State "netplatform" over DEFAULT below (registration states: "trel_reg", "gb_reg" by index). Every write is
checked element by element (names, order, words, flags, numbers, Base64 of the GB28181 password, the lists'
"num" against their entries); what is wrong gets codes.bad_param and nothing changes.
"""
import base64
import binascii
import copy

from . import handler
from .chnset import el, val
from .time import BadRequest, number
from .. import state as state_mod


def _gb(index):
    return {"Enable": True, "LocalPort": 5060, "DevID": "3402000000132000000%d" % index, "DevName": "录像机",
            "PlatID": "34020000002000000001", "PlatIP": "192.168.1.%d" % (100 + index), "PlatPort": 5060,
            "UserName": "gbuser", "Password": "gb@1234",
            "EncChns": [{"ID": "34020000001310000001", "Name": "大门", "EncID": 1, "ChnID": 1}],
            "EncNum": 1,
            "AlmChns": [{"ID": "34020000001340000001", "Name": "门磁", "Source": "local", "AlarmNum": 1}],
            "AlmNum": 1,
            "ReletSpan": 3600, "KplvSpan": 60, "KplvTimeOutMaxTimes": 3, "Owner": "owner",
            "CivilCode": "340200", "PoliceRgn": "3402", "SetupAddress": "一号楼", "ExtendCfg": "",
            "SecurityLev": "no", "GbOrder": "gb2016"}


DEFAULT = {
    "trel": {"Enable": False, "AddressType": "ip", "PlatAddr": "10.1.1.1", "PlatDomain": "", "PlatPort": 9000,
             "SendNatPack": True, "UUID": "uuid-0001", "Password": "trel-pass", "ReportSlaveChn": False,
             "ReportZeroChn": False},
    "trel_reg": "reg_fail",
    "gb": {"1": _gb(1), "2": _gb(2)},
    "gb_reg": {"1": "reg_success"},
    "onvif": {"Enable": True, "Auth": "digest"},
    "clt": {"GbID": "34020000001180000001", "LocalPort": 5070, "KplvSpan": 60, "KplvTimeOutMaxTimes": 3},
}
TREL = ("Enable", "AddressType", "PlatAddr", "PlatDomain", "PlatPort", "SendNatPack", "UUID", "Password",
        "ReportSlaveChn", "ReportZeroChn")
TREL_FLAGS = ("Enable", "SendNatPack", "ReportSlaveChn", "ReportZeroChn")
GB_HEAD = ("Enable", "LocalPort", "DevID", "DevName", "PlatID", "PlatIP", "PlatPort", "UserName", "Password",
           "EncChns", "AlmChns", "ReletSpan", "KplvSpan", "KplvTimeOutMaxTimes", "Owner", "CivilCode", "PoliceRgn",
           "SetupAddress", "ExtendCfg")
GB_NUMBERS = ("LocalPort", "PlatPort", "ReletSpan", "KplvSpan", "KplvTimeOutMaxTimes")
GB_TEXTS = ("DevID", "DevName", "PlatID", "PlatIP", "UserName", "Owner", "CivilCode", "PoliceRgn", "SetupAddress",
            "ExtendCfg", "GbOrder")
SECLEVS = ("no", "class_a", "class_b", "class_c")
CLT = ("GbID", "LocalPort", "KplvSpan", "KplvTimeOutMaxTimes")


def settings(rec):
    return state_mod.merge(copy.deepcopy(DEFAULT), rec.data.get("netplatform", {}))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("netplatform", {})[part] = copy.deepcopy(value)


def expect(node, wanted):
    got = [c.tag for c in node] if node is not None else None
    if got != list(wanted):
        raise BadRequest("%s: %s" % (getattr(node, "tag", None), got))


def flag(textvalue):
    if textvalue not in ("true", "false"):
        raise BadRequest(textvalue)
    return textvalue == "true"


def text(node, name):
    return node.findtext(name) or ""


def index_of(element):
    if element is None or element.find("PlatIndex") is None:
        raise BadRequest("PlatIndex")
    return str(number(element.findtext("PlatIndex")))


# --- Trel --------------------------------------------------------------------

@handler("netplatform.trel_get")
def trel_get(call):
    t = settings(call.recorder)["trel"]
    body = (el("Enable", val(t["Enable"])) + el("SendNatPack", val(t["SendNatPack"])) +
            el("AddressType", val(t["AddressType"])) + el("PlatAddr", val(t["PlatAddr"]), max=31) +
            el("PlatDomain", val(t["PlatDomain"])) + el("PlatPort", t["PlatPort"], min=1, max=65535) +
            el("UUID", val(t["UUID"]), max=63) + el("Password", val(t["Password"]), max=63) +
            el("ReportSlaveChn", val(t["ReportSlaveChn"])) + el("ReportZeroChn", val(t["ReportZeroChn"])))
    return {"xml": el("GetTrelAppCfgResp", body)}


@handler("netplatform.trel_set")
def trel_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, TREL)
        t = {name: text(element, name) for name in TREL}
        for name in TREL_FLAGS:
            t[name] = flag(t[name])
        t["PlatPort"] = number(t["PlatPort"])
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "trel", t)
    return 0


@handler("netplatform.trel_reg")
def trel_reg(call):
    return {"xml": el("GetTrelAppRegStatusResp", el("Status", val(settings(call.recorder)["trel_reg"])))}


# --- GB28181 application -----------------------------------------------------

def gb_xml(g):
    enc = "".join(el("Chn", el("ID", val(c["ID"])) + el("Name", val(c["Name"])) + el("EncID", c["EncID"]) +
                     el("ChnID", c["ChnID"])) for c in g["EncChns"])
    alm = "".join(el("Chn", el("ID", val(c["ID"])) + el("Name", val(c["Name"])) + el("Source", val(c["Source"])) +
                     el("AlarmNum", c["AlarmNum"])) for c in g["AlmChns"])
    body = (el("Enable", val(g["Enable"])) + el("LocalPort", g["LocalPort"]) +
            el("DevID", val(g["DevID"]), max=20) + el("DevName", val(g["DevName"]), max=64) +
            el("PlatID", val(g["PlatID"]), max=20) + el("PlatIP", val(g["PlatIP"])) +
            el("PlatPort", g["PlatPort"]) + el("UserName", val(g["UserName"]), max=64) +
            el("Password", base64.b64encode(g["Password"].encode()).decode(), max=32) +
            el("EncChns", enc, num=g["EncNum"], min=0, max=260) + el("AlmChns", alm, num=g["AlmNum"], max=256) +
            el("ReletSpan", g["ReletSpan"], min=60, max=86400) + el("KplvSpan", g["KplvSpan"], min=5, max=255) +
            el("KplvTimeOutMaxTimes", g["KplvTimeOutMaxTimes"], min=1, max=255) +
            el("Owner", val(g["Owner"]), max=768) + el("CivilCode", val(g["CivilCode"]), max=256) +
            el("PoliceRgn", val(g["PoliceRgn"]), max=256) + el("SetupAddress", val(g["SetupAddress"]), max=768) +
            el("ExtendCfg", val(g["ExtendCfg"]), max=1023, opt="ext1,ext2"))
    if g.get("SecurityLev") is not None:
        body += el("SecurityLev", val(g["SecurityLev"]), support="true", opt=",".join(SECLEVS))
    body += el("GbOrder", val(g["GbOrder"]), opt="gb2016,gb2022")
    return el("GetGb28181AppCfgResp", body)


def read_list(node, fields, numbers, limit):
    num = number(node.get("num"))
    entries = list(node)
    if list(node.attrib) != ["num"] or len(entries) != min(max(num, 0), limit):
        raise BadRequest("%s num %s with %d" % (node.tag, num, len(entries)))
    out = []
    for chn in entries:
        if chn.tag != "Chn":
            raise BadRequest(chn.tag)
        expect(chn, fields)
        entry = {name: text(chn, name) for name in fields}
        for name in numbers:
            entry[name] = number(entry[name])
        out.append(entry)
    return num, out


@handler("netplatform.gb_get")
def gb_get(call):
    rec = call.recorder
    try:
        expect(call.envelope.element, ["PlatIndex"])
        index = index_of(call.envelope.element)
    except BadRequest:
        return rec.code("bad_param")
    gb = settings(rec)["gb"]
    if index not in gb:
        return rec.code("bad_param")
    return {"xml": gb_xml(gb[index])}


@handler("netplatform.gb_set")
def gb_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, ["PlatIndex", "Cfg"])
        index = index_of(element)
        cfg = element.find("Cfg")
        tags = [c.tag for c in cfg]
        wanted = list(GB_HEAD) + (["SecurityLev"] if "SecurityLev" in tags else []) + ["GbOrder"]
        expect(cfg, wanted)
        g = {name: text(cfg, name) for name in GB_TEXTS}
        for name in GB_NUMBERS:
            g[name] = number(cfg.findtext(name))
        g["Enable"] = flag(cfg.findtext("Enable"))
        g["Password"] = base64.b64decode(text(cfg, "Password"), validate=True).decode()
        g["EncNum"], g["EncChns"] = read_list(cfg.find("EncChns"), ("ID", "Name", "EncID", "ChnID"),
                                              ("EncID", "ChnID"), 260)
        g["AlmNum"], g["AlmChns"] = read_list(cfg.find("AlmChns"), ("ID", "Name", "Source", "AlarmNum"),
                                              ("AlarmNum",), 256)
        g["SecurityLev"] = cfg.findtext("SecurityLev")
        if g["SecurityLev"] is not None and g["SecurityLev"] not in SECLEVS:
            raise BadRequest("SecurityLev")
    except (BadRequest, binascii.Error, UnicodeDecodeError, ValueError):
        return rec.code("bad_param")
    gb = settings(rec)["gb"]
    gb[index] = g
    keep(rec, "gb", gb)
    return 0


@handler("netplatform.gb_reg")
def gb_reg(call):
    rec = call.recorder
    try:
        expect(call.envelope.element, ["PlatIndex"])
        index = index_of(call.envelope.element)
    except BadRequest:
        return rec.code("bad_param")
    status = settings(rec)["gb_reg"].get(index, "reg_fail")
    return {"xml": el("GetGb28181AppRegStatusResp", el("Status", val(status)))}


# --- ONVIF and the GB28181 client --------------------------------------------

@handler("netplatform.onvif_get")
def onvif_get(call):
    o = settings(call.recorder)["onvif"]
    return {"xml": el("GetOnvifAppCfgResp", el("Enable", val(o["Enable"])) +
                      el("Url", "http://%s/onvif/device_service" % call.recorder.data.get("host", "127.0.0.1")) +
                      el("Auth", val(o["Auth"])))}


@handler("netplatform.onvif_set")
def onvif_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        tags = [c.tag for c in element] if element is not None else []
        expect(element, ["Enable"] + (["Auth"] if "Auth" in tags else []))
        o = settings(rec)["onvif"]
        o["Enable"] = flag(element.findtext("Enable"))
        if "Auth" in tags:
            if element.findtext("Auth") not in ("none", "digest"):
                raise BadRequest("Auth")
            o["Auth"] = element.findtext("Auth")
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "onvif", o)
    return 0


@handler("netplatform.clt_get")
def clt_get(call):
    c = settings(call.recorder)["clt"]
    return {"xml": el("GetGb28181CltCfgResp", el("GbID", val(c["GbID"]), min=20, max=20) +
                      el("LocalPort", c["LocalPort"]) + el("KplvSpan", c["KplvSpan"], min=5, max=255) +
                      el("KplvTimeOutMaxTimes", c["KplvTimeOutMaxTimes"], min=1, max=255))}


@handler("netplatform.clt_set")
def clt_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, CLT)
        c = {"GbID": text(element, "GbID")}
        for name in CLT[1:]:
            c[name] = number(element.findtext(name))
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "clt", c)
    return 0
