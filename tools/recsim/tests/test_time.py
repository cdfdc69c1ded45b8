"""System time, channel time synchronisation and the device list (recorder), and the camera's
time, network, record schedule and snapshot settings (camera mode)."""
import datetime
import http.client
import unittest
import xml.etree.ElementTree as ET

from harness import Recsim, SharedRecsimTest
import test_camera
from test_login import Client, envelope

GET_TIME = "/nvrcgi/system/GetSysTimeInfo"
SET_TIME = "/nvrcgi/system/SetSysTimeInfo"
EX_MASK = ("<GetSysTimeInfoReq><NeedMask><TimeParam>true</TimeParam><AutoSyncParam>true</AutoSyncParam>"
           "<AutoSyncDefParam>true</AutoSyncDefParam><Ntp>true</Ntp><SummerParam>true</SummerParam>"
           "</NeedMask></GetSysTimeInfoReq>")
SUMMER = ("<SummerParam><Enable>true</Enable><OffSet>90min</OffSet><Begin><Month>4</Month><WeekIndex>1</WeekIndex>"
          "<Weekday>0</Weekday><Hour>2</Hour></Begin><End><Month>9</Month><WeekIndex>5</WeekIndex>"
          "<Weekday>6</Weekday><Hour>3</Hour></End></SummerParam>")


class RecorderTimeTest(SharedRecsimTest):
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

    def code(self, path, request):
        root = self.post(path, request)
        self.assertEqual(root.tag, "responsestatus")
        return int(root.findtext("statuscode"))

    def set_ex_time(self, zone, text):
        return self.code(SET_TIME, "<SetSysTimeInfoReq><TimeParam><TimeZone>%s</TimeZone><Time>%s</Time>"
                                   "</TimeParam></SetSysTimeInfoReq>" % (zone, text))

    def test_clock_keeps_the_written_time_and_its_style(self):
        for text, zone in (("2024-02-29T23:59:58", "+08:00"), ("2024-02-29T23:59:58.250", "+05:45"),
                           ("2024-02-29T23:59:58+05:45", "+08:00"), ("2024-02-29T23:59:58.5-03:30", "-03:30")):
            with self.subTest(text=text):
                self.assertEqual(self.set_ex_time(zone, text), 0)
                root = self.post(GET_TIME, EX_MASK)
                self.assertEqual(root.tag, "GetSysTimeInfoRsp")
                self.assertEqual(root.findtext("TimeParam/TimeZone"), zone)
                back = root.findtext("TimeParam/Time")
                self.assertEqual("." in back, "." in text)
                self.assertEqual(back.endswith(zone), "+05:45" in text or "-03:30" in text)
                tz = datetime.timezone(datetime.timedelta(hours=int(zone[:3]), minutes=int(zone[0] + zone[4:])))
                sent = datetime.datetime.fromisoformat(text)
                got = datetime.datetime.fromisoformat(back)
                sent = sent if sent.tzinfo else sent.replace(tzinfo=tz)
                got = got if got.tzinfo else got.replace(tzinfo=tz)
                self.assertTrue(0 <= (got - sent).total_seconds() < 30, (text, back))

    def test_refused_time_writes(self):
        for zone, text in (("+08:00", "2024-02-30T00:00:00"), ("+08:00", "24-02-01T00:00:00"),
                           ("+14:00", "2024-02-01T00:00:00"), ("+08:00", "2024-02-01 00:00:00")):
            with self.subTest(text=text, zone=zone):
                self.assertEqual(self.set_ex_time(zone, text), 201)
        # "+05:45" is no zone of the basic form
        self.assertEqual(self.code(SET_TIME, "<SetSysTimeInfoReq><TimeZone>+05:45</TimeZone></SetSysTimeInfoReq>"), 201)

    def test_local_times_as_utc_in_the_summer_rule(self):
        # the default rule is the central European one: the repeated hour of 29 October 2023
        for text, utc, stamp in (("2023-07-03T08:00:00", "2023-07-03T06:00:00Z", 1688364000),
                                 ("2023-01-10T08:00:00", "2023-01-10T07:00:00Z", 1673334000),
                                 ("2023-10-29T02:30:00.000 DST", "2023-10-29T00:30:00Z", 1698539400),
                                 ("2023-10-29T02:30:00", "2023-10-29T01:30:00Z", 1698543000)):
            with self.subTest(text=text):
                root = self.post("/nvrcgi/system/SwitchSysTime", "<SwitchSysTimeReq><SwitchMode>local2utc</SwitchMode>"
                                 "<Time>%s</Time></SwitchSysTimeReq>" % text)
                self.assertEqual(root.tag, "SwitchSysTimeRsp")
                self.assertEqual(root.findtext("Time"), utc)
                self.assertEqual(int(root.findtext("TimeStamp")), stamp)
        self.assertEqual(self.code("/nvrcgi/system/SwitchSysTime", "<SwitchSysTimeReq><SwitchMode>utc2local</SwitchMode>"
                                   "<Time>2023-07-03T08:00:00</Time></SwitchSysTimeReq>"), 201)

    def test_extended_settings_round_trip(self):
        request = ("<SetSysTimeInfoReq><AutoSyncParam><Enable>false</Enable><AutoSyncType>gps</AutoSyncType>"
                   "<AutoAdapt><Num>1</Num><SyncCurIndex>onvif</SyncCurIndex><AdaptLockTime>45</AdaptLockTime>"
                   "<PriorityList><Index><Type>gb2</Type><Check>true</Check></Index></PriorityList></AutoAdapt>"
                   "</AutoSyncParam><Ntp><Enable>false</Enable><ServerIP>10.0.0.1</ServerIP><ServerPort>1123"
                   "</ServerPort><Interval>5</Interval></Ntp>" + SUMMER + "</SetSysTimeInfoReq>")
        self.assertEqual(self.code(SET_TIME, request.replace("<TimeParam>", "")), 201)  # no TimeParam: basic form
        self.assertEqual(self.code(SET_TIME, request.replace("<AutoSyncParam>", "<TimeParam></TimeParam>"
                                                             "<AutoSyncParam>", 1)), 0)
        root = self.post(GET_TIME, EX_MASK)
        self.assertEqual(root.findtext("AutoSyncParam/AutoSyncType"), "gps")
        self.assertEqual(root.findtext("AutoSyncParam/AutoAdapt/SyncCurIndex"), "onvif")
        self.assertEqual([i.findtext("Type") for i in root.find("AutoSyncParam/AutoAdapt/PriorityList")], ["gb2"])
        self.assertEqual(root.findtext("AutoSyncDefParam/AutoAdapt/SyncCurIndex"), "pubsec1")
        self.assertEqual(root.findtext("Ntp/ServerIP"), "10.0.0.1")
        self.assertEqual(root.findtext("SummerParam/OffSet"), "90min")
        self.assertEqual(root.findtext("SummerParam/End/Weekday"), "6")
        # a priority count that does not match the list
        self.assertEqual(self.code(SET_TIME, request.replace("<Num>1</Num>", "<Num>2</Num>").replace(
            "<AutoSyncParam>", "<TimeParam></TimeParam><AutoSyncParam>", 1)), 201)

    def test_basic_form_answers_what_the_mask_asks(self):
        root = self.post(GET_TIME, "<GetSysTimeInfoReq><NeedMask><TimeZone>true</TimeZone><ManualSyncParam>false"
                                   "</ManualSyncParam><SummerParam>false</SummerParam><AutoSyncParam>true"
                                   "</AutoSyncParam></NeedMask></GetSysTimeInfoReq>")
        self.assertEqual([c.tag for c in root], ["TimeZone", "AutoSyncParam"])
        self.assertEqual([c.tag for c in root.find("AutoSyncParam")],
                         ["Enable", "Type", "ServerIP", "ServerPort", "Interval"])

    def test_channel_time_sync(self):
        root = self.post("/nvrcgi/chnmange/GetTimeSyncCfg", "<GetTimeSyncCfgReq><NvrChnID>2</NvrChnID>"
                                                            "</GetTimeSyncCfgReq>")
        self.assertEqual(root.findtext("SyncType"), "timeandzone")
        self.assertEqual(root.find("SyncType").get("opt"), "close,timeandzone,localtime,utctime")
        self.assertEqual(self.code("/nvrcgi/chnmange/SetTimeSyncCfg",
                                   "<SetTimeSyncCfgReq><NvrChnID>2</NvrChnID><Cfg><SyncType>utctime</SyncType>"
                                   "<SyncTimeZone>false</SyncTimeZone></Cfg></SetTimeSyncCfgReq>"), 0)
        root = self.post("/nvrcgi/chnmange/GetTimeSyncCfg", "<GetTimeSyncCfgReq><NvrChnID>2</NvrChnID>"
                                                            "</GetTimeSyncCfgReq>")
        self.assertEqual((root.findtext("SyncType"), root.findtext("SyncTimeZone")), ("utctime", "false"))
        self.assertEqual(self.code("/nvrcgi/chnmange/GetTimeSyncCfg", "<GetTimeSyncCfgReq><NvrChnID>99"
                                                                      "</NvrChnID></GetTimeSyncCfgReq>"), 201)

    def test_device_list_travels_whole_in_cdata(self):
        text = "# list ]]> here\nonvif,192.0.2.40,80,Gate <north> & \"south\"\n"
        sent = "<![CDATA[" + text.replace("]]>", "]]]]><![CDATA[>") + "]]>"
        root = self.post("/nvrcgi/chnmange/ImportDevList", "<ImportDevListReq><DevList>\n\t\t%s\n\t</DevList>"
                                                           "</ImportDevListReq>" % sent)
        self.assertEqual(root.findtext("Success"), "true")
        status, body = self.c.post("/nvrcgi/chnmange/ExportDevList", envelope("admin", *self.block))
        self.assertIn(sent, body)
        self.assertEqual(ET.fromstring(body).findtext("DevList"), text)
        root = self.post("/nvrcgi/chnmange/ImportDevList", "<ImportDevListReq><DevList><![CDATA[onvif,192.0.2.1,80\n"
                                                           "\nrtsp,192.0.2.300,554\n]]></DevList></ImportDevListReq>")
        self.assertEqual((root.findtext("Success"), root.findtext("ErrCode"), root.findtext("ErrLine")),
                         ("false", "201", "3"))


class CameraSettingsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rec = Recsim("--state", test_camera.CAMERA_STATE)
        cls.c = Client(cls.rec.port)

    @classmethod
    def tearDownClass(cls):
        cls.rec.stop()

    authid = test_camera.CameraTest.authid
    code = test_camera.CameraTest.code
    session = test_camera.CameraTest.session

    def get(self, path):
        conn = http.client.HTTPConnection("127.0.0.1", self.rec.port, timeout=5)
        try:
            conn.request("GET", path)
            return ET.fromstring(conn.getresponse().read())
        finally:
            conn.close()

    def test_reads_without_credential_and_kept_writes(self):
        self.assertEqual(self.get("//vxsapi//system//time//info").findtext("timezone"), "+08:00")
        self.assertEqual(self.get("//vxsapi//storage//recordschedule").findtext("esps"), "ps")
        doc = self.session()
        param = ("\t<tcpipinfo  version=\"1.0\" xmlns=\"http://www.scenara.example/ver10/XMLSchema\">\n\t\t<v4>"
                 "<ipaddress>10.1.2.3</ipaddress><subnetmask>255.0.0.0</subnetmask><defaultgateway>10.0.0.1"
                 "</defaultgateway><autodns>false</autodns><addresstype>static</addresstype><dnsserver1>0.0.0.0"
                 "</dnsserver1><dnsserver2>10.0.0.53</dnsserver2><multicast>239.1.1.10</multicast></v4>"
                 "<mtu>1400</mtu><mac>00:11:22:aa:bb:cc</mac></tcpipinfo>\n")
        self.assertEqual(self.code("//vxsapi//network//1//tcpip", doc.replace("</contentroot>", param +
                                                                              "</contentroot>")), 0)
        info = self.get("//vxsapi//network//1//tcpip")
        self.assertEqual((info.findtext("v4/ipaddress"), info.findtext("mtu")), ("10.1.2.3", "1400"))
        self.assertEqual(info.findtext("v6/ipmode"), "auto")
        self.assertEqual(self.code("//vxsapi//network//1//tcpip", doc.replace(
            "</contentroot>", param.replace("10.1.2.3", "10.1.2") + "</contentroot>")), 201)
