"""The devices behind the channels: the search task, the protocols offered for adding devices, adding
and removing devices, a channel's device configuration, and changing a found device's address.

State (the "devices" section, over DEFAULTS below):
  "found"     the devices a search finds: {"ip", "proto", "port", "model", "act_cap", "act_stat",
              "set_addr_cap", "mask", "gw", "mac", "secure_code", ...}; a search shows the first half of
              them on its first read and all of them, finished, from its second read on
  "devcfg"    {"<channel>": "<DevCfg>..."}: a channel's device configuration document as the SDK sent
              it (passwords in Base64); a channel without one shows an ONVIF default built from its
              device (user "admin", password "camera_password")
  "removed"   channels whose device was removed (they show no configuration until one is added)
  "tasks"     running search tasks {"<id>": {"reads": n}}, and "next_task"
Requests are checked element by element, in order; a device configuration document must parse, have
the root "DevCfg" and carry its passwords ("Password", "Pwd") in Base64. Anything else: bad_param.
"""
import base64
import binascii
import ipaddress
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

from . import handler
from .channels import channel_view
from .chnset import cdata, in_order
from .time import BadRequest, child, flag, known_channel, number, word

SEARCH_WORDS = ("all", "onvif", "gb28181", "trel")
IP_TYPES = ("ipv4", "ipv6", "ipboth")
ADDR_PROTOS = ("onvif", "gb28181", "rtsp", "trel", "ipcsearch", "rtmp")
PASSWORDS = (("OnvifCfg", "Password"), ("RtspCfg", "Password"), ("GB28181Cfg", "Pwd"))
DEFAULTS = {
    "camera_password": "Cam@12345",
    "found": [
        {"ip": "192.0.2.64", "proto": "onvif", "port": 80, "model": "SCN-C4 demo camera", "act_cap": True,
         "act_stat": "yes", "set_addr_cap": True, "mask": "255.255.255.0", "gw": "192.0.2.1",
         "mac": "02:00:00:00:00:64", "secure_code": "sc-64", "uuid": "uuid-64", "type": "IPC"},
        {"ip": "192.0.2.65", "proto": "ipcsearch", "port": 8000, "model": "SCN-C2 demo camera",
         "act_cap": True, "act_stat": "no", "set_addr_cap": True, "mask": "255.255.255.0",
         "gw": "192.0.2.1", "mac": "02:00:00:00:00:65", "secure_code": "sc-65", "uuid": "uuid-65",
         "type": "IPC"},
        {"ip": "2001:db8::66", "proto": "gb28181", "port": 5060, "model": "SCN-E1 demo encoder",
         "act_cap": False, "type": "DVS"},
    ],
}


def section(rec):
    snap = rec.snapshot()
    merged = dict(DEFAULTS)
    merged.update(snap.get("devices", {}))
    return merged, snap


def ipv4(text):
    try:
        ipaddress.IPv4Address(text or "")
    except ValueError:
        raise BadRequest(text)
    return text


def dev_doc(text):
    """A device configuration document as the SDK sends it: parsed, "DevCfg", passwords in Base64."""
    try:
        root = ET.fromstring((text or "").strip())
    except ET.ParseError:
        raise BadRequest("DevCfg")
    if root.tag != "DevCfg":
        raise BadRequest(root.tag)
    for part, name in PASSWORDS:
        pwd = root.find(part + "/" + name)
        if pwd is not None and pwd.text:
            try:
                base64.b64decode(pwd.text.encode("ascii"), validate=True).decode("utf-8")
            except (binascii.Error, UnicodeError, ValueError):
                raise BadRequest(name)
    return root


def default_doc(rec, dev, cid):
    view = channel_view(next(c for c in rec.snapshot()["channels"] if int(c["id"]) == cid))["dev"]
    pwd = base64.b64encode(dev["camera_password"].encode()).decode()
    return ("<DevCfg><OnvifCfg><DevIp>%s</DevIp><DevPort>%d</DevPort><AddMode>single_source</AddMode>"
            "<SrcId>1</SrcId><SrcNum>1</SrcNum><Username>admin</Username><Password>%s</Password>"
            "<TransProto>auto</TransProto></OnvifCfg></DevCfg>" % (escape(view["ip"]), int(view["port"]), pwd))


def devcfg_of(rec, cid):
    """The CDATA text of a channel's configuration, or None when its device was removed."""
    dev, _ = section(rec)
    if cid in dev.get("removed", []):
        return None
    text = dev.get("devcfg", {}).get(str(cid))
    return cdata(text if text is not None else default_doc(rec, dev, cid))


def keep(rec, fn):
    with rec.lock:
        dev = rec.data.setdefault("devices", {})
        return fn(dev)


# ---- the search task ----

@handler("devices.create_search")
def create_search(call):
    rec, el = call.recorder, call.envelope.element
    try:
        parts = in_order(el, ("SearchProtoList", "IpType", "FilterIp"), optional=("IpType",))
        protos = parts["SearchProtoList"]
        if number(protos.get("num")) != len(protos):
            raise BadRequest("num")
        for p in protos:
            if p.tag != "CltProto":
                raise BadRequest(p.tag)
            word(p.text, SEARCH_WORDS)
        if "IpType" in parts:
            word(parts["IpType"].text, IP_TYPES)
        flt = in_order(parts["FilterIp"], ("Enable", "BeginIp", "EndIp"))
        flag(flt["Enable"].text)
        ipv4(flt["BeginIp"].text)
        ipv4(flt["EndIp"].text)
    except BadRequest:
        return rec.code("bad_param")

    def add(dev):
        task = int(dev.get("next_task", 1))
        dev["next_task"] = task + 1
        dev.setdefault("tasks", {})[str(task)] = {"reads": 0}
        return task
    return {"task": keep(rec, add), "refresh": 3}


def task_of(call):
    return call.request.path.rstrip("/").rsplit("/", 1)[-1]


def found_entry(d):
    ext = ""
    if "act_cap" in d:
        ext = "<ExtInf><ActCap>%s</ActCap>" % ("true" if d["act_cap"] else "false")
        if "act_stat" in d:
            ext += "<ActStat>%s</ActStat>" % escape(d["act_stat"])
        ext += "<SetAddrCap>%s</SetAddrCap>" % ("true" if d.get("set_addr_cap") else "false")
        for tag, key in (("NetMask", "mask"), ("DefGw", "gw"), ("ProtoVer", "proto_ver"), ("Mac", "mac"),
                         ("SecureCode", "secure_code")):
            if key in d:
                ext += "<%s>%s</%s>" % (tag, escape(str(d[key])), tag)
        ext += "</ExtInf>"
    return ("<Pu><Ip>%s</Ip><Proto>%s</Proto><Port>%d</Port><SSL>false</SSL><PuChnNum>1</PuChnNum>"
            "<MaxVirSrcNum>1</MaxVirSrcNum><PuModel>%s</PuModel><Manufacturers>demo</Manufacturers>"
            "<Uuid>%s</Uuid><PuType>%s</PuType>%s</Pu>"
            % (escape(d["ip"]), escape(d.get("proto", "onvif")), int(d.get("port", 80)),
               escape(d.get("model", "")), escape(d.get("uuid", "")), escape(d.get("type", "IPC")), ext))


@handler("devices.search_list")
def search_list(call):
    rec, task = call.recorder, task_of(call)
    if call.envelope.text("MaxItemNum") != "32":
        return rec.code("bad_param")

    def read(dev):
        t = dev.get("tasks", {}).get(task)
        if t is None:
            return None
        t["reads"] += 1
        return t["reads"]
    reads = keep(rec, read)
    if reads is None:
        return rec.code("bad_param")
    found = section(rec)[0]["found"]
    shown = found if reads >= 2 else found[:(len(found) + 1) // 2]
    xml = ("<GetSearchedPuListResp><Finished>%s</Finished><PuList num=\"%d\">%s</PuList></GetSearchedPuListResp>"
           % ("true" if reads >= 2 else "false", len(shown), "".join(found_entry(d) for d in shown)))
    return {"xml": xml}


@handler("devices.destroy_search")
def destroy_search(call):
    rec, task = call.recorder, task_of(call)
    gone = keep(rec, lambda dev: dev.get("tasks", {}).pop(task, None))
    return 0 if gone is not None else rec.code("bad_param")


# ---- adding and removing devices, a channel's configuration ----

def gb_answer(doc, cid):
    gb = doc.find("GB28181Cfg")
    if gb is None:
        return "<DevCfg/>"
    dev_id = (gb.findtext("DevId") or "34020000001320000000")[:20]
    base = dev_id[:10] + "132"
    return ("<DevCfg><GB28181Cfg><DevId>%s</DevId><Pwd>%s</Pwd><TransProto>%s</TransProto><TcpMode>%s</TcpMode>"
            "<NvrChns num=\"1\"><NvrChn><EncIds num=\"2\"><EncId>%s%07d</EncId><EncId>%s%07d</EncId></EncIds>"
            "</NvrChn></NvrChns><AlarmInIds num=\"1\"><AlarmInId>%s%07d</AlarmInId></AlarmInIds></GB28181Cfg>"
            "</DevCfg>" % (escape(dev_id), escape(gb.findtext("Pwd") or ""), escape(gb.findtext("TransProto") or "auto"),
                           escape(gb.findtext("TcpMode") or "connect"), base, cid * 10 + 1, base, cid * 10 + 2,
                           dev_id[:10] + "134", cid))


@handler("devices.add")
def add(call):
    rec = call.recorder
    added = []
    try:
        entries = in_order(call.envelope.element, ("PuList",))["PuList"]
        if number(entries.get("num")) != len(entries) or not len(entries):
            raise BadRequest("num")
        dev, snap = section(rec)
        taken = {int(k) for k in dev.get("devcfg", {})}
        free = [int(c["id"]) for c in snap.get("channels", []) if int(c["id"]) not in taken]
        for pu in entries:
            parts = in_order(pu, ("AddInfo", "NvrChnId"), optional=("NvrChnId",))
            if pu.tag != "PuInfo":
                raise BadRequest(pu.tag)
            text = (parts["AddInfo"].text or "").strip()
            doc = dev_doc(text)
            if "NvrChnId" in parts:
                cid = known_channel(rec, parts["NvrChnId"].text)
                if cid is None:
                    raise BadRequest("NvrChnId")
            elif free:
                cid = free[0]
            else:
                raise BadRequest("full")
            if cid in free:
                free.remove(cid)
            added.append((cid, text, doc))
    except BadRequest:
        return rec.code("bad_param")

    def store(dev):
        for cid, text, _ in added:
            dev.setdefault("devcfg", {})[str(cid)] = text
            dev["removed"] = [c for c in dev.get("removed", []) if c != cid]
    keep(rec, store)
    pus = "".join("<PuInfo><NvrChnId>%d</NvrChnId><DevCfg>%s</DevCfg></PuInfo>" % (cid, cdata(gb_answer(doc, cid)))
                  for cid, _, doc in added)
    return {"xml": "<AddDevResp><PuList num=\"%d\">%s</PuList></AddDevResp>" % (len(added), pus)}


@handler("devices.remove")
def remove(call):
    rec = call.recorder
    try:
        ids = in_order(call.envelope.element, ("NvrChnIDList",))["NvrChnIDList"]
        if number(ids.get("num")) != len(ids):
            raise BadRequest("num")
        chns = []
        for node in ids:
            cid = known_channel(rec, node.text) if node.tag == "NvrChnID" else None
            if cid is None or cid in section(rec)[0].get("removed", []):
                raise BadRequest(node.text)
            chns.append(cid)
    except BadRequest:
        return rec.code("bad_param")

    def drop(dev):
        for cid in chns:
            dev.get("devcfg", {}).pop(str(cid), None)
            dev.setdefault("removed", []).append(cid)
    keep(rec, drop)
    return 0


@handler("devices.modify")
def modify(call):
    rec = call.recorder
    try:
        parts = in_order(call.envelope.element, ("NvrChnID", "DevCfgXml"))
        cid = known_channel(rec, parts["NvrChnID"].text)
        if cid is None or cid in section(rec)[0].get("removed", []):
            raise BadRequest("NvrChnID")
        text = (parts["DevCfgXml"].text or "").strip()
        dev_doc(text)
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, lambda dev: dev.setdefault("devcfg", {}).__setitem__(str(cid), text))
    return 0


# ---- a found device's address ----

@handler("devices.set_ip")
def set_ip(call):
    rec = call.recorder
    try:
        d = in_order(child(call.envelope.element, "Dev"),
                     ("UserName", "Password", "IPAddr", "SubnetMask", "DefaultGateway", "Proto", "Ip", "Port",
                      "Mac", "ExtProtoVer", "SecureCode"), optional=("Proto",))
        try:
            pwd = base64.b64decode((d["Password"].text or "").encode("ascii"), validate=True).decode("utf-8")
        except (binascii.Error, UnicodeError, ValueError):
            raise BadRequest("Password")
        if "Proto" in d:
            word(d["Proto"].text, ADDR_PROTOS)
        new = ipv4(d["IPAddr"].text)
        number(d["Port"].text)
        found = section(rec)[0]["found"]
        index = next((i for i, f in enumerate(found) if f["ip"] == d["Ip"].text), None)
        if (index is None or not found[index].get("set_addr_cap") or pwd != section(rec)[0]["camera_password"]
                or (d["SecureCode"].text or "") != found[index].get("secure_code", "")):
            raise BadRequest("device")
    except BadRequest:
        return rec.code("bad_param")
    found[index] = dict(found[index], ip=new, mask=d["SubnetMask"].text or "", gw=d["DefaultGateway"].text or "")
    keep(rec, lambda dev: dev.__setitem__("found", found))
    return 0
