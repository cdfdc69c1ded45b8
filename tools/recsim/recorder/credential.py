"""The login credential, computed the way the SDK computes it."""
import base64
import hashlib

# The SDK formats "user,secret,authid" into a 128-byte area, so at most
# 127 bytes of that text enter the digest.
JOINED_LIMIT = 127

PLAIN = "plain"
DOUBLE_MD5 = "double_md5"


def md5hex(text):
    if isinstance(text, str):
        text = text.encode("utf-8")
    return hashlib.md5(text).hexdigest()


def credential(user, secret, authid):
    joined = ("%s,%s,%s" % (user, secret, authid)).encode("utf-8")[:JOINED_LIMIT]
    return base64.b64encode(md5hex(joined).encode("ascii")).decode("ascii")


def secret_for(password, kind):
    """The text that stands between the commas for each password kind."""
    return md5hex(md5hex(password)) if kind == DOUBLE_MD5 else password


def match(user, password, authid, presented):
    """Returns the password kind whose credential equals the presented one, else None."""
    for kind in (PLAIN, DOUBLE_MD5):
        if credential(user, secret_for(password, kind), authid) == presented:
            return kind
    return None
