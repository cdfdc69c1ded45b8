"""The push channel: access Url, handshake checks, answered and logged frames, scripted
pushes, drops and refusals, over plain WebSocket and TLS."""
import base64
import http.client
import os
import shutil
import ssl
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from harness import MAKE_CERTS, Recsim
from test_login import Client, envelope
from wsclient import WsClient

ACCESS_PATH = "//nvrcgi//system//GetWebsocketAccess"


def ws_doc(user, cred, authid, msg):
    """A request on the channel as the SDK writes it: <WsMsg>, the block, the printed Msg."""
    block = envelope(user, cred, authid)[len("<contentroot>"):-len("</contentroot>")]
    return "<WsMsg>" + block + msg + "</WsMsg>"


HEARTBEAT = "<Msg>\n\t<MsgID>1</MsgID>\n\t<HeartBeatReq/>\n</Msg>\n"
SUBSCRIBE = ("<Msg>\n\t<MsgID>2</MsgID>\n\t<SubscribeAisMsgReq>\n"
             "\t\t<Face need_pic_data=\"true\">all</Face>\n\t\t<CarPos>3,5</CarPos>\n"
             "\t</SubscribeAisMsgReq>\n</Msg>\n")


def access(client, login):
    code_or_doc = client.post(ACCESS_PATH, envelope(*login))[1]
    root = ET.fromstring(code_or_doc)
    return root.findtext("Url"), root.findtext("ProtoName"), root


class PushChannelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.certs = tempfile.mkdtemp(prefix="recsim-certs-")
        subprocess.run([MAKE_CERTS, cls.certs], check=True, stdout=subprocess.DEVNULL)
        cert = os.path.join(cls.certs, "server")
        cls.rec = Recsim("--https-port", "0", "--cert", cert + ".pem", "--key", cert + ".key",
                         "--log-secrets")
        cls.tls = ssl.create_default_context(cafile=os.path.join(cls.certs, "ca.pem"))

    @classmethod
    def tearDownClass(cls):
        cls.rec.stop()
        shutil.rmtree(cls.certs, ignore_errors=True)

    def setUp(self):
        self.rec.control("reset", {})
        self.c = Client(self.rec.port)
        code, _, self.login = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        self.url, self.proto, _ = access(self.c, self.login)

    def connect(self, url=None, **kw):
        ws = WsClient(url or self.url, **kw)
        self.addCleanup(ws.close)
        return ws

    def events(self, name):
        return [r for r in self.rec.log() if r.get("event") == name]

    def wait_events(self, name, count=1, timeout=5.0):
        """The events of that name once there are count of them (one read of the log
        decides, so a later entry cannot be counted but left out)."""
        deadline = time.monotonic() + timeout
        while True:
            hits = self.events(name)
            if len(hits) >= count or time.monotonic() > deadline:
                return hits
            time.sleep(0.02)

    def test_access_url_names_the_session_and_the_port(self):
        self.assertEqual(self.proto, "tessel-cgi")
        self.assertRegex(self.url, r"^ws://127\.0\.0\.1:%d/websocket/[0-9a-f]{24}$" % self.rec.ports["ws"])
        self.assertEqual(access(self.c, self.login)[0], self.url)   # one Url per session
        # not logged in: the usual statuscode, no Url
        code, _ = self.c.statuscode(ACCESS_PATH, envelope("admin", "x", "nope"))
        self.assertEqual(code, 7)
        # wss over HTTPS, and on a plain session when the state asks for it
        https = http.client.HTTPSConnection("127.0.0.1", self.rec.ports["https"], timeout=5,
                                            context=self.tls)
        https.request("POST", ACCESS_PATH, body=envelope(*self.login).encode())
        url = ET.fromstring(https.getresponse().read()).findtext("Url")
        https.close()
        self.assertTrue(url.startswith("wss://127.0.0.1:%d/websocket/" % self.rec.ports["wss"]), url)
        self.rec.control("state", {"websocket": {"scheme": "wss"}})
        self.assertEqual(access(self.c, self.login)[0], url)

    def test_handshake_checks(self):
        token_path = self.url[self.url.index("/websocket/"):]
        cases = [
            ("absolute Url", {}, 101, "absolute"),
            ("path alone", {"target": token_path}, 101, "origin"),
            ("no subprotocol", {"protocols": ()}, 400, "absolute"),
            ("another subprotocol", {"protocols": ("chat",)}, 400, "absolute"),
            ("unknown token", {"target": self.url[:-4] + "0000"}, 403, "absolute"),
            ("wrong scheme", {"target": "wss" + self.url[2:]}, 400, "absolute"),
        ]
        for name, kw, status, form in cases:
            with self.subTest(name):
                ws = self.connect(**kw)
                self.assertEqual(ws.status, status)
                if status == 101:
                    self.assertEqual(ws.subprotocol, "tessel-cgi")
                shake = self.wait_events("ws_handshake", len(self.events("ws_handshake")))[-1]
                self.assertEqual(shake["target_form"], form)
                self.assertEqual(shake["request_line"], "GET %s HTTP/1.1" % kw.get("target", self.url))
                self.assertEqual(shake["result"], "accepted" if status == 101 else "refused")
        # a logged-out session's Url is refused
        self.c.statuscode("/nvrcgi/system/Logout", envelope(*self.login))
        self.assertEqual(self.connect().status, 403)

    def test_requests_are_answered_and_logged(self):
        ws = self.connect()
        frames = [("heartbeat", ws_doc(*self.login, HEARTBEAT), "HeartBeatResp", 0),
                  ("subscription", ws_doc(*self.login, SUBSCRIBE), "SubscribeAisMsgResp", 0),
                  ("stale block", ws_doc("admin", "x", "nope", HEARTBEAT), "HeartBeatResp", 7),
                  ("with a head", "POST / HTTP/1.1\r\nContent-Length:9\r\n\r\n" +
                   ws_doc(*self.login, HEARTBEAT), "HeartBeatResp", 0)]
        for name, text, answer, code in frames:
            with self.subTest(name):
                ws.send(text)
                reply, _ = ws.recv()
                msg = ET.fromstring(reply).find("Msg")
                self.assertEqual(msg.find(answer).findtext("statuscode"), str(code))
        logged = self.events("ws_frame")
        self.assertEqual([f["text"] for f in logged], [t for _, t, _, _ in frames])
        self.assertEqual({(f["path"], f["subprotocol"], f["listener"]) for f in logged},
                         {(self.url, "tessel-cgi", "ws")})
        self.assertEqual([(f["msgid"], f["element"], f["auth"]["result"]) for f in logged],
                         [("1", "HeartBeatReq", "session"), ("2", "SubscribeAisMsgReq", "session"),
                          ("1", "HeartBeatReq", "unknown_authid"), ("1", "HeartBeatReq", "session")])
        self.assertEqual(logged[1]["subscription"],
                         [{"element": "Face", "channels": "all", "need_pic_data": "true"},
                          {"element": "CarPos", "channels": "3,5", "need_pic_data": None}])
        self.assertTrue(all(f["time"] > 0 for f in logged))

    def test_scripted_pushes_reach_the_client(self):
        ws = self.connect()
        conn = self.rec.control("ws/connections")["connections"][0]["conn"]
        out = self.rec.control("ws/push", {"kind": "car", "conn": conn, "msg": {"AisMsgNotify": {
            "TodayNum": 9, "PushMsg": {"DetectInfo": {"ChnID": 7, "OrigFile": None}}}}})
        self.assertEqual(out["sent"], [conn])
        text, _ = ws.recv()
        notify = ET.fromstring(text).find("Msg/AisMsgNotify")
        self.assertEqual((notify.findtext("Type"), notify.findtext("TodayNum")), ("car", "9"))
        info = notify.find("PushMsg/DetectInfo")
        self.assertEqual(info.findtext("ChnID"), "7")
        self.assertIsNone(info.find("OrigFile"))
        picture = base64.b64decode(info.findtext("SmallFile/Data"), validate=True)
        self.assertTrue(picture.startswith(b"\x89PNG\r\n\x1a\n"))
        self.assertEqual(info.find("CarList").get("num"), "2")
        self.assertEqual([c.findtext("PlateNumber") for c in info.iter("CarInfo")], ["SCN-4711", "SCN-0815"])
        # every kind builds a document; a text goes out as given, also in fragments
        for kind in ("face", "person", "blacklist", "car_blacklist", "uploadstate", "car_pos",
                     "face_pos", "result", "smallvideo", "whitelist", "whitelog", "car_whitelist",
                     "car_whitelog"):
            with self.subTest(kind):
                self.rec.control("ws/push", {"kind": kind})
                self.assertEqual(ET.fromstring(ws.recv()[0]).find("Msg")[0].tag, "MsgID")
        self.rec.control("ws/push", {"text": "<WsMsg>raw</WsMsg>", "fragments": 3})
        text, frames = ws.recv()
        self.assertEqual(text, "<WsMsg>raw</WsMsg>")
        self.assertGreaterEqual(frames, 3)
        # only the subscribed, when asked so
        self.assertEqual(self.rec.control("ws/push", {"kind": "face", "subscribed": True})["sent"], [])
        ws.send(ws_doc(*self.login, SUBSCRIBE))
        ws.recv()
        self.assertEqual(self.rec.control("ws/push", {"kind": "face", "subscribed": True})["sent"], [conn])
        pushes = self.events("ws_push")
        self.assertEqual(pushes[0]["kind"], "car")
        self.assertEqual(ET.fromstring(pushes[0]["text"]).findtext("Msg/AisMsgNotify/Type"), "car")

    def test_drop_then_refuse_for_a_while(self):
        ws = self.connect()
        wss = self.connect(access(self.c, self.login)[0].replace(
            "ws://127.0.0.1:%d" % self.rec.ports["ws"], "wss://127.0.0.1:%d" % self.rec.ports["wss"]),
            tls=self.tls)
        self.assertEqual((ws.status, wss.status), (101, 101))
        self.assertEqual(sorted(c["tls"] for c in self.rec.control("ws/connections")["connections"]),
                         [False, True])
        dropped = self.rec.control("ws/drop", {"refuse_ms": 1500})["dropped"]
        self.assertEqual(len(dropped), 2)
        self.assertEqual(ws.recv(), (None, 1001))
        self.assertEqual(wss.recv(), (None, 1001))
        self.assertEqual(self.connect().status, 503)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            again = self.connect()
            if again.status == 101:
                break
            time.sleep(0.2)
        self.assertEqual(again.status, 101)
        # abrupt drop: no close frame
        self.rec.control("ws/drop", {"how": "abort"})
        self.assertEqual(again.recv(), (None, 1006))
        self.assertEqual(len(self.wait_events("ws_close", 3)), 3)
        # a reset ends the connections before it empties the log: none of them shows up after it
        last = self.connect()
        self.rec.control("reset", {})
        self.assertEqual(last.recv(), (None, 1006))
        time.sleep(0.2)
        self.assertEqual(self.rec.log(), [])


if __name__ == "__main__":
    unittest.main()


class MaskedLogTest(unittest.TestCase):
    """Without --log-secrets the token of the access Url never reaches the log: it would
    open the session's push channel to whoever reads the log."""

    @classmethod
    def setUpClass(cls):
        cls.rec = Recsim()

    @classmethod
    def tearDownClass(cls):
        cls.rec.stop()

    def test_handshake_open_and_frames_log_the_path_without_its_token(self):
        c = Client(self.rec.port)
        code, _, login = c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        url = access(c, login)[0]
        token = url.rpartition("/")[2]
        base = url[:-len(token)]
        for target, logged in ((url, base + "***"), ("/websocket/" + token, "/websocket/***"),
                               ("/websocket/" + token + "?x=1", "/websocket/***")):
            with self.subTest(target):
                ws = WsClient(url, target=target)
                self.addCleanup(ws.close)
                self.assertEqual(ws.status, 101)
                ws.send(ws_doc(*login, HEARTBEAT))
                ws.recv()
        ws = WsClient(url, target="/websocket/" + token[:-4] + "0000")
        self.addCleanup(ws.close)
        self.assertEqual(ws.status, 403)
        self.rec.wait_log(lambda r: r.get("event") == "ws_frame" and
                          sum(1 for x in self.rec.log() if x.get("event") == "ws_frame") >= 3)
        records = [r for r in self.rec.log() if r.get("event", "").startswith("ws_")]
        paths = [(r["event"], r.get("path")) for r in records if r["event"] != "ws_close"]
        self.assertIn(("ws_handshake", base + "***"), paths)
        self.assertIn(("ws_open", "/websocket/***"), paths)
        self.assertIn(("ws_frame", "/websocket/***"), paths)
        self.assertEqual(sum(1 for r in records if r["event"] == "ws_handshake"), 4)
        self.assertTrue(all(r["request_line"] == "GET %s HTTP/1.1" % r["path"]
                            for r in records if r["event"] == "ws_handshake"))
        with open(self.rec.log_path, encoding="utf-8") as f:
            self.assertNotIn(token, f.read())
        self.assertNotIn(token[:-4], " ".join(r.get("path") or "" for r in records))
