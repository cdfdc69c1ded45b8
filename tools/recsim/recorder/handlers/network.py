"""The recorder's wired network settings and its Bluetooth link ("/nvrcgi/network/..."): the Ethernet working
mode, the ports ("GetTcpIp"/"SetTcpIp"), the bonded port, one extra address, the service ports, the Bluetooth
switch and name, a scan that finds its devices over a few polls, and the paired list (connect puts a device at
the index asked for and makes it the current one, move up swaps it with the one before, disconnect drops the
link of the current one, delete removes it).
State "network" over DEFAULT below. Every write is checked element by element (names, order, words, dotted
IPv4 texts, the list's "num" against its entries); what is wrong gets codes.bad_param and nothing changes.
"""
import copy
import ipaddress
from xml.sax.saxutils import quoteattr

from . import handler
from .chnset import el, val
from .time import BadRequest, number
from .. import state as state_mod


def _port(pid, name, ip, mac):
    return {"id": pid, "name": name, "routersup": True, "link": "link",
            "v4": {"type": "static", "ip": ip, "mask": "255.255.255.0", "gw": "192.168.1.1", "autodns": False,
                   "dns1": "192.168.1.1", "dns2": "8.8.8.8"},
            "v6": {"support": True, "mode": "auto", "ip": "", "prefix": 64, "gw": "", "autodns": True,
                   "dns1": "", "dns2": ""},
            "mac": mac, "speed": "auto", "speed_opt": "auto,10M,100M,1000M", "actual": "1000M",
            "cap": {"eth": False, "dns": False, "gw": False}, "duplex": True}


DEFAULT = {
    "mode": {"mode": "multiaddr", "opt": "multiaddr,faulttol,loadbal", "route": 1},
    "ports": [_port(1, "eth0", "192.168.1.20", "00:1a:2b:3c:4d:01"),
              _port(2, "eth1", "192.168.1.21", "00:1a:2b:3c:4d:02")],
    "bond": _port(0, "bond0", "192.168.1.30", "00:1a:2b:3c:4d:03"),
    "extip": {"ip": "192.168.2.10", "mask": "255.255.255.0"},
    "proto": {"HttpPort": 80, "RtspPort": 554, "NcpPort": 1730, "HttpsPort": 443, "WebsocketPort": 8081},
    "bt": {"enable": True, "name": "Recorder-BT", "current": 1, "link": 2,
           "paired": [{"name": "Headset", "address": "00:1B:66:AA:00:01"}],
           "found": [{"name": "Speaker", "address": "00:1B:66:AA:00:02"},
                     {"name": "Keyboard", "address": "00:1B:66:AA:00:03"},
                     {"name": "Phone", "address": "00:1B:66:AA:00:04"}],
           "scan": None},
}
MODES = ("multiaddr", "faulttol", "loadbal")
SPEEDS = ("auto", "10M", "100M", "1000M")
PROTO = ("HttpPort", "RtspPort", "NcpPort", "HttpsPort", "WebsocketPort")


def settings(rec):
    return state_mod.merge(copy.deepcopy(DEFAULT), rec.data.get("network", {}))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("network", {})[part] = copy.deepcopy(value)


def names(node):
    return [c.tag for c in node] if node is not None else []


def expect(node, wanted):
    if names(node) != wanted:
        raise BadRequest("%s: %s" % (getattr(node, "tag", None), names(node)))


def text(node, name):
    return node.findtext(name) or ""


def flag(textvalue):
    if textvalue not in ("true", "false"):
        raise BadRequest(textvalue)
    return textvalue == "true"


def ipv4(textvalue):
    ipaddress.IPv4Address(textvalue or "")  # ValueError when it is no dotted address
    return textvalue


# --- the port element ------------------------------------------------------

def port_xml(p, with_id):
    v4 = p["v4"]
    body = el("V4", el("AddressType", "dynamic" if v4["type"] == "dynamic" else "static") +
              el("IPAddr", v4["ip"]) + el("SubnetMask", v4["mask"]) + el("DefaultGateway", v4["gw"]) +
              el("AutoDns", val(v4["autodns"])) + el("FirstDns", v4["dns1"]) + el("SecondDns", v4["dns2"]))
    v6 = p["v6"]
    body += el("V6", el("AddrMode", v6["mode"]) + el("IPAddr", val(v6["ip"])) + el("NetworkPrefix", v6["prefix"]) +
               el("DefaultGateway", val(v6["gw"])) + el("AutoDns", val(v6["autodns"])) +
               el("FirstDns", val(v6["dns1"])) + el("SecondDns", val(v6["dns2"])), support=val(v6["support"]))
    body = el("Link", p["link"]) + body + el("Mac", p["mac"]) + el("Speed", p["speed"], opt=p["speed_opt"]) + \
        el("ActualSpeed", p["actual"]) + \
        el("Cap", el("EthReadOnly", val(p["cap"]["eth"])) + el("DNSReadOnly", val(p["cap"]["dns"])) +
           el("GateWayReadOnly", val(p["cap"]["gw"])))
    attrs = {"name": p["name"], "routersup": val(p["routersup"])}
    if with_id:
        body += el("Duplex", val(p["duplex"]))
        attrs = dict(id=p["id"], **attrs)
    # "name" is an attribute here, which el() cannot take by keyword
    return "<NetIf%s>%s</NetIf>" % ("".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in attrs.items()), body)


def read_port(node, p):
    """A port element as the SDK writes it, into a copy of the port p."""
    p = copy.deepcopy(p)
    tags = names(node)
    rest = tags[1:]
    if not tags or tags[0] != "V4" or rest != [t for t in ("V6", "Speed", "ActualSpeed") if t in rest]:
        raise BadRequest(str(tags))
    v4node, v4 = node.find("V4"), p["v4"]
    kind = v4node.findtext("AddressType")
    wanted = ["AddressType"] + (["IPAddr", "SubnetMask", "DefaultGateway"] if kind == "static" else []) + ["AutoDns"]
    if kind not in ("static", "dynamic"):
        raise BadRequest("AddressType")
    autodns = flag(v4node.findtext("AutoDns"))
    expect(v4node, wanted + ([] if autodns else ["FirstDns", "SecondDns"]))
    v4.update(type=kind, autodns=autodns)
    if kind == "static":
        v4.update(ip=ipv4(text(v4node, "IPAddr")), mask=ipv4(text(v4node, "SubnetMask")),
                  gw=ipv4(text(v4node, "DefaultGateway")))
    if not autodns:
        v4.update(dns1=ipv4(text(v4node, "FirstDns")), dns2=ipv4(text(v4node, "SecondDns")))
    v6node = node.find("V6")
    if v6node is not None:
        v6, mode = p["v6"], v6node.findtext("AddrMode")
        if mode not in ("auto", "manual", "route"):
            raise BadRequest("AddrMode")
        autodns = flag(v6node.findtext("AutoDns"))
        expect(v6node, ["AddrMode"] + (["IPAddr", "NetworkPrefix", "DefaultGateway"] if mode == "manual" else []) +
               ["AutoDns"] + ([] if autodns else ["FirstDns", "SecondDns"]))
        v6.update(support=True, mode=mode, autodns=autodns)
        if mode == "manual":
            v6.update(ip=text(v6node, "IPAddr"), prefix=number(v6node.findtext("NetworkPrefix")),
                      gw=text(v6node, "DefaultGateway"))
            ipaddress.IPv6Address(v6["gw"])
        if not autodns:
            v6.update(dns1=text(v6node, "FirstDns"), dns2=text(v6node, "SecondDns"))
    for tag, key in (("Speed", "speed"), ("ActualSpeed", "actual")):
        if node.find(tag) is not None:
            if node.findtext(tag) not in SPEEDS:
                raise BadRequest(tag)
            p[key] = node.findtext(tag)
    return p


# --- Ethernet --------------------------------------------------------------

@handler("network.mode_get")
def mode_get(call):
    m = settings(call.recorder)["mode"]
    return {"xml": el("GetNetWorkModeResp", el("Mode", m["mode"], opt=m["opt"]) + el("DefaultRouteEthID", m["route"]))}


@handler("network.mode_set")
def mode_set(call):
    rec, element = call.recorder, call.envelope.element
    m = settings(rec)["mode"]
    try:
        mode = element.findtext("Mode") if element is not None else None
        if mode not in MODES:
            raise BadRequest("Mode")
        expect(element, ["Mode", "DefaultRouteEthID"] if mode == "multiaddr" else ["Mode"])
        if mode == "multiaddr":
            m["route"] = number(element.findtext("DefaultRouteEthID"))
    except BadRequest:
        return rec.code("bad_param")
    m["mode"] = mode
    keep(rec, "mode", m)
    return 0


@handler("network.tcpip_get")
def tcpip_get(call):
    ports = settings(call.recorder)["ports"]
    return {"xml": el("GetTcpIpResp", el("NetIfList", "".join(port_xml(p, True) for p in ports), num=len(ports)))}


@handler("network.tcpip_set")
def tcpip_set(call):
    rec, element = call.recorder, call.envelope.element
    ports = settings(rec)["ports"]
    try:
        expect(element, ["NetIfList"])
        entries = element.find("NetIfList")
        if number(entries.get("num")) != len(entries) or any(c.tag != "NetIf" for c in entries):
            raise BadRequest("num")
        by_id = {p["id"]: i for i, p in enumerate(ports)}
        for node in entries:
            pid = number(node.get("id"))
            if pid not in by_id:
                raise BadRequest("id %s" % pid)
            ports[by_id[pid]] = read_port(node, ports[by_id[pid]])
    except (BadRequest, ValueError, TypeError, AttributeError):
        return rec.code("bad_param")
    keep(rec, "ports", ports)
    return 0


def bond_mode(element):
    if element is None or element.findtext("NetWorkMode") not in ("faulttol", "loadbal"):
        raise BadRequest("NetWorkMode")


@handler("network.bond_get")
def bond_get(call):
    try:
        bond_mode(call.envelope.element)
        expect(call.envelope.element, ["NetWorkMode"])
    except BadRequest:
        return call.recorder.code("bad_param")
    return {"xml": el("GetBondParamResp", port_xml(settings(call.recorder)["bond"], False))}


@handler("network.bond_set")
def bond_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        bond_mode(element)
        expect(element, ["NetWorkMode", "NetIf"])
        if element.find("NetIf").attrib:
            raise BadRequest("NetIf attributes")
        bond = read_port(element.find("NetIf"), settings(rec)["bond"])
    except (BadRequest, ValueError, TypeError, AttributeError):
        return rec.code("bad_param")
    keep(rec, "bond", bond)
    return 0


@handler("network.extip_get")
def extip_get(call):
    e = settings(call.recorder)["extip"]
    return {"xml": el("GetExtIpListResp", el("IPAddr", val(e["ip"])) + el("SubNetMask", val(e["mask"])))}


@handler("network.extip_set")
def extip_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, ["IPAddr", "SubNetMask"])
        extip = {"ip": ipv4(text(element, "IPAddr")), "mask": ipv4(text(element, "SubNetMask"))}
    except (BadRequest, ValueError):
        return rec.code("bad_param")
    keep(rec, "extip", extip)
    return 0


@handler("network.proto_get")
def proto_get(call):
    p = settings(call.recorder)["proto"]
    return {"xml": el("GetProtoPortResp", "".join(el(n, p[n]) for n in PROTO))}


@handler("network.proto_set")
def proto_set(call):
    rec, element = call.recorder, call.envelope.element
    try:
        expect(element, list(PROTO))
        proto = {n: number(element.findtext(n)) for n in PROTO}
        if not all(1 <= v <= 65535 for v in proto.values()):
            raise BadRequest("port")
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "proto", proto)
    return 0


# --- Bluetooth -------------------------------------------------------------

def dev_xml(devs, with_index):
    items = "".join(el("BlueToothDev", (el("Index", i + 1) if with_index else "") + el("Name", val(d["name"])) +
                       el("Address", val(d["address"]))) for i, d in enumerate(devs))
    return el("BlueToothDevList", items, num=len(devs))


@handler("network.bt_cfg_get")
def bt_cfg_get(call):
    bt = settings(call.recorder)["bt"]
    return {"xml": el("GetBlueToothCfgResp", el("Enable", val(bt["enable"])) + el("DevName", val(bt["name"])))}


@handler("network.bt_cfg_set")
def bt_cfg_set(call):
    rec, element = call.recorder, call.envelope.element
    bt = settings(rec)["bt"]
    try:
        expect(element, ["Enable", "DevName"])
        bt.update(enable=flag(element.findtext("Enable")), name=text(element, "DevName"))
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, "bt", bt)
    return 0


@handler("network.bt_paired")
def bt_paired(call):
    bt = settings(call.recorder)["bt"]
    return {"xml": el("GetBlueToothPairedListResp", el("CurrentIndex", bt["current"]) +
                      el("CurrentLinkStat", bt["link"]) + dev_xml(bt["paired"], True))}


@handler("network.bt_scan")
def bt_scan(call):
    bt = settings(call.recorder)["bt"]
    bt["scan"] = 0
    keep(call.recorder, "bt", bt)
    return 0


@handler("network.bt_scan_list")
def bt_scan_list(call):
    """Each poll of a running scan finds one more device; the poll after the last one ends the scan."""
    bt = settings(call.recorder)["bt"]
    polls = bt["scan"]
    if polls is None:
        return {"xml": el("GetBlueToothScanListResp", el("Finish", "true") + dev_xml([], False))}
    polls += 1
    found = bt["found"][:polls]
    finished = polls > len(bt["found"])
    bt["scan"] = None if finished else polls
    keep(call.recorder, "bt", bt)
    return {"xml": el("GetBlueToothScanListResp", el("Finish", val(finished)) + dev_xml(found, False))}


def bt_index(call, bt):
    """The paired device the request names (1-based); an index outside the list is refused."""
    element = call.envelope.element
    expect(element, ["Index"])
    index = number(element.findtext("Index"))
    if not 1 <= index <= len(bt["paired"]):
        raise BadRequest("Index %d" % index)
    return index


@handler("network.bt_connect")
def bt_connect(call):
    rec, element = call.recorder, call.envelope.element
    bt = settings(rec)["bt"]
    try:
        expect(element, ["Index", "Name", "Address"])
        index = number(element.findtext("Index"))
        dev = {"name": text(element, "Name"), "address": text(element, "Address")}
        if not dev["address"]:
            raise BadRequest("Address")
    except BadRequest:
        return rec.code("bad_param")
    paired = [d for d in bt["paired"] if d["address"] != dev["address"]]
    index = min(max(index, 1), len(paired) + 1)
    paired.insert(index - 1, dev)
    bt.update(paired=paired, current=index, link=2)
    keep(rec, "bt", bt)
    return 0


@handler("network.bt_moveup")
def bt_moveup(call):
    rec = call.recorder
    bt = settings(rec)["bt"]
    try:
        index = bt_index(call, bt)
        if index == 1:
            raise BadRequest("first")
    except BadRequest:
        return rec.code("bad_param")
    paired = bt["paired"]
    paired[index - 2], paired[index - 1] = paired[index - 1], paired[index - 2]
    if bt["current"] in (index, index - 1):
        bt["current"] = index - 1 if bt["current"] == index else index
    keep(rec, "bt", bt)
    return 0


@handler("network.bt_disconnect")
def bt_disconnect(call):
    rec = call.recorder
    bt = settings(rec)["bt"]
    try:
        index = bt_index(call, bt)
    except BadRequest:
        return rec.code("bad_param")
    if bt["current"] == index:
        bt["link"] = 0
    keep(rec, "bt", bt)
    return 0


@handler("network.bt_delete")
def bt_delete(call):
    rec = call.recorder
    bt = settings(rec)["bt"]
    try:
        index = bt_index(call, bt)
    except BadRequest:
        return rec.code("bad_param")
    del bt["paired"][index - 1]
    if bt["current"] == index:
        bt.update(current=0, link=0)
    elif bt["current"] > index:
        bt["current"] -= 1
    keep(rec, "bt", bt)
    return 0
