"""Detection schedules and linkage: requests out of order, with counts that do not match, times strptime
refuses, or the other twin's upload words are refused and change nothing; what a setter sent is answered back
per channel (person) and per rule number."""
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

SET_TIME = "/nvrcgi/ais/SetPersonDetectTime"
GET_TIME = "/nvrcgi/ais/GetPersonDetectTime"
SET_LINK = "/nvrcgi/ais/SetRuleLinkMode"
GET_LINK = "/nvrcgi/ais/GetRuleLinkMode"
TIME = '<TimeList num="1"><Time num="1" week="%s"><Seg><Beg>%s</Beg><End>23:59:59</End></Seg></Time></TimeList>'
REGULAR = ("<Regular><AudAlm>true</AudAlm><Mail>false</Mail><Center>false</Center><CloudSrv>false</CloudSrv>"
           "<Osd>false</Osd><HDMI>1,2</HDMI><VGA /></Regular>")
UPLOAD = ('<UploadList num="1"><Upload><Enable>true</Enable><Mode>pubsec1</Mode><PicMode>%s</PicMode>'
          "<PicType>small</PicType></Upload></UploadList>")
TAIL = ('<OutList><Out id="1">o</Out></OutList><Rec /><Snap /><PtzList><Ptz id="2"><Type>preset</Type><Num>3</Num>'
        "</Ptz></PtzList><AlarmSound><Beep>false</Beep><SoundOut>false</SoundOut><SoundSelect>tts</SoundSelect>"
        "<Text>t</Text><AlarmTimes>1</AlarmTimes>%s</AlarmSound>")


class DetectLinkTest(SharedRecsimTest):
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
        return ET.fromstring(self.post_text(path, request))

    def post_text(self, path, request):
        return self.c.post(path, envelope("admin", *self.block, request))[1]

    def status(self, path, request):
        return self.post(path, request).findtext("statuscode")

    def test_schedules_are_checked_and_kept_per_channel(self):
        req = "<SetPersonDetectTimeReq><ChnId>%d</ChnId>%s</SetPersonDetectTimeReq>"
        self.assertEqual(self.status(SET_TIME, req % (4, TIME % ("Holiday", "08:00:00"))), "0")
        for bad in (TIME % ("Holiday", "25:00:00"), TIME % ("Holiday", "0800"), TIME % ("Someday", "08:00:00"),
                    TIME.replace('<Time num="1" week="%s">', '<Time week="%s" num="1">') % ("Mon", "08:00:00"),
                    TIME.replace('TimeList num="1"', 'TimeList num="2"') % ("Sun", "08:00:00")):
            self.assertEqual(self.status(SET_TIME, req % (4, bad)), "201", bad)
        get = "<GetPersonDetectTimeReq><ChnId>%d</ChnId></GetPersonDetectTimeReq>"
        day = self.post(GET_TIME, get % 4).find("TimeList/Time")
        self.assertEqual((day.get("week"), day.findtext("Seg/Beg")), ("Holiday", "08:00:00"))
        self.assertEqual(self.post(GET_TIME, get % 5).find("TimeList").get("num"), "0")

    def test_linkage_is_checked_and_kept_per_rule(self):
        req = "<SetRuleLinkModeReq><Index>%d</Index>%s</SetRuleLinkModeReq>"
        good = REGULAR + UPLOAD % "alarm_only" + TAIL % "<AlarmInterval>5</AlarmInterval>"
        self.assertEqual(self.status(SET_LINK, req % (2, good)), "0")
        for bad in (REGULAR + UPLOAD % "alarm_only" + TAIL % "",  # a rule's linkage carries AlarmInterval
                    UPLOAD % "alarm_only" + REGULAR + TAIL % "<AlarmInterval>5</AlarmInterval>",
                    REGULAR.replace("1,2", "3") + UPLOAD % "all" + TAIL % "<AlarmInterval>5</AlarmInterval>"):
            self.assertEqual(self.status(SET_LINK, req % (2, bad)), "201", bad)
        person = "<SetPersonDetectLinkModeReq><ChnId>1</ChnId>%s</SetPersonDetectLinkModeReq>"
        self.assertEqual(self.status("/nvrcgi/ais/SetPersonDetectLinkMode", person % (REGULAR + UPLOAD % "all" +
                                                                                      TAIL % "")), "201")
        get = "<GetRuleLinkModeReq><Index>%d</Index></GetRuleLinkModeReq>"
        kept = self.post(GET_LINK, get % 2)
        self.assertEqual(kept.findtext("UploadList/Upload/PicMode"), "alarm_only")
        self.assertEqual(kept.findtext("AlarmSound/AlarmInterval"), "5")
        self.assertEqual([c.tag for c in self.post(GET_LINK, get % 3)], ["Regular", "PtzList"])
