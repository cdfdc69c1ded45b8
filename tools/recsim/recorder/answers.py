"""The answer table: entries keyed by method, path and request element, read from JSON files.

An entry:
  {"method": "POST", "path": "/nvrcgi/system/Login", "element": "LoginReq",
   "device": ["nvr"], "auth": "session" | "none", "handler": "system.login",
   "answer": "<template name>" | "body": "<xml with {{placeholders}}>"
             | "body_b64": "<bytes>" | "body_file": "<file under answers/, sent as it is>",
   "status": 200, "reason": "OK", "headers": [["Content-Type", "application/xml"]],
   "statuscode": 0}
Paths match with doubled slashes collapsed and blanks trimmed; "*" is a wildcard.
"""
import base64
import fnmatch
import glob
import json
import os
import re
import threading

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ANSWERS_DIR = os.path.join(HERE, "answers")
XML_HEAD = [("Content-Type", "application/xml; charset=UTF-8")]


def normalise(path):
    return re.sub(r"/{2,}", "/", path.strip())


class Entry:
    def __init__(self, item, order, source):
        self.item = item
        self.order = order
        self.source = source
        self.method = item.get("method", "*").upper()
        self.path = normalise(item["path"])
        self.glob = any(c in self.path for c in "*?[")
        self.element = item.get("element")
        self.device = item.get("device")

    def matches(self, method, path, element, device):
        if self.method != "*" and self.method != method.upper():
            return False
        if self.element is not None and self.element != element:
            return False
        if self.device is not None and device not in self.device:
            return False
        return fnmatch.fnmatchcase(path, self.path) if self.glob else path == self.path

    def rank(self):
        # What a test added while running beats the shipped answers (its overrides are
        # the point of adding them); then an entry bound to the device kind being played
        # beats every unbound one, so a camera never answers with the recorder's entries.
        return (self.source in ("control", "script"), self.device is not None, self.element is not None,
                not self.glob, len(self.path), self.order)


class Table:
    def __init__(self, dirs=(), shipped=True):
        self.lock = threading.Lock()
        self.entries = []
        self.templates = {}
        self.order = 0
        for directory in ((ANSWERS_DIR,) if shipped else ()) + tuple(dirs):
            self.load_dir(directory)

    def load_dir(self, directory):
        for path in sorted(glob.glob(os.path.join(directory, "templates", "*"))):
            name = os.path.splitext(os.path.basename(path))[0]
            with open(path, encoding="utf-8") as f:
                self.templates[name] = f.read()
        for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
            with open(path, encoding="utf-8") as f:
                self.add(json.load(f).get("answers", []), os.path.basename(path))

    def add(self, items, source="control"):
        with self.lock:
            for item in items:
                if "path" not in item:
                    raise ValueError("answer entry without a path: %r" % (item,))
                self.order += 1
                self.entries.append(Entry(item, self.order, source))

    def remove_source(self, source):
        with self.lock:
            self.entries = [e for e in self.entries if e.source != source]

    def find(self, method, path, element, device):
        path = normalise(path)
        with self.lock:
            hits = [e for e in self.entries if e.matches(method, path, element, device)]
        return max(hits, key=Entry.rank) if hits else None

    @staticmethod
    def binary_body(item):
        """Bytes sent as they stand: "body_b64", or "body_file" (relative to answers/)."""
        if "body_b64" in item:
            return base64.b64decode(item["body_b64"])
        if "body_file" in item:
            with open(os.path.join(ANSWERS_DIR, item["body_file"]), "rb") as f:
                return f.read()
        return None

    def template(self, name):
        if name not in self.templates:
            raise KeyError("no answer template %r" % name)
        return self.templates[name]
