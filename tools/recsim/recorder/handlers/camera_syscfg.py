"""Camera settings of the whole device: time zone and time, the network interface, the record
schedule and the snapshot picture settings. What the camera holds is the state's "camera"
section ("timezone", "time", "tcpip", "recschedule", "snappic") over SETTINGS below; a "v4" or
"v6" of "tcpip" that is null is left out of the answer. Writes are checked and kept."""
import copy
import ipaddress

from . import handler
from .. import state as state_mod

SETTINGS = {
    "timezone": "+08:00",
    "time": "2014-08-08T09:51:12",
    "tcpip": {"mac": "00:11:22:aa:bb:cc", "mtu": 1500,
              "v4": {"addresstype": "static", "autodns": False, "ipaddress": "192.168.1.10",
                     "subnetmask": "255.255.255.0", "defaultgateway": "192.168.1.1", "multicast": "239.1.1.10",
                     "dnsserver1": "192.168.1.1", "dnsserver2": "8.8.8.8"},
              "v6": {"ipmode": "auto", "autodns": True, "ipaddress": "fe80::211:22ff:feaa:bbcc",
                     "subnetmask": "64", "defaultgateway": "", "multicast": "",
                     "dnsserver1": "2001:db8::53", "dnsserver2": ""}},
    "recschedule": {"enabled": True, "preparetime": "5", "delaytime": "30", "rectype": "main", "esps": "ps"},
    "snappic": {"type": "jpeg", "resolution": "1920*1080", "quality": "high"},
}


def settings(rec):
    cam = {k: v for k, v in rec.data.get("camera", {}).items() if k in SETTINGS}
    return state_mod.merge(copy.deepcopy(SETTINGS), cam)


@handler("camera_syscfg.info")
def info(call):
    return {"cfg": settings(call.recorder)}


def v4_address(text):
    ipaddress.IPv4Address(text)
    return text


@handler("camera_syscfg.set_tcpip")
def set_tcpip(call):
    env, rec = call.envelope, call.recorder
    v4 = env.element.find("v4") if env.element is not None else None
    try:
        if v4 is None or [c.tag for c in v4] != ["ipaddress", "subnetmask", "defaultgateway", "autodns",
                                                  "addresstype", "dnsserver1", "dnsserver2", "multicast"]:
            raise ValueError("v4")
        if v4.findtext("addresstype") not in ("static", "dynamic") or \
                v4.findtext("autodns") not in ("true", "false"):
            raise ValueError("v4 words")
        change = {k: v4_address(v4.findtext(k)) for k in ("ipaddress", "subnetmask", "defaultgateway",
                                                          "dnsserver1", "dnsserver2")}
        change.update(addresstype=v4.findtext("addresstype"), autodns=v4.findtext("autodns") == "true",
                      multicast=v4.findtext("multicast") or "")
        mtu = int(env.text("mtu"))
        mac = env.text("mac") or ""
    except (ValueError, TypeError):
        return rec.code("bad_param")
    rec.update({"camera": {"tcpip": {"mtu": mtu, "mac": mac, "v4": change}}})
    return 0


@handler("camera_syscfg.set_snappic")
def set_snappic(call):
    env, rec = call.envelope, call.recorder
    names = [c.tag for c in env.element] if env.element is not None else []
    if names != ["type", "resolution", "quality"]:
        return rec.code("bad_param")
    rec.update({"camera": {"snappic": {n: env.text(n) or "" for n in names}}})
    return 0
