"""The recorder's web pages and update files: the client's encrypted login
hand-over (a cookie and on to the device's page, or 403 saying why), the
pages without a session, the index's device name and version, and the update
description in GBK at the address GetPlugInfo names."""
import base64
import os
import re
import time
import xml.etree.ElementTree as ET
from urllib.parse import quote

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from harness import SharedRecsimTest, exchange, raw_request
from test_login import Client, envelope

SEP = "[,){;(}]"


def session_query(user, password, stamp, ki="0123456789abcdefGHIJKLMN"):
    """The query the client's web tab sends: the token under the key and
    vector cut from ki, Base64, percent-encoded."""
    pad = padding.PKCS7(128).padder()
    plain = pad.update((user + SEP + password + SEP + str(stamp)).encode()) + pad.finalize()
    enc = Cipher(algorithms.AES(ki[:16].encode()), modes.CBC(ki[-16:].encode())).encryptor()
    token = base64.b64encode(enc.update(plain) + enc.finalize()).decode()
    return "language=zh&session=%s&ki=%s&type=scenara" % (quote(token, safe=""), ki)


def header(reply, name):
    m = re.search(r"(?im)^%s:\s*(.*?)\s*$" % re.escape(name), reply.head)
    return m.group(1) if m else None


def title(reply):
    m = re.search(r"<title>(.*?)</title>", reply.body.decode("utf-8"))
    return m.group(1) if m else None


class WebPagesTest(SharedRecsimTest):
    def get(self, path, cookie=None):
        extra = "Cookie: %s\r\n" % cookie if cookie else ""
        return exchange(self.rec.port, raw_request("GET", path, extra=extra))

    def test_handover_gives_a_session_and_the_device_page(self):
        reply = self.get("/cordecklogin.htm?" + session_query("admin", "Demo@1234", int(time.time())))
        self.assertEqual(reply.status, 302)
        self.assertEqual(header(reply, "Location"), "/main.htm")
        cookie = header(reply, "Set-Cookie")
        self.assertRegex(cookie, r"^DEMOWEB=[\w-]+; Path=/; HttpOnly; SameSite=Strict$")
        page = self.get("/main.htm", cookie.split(";")[0])
        self.assertEqual(page.status, 200)
        self.assertEqual(title(page), "Demo recorder - 设备信息")
        text = page.body.decode("utf-8")
        self.assertIn('<td id="version">1.0.0 demo</td>', text)
        self.assertIn("admin", text)
        # The log keeps neither the session nor its key.
        logged = self.rec.wait_log(lambda r: r.get("path", "").startswith("/cordecklogin.htm"))
        self.assertEqual(logged[-1]["path"], "/cordecklogin.htm?language=zh&session=***&ki=***&type=scenara")
        self.assertNotIn("0123456789abcdef", logged[-1]["request_line"])
        # Out again: the cookie no longer opens the page.
        out = self.get("/logout.htm", cookie.split(";")[0])
        self.assertEqual((out.status, header(out, "Location")), (302, "/index.html"))
        self.assertEqual(header(self.get("/main.htm", cookie.split(";")[0]), "Location"), "/index.html")

    def test_refused_handovers_say_why(self):
        now = int(time.time())
        cases = [
            (session_query("admin", "wrong", now), "用户名或密码不正确"),
            (session_query("nobody", "Demo@1234", now), "用户名或密码不正确"),
            (session_query("admin", "Demo@1234", now - 3600), "会话已过期"),
            (session_query("admin", "Demo@1234", now, ki="x" * 24)[:-len("&type=scenara")].replace("ki=x", "ki=y"),
             "会话参数无法解密"),
            ("language=zh&session=%21%21&ki=0123456789abcdefGHIJKLMN&type=scenara", "会话参数无法解密"),
            ("language=zh&type=scenara", "会话参数无法解密"),
        ]
        for query, why in cases:
            with self.subTest(why=why, query=query[:40]):
                reply = self.get("/cordecklogin.htm?" + query)
                self.assertEqual(reply.status, 403)
                self.assertIsNone(header(reply, "Set-Cookie"))
                self.assertEqual(title(reply), "Demo recorder - 登录失败")
                self.assertIn('<p id="reason">%s</p>' % why, reply.body.decode("utf-8"))

    def test_pages_without_a_session(self):
        for path, cookie in (("/main.htm", None), ("/main.htm", "DEMOWEB=forged"), ("/", None)):
            with self.subTest(path=path, cookie=cookie):
                reply = self.get(path, cookie)
                self.assertEqual((reply.status, header(reply, "Location")), (302, "/index.html"))
        index = self.get("/index.html")
        self.assertEqual(index.status, 200)
        self.assertEqual(header(index, "Content-Type"), "text/html; charset=UTF-8")
        self.assertEqual(title(index), "Demo recorder - 登录")
        text = index.body.decode("utf-8")
        self.assertIn('<span id="version">1.0.0 demo</span>', text)
        self.assertIn("SetLoginInfoReq", text)
        # Anything else is still the recorder's 404 page.
        self.assertEqual(self.get("/nothing.htm").status, 404)

    def test_update_description_lies_where_the_plug_in_address_says(self):
        c = Client(self.rec.port)
        code, _, (_, cred, authid) = c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        status, text = c.post("/nvrcgi/system/GetPlugInfo", envelope("admin", cred, authid))
        self.assertEqual(status, 200)
        url = ET.fromstring(text).findtext("PlugDownload/Url")
        self.assertEqual(url, "http://127.0.0.1:%d/download" % self.rec.port)
        reply = self.get(url[len("http://127.0.0.1:%d" % self.rec.port):] + "/scenarapro_update.ini")
        self.assertEqual(reply.status, 200)
        ini = reply.body.decode("gbk")
        self.assertIn("[FILE_VER]\r\nFILE_VER=8.1.7.842800\r\n", ini)
        self.assertIn("Log_cn=演示录像机", ini)
        # A state that names another address keeps it.
        self.rec.control("state", {"system": {"plug": {"url": "http://192.0.2.7/pkg"}}})
        status, text = c.post("/nvrcgi/system/GetPlugInfo", envelope("admin", cred, authid))
        self.assertEqual(ET.fromstring(text).findtext("PlugDownload/Url"), "http://192.0.2.7/pkg")


if __name__ == "__main__":
    import unittest
    unittest.main()
