"""The analysis service: one capability group per request (anything else refused), a channel's capability,
the analysis unit's answer from the state, and the generic device task (ids per kind, steps that advance and
stay on the last, unknown ids refused with the entry's code, destroy)."""
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

CAP = "/nvrcgi/ais/GetNvrAisCap"


class AnalysisTest(SharedRecsimTest):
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

    def post(self, path, request=""):
        status, text = self.c.post(path, self.env(request))
        self.assertEqual(status, 200)
        return ET.fromstring(text)

    def test_capability_groups(self):
        for group in ("AlgEngine", "Process", "VAPData", "Search", "CtrlLib"):
            root = self.post(CAP, "<GetNvrAisCapReq><NeedMask><%s>true</%s></NeedMask></GetNvrAisCapReq>"
                             % (group, group))
            self.assertEqual(root.tag, "GetNvrAisCapResp")
            self.assertEqual([c.tag for c in root], [group])
        for bad in ("<NeedMask><Search>false</Search></NeedMask>",
                    "<NeedMask><Search>true</Search><CtrlLib>true</CtrlLib></NeedMask>",
                    "<NeedMask><Nothing>true</Nothing></NeedMask>",
                    "<Other/><NeedMask><Search>true</Search></NeedMask>", ""):
            root = self.post(CAP, "<GetNvrAisCapReq>%s</GetNvrAisCapReq>" % bad)
            self.assertEqual(root.findtext("statuscode"), "201", bad)

    def test_state_overrides_and_channels(self):
        self.rec.control("state", {"analysis": {"caps": {"Search": "<Search><SearchType>person</SearchType></Search>"},
                                                "aiu": "<SupRcvPic/>"}})
        root = self.post(CAP, "<GetNvrAisCapReq><NeedMask><Search>true</Search></NeedMask></GetNvrAisCapReq>")
        self.assertEqual(root.findtext("Search/SearchType"), "person")
        self.assertEqual([c.tag for c in self.post("/nvrcgi/aiu/GetNvrAiuCap")], ["SupRcvPic"])
        root = self.post("/nvrcgi/ais/GetNvrAisChnCap", "<GetNvrAisChnCapReq><NvrChnIDs>2</NvrChnIDs>"
                                                        "</GetNvrAisChnCapReq>")
        self.assertEqual(root.find("CapList/Cap").get("id"), "2")
        self.assertEqual(root.findtext("CapList/Cap/ModChnIntelli"), "true")
        for chn in ("999", "x"):
            root = self.post("/nvrcgi/ais/GetNvrAisChnCap", "<GetNvrAisChnCapReq><NvrChnIDs>%s</NvrChnIDs>"
                                                            "</GetNvrAisChnCapReq>" % chn)
            self.assertEqual(root.findtext("statuscode"), "201", chn)

    def test_device_task_steps_and_ends(self):
        base = {"method": "POST", "auth": "session", "handler": "analysis.task"}
        steps = [{"state": "processing", "cur": 1}, {"state": "processing", "cur": 2}, {"state": "done", "cur": 3}]
        self.rec.control("answer", dict(base, path="/t/Create", task={"kind": "demo", "op": "create"},
                                        body="<CreateResp><TaskId>{{task_id}}</TaskId></CreateResp>"))
        self.rec.control("answer", dict(base, path="/t/State", task={"kind": "demo", "op": "poll", "id": "TaskId",
                                                                     "steps": steps, "unknown_code": 1234},
                                        body="<StateResp><Id>{{task_id}}</Id><State>{{state}}</State>"
                                             "<Cur>{{cur}}</Cur></StateResp>"))
        self.rec.control("answer", dict(base, path="/t/Destroy/*", task={"kind": "demo", "op": "destroy",
                                                                         "id": "path"}, answer="responsestatus"))
        first = int(self.post("/t/Create").findtext("TaskId"))
        second = int(self.post("/t/Create").findtext("TaskId"))
        self.assertEqual(second, first + 1)
        seen = [(r.findtext("State"), r.findtext("Cur")) for r in
                (self.post("/t/State", "<StateReq><TaskId>%d</TaskId></StateReq>" % first) for _ in range(4))]
        self.assertEqual(seen, [("processing", "1"), ("processing", "2"), ("done", "3"), ("done", "3")])
        # each task keeps its own place
        root = self.post("/t/State", "<StateReq><TaskId>%d</TaskId></StateReq>" % second)
        self.assertEqual(root.findtext("Cur"), "1")
        self.assertEqual(self.post("/t/Destroy/%d" % first).findtext("statuscode"), "0")
        for gone in (first, 999):
            root = self.post("/t/State", "<StateReq><TaskId>%d</TaskId></StateReq>" % gone)
            self.assertEqual(root.findtext("statuscode"), "1234")
        self.assertEqual(self.post("/t/Destroy/%d" % first).findtext("statuscode"), "201")
        root = self.post("/t/State", "<StateReq><TaskId>nan</TaskId></StateReq>")
        self.assertEqual(root.findtext("statuscode"), "201")

    def test_single_task_needs_no_id_and_starts_over(self):
        base = {"method": "POST", "auth": "session", "handler": "analysis.task"}
        self.rec.control("answer", dict(base, path="/s/Create", task={"kind": "one", "op": "create", "id": "single"},
                                        body="<CreateResp><TaskId>{{task_id}}</TaskId></CreateResp>"))
        self.rec.control("answer", dict(base, path="/s/State", task={"kind": "one", "op": "poll", "id": "single",
                                                                     "steps": [{"state": "a"}, {"state": "b"}]},
                                        body="<StateResp><State>{{state}}</State></StateResp>"))
        self.rec.control("answer", dict(base, path="/s/Destroy", task={"kind": "one", "op": "destroy",
                                                                       "id": "single"}, answer="responsestatus"))
        self.assertEqual(self.post("/s/State").findtext("statuscode"), "201")
        self.post("/s/Create")
        self.assertEqual(self.post("/s/State").findtext("State"), "a")
        self.post("/s/Create")  # a new one replaces the open one
        self.assertEqual([self.post("/s/State").findtext("State") for _ in range(3)], ["a", "b", "b"])
        self.assertEqual(self.post("/s/Destroy").findtext("statuscode"), "0")
        self.assertEqual(self.post("/s/Destroy").findtext("statuscode"), "201")
        self.assertEqual(self.post("/s/State").findtext("statuscode"), "201")


if __name__ == "__main__":
    import unittest
    unittest.main()
