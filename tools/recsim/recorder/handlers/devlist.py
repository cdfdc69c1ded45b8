"""The recorder's device list as one text: read out (ExportDevList) and loaded back (ImportDevList).

The list is the state's "devlist" text (DEFAULT_LIST when unset). An imported list is checked line
by line: empty lines and lines starting with "#" pass; every other line is "proto,ip,port[,...]"
with a protocol word, an IPv4 address and a port, else the import is refused with codes.bad_param
and the line's number (from 1). The text travels in CDATA sections; a "]]>" inside it is split
across two sections both ways, so the text arrives byte for byte.
"""
import ipaddress
import re

from . import handler

DEFAULT_LIST = "# proto,ip,port,user\nonvif,192.0.2.11,80,admin\nrtsp,192.0.2.12,554,admin\n"
PROTOCOLS = ("onvif", "gb28181", "rtsp", "trel", "ipcsearch", "lcam", "rtmp")
_LIST = re.compile(rb"<DevList>(.*?)</DevList>", re.S)
_CDATA = re.compile(rb"<!\[CDATA\[(.*?)\]\]>", re.S)


def cdata(text):
    return "<![CDATA[" + text.replace("]]>", "]]]]><![CDATA[>") + "]]>"


def sent_list(body):
    """The list as sent: the CDATA sections of DevList joined (None when there is none)."""
    found = _LIST.search(body or b"")
    if found is None:
        return None
    inner = found.group(1)
    sections = _CDATA.findall(inner)
    if not sections or _CDATA.sub(b"", inner).strip():
        return None
    try:
        return b"".join(sections).decode("utf-8")
    except UnicodeDecodeError:
        return None


def bad_line(text):
    for number, line in enumerate(text.split("\n"), 1):
        line = line.rstrip("\r")
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split(",")
        try:
            ok = (len(fields) >= 3 and fields[0] in PROTOCOLS and ipaddress.IPv4Address(fields[1]) is not None
                  and 1 <= int(fields[2]) <= 65535)
        except ValueError:
            ok = False
        if not ok:
            return number
    return 0


@handler("devlist.export")
def export(call):
    return {"devlist": cdata(call.recorder.snapshot().get("devlist", DEFAULT_LIST))}


@handler("devlist.import")
def import_list(call):
    rec = call.recorder
    text = sent_list(call.request.body)
    if text is None:
        return rec.code("bad_param")
    line = bad_line(text)
    if line:
        return {"success": False, "errcode": rec.code("bad_param"), "errline": line}
    rec.update({"devlist": text})
    return {"success": True, "errcode": 0, "errline": 0}
