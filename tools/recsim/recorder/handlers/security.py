"""Security settings the recorder keeps: RTSP authentication, the security service, the address
filters (one set of entries per list, read in the plain form as the single addresses and in the
extended form whole), the serial ports (numbered 1 to their count) with their aliases, and the
security module (status, password-manager server, the module's login with a Base64 password).

State "security" over the defaults below. A write is checked as the recorder would check it:
elements in their order, words from their tables, counts that match their entries; anything
else is refused with codes.bad_param and nothing is kept. What a write sets comes back in the
next read. The module's setters answer with an "Error" element for values the module refuses
(an empty user name, a port outside 1..65535).
"""
import base64
import binascii
import copy
import re
from xml.sax.saxutils import escape, quoteattr

from . import handler
from .. import state as state_mod
from .time import BadRequest, child, flag, number, word

RTSP_METHODS = ("none", "basic/digest", "digest")
FILTER_TYPES = ("white", "black")
FILTER_MODES = ("ip_single", "ip_list")
SERIAL_TYPES = ("RS232", "RS485")
SERIAL_WORDS = {
    "WorkType": ("keyboard", "alarmextcard", "transdata"),
    "BaudRate": ("2400", "4800", "9600", "19200", "38400", "57600", "115200"),
    "DataBit": ("databit5", "databit6", "databit7", "databit8"),
    "StopBit": ("stopbit1", "stopbit2"),
    "ParityBit": ("none", "odd", "even"),
    "FlowCtrl": ("none", "soft", "hardware"),
}
SERIAL_KEYS = {"WorkType": "work", "BaudRate": "baud", "DataBit": "data", "StopBit": "stop",
               "ParityBit": "parity", "FlowCtrl": "flow"}

DEFAULTS = {
    "rtsp": {"method": "basic/digest", "opt": "none,basic/digest"},
    "service": {"ssh": False, "lock": True, "email": "admin@scenara.example", "login_max": 5, "lock_time": 30},
    "filter": {
        "extended": True, "enable": True, "type": "black", "opt": "white,black", "mac_sup": True,
        "mode_opt": "ip_single,ip_list", "max": 64,
        "black": [{"ip_enable": True, "mode": "ip_single", "ip": "192.0.2.50", "start": "", "end": "", "mask": "",
                   "mac_enable": False, "mac": ""},
                  {"ip_enable": True, "mode": "ip_list", "ip": "", "start": "198.51.100.1",
                   "end": "198.51.100.20", "mask": "255.255.255.0", "mac_enable": True, "mac": "00:11:22:33:44:55"}],
        "white": [{"ip_enable": True, "mode": "ip_single", "ip": "192.0.2.10", "start": "", "end": "", "mask": "",
                   "mac_enable": False, "mac": ""}],
    },
    "serial": [
        {"name": "COM1", "alias": "keyboard port", "type": "RS232", "work_support": None,
         "work": "keyboard", "baud": "9600", "data": "databit8", "stop": "stopbit1", "parity": "none", "flow": "none"},
        {"name": "COM2", "alias": "dome line", "type": "RS485", "work_support": "true",
         "work": "transdata", "baud": "2400", "data": "databit8", "stop": "stopbit1", "parity": "even",
         "flow": "soft"},
    ],
    "ovtr": {"status": 1, "sig": 1200, "verify": 3400, "hash": 52000, "enc": 880, "dec": 910,
             "ver": "V2.1.0", "mod": "security module, slot 1",
             "server": {"ip": "192.0.2.30", "port": 8443},
             "login": {"user": "ovtr", "password": "Ovtr#Pass1"}},
}


def sec_state(rec):
    return state_mod.merge(copy.deepcopy(DEFAULTS), rec.data.get("security", {}))


def keep(rec, part, value):
    with rec.lock:
        rec.data.setdefault("security", {})[part] = copy.deepcopy(value)


def tf(value):
    return "true" if value else "false"


def el(name, text, **attrs):
    head = name + "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in attrs.items() if v is not None)
    return "<%s>%s</%s>" % (head, escape(str(text)), name)


def doc(root, parts):
    return {"xml": "<%s>\n%s</%s>\n" % (root, "".join("\t%s\n" % p for p in parts), root)}


def in_order(node, names, optional=()):
    tags = [c.tag for c in node]
    wanted = [n for n in names if n in tags or n not in optional]
    if tags != wanted:
        raise BadRequest("%s: %s" % (node.tag, tags))
    return {c.tag: c for c in node}


def refused(call, fn):
    try:
        return fn()
    except BadRequest:
        return call.recorder.code("bad_param")


# ---- RTSP authentication and the security service --------------------------------------------

@handler("security.rtsp_get")
def rtsp_get(call):
    s = sec_state(call.recorder)["rtsp"]
    return doc("GetRtspAuthMethodResp", [el("AuthMethod", s["method"], opt=s["opt"])])


@handler("security.rtsp_set")
def rtsp_set(call):
    def run():
        nodes = in_order(call.envelope.element, ("AuthMethod",), optional=("AuthMethod",))
        if "AuthMethod" in nodes:
            s = sec_state(call.recorder)["rtsp"]
            s["method"] = word(nodes["AuthMethod"].text, RTSP_METHODS)
            keep(call.recorder, "rtsp", s)
        return 0
    return refused(call, run)


@handler("security.service_get")
def service_get(call):
    s = sec_state(call.recorder)["service"]
    return doc("GetSecurityCfgReq", [el("SshEnable", tf(s["ssh"])), el("IllegalLogInLock", tf(s["lock"])),
                                     el("AdminEmail", s["email"]), el("LoginTimeMax", s["login_max"]),
                                     el("LockTime", s["lock_time"])])


@handler("security.service_set")
def service_set(call):
    def run():
        # The device's own root ends in a blank in both tags; the bytes must say so.
        if b"<SetSecurityCfgReq >" not in call.request.body or b"</SetSecurityCfgReq >" not in call.request.body:
            raise BadRequest("root")
        n = in_order(call.envelope.element, ("SshEnable", "IllegalLogInLock", "AdminEmail", "LoginTimeMax",
                                             "LockTime"))
        keep(call.recorder, "service", {"ssh": flag(n["SshEnable"].text), "lock": flag(n["IllegalLogInLock"].text),
                                        "email": n["AdminEmail"].text or "",
                                        "login_max": number(n["LoginTimeMax"].text),
                                        "lock_time": number(n["LockTime"].text)})
        return 0
    return refused(call, run)


# ---- address filters ---------------------------------------------------------------------------

def plain_list(name, entries, cap):
    singles = [e["ip"] for e in entries if e["mode"] == "ip_single"]
    return "<%s max=\"%d\" num=\"%d\">%s</%s>" % (name, cap, len(singles),
                                                  "".join(el("IpAddr", ip) for ip in singles), name)


def item(name, e):
    parts = [el("IpEnable", tf(e["ip_enable"])), el("FilterMode", e["mode"]), el("IpAddr", e["ip"]),
             el("StartAddr", e["start"]), el("EndAddr", e["end"]), el("Mask", e["mask"]),
             el("MacEnable", tf(e["mac_enable"])), el("Mac", e["mac"])]
    return "<%s>%s</%s>" % (name, "".join(parts), name)


def item_list(name, entry, entries, cap):
    return "<%s max=\"%d\" num=\"%d\">%s</%s>" % (name, cap, len(entries),
                                                  "".join(item(entry, e) for e in entries), name)


@handler("security.filter_get")
def filter_get(call):
    f = sec_state(call.recorder)["filter"]
    parts = [el("Enable", tf(f["enable"])), el("IpFilterType", f["type"], opt=f["opt"]),
             plain_list("Black", f["black"], f["max"]), plain_list("White", f["white"], f["max"])]
    if f["extended"]:
        parts += [el("MacSupCap", tf(f["mac_sup"])), el("FilterModeCap", "", opt=f["mode_opt"]),
                  item_list("BlackList", "Black", f["black"], f["max"]),
                  item_list("WhiteList", "White", f["white"], f["max"])]
    return doc("GetIpFilterCfgReq", parts)


def counted(node, entry):
    entries = list(node)
    if number(node.get("num")) != len(entries) or len(entries) > 64 or any(e.tag != entry for e in entries):
        raise BadRequest(node.tag)
    return entries


def plain_entries(node):
    return [{"ip_enable": True, "mode": "ip_single", "ip": e.text or "", "start": "", "end": "", "mask": "",
             "mac_enable": False, "mac": ""} for e in counted(node, "IpAddr")]


def extended_entry(e, black):
    tags = [c.tag for c in e]
    mode = word(e.findtext("FilterMode"), FILTER_MODES, optional=True)
    if black:
        # a black entry carries the address fields of its mode only
        fields = {"ip_single": ["IpAddr"], "ip_list": ["StartAddr", "EndAddr", "Mask"], None: []}[mode]
        wanted = ["IpEnable"] + (["FilterMode"] if mode else []) + fields + ["MacEnable", "Mac"]
    else:
        wanted = ["IpEnable"] + (["FilterMode"] if mode else []) + ["IpAddr", "StartAddr", "EndAddr", "Mask",
                                                                     "MacEnable", "Mac"]
    if tags != wanted:
        raise BadRequest("%s: %s" % (e.tag, tags))
    return {"ip_enable": flag(e.findtext("IpEnable")), "mode": mode or "", "ip": e.findtext("IpAddr") or "",
            "start": e.findtext("StartAddr") or "", "end": e.findtext("EndAddr") or "",
            "mask": e.findtext("Mask") or "", "mac_enable": flag(e.findtext("MacEnable")),
            "mac": e.findtext("Mac") or ""}


@handler("security.filter_set")
def filter_set(call):
    def run():
        req = call.envelope.element
        f = sec_state(call.recorder)["filter"]
        if req.find("BlackList") is not None:
            n = in_order(req, ("Enable", "IpFilterType", "BlackList", "WhiteList"), optional=("IpFilterType",))
            f["black"] = [extended_entry(e, True) for e in counted(n["BlackList"], "Black")]
            f["white"] = [extended_entry(e, False) for e in counted(n["WhiteList"], "White")]
        else:
            n = in_order(req, ("Enable", "IpFilterType", "Black", "White"), optional=("IpFilterType",))
            f["black"] = plain_entries(n["Black"])
            f["white"] = plain_entries(n["White"])
        f["enable"] = flag(n["Enable"].text)
        if "IpFilterType" in n:
            f["type"] = word(n["IpFilterType"].text, FILTER_TYPES)
        keep(call.recorder, "filter", f)
        return 0
    return refused(call, run)


# ---- serial ports ----------------------------------------------------------------------------

@handler("security.capability")
def capability(call):
    ports = sec_state(call.recorder)["serial"]
    aliases = "".join("<SerialAlias>%s%s</SerialAlias>" % (el("Index", i + 1), el("Alias", p["alias"]))
                      for i, p in enumerate(ports))
    return doc("CapabilityResp", ["<SerialAliasList num=\"%d\">%s</SerialAliasList>" % (len(ports), aliases)])


def port_of(call):
    ports = sec_state(call.recorder)["serial"]
    found = re.search(r"/(-?\d+)$", call.request.path)
    index = int(found.group(1)) if found else 0
    if not 1 <= index <= len(ports):
        raise BadRequest("port")
    return ports, index - 1


@handler("security.serial_get")
def serial_get(call):
    def run():
        ports, i = port_of(call)
        p = ports[i]
        parts = [el("SerialType", p["type"])]
        for name, words in SERIAL_WORDS.items():
            attrs = {"opt": ",".join(words)}
            if name == "WorkType":
                attrs = {"support": p["work_support"], "opt": ",".join(words)}
            parts.append(el(name, p[SERIAL_KEYS[name]], **attrs))
        parts.append(el("Name", p["name"]))
        return doc("GetSerialParamResp", parts)
    return refused(call, run)


@handler("security.serial_set")
def serial_set(call):
    def run():
        ports, i = port_of(call)
        names = ("SerialType",) + tuple(SERIAL_WORDS)
        n = in_order(call.envelope.element, names, optional=names)
        if "SerialType" in n:
            ports[i]["type"] = word(n["SerialType"].text, SERIAL_TYPES)
        for name, words in SERIAL_WORDS.items():
            if name in n:
                ports[i][SERIAL_KEYS[name]] = word(n[name].text, words)
        keep(call.recorder, "serial", ports)
        return 0
    return refused(call, run)


# ---- the security module ---------------------------------------------------------------------

@handler("security.ovtr_status")
def ovtr_status(call):
    o = sec_state(call.recorder)["ovtr"]
    return doc("GetOvtrStatusResp", [el("Status", o["status"]), el("SigSpeed", o["sig"]),
                                     el("VerifySpeed", o["verify"]), el("HashSpeed", o["hash"]),
                                     el("EncSpeed", o["enc"]), el("DecSpeed", o["dec"]), el("Ver", o["ver"]),
                                     el("ModInfo", o["mod"])])


@handler("security.ovtr_server_get")
def ovtr_server_get(call):
    s = sec_state(call.recorder)["ovtr"]["server"]
    return doc("GetOvtrPwdMgrSrvInfoResp", [el("IpAddr", s["ip"]), el("Port", s["port"])])


def set_result(root, error):
    return doc(root, [el("Error", error)] if error else [])


@handler("security.ovtr_server_set")
def ovtr_server_set(call):
    def run():
        n = in_order(call.envelope.element, ("IpAddr", "Port"))
        port = number(n["Port"].text)
        if not 1 <= port <= 65535:
            return set_result("SetOvtrPwdMgrSrvInfoResp", "port out of range")
        o = sec_state(call.recorder)["ovtr"]
        o["server"] = {"ip": n["IpAddr"].text or "", "port": port}
        keep(call.recorder, "ovtr", o)
        return set_result("SetOvtrPwdMgrSrvInfoResp", None)
    return refused(call, run)


@handler("security.ovtr_login_get")
def ovtr_login_get(call):
    login = sec_state(call.recorder)["ovtr"]["login"]
    text = base64.b64encode(login["password"].encode("utf-8")).decode("ascii") if login["password"] else ""
    return doc("GetOvtrLoginInfoResp", [el("UserName", login["user"]), el("Password", text)])


@handler("security.ovtr_login_set")
def ovtr_login_set(call):
    def run():
        n = in_order(call.envelope.element, ("UserName", "Password"))
        try:
            password = base64.b64decode(n["Password"].text or "", validate=True).decode("utf-8")
        except (binascii.Error, UnicodeDecodeError):
            raise BadRequest("Password")
        if not n["UserName"].text:
            return set_result("SetOvtrLoginInfoResp", "user name empty")
        o = sec_state(call.recorder)["ovtr"]
        o["login"] = {"user": n["UserName"].text, "password": password}
        keep(call.recorder, "ovtr", o)
        return set_result("SetOvtrLoginInfoResp", None)
    return refused(call, run)
