"""The recorder's own web pages, as far as the client's web tab and a browser
need them, and the client update files under /download/.

  GET /cordecklogin.htm?language=zh&session=S&ki=K&type=scenara
        the client's hand-over: S is the Base64 of "user[,){;(}]password[,){;(}]utc"
        encrypted with AES-128-CBC, key the first 16 characters of K, vector its
        last 16. A known user with the right password, at most "web.login_skew_s"
        seconds off the recorder's clock, gets a session cookie and goes on to
        /main.htm; anything else gets 403 and the page saying why.
  GET /main.htm      the device's page for a web session, else on to /index.html
  GET /, /index.html the login page: the device's name and version, and a form
        that hands the login to the operator's client through its local bridge
        (SetLoginInfoReq on ws://127.0.0.1:18900)
  GET /logout.htm    ends the web session
  GET /download/scenarapro_update.ini
        the client's update description (GBK): "update.version" and
        "update.note" of the state
The address of the update files that GetPlugInfo names is the recorder's own
(scheme, the address and port the request came to, "/download") unless the
state's "system.plug.url" names another.
"""
import base64
import binascii
import secrets
import threading
import time
import weakref
from urllib.parse import parse_qs

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from . import handler
from ..httpwire import Answer

TOKEN_SEP = "[,){;(}]"
COOKIE = "DEMOWEB"
HTML_HEAD = [("Content-Type", "text/html; charset=UTF-8"), ("Cache-Control", "no-store")]
WEB = {"login_skew_s": 300}
UPDATE = {"version": "8.1.7.842800",
          "note": "演示录像机提供的客户端版本与当前版本相同。"}
DOWNLOAD_DIR = "/download"

_lock = threading.Lock()
_sessions = weakref.WeakKeyDictionary()   # recorder -> {cookie value: user name}


def settings(rec, name, defaults):
    out = dict(defaults)
    with rec.lock:
        out.update(rec.data.get(name, {}))
    return out


def own_base(call):
    """scheme://address:port of the listener the request came to."""
    host = call.local_host
    if ":" in host:
        host = "[%s]" % host
    return "%s://%s:%d" % ("https" if call.tls else "http", host, call.local_port)


def download_url(call):
    return own_base(call) + DOWNLOAD_DIR


def decrypt_token(session_b64, ki):
    """The plain token, or None when it does not decrypt."""
    if len(ki) < 16:
        return None
    try:
        data = base64.b64decode(session_b64, validate=True)
        dec = Cipher(algorithms.AES(ki[:16].encode("latin-1")),
                     modes.CBC(ki[-16:].encode("latin-1"))).decryptor()
        padded = dec.update(data) + dec.finalize()
        unpad = padding.PKCS7(128).unpadder()
        return (unpad.update(padded) + unpad.finalize()).decode("utf-8")
    except (binascii.Error, ValueError, UnicodeError):
        return None


def cookie_user(call):
    raw = call.request.header("Cookie", "") or ""
    for part in raw.split(";"):
        name, _, value = part.strip().partition("=")
        if name == COOKIE:
            with _lock:
                return _sessions.get(call.recorder, {}).get(value)
    return None


def page(call, template, status=200, headers=(), **values):
    call.vars.update(values)
    return call.server.render(call, {"answer": template, "status": status,
                                     "headers": [list(h) for h in HTML_HEAD + list(headers)]})


def redirect(location, headers=()):
    return Answer(302, b"", [("Location", location), ("Cache-Control", "no-store")] + list(headers))


def device_values(rec):
    with rec.lock:
        dev = dict(rec.data.get("device", {}))
    return {"device": dev}


@handler("web.cordecklogin")
def cordecklogin(call):
    rec = call.recorder
    query = parse_qs(call.request.query, keep_blank_values=True)
    token = decrypt_token(query.get("session", [""])[0], query.get("ki", [""])[0])
    why = None
    if token is None or token.count(TOKEN_SEP) != 2:
        why = "会话参数无法解密"
    else:
        user, password, stamp = token.split(TOKEN_SEP)
        known = rec.user(user)
        skew = settings(rec, "web", WEB)["login_skew_s"]
        if known is None or known.get("password") != password:
            why = "用户名或密码不正确"
        elif not stamp.isdigit() or abs(int(stamp) - time.time()) > skew:
            why = "会话已过期"
    if why is not None:
        return page(call, "web_denied", 403, reason=why, **device_values(rec))
    value = secrets.token_urlsafe(24)
    with _lock:
        _sessions.setdefault(rec, {})[value] = user
    return redirect("/main.htm", [("Set-Cookie", "%s=%s; Path=/; HttpOnly; SameSite=Strict" % (COOKIE, value))])


@handler("web.main")
def main_page(call):
    user = cookie_user(call)
    if user is None:
        return redirect("/index.html")
    return page(call, "web_main", web_user=user, **device_values(call.recorder))


@handler("web.index")
def index_page(call):
    return page(call, "web_index", **device_values(call.recorder))


@handler("web.root")
def root(call):
    return redirect("/index.html")


@handler("web.logout")
def logout(call):
    raw = call.request.header("Cookie", "") or ""
    with _lock:
        known = _sessions.get(call.recorder, {})
        for part in raw.split(";"):
            name, _, value = part.strip().partition("=")
            if name == COOKIE:
                known.pop(value, None)
    return redirect("/index.html", [("Set-Cookie", "%s=; Path=/; Max-Age=0" % COOKIE)])


@handler("web.update_ini")
def update_ini(call):
    upd = settings(call.recorder, "update", UPDATE)
    text = "[FILE_VER]\r\nFILE_VER=%s\r\n[Log]\r\nLog_cn=%s\r\n" % (upd["version"], upd["note"])
    return Answer(200, text.encode("gbk"), [("Content-Type", "application/octet-stream")])
