"""Login sequence, session checks and the pre-login answers, driven by Python's own HTTP client."""
import base64
import calendar
import hashlib
import http.client
import unittest
import xml.etree.ElementTree as ET

from harness import Recsim, RecsimTest, SharedRecsimTest

AUTHID_PATH = "//nvrcgi//system//GetAuthenticationid"


def md5hex(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def login_credential(user, password, authid, double_md5):
    """Independent oracle: Base64(md5hex("user,P,authid")) with P the password or
    md5hex(md5hex(password)), formatted into 128 bytes (127 characters kept)."""
    secret = md5hex(md5hex(password)) if double_md5 else password
    joined = ("%s,%s,%s" % (user, secret, authid)).encode("utf-8")[:127]
    return base64.b64encode(hashlib.md5(joined).hexdigest().encode()).decode()


def envelope(user, cred, authid, request=""):
    return ("<contentroot><authenticationinfo type=\"7.0\">\n\t<username>%s</username>\n"
            "\t<password>%s</password>\n\t<authenticationid>%s</authenticationid>\n"
            "</authenticationinfo>\n%s</contentroot>" % (user, cred, authid, request))


class Client:
    def __init__(self, port):
        self.port = port

    def post(self, path, body=""):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        try:
            conn.request("POST", path, body=body.encode("utf-8"),
                         headers={"Content-Length": str(len(body.encode("utf-8")))})
            resp = conn.getresponse()
            return resp.status, resp.read().decode("utf-8")
        finally:
            conn.close()

    def authid(self):
        status, body = self.post(AUTHID_PATH)
        assert status == 200, status
        return ET.fromstring(body).findtext("Authenticationid")

    def statuscode(self, path, body=""):
        status, text = self.post(path, body)
        root = ET.fromstring(text)
        assert root.tag == "responsestatus", text
        return int(root.findtext("statuscode")), root

    def login(self, user, password, double_md5=False, language="english"):
        authid = self.authid()
        cred = login_credential(user, password, authid, double_md5)
        code, root = self.statuscode("/nvrcgi/system/Login", envelope(
            user, cred, authid, "<LoginReq><Language>%s</Language></LoginReq>" % language))
        return code, root, (user, cred, authid)


class LoginTest(SharedRecsimTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.c = Client(cls.rec.port)

    def test_login_round_trip_both_password_kinds(self):
        for double in (False, True):
            with self.subTest(double_md5=double):
                code, _, (user, cred, authid) = self.c.login("admin", "Demo@1234", double)
                self.assertEqual(code, 0)
                summer = envelope(user, cred, authid,
                                  "<GetSummerInfoReq><Year>2026</Year></GetSummerInfoReq>")
                status, text = self.c.post("/nvrcgi/system/GetSummerInfo", summer)
                self.assertEqual(status, 200)
                self.assertEqual(ET.fromstring(text).tag, "GetSummerInfoRsp")
                code, _ = self.c.statuscode("/nvrcgi/system/Logout", envelope(user, cred, authid))
                self.assertEqual(code, 0)
                # the id is gone with the session
                code, _ = self.c.statuscode("/nvrcgi/system/Logout", envelope(user, cred, authid))
                self.assertEqual(code, 7)
        logins = [r for r in self.rec.log() if r["path"].endswith("/Login")]
        self.assertEqual([r["auth"]["pwdtype"] for r in logins], ["plain", "double_md5"])
        self.assertTrue(all(r["auth"]["result"] == "ok" for r in logins))
        self.assertTrue(all(r["element"] == "LoginReq" for r in logins))
        self.assertNotIn(logins[0]["auth"]["authid"], logins[1]["auth"]["authid"])

    def test_credential_of_long_and_non_ascii_names(self):
        # 96 characters + a 32-digit secret + an id pass the 127 bytes that enter the digest
        names = ["u" * 96, "管理员", "é" * 40]
        self.rec.control("state", {"users": [{"name": n, "password": "Pw@12345678"} for n in names]})
        for name in names:
            for double in (False, True):
                with self.subTest(name=name, double_md5=double):
                    self.assertEqual(self.c.login(name, "Pw@12345678", double_md5=double)[0], 0)

    def test_wrong_password_counts_down_and_locks(self):
        self.rec.control("state", {"login": {"max_tries": 3, "lock_seconds": 60}})
        results = []
        for _ in range(3):
            code, root, _ = self.c.login("operator", "wrong")
            results.append((code, root.findtext("retrytimes"), root.findtext("unlockTime")))
        self.assertEqual(results, [(204, "2", "0"), (204, "1", "0"), (231, "0", "60")])
        code, root, _ = self.c.login("operator", "Operator@1234")
        self.assertEqual(code, 231)
        self.assertLessEqual(int(root.findtext("unlockTime")), 60)
        # another user is not affected
        self.assertEqual(self.c.login("viewer", "Viewer@1234")[0], 0)
        self.assertEqual([r["auth"]["result"] for r in self.rec.log()
                          if r["path"].endswith("/Login")][:3], ["bad_credential"] * 3)

    def test_refusals(self):
        authid = self.c.authid()
        good = login_credential("admin", "Demo@1234", authid, False)
        cases = [
            ("unknown id", envelope("admin", login_credential("admin", "Demo@1234", "nope", False),
                                    "nope", "<LoginReq/>"), 204, "unknown_authid"),
            ("unknown user", envelope("nobody", good, authid, "<LoginReq/>"), 204, "unknown_user"),
            ("no block", "<contentroot><LoginReq/></contentroot>", 204, "none"),
        ]
        for name, body, code, result in cases:
            with self.subTest(name):
                self.assertEqual(self.c.statuscode("/nvrcgi/system/Login", body)[0], code)
                self.assertEqual(self.rec.log()[-1]["auth"]["result"], result)
        # the request must be a login, in a language the recorder knows
        for name, request in (("other element", "<GetCurLangReq/>"),
                              ("unknown language", "<LoginReq><Language>klingon</Language></LoginReq>")):
            with self.subTest(name):
                self.assertEqual(self.c.statuscode("/nvrcgi/system/Login", envelope(
                    "admin", good, authid, request))[0], 201)
        # a query that needs a session, before the login
        summer = envelope("admin", good, authid, "<GetSummerInfoReq><Year>2026</Year></GetSummerInfoReq>")
        self.assertEqual(self.c.statuscode("/nvrcgi/system/GetSummerInfo", summer)[0], 7)
        # logging in twice with one id answers "already logged in"
        login = envelope("admin", good, authid, "<LoginReq/>")
        self.assertEqual(self.c.statuscode("/nvrcgi/system/Login", login)[0], 0)
        self.assertEqual(self.c.statuscode("/nvrcgi/system/Login", login)[0], 10)

    def test_capabilities_follow_the_query_and_the_state(self):
        status, text = self.c.post("/nvrcgi/getcap?Active=true&ChnNum=true&DevType=true&Rec=true&Bogus=true")
        cap = ET.fromstring(text)
        self.assertEqual(cap.tag, "capinfo")
        self.assertEqual([e.tag for e in cap], ["DevModel", "NetIfNum", "Active", "ChnNum", "DevType", "Rec"])
        self.assertEqual(cap.findtext("ChnNum"), "16")
        self.rec.control("state", {"device": {"type": "PTZ"}, "capabilities": {"ChnNum": 0}})
        cap = ET.fromstring(self.c.post("/nvrcgi/getcap?ChnNum=true&DevType=true")[1])
        self.assertEqual((cap.findtext("ChnNum"), cap.findtext("DevType")), ("0", "PTZ"))

    def test_language_answer(self):
        self.rec.control("state", {"language": {"supported": ["english", "korean"], "current": "korean"}})
        status, text = self.c.post("//nvrcgi//system//GetCurLang")
        lang = ET.fromstring(text).find("Language")
        self.assertEqual(list(lang.attrib.values()), ["english,korean"])
        self.assertEqual(lang.text, "korean")

    def test_summer_time_of_a_year(self):
        code, _, (user, cred, authid) = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        status, text = self.c.post("/nvrcgi/system/GetSummerInfo", envelope(
            user, cred, authid, "<GetSummerInfoReq><Year>2027</Year></GetSummerInfoReq>"))
        rsp = ET.fromstring(text)
        self.assertEqual((rsp.findtext("Enable"), rsp.findtext("OffSet")), ("true", "60"))
        # last Sunday of March 02:00 local at UTC+1, last Sunday of October 03:00 summer time
        self.assertEqual(rsp.findtext("Begin/LocalTime"), "2027-03-28T02:00:00")
        self.assertEqual(rsp.findtext("Begin/UTCTime"), "2027-03-28T01:00:00Z")
        self.assertEqual(int(rsp.findtext("Begin/TimeStamp")),
                         calendar.timegm((2027, 3, 28, 1, 0, 0)))
        self.assertEqual(rsp.findtext("End/UTCTime"), "2027-10-31T01:00:00Z")

    def test_activation_sets_the_first_password_and_opens_a_session(self):
        self.rec.control("state", {"device": {"active": False}})
        cap = ET.fromstring(self.c.post("/nvrcgi/getcap?Active=true")[1])
        self.assertEqual(cap.findtext("Active"), "false")
        active = ("<contentroot><ActiveReq><AdminPwd>%s</AdminPwd><AdminEmail>a@example.org"
                  "</AdminEmail><Language>english</Language></ActiveReq></contentroot>")
        good = base64.b64encode(b"New@Pass1").decode()
        refused = [
            ("short password", active % base64.b64encode(b"Short@1").decode()),
            ("not Base64", active % "New@Pass1"),
            ("with a block", active.replace("<ActiveReq>", envelope("admin", "x", "y")[13:-14] + "<ActiveReq>")
             % good),
            ("unknown language", active.replace("english", "klingon") % good),
            ("other element", active.replace("ActiveReq", "LoginReq") % good),
        ]
        for name, body in refused:
            with self.subTest(name):
                self.assertEqual(self.c.statuscode("/nvrcgi/system/Active", body)[0], 201)
        status, text = self.c.post("/nvrcgi/system/Active",
                                   active % base64.b64encode(b"New@Pass1").decode())
        authid = ET.fromstring(text).findtext("Authenticationid")
        self.assertTrue(authid)
        # no Login request: the id is a session for admin with the new password
        cred = login_credential("admin", "New@Pass1", authid, False)
        status, text = self.c.post("/nvrcgi/system/State", envelope("admin", cred, authid, "<StateReq/>"))
        self.assertEqual(ET.fromstring(text).tag, "StateResp")
        self.assertEqual(self.c.statuscode("/nvrcgi/system/Active",
                                           active % base64.b64encode(b"Again@123").decode())[0], 201)
        self.assertEqual(self.c.login("admin", "Demo@1234")[0], 204)
        self.assertEqual(self.c.login("admin", "New@Pass1")[0], 0)

    def test_reset_restores_the_start(self):
        self.rec.control("state", {"login": {"max_tries": 1}, "device": {"model": "changed"}})
        self.assertEqual(self.c.login("viewer", "wrong")[0], 231)
        self.rec.control("reset", {})
        self.assertEqual(self.rec.log(), [])
        self.assertEqual(self.c.login("viewer", "Viewer@1234")[0], 0)
        self.assertEqual(self.rec.control("state")["device"]["model"], "SCN-R16 demo recorder")

    def test_unknown_operation_answers_not_supported(self):
        self.assertEqual(self.c.statuscode("/nvrcgi/foo/Bar")[0], 210)
        self.assertEqual(self.c.post("/other")[0], 404)

    def test_log_masks_secrets_unless_asked(self):
        self.c.login("admin", "Demo@1234")
        body = [r for r in self.rec.log() if r["path"].endswith("/Login")][0]["body"]
        self.assertIn("<password>***</password>", body)
        self.assertIn("<username>admin</username>", body)


class LogSecretsTest(RecsimTest):
    ARGS = ("--log-secrets",)

    def test_log_keeps_the_body_as_received(self):
        _, _, (user, cred, authid) = Client(self.rec.port).login("admin", "Demo@1234")
        body = [r for r in self.rec.log() if r["path"].endswith("/Login")][0]["body"]
        self.assertIn("<password>%s</password>" % cred, body)


if __name__ == "__main__":
    unittest.main()
