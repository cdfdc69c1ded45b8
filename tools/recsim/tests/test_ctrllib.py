"""Comparison libraries: requests out of the SDK's order or with words outside their tables are refused and
change nothing; a member's picture must decode to its stated length; a car search never takes CarBrand."""
import base64
import http.client
import xml.etree.ElementTree as ET

from harness import SharedRecsimTest
from test_login import Client, envelope

CREATE = "/nvrcgi/ais/CreateCtrlLib"
LIST = "/nvrcgi/ais/GetCtrlLibInfo"
ADD = "/nvrcgi/ais/AddMember"
SEARCH = "/nvrcgi/ais/SearchCtrlLib"

FACE = ("<Name>Ann</Name><SexType>female</SexType><IDType>id</IDType><IdNumber>1</IdNumber><BirthDate><Year>1990"
        "</Year><Month>1</Month><Day>2</Day></BirthDate><Address>a</Address><PhoneCode>5</PhoneCode>"
        "<UsrDefineLabelList/>")


def lib_req(name, kind="face", labels=""):
    return ("<CreateCtrlLibReq><LibName>%s</LibName><LibType>%s</LibType><CompareAlg>v</CompareAlg>"
            "<UsrDefineLabelList>%s</UsrDefineLabelList></CreateCtrlLibReq>" % (name, kind, labels))


def add_req(face):
    return ("<AddMemberReq><LibName>faces</LibName><LibType>face</LibType><MemberInfo><Face>%s</Face></MemberInfo>"
            "<AddType>normal</AddType></AddMemberReq>" % face)


class CtrlLibTest(SharedRecsimTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.c = Client(cls.rec.port)

    def setUp(self):
        super().setUp()
        code, _, (_, cred, authid) = self.c.login("admin", "Demo@1234")
        self.assertEqual(code, 0)
        self.block = (cred, authid)

    def code(self, path, request):
        return self.c.statuscode(path, envelope("admin", *self.block, request))[0]

    def libraries(self):
        status, text = self.c.post(LIST, envelope("admin", *self.block))
        self.assertEqual(status, 200)
        return [lib.findtext("LibName") for lib in ET.fromstring(text).find("CtrlLibList")]

    def test_library_refusals_change_nothing(self):
        self.assertEqual(self.code(CREATE, lib_req("faces")), 0)
        bad_label = "<LabelInfo><Index>4</Index><Enable>true</Enable><LabelName>x</LabelName></LabelInfo>"
        falling = ("<LabelInfo><Index>2</Index><Enable>true</Enable><LabelName>x</LabelName></LabelInfo>"
                   "<LabelInfo><Index>1</Index><Enable>true</Enable><LabelName>y</LabelName></LabelInfo>")
        for request in (lib_req("faces"), lib_req("b", kind="person"), lib_req("c", labels=bad_label),
                        lib_req("d", labels=falling),
                        "<CreateCtrlLibReq><LibType>face</LibType><LibName>e</LibName><CompareAlg/>"
                        "<UsrDefineLabelList/></CreateCtrlLibReq>"):
            self.assertEqual(self.code(CREATE, request), 201, request)
        self.assertEqual(self.libraries(), ["faces"])

    def test_member_pictures_and_searches(self):
        self.assertEqual(self.code(CREATE, lib_req("faces")), 0)
        picture = b"\xff\xd8\x00\x01jpeg"
        data = base64.b64encode(picture).decode("ascii")
        wrong = FACE + "<PicData>%s</PicData><PicDataLen>%d</PicDataLen>" % (data, len(picture) + 1)
        self.assertEqual(self.code(ADD, add_req(wrong)), 201)
        self.assertEqual(self.code(ADD, add_req(FACE.replace("female", "robot"))), 201)
        good = FACE + "<PicData>%s</PicData><PicDataLen>%d</PicDataLen>" % (data, len(picture))
        status, text = self.c.post(ADD, envelope("admin", *self.block, add_req(good)))
        self.assertEqual(ET.fromstring(text).findtext("PrimaryKey"), "1")

        search = ("<SearchCtrlLibReq><LibName>faces</LibName><LibType>face</LibType><BeginIndex>0</BeginIndex>"
                  "<NeedNum>5</NeedNum><GetTotalNum>false</GetTotalNum><QueryCond><Face>%s</Face></QueryCond>"
                  "</SearchCtrlLibReq>")
        status, text = self.c.post(SEARCH, envelope("admin", *self.block, search % "<Name>An</Name>"))
        found = ET.fromstring(text)
        self.assertEqual(found.findtext("ReturnNum"), "1")
        path = found.find("MemberInfoList")[0].findtext("Face/PicPath")
        conn = http.client.HTTPConnection("127.0.0.1", self.rec.port, timeout=5)
        body = envelope("admin", *self.block, "<GetPicDataReq><PicPath>%s</PicPath></GetPicDataReq>" % path)
        conn.request("POST", "/nvrcgi/ais/GetPicData", body=body.encode("utf-8"))
        answer = conn.getresponse()
        self.assertEqual((answer.status, answer.read()), (200, picture))
        conn.close()
        # Conditions out of order, twice, or a car's brand: refused.
        for cond in ("<IDType>id</IDType><SexType>male</SexType>", "<Name>a</Name><Name>b</Name>",
                     "<BirthDate><Year>1</Year><Month>1</Month><Day>1</Day></BirthDate>"):
            self.assertEqual(self.code(SEARCH, search % cond), 201, cond)
        car = search.replace("<LibType>face</LibType>", "<LibType>car</LibType>").replace("Face>", "Car>")
        self.assertEqual(self.code(SEARCH, car % "<CarNo>A</CarNo><CarBrand>b</CarBrand>"), 201)
