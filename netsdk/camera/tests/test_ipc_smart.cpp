// Smart rules of a camera against the demo recorder in camera mode: warning lines, area and
// object rules, people gathering, virtual focus, sight change, audio exception and meter, face
// and plate detection; read paths, the documents as the camera received them, answers of every
// shape, and what is written coming back on the next read.
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "camera/ipcarea.h"
#include "camera/ipcplate.h"
#include "camera/ipcsmart.h"
#include "camera_recsim_fixture.h"
#include "ulx/debuglog.h"

namespace {

// Each test drives the public calls and checks three sides: the returned record, the request the
// recorder took, and a later read. Written documents are compared as whole strings, so the helpers
// below must reproduce tabs, newlines, element order and self-closing tags exactly; one extra
// blank makes a comparison fail.
class CameraSmartRules : public CCameraRecSimTest {
protected:
    // Depth counts tabs from the left margin, so a child of the root element, printed at two tabs,
    // uses 2. It must not be negative: the cast to size_t would turn -1 into an enormous length.
    static std::string Tabs(int nDepth) { return std::string(static_cast<size_t>(nDepth), '\t'); }

    // One element with a text as printed at that depth.
    static std::string E(int nDepth, const std::string &strName, const std::string &strValue)
    {
        // An empty value is printed as a self-closing element, without a separate closing tag. The
        // tests with unknown code values rely on this: E(2, "chkmode", "") gives two tabs and the
        // bare self-closed name.
        if (strValue.empty()) {
            return Tabs(nDepth) + "<" + strName + "/>\n";
        }
        return Tabs(nDepth) + "<" + strName + ">" + strValue + "</" + strName + ">\n";
    }

    // Numbers take this overload and text the other one, so a call site can pass either without
    // converting. The number is printed in plain decimal, as in E(2, "vgawidth", 704).
    static std::string E(int nDepth, const std::string &strName, long long llValue)
    {
        return E(nDepth, strName, std::to_string(llValue));
    }

    // A point element ("point", "pt1", ...) with its "x" and "y".
    static std::string P(int nDepth, const std::string &strName, long long llX, long long llY)
    {
        // The wrapper and its children differ by one tab: P(5, "point", 10, 11) puts the "point"
        // tags at five tabs and "x" 10 and "y" 11 at six. The x element has to come first, since
        // the comparison covers order too.
        return Tabs(nDepth) + "<" + strName + ">\n" + E(nDepth + 1, "x", llX) + E(nDepth + 1, "y", llY) +
               Tabs(nDepth) + "</" + strName + ">\n";
    }

    // Takes two opposite corners, not a corner with width and height as TNetRect does. Callers do
    // the sum themselves: the rectangle {10, 20, 30, 40} becomes the corners (10, 20) and (10 +
    // 30, 20 + 40), that is (40, 60).
    static std::string RatioArea(int nDepth, long long llX1, long long llY1, long long llX2, long long llY2)
    {
        return Tabs(nDepth) + "<ratioarea>\n" + P(nDepth + 1, "point1", llX1, llY1) +
               P(nDepth + 1, "point2", llX2, llY2) + Tabs(nDepth) + "</ratioarea>\n";
    }

    // Returns the count as text, so it is compared with "1" and not with 1. The search resumes one
    // character after the last hit, so overlapping hits count too: "aa" is found twice in "aaa".
    static std::string Count(const std::string &strText, const std::string &strWhat)
    {
        size_t n = 0;
        for (size_t i = strText.find(strWhat); i != std::string::npos; i = strText.find(strWhat, i + 1)) {
            n++;
        }
        return std::to_string(n);
    }

    // Nearly every field gets a value of its own, so two fields swapped on the way out show up in
    // the document. The error number 77 and the range limits are set on purpose: the exact
    // comparison in the write test proves they are not sent.
    static TNetCordonCfg Cordon()
    {
        TNetCordonCfg t;
        // Clears the fields that are not set below, so a test never sends leftover stack contents.
        memset(&t, 0, sizeof(t));
        t.nErrNo = 77;
        t.bEnable = 1;
        t.nCurSel = 3;
        t.nParamMax = 4;
        t.nVgaWidth = 10000;
        t.nVgaHeight = 8000;
        t.eCordonType = NET_CORDON_A_TO_B;
        t.nFilterScale = 25;
        t.nFilterScaleMin = 1;
        t.nFilterScaleMax = 90;
        t.nSensi = 55;
        t.nSensiMin = 2;
        t.nSensiMax = 99;
        // Left, top, width and height, in that order. The document carries the two corners (10,
        // 20) and (40, 60) instead, and reading back must return width 30 and height 40.
        t.tFilterReg = TNetRect{10, 20, 30, 40};
        t.tStartPoint = TNetPoint{1, 2};
        t.tEndPoint = TNetPoint{3, 4};
        t.tRefAPoint = TNetPoint{5, 6};
        t.tRefBPoint = TNetPoint{7, 8};
        return t;
    }

    // The scheme number goes into nCurSel, from which the write call derives both the path and the
    // "select" and "index" values. Neither argument is checked here, so tests can also build
    // records that must be refused, such as Area(0, 2) or Area(1, -1).
    static TNetAreaCfg Area(s32 nSchemeId, s32 nPointNum)
    {
        TNetAreaCfg t;
        memset(&t, 0, sizeof(t));
        t.bEnable = 1;
        t.nCurSel = nSchemeId;
        t.nParamMax = 4;
        t.nVgaWidth = 704;
        t.nVgaHeight = 576;
        t.nFilterScale = 12;
        t.nSensi = 66;
        t.nTimeThreshold = 9;
        t.nTimeThresholdMin = 1;
        t.nTimeThresholdMax = 60;
        t.tFilterReg = TNetRect{1, 2, 3, 4};
        t.nPointNum = nPointNum;
        // Fills the whole array whatever nPointNum says, so the test can tell that only the first
        // nPointNum points are sent. With nPointNum 3 the document holds (0, 1), (10, 11) and (20,
        // 21), and (30, 31) must not appear.
        for (int i = 0; i < NET_MAX_REGION_POINT_NUM; i++) {
            t.atPoint[i] = TNetPoint{10 * i, 10 * i + 1};
        }
        return t;
    }

    // strList is the opening tag's name together with its attributes, while the closing tag is
    // fixed, so it has to start with "linelist". Leaving the attributes to the caller lets a case
    // drop or spoil "select". The ratio range uses the odd attribute names "a" and "b" to show
    // that the reader goes by position.
    static std::string LineAnswer(const std::string &strList, const std::string &strLine)
    {
        return "<warninglineinfo><enabled>true</enabled><vgawidth>352</vgawidth><vgaheight>288</vgaheight>"
               "<cap><level min=\"1\" max=\"9\"/><ratio a=\"3\" b=\"30\"/></cap><" +
               strList + ">" + strLine + "</linelist></warninglineinfo>";
    }

    // The answer is fixed to area 2 and to "enabled" false; cases vary only the ranges in strCap
    // and what follows the index. A case with a wrong root, a missing area or another "select" has
    // to spell out its whole document.
    static std::string AreaAnswer(const std::string &strCap, const std::string &strArea)
    {
        return "<areadetectinfo><enabled>false</enabled><cap>" + strCap +
               "</cap><areas max=\"4\" select=\"2\"><area><index>2</index>" + strArea + "</area></areas></areadetectinfo>";
    }
};

TEST_F(CameraSmartRules, ReadPathsNameTheSchemeOnlyWhenGiven)
{
    const TNetHandleInfo tHandle = Login();
    // Drops the requests recorded so far, the login's included, so that the counts and indexes
    // below start from the first read.
    Take();
    const struct {
        std::string strBase;
        // The calls take different record types, so each is wrapped to need only the scheme
        // number. The record lives inside the wrapper and is discarded, because this test looks
        // only at the return code and the path.
        std::function<s32(s32)> fnRead;
    } atCase[] = {
        {"//vxsapi//event//1//warningline", [&](s32 n) { TNetCordonCfg t; return IPC_GetCordonCfg(tHandle, n, &t); }},
        {"//vxsapi//event//1//areadetectenter",
         [&](s32 n) { TNetAreaCfg t{}; return IPC_GetAreaCfg(tHandle, n, NET_SMART_AREA_INVASION, &t); }},
        {"//vxsapi//event//1//areadetect",
         [&](s32 n) { TNetAreaCfg t{}; return IPC_GetAreaCfg(tHandle, n, NET_SMART_AREA_ENTER, &t); }},
        {"//vxsapi//event//1//areadetectout",
         [&](s32 n) { TNetAreaCfg t{}; return IPC_GetAreaCfg(tHandle, n, NET_SMART_AREA_LEAVE, &t); }},
        {"//vxsapi//event//1//thingsevt//take",
         [&](s32 n) { TNetAreaCfg t{}; return IPC_GetAreaCfg(tHandle, n, NET_SMART_OBJECT_TAKEN, &t); }},
        {"//vxsapi//event//1//thingsevt//leaveover",
         [&](s32 n) { TNetAreaCfg t{}; return IPC_GetAreaCfg(tHandle, n, NET_SMART_OBJECT_LEFT, &t); }},
        {"//vxsapi//event//1//personevt//aggregate",
         [&](s32 n) { TNetPeopleGatherCfg t{}; return IPC_GetPeopleGatherCfg(tHandle, n, &t); }},
        {"//vxsapi//event//1//platedetect",
         [&](s32 n) { TNetPlateDetectCfg t{}; return IPC_GetPlateDetectCfg(tHandle, n, &t); }},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.strBase);
        // Scheme 0 stands for "none given" and leaves the path bare; 3 is appended as "//3". Both
        // orders matter below, where vReqs[0] is the bare read and vReqs[1] the numbered one.
        EXPECT_EQ(NET_OK, t.fnRead(0));
        EXPECT_EQ(NET_OK, t.fnRead(3));
        const auto vReqs = Take();
        // Asserted rather than expected, because the next lines index into the vector and a
        // shorter one would be read past its end.
        ASSERT_EQ(2u, vReqs.size());
        EXPECT_EQ("POST " + t.strBase + " HTTP/1.1", vReqs[0]["request_line"]);
        EXPECT_EQ("POST " + t.strBase + "//3 HTTP/1.1", vReqs[1]["request_line"]);
        EXPECT_EQ(0, vReqs[0]["length"]); // head only, no credential
    }
    // The one-set rules and the meter.
    TNetVirFocusDetectCfg tFocus;
    TNetSceneChangeCfg tScene;
    TNetAudioAbnormalCfg tAudio;
    TNetAudioMeter tMeter;
    TNetFaceDetectCfg tFace;
    // The order of these five calls fixes the indexes 0 to 4 used on the recorded requests below.
    EXPECT_EQ(NET_OK, IPC_GetVirFocusDetectCfg(tHandle, &tFocus));
    EXPECT_EQ(NET_OK, IPC_GetSceneChangeCfg(tHandle, &tScene));
    EXPECT_EQ(NET_OK, IPC_GetAudioAbnormalCfg(tHandle, &tAudio));
    EXPECT_EQ(NET_OK, IPC_GetAudioMeter(tHandle, &tMeter));
    EXPECT_EQ(NET_OK, IPC_GetFaceDetectCfg(tHandle, &tFace));
    const auto vReqs = Take();
    ASSERT_EQ(5u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//1//virtualfocus HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ("POST //vxsapi//event//1//sightchange HTTP/1.1", vReqs[1]["request_line"]);
    EXPECT_EQ("POST //vxsapi//event//1//audioexception HTTP/1.1", vReqs[2]["request_line"]);
    EXPECT_EQ("POST //vxsapi//event//AudMeterVal HTTP/1.1", vReqs[3]["request_line"]); // no channel
    EXPECT_EQ("POST //vxsapi//event//1//facedetect HTTP/1.1", vReqs[4]["request_line"]);
    EXPECT_EQ(0, tMeter.nErrNo);
    EXPECT_EQ(37, tMeter.nAudMeter);
    EXPECT_EQ(1, tFace.bEnable);
}

TEST_F(CameraSmartRules, CordonReadFillsTheSelectedLine)
{
    const TNetHandleInfo tHandle = Login();
    TNetCordonCfg tCfg;
    // Fills the record with a nonzero pattern, so a field that reads 0 afterwards must have been
    // written by the call, and one that the call leaves alone reads 0x5A5A5A5A.
    memset(&tCfg, 0x5A, sizeof(tCfg));
    ASSERT_EQ(NET_OK, IPC_GetCordonCfg(tHandle, 0, &tCfg));
    EXPECT_EQ(0, tCfg.nErrNo);
    EXPECT_EQ(1, tCfg.bEnable);
    EXPECT_EQ(1, tCfg.nCurSel);
    EXPECT_EQ(4, tCfg.nParamMax);
    EXPECT_EQ(10000, tCfg.nVgaWidth);
    EXPECT_EQ(0, tCfg.bPresetIdSup); // the record was cleared
    EXPECT_EQ(0, tCfg.nPresetIdMax);
    EXPECT_EQ(NET_CORDON_A_TO_B, tCfg.eCordonType);
    // The option field receives the same value as the type itself, here and for every direction in
    // the cases below.
    EXPECT_EQ(NET_CORDON_A_TO_B, tCfg.dwCordonTypeOpt);
    EXPECT_EQ(30, tCfg.nFilterScale);
    EXPECT_EQ(100, tCfg.nFilterScaleMax);
    EXPECT_EQ(50, tCfg.nSensi);
    EXPECT_EQ(1, tCfg.nSensiMin);
    EXPECT_EQ(10, tCfg.tFilterReg.nX);
    EXPECT_EQ(30, tCfg.tFilterReg.nW);
    EXPECT_EQ(40, tCfg.tFilterReg.nH);
    EXPECT_EQ(300, tCfg.tEndPoint.nX);
    EXPECT_EQ(350, tCfg.tRefBPoint.nY);

    // Ends inside an open "direction" element, so each case finishes it with its own word. The
    // index 2, level 7 and ratio 8 are what the successful cases check further down.
    const std::string strLine = "<line><index>2</index><level>7</level><ratio>8</ratio><direction>";
    // eCordonType counts only where nRet is NET_OK; failing cases stop before it is compared. The
    // direction word is matched with its case, so "AB" is no direction and gives 0 while the read
    // still succeeds. Text after the closing root tag does not spoil a read, but a "select" of 0
    // or 33, or none at all, does.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        s32 eCordonType;
    } atCase[] = {
        {"both directions, line 2 of 4", LineAnswer("linelist max=\"4\" select=\"2\"", strLine + "abba</direction></line>"),
         NET_OK, NET_CORDON_A_AND_B},
        {"b to a", LineAnswer("linelist max=\"4\" select=\"2\"", strLine + "ba</direction></line>"), NET_OK,
         NET_CORDON_B_TO_A},
        {"another word", LineAnswer("linelist max=\"4\" select=\"2\"", strLine + "AB</direction></line>"), NET_OK, 0},
        {"stray bytes after the rule",
         LineAnswer("linelist max=\"4\" select=\"2\"", strLine + "ab</direction></line>") + "\x02<x", NET_OK,
         NET_CORDON_A_TO_B},
        {"no line", LineAnswer("linelist max=\"4\" select=\"2\"", ""), ERR_NET_PARSE_FAILED, 0},
        {"select names no line", LineAnswer("linelist max=\"4\" select=\"0\"", strLine + "ab</direction></line>"),
         ERR_NET_PARSE_FAILED, 0},
        {"select beyond the lines kept",
         LineAnswer("linelist max=\"40\" select=\"33\"", strLine + "ab</direction></line>"), ERR_NET_PARSE_FAILED, 0},
        {"select missing", LineAnswer("linelist max=\"4\"", strLine + "ab</direction></line>"),
         ERR_NET_PARSE_FAILED, 0},
        {"no closing tag", "<warninglineinfo><enabled>true</enabled>", ERR_NET_PARSE_FAILED, 0},
        {"not XML", "<warninglineinfo></x></warninglineinfo>", ERR_NET_PARSE_FAILED, 0},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        // The prepared answer is keyed by a path with single slashes, although the request line
        // itself is sent with double ones. The trailing 2 must match the scheme passed to the read
        // below.
        AnswerOnce("/vxsapi/event/1/warningline/2", t.strAnswer);
        // Repeated for every case; otherwise a failing read would find the values of the case
        // before it, and the check for an untouched record would mean nothing.
        memset(&tCfg, 0x5A, sizeof(tCfg));
        ASSERT_EQ(t.nRet, IPC_GetCordonCfg(tHandle, 2, &tCfg));
        if (t.nRet != NET_OK) {
            EXPECT_EQ(0x5A5A5A5A, tCfg.nCurSel); // untouched
            continue;
        }
        EXPECT_EQ(2, tCfg.nCurSel);
        EXPECT_EQ(4, tCfg.nParamMax);
        EXPECT_EQ(t.eCordonType, tCfg.eCordonType);
        EXPECT_EQ(t.eCordonType, tCfg.dwCordonTypeOpt);
        EXPECT_EQ(7, tCfg.nSensi);
        EXPECT_EQ(9, tCfg.nSensiMax);
        EXPECT_EQ(3, tCfg.nFilterScaleMin); // ranges by position, whatever their names
        EXPECT_EQ(30, tCfg.nFilterScaleMax);
        // The answer has no start point and the record was filled with 0x5A, so 0 here shows that
        // a successful read clears the record before filling it.
        EXPECT_EQ(0, tCfg.tStartPoint.nX);
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetCordonCfg(tHandle, 0, nullptr));
}

TEST_F(CameraSmartRules, CordonWriteDocumentAndWhatComesBack)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    ASSERT_EQ(NET_OK, IPC_SetCordonCfg(tHandle, Cordon()));
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//1//warningline HTTP/1.1", vReqs[0]["request_line"]);
    // The names "mediamode " and "direction " end in a blank; no ranges and no link settings.
    EXPECT_EQ(Open("warninglineinfo") + E(2, "enabled", "true") + E(2, "vgawidth", 10000) + E(2, "vgaheight", 8000) +
                  "\t\t<linelist max=\"4\" select=\"3\">\n\t\t\t<line>\n" + E(4, "index", 3) + E(4, "level", 55) +
                  "\t\t\t\t<mediamode >hor</mediamode >\n" + E(4, "ratio", 25) + RatioArea(4, 10, 20, 40, 60) +
                  "\t\t\t\t<direction >ab</direction >\n" + P(4, "pt1", 1, 2) + P(4, "pt2", 3, 4) + P(4, "pta", 5, 6) +
                  P(4, "ptb", 7, 8) + "\t\t\t</line>\n\t\t</linelist>\n\t</warninglineinfo>\n",
              Param(vReqs[0]));

    TNetCordonCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    // The write went to the bare path, but this read asks for scheme 3. It succeeds because the
    // stored line is found by the number inside the document.
    ASSERT_EQ(NET_OK, IPC_GetCordonCfg(tHandle, 3, &tBack));
    EXPECT_EQ(3, tBack.nCurSel);
    EXPECT_EQ(NET_CORDON_A_TO_B, tBack.eCordonType);
    EXPECT_EQ(55, tBack.nSensi);
    EXPECT_EQ(25, tBack.nFilterScale);
    EXPECT_EQ(30, tBack.tFilterReg.nW);
    EXPECT_EQ(40, tBack.tFilterReg.nH);
    EXPECT_EQ(7, tBack.tRefBPoint.nX);
    EXPECT_EQ(8000, tBack.nVgaHeight);

    // Another direction code sends an empty direction; lines the records cannot hold are refused.
    TNetCordonCfg tCfg = Cordon();
    tCfg.eCordonType = 3;
    // Throws away the request of the read above, so that Take()[0] after the next call is the
    // write.
    Take();
    ASSERT_EQ(NET_OK, IPC_SetCordonCfg(tHandle, tCfg));
    EXPECT_NE(std::string::npos, Param(Take()[0]).find("\t\t\t\t<direction />\n"));
    // The scheme is checked before anything is sent, so the empty request list after the loop is
    // part of the rule. 0 means "no scheme" to a read, but a write must name a line, so it is
    // refused like 33 and -1.
    for (s32 nScheme : {0, 33, -1}) {
        tCfg.nCurSel = nScheme;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetCordonCfg(tHandle, tCfg));
    }
    EXPECT_TRUE(Take().empty());
    // A refusal code from the recorder reaches the caller unchanged as the return value, not
    // folded into one of the library's own error codes.
    CodeOnce("/vxsapi/event/1/warningline", 210);
    EXPECT_EQ(210, IPC_SetCordonCfg(tHandle, Cordon()));
}

TEST_F(CameraSmartRules, AreaReadsOfEveryKind)
{
    const TNetHandleInfo tHandle = Login();
    // The recorder starts with the same values for all five kinds, so one set of expectations
    // serves them all. That makes a kind whose document has another root, such as an object rule,
    // prove that it fills the same fields.
    for (u32 eKind : {NET_SMART_AREA_INVASION, NET_SMART_AREA_ENTER, NET_SMART_AREA_LEAVE, NET_SMART_OBJECT_TAKEN,
                      NET_SMART_OBJECT_LEFT}) {
        SCOPED_TRACE(eKind);
        TNetAreaCfg tCfg;
        memset(&tCfg, 0x5A, sizeof(tCfg));
        ASSERT_EQ(NET_OK, IPC_GetAreaCfg(tHandle, 0, eKind, &tCfg));
        EXPECT_EQ(0, tCfg.nErrNo);
        EXPECT_EQ(1, tCfg.bEnable);
        EXPECT_EQ(1, tCfg.nCurSel);
        EXPECT_EQ(4, tCfg.nParamMax);
        EXPECT_EQ(0, tCfg.bPresetIdSup);
        EXPECT_EQ(20, tCfg.nFilterScale);
        EXPECT_EQ(40, tCfg.nSensi);
        EXPECT_EQ(1, tCfg.bTimeThresholdSupport);
        EXPECT_EQ(5, tCfg.nTimeThreshold);
        EXPECT_EQ(60, tCfg.nTimeThresholdMax);
        EXPECT_EQ(5, tCfg.tFilterReg.nX);
        EXPECT_EQ(100, tCfg.tFilterReg.nW);
        EXPECT_EQ(50, tCfg.tFilterReg.nH);
        EXPECT_EQ(6, tCfg.nPointMax);
        EXPECT_EQ(4, tCfg.nPointNum);
        EXPECT_EQ(300, tCfg.atPoint[2].nX);
        EXPECT_EQ(0x5A5A5A5A, tCfg.atPoint[4].nX); // points beyond those read are left
    }
    // Kinds without a camera resource send nothing.
    Take();
    TNetAreaCfg tCfg;
    // The scheme number 1 and the two points are valid, so the kind alone causes the refusal.
    // Reads and writes have to agree on which kinds exist.
    for (u32 eKind : {0u, 1u, 5u, 8u, 12u}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetAreaCfg(tHandle, 1, eKind, &tCfg));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetAreaCfg(tHandle, eKind, Area(1, 2)));
    }
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetAreaCfg(tHandle, 1, NET_SMART_AREA_ENTER, nullptr));
    EXPECT_TRUE(Take().empty());
}

TEST_F(CameraSmartRules, AreaAnswers)
{
    const TNetHandleInfo tHandle = Login();
    // Point i is (i, 100 + i), so a stored point tells which position it came from: slot 7 must
    // hold (7, 107).
    std::string strTwelve;
    for (int i = 0; i < 12; i++) {
        strTwelve += "<point><x>" + std::to_string(i) + "</x><y>" + std::to_string(100 + i) + "</y></point>";
    }
    const std::string strCap = "<level min=\"1\" max=\"9\"/><ratio min=\"2\" max=\"8\"/>";
    // The threshold depends on its range. Without a range it is reported as unsupported and its
    // value stays 0; with a minimum of 0 it is supported, yet the 30 in the answer is still not
    // taken; with a minimum of 1 the 30 arrives. The point count is the smallest of what is
    // claimed, what is present and eight, and never below zero: 5 claimed with 3 present gives 3.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        s32 bThresholdSupport;
        s32 nThreshold;
        s32 nPointNum;
    } atCase[] = {
        {"a threshold whose minimum is 0 is not read",
         AreaAnswer(strCap + "<threshold min=\"0\" max=\"60\"/>", "<threshold>30</threshold>"), NET_OK, 1, 0, 0},
        {"a threshold with its range", AreaAnswer(strCap + "<threshold min=\"1\" max=\"60\"/>", "<threshold>30</threshold>"),
         NET_OK, 1, 30, 0},
        {"no threshold range", AreaAnswer(strCap, "<threshold>30</threshold>"), NET_OK, 0, 0, 0},
        {"twelve points claimed and present", AreaAnswer(strCap, "<pointlist size=\"12\">" + strTwelve + "</pointlist>"),
         NET_OK, 0, 0, 8},
        {"five claimed, three present",
         AreaAnswer(strCap, "<pointlist size=\"5\"><point><x>1</x><y>2</y></point><point><x>3</x><y>4</y></point>"
                            "<point><x>5</x><y>6</y></point></pointlist>"),
         NET_OK, 0, 0, 3},
        {"a negative count", AreaAnswer(strCap, "<pointlist size=\"-2\">" + strTwelve + "</pointlist>"), NET_OK, 0, 0,
         0},
        {"no area", "<areadetectinfo><areas max=\"4\" select=\"2\"></areas></areadetectinfo>", ERR_NET_PARSE_FAILED,
         0, 0, 0},
        {"select 0", "<areadetectinfo><areas max=\"4\" select=\"0\"><area/></areas></areadetectinfo>",
         ERR_NET_PARSE_FAILED, 0, 0, 0},
        {"another root", "<thingsevtinfo><areas max=\"4\" select=\"1\"><area/></areas></thingsevtinfo>",
         ERR_NET_PARSE_FAILED, 0, 0, 0},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce("/vxsapi/event/1/areadetectout/2", t.strAnswer);
        TNetAreaCfg tCfg;
        memset(&tCfg, 0x5A, sizeof(tCfg));
        ASSERT_EQ(t.nRet, IPC_GetAreaCfg(tHandle, 2, NET_SMART_AREA_LEAVE, &tCfg));
        if (t.nRet != NET_OK) {
            // A failed parse must leave the caller's record alone, so a caller can keep its old
            // settings when a read goes wrong.
            EXPECT_EQ(0x5A5A5A5A, tCfg.nCurSel);
            continue;
        }
        EXPECT_EQ(2, tCfg.nCurSel);
        EXPECT_EQ(0, tCfg.bEnable);
        EXPECT_EQ(t.bThresholdSupport, tCfg.bTimeThresholdSupport);
        EXPECT_EQ(t.nThreshold, tCfg.nTimeThreshold);
        // Stays 6 in every case, also where eight points are stored, so callers must not use it as
        // a bound for nPointNum.
        EXPECT_EQ(6, tCfg.nPointMax);
        EXPECT_EQ(t.nPointNum, tCfg.nPointNum);
        // Only the case with twelve points reaches eight. Slot 7 holding the eighth point shows
        // that the first eight are kept and the last four dropped.
        if (t.nPointNum == 8) {
            EXPECT_EQ(7, tCfg.atPoint[7].nX);
            EXPECT_EQ(107, tCfg.atPoint[7].nY);
        }
    }
}

TEST_F(CameraSmartRules, AreaWritesGoToTheAreaTheyName)
{
    const TNetHandleInfo tHandle = Login();
    Take();
    ASSERT_EQ(NET_OK, IPC_SetAreaCfg(tHandle, NET_SMART_AREA_LEAVE, Area(2, 3)));
    // An area without points is a valid write. Only a negative count or one above the array's size
    // is refused.
    ASSERT_EQ(NET_OK, IPC_SetAreaCfg(tHandle, NET_SMART_OBJECT_TAKEN, Area(4, 0)));
    auto vReqs = Take();
    ASSERT_EQ(2u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//1//areadetectout//2 HTTP/1.1", vReqs[0]["request_line"]);
    const std::string strHead = E(2, "enabled", "true") + E(2, "vgawidth", 704) + E(2, "vgaheight", 576);
    // The rectangle {1, 2, 3, 4} leaves as the corners (1, 2) and (4, 6). The threshold value 9 is
    // sent, while its limits 1 and 60 are not.
    EXPECT_EQ(Open("areadetectinfo") + strHead + "\t\t<areas max=\"4\" select=\"2\">\n\t\t\t<area>\n" + E(4, "index", 2) +
                  E(4, "level", 66) + E(4, "threshold", 9) + "\t\t\t\t<mediamode >hor</mediamode >\n" + E(4, "ratio", 12) +
                  RatioArea(4, 1, 2, 4, 6) + "\t\t\t\t<pointlist size=\"3\">\n" + P(5, "point", 0, 1) +
                  P(5, "point", 10, 11) + P(5, "point", 20, 21) +
                  "\t\t\t\t</pointlist>\n\t\t\t</area>\n\t\t</areas>\n\t</areadetectinfo>\n",
              Param(vReqs[0]));
    // An object rule has no media mode.
    EXPECT_EQ("POST //vxsapi//event//1//thingsevt//take//4 HTTP/1.1", vReqs[1]["request_line"]);
    // With no points the list closes itself and still states size 0, so the element is present
    // even when it is empty.
    EXPECT_EQ(Open("thingsevtinfo") + strHead + "\t\t<areas max=\"4\" select=\"4\">\n\t\t\t<area>\n" + E(4, "index", 4) +
                  E(4, "level", 66) + E(4, "threshold", 9) + E(4, "ratio", 12) + RatioArea(4, 1, 2, 4, 6) +
                  "\t\t\t\t<pointlist size=\"0\"/>\n\t\t\t</area>\n\t\t</areas>\n\t</thingsevtinfo>\n",
              Param(vReqs[1]));

    // The area comes back from the path it was written to.
    TNetAreaCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    ASSERT_EQ(NET_OK, IPC_GetAreaCfg(tHandle, 2, NET_SMART_AREA_LEAVE, &tBack));
    EXPECT_EQ(3, tBack.nPointNum);
    EXPECT_EQ(20, tBack.atPoint[2].nX);
    EXPECT_EQ(66, tBack.nSensi);
    EXPECT_EQ("POST //vxsapi//event//1//areadetectout//2 HTTP/1.1", Take().back()["request_line"]);

    // Each record breaks just one rule: scheme 0, scheme 33, nine points, minus one point. The
    // empty request list afterwards shows that the check comes before sending.
    for (const auto &tBad : {Area(0, 2), Area(33, 2), Area(1, 9), Area(1, -1)}) {
        EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetAreaCfg(tHandle, NET_SMART_AREA_INVASION, tBad));
    }
    EXPECT_TRUE(Take().empty());
}

TEST_F(CameraSmartRules, PeopleGathering)
{
    const TNetHandleInfo tHandle = Login();
    TNetPeopleGatherCfg tCfg;
    memset(&tCfg, 0x5A, sizeof(tCfg));
    ASSERT_EQ(NET_OK, IPC_GetPeopleGatherCfg(tHandle, 0, &tCfg));
    EXPECT_EQ(0, tCfg.nErrNo);
    EXPECT_EQ(0, tCfg.bEnable);
    EXPECT_EQ(1, tCfg.nCurSel);
    EXPECT_EQ(8, tCfg.nAccounting);
    // The ratio range is the second (max) and third (min) attribute; the first is not read.
    EXPECT_EQ(2, tCfg.nAccountingMin);
    EXPECT_EQ(50, tCfg.nAccountingMax);
    EXPECT_EQ(0, tCfg.nPresetIdMax);
    EXPECT_EQ(6, tCfg.nPointMax);
    EXPECT_EQ(4, tCfg.nPointNum);
    EXPECT_EQ(5000, tCfg.atPoint[2].nY);

    // The ranges and "select" are complete here, so the missing area alone makes the read fail.
    AnswerOnce("/vxsapi/event/1/personevt/aggregate/3",
               "<personevtinfo><cap><ratio a=\"1\" b=\"20\" c=\"3\"/></cap><areas max=\"8\" select=\"3\"></areas>"
               "</personevtinfo>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetPeopleGatherCfg(tHandle, 3, &tCfg)); // no area

    // Fields not set here keep what the reads above left in the record, unlike Cordon() and
    // Area(), which start from zero.
    tCfg.bEnable = 1;
    tCfg.nCurSel = 3;
    tCfg.nParamMax = 8;
    tCfg.nAccounting = 11;
    tCfg.nPointNum = 2;
    tCfg.atPoint[0] = TNetPoint{1, 2};
    tCfg.atPoint[1] = TNetPoint{3, 4};
    Take();
    ASSERT_EQ(NET_OK, IPC_SetPeopleGatherCfg(tHandle, tCfg));
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//1//personevt//aggregate//3 HTTP/1.1", vReqs[0]["request_line"]);
    // This rule sends no level, threshold, media mode or filter rectangle: the area holds only its
    // index, its ratio, which carries nAccounting, and its points.
    EXPECT_EQ(Open("personevtinfo") + E(2, "enabled", "true") + E(2, "vgawidth", 10000) + E(2, "vgaheight", 10000) +
                  "\t\t<areas max=\"8\" select=\"3\">\n\t\t\t<area>\n" + E(4, "index", 3) + E(4, "ratio", 11) +
                  "\t\t\t\t<pointlist size=\"2\">\n" + P(5, "point", 1, 2) + P(5, "point", 3, 4) +
                  "\t\t\t\t</pointlist>\n\t\t\t</area>\n\t\t</areas>\n\t</personevtinfo>\n",
              Param(vReqs[0]));
    TNetPeopleGatherCfg tBack;
    ASSERT_EQ(NET_OK, IPC_GetPeopleGatherCfg(tHandle, 3, &tBack));
    EXPECT_EQ(11, tBack.nAccounting);
    EXPECT_EQ(2, tBack.nPointNum);
    EXPECT_EQ(1, tBack.bEnable);
    tCfg.nPointNum = 9;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetPeopleGatherCfg(tHandle, tCfg));
    // Sets the count back to a valid 0 before spoiling the scheme number, so the second refusal
    // can come only from nCurSel.
    tCfg.nPointNum = 0;
    tCfg.nCurSel = 0;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetPeopleGatherCfg(tHandle, tCfg));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetPeopleGatherCfg(tHandle, 0, nullptr));
}

TEST_F(CameraSmartRules, OneSetRules)
{
    const TNetHandleInfo tHandle = Login();
    TNetVirFocusDetectCfg tFocus;
    memset(&tFocus, 0x5A, sizeof(tFocus));
    ASSERT_EQ(NET_OK, IPC_GetVirFocusDetectCfg(tHandle, &tFocus));
    EXPECT_EQ(0, tFocus.nErrNo);
    EXPECT_EQ(1, tFocus.bEnable);
    EXPECT_EQ(3, tFocus.nSensi);
    EXPECT_EQ(1, tFocus.nSensiMin);
    EXPECT_EQ(5, tFocus.nSensiMax);

    TNetSceneChangeCfg tScene;
    memset(&tScene, 0x5A, sizeof(tScene));
    ASSERT_EQ(NET_OK, IPC_GetSceneChangeCfg(tHandle, &tScene));
    EXPECT_EQ(0, tScene.bEnable);
    EXPECT_EQ(NET_SCENE_CHK_SOFTWARE, tScene.eChkType);
    EXPECT_EQ(NET_SCENE_CHK_SOFTWARE, tScene.dwChkTypeOpt);
    EXPECT_EQ(60, tScene.nSensi);
    EXPECT_EQ(100, tScene.nSensiMax);
    const struct {
        const char *pszWord;
        s32 eChkType; // 0x5A5A5A5A: left as the caller had it
    } atCheck[] = {{"hardware", NET_SCENE_CHK_HARDWARE}, {"Hardware", 0x5A5A5A5A}, {"", 0x5A5A5A5A}};
    // The word is matched with its case. An unknown or empty one leaves both fields as the caller
    // had them and the read still succeeds, whereas an unknown direction of a warning line gives
    // 0. Callers therefore have to preset eChkType if they want a known value.
    for (const auto &t : atCheck) {
        SCOPED_TRACE(t.pszWord);
        AnswerOnce("/vxsapi/event/1/sightchange",
                   std::string("<sightchangeinfo><chkmode>") + t.pszWord + "</chkmode></sightchangeinfo>");
        memset(&tScene, 0x5A, sizeof(tScene));
        ASSERT_EQ(NET_OK, IPC_GetSceneChangeCfg(tHandle, &tScene));
        EXPECT_EQ(t.eChkType, tScene.eChkType);
        EXPECT_EQ(t.eChkType, tScene.dwChkTypeOpt);
    }

    TNetAudioAbnormalCfg tAudio;
    memset(&tAudio, 0x5A, sizeof(tAudio));
    ASSERT_EQ(NET_OK, IPC_GetAudioAbnormalCfg(tHandle, &tAudio));
    EXPECT_EQ(1, tAudio.bEnable);
    EXPECT_EQ(40, tAudio.nSensi);
    EXPECT_EQ(70, tAudio.nThreshold);
    EXPECT_EQ(1, tAudio.nThresholdMin);
    EXPECT_EQ(100, tAudio.nSensiMax);

    // Writes send the values, never the ranges.
    tFocus.bEnable = 0;
    tFocus.nSensi = 4;
    // tScene still holds whatever the last case above left in it, so all three values that the
    // write sends have to be set here: enable, check type and level.
    tScene.bEnable = 1;
    tScene.eChkType = NET_SCENE_CHK_HARDWARE;
    tScene.nSensi = 70;
    // bEnable is not touched and stays 1 from the read above, which is why the expected audio
    // document says "true".
    tAudio.nThreshold = 80;
    tAudio.nSensi = 20;
    Take();
    ASSERT_EQ(NET_OK, IPC_SetVirFocusDetectCfg(tHandle, tFocus));
    ASSERT_EQ(NET_OK, IPC_SetSceneChangeCfg(tHandle, tScene));
    ASSERT_EQ(NET_OK, IPC_SetAudioAbnormalCfg(tHandle, tAudio));
    // No check type matches 3. The write is not refused but sends an empty "chkmode", and this
    // second scene write becomes vReqs[3].
    tScene.eChkType = 3;
    ASSERT_EQ(NET_OK, IPC_SetSceneChangeCfg(tHandle, tScene));
    auto vReqs = Take();
    ASSERT_EQ(4u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//1//virtualfocus HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("virtualfocusinfo") + E(2, "enabled", "false") + E(2, "level", 4) + "\t</virtualfocusinfo>\n",
              Param(vReqs[0]));
    EXPECT_EQ(Open("sightchangeinfo") + E(2, "enabled", "true") + E(2, "chkmode", "hardware") + E(2, "alllevel", 70) +
                  "\t</sightchangeinfo>\n",
              Param(vReqs[1]));
    EXPECT_EQ(Open("audioexception") + E(2, "enabled", "true") + E(2, "threshold", 80) + E(2, "sensitivity", 20) +
                  "\t</audioexception>\n",
              Param(vReqs[2]));
    EXPECT_EQ(Open("sightchangeinfo") + E(2, "enabled", "true") + E(2, "chkmode", "") + E(2, "alllevel", 70) +
                  "\t</sightchangeinfo>\n",
              Param(vReqs[3]));
    ASSERT_EQ(NET_OK, IPC_GetVirFocusDetectCfg(tHandle, &tFocus));
    EXPECT_EQ(0, tFocus.bEnable);
    EXPECT_EQ(4, tFocus.nSensi);
    ASSERT_EQ(NET_OK, IPC_GetAudioAbnormalCfg(tHandle, &tAudio));
    EXPECT_EQ(80, tAudio.nThreshold);

    // The value element is complete but the root is never closed, which is enough to fail the
    // read. The path has no channel number, just as in the request line.
    AnswerOnce("/vxsapi/event/AudMeterVal", "<AudMeterValueinfo><AudMeterValue>12</AudMeterValue>");
    // Starts at 5 so the check below can tell a record left alone from one that was cleared or
    // given the 12 of the answer.
    TNetAudioMeter tMeter{5, 5};
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetAudioMeter(tHandle, &tMeter));
    EXPECT_EQ(5, tMeter.nAudMeter);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetAudioMeter(tHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetSceneChangeCfg(tHandle, nullptr));
}

TEST_F(CameraSmartRules, FaceDetection)
{
    const TNetHandleInfo tHandle = Login();
    // Both fields start at 9, so the zeros checked below can come only from the call.
    TNetFaceDetectCfg tCfg{9, 9};
    AnswerOnce("/vxsapi/event/1/facedetect", "<facedetectinfo><enabled>true</enabled></facedetectinfo>");
    ASSERT_EQ(NET_OK, IPC_GetFaceDetectCfg(tHandle, &tCfg));
    EXPECT_EQ(0, tCfg.nErrNo);
    EXPECT_EQ(0, tCfg.bEnable); // only "enable" counts
    Take();
    // A write sends the whole picture as the one region.
    ASSERT_EQ(NET_OK, IPC_SetFaceDetectCfg(tHandle, TNetFaceDetectCfg{3, 1}));
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    EXPECT_EQ("POST //vxsapi//event//1//facedetect HTTP/1.1", vReqs[0]["request_line"]);
    EXPECT_EQ(Open("facedetectinfo") + E(2, "enable", "true") + E(2, "vgawidth", 10000) + E(2, "vgaheight", 10000) +
                  "\t\t<detectregionlist size=\"1\">\n\t\t\t<region>\n\t\t\t\t<pointlist size=\"4\">\n" +
                  P(5, "point", 0, 0) + P(5, "point", 0, 0) + P(5, "point", 0, 0) + P(5, "point", 0, 0) +
                  "\t\t\t\t</pointlist>\n\t\t\t</region>\n\t\t</detectregionlist>\n\t</facedetectinfo>\n",
              Param(vReqs[0]));
    ASSERT_EQ(NET_OK, IPC_SetFaceDetectCfg(tHandle, TNetFaceDetectCfg{0, 0}));
    // The prepared answer was used up by the first read, so this one returns what the write just
    // before it stored.
    ASSERT_EQ(NET_OK, IPC_GetFaceDetectCfg(tHandle, &tCfg));
    EXPECT_EQ(0, tCfg.bEnable);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_GetFaceDetectCfg(tHandle, nullptr));
}

TEST_F(CameraSmartRules, PlateDetection)
{
    const TNetHandleInfo tHandle = Login();
    TNetPlateDetectCfg tCfg;
    memset(&tCfg, 0x5A, sizeof(tCfg));
    ASSERT_EQ(NET_OK, IPC_GetPlateDetectCfg(tHandle, 0, &tCfg));
    EXPECT_EQ(0, tCfg.nErrNo);
    EXPECT_EQ(1u, tCfg.bEnable);
    EXPECT_EQ(1, tCfg.nCurSel);
    EXPECT_EQ(4, tCfg.nParamMax);
    EXPECT_EQ(0, tCfg.bPresetIdSup);
    EXPECT_EQ(NET_PLATE_SPEED_COMMON, tCfg.ePlateSpeed);
    EXPECT_EQ(NET_PLATE_SNAP_HEAD, tCfg.eSnapPositionType);
    EXPECT_EQ(120, tCfg.nPlatePix);
    EXPECT_EQ(30, tCfg.nCameraAngle);
    EXPECT_STREQ("Demo", tCfg.szDefaultProvince);
    EXPECT_STREQ("D1", tCfg.szCode);
    EXPECT_EQ(1, tCfg.nRegionMax);
    EXPECT_EQ(1, tCfg.nRegionNum);
    EXPECT_EQ(4, tCfg.atRegion[0].nPointNum);
    EXPECT_EQ(900, tCfg.atRegion[0].atPoint[2].nX);
    // Only as many regions as the answer reports are written. Slots from nRegionNum on keep the
    // caller's contents and must not be read.
    EXPECT_EQ(0x5A5A5A5A, tCfg.atRegion[1].nPointNum);

    // Serves as a format string whose one placeholder takes the region count. It holds five
    // points, one more than a region keeps, and there is a single region element however large the
    // claimed count is.
    const std::string strRegion = "<regions><region max=\"8\" size=\"%s\"><point><x>1</x><y>2</y></point>"
                                  "<point><x>3</x><y>4</y></point><point><x>5</x><y>6</y></point>"
                                  "<point><x>7</x><y>8</y></point><point><x>9</x><y>9</y></point></region></regions>";
    // The count is passed as text so a case can give a negative one. The area's index is fixed at
    // 2, and cases vary "select" through strAreas.
    auto PlateAnswer = [&](const std::string &strHead, const std::string &strAreas, const char *pszSize) {
        char achRegion[512];
        snprintf(achRegion, sizeof(achRegion), strRegion.c_str(), pszSize);
        return "<platedetectinfo>" + strHead + "<areas max=\"8\" " + strAreas + "><area><index>2</index>" +
               achRegion + "</area></areas></platedetectinfo>";
    };
    // Claiming 6 regions gives 4 and claiming -3 gives 0, so the count is held within what the
    // record can store. Speed and position words are matched with their case; an unknown or
    // missing one leaves the value and its option field at the caller's pattern.
    const struct {
        const char *pszCase;
        std::string strAnswer;
        s32 nRet;
        s32 ePlateSpeed; // and its option bit; 0x5A5A5A5A left
        s32 eSnapPosition;
        s32 nRegionNum;
    } atCase[] = {
        {"fast, tail, one region of at most eight",
         PlateAnswer("<speed>fast</speed><plateincarpos>tail</plateincarpos>", "select=\"2\"", "1"), NET_OK,
         NET_PLATE_SPEED_FAST, NET_PLATE_SNAP_TAIL, 1},
        {"words not in the tables", PlateAnswer("<speed>Fast</speed><plateincarpos>rear</plateincarpos>",
                                                "select=\"2\"", "6"),
         NET_OK, 0x5A5A5A5A, 0x5A5A5A5A, 4},
        {"a negative region count", PlateAnswer("", "select=\"2\"", "-3"), NET_OK, 0x5A5A5A5A, 0x5A5A5A5A, 0},
        {"select names no area", PlateAnswer("", "select=\"40\"", "1"), ERR_NET_PARSE_FAILED, 0, 0, 0},
        {"no areas", "<platedetectinfo><speed>fast</speed></platedetectinfo>", ERR_NET_PARSE_FAILED, 0, 0, 0},
        {"no closing tag", "<platedetectinfo><speed>fast</speed>", ERR_NET_PARSE_FAILED, 0, 0, 0},
    };
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.pszCase);
        AnswerOnce("/vxsapi/event/1/platedetect/2", t.strAnswer);
        memset(&tCfg, 0x5A, sizeof(tCfg));
        ASSERT_EQ(t.nRet, IPC_GetPlateDetectCfg(tHandle, 2, &tCfg));
        if (t.nRet != NET_OK) {
            EXPECT_EQ(0x5A5A5A5A, tCfg.nCurSel);
            continue;
        }
        EXPECT_EQ(2, tCfg.nCurSel);
        EXPECT_EQ(t.ePlateSpeed, tCfg.ePlateSpeed);
        EXPECT_EQ(t.ePlateSpeed, tCfg.dwPlateSpeedOpt);
        EXPECT_EQ(t.eSnapPosition, tCfg.eSnapPositionType);
        EXPECT_EQ(t.eSnapPosition, tCfg.dwSnapPositionTypeOpt);
        EXPECT_EQ(8, tCfg.nRegionMax);
        EXPECT_EQ(t.nRegionNum, tCfg.nRegionNum);
        // Every region reported holds the area's four points; the fifth is not read.
        for (s32 r = 0; r < t.nRegionNum; r++) {
            EXPECT_EQ(4, tCfg.atRegion[r].nPointNum);
            EXPECT_EQ(7, tCfg.atRegion[r].atPoint[3].nX);
            // The fifth slot reads 0 although the record was filled with 0x5A, so a reported
            // region is cleared before its four points go in. An area rule behaves differently and
            // leaves its spare points as they were.
            EXPECT_EQ(0, tCfg.atRegion[r].atPoint[4].nX);
        }
    }
}

TEST_F(CameraSmartRules, PlateWrites)
{
    const TNetHandleInfo tHandle = Login();
    TNetPlateDetectCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.bEnable = 1;
    tCfg.nCurSel = 3;
    tCfg.nRegionMax = 4;
    tCfg.nVgaWidth = 1920;
    tCfg.nVgaHeight = 1080;
    tCfg.ePlateSpeed = NET_PLATE_SPEED_FAST;
    tCfg.eSnapPositionType = NET_PLATE_SNAP_TAIL;
    tCfg.nPlatePix = 90;
    tCfg.nCameraAngle = 15;
    // Fills both text fields to the last byte. The write must end the text by the size of the
    // field and not by looking for a zero: the document carries 63 and 31 characters.
    memset(tCfg.szDefaultProvince, 'p', sizeof(tCfg.szDefaultProvince)); // no terminator
    memset(tCfg.szCode, 'c', sizeof(tCfg.szCode));
    tCfg.nRegionNum = 2;
    tCfg.atRegion[0].nPointNum = 4;
    tCfg.atRegion[1].nPointNum = 2;
    for (int k = 0; k < NET_MAX_REGION_POINT_NUM; k++) {
        tCfg.atRegion[0].atPoint[k] = TNetPoint{k, k};
        tCfg.atRegion[1].atPoint[k] = TNetPoint{100 + k, 100 + k};
    }
    Take();
    ASSERT_EQ(NET_OK, IPC_SetPlateDetectCfg(tHandle, tCfg));
    auto vReqs = Take();
    ASSERT_EQ(1u, vReqs.size());
    // Always area 1's path; "select" names the area.
    EXPECT_EQ("POST //vxsapi//event//1//platedetect//1 HTTP/1.1", vReqs[0]["request_line"]);
    const std::string strLane = "\t\t<emergencylanearea>\n\t\t\t<points size=\"4\">\n" + P(4, "point", 0, 0) +
                                P(4, "point", 0, 0) + P(4, "point", 0, 0) + P(4, "point", 0, 0) +
                                "\t\t\t</points>\n\t\t</emergencylanearea>\n";
    // The later region's points overwrite the start of the earlier one's.
    EXPECT_EQ(Open("platedetectinfo") + E(2, "emergencylaneenable", "false") + E(2, "enabled", "true") +
                  E(2, "vgawidth", 1920) + E(2, "vgaheight", 1080) + E(2, "platepix", 90) + E(2, "cameraangle", 15) +
                  E(2, "speed", "fast") + E(2, "plateincarpos", "tail") + E(2, "province", std::string(63, 'p')) +
                  E(2, "code", std::string(31, 'c')) + "\t\t<areas select=\"3\">\n\t\t\t<area>\n" + E(4, "index", 3) +
                  "\t\t\t\t<regions max=\"0\" size=\"2\">\n\t\t\t\t\t<region>\n" + P(6, "point", 100, 100) +
                  P(6, "point", 101, 101) + P(6, "point", 2, 2) + P(6, "point", 3, 3) +
                  "\t\t\t\t\t</region>\n\t\t\t\t</regions>\n\t\t\t</area>\n\t\t</areas>\n" + strLane +
                  "\t</platedetectinfo>\n",
              Param(vReqs[0]));

    // What was written comes back from the area it named.
    TNetPlateDetectCfg tBack;
    memset(&tBack, 0, sizeof(tBack));
    ASSERT_EQ(NET_OK, IPC_GetPlateDetectCfg(tHandle, 3, &tBack));
    EXPECT_EQ(NET_PLATE_SNAP_TAIL, tBack.eSnapPositionType);
    EXPECT_EQ(NET_PLATE_SPEED_FAST, tBack.ePlateSpeed);
    EXPECT_EQ(2, tBack.nRegionNum);
    EXPECT_EQ(101, tBack.atRegion[1].atPoint[1].nX);

    // Unknown codes have different fallbacks: speed 0 is sent as an empty element, while snap
    // position 7 is sent as "front". Neither makes the write fail.
    tCfg.nRegionNum = 0;
    tCfg.eSnapPositionType = 7;
    tCfg.ePlateSpeed = 0;
    Take();
    ASSERT_EQ(NET_OK, IPC_SetPlateDetectCfg(tHandle, tCfg));
    const std::string strParam = Param(Take()[0]);
    EXPECT_NE(std::string::npos, strParam.find("\t\t\t\t<regions max=\"0\" size=\"0\"/>\n")) << strParam;
    EXPECT_NE(std::string::npos, strParam.find(E(2, "speed", "") + E(2, "plateincarpos", "front")));
    // The lane block does not depend on the regions; it is sent exactly once even when there are
    // none.
    EXPECT_EQ("1", Count(strParam, "<emergencylanearea>"));

    // Five regions are refused, matching the four that a read keeps at most. Each of the steps
    // below first repairs the previous fault, so every refusal has a single cause: region count,
    // then point count, then scheme number.
    tCfg.nRegionNum = 5;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetPlateDetectCfg(tHandle, tCfg));
    tCfg.nRegionNum = 1;
    tCfg.atRegion[0].nPointNum = 9;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetPlateDetectCfg(tHandle, tCfg));
    tCfg.atRegion[0].nPointNum = 4;
    tCfg.nCurSel = 33;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, IPC_SetPlateDetectCfg(tHandle, tCfg));
    EXPECT_TRUE(Take().empty());
}

TEST_F(CameraSmartRules, LinkSettingsOfTheSelectedEntry)
{
    const TNetHandleInfo tHandle = Login();
    // A line keeps "linkmodes" and "otherlinkmode" under "line", its alarm sound under the root.
    TIpcWarnLineInfo tLine;
    ASSERT_EQ(NET_OK, IpcReadWarnLine(tHandle, 1, &tLine));
    const TIpcLinkMode &tLink = tLine.atLine[0].tLinkMode;
    EXPECT_EQ(1u, tLink.dwUploadCenter);
    EXPECT_EQ(1u, tLink.dwShowOsd);
    EXPECT_EQ(1u, tLink.dwCoi);
    EXPECT_EQ(1u, tLink.dwA1Num);
    EXPECT_EQ(1u, tLink.dwOtherPtzEnable);
    EXPECT_EQ(4, tLink.byOtherPtzPreset);
    EXPECT_EQ(1u, tLink.bAlarmAudio);
    EXPECT_STREQ("custom", tLink.achAlarmAudioType);
    EXPECT_STREQ("QUJD", tLink.achCustomData);
    EXPECT_EQ(3u, tLink.dwPlayTimesBeforeAlarmCancle);
    // The number belongs to the connection, not to a rule: each of these reads replaces it. It is
    // 1 after the warning line and becomes 3 after the people gathering read further down.
    EXPECT_EQ(1u, IpcRememberedA1Num(tHandle.tConnectParm));

    TIpcPersonEvtInfo tPerson;
    ASSERT_EQ(NET_OK, IpcReadPersonRule(tHandle, 0, &tPerson));
    EXPECT_EQ(3u, tPerson.atArea[0].tLinkMode.dwA1Num);
    EXPECT_EQ(1u, tPerson.atArea[0].tLinkMode.bAlarmAudio); // from the root
    EXPECT_EQ(3u, IpcRememberedA1Num(tHandle.tConnectParm));

    TIpcAreaDetectInfo tArea;
    ASSERT_EQ(NET_OK, IpcReadAreaRule(tHandle, NET_SMART_OBJECT_LEFT, 0, &tArea));
    EXPECT_EQ(2u, tArea.atArea[0].tLinkMode.dwA1Num);
    EXPECT_EQ(2u, tArea.atArea[0].tLinkMode.dwPlayTimesBeforeAlarmCancle); // object rules: under the root
    ASSERT_EQ(NET_OK, IpcReadAreaRule(tHandle, NET_SMART_AREA_ENTER, 0, &tArea));
    EXPECT_EQ(2u, tArea.atArea[0].tLinkMode.dwPlayTimesBeforeAlarmCancle); // area rules: under the area

    TIpcAudioExceptInfo tAudio;
    ASSERT_EQ(NET_OK, IpcReadAudioExcept(tHandle, &tAudio));
    EXPECT_EQ(1u, tAudio.tLinkMode.dwAudioOut);
    EXPECT_STREQ("Y3VzdG9t", tAudio.tLinkMode.achCustomData);
    EXPECT_EQ(5u, tAudio.tLinkMode.dwPlayTimesBeforeAlarmCancle);
}

TEST_F(CameraSmartRules, FailuresLogTheAnswerNeverTheCredential)
{
    const TNetHandleInfo tHandle = Login();
    DebugLogResetForTest();
    DebugLogRegist(DEBUGLOG_MOD_NETSDK, "netsdk", "corvalinklog");
    // The module can be set up only after it is registered, and the reset above first removes
    // settings left by earlier tests.
    TDebugLogModule *ptModule = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // Forwarding is turned off and standard output on, so the log lines end up where the capture
    // below collects them.
    ptModule->dwForward = 0;
    ptModule->dwStdout = 1;
    ptModule->nStdoutLevel = 2;
    testing::internal::CaptureStdout();
    AnswerOnce("/vxsapi/event/1/sightchange", "<sightchangeinfo><enabled>true</enabled>");
    TNetSceneChangeCfg tScene;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetSceneChangeCfg(tHandle, &tScene));
    AnswerOnce("/vxsapi/event/1/personevt/aggregate", "<personevtinfo><areas max=\"1\" select=\"1\"/></personevtinfo>");
    TNetPeopleGatherCfg tPerson;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, IPC_GetPeopleGatherCfg(tHandle, 0, &tPerson));
    // Reads send a head only, so a successful write is added to have a request with a body among
    // the logged traffic.
    TNetCordonCfg tCordon = Cordon();
    EXPECT_EQ(NET_OK, IPC_SetCordonCfg(tHandle, tCordon));
    // Ends the capture before the first check that can fail; otherwise the test's own failure
    // messages would disappear into the captured text. The logging settings are reset right after,
    // so later tests do not inherit them.
    const std::string strLog = testing::internal::GetCapturedStdout();
    DebugLogResetForTest();
    EXPECT_NE(std::string::npos, strLog.find("sightchangeinfo = <sightchangeinfo><enabled>true</enabled>")) << strLog;
    EXPECT_NE(std::string::npos,
              strLog.find("Analvze_SightChange failed,recv buf = <sightchangeinfo><enabled>true</enabled>"));
    EXPECT_NE(std::string::npos, strLog.find("Analvze_PersonDetect failed,recv buf = <personevtinfo>"));
    const std::string strAuth(tHandle.szAuthInfo);
    // find() gives the start of the tag, so the tag's length is added to reach the text behind it.
    // The tag is 18 characters long: found at 10, the text starts at 28, and with the closing tag
    // at 60 the length passed to substr is 32.
    const size_t nIdFrom = strAuth.find("<authenticationid>") + strlen("<authenticationid>");
    const std::string strAuthId = strAuth.substr(nIdFrom, strAuth.find("</authenticationid>") - nIdFrom);
    // An empty text is found at position 0 of any string, so without this stop the next check
    // would fail for a reason that has nothing to do with the log.
    ASSERT_FALSE(strAuthId.empty());
    EXPECT_EQ(std::string::npos, strLog.find(strAuthId));
    EXPECT_EQ(std::string::npos, strLog.find("authenticationinfo"));
}

}  // namespace
