"""The keep-alive state answer: built from the state, and the controls that change it."""
import unittest
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

STATE_PATH = "/nvrcgi/system/State"


class NvrStateTest(SharedRecsimTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.c = Client(cls.rec.port)

    def setUp(self):
        super().setUp()
        code, _, (_, cred, authid) = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        self.block = (cred, authid)

    def ask(self):
        cred, authid = self.block
        return self.c.post(STATE_PATH, envelope("admin", cred, authid, "<StateReq><Chn>true</Chn></StateReq>"))

    def test_quiet_answer_by_default(self):
        status, text = self.ask()
        self.assertEqual(status, 200)
        root = ET.fromstring(text)
        self.assertEqual(root.findtext("Chn/List"), "")
        self.assertEqual(root.findtext("Group"), "false")
        self.assertGreater(int(root.findtext("RecentLog/TimeStamp")), 0)
        self.assertIsNone(root.find("AiuChg"))
        self.assertIsNone(root.find("AlmStatus/ChnAlm"))
        self.assertEqual(root.findtext("AudCallStatus/Start"), "false")

    def test_answer_follows_the_state(self):
        self.rec.control("state", {"nvrstate": {
            "chn": {"list": "3,1", "state": "2"}, "group": True, "sys_status": 4,
            "recent_log": {"timestamp": 1700000000, "normal": 9}, "notify_evt": 2,
            "aiu": {"car_snap": ""}, "alarm": {"nvr": True, "chn": "5,6"}, "audcall": True}})
        root = ET.fromstring(self.ask()[1])
        self.assertEqual(root.findtext("Chn/List"), "3,1")
        self.assertEqual(root.findtext("Chn/State"), "2")
        self.assertEqual(root.findtext("Group"), "true")
        self.assertEqual(root.findtext("SysStatus"), "4")
        self.assertEqual(root.findtext("RecentLog/TimeStamp"), "1700000000")
        self.assertEqual(root.findtext("RecentLog/Num/Normal"), "9")
        self.assertEqual(root.findtext("NotifyEvt"), "2")
        self.assertEqual([e.tag for e in root.find("AiuChg")], ["CarSnap"])
        self.assertEqual(root.findtext("AlmStatus/NvrAlm"), "true")
        self.assertEqual(root.findtext("AlmStatus/ChnAlm"), "5,6")
        self.assertEqual(root.findtext("AudCallStatus/Start"), "true")

    def test_answer_with_a_code(self):
        self.rec.control("state", {"nvrstate": {"answer": 204}})
        code, _ = self.c.statuscode(STATE_PATH, envelope("admin", *self.block, "<StateReq/>"))
        self.assertEqual(code, 204)

    def test_silent_recorder_closes_without_an_answer(self):
        self.rec.control("state", {"nvrstate": {"answer": "silent"}})
        with self.assertRaises((ConnectionError, OSError)):
            self.ask()
        entries = self.rec.wait_log(lambda r: r.get("path") == STATE_PATH)
        self.assertEqual(entries[-1]["answer"]["status"], 0)

    def test_unknown_session_is_refused(self):
        code, _ = self.c.statuscode(STATE_PATH, envelope("admin", "x", "unknown", "<StateReq/>"))
        self.assertEqual(code, 7)


if __name__ == "__main__":
    unittest.main()
