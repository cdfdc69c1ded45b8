"""The camera mode: the "//vxsapi//" dialect, driven by Python's own HTTP client."""
import http.client
import os
import unittest
import xml.etree.ElementTree as ET

from harness import Recsim
from test_login import Client, login_credential

CAMERA_STATE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                            "state", "camera.json")
AUTHID = "//vxsapi//link//authenticationid"


def credential_doc(user, cred, authid, request=""):
    return ("<contentroot>\n\t<authenticationinfo type=\"7.0\">\n\t\t<username>%s</username>\n"
            "\t\t<password>%s</password>\n\t\t<authenticationid>%s</authenticationid>\n"
            "\t</authenticationinfo>\n%s</contentroot>\n" % (user, cred, authid, request))


class CameraTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rec = Recsim("--state", CAMERA_STATE)
        cls.c = Client(cls.rec.port)

    @classmethod
    def tearDownClass(cls):
        cls.rec.stop()

    def setUp(self):
        self.rec.control("reset", {})

    def authid(self):
        status, text = self.c.post(AUTHID, "<contentroot><authenticationidreq version=\"1.0\">"
                                   "<keepalivesup>true</keepalivesup></authenticationidreq></contentroot>")
        self.assertEqual(status, 200)
        return ET.fromstring(text).findtext("authenticationid")

    def code(self, path, body=""):
        status, text = self.c.post(path, body)
        root = ET.fromstring(text)
        self.assertEqual(root.tag, "responsestatus", text)
        return int(root.findtext("statuscode"))

    def session(self, user="admin", password="Demo@1234"):
        authid = self.authid()
        doc = credential_doc(user, login_credential(user, password, authid, False), authid)
        self.assertEqual(self.code("//vxsapi//security//login", doc), 0)
        return doc

    def test_session_life(self):
        doc = self.session()
        self.assertEqual(self.code("//vxsapi//system//keepalive", doc), 0)
        status, text = self.c.post("//vxsapi//system//State", doc)
        self.assertEqual(ET.fromstring(text).findtext("AlmStatus/NvrAlm"), "false")
        self.rec.control("state", {"camera": {"alarm": True}})
        status, text = self.c.post("//vxsapi//system//State", doc)
        self.assertEqual(ET.fromstring(text).findtext("AlmStatus/NvrAlm"), "true")
        self.assertEqual(self.code("//vxsapi//security//logout", doc), 0)
        self.assertEqual(self.code("//vxsapi//system//keepalive", doc), 7)

    def test_wrong_credential_and_unknown_paths(self):
        authid = self.authid()
        doc = credential_doc("admin", login_credential("admin", "bad", authid, False), authid)
        self.assertEqual(self.code("//vxsapi//security//login", doc), 204)
        self.assertEqual(self.code("//vxsapi//nothing//here"), 210)
        status, text = self.c.post("/nvrcgi/system/GetAuthenticationid")
        self.assertEqual(status, 404)
        self.assertNotIn("responsestatus", text)

    def test_authid_by_get_only(self):
        self.rec.control("state", {"camera": {"authid_by_get": True}})
        self.assertEqual(self.code(AUTHID, "<contentroot><authenticationidreq/></contentroot>"), 210)
        self.assertEqual(self.code(AUTHID, "<contentroot></contentroot>"), 0)
        # the GET form answers
        conn = http.client.HTTPConnection("127.0.0.1", self.rec.port, timeout=5)
        conn.request("GET", AUTHID)
        text = conn.getresponse().read().decode()
        conn.close()
        self.assertTrue(ET.fromstring(text).findtext("authenticationid"))

    def test_capabilities_device_and_users(self):
        status, text = self.c.post("/vxsapi/getcap?videosourcenum=true&ptz=true&DevType=true",
                                   "/vxsapi/getcap?videosourcenum=true&ptz=true&DevType=true")
        root = ET.fromstring(text)
        self.assertEqual([e.tag for e in root], ["videosourcenum", "ptz"])
        self.assertEqual(root.findtext("ptz"), "false")
        status, text = self.c.post("//vxsapi//system//deviceinfo")
        self.assertEqual(ET.fromstring(text).findtext("devicename"), "Demo camera")
        doc = self.session()
        status, text = self.c.post("//vxsapi//video//1//multivideo", doc)
        self.assertEqual(ET.fromstring(text).findtext("multivideo"), "2")
        for user, level, power in (("admin", "administrator", ""), ("operator", "operator", "view,ptz"),
                                   ("viewer", "viewer", "")):
            status, text = self.c.post("//vxsapi//security//userinfo//" + user, doc)
            root = ET.fromstring(text)
            self.assertEqual((root.findtext("username"), root.findtext("userlevel"),
                              root.findtext("powertype") or ""), (user, level, power))
        self.assertEqual(self.code("//vxsapi//security//userinfo//nobody", doc), 201)


if __name__ == "__main__":
    unittest.main()
