"""The log: capability with the 74 subtype words, search tasks that count and page their
matches and refuse unknown ids, exports written whole below the recorder's export folder,
written entries found by later searches; health, recent log and system states."""
import os
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

import sys
sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from recorder.handlers import log as loghandlers  # noqa: E402

LOG = "/nvrcgi/log/"


class LogTest(SharedRecsimTest):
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

    def get(self, name, request=""):
        status, text = self.c.post(LOG + name, self.env(request))
        self.assertEqual(status, 200)
        seeds = os.environ.get("RECSIM_SEED_DIR")
        if seeds:
            with open(os.path.join(seeds, "log_" + name), "w") as f:
                f.write(text)
        return ET.fromstring(text)

    def status(self, name, request):
        code, _ = self.c.statuscode(LOG + name, self.env(request))
        return code

    def create(self, inner=""):
        root = self.get("CreateQueryTask", "<CreateQueryTaskReq><StartTime>2000-01-01 00:00:00</StartTime>"
                        "<EndTime>2099-01-01 00:00:00</EndTime><MainType size=\"1\"%s</MainType>"
                        "</CreateQueryTaskReq>" % (inner or ">"))
        return int(root.findtext("TaskID")), int(root.findtext("TotalNum"))

    def test_subtype_values_follow_the_rule(self):
        values = dict(loghandlers.subtype_values())
        self.assertEqual(len(values), 74)
        self.assertEqual(values["SysException_HotBackup"], 0x40000400)
        self.assertEqual(values["SysException_MediaStreamLostAll"], 0x40001000)
        self.assertEqual(values["SysException_BrisardSignExceptionAll"], 0x40040000)
        self.assertEqual(values["Alarm_DevAlarmIn"], 0x20800000)
        self.assertEqual(values["UserOprate_Other"], 0x80100000)
        self.assertEqual(values["SysInfo_RaidRecoveryInfo"], 0x01000200)

    def test_capability(self):
        root = self.get("GetLogCap")
        mains = root.find("MainTypeList")
        self.assertEqual(mains.get("num"), "5")
        self.assertEqual(sum(len(m) for m in mains), 74)
        self.assertEqual(root.find("Lang").get("opt"), "simplified_chinese,english,korean")

    def test_search_pages_and_task_ids(self):
        task, total = self.create()
        self.assertEqual(total, 230)
        page = self.get("GetQueryResult", "<GetQueryResultReq><TaskID>%d</TaskID><StartPos>101</StartPos>"
                        "<MaxNum>100</MaxNum></GetQueryResultReq>" % task).find("LogList")
        self.assertEqual(page.get("num"), "100")
        self.assertEqual(page[0].findtext("Time"), "2026-11-30 09:40:00")
        _, alarms = self.create(' name="Alarm"><SubType>Alarm_Moving</SubType>')
        self.assertEqual(alarms, 58)
        _, none = self.create(' name="Alarm"><SubType>Alarm_VideoLost</SubType>')
        self.assertEqual(none, 0)
        self.assertEqual(self.status("DestroyQueryTask", "<DestroyQueryTaskReq><TaskID>%d</TaskID>"
                                     "</DestroyQueryTaskReq>" % task), 0)
        self.assertEqual(self.status("GetQueryResult", "<GetQueryResultReq><TaskID>%d</TaskID><StartPos>1</StartPos>"
                                     "<MaxNum>1</MaxNum></GetQueryResultReq>" % task), 1302)
        self.assertEqual(self.status("DestroyQueryTask", "<DestroyQueryTaskReq><TaskID>%d</TaskID>"
                                     "</DestroyQueryTaskReq>" % task), 1302)
        for _ in range(6):
            self.create()
        self.assertEqual(self.status("CreateQueryTask", "<CreateQueryTaskReq><StartTime/><EndTime>1</EndTime>"
                                     "<MainType size=\"1\"/></CreateQueryTaskReq>"), 1301)

    def test_export_whole_and_inside(self):
        task, total = self.create(' name="SysException">')
        self.assertEqual(self.status("ExportQueryResult", "<ExportQueryResultReq><TaskID>%d</TaskID>"
                                     "<Path>/usb/logs/exc.txt</Path></ExportQueryResultReq>" % task), 0)
        for bad in ("../escape.txt", "/usb/../../x", "", "/"):
            self.assertEqual(self.status("ExportQueryResult", "<ExportQueryResultReq><TaskID>%d</TaskID>"
                                         "<Path>%s</Path></ExportQueryResultReq>" % (task, bad)), 201, bad)
        exports = self.rec.control("state")["log_exports"]
        self.assertEqual(len(exports), 1)
        with open(exports[0]["file"], encoding="utf-8") as f:
            self.assertEqual(len(f.read().splitlines()), total)
        folder = os.path.dirname(exports[0]["file"])
        self.assertEqual(os.listdir(folder), ["exc.txt"])

    def test_written_entry_is_found(self):
        self.assertEqual(self.status("WriteLog", "<WriteLogReq><Type>Download</Type><Detail>录像 1</Detail>"
                                     "</WriteLogReq>"), 0)
        task, total = self.create()
        self.assertEqual(total, 231)
        last = self.get("GetQueryResult", "<GetQueryResultReq><TaskID>%d</TaskID><StartPos>231</StartPos>"
                        "<MaxNum>5</MaxNum></GetQueryResultReq>" % task).find("LogList")
        self.assertEqual((last.get("num"), last[0].findtext("Type"), last[0].findtext("Detail")),
                         ("1", "Download", "录像 1"))

    def test_health_recent_and_states(self):
        root = self.get("GetHealthInfo", "<GetHealthInfoReq><TimeType>two_month</TimeType></GetHealthInfoReq>")
        self.assertEqual(len(root.find("HealthInfoList")), 5)
        root = self.get("GetHealthDetails", "<GetHealthDetailsReq><TimeType>two_month</TimeType><StartIndex>1</StartIndex>"
                        "<NeedNum>30</NeedNum></GetHealthDetailsReq>")
        self.assertEqual(root.find("HealthDetailsList").get("num"), "5")
        root = self.get("GetRecentLog", "<GetRecentLogReq><BeginTimeStamp>0</BeginTimeStamp><EndTimeStamp>4294967295"
                        "</EndTimeStamp><LogParam>UserOp</LogParam></GetRecentLogReq>")
        self.assertEqual(root.find("LogList").get("num"), "12")
        root = self.get("GetRecentLogDetail", "<GetRecentLogDetailReq><TimeStamp>1765958460</TimeStamp>"
                        "<Type>NetFault</Type></GetRecentLogDetailReq>")
        self.assertEqual(root.findtext("Detail"), "recent entry 1")
        root = self.get("GetSysStatus")
        self.assertEqual([s.get("type") for s in root.find("StatusList")], ["recording", "disk_normal", "net_online"])
