"""The export files' downloads: GET "/exportctrllib/<name>" (a file the library export's CreateFile listed in
"ctrlport"/"files") and GET "/ExportPlateNum/<name>" (the plate export's file in "carexport"/"files"), with the
session's envelope as the body.

The file goes out in "exportfile"/"pieces" writes (5; the head alone first) with "exportfile"/"pause_ms"
(60) between them; a name that no export made answers 404. Library export files hold made-up bytes fixed by
the name and size; the plate file holds carexport.plate_file_bytes(). Each download stores the served
bytes' SHA-256 in the file's entry ("sha256") for the tests' own check.
"""
import hashlib
import random
from urllib.parse import unquote

from . import handler
from .carexport import plate_file_bytes
from ..httpwire import Answer

NOT_FOUND = b"<html><body><h1>404 Not Found</h1></body></html>"


def library_file_bytes(name, size):
    return random.Random("ctrllib:%s:%d" % (name, size)).randbytes(size)


def serve(call, section, prefix, make):
    rec = call.recorder
    name = unquote(call.request.path.split("?", 1)[0][len(prefix):])
    with rec.lock:
        entry = rec.data.get(section, {}).get("files", {}).get(name)
        size = int(entry["size"]) if entry is not None else 0
        conf = rec.data.get("exportfile", {})
        pieces = max(1, int(conf.get("pieces", 5)))
        pause_ms = int(conf.get("pause_ms", 60))
    if entry is None:
        return Answer(404, NOT_FOUND, headers=[("Content-Type", "text/html")])
    data = make(name, size)
    with rec.lock:
        entry["sha256"] = hashlib.sha256(data).hexdigest()
    answer = Answer(200, data, headers=[("Content-Type", "application/octet-stream")])
    step = -(-len(data) // pieces) if data else 0
    answer.body_cuts = [0] + [step * i for i in range(1, pieces) if step * i < len(data)]
    answer.pause_ms = pause_ms
    return answer


@handler("exportfile.library")
def library(call):
    return serve(call, "ctrlport", "/exportctrllib/", library_file_bytes)


@handler("exportfile.plate")
def plate(call):
    return serve(call, "carexport", "/ExportPlateNum/", plate_file_bytes)
