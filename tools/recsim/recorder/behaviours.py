"""Scripted misbehaviours, switched on per method and path.

A misbehaviour is a JSON object: "path" (wildcards allowed), "method" (default any),
"times" (how many requests it hits; default: until cleared) and one "kind" with its
parameters, or the parameters alone (several combine):
  split       "split_at": [byte offsets] or "pieces": n, "pause_ms": pause between writes
  close_early "close_after": bytes sent before closing ("head" = the head only;
              default: the head and half the body), "reset": true closes with a reset;
              what the request would change on the recorder is not kept
  no_answer   read the request and never answer ("hold_ms": close after that long)
  chunked     chunked transfer coding, no Content-Length
  redirect    302 with "location"
  http10      the status line says HTTP/1.0
  statuscode  a responsestatus answer with "code" (and "retrytimes", "unlockTime")
  status      HTTP "status" with an optional "body" and "reason"
  delay       "delay_ms" before the answer
  raw         "raw": exact text sent instead of the answer
  close_in_body  read "read_bytes" bytes of the request body (default 1000), then close without an answer
The path "@tls-handshake" takes no_answer (hold the connection without a handshake)
and close_early/reset (reset it once the client hello arrived) for the next connections
of a TLS listener.
"""
import fnmatch
import threading

HANDSHAKE = "@tls-handshake"

from .answers import normalise

KINDS = {
    "split": {"pieces": 3, "pause_ms": 100},
    "close_early": {"close_after": "mid"},
    "no_answer": {"no_answer": True},
    "chunked": {"chunked": True},
    "redirect": {},
    "http10": {"http10": True},
    "statuscode": {},
    "status": {},
    "delay": {"delay_ms": 500},
    "raw": {},
    "reset": {"close_after": 0, "reset": True},
    "close_in_body": {"read_bytes": 1000},
}
# Kinds that act while the request is read, taken apart from the answer's.
WHILE_READING = ("close_in_body",)
REQUIRED = {"redirect": "location", "statuscode": "code", "status": "status", "raw": "raw"}


class Misbehaviours:
    def __init__(self):
        self.lock = threading.Lock()
        self.items = []       # newest first
        self.next_id = 1

    def add(self, item, source="control"):
        item = dict(item)
        if "path" not in item:
            raise ValueError("misbehaviour without a path")
        kind = item.get("kind")
        if kind is not None:
            if kind not in KINDS:
                raise ValueError("unknown misbehaviour kind %r" % kind)
            if kind in REQUIRED and REQUIRED[kind] not in item:
                raise ValueError("misbehaviour %r needs %r" % (kind, REQUIRED[kind]))
            for key, value in KINDS[kind].items():
                item.setdefault(key, value)
        with self.lock:
            item["id"] = self.next_id
            item["_source"] = source
            self.next_id += 1
            self.items.insert(0, item)
            return item["id"]

    def clear(self, ident=None, source=None):
        with self.lock:
            self.items = [m for m in self.items
                          if not (ident is None and source is None
                                  or ident is not None and m["id"] == ident
                                  or source is not None and m["_source"] == source)]

    def list(self):
        with self.lock:
            return [{k: v for k, v in m.items() if not k.startswith("_")} for m in self.items]

    def take(self, method, path, exact=False, reading=False):
        """The newest misbehaviour that matches, counted as used; None when none does.
        exact: the misbehaviour's path must be this path, not a pattern covering it.
        reading: only the kinds that act while the request is read, else only the others."""
        path = normalise(path)
        with self.lock:
            for m in self.items:
                if (m.get("kind") in WHILE_READING) != reading:
                    continue
                if m.get("method", "*").upper() not in ("*", method.upper()):
                    continue
                pattern = normalise(m["path"])
                if not (pattern == path if exact else fnmatch.fnmatchcase(path, pattern)):
                    continue
                if "times" in m:
                    m["times"] -= 1
                    if m["times"] <= 0:
                        self.items.remove(m)
                return {k: v for k, v in m.items() if not k.startswith("_")}
        return None


def wire_cuts(item, data, head_len):
    """Offsets at which a split answer is cut."""
    if "split_at" in item:
        return [int(x) for x in item["split_at"]]
    pieces = int(item.get("pieces", 0))
    if pieces < 2:
        return []
    step = max(1, len(data) // pieces)
    return [step * i for i in range(1, pieces)]


def close_offset(item, data, head_len):
    where = item.get("close_after")
    if where is None:
        return None
    if where == "head":
        return head_len
    if where == "mid":
        return head_len + (len(data) - head_len) // 2
    return int(where)
