"""Channel settings kept for the camera behind a channel: on-screen display, label pictures, video
and audio encoders, audio decoder. Reads give what writes kept; writes the camera would not take
(elements out of order, words outside their tables, an OSD text outside CDATA, a picture whose
size does not match its bytes, an encoder or source the camera lacks) are refused and keep nothing."""
import base64
import unittest
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

P = "/nvrcgi/chnmange/"
ITEMS = ("<OsdParamList num=\"1\"><OsdParam type=\"label\"><Visiable>true</Visiable><SN>2</SN><X>1</X><Y>2</Y>"
         "<Width>3</Width><Height>4</Height><ContentType>txt</ContentType><Content>%s</Content><DevLineId/>"
         "</OsdParam></OsdParamList>")
OSD = ("<SetDevOsdCfgReq><NvrChnID>1</NvrChnID><Cfg><MultiLine>true</MultiLine><CgiSetEnable>false</CgiSetEnable>"
       "<PicGenByPic>true</PicGenByPic><ResolutionWidth>1920</ResolutionWidth><ResolutionHeight>1080</ResolutionHeight>"
       "<ResolutionType>r720</ResolutionType><config/><Gauge><Left>0</Left><Top>4</Top></Gauge>"
       "<OsdPic><num>osdnum</num><PicBits>24</PicBits></OsdPic><Time><SingleRow>false</SingleRow></Time>"
       "<Font><Name>song</Name><Transparent>true</Transparent><Edge>false</Edge><FontSizes/></Font>%s</Cfg>"
       "</SetDevOsdCfgReq>")
VID = ("<SetDevCfgVidEncReq><ChnList num=\"1\"><Chn chnid=\"1\"><VidEnc encid=\"%s\"><EncType>H264</EncType>"
       "<FrameRate>20</FrameRate><Res>1280*720</Res><BitRate>1024</BitRate><MaxKeyRate>40</MaxKeyRate>"
       "<Smart>false</Smart><SmoothLevel>2</SmoothLevel><Profile>%s</Profile></VidEnc></Chn></ChnList>"
       "</SetDevCfgVidEncReq>")


class ChnSetTest(SharedRecsimTest):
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
        status, text = self.c.post(P + path, envelope("admin", *self.block, request))
        self.assertEqual(status, 200)
        return ET.fromstring(text)

    def code(self, path, request):
        root = self.post(path, request)
        self.assertEqual(root.tag, "responsestatus")
        return int(root.findtext("statuscode"))

    def test_osd_write_is_kept_and_checked(self):
        self.assertEqual(self.code("DevOsd/SetCfg", OSD % (ITEMS % "<![CDATA[a]]]]><![CDATA[>b]]>")), 0)
        cfg = self.post("DevOsd/GetCfg", "<GetDevOsdCfgReq><NvrChnID>1</NvrChnID></GetDevOsdCfgReq>").find("Cfg")
        self.assertEqual(cfg.findtext("ResolutionType"), "r720")
        self.assertEqual(cfg.findtext("Gauge/Top"), "4")
        self.assertEqual(cfg.find("OsdParamList").get("num"), "1")
        self.assertEqual(cfg.findtext("OsdParamList/OsdParam/Content"), "a]]>b")
        refused = {
            "content outside CDATA": OSD % (ITEMS % "text"),
            "elements out of order": (OSD % (ITEMS % "<![CDATA[x]]>")).replace(
                "<MultiLine>true</MultiLine><CgiSetEnable>false</CgiSetEnable>",
                "<CgiSetEnable>false</CgiSetEnable><MultiLine>true</MultiLine>"),
            "a colour outside the table": (OSD % (ITEMS % "<![CDATA[x]]>")).replace(
                "<Transparent>", "<Color>pink</Color><Transparent>"),
            "one picture without its area": (OSD % (ITEMS % "<![CDATA[x]]>")).replace("osdnum", "one"),
            "a count that is not the items'": (OSD % (ITEMS % "<![CDATA[x]]>")).replace("num=\"1\"", "num=\"2\""),
            "a channel the recorder lacks": (OSD % (ITEMS % "<![CDATA[x]]>")).replace(">1</NvrChnID>", ">99</NvrChnID>"),
        }
        for case, request in refused.items():
            with self.subTest(case=case):
                self.assertEqual(self.code("DevOsd/SetCfg", request), 201)
        cfg = self.post("DevOsd/GetCfg", "<GetDevOsdCfgReq><NvrChnID>1</NvrChnID></GetDevOsdCfgReq>").find("Cfg")
        self.assertEqual(cfg.findtext("OsdParamList/OsdParam/Content"), "a]]>b")

    def test_pictures_must_match_their_size(self):
        data = base64.b64encode(b"\x00\x01\xfe\xff").decode()
        pic = "<UploadDevOsdPicReq><NvrChnID>2</NvrChnID><PicList><Pic>%s<Size>%d</Size><Data>%s</Data></Pic></PicList></UploadDevOsdPicReq>"
        self.assertEqual(self.code("DevOsd/UploadPic", pic % ("<OsdType>label</OsdType>", 4, data)), 0)
        self.assertEqual(self.code("DevOsd/UploadPic", pic % ("", 5, data)), 201)
        self.assertEqual(self.code("DevOsd/UploadPic", pic % ("", 4, "AAE*/w==")), 201)
        self.assertEqual(self.code("DevOsd/UploadPic", pic % ("<OsdType>user</OsdType>", 4, data)), 201)

    def test_encoder_writes_are_kept_and_checked(self):
        self.assertEqual(self.code("SetDevCfgVidEnc", VID % ("2", "<H264>high</H264>")), 0)
        get = "<GetDevCfgVidEncReq><ChnList num=\"1\"><Chn chnid=\"1\"/></ChnList></GetDevCfgVidEncReq>"
        enc = self.post("GetDevCfgVidEnc", get).find("ChnList/Chn/VidEnc[@encid='2']")
        self.assertEqual(enc.findtext("Res"), "1280*720")
        self.assertEqual(enc.findtext("Profile/H264"), "high")
        for case, request in {"a profile under another codec": VID % ("2", "<H265>main</H265>"),
                              "an encoder the camera lacks": VID % ("3", ""),
                              "a resolution without star": (VID % ("2", "")).replace("1280*720", "1280x720")}.items():
            with self.subTest(case=case):
                self.assertEqual(self.code("SetDevCfgVidEnc", request), 201)
        aud = ("<SetDevCfgAudEncReq><ChnList num=\"1\"><Chn chnid=\"1\"><AudInType>micin</AudInType>"
               "<AudSrc srcid=\"%s\"><EncType>%s</EncType><EncVol>10</EncVol><AecEnable>true</AecEnable></AudSrc>"
               "</Chn></ChnList></SetDevCfgAudEncReq>")
        self.assertEqual(self.code("SetDevCfgAudEnc", aud % ("1", "OPUS")), 0)
        self.assertEqual(self.code("SetDevCfgAudEnc", aud % ("1", "MP3")), 201)
        self.assertEqual(self.code("SetDevCfgAudEnc", aud % ("2", "OPUS")), 201)
        root = self.post("GetDevCfgAudEnc", "<GetDevCfgAudEncReq><ChnList num=\"1\"><Chn chnid=\"1\"/></ChnList>"
                                            "</GetDevCfgAudEncReq>")
        self.assertEqual(root.findtext("ChnList/Chn/AudInType"), "micin")
        self.assertEqual(root.findtext("ChnList/Chn/AudSrc/EncType"), "OPUS")


if __name__ == "__main__":
    unittest.main()
