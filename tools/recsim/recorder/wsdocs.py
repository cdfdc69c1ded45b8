"""Documents of the push channel: the WsMsg texts the recorder pushes, built from
answers/pushes.json, and the small demo picture they carry."""
import base64
import copy
import json
import os
import struct
import time
import zlib
from xml.sax.saxutils import escape, quoteattr

from .answers import ANSWERS_DIR
from .state import merge

PUSHES_FILE = os.path.join(ANSWERS_DIR, "pushes.json")


def picture():
    """A 32 x 24 PNG gradient: small, valid and the same bytes every time."""
    width, height = 32, 24
    rows = b"".join(b"\x00" + bytes(v for x in range(width) for v in (x * 8, y * 10, 128))
                    for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


PICTURE_B64 = base64.b64encode(picture()).decode("ascii")


def kinds():
    with open(PUSHES_FILE, encoding="utf-8") as f:
        return json.load(f)["kinds"]


def _scalar(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if value == "$picture":
        return PICTURE_B64
    if value == "$now":
        return time.strftime("%Y-%m-%dT%H:%M:%S")
    return str(value)


def to_xml(name, value, depth=0):
    """One element a line, children indented by a tab, as the recorder prints its documents."""
    pad = "\t" * depth
    if value is None:
        return ""
    if isinstance(value, list):
        return "".join(to_xml(name, item, depth) for item in value)
    if not isinstance(value, dict):
        return "%s<%s>%s</%s>\n" % (pad, name, escape(_scalar(value)), name)
    attrs = "".join(" %s=%s" % (k[1:], quoteattr(_scalar(v)))
                    for k, v in value.items() if k.startswith("@") and v is not None)
    text = value.get("#text")
    children = "".join(to_xml(k, v, depth + 1) for k, v in value.items() if k[0] not in "@#")
    if not children:
        body = escape(_scalar(text)) if text is not None else ""
        return "%s<%s%s>%s</%s>\n" % (pad, name, attrs, body, name) if body else "%s<%s%s/>\n" % (
            pad, name, attrs)
    return "%s<%s%s>\n%s%s</%s>\n" % (pad, name, attrs, children, pad, name)


def push_text(kind, msg=None):
    """The WsMsg text of a kind, with msg deep-merged over its Msg content."""
    table = kinds()
    if kind not in table:
        raise KeyError("no push kind %r (known: %s)" % (kind, ", ".join(sorted(table))))
    content = merge(copy.deepcopy(table[kind]), msg or {})
    return "<WsMsg>\n" + to_xml("Msg", content) + "</WsMsg>\n"


def answer_text(msgid, element, code):
    """The recorder's answer to a request on the channel: the request's MsgID and
    <element> with a statuscode."""
    return "<WsMsg>\n" + to_xml("Msg", {"MsgID": msgid, element: {"statuscode": code}}) + "</WsMsg>\n"
