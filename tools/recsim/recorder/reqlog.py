"""The request log: one JSON object per line, flushed at once so tests can read it back."""
import base64
import json
import re
import threading

# Element texts that carry secrets are masked unless the log is asked to keep them.
SECRET_ELEMENTS = ("password", "Password", "pwd", "Pwd", "passwd", "AdminPwd",
                   "OldPassword", "NewPassword", "OldPwd", "NewPwd", "key", "Key",
                   "community", "Community", "ReadUnionName", "WriteUnionName", "TrapName",
                   "AuthentPass", "PrivateKeyPass", "KeyData")
_SECRET = re.compile(r"(<(%s)(\s[^>]*)?>)([^<]*)(</\2>)" % "|".join(SECRET_ELEMENTS))


def mask(text):
    return _SECRET.sub(lambda m: m.group(1) + ("***" if m.group(4) else "") + m.group(5), text)


# Query parameters that carry a secret: the web login's encrypted session and
# the key text it is encrypted with.
_SECRET_QUERY = re.compile(r"([?&](?:session|ki)=)[^&#\s]*")


def mask_query(text):
    """A request target (or line) with the secret query values as "***"."""
    return _SECRET_QUERY.sub(lambda m: m.group(1) + "***", text)


def mask_url(target):
    """A request target without what names a session: user and password of an absolute
    Url, the last path segment (the push channel's token), any query and fragment; as the
    SDK logs an access Url."""
    head, rest = "", target
    if "://" in target:
        scheme, _, rest = target.partition("://")
        authority, slash, path = rest.partition("/")
        head = scheme + "://" + authority.rpartition("@")[2]
        rest = slash + path
    path = rest.split("#", 1)[0].split("?", 1)[0]
    dirname, slash, last = path.rpartition("/")
    if last or path != rest:
        return head + dirname + slash + "***"
    return head + path


class RequestLog:
    def __init__(self, path, keep_secrets=False):
        self.path = path
        self.keep_secrets = keep_secrets
        self.lock = threading.Lock()
        self.seq = 0
        self.file = open(path, "a", encoding="utf-8") if path else None

    def write(self, record):
        with self.lock:
            self.seq += 1
            record = dict(record, seq=self.seq)
            if self.file:
                self.file.write(json.dumps(record, ensure_ascii=False) + "\n")
                self.file.flush()
            return self.seq

    def target_text(self, text):
        return text if self.keep_secrets else mask_query(text)

    def body_fields(self, body):
        try:
            text = body.decode("utf-8")
        except UnicodeDecodeError:
            return {"body": None, "body_b64": base64.b64encode(body).decode("ascii")}
        return {"body": text if self.keep_secrets else mask(text)}

    def clear(self):
        with self.lock:
            if self.file:
                self.file.seek(0)
                self.file.truncate()

    def close(self):
        with self.lock:
            if self.file:
                self.file.close()
                self.file = None
