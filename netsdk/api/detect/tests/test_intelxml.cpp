// The parsers of the further smart rules, plate detection, the capability
// queries and professional intelligence on tables of answers: complete ones,
// ones without a required or an optional part, counts above the records'
// arrays, and texts cut anywhere (records on the heap, so the sanitizer build
// sees any write past them).
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/detect/detectxml.h"
#include "api/detect/intelxml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

// Feeds the parsers complete answers and altered copies of them, and then checks a few builders at
// the limits of their arrays. The answer constants are shared: one table runs each listed parser
// on its good text and on truncated ones, another cuts out or replaces single parts, and the later
// tests look at the values read. Because the altered texts are made by searching in the constants,
// rewording a constant can affect several tests. The 0x22 fill marks fields that a parser left as
// they were, and most table rows use a fresh record on the heap.
class IntelXml : public ApiXmlTest
{
};

// strKind is the rule's complete element, placed in a single entry with result "ok". These texts
// begin with an XML declaration, which the ones from ProAnswer do not have.
std::string AlmAnswer(const std::string &strKind)
{
    return "<?xml version=\"1.0\"?><GetAlmCfgResp><CfgList num=\"1\"><Cfg id=\"1\" result=\"ok\">" + strKind +
           "</Cfg></CfgList></GetAlmCfgResp>";
}

// The professional intelligence answers have no list, no entry and no result attribute: the kind's
// element sits directly under the root.
std::string ProAnswer(const std::string &strKind)
{
    return "<GetProfeIntelCfgResp>" + strKind + "</GetProfeIntelCfgResp>";
}

// The point at index i is (i + 1, 10 * (i + 1)), so index 7 is (8, 80). No coordinate is 0, which
// keeps a point that was read distinct from a zeroed slot.
std::string IntelPoints(int nNum)
{
    std::string str;
    for (int i = 0; i < nNum; i++) {
        str += "<Point><X>" + std::to_string(i + 1) + "</X><Y>" + std::to_string(10 * (i + 1)) + "</Y></Point>";
    }
    return str;
}

// The text with the first strFrom replaced.
std::string Replaced(std::string str, const std::string &strFrom, const std::string &strTo)
{
    const size_t n = str.find(strFrom);
    // Guards against a constant that was reworded: without it a row would go on testing the
    // unaltered answer. ASSERT cannot be used in a function that returns a value, so the text is
    // handed back unchanged after the failure is noted.
    EXPECT_NE(std::string::npos, n) << strFrom;
    return n == std::string::npos ? str : str.replace(n, strFrom.size(), strTo);
}

// Removes the first occurrence only. A caller must pass enough text for the first match to be the
// intended one.
std::string Without(const std::string &str, const std::string &strCut)
{
    return Replaced(str, strCut, "");
}

// Announces 16 and 12 points, more than the record holds, to exercise the limit. TraceTarget is
// marked unsupported but still lists its options. Odd spellings such as HightPix and TarceTime are
// the tags the parser looks for and must stay as they are.
const std::string kPtz = AlmAnswer(
    "<PtzTrack><Enable>true</Enable><CurSel>2</CurSel><VgaWidth>704</VgaWidth><VgaHeight>576</VgaHeight>"
    "<TraceMode support=\"true\" opt=\"auto,smart\">smart</TraceMode>"
    "<TraceTarget support=\"false\" opt=\"man\">man</TraceTarget><Param max=\"4\">"
    "<HightPix support=\"true\" min=\"20\" max=\"400\">100</HightPix>"
    "<RetentionTime support=\"true\" min=\"1\" max=\"60\">10</RetentionTime>"
    "<TarceTime support=\"true\" min=\"5\" max=\"300\">30</TarceTime><FrameEnable support=\"true\">true</FrameEnable>"
    "<PresetId support=\"true\" max=\"255\">7</PresetId><TargetRation support=\"true\" opt=\"1_2,1_4\">1_4</TargetRation>"
    "<Region max=\"16\" num=\"12\">" +
    IntelPoints(12) + "</Region></Param></PtzTrack>");

// The province text of 100 characters and the code of 40 are longer than what the parser keeps.
// PresetId has support="false" with neither value nor max, which is enough for an unsupported
// feature.
const std::string kPlate = AlmAnswer(
    "<PlateDetect><Enable>true</Enable><PalteSpeed opt=\"constant,fast\">fast</PalteSpeed>"
    "<SnapPositionType opt=\"tail\">tail</SnapPositionType><PlatePix>120</PlatePix><CameraAngle>30</CameraAngle>"
    "<DefaultProvince>" +
    std::string(100, 'd') + "</DefaultProvince><Code>" + std::string(40, 'c') +
    "</Code><Param max=\"4\"><PresetId support=\"false\"/><RegionList max=\"4\" num=\"2\">"
    "<Region num=\"3\">" +
    IntelPoints(3) + "</Region><Region num=\"3\">" + IntelPoints(3) + "</Region></RegionList></Param></PlateDetect>");

// Each lane lacks something different: the second has no RightLine, the third has no LeftLine and
// a direction that is no known word. Move is there, while the up line is not, so the test can tell
// fields read from fields left alone.
const std::string kLane = ProAnswer(
    "<LaneChange><Enable>true</Enable><LaneList max=\"8\" num=\"3\">"
    "<Lane><LeftLine><StartPoint><X>1</X><Y>2</Y></StartPoint></LeftLine><RightLine><EndPoint><X>3</X></EndPoint>"
    "</RightLine><CarDirection>tail</CarDirection></Lane>"
    "<Lane><LeftLine><StartPoint><X>11</X></StartPoint></LeftLine><CarDirection>head</CarDirection></Lane>"
    "<Lane><RightLine><StartPoint><Y>33</Y></StartPoint></RightLine><CarDirection>sideways</CarDirection></Lane>"
    "</LaneList><Move><EndPoint><X>9</X></EndPoint></Move><SnapNum opt=\"one,three\">three</SnapNum></LaneChange>");

// The max of 9 is above the four regions the parser reports, and the two regions hold different
// numbers of points so that they can be told apart.
const std::string kEmerge = ProAnswer(
    "<EmergeLineSnap><VgaWidth>1920</VgaWidth><RegionList max=\"9\" num=\"2\"><Region num=\"2\">" + IntelPoints(2) +
    "</Region><Region num=\"1\">" + IntelPoints(1) +
    "</Region></RegionList><SnapNum opt=\"four\">four</SnapNum></EmergeLineSnap>");

// UsageMode is marked unsupported but still has a value, which the parser is expected to take
// over.
const std::string kPark = ProAnswer(
    "<IllegalPark><Enable>true</Enable><UsageMode support=\"false\" opt=\"fixed\">fixed</UsageMode>"
    "<Param max=\"4\"><PresetId>3</PresetId><Region max=\"8\" num=\"2\">" +
    IntelPoints(2) +
    "</Region></Param><SnapNum opt=\"one,two,three\">three</SnapNum>"
    "<TriggerTime min=\"10\" max=\"600\">60</TriggerTime><SecondTriggerTime min=\"5\" max=\"60\">30</SecondTriggerTime>"
    "</IllegalPark>");

// The Region holds only a width. That is sufficient for the parser, whereas leaving out the Region
// altogether is not, as the table of missing parts shows.
const std::string kFace = ProAnswer(
    "<FaceDetect><FaceWidthMin min=\"20\" max=\"200\">40</FaceWidthMin><FaceHeightMin min=\"21\" max=\"201\">41"
    "</FaceHeightMin><RepeatSnapFrameInterval min=\"1\" max=\"100\">25</RepeatSnapFrameInterval>"
    "<SnapSenitivity>high</SnapSenitivity><Region><W>704</W></Region></FaceDetect>");

// MD says Sup true under a failed result, so it must not count. The second entry is called Entry
// instead of Cap and is still read. Each entry holds only some of the capabilities.
const std::string kChnCap =
    "<GetNvrChnCapListResp><CapList num=\"2\"><Cap id=\"4\"><Hw result=\"ok\"><AlmIn>4</AlmIn><AlmOut>2</AlmOut></Hw>"
    "<MD result=\"fail\"><Sup>true</Sup></MD><DevName result=\"ok\"><Sup>true</Sup><Changable>false</Changable>"
    "</DevName></Cap><Entry id=\"6\"><VidLost result=\"ok\"><Sup>true</Sup></VidLost></Entry></CapList>"
    "</GetNvrChnCapListResp>";

// TRUE in capitals is deliberate: only the lower-case word counts as true, so LaneChange comes out
// as 0.
const std::string kProfeCap = "<GetNvrChnCapListResp><CapList><Cap id=\"1\"><ProfeIntel result=\"ok\">"
                              "<CarSnap>true</CarSnap><LaneChange>TRUE</LaneChange></ProfeIntel></Cap></CapList>"
                              "</GetNvrChnCapListResp>";

// Every parser of this area on a record of its own on the heap: the answers it reads in full.
struct TParser {
    // Used in failure messages only, to tell which parser a line belongs to.
    const char *pszName;
    // Takes nothing but the text; the record is created inside, which is how parsers of different
    // record types fit in one table.
    std::function<int(char *)> fnParse;
    // Has to be accepted as it stands, and its last closing tag has to be the root's, because the
    // truncation loop measures from there.
    std::string strGood;
};

// Wraps a parser so that its record type disappears from the signature; TRec is deduced from the
// function pointer. Each call gets a new, zeroed record that is freed on return, so a caller sees
// the return value only. A separate heap block per record is what lets the sanitizer notice a
// write past its end.
template <class TRec>
std::function<int(char *)> OnHeap(int (*pfnParse)(char *, TRec *))
{
    return [pfnParse](char *pszAnswer) {
        std::unique_ptr<TRec> pRec(new TRec());
        return pfnParse(pszAnswer, pRec.get());
    };
}

std::vector<TParser> Parsers()
{
    // Rows with a short literal show how little the parser needs: VirtualFocus passes with just a
    // Sensi, and HumanDetect with an empty Param and an unsupported FrameEnable. A new parser is
    // covered by the null, empty and truncation checks as soon as it has a row here.
    return {
        {"PtzTrack", OnHeap(ParseXmlGetPtzTarckCfg), kPtz},
        {"Plate", OnHeap(ParseXmlGetPlateDetectCfg), kPlate},
        {"VirtualFocus", OnHeap(ParseXmlGetVirFocusDetectCfg),
         AlmAnswer("<VirtualFocus><Sensi min=\"1\" max=\"9\">5</Sensi></VirtualFocus>")},
        {"SceneChange", OnHeap(ParseXmlGetSceneChangeCfg),
         AlmAnswer("<SceneChange><ChkType opt=\"mag\">mag</ChkType><Sensi min=\"1\" max=\"9\">5</Sensi></SceneChange>")},
        {"PeopleGather", OnHeap(ParseXmlGetPeopleGatherCfg),
         AlmAnswer("<PeopleGather><Param max=\"4\"><Accounting min=\"1\" max=\"9\">5</Accounting><Region max=\"8\" "
                   "num=\"3\">" +
                   IntelPoints(3) + "</Region></Param></PeopleGather>")},
        {"AudAbnormal", OnHeap(ParseXmlGetAudioAbnormalCfg),
         AlmAnswer("<AudAbnormal><Sensi min=\"1\" max=\"9\">5</Sensi><Threshold min=\"0\" max=\"9\">3</Threshold>"
                   "</AudAbnormal>")},
        {"AudMeter", OnHeap(ParseXmlGetAudioMeter), AlmAnswer("<AudMeterVal><AudMeter>12</AudMeter></AudMeterVal>")},
        {"HumanDetect", OnHeap(ParseXmlGetHumanDetectCfg),
         AlmAnswer("<HumanDetect><Param max=\"4\"/><FrameEnable support=\"false\">true</FrameEnable></HumanDetect>")},
        {"BasicIntelCap", OnHeap(ParseXmlGetBasicIntelCap), "<capinfo><Cordon>true</Cordon></capinfo>"},
        {"ProfeIntelCap", OnHeap(ParseXmlGetChnProfeIntelCap), kProfeCap},
        {"InteDetectCap", OnHeap(ParseXmlGetChnInteDetectCap),
         "<GetNvrChnCapListResp><CapList><Cap><BasicIntel result=\"ok\"><Cordon>true</Cordon></BasicIntel></Cap>"
         "</CapList></GetNvrChnCapListResp>"},
        {"ChnCap", OnHeap(ParseXmlGetChnCap), kChnCap},
        {"ProFace", OnHeap(ParseXmlGetChnProFaceDetectCfg), kFace},
        {"ProCar", OnHeap(ParseXmlGetChnProCarSnapCfg),
         ProAnswer("<CarSnap><SnapTimeInterval min=\"1\" max=\"9\">5</SnapTimeInterval><Region/></CarSnap>")},
        {"IllegalPark", OnHeap(ParseXmlGetChnProIllegalParkCfg), kPark},
        {"Lane", OnHeap(ParseXmlGetChnLaneChangCfg), kLane},
        {"Emerge", OnHeap(ParseXmlGetChnEmergeLineSnapCfg), kEmerge},
    };
}

TEST_F(IntelXml, EveryParserReadsItsAnswerAndRefusesBrokenTexts)
{
    for (const TParser &t : Parsers()) {
        EXPECT_EQ(1, t.fnParse(Text(t.strGood))) << t.pszName;
        // A null text must give 0 like a broken one; it bypasses Text and reaches the parser
        // directly.
        EXPECT_EQ(0, t.fnParse(nullptr)) << t.pszName;
        EXPECT_EQ(0, t.fnParse(Text(""))) << t.pszName;
        // Correct as far as it goes, but none of its elements is closed. It is also the wrong root
        // for the parsers of other answers.
        EXPECT_EQ(0, t.fnParse(Text("<GetAlmCfgResp><CfgList><Cfg result=\"ok\">"))) << t.pszName;
        // cut anywhere before the root's end: never well-formed, never read
        const size_t nEnd = t.strGood.rfind("</");
        // nEnd is where the root's closing tag begins, so each cut at 1, 6, 11 and so on leaves
        // the root open. The step of 5 keeps the number of parses down while still landing inside
        // tags, attributes and values.
        for (size_t n = 1; n < nEnd; n += 5) {
            EXPECT_EQ(0, t.fnParse(Text(t.strGood.substr(0, n)))) << t.pszName << " cut at " << n;
        }
    }
}

TEST_F(IntelXml, RequiredPartsMissingFailOptionalOnesKeepTheirFields)
{
    // Each row changes one good answer in one place, apart from the plate row that drops two
    // texts. Three rows still expect 1: HightPix may be absent, the plate's Code and PlatePix may
    // be absent, and a parking Region may announce points and hold none. Holding fewer than
    // announced is refused. An optional part that is present must be complete, as HightPix without
    // its max shows.
    struct {
        const char *pszWhat;
        std::function<int(char *)> fnParse;
        // Built from the constants with Without and Replaced. The search strings include the
        // closing quote where it matters: min="5" in the parking answer matches the second trigger
        // time and not the first one's min="10".
        std::string strAnswer;
        // Only the return value is compared; OnHeap has already discarded the record.
        int nWant;
    } atCases[] = {
        {"no TargetRation", OnHeap(ParseXmlGetPtzTarckCfg), Without(kPtz, "<TargetRation support=\"true\" opt=\"1_2,1_4\">1_4</TargetRation>"), 0},
        {"no TraceMode opt", OnHeap(ParseXmlGetPtzTarckCfg), Without(kPtz, " opt=\"auto,smart\""), 0},
        {"no TraceTarget support", OnHeap(ParseXmlGetPtzTarckCfg), Without(kPtz, " support=\"false\" opt=\"man\""), 0},
        {"no Param max", OnHeap(ParseXmlGetPtzTarckCfg), Replaced(kPtz, "<Param max=\"4\">", "<Param>"), 0},
        {"HightPix without max", OnHeap(ParseXmlGetPtzTarckCfg), Without(kPtz, " max=\"400\""), 0},
        {"no HightPix", OnHeap(ParseXmlGetPtzTarckCfg), Without(kPtz, "<HightPix support=\"true\" min=\"20\" max=\"400\">100</HightPix>"), 1},
        {"no Region", OnHeap(ParseXmlGetPtzTarckCfg), Without(kPtz, "<Region max=\"16\" num=\"12\">" + IntelPoints(12) + "</Region>"), 0},
        {"plate without PalteSpeed opt", OnHeap(ParseXmlGetPlateDetectCfg), Without(kPlate, " opt=\"constant,fast\""), 0},
        {"plate without RegionList num", OnHeap(ParseXmlGetPlateDetectCfg), Replaced(kPlate, "<RegionList max=\"4\" num=\"2\">", "<RegionList max=\"4\">"), 0},
        {"plate region without num", OnHeap(ParseXmlGetPlateDetectCfg), Replaced(kPlate, "<Region num=\"3\">", "<Region>"), 0},
        {"plate PresetId without support", OnHeap(ParseXmlGetPlateDetectCfg), Without(kPlate, " support=\"false\""), 0},
        {"plate without its texts", OnHeap(ParseXmlGetPlateDetectCfg), Without(Without(kPlate, "<Code>" + std::string(40, 'c') + "</Code>"),
                                            "<PlatePix>120</PlatePix>"),
         1},
        {"face without FaceWidthMin min", OnHeap(ParseXmlGetChnProFaceDetectCfg), Without(kFace, " min=\"20\""), 0},
        {"face without SnapSenitivity", OnHeap(ParseXmlGetChnProFaceDetectCfg), Without(kFace, "<SnapSenitivity>high</SnapSenitivity>"), 0},
        {"face without Region", OnHeap(ParseXmlGetChnProFaceDetectCfg), Without(kFace, "<Region><W>704</W></Region>"), 0},
        {"park without UsageMode support", OnHeap(ParseXmlGetChnProIllegalParkCfg), Without(kPark, " support=\"false\""), 0},
        {"park without SnapNum opt", OnHeap(ParseXmlGetChnProIllegalParkCfg), Without(kPark, " opt=\"one,two,three\""), 0},
        {"park without SecondTriggerTime min", OnHeap(ParseXmlGetChnProIllegalParkCfg), Without(kPark, " min=\"5\""), 0},
        {"park with none of its announced points", OnHeap(ParseXmlGetChnProIllegalParkCfg), Without(kPark, IntelPoints(2)), 1},
        {"park with fewer points than announced", OnHeap(ParseXmlGetChnProIllegalParkCfg),
         Replaced(kPark, IntelPoints(2), IntelPoints(1)), 0},
        {"lane without LaneList max", OnHeap(ParseXmlGetChnLaneChangCfg), Without(kLane, " max=\"8\""), 0},
        {"lane without SnapNum", OnHeap(ParseXmlGetChnLaneChangCfg), Without(kLane, "<SnapNum opt=\"one,three\">three</SnapNum>"), 0},
        {"emergency RegionList without its counts", OnHeap(ParseXmlGetChnEmergeLineSnapCfg), Without(kEmerge, "max=\"9\" num=\"2\""), 0},
        {"chn cap without num", OnHeap(ParseXmlGetChnCap), Without(kChnCap, " num=\"2\""), 0},
        {"chn cap without id", OnHeap(ParseXmlGetChnCap), Without(kChnCap, " id=\"4\""), 0},
        {"profe cap under another name", OnHeap(ParseXmlGetChnProfeIntelCap), "<GetNvrChnCapListResp><CapList><Entry><ProfeIntel result=\"ok\"/>"
                                         "</Entry></CapList></GetNvrChnCapListResp>",
         0},
        {"profe cap failed without its code", OnHeap(ParseXmlGetChnProfeIntelCap), "<GetNvrChnCapListResp><CapList><Cap><ProfeIntel result=\"fail\"/>"
                                              "</Cap></CapList></GetNvrChnCapListResp>",
         0},
    };
    for (const auto &t : atCases) {
        // A failing row does not stop the loop, so one run lists all the affected rows.
        EXPECT_EQ(t.nWant, t.fnParse(Text(t.strAnswer))) << t.pszWhat;
    }
}

TEST_F(IntelXml, PtzTrackingOptionsSupportAndCounts)
{
    TNetPtzTrackCfg t;
    // Makes an untouched four-byte field read as 0x22222222, the value the checks below look for.
    memset(&t, 0x22, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetPtzTarckCfg(Text(kPtz), &t));
    EXPECT_EQ(NET_PTZ_TRACE_MODE_AUTO | NET_PTZ_TRACE_MODE_SMART, t.dwTraceModeOpt);
    EXPECT_EQ(NET_PTZ_TRACE_MODE_SMART, t.eTraceMode);
    // Marked unsupported, yet its option mask is filled on the next line. For this element support
    // is a value of its own and does not hold back the options, unlike HightPix below.
    EXPECT_EQ(0, t.bTraceTargetSupport);
    EXPECT_EQ(NET_PTZ_TRACE_TARGET_MAN, t.dwTraceTargetOpt);
    EXPECT_EQ(NET_PTZ_TARGET_RATIO_1_2 | NET_PTZ_TARGET_RATIO_1_4, t.dwTargetRatioOpt);
    EXPECT_EQ(300, t.nTraceTimeMax);
    EXPECT_EQ(7, t.nPresetId);
    EXPECT_EQ(8, t.nPointMax); // 16 and 12 announced: the record holds 8
    EXPECT_EQ(8, t.nPointNum);
    // IntelPoints gives index 7 the Y of 80, so the first eight of the twelve points were kept in
    // their order.
    EXPECT_EQ(80, t.atPoint[7].nY);

    // a feature the recorder does not support leaves its values as the caller had them
    std::string str = kPtz;
    // The 24 characters replaced are exactly the tag name and its support attribute, and the new
    // text is padded with two spaces to the same length. The min, max and value after it stay, so
    // the parser has them at hand and must still ignore them.
    str.replace(str.find("<HightPix support=\"true\""), 24, "<HightPix support=\"no\"  ");
    memset(&t, 0x22, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetPtzTarckCfg(Text(str), &t));
    EXPECT_EQ(0, t.bHightPixSupport);
    EXPECT_EQ(0x22222222, t.nHightPix);
    EXPECT_EQ(0x22222222, t.nHightPixMax);
    // a word outside the table keeps the field and still fills the mask
    str = kPtz;
    // The search includes the angle brackets so that it hits the element's text and not the word
    // smart inside the opt attribute, which has to stay for the mask check.
    str.replace(str.find(">smart<"), 7, ">laser<");
    memset(&t, 0x22, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetPtzTarckCfg(Text(str), &t));
    EXPECT_EQ(0x22222222, t.eTraceMode);
    // The same auto and smart mask as in the first parse, here as a number: an unknown current
    // mode does not affect the list of possible modes.
    EXPECT_EQ(5, t.dwTraceModeOpt);

    // the recorder's code for the entry: nothing else is read
    memset(&t, 0x22, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetPtzTarckCfg(Text("<GetAlmCfgResp><CfgList><Cfg result=\"fail\" errcode=\"5\"/></CfgList>"
                                             "</GetAlmCfgResp>"),
                                        &t));
    // The parser returns 1 although the entry failed, so a caller has to look at nErrNo before
    // using the rest of the record.
    EXPECT_EQ(5, t.nErrNo);
    EXPECT_EQ(0x22222222, t.bEnable);
}

TEST_F(IntelXml, SceneChangeAndHumanDetectionKeepWhatTheAnswerDoesNotSay)
{
    TNetSceneChangeCfg tScene;
    memset(&tScene, 0x22, sizeof(tScene));
    // "both" is not one of the option words, so eChkType keeps its fill, while media and mag are
    // still combined into the mask 3. The answer has no Enable either, and bEnable stays as it
    // was.
    ASSERT_EQ(1, ParseXmlGetSceneChangeCfg(
                     Text(AlmAnswer("<SceneChange><ChkType opt=\"media,mag\">both</ChkType>"
                                    "<Sensi min=\"1\" max=\"9\">5</Sensi></SceneChange>")),
                     &tScene));
    EXPECT_EQ(0x22222222, tScene.eChkType);
    EXPECT_EQ(3, tScene.dwChkTypeOpt);
    EXPECT_EQ(5, tScene.nSensi);
    EXPECT_EQ(0x22222222, tScene.bEnable);

    TNetHumanDetectCfg tHuman;
    memset(&tHuman, 0x22, sizeof(tHuman));
    // With support="false" the value true is not taken over: bFrameEnableSupport becomes 0 and
    // bFrameEnable keeps its fill.
    ASSERT_EQ(1, ParseXmlGetHumanDetectCfg(
                     Text(AlmAnswer("<HumanDetect><Param max=\"4\"/><FrameEnable support=\"false\">true</FrameEnable>"
                                    "</HumanDetect>")),
                     &tHuman));
    EXPECT_EQ(0, tHuman.bFrameEnableSupport);
    EXPECT_EQ(0x22222222, tHuman.bFrameEnable);
    EXPECT_EQ(4, tHuman.nParamMax);
    // The same answer without the support attribute is refused. Support may say no, but it has to
    // be there.
    EXPECT_EQ(0, ParseXmlGetHumanDetectCfg(
                     Text(AlmAnswer("<HumanDetect><Param max=\"4\"/><FrameEnable>true</FrameEnable></HumanDetect>")),
                     &tHuman));
}

TEST_F(IntelXml, PlateRegionsAndTexts)
{
    TNetPlateDetectCfg t;
    memset(&t, 0x22, sizeof(t));
    ASSERT_EQ(1, ParseXmlGetPlateDetectCfg(Text(kPlate), &t));
    EXPECT_EQ(NET_PLATE_SPEED_FAST, t.ePlateSpeed);
    // The words constant and fast together give 3, while the element's own text selects only the
    // fast speed.
    EXPECT_EQ(3, t.dwPlateSpeedOpt);
    EXPECT_EQ(NET_PLATE_SNAP_TAIL, t.dwSnapPositionTypeOpt);
    // Of 100 characters 95 are kept and the text is terminated; otherwise the comparison would run
    // on into the bytes behind it.
    EXPECT_EQ(std::string(95, 'd'), t.szDefaultProvince);
    // The parser keeps 30 of the 40 characters. That is less than the field holds, since the
    // builder test at the end of the file gets 32 out of the same field.
    EXPECT_EQ(std::string(30, 'c'), t.szCode);
    EXPECT_EQ(0, t.bPresetIdSup);
    // Stops here on a wrong count, because the next two lines index the second region.
    ASSERT_EQ(2, t.nRegionNum);
    EXPECT_EQ(3, t.atRegion[1].nPointNum);
    // The third point of the second region, (3, 30), shows that the points of each region go to
    // that region's own array.
    EXPECT_EQ(30, t.atRegion[1].atPoint[2].nY);

    // The region list may hold more than fits, in which case the surplus is dropped, or nothing at
    // all, in which case the announced count stands. Holding some but too few regions is refused,
    // and so is a region with 2 of its 3 announced points.
    struct {
        const char *pszWhat;
        std::string strRegions;
        int nWant;
        // Also compared in refused rows: two regions announced and one held gives 0 but leaves 2
        // here, so the parser stores the count before it reads the regions.
        int nRegionNum;
    } atCases[] = {
        {"six announced, six held: four kept", "<RegionList max=\"6\" num=\"6\">" +
                                                   [] {
                                                       // Called on the spot to write six regions of one
                                                       // point each; only four of them are expected in the
                                                       // record.
                                                       std::string s;
                                                       for (int i = 0; i < 6; i++) {
                                                           s += "<Region num=\"1\">" + IntelPoints(1) + "</Region>";
                                                       }
                                                       return s;
                                                   }() +
                                                   "</RegionList>",
         1, 4},
        {"two announced, one held", "<RegionList max=\"4\" num=\"2\"><Region num=\"1\">" + IntelPoints(1) +
                                        "</Region></RegionList>",
         0, 2},
        {"two announced, none held", "<RegionList max=\"4\" num=\"2\"/>", 1, 2},
        {"points short of their count", "<RegionList max=\"4\" num=\"1\"><Region num=\"3\">" + IntelPoints(2) +
                                            "</Region></RegionList>",
         0, 1},
        {"twelve points announced: eight read", "<RegionList max=\"4\" num=\"1\"><Region num=\"12\">" + IntelPoints(12) +
                                                    "</Region></RegionList>",
         1, 1},
    };
    // Positions of the region list in kPlate. strlen is added so that the closing tag is replaced
    // along with the rest.
    const size_t nStart = kPlate.find("<RegionList");
    const size_t nEnd = kPlate.find("</RegionList>") + strlen("</RegionList>");
    for (const auto &c : atCases) {
        // Starts from an unchanged copy each time, because nStart and nEnd are only valid for
        // kPlate itself.
        std::string str = kPlate;
        str.replace(nStart, nEnd - nStart, c.strRegions);
        std::unique_ptr<TNetPlateDetectCfg> p(new TNetPlateDetectCfg());
        EXPECT_EQ(c.nWant, ParseXmlGetPlateDetectCfg(Text(str), p.get())) << c.pszWhat;
        EXPECT_EQ(c.nRegionNum, p->nRegionNum) << c.pszWhat;
        // A limit rather than an exact number, as the rows expect different counts. It matters for
        // the row with twelve points, where an unlimited count would send later readers past the
        // array.
        EXPECT_LE(p->atRegion[0].nPointNum, NET_MAX_REGION_POINT_NUM) << c.pszWhat;
    }
}

TEST_F(IntelXml, CapabilityAnswers)
{
    TNetBasicIntelCap tBasic;
    memset(&tBasic, 0x22, sizeof(tBasic));
    ASSERT_EQ(1, ParseXmlGetBasicIntelCap(Text("<capinfo><Cordon>true</Cordon><PtzTrack>TRUE</PtzTrack></capinfo>"),
                                          &tBasic));
    // Three outcomes side by side: "true" gives 1, "TRUE" gives 0, and a capability the answer
    // does not name keeps the caller's value.
    EXPECT_EQ(1u, tBasic.bCordon);
    EXPECT_EQ(0u, tBasic.bPtzTrack);
    EXPECT_EQ(0x22222222u, tBasic.bBasicIntel);
    // capinfo is accepted only as the root, not one level down.
    EXPECT_EQ(0, ParseXmlGetBasicIntelCap(Text("<other><capinfo/></other>"), &tBasic));

    TNetChnProfeIntelCap tProfe;
    memset(&tProfe, 0x22, sizeof(tProfe));
    ASSERT_EQ(1, ParseXmlGetChnProfeIntelCap(Text(kProfeCap), &tProfe));
    EXPECT_EQ(0, tProfe.nErrNo);
    EXPECT_EQ(1u, tProfe.bCarSnap);
    EXPECT_EQ(0u, tProfe.bLaneChange);
    EXPECT_EQ(0x22222222u, tProfe.bFaceDetect);
    memset(&tProfe, 0x22, sizeof(tProfe));
    // With a failed result the code 205 is stored and the parser returns 1, but CarSnap is not
    // read although it says true. Without the errcode the same kind of answer is refused, as the
    // table of missing parts shows.
    ASSERT_EQ(1, ParseXmlGetChnProfeIntelCap(Text("<GetNvrChnCapListResp><CapList><Cap><ProfeIntel result=\"fail\" "
                                                  "errcode=\"205\"><CarSnap>true</CarSnap></ProfeIntel></Cap>"
                                                  "</CapList></GetNvrChnCapListResp>"),
                                             &tProfe));
    EXPECT_EQ(205, tProfe.nErrNo);
    EXPECT_EQ(0x22222222u, tProfe.bCarSnap);

    TNetChnCapList tList;
    memset(&tList, 0x22, sizeof(tList));
    ASSERT_EQ(1, ParseXmlGetChnCap(Text(kChnCap), &tList));
    ASSERT_EQ(2, tList.nNum);
    EXPECT_EQ(4, tList.atItems[0].nAlmInNum);
    EXPECT_EQ(0u, tList.atItems[0].bMdSup); // "fail": not read though "Sup" says "true"
    EXPECT_EQ(1u, tList.atItems[0].bDevNameSup);
    // The entry called Entry was read like a Cap; only its id and contents matter here.
    EXPECT_EQ(6, tList.atItems[1].nChnId);
    EXPECT_EQ(1u, tList.atItems[1].bVidLostSup);
    // The answer has two entries, and the third slot is 0 in spite of the 0x22 fill. This parser
    // clears the whole list first, unlike the single-record parsers above that leave such fields
    // alone.
    EXPECT_EQ(0, tList.atItems[2].nChnId);

    std::string strMany = "<GetNvrChnCapListResp><CapList num=\"200\">";
    for (int i = 0; i < 200; i++) {
        // Ids start at 1, so after the cut the slot at index 127 must hold channel 128.
        strMany += "<Cap id=\"" + std::to_string(i + 1) + "\"><MD result=\"ok\"><Sup>true</Sup></MD></Cap>";
    }
    strMany += "</CapList></GetNvrChnCapListResp>";
    std::unique_ptr<TNetChnCapList> pList(new TNetChnCapList());
    ASSERT_EQ(1, ParseXmlGetChnCap(Text(strMany), pList.get()));
    EXPECT_EQ(NET_MAX_CHN_CAP_NUM, pList->nNum);
    EXPECT_EQ(128, pList->atItems[127].nChnId);
    // The num of 2 stays while the second entry is removed, so the list runs out before its count
    // and is refused.
    EXPECT_EQ(0, ParseXmlGetChnCap(Text(Without(kChnCap, "<Entry id=\"6\"><VidLost result=\"ok\"><Sup>true</Sup>"
                                                         "</VidLost></Entry>")),
                                   pList.get()));
}

TEST_F(IntelXml, ProfessionalIntelligenceAnswers)
{
    TNetChnProIllegalParkCfg tPark;
    memset(&tPark, 0x22, sizeof(tPark));
    ASSERT_EQ(1, ParseXmlGetChnProIllegalParkCfg(Text(kPark), &tPark));
    EXPECT_EQ(0, tPark.bUsageModeSupport);
    EXPECT_EQ(NET_USAGE_MODE_FIXED, tPark.eUsageMode); // set from the text whatever the support says
    EXPECT_EQ(NET_SNAP_NUM_THREE, tPark.eSnapNum);
    // one, two and three combined: 1 + 2 + 4 = 7. The lane answer further down lists only one and
    // three and gives 1 + 4 = 5.
    EXPECT_EQ(7, tPark.dwSnapNumOpt);
    EXPECT_EQ(3, tPark.nPresetId);
    EXPECT_EQ(5, tPark.nSecondTriggerTimeMin);
    // The answer has no element for this field and the parser must not clear it either.
    EXPECT_EQ(0x22222222, tPark.nReserved2);

    TNetChnLaneChangeCfg tLane;
    memset(&tLane, 0x22, sizeof(tLane));
    ASSERT_EQ(1, ParseXmlGetChnLaneChangCfg(Text(kLane), &tLane));
    EXPECT_EQ(3, tLane.nLaneNum);
    EXPECT_EQ(2, tLane.atLane[0].tLeftLine.tStartPoint.nY);
    EXPECT_EQ(3, tLane.atLane[0].tRightLine.tEndPoint.nX);
    EXPECT_EQ(NET_CAR_DIRECTION_TAIL, tLane.atLane[0].eCarDirection);
    EXPECT_EQ(11, tLane.atLane[1].tLeftLine.tStartPoint.nX);
    EXPECT_EQ(0x22222222, tLane.atLane[1].tRightLine.tStartPoint.nX); // the second lane has no right line
    EXPECT_EQ(NET_CAR_DIRECTION_HEAD, tLane.atLane[1].eCarDirection);
    EXPECT_EQ(33, tLane.atLane[2].tRightLine.tStartPoint.nY);
    // "sideways" is not a known direction, so the field keeps its fill and the lane is still
    // accepted.
    EXPECT_EQ(0x22222222, tLane.atLane[2].eCarDirection);
    EXPECT_EQ(9, tLane.tMove.tEndPoint.nX);
    // The answer holds a Move line but no up line; a line that is absent leaves its points as the
    // caller had them.
    EXPECT_EQ(0x22222222, tLane.tUpLine.tStartPoint.nX);
    EXPECT_EQ(NET_SNAP_NUM_THREE, tLane.eSnapNum);
    EXPECT_EQ(5, tLane.dwSnapNumOpt);

    // Twelve lanes with nothing but a direction: both LeftLine and RightLine may be absent from a
    // lane.
    std::string strTwelve = "<GetProfeIntelCfgResp><LaneChange><LaneList max=\"12\" num=\"12\">";
    for (int i = 0; i < 12; i++) {
        strTwelve += "<Lane><CarDirection>head</CarDirection></Lane>";
    }
    strTwelve += "</LaneList><SnapNum opt=\"one\">one</SnapNum></LaneChange></GetProfeIntelCfgResp>";
    memset(&tLane, 0x22, sizeof(tLane));
    ASSERT_EQ(1, ParseXmlGetChnLaneChangCfg(Text(strTwelve), &tLane));
    EXPECT_EQ(8, tLane.nLaneNum);
    // The announced max of 12 is lowered together with the count, so nLaneMax never exceeds
    // nLaneNum's limit of 8 here.
    EXPECT_EQ(8, tLane.nLaneMax);
    EXPECT_EQ(NET_CAR_DIRECTION_HEAD, tLane.atLane[7].eCarDirection);
    // The ninth lane in the answer says head, but the slot after the eighth keeps its fill: the
    // surplus lanes are not stored.
    EXPECT_EQ(0x22222222, tLane.atLane[8].eCarDirection);
    // lanes that run out before their count
    EXPECT_EQ(0, ParseXmlGetChnLaneChangCfg(Text(Without(kLane, "<Lane><RightLine><StartPoint><Y>33</Y></StartPoint>"
                                                                "</RightLine><CarDirection>sideways</CarDirection>"
                                                                "</Lane>")),
                                            &tLane));

    TNetChnEmergeLineSnapCfg tEmerge;
    memset(&tEmerge, 0x22, sizeof(tEmerge));
    ASSERT_EQ(1, ParseXmlGetChnEmergeLineSnapCfg(Text(kEmerge), &tEmerge));
    // Announced as 9 and lowered to 4, while the count of 2 is within the limit and stays.
    EXPECT_EQ(4, tEmerge.nRegionMax);
    EXPECT_EQ(2, tEmerge.nRegionNum);
    EXPECT_EQ(20, tEmerge.atRegion[0].atPoint[1].nY);
    EXPECT_EQ(1, tEmerge.atRegion[1].nPointNum);
    EXPECT_EQ(1920, tEmerge.nVgaWidth);
    // no region held: the snap count is still read
    memset(&tEmerge, 0x22, sizeof(tEmerge));
    ASSERT_EQ(1, ParseXmlGetChnEmergeLineSnapCfg(
                     Text(ProAnswer("<EmergeLineSnap><RegionList max=\"4\" num=\"2\"/><SnapNum opt=\"two\">two"
                                    "</SnapNum></EmergeLineSnap>")),
                     &tEmerge));
    EXPECT_EQ(NET_SNAP_NUM_TWO, tEmerge.eSnapNum);
}

TEST_F(IntelXml, BuildersRefuseCountsAboveTheArraysAndCutUnterminatedTexts)
{
    std::vector<char> vBuf(MEMTYPE_8K);
    TNetChnLaneChangeCfg tLane;
    memset(&tLane, 0, sizeof(tLane));
    // One lane more than the array holds. The builder has to return 0 instead of reading past
    // atLane.
    tLane.nLaneNum = NET_MAX_LANE_NUM + 1;
    EXPECT_EQ(0, BuildXmlSetChnLaneChangCfg(kBlock, vBuf.data(), MEMTYPE_8K, 1, &tLane));
    TNetChnEmergeLineSnapCfg tEmerge;
    memset(&tEmerge, 0, sizeof(tEmerge));
    tEmerge.nRegionNum = 1;
    // The region count of 1 is valid, so it is the inner count that is refused: 9 points in a
    // region whose array holds 8.
    tEmerge.atRegion[0].nPointNum = 9;
    EXPECT_EQ(0, BuildXmlSetChnEmergeLineSnapCfg(kBlock, vBuf.data(), MEMTYPE_8K, 1, &tEmerge));
    TNetPeopleGatherCfg tGather;
    memset(&tGather, 0, sizeof(tGather));
    tGather.nPointNum = 9;
    EXPECT_EQ(0, BuildXmlSetPeopleGatherCfg(kBlock, vBuf.data(), MEMTYPE_4K, 1, &tGather));

    TNetChnCapQuery tQuery;
    // Leaves szNvrChnIds without a terminator. As the fill begins at the record's address, it
    // depends on that array coming first. The expected 512 fives show that the builder stops at
    // the end of the field.
    memset(&tQuery, '5', sizeof(tQuery.szNvrChnIds));
    tQuery.bHw = 0;
    tQuery.bMD = tQuery.bVidLost = tQuery.bOSD = tQuery.bDevName = tQuery.bUpgrade = tQuery.bOverlayArea = 0;
    const TMsg tMsg = Build(MEMTYPE_40K, [&](char *p, int n) {
        return BuildXmlGetChnCap(kBlock, p, n, &tQuery);
    });
    ASSERT_EQ(1, tMsg.nRet);
    // Switches that are off are still written, as false, so the request names all seven of them in
    // a fixed order.
    EXPECT_EQ("<GetNvrChnCapListReq>\n\t<NvrChnIDs>" + std::string(512, '5') +
                  "</NvrChnIDs>\n\t<NeedMask>\n\t\t<Hw>false</Hw>\n\t\t<MD>false</MD>\n\t\t<VidLost>false</VidLost>\n"
                  "\t\t<OSD>false</OSD>\n\t\t<DevName>false</DevName>\n\t\t<Upgrade>false</Upgrade>\n"
                  "\t\t<OverlayArea>false</OverlayArea>\n\t</NeedMask>\n</GetNvrChnCapListReq>\n",
              tMsg.Request());
    // a plate record whose texts fill their fields: cut at the field
    TNetPlateDetectCfg tPlate;
    // The fill reaches the numbers too, so the region count would be far above the array and the
    // build refused; that is why nRegionNum is set to 0 next.
    memset(&tPlate, 'q', sizeof(tPlate));
    tPlate.nRegionNum = 0;
    const TMsg tPlateMsg = Build(MEMTYPE_4K, [&](char *p, int n) {
        return BuildXmlSetPlateDetectCfg(kBlock, p, n, 1, &tPlate);
    });
    ASSERT_EQ(1, tPlateMsg.nRet);
    // Exactly 32 characters between the tags: the builder ended the text at the field's size, not
    // at a terminator.
    EXPECT_NE(std::string::npos, tPlateMsg.Request().find("<Code>" + std::string(32, 'q') + "</Code>"));
    // The numeric and enum fields hold fill bytes as well, and even then the document has to
    // remain well-formed.
    EXPECT_TRUE(WellFormed(tPlateMsg.Body()));
}

} // namespace
