"""Users: the light list needs no credential, writes change the state (a changed
password logs in, the old one is refused), refusals change nothing, and one
user's permissions are read back as they were written."""
import base64
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

LIGHT = "/nvrcgi/system/GetUserList"
TOTAL = "/nvrcgi/security/GetTotalUserInfo"
SET_PWD = "/nvrcgi/security/SetUserPwd"
SET_INFO = "/nvrcgi/security/SetUserInfo"
GET_INFO = "/nvrcgi/security/GetUserInfo"


def b64(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")


def pwd_req(user, old, new):
    name = "<UserName>%s</UserName>" % user if user else ""
    return "<SetUserPwdReq>%s<OldPassword>%s</OldPassword><NewPassword>%s</NewPassword></SetUserPwdReq>" % (
        name, b64(old), b64(new))


class UsersTest(SharedRecsimTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.c = Client(cls.rec.port)

    def setUp(self):
        super().setUp()
        code, _, (_, cred, authid) = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        self.block = (cred, authid)

    def env(self, request=""):
        return envelope("admin", *self.block, request)

    def test_light_list_without_credential_and_full_list_with_a_session(self):
        status, text = self.c.post(LIGHT)
        self.assertEqual(status, 200)
        root = ET.fromstring(text).find("UserList")
        self.assertEqual(root.get("num"), "3")
        self.assertEqual([u.text for u in root], ["admin", "operator", "viewer"])
        self.assertEqual(self.c.statuscode(TOTAL)[0], 7)
        status, text = self.c.post(TOTAL, self.env())
        entries = ET.fromstring(text).find("UserInfoList")
        self.assertEqual([e.findtext("UserType") for e in entries], ["Admin", "Operator", "Viewer"])

    def test_password_change_without_credential(self):
        self.assertEqual(self.c.statuscode(SET_PWD, "<contentroot>%s</contentroot>" % pwd_req(
            "operator", "Wrong@1234", "New@12345"))[0], 204)
        self.assertEqual(self.c.login("operator", "Operator@1234")[0], 0)
        self.assertEqual(self.c.statuscode(SET_PWD, "<contentroot>%s</contentroot>" % pwd_req(
            "operator", "Operator@1234", "New@12345"))[0], 0)
        self.assertEqual(self.c.login("operator", "New@12345")[0], 0)
        self.assertEqual(self.c.login("operator", "Operator@1234")[0], 204)

    def test_session_changes_its_own_password_without_naming_it(self):
        self.assertEqual(self.c.statuscode(SET_PWD, self.env(pwd_req("", "Demo@1234", "Next@1234")))[0], 0)
        self.assertEqual(self.c.login("admin", "Next@1234")[0], 0)

    def test_permissions_written_and_read_back(self):
        req = ("<SetUserInfoReq><OldUserName>operator</OldUserName><RemoteCtrl><Enable>true</Enable>"
               "<IPInfo>10.0.0.1</IPInfo></RemoteCtrl><SysPerm>RecSnap,Net</SysPerm>"
               "<ChnPermList num=\"2\"><ChnPerm id=\"1\">View,PTZ</ChnPerm><ChnPerm id=\"3\"></ChnPerm>"
               "</ChnPermList></SetUserInfoReq>")
        self.assertEqual(self.c.statuscode(SET_INFO, self.env(req))[0], 0)
        status, text = self.c.post(GET_INFO, self.env("<GetUserInfoReq><UserName>operator</UserName>"
                                                      "</GetUserInfoReq>"))
        root = ET.fromstring(text)
        self.assertEqual(root.findtext("SysPerm"), "RecSnap,Net")
        self.assertEqual(root.findtext("RemoteCtrl/IPInfo"), "10.0.0.1")
        perms = {e.get("id"): e.text or "" for e in root.find("ChnPermList")}
        self.assertEqual((perms["1"], perms["3"], perms["2"]), ("View,PTZ", "", "View,LT,PB,PTZ"))
        # a word the recorder does not know, or a count that does not match, changes nothing
        for bad in ("<SysPerm>Root</SysPerm>", "<ChnPermList num=\"2\"><ChnPerm id=\"1\">View</ChnPerm>"
                                               "</ChnPermList>"):
            self.assertEqual(self.c.statuscode(SET_INFO, self.env(
                "<SetUserInfoReq><OldUserName>operator</OldUserName>%s</SetUserInfoReq>" % bad))[0], 201)

    def test_add_edit_and_delete(self):
        add = ("<AddUserReq><BaseInfo><UserName>guard</UserName><Password>%s</Password><Disable>false</Disable>"
               "<UserType>Viewer</UserType></BaseInfo><UseDefPerm>true</UseDefPerm><UserGroupId>2</UserGroupId>"
               "</AddUserReq>" % b64("Guard@1234"))
        self.assertEqual(self.c.statuscode("/nvrcgi/security/AddUser", self.env(add))[0], 0)
        self.assertEqual(self.c.statuscode("/nvrcgi/security/AddUser", self.env(add))[0], 201)
        self.assertEqual(self.c.login("guard", "Guard@1234")[0], 0)
        edit = ("<SetUserInfoReq><OldUserName>guard</OldUserName><ResetPassword>false</ResetPassword>"
                "<BaseInfo><UserName>gate</UserName><Disable>true</Disable><UserType>Operator</UserType>"
                "</BaseInfo></SetUserInfoReq>")
        self.assertEqual(self.c.statuscode(SET_INFO, self.env(edit))[0], 0)
        self.assertEqual(self.c.login("gate", "Guard@1234")[0], 0)
        delete = "<DelUserReq><UserName>%s</UserName></DelUserReq>"
        self.assertEqual(self.c.statuscode("/nvrcgi/security/DelUser", self.env(delete % "gate"))[0], 0)
        self.assertEqual(self.c.statuscode("/nvrcgi/security/DelUser", self.env(delete % "admin"))[0], 201)
        status, text = self.c.post(LIGHT)
        self.assertEqual([u.text for u in ET.fromstring(text).find("UserList")], ["admin", "operator", "viewer"])
