"""The recorder's routing and reachability ("/nvrcgi/network/..."): static routes, the multicast group, PPPoE
with its dial state, the port-mapping mode, UPnP and manual port mapping, and the DDNS client with its state.
State "netservice" over DEFAULT below. Writes are checked element by element (names, order, words, dotted IPv4
texts, a list's "num" against its entries, Base64 passwords) and kept; what is wrong gets codes.bad_param and
nothing changes. Passwords are kept decoded: PPPoE answers its password Base64, DDNS as plain text.
"""
import base64
import binascii
import copy
import ipaddress

from . import handler
from .chnset import el, val
from .time import BadRequest, number
from .. import state as state_mod

DEFAULT = {
    "routes": {"cap": 8, "list": [{"ip": "10.10.0.0", "mask": "255.255.0.0", "gw": "192.168.1.1"}]},
    "multicast": {"addr": "239.255.1.1", "port": 50000, "ttl": 16, "ttl_min": 1, "ttl_max": 255},
    "pppoe": {"enable": False, "adapter": 1, "user": "dialer", "password": "dial-in-secret"},
    "pppoe_status": {"status": "Stop", "ip": "100.64.7.9"},
    "portmap_mode": "upnp",
    "upnp": {"enable": True, "mode": "Auto", "alias": "Recorder", "exip": "203.0.113.5",
             "maps": [{"type": "HTTP", "local": 80, "ex": 8080, "state": True},
                      {"type": "RTSP", "local": 554, "ex": 8554, "state": False}]},
    "manual": {"enable": False, "exip": "203.0.113.5", "maps": [{"type": "HTTPS", "local": 443, "ex": 8443}]},
    "ddns": {"enable": True, "user": "owner", "password": "ddns-secret", "type": "noip",
             "opt": "Oary,DynDNS,DynIP,noip,ChangeIP,easyDNS,CAMTRONICS", "domain": "recorder.example.net",
             "port": 80, "srv": "", "mac": "00:1a:2b:3c:4d:01"},
    "ddns_status": "Registered",
}
MAP_TYPES = ("HTTP", "RTSP", "HTTPS", "WEBSOCKET")
LOCAL_PORTS = {"HTTP": 80, "RTSP": 554, "HTTPS": 443, "WEBSOCKET": 8081}
DDNS_TYPES = ("Oary", "DynDNS", "DynIP", "noip", "ChangeIP", "easyDNS", "CAMTRONICS")


def settings(rec):
    return state_mod.merge(copy.deepcopy(DEFAULT), rec.data.get("netservice", {}))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("netservice", {})[part] = copy.deepcopy(value)


def expect(node, wanted):
    tags = [c.tag for c in node] if node is not None else []
    if tags != wanted:
        raise BadRequest("%s: %s" % (getattr(node, "tag", None), tags))


def flag(text):
    if text not in ("true", "false"):
        raise BadRequest(text)
    return text == "true"


def ipv4(text):
    ipaddress.IPv4Address(text or "")
    return text


def secret(text):
    try:
        return base64.b64decode(text or "", validate=True).decode("utf-8")
    except (binascii.Error, UnicodeDecodeError):
        raise BadRequest("Base64")


def reply(name, body):
    return {"xml": el(name, body)}


def checked(fn):
    """Runs a write; a malformed request gets bad_param."""
    def run(call):
        try:
            return fn(call, call.recorder, call.envelope.element)
        except (BadRequest, ValueError, TypeError, AttributeError):
            return call.recorder.code("bad_param")
    return run


@handler("netservice.routes_get")
def routes_get(call):
    r = settings(call.recorder)["routes"]
    items = "".join(el("StaticRoute", el("IPAddr", x["ip"]) + el("SubNetMask", x["mask"]) + el("Gateway", x["gw"]))
                    for x in r["list"])
    return reply("GetStaticRouteListResp", el("StaticRouteCapNum", r["cap"]) +
                 el("StaticRouteList", items, num=len(r["list"])))


@handler("netservice.routes_set")
@checked
def routes_set(call, rec, element):
    expect(element, ["StaticRouteList"])
    routes = element.find("StaticRouteList")
    if number(routes.get("num")) != len(routes) or len(routes) > settings(rec)["routes"]["cap"]:
        raise BadRequest("num")
    kept = []
    for route in routes:
        if route.tag != "StaticRoute":
            raise BadRequest(route.tag)
        expect(route, ["IPAddr", "SubNetMask", "Gateway"])
        kept.append({"ip": ipv4(route.findtext("IPAddr")), "mask": ipv4(route.findtext("SubNetMask")),
                     "gw": ipv4(route.findtext("Gateway"))})
    keep(rec, "routes", dict(settings(rec)["routes"], list=kept))
    return 0


@handler("netservice.multicast_get")
def multicast_get(call):
    m = settings(call.recorder)["multicast"]
    return reply("GetMulticastCfgResp", el("MultAddr", m["addr"]) + el("StartPort", m["port"]) +
                 el("TTL", m["ttl"], min=m["ttl_min"], max=m["ttl_max"]))


@handler("netservice.multicast_set")
@checked
def multicast_set(call, rec, element):
    m = settings(rec)["multicast"]
    expect(element, ["MultAddr", "StartPort", "TTL", "SndMode"])
    if element.findtext("SndMode") != "passive" or not ipaddress.IPv4Address(element.findtext("MultAddr")).is_multicast:
        raise BadRequest("SndMode or MultAddr")
    ttl = number(element.findtext("TTL"))
    if not m["ttl_min"] <= ttl <= m["ttl_max"]:
        raise BadRequest("TTL")
    m.update(addr=element.findtext("MultAddr"), port=number(element.findtext("StartPort")), ttl=ttl)
    keep(rec, "multicast", m)
    return 0


@handler("netservice.pppoe_get")
def pppoe_get(call):
    p = settings(call.recorder)["pppoe"]
    pwd = base64.b64encode(p["password"].encode("utf-8")).decode("ascii")
    return reply("GetPPPoeResp", el("Enable", val(p["enable"])) + el("NetAdapterID", p["adapter"]) +
                 el("Username", val(p["user"])) + el("Password", pwd))


@handler("netservice.pppoe_set")
@checked
def pppoe_set(call, rec, element):
    tags = [c.tag for c in element]
    expect(element, ["Enable", "NetAdapterID", "Username"] + (["Password"] if "Password" in tags else []))
    keep(rec, "pppoe", {"enable": flag(element.findtext("Enable")), "adapter": number(element.findtext("NetAdapterID")),
                        "user": element.findtext("Username") or "",
                        "password": secret(element.findtext("Password")) if "Password" in tags else ""})
    return 0


@handler("netservice.pppoe_status")
def pppoe_status(call):
    s = settings(call.recorder)["pppoe_status"]
    return reply("GetPPPoEStatusResp", el("Status", s["status"]) + el("IP", s["ip"]))


@handler("netservice.portmap_mode")
def portmap_mode(call):
    return reply("GetPortMapModeResp", el("Mode", settings(call.recorder)["portmap_mode"]))


def maps_xml(maps, upnp):
    items = "".join(el("Map", el("MapType", m["type"]) + el("LocalPort", m["local"]) + el("ExPort", m["ex"]) +
                       (el("State", val(m["state"])) if upnp else "")) for m in maps)
    return el("MapTypeList", items, num=len(maps))


def read_maps(element):
    maps = element.find("MapTypeList")
    if maps is None or number(maps.get("num")) != len(maps):
        raise BadRequest("MapTypeList")
    kept = []
    for m in maps:
        expect(m, ["MapType", "ExPort"])
        kind = m.findtext("MapType")
        if m.tag != "Map" or kind not in MAP_TYPES:
            raise BadRequest("Map")
        kept.append({"type": kind, "local": LOCAL_PORTS[kind], "ex": number(m.findtext("ExPort")), "state": False})
    return kept


@handler("netservice.upnp_get")
def upnp_get(call):
    u = settings(call.recorder)["upnp"]
    return reply("GetUPnPResp", el("Enable", val(u["enable"])) + el("Mode", u["mode"]) + el("Alias", val(u["alias"])) +
                 el("ExIp", u["exip"]) + maps_xml(u["maps"], True))


@handler("netservice.upnp_set")
@checked
def upnp_set(call, rec, element):
    tags = [c.tag for c in element]
    expect(element, ["Enable"] + (["Mode"] if "Mode" in tags else []) + ["Alias", "ExIp", "MapTypeList"])
    u = settings(rec)["upnp"]
    if "Mode" in tags:
        if element.findtext("Mode") not in ("Auto", "Manual"):
            raise BadRequest("Mode")
        u["mode"] = element.findtext("Mode")
    u.update(enable=flag(element.findtext("Enable")), alias=element.findtext("Alias") or "",
             exip=element.findtext("ExIp") or "", maps=read_maps(element))
    keep(rec, "upnp", u)
    return 0


@handler("netservice.manual_get")
def manual_get(call):
    m = settings(call.recorder)["manual"]
    return reply("GetManualPortMapParamResp", el("Enable", val(m["enable"])) + el("ExIp", m["exip"]) +
                 maps_xml(m["maps"], False))


@handler("netservice.manual_set")
@checked
def manual_set(call, rec, element):
    expect(element, ["Enable", "ExIp", "MapTypeList"])
    keep(rec, "manual", {"enable": flag(element.findtext("Enable")), "exip": element.findtext("ExIp") or "",
                         "maps": read_maps(element)})
    return 0


@handler("netservice.ddns_get")
def ddns_get(call):
    d = settings(call.recorder)["ddns"]
    return reply("GetDDNSResp", el("Enable", val(d["enable"])) + el("Username", val(d["user"])) +
                 el("Password", val(d["password"])) + el("DDNSType", d["type"], opt=d["opt"]) +
                 el("DomainName", val(d["domain"])) + el("Port", d["port"]) + el("SrvAddr", val(d["srv"])) +
                 el("DevMac", d["mac"]))


@handler("netservice.ddns_set")
@checked
def ddns_set(call, rec, element):
    d = settings(rec)["ddns"]
    kind = element.findtext("DDNSType")
    if kind not in DDNS_TYPES:
        raise BadRequest("DDNSType")
    tags = [c.tag for c in element]
    expect(element, ["Enable", "Username"] + (["Password"] if "Password" in tags else []) + ["DDNSType"] +
           ([] if kind == "Oary" else ["DomainName"]) + (["Port"] if kind == "easyDNS" else []) +
           (["SrvAddr"] if kind in ("easyDNS", "CAMTRONICS") else []))
    d.update(enable=flag(element.findtext("Enable")), user=element.findtext("Username") or "", type=kind,
             password=secret(element.findtext("Password")) if "Password" in tags else "")
    if kind != "Oary":
        d["domain"] = element.findtext("DomainName") or ""
    if kind == "easyDNS":
        d["port"] = number(element.findtext("Port"))
    if kind in ("easyDNS", "CAMTRONICS"):
        d["srv"] = element.findtext("SrvAddr") or ""
    keep(rec, "ddns", d)
    return 0


@handler("netservice.ddns_status")
def ddns_status(call):
    return reply("GetDDNSStatusResp", el("StatusMsg", val(settings(call.recorder)["ddns_status"])))
