"""System information: basic settings read without a credential and written by a session
(values the recorder does not offer are refused and change nothing), reboot and shutdown
orders noted while the recorder goes on, and the record state of a channel range."""
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

BASIC = "/nvrcgi/system/GetSysBasicInfo"
SET_BASIC = "/nvrcgi/system/SetSysBasicInfo"


class SysInfoTest(SharedRecsimTest):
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

    def basic(self):
        status, text = self.c.post(BASIC)
        self.assertEqual(status, 200)
        return ET.fromstring(text)

    def test_basic_settings_without_credential(self):
        root = self.basic()
        self.assertEqual(root.findtext("DevName"), "Demo recorder")
        self.assertEqual(root.find("DevNum").attrib, {"min": "0", "max": "255"})
        self.assertEqual(root.find("Language").get("opt"),
                         "simplified_chinese,traditional_chinese,english,russian,korean")
        self.assertEqual(root.findtext("AutoLogOut"), "5min")
        self.assertEqual(root.findtext("AudListenType"), "chn1")

    def test_writes_change_the_state_and_refusals_change_nothing(self):
        set_req = "<SetSysBasicInfoReq><DevName>Yard</DevName><DevNum>9</DevNum><Language>korean</Language>" \
                  "<AutoLogOut>never</AutoLogOut><AudListenType>all</AudListenType><MenuTran>70</MenuTran>" \
                  "<BootGuideEnable>true</BootGuideEnable></SetSysBasicInfoReq>"
        self.assertEqual(self.c.statuscode(SET_BASIC, self.env(set_req))[0], 0)
        root = self.basic()
        self.assertEqual([root.findtext(n) for n in ("DevName", "DevNum", "Language", "AutoLogOut",
                                                     "AudListenType", "MenuTran", "BootGuideEnable")],
                         ["Yard", "9", "korean", "never", "all", "70", "true"])
        for bad in ("<DevNum>256</DevNum>", "<Language>czech</Language>", "<AutoLogOut>3min</AutoLogOut>",
                    "<AudListenType>CHN1</AudListenType>", "<MenuTran>x</MenuTran>",
                    "<OptPwdEnable>yes</OptPwdEnable>", "<DevName>%s</DevName>" % ("n" * 97)):
            req = "<SetSysBasicInfoReq>%s<DevName>Other</DevName></SetSysBasicInfoReq>" % bad
            self.assertEqual(self.c.statuscode(SET_BASIC, self.env(req))[0], 201, bad)
        self.assertEqual(self.basic().findtext("DevName"), "Yard")
        # a write needs a session
        self.assertEqual(self.c.statuscode(SET_BASIC, set_req)[0], 7)

    def test_power_orders_are_noted(self):
        for path in ("/nvrcgi/system/Reboot", "/nvrcgi/system/Shutdown"):
            self.assertEqual(self.c.statuscode(path, self.env())[0], 0)
        self.assertEqual(self.rec.control("state")["system"]["power_orders"], ["reboot", "shutdown"])
        self.assertEqual(self.c.statuscode("/nvrcgi/system/Reboot")[0], 7)

    def test_record_state_of_a_range(self):
        path = "/nvrcgi/record/GetChnRecStateList"
        status, text = self.c.post(path, self.env(
            "<GetChnRecStateListReq><ChnIDStart>6</ChnIDStart><ChnIDEnd>9</ChnIDEnd></GetChnRecStateListReq>"))
        states = ET.fromstring(text).find("ChnRecStateList")
        self.assertEqual(states.get("num"), "4")
        self.assertEqual([(s.get("id"), s.findtext("RecState")) for s in states],
                         [("6", "recording"), ("7", "record_close"), ("8", "recording"), ("9", "record_close")])
        code, _ = self.c.statuscode(path, self.env(
            "<GetChnRecStateListReq><ChnIDStart>6</ChnIDStart><ChnIDEnd>5</ChnIDEnd></GetChnRecStateListReq>"))
        self.assertEqual(code, 201)
