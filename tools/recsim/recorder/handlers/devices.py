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
  "active"    activation tasks {"<id>": {"devs": [...], "reads": n}}: a device shows "Doing" on the first
              state read, then "Success", or "Fail" with "PwdWeak" (password under 8 characters),
              "Active_Again" (already activated), "Auth_Fail" (wrong security code) or "Invalid_Arg"
              (not a found device that can be activated)
  "upgrade"   upgrade tasks {"<id>": {"chns", "total", "received", "crc", "reads"}}: the package must come
              in order (each chunk at the position the last ended); its channels are "Preparing", then
              "Sending", "Checking" on the first read after the last byte, then "Done", or "Error" with
              "Check_err" when "upgrade_crc" (the CRC-32 the test expects) is set and differs
  "extdevs"   external devices [{"index", "alias", "port", "connect", "ip", "proto", "model", "type"}] and
              "layouts" {"<dev>:<if>": {"style", "windows": [{"id", "chn", "enc"}]}}
Requests are checked element by element, in order; a device configuration document must parse, have
the root "DevCfg" and carry its passwords ("Password", "Pwd") in Base64. Anything else: bad_param.
"""
import base64
import binascii
import copy
import ipaddress
import xml.etree.ElementTree as ET
import zlib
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
    "extdevs": [{"index": 1, "alias": "Decoder wall", "port": 8000, "connect": "online", "ip": "192.0.2.40",
                 "proto": "lcam", "model": "SCN-D9 demo decoder", "type": "NVR"}],
}
EXT_ALIAS_MAX = 64
EXT_DEV_MAX = 8
STYLES = (1, 4, 6, 8, 9, 16, 25, 36, 49, 64)
OUTPUTS = ((3, "video", "HDMI", 1), (4, "video", "HDMI", 2), (5, "video", "VGA", None), (6, "audio", "Lineout", None))


def section(rec):
    snap = rec.snapshot()
    merged = copy.deepcopy(DEFAULTS)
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


# ---- activation tasks ----

DEV_PARTS = ("Proto", "Ip", "Port", "Mac", "ExtProtoVer", "SecureCode")


def dev_list(node, parts):
    devs = []
    if number(node.get("num")) != len(node):
        raise BadRequest("num")
    for dev in node:
        if dev.tag != "Dev":
            raise BadRequest(dev.tag)
        d = in_order(dev, parts, optional=("Proto",))
        if "Proto" in d:
            word(d["Proto"].text, ADDR_PROTOS)
        devs.append({k: (v.text or "") for k, v in d.items()})
    return devs


def outcome(rec, dev, password):
    found = next((f for f in section(rec)[0]["found"] if f["ip"] == dev["Ip"]), None)
    if found is None or not found.get("act_cap"):
        return "Invalid_Arg"
    if found.get("act_stat") == "yes":
        return "Active_Again"
    if dev.get("SecureCode", "") != found.get("secure_code", ""):
        return "Auth_Fail"
    if len(password) < 8:
        return "PwdWeak"
    return "Success"


def task_number(call):
    try:
        return str(number(call.envelope.text("TaskId")))
    except BadRequest:
        return None


@handler("devices.active_create")
def active_create(call):
    rec = call.recorder
    try:
        parts = in_order(call.envelope.element, ("AdminPwdFlag", "AdminEmailFlag", "Password", "Email", "DevList"),
                         optional=("Password", "Email"))
        own_pwd = not flag(parts["AdminPwdFlag"].text)
        own_email = not flag(parts["AdminEmailFlag"].text)
        if own_pwd != ("Password" in parts) or own_email != ("Email" in parts):
            raise BadRequest("flags")
        password = "Admin@admin1"
        if own_pwd:
            try:
                password = base64.b64decode((parts["Password"].text or "").encode("ascii"), validate=True).decode()
            except (binascii.Error, UnicodeError, ValueError):
                raise BadRequest("Password")
        devs = dev_list(parts["DevList"], DEV_PARTS)
    except BadRequest:
        return rec.code("bad_param")
    for d in devs:
        d["outcome"] = outcome(rec, d, password)

    def add(dev):
        task = int(dev.get("next_task", 1))
        dev["next_task"] = task + 1
        dev.setdefault("active", {})[str(task)] = {"devs": devs, "reads": 0, "password": password}
        return task
    return {"task": keep(rec, add)}


@handler("devices.active_add")
def active_add(call):
    rec, task = call.recorder, task_number(call)
    try:
        in_order(call.envelope.element, ("TaskId", "DevList"))
        devs = dev_list(call.envelope.element.find("DevList"), DEV_PARTS)
        t = section(rec)[0].get("active", {}).get(task)
        if t is None:
            raise BadRequest("TaskId")
    except BadRequest:
        return rec.code("bad_param")
    for d in devs:
        d["outcome"] = outcome(rec, d, t["password"])
    keep(rec, lambda dev: dev["active"][task]["devs"].extend(devs))
    return 0


@handler("devices.active_state")
def active_state(call):
    rec, task = call.recorder, task_number(call)
    try:
        in_order(call.envelope.element, ("TaskId", "DevList"))
        asked = dev_list(call.envelope.element.find("DevList"), ("Proto", "Ip", "Port"))
    except BadRequest:
        return rec.code("bad_param")

    def read(dev):
        t = dev.get("active", {}).get(task)
        if t is None:
            return None
        t["reads"] += 1
        return t
    t = keep(rec, read)
    if t is None:
        return rec.code("bad_param")
    done = t["reads"] >= 2
    entries = []
    for a in asked:
        known = next((d for d in t["devs"] if d["Ip"] == a["Ip"]), None)
        if known is None:
            state, reason = "None", None
        elif not done:
            state, reason = "Doing", None
        elif known["outcome"] == "Success":
            state, reason = "Success", None
        else:
            state, reason = "Fail", known["outcome"]
        entries.append("<ActiveState><Dev><Proto>%s</Proto><Ip>%s</Ip><Port>%s</Port></Dev><State>%s</State>%s"
                       "</ActiveState>" % (escape(a.get("Proto") or (known or {}).get("Proto") or "onvif"),
                                           escape(a["Ip"]), escape(a["Port"]), state,
                                           "<ErrReason>%s</ErrReason>" % reason if reason else ""))
    if done:
        found = section(rec)[0]["found"]
        for d in t["devs"]:
            for f in found:
                if f["ip"] == d["Ip"] and d["outcome"] == "Success":
                    f["act_stat"] = "yes"
        keep(rec, lambda dev: dev.__setitem__("found", found))
    xml = ("<DevActiveStateResp><AllFinish>%s</AllFinish><ActiveStateList num=\"%d\">%s</ActiveStateList>"
           "</DevActiveStateResp>" % ("true" if done else "false", len(entries), "".join(entries)))
    return {"xml": xml}


@handler("devices.active_destroy")
def active_destroy(call):
    rec, task = call.recorder, task_number(call)
    try:
        in_order(call.envelope.element, ("TaskId",))
    except BadRequest:
        return rec.code("bad_param")
    gone = keep(rec, lambda dev: dev.get("active", {}).pop(task, None))
    return 0 if gone is not None else rec.code("bad_param")


# ---- upgrade tasks ----

def b64(text):
    try:
        return base64.b64decode((text or "").encode("ascii"), validate=True)
    except (binascii.Error, ValueError):
        raise BadRequest("Base64")


@handler("devices.upgrade_create")
def upgrade_create(call):
    rec = call.recorder
    try:
        parts = in_order(call.envelope.element, ("NvrChnIDs", "PkgHead", "PkgHeadSize", "PkgTotalSize"))
        chns = [known_channel(rec, c) for c in (parts["NvrChnIDs"].text or "").split(",")]
        if None in chns or not chns:
            raise BadRequest("NvrChnIDs")
        head = b64(parts["PkgHead"].text)
        total = number(parts["PkgTotalSize"].text)
        if len(head) != number(parts["PkgHeadSize"].text) or total < 1:
            raise BadRequest("PkgHead")
    except BadRequest:
        return rec.code("bad_param")

    def add(dev):
        task = int(dev.get("next_task", 1))
        dev["next_task"] = task + 1
        dev.setdefault("upgrade", {})[str(task)] = {"chns": chns, "total": total, "received": 0, "crc": 0,
                                                    "head": base64.b64encode(head).decode(), "reads": 0}
        return task
    return {"task": keep(rec, add)}


@handler("devices.upgrade_upload")
def upgrade_upload(call):
    rec, task = call.recorder, task_number(call)
    try:
        parts = in_order(call.envelope.element, ("TaskId", "DataStartPos", "DataBuf", "DateLen"))
        data = b64(parts["DataBuf"].text)
        if len(data) != number(parts["DateLen"].text):
            raise BadRequest("DateLen")
        start = number(parts["DataStartPos"].text)
    except BadRequest:
        return rec.code("bad_param")

    def take(dev):
        t = dev.get("upgrade", {}).get(task)
        if t is None or start != t["received"] or start + len(data) > t["total"]:
            return False
        if start == 0 and not data.startswith(base64.b64decode(t["head"])[:len(data)]):
            return False
        t["crc"] = zlib.crc32(data, t["crc"])
        t["received"] += len(data)
        return True
    return 0 if keep(rec, take) else rec.code("bad_param")


@handler("devices.upgrade_state")
def upgrade_state(call):
    rec, task = call.recorder, task_number(call)
    expected = section(rec)[0].get("upgrade_crc")

    def read(dev):
        t = dev.get("upgrade", {}).get(task)
        if t is None:
            return None
        if t["received"] == t["total"]:
            t["reads"] += 1
        return dict(t)
    t = keep(rec, read)
    if t is None:
        return rec.code("bad_param")
    if t["received"] == 0:
        state, reason = "Preparing", None
    elif t["received"] < t["total"]:
        state, reason = "Sending", None
    elif t["reads"] < 2:
        state, reason = "Checking", None
    elif expected is not None and int(expected) != t["crc"]:
        state, reason = "Error", "Check_err"
    else:
        state, reason = "Done", None
    finished = state in ("Done", "Error")
    entries = "".join("<UpgradeState id=\"%d\"><State>%s</State>%s</UpgradeState>"
                      % (c, state, "<ErrReason>%s</ErrReason>" % reason if reason else "") for c in t["chns"])
    xml = ("<DevUpgradeStateResp><AllFinish>%s</AllFinish><UpgradeStateList num=\"%d\">%s</UpgradeStateList>"
           "</DevUpgradeStateResp>" % ("true" if finished else "false", len(t["chns"]), entries))
    return {"xml": xml}


@handler("devices.upgrade_destroy")
def upgrade_destroy(call):
    rec, task = call.recorder, task_number(call)
    gone = keep(rec, lambda dev: dev.get("upgrade", {}).pop(task, None))
    return 0 if gone is not None else rec.code("bad_param")


# ---- external devices ----

def ext_list(rec):
    return section(rec)[0]["extdevs"]


def ext_index(rec, text):
    try:
        index = number(text)
    except BadRequest:
        return None
    return index if any(d["index"] == index for d in ext_list(rec)) else None


def ext_info(call):
    """Alias, port and document of a DevInfo."""
    info = in_order(child(call.envelope.element, "DevInfo"), ("Alias", "ConnPort", "Desc"))
    alias = info["Alias"].text or ""
    if not 1 <= len(alias) <= EXT_ALIAS_MAX:
        raise BadRequest("Alias")
    text = (info["Desc"].text or "").strip()
    return alias, number(info["ConnPort"].text), text, dev_doc(text)


def ext_answer(alias, port, doc, index):
    gb = gb_answer(doc, index)
    if gb != "<DevCfg/>":
        gb = gb.replace("<GB28181Cfg>", "<GB28181Cfg><PlatId>3402000000200000%04d</PlatId>" % index, 1)
    return ("<AddExtDevResp><DevInfo><Alias>%s</Alias><ConnPort>%d</ConnPort><DevCfg>%s</DevCfg></DevInfo>"
            "</AddExtDevResp>" % (escape(alias), port, cdata(gb) if gb != "<DevCfg/>" else ""))


@handler("devices.ext_list")
def ext_devices(call):
    entries = "".join(
        "<ExtDevInfo><Index>%d</Index><Alias>%s</Alias><ChnState><Connect>%s</Connect></ChnState><DevInfo>"
        "<Ip>%s</Ip><Proto>%s</Proto><Port>%d</Port><SSL>false</SSL><EncNum>1</EncNum><MaxVirSrcNum>1"
        "</MaxVirSrcNum><AudEncNum>0</AudEncNum><AudDecNum>1</AudDecNum><DevModel>%s</DevModel><Manufa>demo"
        "</Manufa><DevType>%s</DevType><DevVer>1.0.0 demo</DevVer></DevInfo></ExtDevInfo>"
        % (d["index"], escape(d["alias"]), escape(d.get("connect", "online")), escape(d.get("ip", "")),
           escape(d.get("proto", "lcam")), int(d.get("port", 8000)), escape(d.get("model", "")),
           escape(d.get("type", "NVR"))) for d in ext_list(call.recorder))
    return {"xml": "<GetExtDevListResp><ExtDevList num=\"%d\">%s</ExtDevList></GetExtDevListResp>"
                   % (len(ext_list(call.recorder)), entries)}


@handler("devices.ext_add")
def ext_add(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("DevInfo",))
        alias, port, text, doc = ext_info(call)
        devs = ext_list(rec)
        if len(devs) >= EXT_DEV_MAX:
            raise BadRequest("full")
    except BadRequest:
        return rec.code("bad_param")
    index = max([d["index"] for d in devs] + [0]) + 1
    ip = doc.findtext("OnvifCfg/DevIp") or "192.0.2.%d" % (40 + index)
    devs.append({"index": index, "alias": alias, "port": port, "connect": "off_linking", "ip": ip,
                 "proto": "gb28181" if doc.find("GB28181Cfg") is not None else "onvif", "cfg": text})
    keep(rec, lambda dev: dev.__setitem__("extdevs", devs))
    return {"xml": ext_answer(alias, port, doc, index)}


@handler("devices.ext_modify")
def ext_modify(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("Index", "DevInfo"))
        index = ext_index(rec, call.envelope.text("Index"))
        if index is None:
            raise BadRequest("Index")
        alias, port, text, doc = ext_info(call)
    except BadRequest:
        return rec.code("bad_param")
    devs = ext_list(rec)
    for d in devs:
        if d["index"] == index:
            d.update(alias=alias, port=port, cfg=text)
    keep(rec, lambda dev: dev.__setitem__("extdevs", devs))
    return {"xml": ext_answer(alias, port, doc, index)}


@handler("devices.ext_remove")
def ext_remove(call):
    rec = call.recorder
    try:
        ids = in_order(call.envelope.element, ("List",))["List"]
        if number(ids.get("num")) != len(ids):
            raise BadRequest("num")
        gone = [ext_index(rec, i.text) if i.tag == "Index" else None for i in ids]
        if None in gone:
            raise BadRequest("Index")
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, lambda dev: dev.__setitem__("extdevs", [d for d in ext_list(rec) if d["index"] not in gone]))
    return 0


@handler("devices.ext_outputs")
def ext_outputs(call):
    rec = call.recorder
    try:
        in_order(call.envelope.element, ("Index",))
        if ext_index(rec, call.envelope.text("Index")) is None:
            raise BadRequest("Index")
    except BadRequest:
        return rec.code("bad_param")
    ifs = "".join("<IfIndex mediatype=\"%s\" porttype=\"%s\"%s>%d</IfIndex>"
                  % (media, port, " id=\"%d\"" % pid if pid else "", index) for index, media, port, pid in OUTPUTS)
    return {"xml": "<GetExtDevOutputIfResp><CrtIfIndex>3</CrtIfIndex><IfList num=\"%d\">%s</IfList>"
                   "</GetExtDevOutputIfResp>" % (len(OUTPUTS), ifs)}


def layout_key(call, rec):
    dev = ext_index(rec, call.envelope.text("DevIndex"))
    try:
        out = number(call.envelope.text("IfIndex"))
    except BadRequest:
        return None
    if dev is None or out not in [o[0] for o in OUTPUTS]:
        return None
    return "%d:%d" % (dev, out)


@handler("devices.layout_get")
def layout_get(call):
    rec = call.recorder
    key = layout_key(call, rec)
    if key is None:
        return rec.code("bad_param")
    layout = section(rec)[0].get("layouts", {}).get(
        key, {"style": 4, "windows": [{"id": i, "chn": i, "enc": 0} for i in range(1, 5)]})
    wins = "".join("<WindowDecParam id=\"%d\"><NvrChnID>%d</NvrChnID><NvrChnEncID>%d</NvrChnEncID>"
                   "<DecErrCode>0</DecErrCode></WindowDecParam>" % (w["id"], w["chn"], w["enc"])
                   for w in layout["windows"])
    return {"xml": "<GetExtDevLayoutStyleResp><Style opt=\"%s\">%d</Style><WindowDecParamList num=\"%d\">%s"
                   "</WindowDecParamList></GetExtDevLayoutStyleResp>"
                   % (",".join(str(x) for x in STYLES), layout["style"], len(layout["windows"]), wins)}


@handler("devices.layout_set")
def layout_set(call):
    rec = call.recorder
    try:
        parts = in_order(call.envelope.element, ("DevIndex", "IfIndex", "Style", "WindowDecParamList"),
                         optional=("Style",))
        key = layout_key(call, rec)
        if key is None:
            raise BadRequest("DevIndex")
        old = section(rec)[0].get("layouts", {}).get(key, {"style": 4})
        style = number(parts["Style"].text) if "Style" in parts else old["style"]
        if style not in STYLES:
            raise BadRequest("Style")
        wins_node = parts["WindowDecParamList"]
        if number(wins_node.get("num")) != len(wins_node) or len(wins_node) > style:
            raise BadRequest("num")
        windows = []
        for w in wins_node:
            p = in_order(w, ("NvrChnID", "NvrChnEncID"))
            chn = known_channel(rec, p["NvrChnID"].text)
            if w.tag != "WindowDecParam" or chn is None:
                raise BadRequest(w.tag)
            windows.append({"id": number(w.get("id")), "chn": chn, "enc": number(p["NvrChnEncID"].text)})
    except BadRequest:
        return rec.code("bad_param")
    keep(rec, lambda dev: dev.setdefault("layouts", {}).__setitem__(key, {"style": style, "windows": windows}))
    return 0
