"""Snapshot searches: the head's order, the picture's three elements with a Base64 text of PicDataLen bytes,
and the car conditions' order and words are checked; anything else is refused."""
import base64
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

FACE = "/nvrcgi/ais/FaceSnapSearch"
CAR = "/nvrcgi/ais/CarSnapSearch"
HEAD = "<NvrChnIDs>%s</NvrChnIDs><StartIndex>0</StartIndex><NeedNum>36</NeedNum><StartTime/><EndTime/>"


class SnapSearchTest(SharedRecsimTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.c = Client(cls.rec.port)

    def setUp(self):
        super().setUp()
        code, _, (_, cred, authid) = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        self.block = (cred, authid)

    def post(self, path, root, inner):
        _, text = self.c.post(path, envelope("admin", *self.block, "<%s>%s</%s>" % (root, inner, root)))
        return ET.fromstring(text)

    def test_face_requests_refused_unless_whole(self):
        pic = base64.b64encode(b"\xff\xd8abc").decode()
        answer = self.post(FACE, "FaceSnapSearchReq",
                           HEAD % "1,2" + "<Similar>0</Similar><PicData>%s</PicData><PicDataLen>5</PicDataLen>" % pic)
        self.assertEqual(answer.findtext("ReturnNum"), "36")
        self.assertEqual({e.findtext("ChnId") for e in answer.find("FacePicInfoList")}, {"1", "2"})
        refused = [HEAD % "1" + "<Similar>0</Similar><PicData>%s</PicData><PicDataLen>6</PicDataLen>" % pic,
                   HEAD % "1" + "<Similar>0</Similar><PicData>%s!</PicData><PicDataLen>5</PicDataLen>" % pic,
                   HEAD % "1" + "<PicData>%s</PicData><PicDataLen>5</PicDataLen>" % pic,
                   "<StartIndex>0</StartIndex>" + HEAD % "1",
                   HEAD % "x"]
        for inner in refused:
            self.assertNotIn(self.post(FACE, "FaceSnapSearchReq", inner).findtext("statuscode"), (None, "0"), inner)

    def test_car_conditions_in_order_with_words(self):
        answer = self.post(CAR, "CarSnapSearchReq", HEAD % "" + "<VehicleType>small</VehicleType>"
                           "<PlateColor>blue</PlateColor>")
        self.assertEqual(answer.findtext("TotalNum"), "2")
        self.assertEqual(answer.find("CarPicInfoList")[0].findtext("FileId"), "6000000001")
        for inner in ["<PlateColor>blue</PlateColor><VehicleType>small</VehicleType>",
                      "<VehicleType>tiny</VehicleType>", "<CarNo></CarNo>"]:
            self.assertNotIn(self.post(CAR, "CarSnapSearchReq", HEAD % "" + inner).findtext("statuscode"), (None, "0"),
                             inner)
