"""Channel answers: the list under its need mask, aliases and groups written into the state,
composite capabilities and the channel-text look-up."""
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

LIST_PATH = "/nvrcgi/chnmange/GetNvrChnList"
MASK_ALL = "<ChnAlias>true</ChnAlias><ChnState>true</ChnState><DevInfo>true</DevInfo>" \
           "<DevSrcID>true</DevSrcID><DevCfg>false</DevCfg>"


class ChannelsTest(SharedRecsimTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.c = Client(cls.rec.port)

    def setUp(self):
        super().setUp()
        code, _, (_, cred, authid) = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        self.block = (cred, authid)

    def post(self, path, request):
        status, text = self.c.post(path, envelope("admin", *self.block, request))
        self.assertEqual(status, 200)
        return ET.fromstring(text)

    def chn_list(self, inner):
        return self.post(LIST_PATH, "<GetNvrChnListReq>%s</GetNvrChnListReq>" % inner)

    def test_range_ids_and_need_mask(self):
        self.rec.control("state", {"channels": [
            {"id": 1, "name": "A&B", "online": True},
            {"id": 2, "name": "Down", "connect": "off_autherr", "alarm": {"md": True}},
            {"id": 3, "name": "Empty", "empty": True},
            {"id": 4, "name": "Four", "online": True, "dev": {"ip": "198.51.100.4", "type": "DVR"}}]})
        root = self.chn_list("<ChnIDStart>1</ChnIDStart><ChnIDEnd>3</ChnIDEnd><NeedMask>%s</NeedMask>"
                             % MASK_ALL)
        chns = root.find("ChnList")
        self.assertEqual(chns.get("num"), "3")
        one, two, three = list(chns)
        self.assertEqual(one.findtext("ChnAlias"), "A&B")
        self.assertEqual(one.findtext("ChnState/Connect"), "online")
        self.assertEqual(two.findtext("ChnState/Connect"), "off_autherr")
        self.assertEqual(two.findtext("ChnState/Alm/MD"), "true")
        self.assertEqual(list(three.attrib.values()), ["true"])
        self.assertIsNone(three.find("ChnState"))
        self.assertIsNone(three.find("DevInfo"))
        # the numbers' text names channels whatever the range; only what is asked for comes
        root = self.chn_list("<NvrChnIDs>4,2,9</NvrChnIDs><ChnIDStart>0</ChnIDStart><ChnIDEnd>0</ChnIDEnd>"
                             "<NeedMask><ChnAlias>false</ChnAlias><ChnState>true</ChnState>"
                             "<DevInfo>false</DevInfo><DevSrcID>true</DevSrcID></NeedMask>")
        self.assertEqual([c.findtext("ChnID") for c in root.find("ChnList")], ["2", "4"])
        self.assertEqual([e.tag for e in root.find("ChnList")[1]], ["ChnID", "DevId", "DevSrcID", "ChnState"])
        root = self.chn_list("<ChnIDStart>4</ChnIDStart><ChnIDEnd>4</ChnIDEnd><NeedMask>%s</NeedMask>" % MASK_ALL)
        self.assertEqual(root.findtext("ChnList/Chn/DevInfo/Ip"), "198.51.100.4")
        self.assertEqual(root.findtext("ChnList/Chn/DevInfo/DevType"), "DVR")
        code, _ = self.c.statuscode(LIST_PATH, envelope("admin", *self.block,
                                                        "<GetNvrChnListReq><ChnIDStart>x</ChnIDStart>"
                                                        "</GetNvrChnListReq>"))
        self.assertEqual(code, 201)

    def test_aliases_are_written_into_the_state(self):
        code, _ = self.c.statuscode("/nvrcgi/chnmange/SetNvrChnAlias", envelope("admin", *self.block, (
            "<SetNvrChnAliasReq><ChnList num=\"2\"><ChnInfo><ChnID>1</ChnID><ChnAlias>Gate</ChnAlias>"
            "<SetDevOsd>true</SetDevOsd><SetDevName>false</SetDevName></ChnInfo>"
            "<ChnInfo><ChnID>2</ChnID><ChnAlias>Hall</ChnAlias></ChnInfo></ChnList></SetNvrChnAliasReq>")))
        self.assertEqual(code, 0)
        root = self.chn_list("<ChnIDStart>1</ChnIDStart><ChnIDEnd>2</ChnIDEnd>"
                             "<NeedMask><ChnAlias>true</ChnAlias><ChnDevCfg>true</ChnDevCfg></NeedMask>")
        chns = list(root.find("ChnList"))
        self.assertEqual([c.findtext("ChnAlias") for c in chns], ["Gate", "Hall"])
        self.assertEqual(chns[0].findtext("ChnDevCfg/SetDevOsd"), "true")
        self.assertEqual(chns[1].findtext("ChnDevCfg/SetDevOsd"), "false")
        # a count that does not match its entries, or an unknown channel, changes nothing
        for bad in ("<ChnList num=\"2\"><ChnInfo><ChnID>1</ChnID><ChnAlias>X</ChnAlias></ChnInfo></ChnList>",
                    "<ChnList num=\"1\"><ChnInfo><ChnID>99</ChnID><ChnAlias>X</ChnAlias></ChnInfo></ChnList>"):
            code, _ = self.c.statuscode("/nvrcgi/chnmange/SetNvrChnAlias", envelope(
                "admin", *self.block, "<SetNvrChnAliasReq>%s</SetNvrChnAliasReq>" % bad))
            self.assertEqual(code, 201, bad)
        self.assertEqual(self.rec.control("state")["channels"][0]["name"], "Gate")

    def test_groups_are_read_in_a_range_and_written(self):
        root = self.post("/nvrcgi/chnmange/GetChnGroupList",
                         "<GetChnGroupListReq><GroupIDStart>1</GroupIDStart><GroupIDEnd>1</GroupIDEnd>"
                         "</GetChnGroupListReq>")
        self.assertEqual(root.find("GroupList").get("num"), "1")
        code, _ = self.c.statuscode("/nvrcgi/chnmange/SetChnGroupList", envelope("admin", *self.block, (
            "<SetChnGroupListReq><GroupList num=\"1\"><Group><GroupID>3</GroupID><GroupAlias>New</GroupAlias>"
            "<ChnIDList num=\"2\"><ChnID>8</ChnID><ChnID>9</ChnID></ChnIDList></Group></GroupList>"
            "</SetChnGroupListReq>")))
        self.assertEqual(code, 0)
        root = self.post("/nvrcgi/chnmange/GetChnGroupList",
                         "<GetChnGroupListReq><GroupIDStart>2</GroupIDStart><GroupIDEnd>9</GroupIDEnd>"
                         "</GetChnGroupListReq>")
        groups = list(root.find("GroupList"))
        self.assertEqual([g.findtext("GroupID") for g in groups], ["2", "3"])
        self.assertEqual([c.text for c in groups[1].find("ChnIDList")], ["8", "9"])

    def test_composite_channels_and_channel_texts(self):
        self.rec.control("state", {"composite_channels": [{"id": 17, "type": "ip", "display_first": True}]})
        root = self.post("/nvrcgi/chnmange/GetCompositeChnCap", "")
        chn = root.find("ChnList/Chn")
        self.assertEqual(chn.get("id"), "17")
        self.assertEqual([e.tag for e in chn], ["DisplayFirst", "ChnType", "RecSup", "RenameSup"])
        self.assertEqual(chn.findtext("ChnType"), "ip")
        root = self.post("/nvrcgi/ais/GetChnStrConvertID",
                         "<GetChnStrConvertIDReq><ChnStr>chn-5</ChnStr></GetChnStrConvertIDReq>")
        self.assertEqual(root.findtext("ChnID"), "5")
        code, _ = self.c.statuscode("/nvrcgi/ais/GetChnStrConvertID", envelope(
            "admin", *self.block, "<GetChnStrConvertIDReq><ChnStr>nope</ChnStr></GetChnStrConvertIDReq>"))
        self.assertEqual(code, 201)
