// The detection-algorithm parsers on their own: counted lists held to their
// arrays (records on the heap, so the sanitizer build sees any write past
// them), words matched whole, required elements, texts cut to their fields,
// and the defaults with the person schedule and linkage read from their own
// places.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/analysis/detectalgxml.h"
#include "apixmltest.h"

namespace {

// Checks the parsers by building answer text from small helpers, parsing it into a heap record and
// comparing return value and fields. The builders take the announced count apart from the number
// of elements they write, so the two can disagree. Records are filled beforehand with marker
// values such as 99, 77 or 0x5A bytes, which shows whether a field was written or left as the
// caller had it.
class DetectAlgXml : public ApiXmlTest {
};

// nNum goes into the num attribute and nItems decides how many DevParam elements follow. Item i
// gets channel i + 1 and the address ending in i % 250, which keeps the last part of the address
// within 0 to 249.
std::string DevParams(int nNum, int nItems, const std::string &strAlias = "cam")
{
    std::string str = "<GetIntellChnListResp><DevParamList num=\"" + std::to_string(nNum) + "\">";
    for (int i = 0; i < nItems; i++) {
        str += "<DevParam><NormalAdd>true</NormalAdd><IpAddr>10.0.0." + std::to_string(i % 250) +
               "</IpAddr><ChnInfo><ChnID>" + std::to_string(i + 1) + "</ChnID><DevId>7</DevId><DevSrcID>2</DevSrcID>"
               "<ChnAlias>" + strAlias + "</ChnAlias></ChnInfo><Status>false</Status></DevParam>";
    }
    return str + "</DevParamList></GetIntellChnListResp>";
}

TEST_F(DetectAlgXml, ChannelListsAreHeldToTheirArrayAndClaimOnlyWhatIsThere)
{
    struct TCase {
        std::string strAnswer;
        bool bOk;
        s32 nNum;
    };
    // The announced count is cut to 128 and stored before the items are read, so a refused answer
    // can still leave its count: 3 announced with 2 present is refused with nNum 3. An empty list
    // is the exception and gives 0 with success. Without the list or its num attribute the
    // caller's 99 stays.
    const TCase aCases[] = {
        {DevParams(200, 200), true, 128},
        {DevParams(3, 2), false, 3},
        {DevParams(3, 5), true, 3},
        {DevParams(2, 0), true, 0},   // announced, none there
        {DevParams(-4, 2), true, 0},  // a negative count reads nothing
        {"<GetIntellChnListResp><DevParamList><DevParam/></DevParamList></GetIntellChnListResp>", false, 99},
        {"<GetIntellChnListResp/>", false, 99},
        {"<GetIntellChnListResp><DevParamList num=\"1\"><DevParam><ChnInfo><ChnID>1</ChnID></ChnInfo></DevParam>"
         "</DevParamList></GetIntellChnListResp>",
         false, 1},
    };
    for (const TCase &t : aCases) {
        SCOPED_TRACE(t.strAnswer.substr(0, 80));
        std::unique_ptr<TNetIntellChnList> p(new TNetIntellChnList);
        memset(p.get(), 0, sizeof(*p));
        // 99 is a count that no case would produce by itself, so finding it afterwards means the
        // parser stopped before storing a count.
        p->nNum = 99;
        EXPECT_EQ(t.bOk, ParseXmlGetIntellChnList(Text(t.strAnswer), p.get()) != 0);
        EXPECT_EQ(t.nNum, p->nNum);
    }
    std::unique_ptr<TNetIntellChnList> p(new TNetIntellChnList);
    memset(p.get(), 0, sizeof(*p));
    ASSERT_TRUE(ParseXmlGetIntellChnList(Text(DevParams(200, 200)), p.get()));
    const TNetIntellChnInfo &tLast = p->atIntellChn[127];
    EXPECT_EQ(128, tLast.nChnId);
    EXPECT_EQ(7, tLast.nDevId);
    EXPECT_EQ(2, tLast.nDevSrcId);
    EXPECT_EQ(1u, tLast.bNormalAdd);
    EXPECT_EQ(0u, tLast.bStatus);
    EXPECT_STREQ("10.0.0.127", tLast.szIpAddr);
}

TEST_F(DetectAlgXml, OverLongTextsAreCutToTheirFields)
{
    // With the caller on UTF-8 the alias is compared byte for byte, so this half tests the cut
    // alone.
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    std::string strAnswer = DevParams(1, 1, std::string(200, 'a'));
    const std::string strIp(50, '9');
    strAnswer.replace(strAnswer.find("10.0.0.0"), 8, strIp);
    std::unique_ptr<TNetIntellChnList> p(new TNetIntellChnList);
    // The 0x5A fill leaves no zero byte behind, so the parser has to write the terminators. A
    // missing one would show up as extra 'Z' characters in the comparisons below.
    memset(p.get(), 0x5A, sizeof(*p));
    ASSERT_TRUE(ParseXmlGetIntellChnList(Text(strAnswer), p.get()));
    EXPECT_EQ(std::string(96, 'a'), p->atIntellChn[0].szChnAlias);
    EXPECT_EQ(std::string(32, '9'), p->atIntellChn[0].szIpAddr);

    // A GBK caller gets the alias converted, cut on a character.
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    std::string strWide;
    // 60 characters are 180 bytes in UTF-8 and 120 in GBK, so the alias is too long in either
    // encoding.
    for (int i = 0; i < 60; i++) {
        strWide += "\xe4\xb8\xad";  // one CJK character, two bytes in GBK
    }
    ASSERT_TRUE(ParseXmlGetIntellChnList(Text(DevParams(1, 1, strWide)), p.get()));
    // 96 bytes of GBK are 48 whole characters. Cutting the UTF-8 text to 96 bytes first would
    // leave 32 characters, or 64 bytes of GBK, so the expected length also pins the order:
    // convert, then cut.
    EXPECT_EQ(Gbk(strWide).substr(0, 96), p->atIntellChn[0].szChnAlias);
}

// The announced and the written number of algorithms are separate here too. Channel id, Enable and
// DetectMode are fixed and valid, so a case built with this helper can go wrong only by its counts
// or its type word.
std::string AiChn(int nNum, int nItems, const char *pszType = "car")
{
    std::string str = "<AiChn chnid=\"5\" num=\"" + std::to_string(nNum) + "\">";
    for (int i = 0; i < nItems; i++) {
        str += std::string("<DetectAlgParam><Enable>true</Enable><AlgType>") + pszType +
               "</AlgType><DetectMode>remote</DetectMode></DetectAlgParam>";
    }
    return str + "</AiChn>";
}

// The outer count is passed as text and is independent of how many AiChn elements strChns holds.
std::string AlgList(const std::string &strChns, const char *pszNum = "1")
{
    return std::string("<GetDetectChnAlgListResp><DetectChnAlgList num=\"") + pszNum + "\">" + strChns +
           "</DetectChnAlgList></GetDetectChnAlgListResp>";
}

TEST_F(DetectAlgXml, AlgorithmListsAreHeldPerChannelAndWordsMatchWhole)
{
    struct TCase {
        std::string strAnswer;
        bool bOk;
        s32 nNum;
        s32 nAlgNum;
        u32 dwAlgType;
    };
    // Both levels clip: 6 algorithms are held to 4, and 200 announced channels to 128. The last
    // case has AlgType but lacks Enable and DetectMode; it is refused with the type still 77, so a
    // valid word is not stored from an incomplete DetectAlgParam.
    const TCase aCases[] = {
        {AlgList(AiChn(6, 6)), true, 1, 4, ALGTYPE_CAR},
        {AlgList(AiChn(2, 2, "Face")), true, 1, 2, 77},  // no word: the caller's value stays
        {AlgList(AiChn(2, 0)), true, 1, 0, 77},           // an AiChn without algorithms
        {AlgList(AiChn(3, 2)), false, 1, 3, ALGTYPE_CAR},
        {AlgList("<AiChn chnid=\"5\"><DetectAlgParam/></AiChn>"), false, 1, 77, 77},
        {AlgList("<AiChn num=\"1\"/>"), false, 1, 77, 77},
        {AlgList(AiChn(1, 1), "200"), false, 128, 1, ALGTYPE_CAR},  // 200 announced, one there
        {"<GetDetectChnAlgListResp><DetectChnAlgList>" + AiChn(1, 1) + "</DetectChnAlgList></GetDetectChnAlgListResp>",
         false, 77, 77, 77},
        {AlgList("<AiChn chnid=\"5\" num=\"1\"><DetectAlgParam><AlgType>car</AlgType></DetectAlgParam></AiChn>"), false,
         1, 1, 77},
    };
    for (const TCase &t : aCases) {
        SCOPED_TRACE(t.strAnswer);
        std::unique_ptr<TNetAipDetectChnAlgList> p(new TNetAipDetectChnAlgList);
        memset(p.get(), 0, sizeof(*p));
        p->nNum = 77;
        p->atAiChn[0].nAlgNum = 77;
        // 77 is planted at all three levels (channel count, algorithm count, type). The level at
        // which 77 survives tells how far the parser got before it stopped.
        p->atAiChn[0].atDetectAlg[0].eAlgType = static_cast<ENetDetectAlgType>(77);
        EXPECT_EQ(t.bOk, ParseXmlGetDetectChnAlgList(Text(t.strAnswer), p.get()) != 0);
        EXPECT_EQ(t.nNum, p->nNum);
        EXPECT_EQ(t.nAlgNum, p->atAiChn[0].nAlgNum);
        EXPECT_EQ(t.dwAlgType, static_cast<u32>(p->atAiChn[0].atDetectAlg[0].eAlgType));
    }
}

// The tests cut and replace pieces of this string by their exact text, so edits here must be
// carried over to the Without and find calls below. Element names and words must keep the spelling
// the parser matches.
const char kParamSet[] =
    "<ParamSet><Enable>true</Enable><AlgType>car</AlgType><DetectMode>remote</DetectMode>"
    "<EngineName>car_v2</EngineName><RectRegion><StartX>1</StartX><StartY>2</StartY><Width>300</Width>"
    "<Height>400</Height></RectRegion><Sensitivity>55</Sensitivity><RmRepeatMode>first_ok</RmRepeatMode>"
    "<OnlyDetectPic>true</OnlyDetectPic><DetectInterval>9</DetectInterval><SnapPicQuailty>midium</SnapPicQuailty>"
    "<CarDefProvince>ZJ</CarDefProvince><ReplaceScore>70</ReplaceScore></ParamSet>";
// The second Upload has no Enable on purpose: the parameter test presets that field to 5 and
// expects it to survive.
const char kProcess[] =
    "<ProcessParam><AlgType>car</AlgType><UploadList num=\"2\"><Upload><Type>ftp</Type><Enable>true</Enable>"
    "<Mode>small_gps</Mode></Upload><Upload><Type>pad</Type><Mode>body</Mode></Upload></UploadList>"
    "<NotUseMobileNet>true</NotUseMobileNet></ProcessParam>";

// Either part may be passed empty to leave out the whole ParamSet or ProcessParam.
std::string ParamAnswer(std::string strSet, std::string strProcess)
{
    return "<GetChnDetectAlgParamResp>" + strSet + strProcess + "</GetChnDetectAlgParamResp>";
}

// Removes the first occurrence only and returns the text unchanged when nothing matches. A cut
// that misses makes a case expecting refusal fail, but a case expecting success would still pass,
// so check the search text there by hand.
std::string Without(std::string str, const std::string &strCut)
{
    const size_t n = str.find(strCut);
    return n == std::string::npos ? str : str.erase(n, strCut.size());
}

TEST_F(DetectAlgXml, ParameterBodyReadsEveryFieldAndNeedsItsRequiredElements)
{
    std::unique_ptr<TNetDetectAlgParam> p(new TNetDetectAlgParam);
    memset(p.get(), 0, sizeof(*p));
    p->atUpload[1].bEnable = 5;  // no Enable: kept
    ASSERT_TRUE(ParseXmlGetChnDetectAlgParam(Text(ParamAnswer(kParamSet, kProcess)), p.get()));
    EXPECT_EQ(1u, p->bEnable);
    EXPECT_EQ(ALGTYPE_CAR, p->eAlgType);
    EXPECT_EQ(static_cast<u32>(DETECTMODE_REMOTE), p->eDetectMode);
    EXPECT_STREQ("car_v2", p->szEngineName);
    EXPECT_EQ(1, p->tRectRegion.nX);
    EXPECT_EQ(400, p->tRectRegion.nHeight);
    EXPECT_EQ(55, p->nSensitivity);
    EXPECT_EQ(static_cast<u32>(RMREPEAT_FIRST_OK), p->eRmRepeatMode);
    EXPECT_EQ(1u, p->bOnlyDetectPic);
    EXPECT_EQ(9, p->nDetectInterval);
    EXPECT_EQ(static_cast<u32>(SNAPQUALITY_MIDIUM), p->eSnapPicQuality);
    EXPECT_STREQ("ZJ", p->szCarDefProvince);
    EXPECT_EQ(70, p->nReplaceScore);
    EXPECT_EQ(ALGTYPE_CAR, p->eProcessAlgType);
    // This has to be an ASSERT, since the lines below read upload entries that are meaningful only
    // if two were parsed.
    ASSERT_EQ(2, p->nUploadNum);
    EXPECT_EQ(UPLOADTYPE_FTP, p->atUpload[0].eType);
    // In this list Type names the destination and Mode the kind of picture. The linkage upload
    // lists use Mode for the destination instead.
    EXPECT_EQ(static_cast<u32>(UPLOADPIC_SMALL_GPS), p->atUpload[0].dwPicType);
    EXPECT_EQ(5u, p->atUpload[1].bEnable);
    EXPECT_EQ(1u, p->bNotUseMobileNet);

    struct TCase {
        std::string strAnswer;
        bool bOk;
    };
    // AlgType, DetectMode, RmRepeatMode, both bodies, the upload's Type and the list's num are
    // required; SnapPicQuailty and NotUseMobileNet may be absent. The cut for num includes its
    // leading space, which leaves a plain UploadList tag.
    const TCase aCases[] = {
        {ParamAnswer(Without(kParamSet, "<AlgType>car</AlgType>"), kProcess), false},
        {ParamAnswer(Without(kParamSet, "<DetectMode>remote</DetectMode>"), kProcess), false},
        {ParamAnswer(Without(kParamSet, "<RmRepeatMode>first_ok</RmRepeatMode>"), kProcess), false},
        {ParamAnswer(Without(kParamSet, "<SnapPicQuailty>midium</SnapPicQuailty>"), kProcess), true},
        {ParamAnswer(kParamSet, ""), false},
        {ParamAnswer("", kProcess), false},
        {ParamAnswer(kParamSet, Without(kProcess, "<Type>ftp</Type>")), false},
        {ParamAnswer(kParamSet, Without(kProcess, " num=\"2\"")), false},
        {ParamAnswer(kParamSet, Without(kProcess, "<NotUseMobileNet>true</NotUseMobileNet>")), true},
    };
    for (const TCase &t : aCases) {
        SCOPED_TRACE(t.strAnswer);
        std::unique_ptr<TNetDetectAlgParam> pOne(new TNetDetectAlgParam);
        memset(pOne.get(), 0, sizeof(*pOne));
        EXPECT_EQ(t.bOk, ParseXmlGetChnDetectAlgParam(Text(t.strAnswer), pOne.get()) != 0);
    }

    // Without CarDefProvince the text is emptied; a long one is cut to 48 bytes.
    memset(p.get(), 'x', sizeof(*p));
    ASSERT_TRUE(ParseXmlGetChnDetectAlgParam(
        Text(ParamAnswer(Without(kParamSet, "<CarDefProvince>ZJ</CarDefProvince>"), kProcess)), p.get()));
    EXPECT_STREQ("", p->szCarDefProvince);
    std::string strLong = kParamSet;
    // Searching with the angle brackets pins the match to the element's text; the + 1 steps over
    // the '>' and the 2 replaces just "ZJ".
    strLong.replace(strLong.find(">ZJ<") + 1, 2, std::string(100, 'P'));
    ASSERT_TRUE(ParseXmlGetChnDetectAlgParam(Text(ParamAnswer(strLong, kProcess)), p.get()));
    EXPECT_EQ(std::string(48, 'P'), p->szCarDefProvince);
}

// strExtra lands inside the section, after ProcessParam, which is where the person section carries
// its schedule and linkage.
std::string Section(const char *pszName, const std::string &strExtra = "")
{
    return std::string("<") + pszName + ">" + kParamSet + kProcess + strExtra + "</" + pszName + ">";
}

// In the defaults the upload list and the alarm sound sit inside Regular, while OutList, Rec, Snap
// and PtzList follow beside it. The empty VGA must not set a flag.
const char kRegular[] =
    "<Regular><AudAlm>true</AudAlm><HDMI>1,2</HDMI><VGA></VGA><UploadList num=\"1\"><Upload><Enable>true</Enable>"
    "<Mode>pubsec2</Mode><PicMode>all</PicMode><PicType>small</PicType></Upload></UploadList>"
    "<AlarmSound><Beep>true</Beep><SoundSelect>tts</SoundSelect><Text>hi</Text></AlarmSound></Regular>";
const char kPersonLists[] = "<OutList><Out id=\"2\">gate</Out></OutList><Rec>1,2</Rec><Snap>3</Snap>"
                            "<PtzList><Ptz id=\"4\"><Type>cruise</Type><Num>6</Num></Ptz></PtzList>";
const char kSchedule[] =
    "<TimeList num=\"1\"><Time num=\"1\" week=\"Sun\"><Seg><Beg>08:30:15</Beg><End>23:59:59</End></Seg></Time>"
    "</TimeList>";

std::string Defaults(const std::string &strSections)
{
    return "<GetChnDetectAlgDefParamResp>" + strSections + "</GetChnDetectAlgDefParamResp>";
}

// A record whose every byte is 0x5A, the person linkage as an earlier call left it.
std::unique_ptr<TNetChnDetectAlgDefParam> StaleDefaults()
{
    // The raw fill would leave huge counts in the linkage, so the person record gets small
    // plausible ones. The mail and OSD flags are set because kRegular names neither, so a mask
    // that was merely added to would still show them.
    std::unique_ptr<TNetChnDetectAlgDefParam> p(new TNetChnDetectAlgDefParam);
    memset(p.get(), 0x5A, sizeof(*p));
    TNetDetectLinkMode &t = p->atDefParam[NET_DETECT_DEF_PERSON].tLinkMode;
    t.nOutNum = 3;
    t.nPtzNum = 3;
    t.nUploadNum = 2;
    t.dwLinkMask = LINK_MAIL | LINK_OSD;
    return p;
}

TEST_F(DetectAlgXml, DefaultsFillTheSectionsTheAnswerNames)
{
    std::unique_ptr<TNetChnDetectAlgDefParam> p = StaleDefaults();
    ASSERT_TRUE(ParseXmlGetChnDetectAlgDefParam(Text(Defaults(Section("Car"))), p.get()));
    EXPECT_STREQ("ZJ", p->atDefParam[NET_DETECT_DEF_CAR].tParam.szCarDefProvince);
    EXPECT_EQ(70, p->atDefParam[NET_DETECT_DEF_CAR].tParam.nReplaceScore);
    // Sections the answer does not name keep their fill, and so does the car's own schedule,
    // because its section has no TimeList.
    EXPECT_EQ(0x5A5A5A5A, p->atDefParam[NET_DETECT_DEF_FACE].tParam.nSensitivity);
    EXPECT_EQ(0x5A5A5A5A, p->atDefParam[NET_DETECT_DEF_PERSON].tParam.nSensitivity);
    EXPECT_EQ(0x5A5A5A5A, p->atDefParam[NET_DETECT_DEF_CAR].tTimeList.nNum);

    // Face and person leave the plate fields alone; the person section has its schedule and linkage.
    p = StaleDefaults();
    ASSERT_TRUE(ParseXmlGetChnDetectAlgDefParam(
        Text(Defaults(Section("Face") + Section("Person", std::string(kSchedule) + kRegular + kPersonLists))),
        p.get()));
    EXPECT_EQ(55, p->atDefParam[NET_DETECT_DEF_FACE].tParam.nSensitivity);
    // kParamSet contains a ReplaceScore of 70 in these sections as well, yet only the car section
    // takes it.
    EXPECT_EQ(0x5A5A5A5A, p->atDefParam[NET_DETECT_DEF_FACE].tParam.nReplaceScore);
    EXPECT_EQ(0x5A5A5A5A, p->atDefParam[NET_DETECT_DEF_PERSON].tParam.nReplaceScore);
    EXPECT_EQ(0x5A5A5A5A, p->atDefParam[NET_DETECT_DEF_FACE].tTimeList.nNum);
    const TNetDetectAlgDefParam &tPerson = p->atDefParam[NET_DETECT_DEF_PERSON];
    ASSERT_EQ(1, tPerson.tTimeList.nNum);
    EXPECT_EQ(NET_WEEKDAY_SUN, tPerson.tTimeList.atDayTime[0].nWeekDay);
    EXPECT_EQ(8u * 3600 + 30 * 60 + 15, tPerson.tTimeList.atDayTime[0].atSeg[0].dwBeg);
    const TNetDetectLinkMode &tLink = tPerson.tLinkMode;
    // "1,2" sets both HDMI bits and the empty VGA sets none. Exact equality also proves that the
    // stale mail and OSD bits are gone.
    EXPECT_EQ(static_cast<u32>(LINK_AUDALM | LINK_HDMI1 | LINK_HDMI2), tLink.dwLinkMask);
    EXPECT_EQ(0x5A5A5A5A, tLink.nIndex);
    ASSERT_EQ(1, tLink.nUploadNum);
    EXPECT_EQ(UPLOADTYPE_PUBSEC2, tLink.atUpload[0].eType);
    ASSERT_EQ(1, tLink.nOutNum);
    EXPECT_STREQ("gate", tLink.atOut[0].szName);
    EXPECT_STREQ("1,2", tLink.szRec);
    ASSERT_EQ(1, tLink.nPtzNum);
    EXPECT_EQ(LINKPTZ_CRUISE, tLink.atPtz[0].eType);
    EXPECT_EQ(SOUNDSELECT_TTS, tLink.eSoundSelect);
    EXPECT_STREQ("hi", tLink.szText);

    struct TCase {
        std::string strAnswer;
        bool bOk;
    };
    std::string strBadTime = kSchedule;
    strBadTime.replace(strBadTime.find("08:30:15"), 8, "0830");
    // A section may be missing altogether, even all of them, but one that is named must be
    // complete: a Car without ProcessParam is refused. A TimeList announcing one day with none
    // there is refused too, unlike an empty channel list.
    const TCase aCases[] = {
        {Defaults(Section("Person", kSchedule)), true},  // no Regular: the schedule alone
        {Defaults(Section("Person", std::string(kRegular) + "<OutList/>")), false},  // Regular without PtzList
        {Defaults(Section("Person", strBadTime)), false},
        {Defaults(Section("Person", "<TimeList num=\"1\"/>")), false},
        {Defaults("<Car>" + std::string(kParamSet) + "</Car>"), false},
        {Defaults(""), true},
        {"<Other/>", false},
    };
    for (const TCase &t : aCases) {
        SCOPED_TRACE(t.strAnswer);
        std::unique_ptr<TNetChnDetectAlgDefParam> pOne = StaleDefaults();
        EXPECT_EQ(t.bOk, ParseXmlGetChnDetectAlgDefParam(Text(t.strAnswer), pOne.get()) != 0);
        // Checked after refusals as well: whatever the result, the caller must be able to loop
        // over nOutNum without leaving the array.
        EXPECT_LE(pOne->atDefParam[NET_DETECT_DEF_PERSON].tLinkMode.nOutNum, NET_MAX_LINK_OUT_NUM);
    }
}

}  // namespace
