"""File uploads: a multipart form read with Debian's python3-multipart. Each upload is logged as an
"upload" event with the form field's name, the file name, the file's length and SHA-256 and the decoded
session cookie (the log is the test's own; a real recorder would never write a session out), and
answered with the state's uploads.statuscode (0) in a responsestatus, or, when uploads.bare is true, with a
plain body that carries no status at all. A body that is no form with one file part: codes.bad_param.
"""
import base64
import binascii
import hashlib
import io
import time

import multipart

from . import handler
from ..httpwire import Answer


def _cookie(request):
    for piece in (request.header("Cookie") or "").split(";"):
        name, _, value = piece.strip().partition("=")
        if name == "session":
            try:
                return base64.b64decode(value, validate=True).decode("utf-8", "replace")
            except (binascii.Error, ValueError):
                return None
    return None


@handler("uploads.receive")
def receive(call):
    rec = call.recorder
    request = call.request
    files = []
    headers = {"Content-Type": request.header("Content-Type") or "",
               "Content-Length": str(len(request.body))}
    try:
        multipart.parse_form(headers, io.BytesIO(request.body), lambda field: None, files.append)
    except Exception:  # the parser's own errors: no form
        return rec.code("bad_param")
    if len(files) != 1:
        return rec.code("bad_param")
    part = files[0]
    part.file_object.seek(0)
    data = part.file_object.read()
    call.server.log.write({"time": time.time(), "event": "upload", "path": request.path,
                           "field": (part.field_name or b"").decode("utf-8", "replace"),
                           "filename": (part.file_name or b"").decode("utf-8", "replace"),
                           "length": len(data), "sha256": hashlib.sha256(data).hexdigest(),
                           "cookie": _cookie(request)})
    with rec.lock:
        section = rec.data.get("uploads", {})
        if section.get("bare"):
            return Answer(200, b"stored", headers=[("Content-Type", "text/plain")])
        return int(section.get("statuscode", 0))
