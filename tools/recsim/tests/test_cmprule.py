"""Compare rules: the add request's order and words are checked, each add gets the next Index, an edit must
start with Index and name a kept rule, and refusals change nothing."""
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

ADD = "/nvrcgi/ais/AddCompareRule"
EDIT = "/nvrcgi/ais/EditCompareRule"
LIST = "/nvrcgi/ais/GetCompareRule"
BODY = ("<RuleName>r</RuleName><LibName>l</LibName><Mode>%s</Mode><Similarity>80</Similarity><Chn>1,3</Chn>"
        "<AlarmDedupInterval>5</AlarmDedupInterval>")


class CmpRuleTest(SharedRecsimTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.c = Client(cls.rec.port)

    def setUp(self):
        super().setUp()
        code, _, (_, cred, authid) = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        self.block = (cred, authid)

    def post(self, path, request=""):
        return self.c.post(path, envelope("admin", *self.block, request))

    def test_rules_are_numbered_checked_and_kept(self):
        for n in (1, 2):
            status, text = self.post(ADD, "<AddCompareRuleReq>%s</AddCompareRuleReq>" % (BODY % "black"))
            self.assertEqual(ET.fromstring(text).findtext("Index"), str(n))
        refused = ["<AddCompareRuleReq>%s</AddCompareRuleReq>" % (BODY % "grey"),
                   "<AddCompareRuleReq><Index>1</Index>%s</AddCompareRuleReq>" % (BODY % "black"),
                   "<AddCompareRuleReq><LibName>l</LibName><RuleName>r</RuleName></AddCompareRuleReq>"]
        for request in refused:
            self.assertEqual(ET.fromstring(self.post(ADD, request)[1]).findtext("statuscode"), "201", request)
        edit = "<EditCompareRuleReq><Index>%d</Index>%s</EditCompareRuleReq>"
        self.assertEqual(ET.fromstring(self.post(EDIT, edit % (9, BODY % "white"))[1]).findtext("statuscode"), "201")
        self.assertEqual(ET.fromstring(self.post(EDIT, edit % (2, BODY % "white"))[1]).findtext("statuscode"), "0")
        rules = ET.fromstring(self.post(LIST)[1]).find("RuleList")
        self.assertEqual(rules.get("num"), "2")
        self.assertEqual([r.findtext("Mode") for r in rules], ["black", "white"])
