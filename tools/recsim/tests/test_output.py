"""Monitor outputs, zero channel, advanced configuration, notification events and the
geographic position: the readers answer from the state (the port and output-type readers
without a credential), the setters keep what they are given, and a request that names what
the recorder does not have, or whose count does not match its entries, changes nothing."""
import os
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

PORTS = "/nvrcgi/echo/Port/Param/%s/%s"
OUTPUT = "/nvrcgi/echo/Output/%s"


class OutputTest(SharedRecsimTest):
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

    def get(self, path, request=""):
        status, text = self.c.post(path, self.env(request) if request is not None else "")
        self.assertEqual(status, 200)
        seeds = os.environ.get("RECSIM_SEED_DIR")
        if seeds:
            with open(os.path.join(seeds, path.strip("/").replace("/", "_")), "w") as f:
                f.write(text)
        return ET.fromstring(text)

    def status(self, path, request):
        code, _ = self.c.statuscode(path, self.env(request))
        return code

    def test_ports_without_credential(self):
        root = self.get(PORTS % ("Get", "HDMI"), None)
        ports = root.find("PortParamList")
        self.assertEqual(ports.get("num"), "2")
        self.assertEqual([p.get("id") for p in ports], ["1", "2"])
        self.assertEqual(ports[0].find("FrameRateCapList")[2].get("resolution"), "3840*2160")
        self.get(PORTS % ("Get", "VGA"), None)
        self.get(PORTS % ("Get", "CVBS"), None)

    def test_port_setter_keeps_and_refuses(self):
        req = ('<SetEchoPortParamReq><WriteToCfg>true</WriteToCfg><PortParamList num="1">'
               '<PortParam id="1" porttype="VGA"><Enable>false</Enable><Resolution>1280*720</Resolution>'
               '<FreshRate>50Hz</FreshRate></PortParam></PortParamList></SetEchoPortParamReq>')
        self.assertEqual(self.status(PORTS % ("Set", "VGA"), req), 0)
        port = self.get(PORTS % ("Get", "VGA"), None).find("PortParamList/PortParam")
        self.assertEqual((port.findtext("Enable"), port.findtext("Resolution")), ("false", "1280*720"))
        for bad in (req.replace('num="1"', 'num="2"'), req.replace('porttype="VGA"', 'porttype="HDMI"'),
                    req.replace("50Hz", "30Hz"), req.replace('id="1"', 'id="9"')):
            self.assertEqual(self.status(PORTS % ("Set", "VGA"), bad), 201, bad)
        self.assertEqual(self.status(PORTS % ("Set", "VGA"), req.replace("false", "true")), 0)

    def test_output_type(self):
        root = self.get(OUTPUT % "Get", None)
        self.assertEqual((root.findtext("PortType"), root.findtext("PortID")), ("HDMI", "1"))
        req = "<SetEchoOutputReq><WriteToCfg>false</WriteToCfg><PortType>%s</PortType><PortID>%s</PortID></SetEchoOutputReq>"
        self.assertEqual(self.status(OUTPUT % "Set", req % ("VGA", "2")), 201)
        self.assertEqual(self.status(OUTPUT % "Set", req % ("HDMI", "2")), 0)
        self.assertEqual(self.get(OUTPUT % "Get", None).findtext("PortID"), "2")

    def test_zero_channel(self):
        root = self.get("/nvrcgi/system/GetSysZeroChnEncInfo", "")
        self.assertEqual(root.find("EncRes").get("opt"), "1920*1080,1280*720,704*576")
        req = "<SetSysZeroChnEncInfoReq><Enable>true</Enable><EncRes>%s</EncRes><FrameRate>5fps</FrameRate></SetSysZeroChnEncInfoReq>"
        self.assertEqual(self.status("/nvrcgi/system/SetSysZeroChnEncInfo", req % "800*600"), 201)
        self.assertEqual(self.status("/nvrcgi/system/SetSysZeroChnEncInfo", req % "704*576"), 0)
        root = self.get("/nvrcgi/system/GetSysZeroChnEncInfo", "")
        self.assertEqual((root.findtext("Enable"), root.findtext("FrameRate")), ("true", "5fps"))

    def test_advanced_halves(self):
        need = "<GetAdvancedCfgReq><NeedMask><NetParam>%s</NetParam><SysParam>%s</SysParam></NeedMask></GetAdvancedCfgReq>"
        root = self.get("/nvrcgi/system/GetAdvancedCfg", need % ("true", "true"))
        self.assertEqual(root.tag, "GetAdvanceCfgResp")
        self.assertEqual(root.find("NetParam/Mtu").get("max"), "1500")
        self.assertEqual(root.findtext("SysParam/AudType"), "pcma")
        root = self.get("/nvrcgi/system/GetAdvancedCfg", need % ("false", "true"))
        self.assertIsNone(root.find("NetParam"))
        setter = "/nvrcgi/system/SetAdvancedCfg"
        self.assertEqual(self.status(setter, "<SetAdvancedCfgReq><SysParam><AudType>g711</AudType></SysParam></SetAdvancedCfgReq>"), 201)
        self.assertEqual(self.status(setter, "<SetAdvancedCfgReq><NetParam><UdpReTranParam><Enable>true</Enable><CheckPoint1>1</CheckPoint1>"
                                             "<CheckPoint2>2</CheckPoint2><CheckPoint3>3</CheckPoint3><OverdueDiscard>4</OverdueDiscard>"
                                             "</UdpReTranParam><MrtcParam><Enable>true</Enable></MrtcParam></NetParam></SetAdvancedCfgReq>"), 201)
        self.assertEqual(self.status(setter, "<SetAdvancedCfgReq><SysParam><AudType>adpcm</AudType></SysParam></SetAdvancedCfgReq>"), 0)
        self.assertEqual(self.get("/nvrcgi/system/GetAdvancedCfg", need % ("false", "true")).findtext("SysParam/AudType"), "adpcm")

    def test_events_and_position(self):
        root = self.get("/nvrcgi/event/GetNvrNotifyEvt", "")
        self.assertEqual(root.find("NotifyList").get("num"), str(len(root.find("NotifyList"))))
        root = self.get("/nvrcgi/system/GetGeographyPosCfg", "")
        self.assertEqual(root.find("LocMode").get("opt"), "GPS,BD,GPS&BD")
        req = ('<SetGeographyPosCfgReq><Enable>true</Enable><LocMode>BD</LocMode><EnhanceAgps>true</EnhanceAgps>'
               '<General><NtyIpc>true</NtyIpc><PubSecUploadList num="1"><PubSecUpload id="%s"><Enable>true</Enable>'
               '</PubSecUpload></PubSecUploadList></General></SetGeographyPosCfgReq>')
        self.assertEqual(self.status("/nvrcgi/system/SetGeographyPosCfg", req % "7"), 201)
        self.assertEqual(self.status("/nvrcgi/system/SetGeographyPosCfg", req % "1"), 0)
        root = self.get("/nvrcgi/system/GetGeographyPosCfg", "")
        self.assertEqual((root.findtext("LocMode"), root.findtext("General/PubSecUploadList/PubSecUpload/Enable")),
                         ("BD", "true"))
