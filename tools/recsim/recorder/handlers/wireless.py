"""The recorder's wireless links ("/nvrcgi/network/Wifi/..." and ".../Mobile/..."): the Wi-Fi switch and mode, the
access point's three bands, addresses, probe, MAC white list and security table, the Wi-Fi status of the current
mode, and the mobile connection's state and settings per SIM card. State "wireless" over DEFAULT below. Writes are
checked element by element (names, order, words, Base64 keys, the white list's "num" against its entries) and
kept; what is wrong gets codes.bad_param and nothing changes. Band keys are kept decoded and answered Base64.
"""
import base64
import copy

from . import handler
from .chnset import el, val
from .netservice import checked, flag, reply, secret
from .time import BadRequest, number
from .. import state as state_mod

SECURE = ("null", "wep", "wpa-personal", "wpa2_personal", "wpa2_personal_mixed")
ENCRYPT = ("AES", "TKIP_AES")
SCAN = ("auto", "2g", "3g", "4g", "5g", "5g_sa", "5g_nsa")
BANDS = ("DualFrequency", "Frequency2_4g", "Frequency5g")


def _band(ssid, key, enable):
    return {"support": True, "enable": enable, "ssid": ssid, "secure": "wpa2_personal", "encrypt": "AES",
            "key": key, "broadcast": True}


DEFAULT = {
    "enable": True,
    "mode": "ap",
    "ap": {"bands": {"DualFrequency": _band("Recorder-Dual", "dual-band-key", False),
                     "Frequency2_4g": _band("Recorder-2G", "w1fi-2g-Key", True),
                     "Frequency5g": _band("Recorder-5G", "w1fi-5g-Key", True)},
           "mutex": True, "ip": "192.168.100.1", "mask": "255.255.255.0", "start": "192.168.100.10",
           "end": "192.168.100.99", "probe": False, "pubsec1": True, "pubsec2": False, "ftp": False,
           "white_enable": False, "white_max": 64, "white": ["001a2b3c4d5e"]},
    "station": {"ssid": "Office-Net", "ip": "10.0.8.23"},
    "devices": [{"name": "phone-1", "ip": "192.168.100.11", "time": 360},
                {"name": "tablet", "ip": "192.168.100.12", "time": 42}],
    "mobile": {"1": {"sim": "insert", "operator": "Demo Mobile", "net": "4g", "connect": True, "signal": -71,
                     "ip": "10.64.1.7", "dns": "10.64.0.1", "imei": "356938035643809",
                     "data": True, "nty": False, "scan": "auto"},
               "2": {"sim": "uninsert", "operator": "", "net": "unknown", "connect": False, "signal": 0,
                     "ip": "", "dns": "", "imei": "356938035643817", "data": False, "nty": False, "scan": "4g"}},
}


def settings(rec):
    return state_mod.merge(copy.deepcopy(DEFAULT), rec.data.get("wireless", {}))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("wireless", {})[part] = copy.deepcopy(value)


def expect(node, wanted):
    tags = [c.tag for c in node] if node is not None else []
    if tags != wanted:
        raise BadRequest("%s: %s" % (getattr(node, "tag", None), tags))


def word(text, words):
    if text not in words:
        raise BadRequest(text)
    return text


def sim_card(element):
    if element is None or element.find("SimCardId") is None:
        raise BadRequest("SimCardId")
    return str(number(element.findtext("SimCardId")))


@handler("wireless.enable_get")
def enable_get(call):
    return reply("GetNetWifiEnableResp", el("Enable", val(settings(call.recorder)["enable"])))


@handler("wireless.enable_set")
@checked
def enable_set(call, rec, element):
    expect(element, ["Enable"])
    keep(rec, "enable", flag(element.findtext("Enable")))
    return 0


@handler("wireless.mode_get")
def mode_get(call):
    return reply("GetNetWifiModeResp", el("Mode", settings(call.recorder)["mode"]))


@handler("wireless.mode_set")
@checked
def mode_set(call, rec, element):
    expect(element, ["Mode"])
    keep(rec, "mode", word(element.findtext("Mode"), ("ap", "station")))
    return 0


def band_xml(name, b):
    return el(name, el("Enable", val(b["enable"])) + el("SSID", val(b["ssid"])) +
              el("SecureType", b["secure"], opt=",".join(SECURE)) + el("EncryptType", b["encrypt"], opt=",".join(ENCRYPT)) +
              el("Password", base64.b64encode(b["key"].encode("utf-8")).decode("ascii")) +
              el("SSIDBroadCast", val(b["broadcast"])), support=val(b["support"]))


@handler("wireless.ap_get")
def ap_get(call):
    a = settings(call.recorder)["ap"]
    body = band_xml("DualFrequency", a["bands"]["DualFrequency"]) + el("Mutex", val(a["mutex"]))
    body += band_xml("Frequency2_4g", a["bands"]["Frequency2_4g"]) + band_xml("Frequency5g", a["bands"]["Frequency5g"])
    body += (el("IPAddr", a["ip"], modify="false") + el("SubnetMask", a["mask"], modify="true") +
             el("DhcpPoolStart", a["start"], modify="true") + el("DhcpPoolEnd", a["end"], modify="true"))
    body += el("WifiProbe", val(a["probe"]), support="true")
    body += el("WifiProbeUpload", el("Pubsec1", val(a["pubsec1"])) + el("Pubsec2", val(a["pubsec2"])) +
               el("Ftp", val(a["ftp"])), opt="pubsec1,pubsec2,ftp")
    white = "".join(el("WhiteInfo", el("Mac", val(m))) for m in a["white"])
    body += el("MacWhiteFilter", el("Enable", val(a["white_enable"])) +
               el("WhiteList", white, max=a["white_max"], num=len(a["white"])), support="true")
    caps = "".join(el("SecureCap", el("Encrypt", None, opt=e), type=s)
                   for s, e in (("null", ""), ("wep", ""), ("wpa2_personal", "AES"), ("wpa2_personal_mixed", "TKIP_AES")))
    body += el("SecureCapList", caps, opt="null,wep,wpa2_personal,wpa2_personal_mixed")
    return reply("GetNetWifiAPModeCfgResp", body)


def read_band(node, old):
    tags = [c.tag for c in node]
    expect(node, ["Enable", "SSID"] + [t for t in ("SecureType", "EncryptType") if t in tags] +
           ["Password", "SSIDBroadCast"])
    b = dict(old, enable=flag(node.findtext("Enable")), ssid=node.findtext("SSID") or "",
             key=secret(node.findtext("Password")), broadcast=flag(node.findtext("SSIDBroadCast")))
    if "SecureType" in tags:
        b["secure"] = word(node.findtext("SecureType"), SECURE)
    if "EncryptType" in tags:
        b["encrypt"] = word(node.findtext("EncryptType"), ENCRYPT)
    return b


@handler("wireless.ap_set")
@checked
def ap_set(call, rec, element):
    a = settings(rec)["ap"]
    expect(element, list(BANDS) + ["IPAddr", "SubnetMask", "DhcpPoolStart", "DhcpPoolEnd", "WifiProbe",
                                   "WifiProbeUpload", "MacWhiteFilter"])
    bands = {name: read_band(element.find(name), a["bands"][name]) for name in BANDS}
    upload = element.find("WifiProbeUpload")
    expect(upload, ["Pubsec1", "Pubsec2", "Ftp"])
    white = element.find("MacWhiteFilter")
    expect(white, ["Enable", "WhiteList"])
    lst = white.find("WhiteList")
    if number(lst.get("num")) != len(lst) or len(lst) > 64:
        raise BadRequest("WhiteList")
    macs = []
    for info in lst:
        if info.tag != "WhiteInfo":
            raise BadRequest(info.tag)
        expect(info, ["Mac"])
        macs.append(info.findtext("Mac") or "")
    a.update(bands=bands, ip=element.findtext("IPAddr") or "", mask=element.findtext("SubnetMask") or "",
             start=element.findtext("DhcpPoolStart") or "", end=element.findtext("DhcpPoolEnd") or "",
             probe=flag(element.findtext("WifiProbe")), pubsec1=flag(upload.findtext("Pubsec1")),
             pubsec2=flag(upload.findtext("Pubsec2")), ftp=flag(upload.findtext("Ftp")),
             white_enable=flag(white.findtext("Enable")), white=macs)
    keep(rec, "ap", a)
    return 0


@handler("wireless.status")
def status(call):
    s = settings(call.recorder)
    body = el("Enable", val(s["enable"])) + el("Mode", s["mode"])
    if s["mode"] == "station":
        body += el("WalnModeStatus", el("SSID", val(s["station"]["ssid"])) + el("IPAddr", s["station"]["ip"]))
    else:
        devs = "".join(el("ConDevInfo", el("DevName", val(d["name"])) + el("IPAddr", d["ip"]) + el("ConTime", d["time"]))
                       for d in s["devices"])
        body += el("ApModeStatus", el("ConDevInfoList", devs, num=len(s["devices"])), support="true")
    return reply("GetNetWifiStatusResp", body)


def mobile_of(rec, element):
    sim = sim_card(element)
    m = settings(rec)["mobile"]
    if sim not in m:
        raise BadRequest("SimCardId")
    return sim, m


@handler("wireless.mobile_status")
def mobile_status(call):
    try:
        expect(call.envelope.element, ["SimCardId"])
        sim, m = mobile_of(call.recorder, call.envelope.element)
    except BadRequest:
        return call.recorder.code("bad_param")
    c = m[sim]
    return reply("GetMobileNetworkStatusResp", el("SimStatus", c["sim"]) + el("NetOperators", val(c["operator"])) +
                 el("NetModeType", c["net"]) + el("Connect", val(c["connect"])) + el("Signal", c["signal"]) +
                 el("IpAddr", c["ip"]) + el("DnsAddr", c["dns"]) + el("IMEI", c["imei"]))


@handler("wireless.mobile_get")
def mobile_get(call):
    try:
        expect(call.envelope.element, ["SimCardId"])
        sim, m = mobile_of(call.recorder, call.envelope.element)
    except BadRequest:
        return call.recorder.code("bad_param")
    c = m[sim]
    return reply("GetMobileNetworkCfgResp", el("DataSrvEnable", val(c["data"])) +
                 el("NtyIpcNet", val(c["nty"]), support="true") +
                 el("MobileNetScanMode", c["scan"], support="true", opt=",".join(SCAN)))


@handler("wireless.mobile_set")
@checked
def mobile_set(call, rec, element):
    tags = [c.tag for c in element]
    expect(element, ["SimCardId", "DataSrvEnable", "NtyIpcNet"] +
           (["MobileNetScanMode"] if "MobileNetScanMode" in tags else []))
    sim, m = mobile_of(rec, element)
    c = m[sim]
    c.update(data=flag(element.findtext("DataSrvEnable")), nty=flag(element.findtext("NtyIpcNet")))
    if "MobileNetScanMode" in tags:
        c["scan"] = word(element.findtext("MobileNetScanMode"), SCAN)
    keep(rec, "mobile", m)
    return 0
