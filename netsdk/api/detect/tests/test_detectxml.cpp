// The detection builders against hand-written request texts, and the
// detection parsers on tables of answers, malformed ones included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/detect/detectxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Pins the exact text of the alarm-configuration requests and the reading of their answers. A
// query or write test passes a builder to Build with a buffer length and compares the resulting
// request with a literal, tabs and line ends included, so a layout change in a builder shows up
// here. An answer test wraps an entry in the response root, hands it to a parser through Text, and
// checks the return value as well as the record. Records are often filled with a known byte first,
// which makes the fields a parser left alone recognisable.
class DetectXml : public ApiXmlTest
{
};

// strMask goes in unchanged, so the caller supplies its two leading tabs and the final newline;
// the closing NeedMask tag brings only its own single tab. GetReq("3", "\t\t<Cordon/>\n")
// therefore puts the Cordon element on a line of its own.
std::string GetReq(const std::string &strIds, const std::string &strMask)
{
    return "<GetAlmCfgReq>\n\t<NvrChnIDs>" + strIds + "</NvrChnIDs>\n\t<NeedMask>\n" + strMask +
           "\t</NeedMask>\n</GetAlmCfgReq>\n";
}

TEST_F(DetectXml, ReadRequests)
{
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in fnBuild. A row that needed a local variable would not compile with this type.
    struct {
        int nLen;
        int (*fnBuild)(char *, int);
        std::string strWant;
    } atCases[] = {
        {MEMTYPE_4K,
         [](char *p, int n) {
             // Index 0 asks for the rule as a whole and gives an empty element; the next row
             // passes 2 and gets an Index child instead.
             return BuildXmlGetCordonCfg(kBlock, p, n, 3, 0);
         },
         GetReq("3", "\t\t<Cordon/>\n")},
        {MEMTYPE_4K,
         [](char *p, int n) {
             return BuildXmlGetCordonCfg(kBlock, p, n, 3, 2);
         },
         GetReq("3", "\t\t<Cordon>\n\t\t\t<Index>2</Index>\n\t\t</Cordon>\n")},
        {MEMTYPE_4K,
         [](char *p, int n) {
             // The kind argument selects the element name, here ObjectLeft, and index 0 again
             // leaves the element empty.
             return BuildXmlGetAreaCfg(kBlock, p, n, 1, 0, NET_SMART_OBJECT_LEFT);
         },
         GetReq("1", "\t\t<ObjectLeft/>\n")},
        {MEMTYPE_4K,
         [](char *p, int n) {
             return BuildXmlGetAreaCfg(kBlock, p, n, 1, 4, NET_SMART_AREA_ENTER);
         },
         GetReq("1", "\t\t<AreaEnter>\n\t\t\t<Index>4</Index>\n\t\t</AreaEnter>\n")},
        {MEMTYPE_40K,
         [](char *p, int n) {
             // The video loss query still names MD, as false. Both switches are part of the
             // expected text, not just the one being asked for.
             return BuildXmlGetChnVideoLostAlarmCfg(kBlock, p, n, 6);
         },
         GetReq("6", "\t\t<MD>false</MD>\n\t\t<VidLost>true</VidLost>\n")},
        {MEMTYPE_8K,
         [](char *p, int n) {
             // Here all three switches appear, and only OverlayArea is true.
             return BuildXmlGetChnShiledDetectCfg(kBlock, p, n, 6);
         },
         GetReq("6", "\t\t<MD>false</MD>\n\t\t<VidLost>false</VidLost>\n\t\t<OverlayArea>true</OverlayArea>\n")},
    };
    for (const auto &t : atCases) {
        const TMsg tMsg = Build(t.nLen, [&](char *p, int n) {
            return t.fnBuild(p, n);
        });
        // A failed build ends the test at once, because the text comparisons below would only
        // report follow-on differences.
        ASSERT_EQ(1, tMsg.nRet);
        EXPECT_EQ(t.strWant, tMsg.Request());
        EXPECT_EQ("POST /nvrcgi/chnmange/GetAlmCfg HTTP/1.1", tMsg.Head());
        EXPECT_TRUE(WellFormed(tMsg.Body()));
    }
    TNetChnAlmCfgQuery tQuery;
    // The fill starts at the record's address but is sized by szNvrChnIds, so it relies on that
    // array being the first member. No terminator is left in it; the expected 256 sevens are the
    // whole field.
    memset(&tQuery, '7', sizeof(tQuery.szNvrChnIds));
    tQuery.bMD = 1;
    tQuery.bVidLost = 0;
    const TMsg tMsg = Build(MEMTYPE_40K, [&](char *p, int n) {
        return BuildXmlGetChnAlarmCfg(kBlock, p, n, &tQuery);
    });
    // a text that fills its field without a terminator ends at the field
    EXPECT_EQ(GetReq(std::string(256, '7'), "\t\t<MD>true</MD>\n\t\t<VidLost>false</VidLost>\n"), tMsg.Request());
    // only the five area rules have an element
    for (u32 eKind : {0u, 1u, 5u, 8u, 14u}) {
        // The buffer of the previous message serves as scratch space, since its text has already
        // been compared. The const_cast is needed because tMsg is const. The numbers in the list
        // must stay outside the five area kinds, or the expected 0 no longer holds.
        EXPECT_EQ(0, BuildXmlGetAreaCfg(kBlock, const_cast<char *>(tMsg.vBuf.data()), MEMTYPE_4K, 1, 0, eKind));
    }
}

// A record with a different value in nearly each field, so that two swapped fields change the
// text. The points run from 10 to 80 in the order they are written, and the 0x5A fill would put a
// conspicuous number into the request if the builder wrote a field not set here.
TNetCordonCfg Cordon()
{
    TNetCordonCfg t;
    memset(&t, 0x5A, sizeof(t));
    t.bEnable = 1;
    t.nCurSel = 2;
    t.nVgaWidth = 704;
    t.nVgaHeight = 576;
    t.nPresetId = 3;
    t.eCordonType = NET_CORDON_B_TO_A;
    t.nFilterScale = 10;
    t.nSensi = 60;
    t.tFilterReg = {1, 2, 3, 4};
    t.tStartPoint = {10, 20};
    t.tEndPoint = {30, 40};
    t.tRefAPoint = {50, 60};
    t.tRefBPoint = {70, 80};
    return t;
}

TEST_F(DetectXml, CordonWrite)
{
    TNetCordonCfg tCfg = Cordon();
    // The four points appear twice in the request at different depths, so an @ marks each place
    // where the indentation goes. The first line has no mark because fnIndent puts the tabs in
    // front of the whole text.
    const std::string strPoints = "<StartPoint>\n@\t<X>10</X>\n@\t<Y>20</Y>\n@</StartPoint>\n"
                                  "@<EndPoint>\n@\t<X>30</X>\n@\t<Y>40</Y>\n@</EndPoint>\n"
                                  "@<RefAPoint>\n@\t<X>50</X>\n@\t<Y>60</Y>\n@</RefAPoint>\n"
                                  "@<RefBPoint>\n@\t<X>70</X>\n@\t<Y>80</Y>\n@</RefBPoint>\n";
    // Replaces the marks one at a time until none is left. With five tabs, the mark before
    // "\t<X>10</X>" becomes five tabs and the X element ends up six deep. strTabs must not contain
    // an @ itself, or the loop would never end.
    const auto fnIndent = [&](const std::string &strTabs) {
        std::string str = strTabs + strPoints;
        for (size_t n = str.find('@'); n != std::string::npos; n = str.find('@')) {
            str.replace(n, 1, strTabs);
        }
        return str;
    };
    // The whole document around the points. The line is written once directly in Param, five tabs
    // deep, and again in CordonList/CordonInfo, seven tabs deep. The two type lines are parameters
    // with their own indentation, so an empty string removes the line without leaving a blank one.
    const auto fnWant = [&](const std::string &strType, const std::string &strInfoType) {
        return "<SetAlmCfgReq>\n\t<CfgList>\n\t\t<Cfg id=\"5\">\n\t\t\t<Cordon>\n\t\t\t\t<Enable>true</Enable>\n"
               "\t\t\t\t<CurSel>2</CurSel>\n\t\t\t\t<VgaWidth>704</VgaWidth>\n\t\t\t\t<VgaHeight>576</VgaHeight>\n"
               "\t\t\t\t<Param>\n\t\t\t\t\t<PresetId>3</PresetId>\n" +
               strType + "\t\t\t\t\t<FilterScale>10</FilterScale>\n\t\t\t\t\t<Sensi>60</Sensi>\n" +
               "\t\t\t\t\t<FilterReg>\n\t\t\t\t\t\t<X>1</X>\n\t\t\t\t\t\t<Y>2</Y>\n\t\t\t\t\t\t<W>3</W>\n"
               "\t\t\t\t\t\t<H>4</H>\n\t\t\t\t\t</FilterReg>\n" +
               fnIndent("\t\t\t\t\t") + "\t\t\t\t\t<CordonList>\n\t\t\t\t\t\t<CordonInfo>\n" + strInfoType +
               fnIndent("\t\t\t\t\t\t\t") +
               "\t\t\t\t\t\t</CordonInfo>\n\t\t\t\t\t</CordonList>\n\t\t\t\t</Param>\n\t\t\t</Cordon>\n"
               "\t\t</Cfg>\n\t</CfgList>\n</SetAlmCfgReq>\n";
    };
    // Not const, because the second build below replaces the message.
    TMsg tMsg = Build(MEMTYPE_4K, [&](char *p, int n) {
        return BuildXmlSetCordonCfg(kBlock, p, n, 5, &tCfg);
    });
    EXPECT_EQ(fnWant("\t\t\t\t\t<CordonType>b_to_a</CordonType>\n", "\t\t\t\t\t\t\t<CordonType>b_to_a</CordonType>\n"),
              tMsg.Request());
    EXPECT_EQ("POST /nvrcgi/chnmange/SetAlmCfg HTTP/1.1", tMsg.Head());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    // a type outside the table leaves the type out at both places, the line still goes
    tCfg.eCordonType = 3;
    tMsg = Build(MEMTYPE_4K, [&](char *p, int n) {
        return BuildXmlSetCordonCfg(kBlock, p, n, 5, &tCfg);
    });
    // Everything but the two type lines must match the first text character for character, so
    // leaving out the type may not leave an empty element or line behind.
    EXPECT_EQ(fnWant("", ""), tMsg.Request());
}

TEST_F(DetectXml, AreaWrite)
{
    TNetAreaCfg tCfg;
    // Zero is the expected value of the fields not set below: PresetId, FilterScale, Sensi and the
    // four numbers of FilterReg appear as 0 in the literal.
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.bEnable = 0;
    tCfg.nCurSel = 1;
    tCfg.nVgaWidth = 100;
    tCfg.nVgaHeight = 50;
    tCfg.nTimeThreshold = 9;
    tCfg.nPointNum = 2;
    tCfg.atPoint[0] = {1, 2};
    tCfg.atPoint[1] = {3, 4};
    // Lies beyond nPointNum, which is 2. The expected Region stops after the point 3,4, which
    // shows that the count decides how many points are sent, not what the array holds.
    tCfg.atPoint[2] = {5, 6};
    TMsg tMsg = Build(MEMTYPE_4K, [&](char *p, int n) {
        // NET_SMART_OBJECT_TAKEN is sent as ObjectPick; the element name differs from the name of
        // the constant.
        return BuildXmlSetAreaCfg(kBlock, p, n, 2, NET_SMART_OBJECT_TAKEN, &tCfg);
    });
    EXPECT_EQ("<SetAlmCfgReq>\n\t<CfgList>\n\t\t<Cfg id=\"2\">\n\t\t\t<ObjectPick>\n\t\t\t\t<Enable>false</Enable>\n"
              "\t\t\t\t<CurSel>1</CurSel>\n\t\t\t\t<VgaWidth>100</VgaWidth>\n\t\t\t\t<VgaHeight>50</VgaHeight>\n"
              "\t\t\t\t<Param>\n\t\t\t\t\t<PresetId>0</PresetId>\n\t\t\t\t\t<FilterScale>0</FilterScale>\n"
              "\t\t\t\t\t<Sensi>0</Sensi>\n\t\t\t\t\t<TimeThreshold>9</TimeThreshold>\n"
              "\t\t\t\t\t<FilterReg>\n\t\t\t\t\t\t<X>0</X>\n\t\t\t\t\t\t<Y>0</Y>\n\t\t\t\t\t\t<W>0</W>\n"
              "\t\t\t\t\t\t<H>0</H>\n\t\t\t\t\t</FilterReg>\n\t\t\t\t\t<Region>\n"
              "\t\t\t\t\t\t<Point>\n\t\t\t\t\t\t\t<X>1</X>\n\t\t\t\t\t\t\t<Y>2</Y>\n\t\t\t\t\t\t</Point>\n"
              "\t\t\t\t\t\t<Point>\n\t\t\t\t\t\t\t<X>3</X>\n\t\t\t\t\t\t\t<Y>4</Y>\n\t\t\t\t\t\t</Point>\n"
              "\t\t\t\t\t</Region>\n\t\t\t\t</Param>\n\t\t\t</ObjectPick>\n\t\t</Cfg>\n\t</CfgList>\n"
              "</SetAlmCfgReq>\n",
              tMsg.Request());
    // A negative count is accepted and written as an empty Region, unlike a count above the array
    // a few lines down, which makes the builder return 0.
    tCfg.nPointNum = -1;
    tMsg = Build(MEMTYPE_4K, [&](char *p, int n) {
        return BuildXmlSetAreaCfg(kBlock, p, n, 2, NET_SMART_AREA_INVASION, &tCfg);
    });
    EXPECT_THAT(tMsg.Request(), HasSubstr("<AreaInvasion>"));
    EXPECT_THAT(tMsg.Request(), HasSubstr("<Region/>"));
    tCfg.nPointNum = NET_MAX_REGION_POINT_NUM + 1;
    // One more than the array holds. Returning 0 here keeps the builder from reading past atPoint.
    EXPECT_EQ(0, BuildXmlSetAreaCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_4K, 2, NET_SMART_AREA_INVASION, &tCfg));
    tCfg.nPointNum = 0;
    // The count is valid again, so the 0 comes from the kind alone: NET_SMART_SHIELD has no area
    // element.
    EXPECT_EQ(0, BuildXmlSetAreaCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_4K, 2, NET_SMART_SHIELD, &tCfg));
}

TEST_F(DetectXml, MotionVideoLossAndShieldWritesLogTheirDocumentAlone)
{
    TNetChnDetectCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.nChnId = 4;
    tCfg.bEnable = 1;
    tCfg.nSensi = 70;
    tCfg.nRegMax = 4;
    // The record has a picture width, but the expected texts below contain no VgaWidth: the motion
    // and shield writes leave it out.
    tCfg.nVgaWidth = 704;
    // Captures what the next three builds print. GoogleTest allows one capture of stdout at a
    // time, so it has to be closed by GetCapturedStdout before another can begin.
    CaptureStdout();
    TMsg tMsg = Build(MEMTYPE_8K, [&](char *p, int n) {
        return BuildXmlSetChnAlarmCfg(kBlock, p, n, &tCfg);
    });
    // With no regions, RegList is an empty element that still carries num="0" and the max of 4
    // from nRegMax. Unlike the cordon and area writes, the CfgList here states its num.
    const std::string strEmpty = "<SetAlmCfgReq>\n\t<CfgList num=\"1\">\n\t\t<Cfg id=\"4\">\n\t\t\t<MD>\n"
                                 "\t\t\t\t<Enable>true</Enable>\n\t\t\t\t<Sensi>70</Sensi>\n"
                                 "\t\t\t\t<RegList num=\"0\" max=\"4\"/>\n\t\t\t</MD>\n\t\t</Cfg>\n\t</CfgList>\n"
                                 "</SetAlmCfgReq>\n";
    EXPECT_EQ(strEmpty, tMsg.Request());
    tCfg.nRegNum = 2;
    tCfg.atRegs[0] = {1, 2, 3, 4};
    tCfg.atRegs[1] = {5, 6, 7, 8};
    tMsg = Build(MEMTYPE_8K, [&](char *p, int n) {
        // Uses the same record as the motion write, so enable, sensitivity and max carry over; the
        // rule's element changes from MD to OverlayArea and the two regions are now listed.
        return BuildShiledDetectXml(kBlock, p, n, &tCfg);
    });
    const std::string strShield =
        "<SetAlmCfgReq>\n\t<CfgList num=\"1\">\n\t\t<Cfg id=\"4\">\n\t\t\t<OverlayArea>\n"
        "\t\t\t\t<Enable>true</Enable>\n\t\t\t\t<Sensi>70</Sensi>\n\t\t\t\t<RegList num=\"2\" max=\"4\">\n"
        "\t\t\t\t\t<Reg>\n\t\t\t\t\t\t<X>1</X>\n\t\t\t\t\t\t<Y>2</Y>\n\t\t\t\t\t\t<W>3</W>\n\t\t\t\t\t\t<H>4</H>\n"
        "\t\t\t\t\t</Reg>\n\t\t\t\t\t<Reg>\n\t\t\t\t\t\t<X>5</X>\n\t\t\t\t\t\t<Y>6</Y>\n\t\t\t\t\t\t<W>7</W>\n"
        "\t\t\t\t\t\t<H>8</H>\n\t\t\t\t\t</Reg>\n\t\t\t\t</RegList>\n\t\t\t</OverlayArea>\n\t\t</Cfg>\n"
        "\t</CfgList>\n</SetAlmCfgReq>\n";
    EXPECT_EQ(strShield, tMsg.Request());
    EXPECT_TRUE(WellFormed(tMsg.Body()));
    tMsg = Build(MEMTYPE_8K, [&](char *p, int n) {
        // The arguments 9 and 0 are the channel and the switch; they come back as id="9" and
        // Enable false.
        return BuildXmlSetChnVideoLostAlarmCfg(kBlock, p, n, 9, 0);
    });
    const std::string strLost = "<SetAlmCfgReq>\n\t<CfgList num=\"1\">\n\t\t<Cfg id=\"9\">\n\t\t\t<VidLost>\n"
                                "\t\t\t\t<Enable>false</Enable>\n\t\t\t</VidLost>\n\t\t</Cfg>\n\t</CfgList>\n"
                                "</SetAlmCfgReq>\n";
    EXPECT_EQ(strLost, tMsg.Request());
    // Taken only after all three builds, so one text holds all three log lines and the checks
    // below need no particular order.
    const std::string strLog = GetCapturedStdout();
    // The prefix in the log is not the builder's own name for the motion write. Each check joins
    // prefix and document, so the log must contain the complete document directly after "xml =".
    EXPECT_THAT(strLog, HasSubstr("[NET_SetChnOtherAlarmCfg] xml =" + strEmpty));
    EXPECT_THAT(strLog, HasSubstr("[BuildShiledDetectXml] xml =" + strShield));
    EXPECT_THAT(strLog, HasSubstr("[BuildXmlSetChnVideoLostAlarmCfg] xml =" + strLost));
    // Only the document may be logged, not the message around it: neither of these two words may
    // turn up in the output of any of the three builds.
    EXPECT_THAT(strLog, Not(HasSubstr("authenticationinfo")));
    EXPECT_THAT(strLog, Not(HasSubstr("username")));
    // more regions than the record holds are never read
    tCfg.nRegNum = NET_MAX_DETECT_REG_NUM + 1;
    EXPECT_EQ(0, BuildXmlSetChnAlarmCfg(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, &tCfg));
    tCfg.nRegNum = -1;
    // A negative region count is refused here, whereas the area write above turns a negative point
    // count into an empty Region.
    EXPECT_EQ(0, BuildShiledDetectXml(kBlock, tMsg.vBuf.data(), MEMTYPE_8K, &tCfg));
}

// ---- answers ----------------------------------------------------------------------------------

std::string Answer(const std::string &strEntry)
{
    // The entry comes in complete, with its own tag and attributes, so that the tables can vary
    // the element's name, its result and its errcode.
    return "<GetAlmCfgResp><CfgList num=\"1\">" + strEntry + "</CfgList></GetAlmCfgResp>";
}

// strLine may hold the line's elements directly or inside a CordonList. Without strPreset there is
// no PresetId at all, which the parser accepts; the table below relies on that default in its
// first row.
std::string CordonParam(const std::string &strLine, const std::string &strPreset = "")
{
    return "<Cordon><Enable>true</Enable><CurSel>2</CurSel><VgaWidth>704</VgaWidth><VgaHeight>576</VgaHeight>"
           "<Param max=\"4\">" +
           strPreset +
           "<FilterScale min=\"1\" max=\"100\">10</FilterScale><Sensi min=\"2\" max=\"99\">50</Sensi>"
           "<FilterReg><X>1</X><Y>2</Y><W>3</W><H>4</H></FilterReg>" +
           strLine + "</Param></Cordon>";
}

// The points are incomplete on purpose: EndPoint has no Y, RefAPoint is empty and RefBPoint has no
// X. The parser still accepts them.
const char kLine[] = "<CordonType opt=\"a_to_b,b_to_a\">b_to_a</CordonType><StartPoint><X>10</X><Y>20</Y></StartPoint>"
                     "<EndPoint><X>30</X></EndPoint><RefAPoint/><RefBPoint><Y>80</Y></RefBPoint>";

TEST_F(DetectXml, CordonAnswers)
{
    TNetCordonCfg tCfg;
    // The fill makes a field the parser did not write read as 0x5A5A5A5A, which is checked for
    // tEndPoint.nY below.
    memset(&tCfg, 0x5A, sizeof(tCfg));
    ASSERT_EQ(1, ParseXmlGetCordonCfg(Text(Answer("<Cfg id=\"1\" result=\"ok\">" +
                                                  CordonParam(std::string("<CordonList><CordonInfo>") + kLine +
                                                                  "</CordonInfo></CordonList>",
                                                              "<PresetId support=\"true\" max=\"255\">7</PresetId>") +
                                                  "</Cfg>")),
                                      &tCfg));
    EXPECT_EQ(0, tCfg.nErrNo);
    EXPECT_EQ(1, tCfg.bEnable);
    EXPECT_EQ(2, tCfg.nCurSel);
    EXPECT_EQ(4, tCfg.nParamMax);
    EXPECT_EQ(1, tCfg.bPresetIdSup);
    EXPECT_EQ(7, tCfg.nPresetId);
    EXPECT_EQ(255, tCfg.nPresetIdMax);
    EXPECT_EQ(NET_CORDON_B_TO_A, tCfg.eCordonType);
    // Both words of the opt attribute, a_to_b and b_to_a, are combined in one mask, giving 3. The
    // element's own text only sets eCordonType.
    EXPECT_EQ(3, tCfg.dwCordonTypeOpt);
    EXPECT_EQ(99, tCfg.nSensiMax);
    EXPECT_EQ(4, tCfg.tFilterReg.nH);
    EXPECT_EQ(20, tCfg.tStartPoint.nY);
    EXPECT_EQ(30, tCfg.tEndPoint.nX);
    // EndPoint holds only an X, so nY keeps the caller's bytes instead of becoming 0.
    EXPECT_EQ(0x5A5A5A5A, tCfg.tEndPoint.nY);
    EXPECT_EQ(80, tCfg.tRefBPoint.nY);

    // A failed entry counts as read when it has an errcode, and is refused without one. PresetId
    // may be absent, but when present it needs a support attribute, and support="true" also needs
    // max; support="no" passes without it. An empty CordonList, a CordonType without opt, and a
    // Param or FilterScale lacking its limits make the parser return 0.
    struct {
        std::string strEntry;
        int nRet;
        s32 nErrNo;
    } atCases[] = {
        // the line straight in "Param"; an entry of another name is still the entry
        {"<Entry result=\"ok\">" + CordonParam(kLine) + "</Entry>", 1, 0},
        {"<Cfg result=\"fail\" errcode=\"3\"/>", 1, 3},
        {"<Cfg result=\"fail\"/>", 0, 0},
        {"<Cfg result=\"ok\"/>", 0, 0},
        {"<Cfg result=\"ok\">" + CordonParam("<CordonList/>") + "</Cfg>", 0, 0},
        {"<Cfg result=\"ok\">" + CordonParam(kLine, "<PresetId max=\"9\">1</PresetId>") + "</Cfg>", 0, 0},
        {"<Cfg result=\"ok\">" + CordonParam(kLine, "<PresetId support=\"true\">1</PresetId>") + "</Cfg>", 0, 0},
        {"<Cfg result=\"ok\">" + CordonParam(kLine, "<PresetId support=\"no\">1</PresetId>") + "</Cfg>", 1, 0},
        {"<Cfg result=\"ok\">" + CordonParam("<CordonType>a_to_b</CordonType>") + "</Cfg>", 0, 0},
        {"<Cfg result=\"ok\">" + CordonParam("<CordonType opt=\"\">a_to_b</CordonType><StartPoint/>") + "</Cfg>", 0, 0},
        {"<Cfg result=\"ok\"><Cordon><Param><FilterScale/></Param></Cordon></Cfg>", 0, 0},
        {"<Cfg result=\"ok\"><Cordon><Param max=\"1\"><FilterScale min=\"1\">1</FilterScale></Param></Cordon></Cfg>", 0,
         0},
    };
    for (const auto &t : atCases) {
        // Filled again for each row, so that values from the row before cannot pass for ones just
        // read.
        memset(&tCfg, 0x5A, sizeof(tCfg));
        EXPECT_EQ(t.nRet, ParseXmlGetCordonCfg(Text(Answer(t.strEntry)), &tCfg)) << t.strEntry;
        // After a refusal the record's content is not specified by this test, so the nErrNo of
        // those rows is just a filler.
        if (t.nRet == 1) {
            EXPECT_EQ(t.nErrNo, tCfg.nErrNo) << t.strEntry;
        }
        if (t.nErrNo != 0) {
            // the caller's record is otherwise untouched
            EXPECT_EQ(0x5A5A5A5A, tCfg.bEnable);
        }
    }
    // An empty list has no entry to read and is refused.
    EXPECT_EQ(0, ParseXmlGetCordonCfg(Text("<GetAlmCfgResp><CfgList/></GetAlmCfgResp>"), &tCfg));
    // GetAlmCfgResp has to be the root; the same element one level down is not searched for.
    EXPECT_EQ(0, ParseXmlGetCordonCfg(Text("<Other><GetAlmCfgResp/></Other>"), &tCfg));
}

// Holds only Param, without Enable, CurSel or the picture size, so each row that expects 1 also
// shows that the parser can do without those. strTime and strRegion may be empty to leave the part
// out.
std::string AreaEntry(const char *pszKind, const std::string &strTime, const std::string &strRegion)
{
    return std::string("<Cfg result=\"ok\"><") + pszKind +
           "><Param max=\"2\"><FilterScale min=\"1\" max=\"9\">3</FilterScale>"
           "<Sensi min=\"1\" max=\"9\">4</Sensi>" +
           strTime + "<FilterReg/>" + strRegion + "</Param></" + pszKind + "></Cfg>";
}

// Point i is (i, 10 * i), so the eighth point, index 7, has Y = 70. AreaAnswers uses that number
// to tell which point landed in the last slot.
std::string Points(int n)
{
    std::string str;
    for (int i = 0; i < n; i++) {
        str += "<Point><X>" + std::to_string(i) + "</X><Y>" + std::to_string(i * 10) + "</Y></Point>";
    }
    return str;
}

TEST_F(DetectXml, AreaAnswers)
{
    const std::string strTimeNoSup = "<TimeThreshold min=\"1\" max=\"60\">30</TimeThreshold>";
    // The announced max of 16 is above what the record holds; the rows using this text expect
    // nPointMax 8 and four points.
    const std::string strRegion4 = "<Region max=\"16\" num=\"4\">" + Points(4) + "</Region>";
    // For ObjectLeft and ObjectPick a TimeThreshold without support counts as supported; for
    // AreaEnter the same text is refused. With support="true" the limits are required, with
    // "false" the value is not read. A Region announcing 3 points but holding 2 is refused, yet
    // one holding none is accepted with its count of 3. Counts are limited upwards only: max="-2"
    // stays -2 while num="12" becomes 8.
    struct {
        u32 eKind;
        std::string strEntry;
        int nRet;
        // -1 in these columns means the parser did not touch the field, as it is what the 0xFF
        // fill reads as. The zeros in refused rows are not compared.
        s32 nPointMax, nPointNum, bTimeSup, nTime;
    } atCases[] = {
        {NET_SMART_OBJECT_LEFT, AreaEntry("ObjectLeft", strTimeNoSup, strRegion4), 1, 8, 4, 1, 30},
        {NET_SMART_OBJECT_TAKEN, AreaEntry("ObjectPick", strTimeNoSup, strRegion4), 1, 8, 4, 1, 30},
        {NET_SMART_AREA_ENTER, AreaEntry("AreaEnter", strTimeNoSup, strRegion4), 0, 0, 0, 0, 0},
        {NET_SMART_AREA_ENTER,
         AreaEntry("AreaEnter", "<TimeThreshold support=\"false\">30</TimeThreshold>", strRegion4), 1, 8, 4, 0, -1},
        {NET_SMART_AREA_LEAVE,
         AreaEntry("AreaLeave", "<TimeThreshold support=\"true\" min=\"1\" max=\"9\">5</TimeThreshold>", strRegion4), 1,
         8, 4, 1, 5},
        {NET_SMART_AREA_LEAVE, AreaEntry("AreaLeave", "<TimeThreshold support=\"true\">5</TimeThreshold>", strRegion4),
         0, 0, 0, 0, 0},
        {NET_SMART_AREA_INVASION,
         AreaEntry("AreaInvasion", "", "<Region max=\"8\" num=\"3\">" + Points(2) + "</Region>"), 0, 0, 0, 0, 0},
        {NET_SMART_AREA_INVASION, AreaEntry("AreaInvasion", "", "<Region max=\"8\" num=\"3\"/>"), 1, 8, 3, -1, -1},
        {NET_SMART_AREA_INVASION,
         AreaEntry("AreaInvasion", "", "<Region max=\"-2\" num=\"12\">" + Points(12) + "</Region>"), 1, -2, 8, -1, -1},
        {NET_SMART_AREA_INVASION, AreaEntry("AreaInvasion", "", "<Region num=\"1\"/>"), 0, 0, 0, 0, 0},
        {NET_SMART_AREA_INVASION, AreaEntry("AreaInvasion", "", "<Region max=\"1\"/>"), 0, 0, 0, 0, 0},
        {NET_SMART_AREA_INVASION, AreaEntry("AreaInvasion", "", ""), 0, 0, 0, 0, 0},
        // the kind element must be the one asked for
        {NET_SMART_AREA_INVASION, AreaEntry("AreaEnter", "", strRegion4), 0, 0, 0, 0, 0},
        {NET_SMART_SHIELD, AreaEntry("AreaEnter", "", strRegion4), 0, 0, 0, 0, 0},
    };
    for (const auto &t : atCases) {
        TNetAreaCfg tCfg;
        memset(&tCfg, 0xFF, sizeof(tCfg));
        EXPECT_EQ(t.nRet, ParseXmlGetAreaCfg(Text(Answer(t.strEntry)), &tCfg, t.eKind)) << t.strEntry;
        if (t.nRet == 1) {
            EXPECT_EQ(t.nPointMax, tCfg.nPointMax) << t.strEntry;
            EXPECT_EQ(t.nPointNum, tCfg.nPointNum) << t.strEntry;
            EXPECT_EQ(t.bTimeSup, tCfg.bTimeThresholdSupport) << t.strEntry;
            EXPECT_EQ(t.nTime, tCfg.nTimeThreshold) << t.strEntry;
            EXPECT_EQ(2, tCfg.nParamMax);
            // Reached by the row with twelve points: the first eight are kept in order, so index 7
            // is (7, 70).
            if (t.nPointNum == 8) {
                EXPECT_EQ(70, tCfg.atPoint[7].nY);
            }
        }
    }
}

// pszResult is the attribute text as a whole, not just a value, which lets a caller add an errcode
// or use a result other than "ok".
std::string MdEntry(int nId, const std::string &strBody, const char *pszResult = "result=\"ok\"")
{
    return "<Cfg id=\"" + std::to_string(nId) + "\" " + pszResult + ">" + strBody + "</Cfg>";
}

// nRegs is how many rectangles the text holds and nNum how many it announces, so the two can
// disagree. The limits stand in attributes called xminx, amaxb, maxreg and regnum, and the tests
// still expect 5, 95 and 4: the parser does not depend on the exact names min, max and num.
std::string Md(const char *pszKind, int nRegs, int nNum)
{
    std::string strRegs;
    for (int i = 0; i < nRegs; i++) {
        strRegs += "<Reg><X>" + std::to_string(i) + "</X><Y>1</Y><W>2</W><H>3</H></Reg>";
    }
    return std::string("<") + pszKind +
           "><Enable>true</Enable><Sensi xminx=\"5\" amaxb=\"95\">50</Sensi><VgaWidth>704</VgaWidth>"
           "<VgaHeight>576</VgaHeight><RegList maxreg=\"4\" regnum=\"" +
           std::to_string(nNum) + "\">" + strRegs + "</RegList></" + pszKind + ">";
}

TEST_F(DetectXml, MotionAnswers)
{
    // Forty entries with twelve rectangles each exceed both arrays at once; 32 entries and 8
    // rectangles are expected to remain.
    std::string str40;
    for (int i = 1; i <= 40; i++) {
        str40 += MdEntry(i, Md("MD", 12, 12));
    }
    auto ptList = std::make_unique<TNetChnDetectCfgList>();
    CaptureStdout();
    ASSERT_EQ(
        1, ParseXmlGetChnAlarmCfg(Text("<GetAlmCfgResp><CfgList count=\"40\">" + str40 + "</CfgList></GetAlmCfgResp>"),
                                  ptList.get()));
    // The log shows the count as announced, 40, while the list below reports the 32 that were
    // kept.
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[GetAlmCfgResp] nNum=40"));
    EXPECT_EQ(32, ptList->nNum);
    // The last slot of the list. Ids start at 1, so index 31 is channel 32, and its rectangle 7 is
    // the last one kept of twelve.
    const TNetChnDetectCfg &t = ptList->atItems[31];
    EXPECT_EQ(32, t.nChnId);
    EXPECT_EQ(1u, t.bEnable);
    EXPECT_EQ(5, t.nSensiMin);
    EXPECT_EQ(95, t.nSensiMax);
    EXPECT_EQ(8, t.nRegNum);
    EXPECT_EQ(4, t.nRegMax);
    EXPECT_EQ(7, t.atRegs[7].nX);
    EXPECT_EQ(3, t.atRegs[7].nHeight);
    EXPECT_EQ(704, t.nVgaWidth);

    // an entry the recorder reports an error for; an entry without the motion element; fewer rectangles
    ASSERT_EQ(
        1, ParseXmlGetChnAlarmCfg(
               Text("<GetAlmCfgResp><CfgList num=\"3\">" + MdEntry(1, Md("MD", 1, 1), "result=\"fail\" errcode=\"3\"") +
                    MdEntry(2, "<VidLost/>") + MdEntry(3, Md("MD", 1, 3)) + "</CfgList></GetAlmCfgResp>"),
               ptList.get()));
    EXPECT_EQ(3, ptList->atItems[0].nErrCode);
    // The list still holds the previous answer, where this entry was enabled. The 0 shows that the
    // parser clears an entry it does not read, even though the MD element here says true.
    EXPECT_EQ(0u, ptList->atItems[0].bEnable);
    EXPECT_EQ(0, ptList->atItems[1].nErrCode);
    EXPECT_EQ(0u, ptList->atItems[1].bEnable);
    // Three rectangles announced, one held: accepted with the announced count, and the slots
    // without a rectangle are 0. Slot 1 had a width of 2 from the previous answer. An area Region
    // that falls short of its count is refused instead.
    EXPECT_EQ(3, ptList->atItems[2].nRegNum);
    EXPECT_EQ(0, ptList->atItems[2].atRegs[1].nWidth);

    // Refused in turn: fewer entries than num, no num, no entry at all, an entry without id, one
    // without result, and an MD holding nothing but a bare Sensi. The plain literals are wrapped
    // in std::string because the elements of the braced list must share one type.
    for (const std::string &strBad : {
             "<GetAlmCfgResp><CfgList num=\"2\">" + MdEntry(1, Md("MD", 1, 1)) + "</CfgList></GetAlmCfgResp>",
             "<GetAlmCfgResp><CfgList>" + MdEntry(1, Md("MD", 1, 1)) + "</CfgList></GetAlmCfgResp>",
             std::string("<GetAlmCfgResp><CfgList num=\"1\"/></GetAlmCfgResp>"),
             std::string("<GetAlmCfgResp><CfgList num=\"1\"><Cfg result=\"ok\"/></CfgList></GetAlmCfgResp>"),
             std::string("<GetAlmCfgResp><CfgList num=\"1\"><Cfg id=\"1\"/></CfgList></GetAlmCfgResp>"),
             "<GetAlmCfgResp><CfgList num=\"1\">" + MdEntry(1, "<MD><Sensi/></MD>") + "</CfgList></GetAlmCfgResp>",
         }) {
        EXPECT_EQ(0, ParseXmlGetChnAlarmCfg(Text(strBad), ptList.get())) << strBad;
    }
}

TEST_F(DetectXml, ShieldAndVideoLossAnswers)
{
    TNetChnDetectCfg tCfg;
    memset(&tCfg, 0x5A, sizeof(tCfg));
    // This parser asks for less than the motion one: the list has no num, the entry is called Any
    // and has no result, yet it is read with code 0. Twelve rectangles are again cut to eight.
    ASSERT_EQ(1, ParseXmlGetChnShiledDetectCfg(Text("<GetAlmCfgResp><CfgList><Any id=\"6\">" +
                                                    Md("OverlayArea", 12, 12) + "</Any></CfgList></GetAlmCfgResp>"),
                                               &tCfg));
    EXPECT_EQ(6, tCfg.nChnId);
    EXPECT_EQ(0, tCfg.nErrCode);
    EXPECT_EQ(8, tCfg.nRegNum);
    EXPECT_EQ(7, tCfg.atRegs[7].nX);
    ASSERT_EQ(1, ParseXmlGetChnShiledDetectCfg(Text("<GetAlmCfgResp><CfgList>" +
                                                    MdEntry(6, Md("OverlayArea", 1, 1), "result=\"x\" errcode=\"9\"") +
                                                    "</CfgList></GetAlmCfgResp>"),
                                               &tCfg));
    EXPECT_EQ(9, tCfg.nErrCode);
    // bEnable was 1 after the first parse and the OverlayArea here says true as well, so the 0 can
    // only come from the parser clearing the record for a failed entry.
    EXPECT_EQ(0u, tCfg.bEnable);
    EXPECT_EQ(0, ParseXmlGetChnShiledDetectCfg(Text("<GetAlmCfgResp><CfgList/></GetAlmCfgResp>"), &tCfg));

    // Only the word "true" switches bEnable on; "1" gives 0. An entry without VidLost is still a
    // valid answer that reads as off. Unlike the shield parser, this one needs a num, refuses
    // num="0" and insists on an element called Cfg.
    struct {
        std::string strList;
        int nRet;
        u32 bEnable;
        s32 nCode;
    } atCases[] = {
        {"<CfgList num=\"1\"><Cfg id=\"1\" result=\"ok\"><VidLost><Enable>true</Enable></VidLost></Cfg></CfgList>", 1,
         1, 0},
        {"<CfgList num=\"1\"><Cfg id=\"1\" result=\"ok\"><VidLost><Enable>1</Enable></VidLost></Cfg></CfgList>", 1, 0,
         0},
        {"<CfgList num=\"1\"><Cfg id=\"1\" result=\"ok\"/></CfgList>", 1, 0, 0},
        {"<CfgList num=\"1\"><Cfg id=\"1\" result=\"no\" errcode=\"7\"/></CfgList>", 1, 0, 7},
        {"<CfgList num=\"0\"><Cfg id=\"1\" result=\"ok\"/></CfgList>", 0, 0, -1},
        {"<CfgList num=\"1\"><Other id=\"1\" result=\"ok\"/></CfgList>", 0, 0, -1},
        {"<CfgList><Cfg id=\"1\" result=\"ok\"/></CfgList>", 0, 0, -1},
    };
    for (const auto &t : atCases) {
        // Neither starting value can be mistaken for a result. Refused rows expect bEnable 0 but
        // nCode still -1, so the parser clears the switch before it fails and leaves the code
        // alone.
        u32 bEnable = 0x5A;
        s32 nCode = -1;
        EXPECT_EQ(t.nRet, ParseXmlGetChnVideoLostAlarmCfg(Text("<GetAlmCfgResp>" + t.strList + "</GetAlmCfgResp>"),
                                                          &bEnable, &nCode))
            << t.strList;
        EXPECT_EQ(t.bEnable, bEnable) << t.strList;
        EXPECT_EQ(t.nCode, nCode) << t.strList;
    }
}

} // namespace
