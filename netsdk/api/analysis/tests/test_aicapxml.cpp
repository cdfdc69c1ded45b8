// The capability queries on their own: the requests' exact bytes and limits,
// the 13-step processing reader, the upload lists, searches and libraries,
// and a table of malformed answers.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/analysis/aicapxml.h"
#include "core/memory/memmgr.h"

namespace {

const char kAuthT[] = "<authenticationinfo type=\"7.0\"><username>admin</username></authenticationinfo>";

// Runs a builder on a heap buffer of exactly nLen bytes and turns the outcome into one string, so
// success and failure can be compared with the same kind of check. Lambdas without captures
// convert to the function pointer; one that captures would not compile here.
std::string Built(int (*pfnBuild)(char *, int), int nLen)
{
    // The buffer is filled with a byte other than zero, so the terminator has to come from the
    // builder. Reading v.data() as a string after a success depends on that.
    std::vector<char> v(static_cast<size_t>(nLen), 'x');
    return pfnBuild(v.data(), nLen) ? std::string(v.data()) : std::string("<failed>");
}

// Cuts after the first blank line, which ends the HTTP header; the 4 is the length of the two CRLF
// pairs. Text without a blank line comes back whole, so a failed build still shows its marker in
// the assertion output.
std::string BodyOf(const std::string &strMsg)
{
    const size_t n = strMsg.find("\r\n\r\n");
    return n == std::string::npos ? strMsg : strMsg.substr(n + 4);
}

// The parsers take a writable char pointer, so the text is copied into a buffer of its own first.
// That buffer is gone on return, so what a test reads from the record afterwards must have been
// stored in the record itself.
template <class TRec>
int ParseInto(int (*pfnParse)(char *, TRec *), const std::string &strXml, TRec *ptRec)
{
    std::vector<char> v(strXml.begin(), strXml.end());
    // Copying from begin to end leaves the string's terminator behind, so it is added here. For
    // empty text this also gives the vector its single byte, and the parser gets a valid empty
    // string.
    v.push_back('\0');
    return pfnParse(v.data(), ptRec);
}

// A processing group with every required element; pszPatch replaces the named part.
struct TProcessParts {
    // There is no entry for persons, so that count in the record shows whether the parser clears
    // the counts before it reads the list.
    std::string strMax = "<AlgSupMaxNumList num=\"2\"><AlgSupMaxNum><Type>car</Type><MaxNum>4</MaxNum></AlgSupMaxNum>"
                         "<Other><Type>face</Type><MaxNum>6</MaxNum></Other></AlgSupMaxNumList>";
    // With FixChnDetect false the kinds come from DetectType. With true the parser wants a
    // ChnDetectList instead, and a DetectType beside it does not replace the list, so this one
    // part switches between two branches.
    std::string strDetect = "<FixChnDetect>false</FixChnDetect><DetectType>face,person</DetectType>";
    std::string strModes = "<DetectMode>local</DetectMode><RmRepeatMode>first_ok</RmRepeatMode>";
    // The types and kinds named here lay out the upload slots of the record: two for face, one for
    // car. The mode list that follows is matched against these slots, so the two parts have to be
    // changed together.
    std::string strTypes = "<UploadTypeList num=\"2\"><AlgType type=\"face\"><UploadType>ftp,pad</UploadType></AlgType>"
                           "<AlgType type=\"car\"><UploadType>pubsec2</UploadType></AlgType></UploadTypeList>";
    // Car has an upload kind above but no modes here. The parser accepts that and leaves the modes
    // of the car slot at 0. The num on the AlgType element is required too: without it the answer
    // fails.
    std::string strUpModes = "<UploadModeList num=\"1\"><AlgType type=\"face\" num=\"2\">"
                             "<UploadType type=\"pad\"><UploadMode>all,small</UploadMode></UploadType>"
                             "<UploadType type=\"pubsec1,ftp\"><UploadMode>small_gps,background</UploadMode></UploadType>"
                             "</AlgType></UploadModeList>";
    std::string strCompare = "<CompareMode>white</CompareMode>";
    // The max attribute is written before min, while the test expects 10 as the minimum width and
    // 100 as the maximum. Reading the attributes by position would swap them.
    std::string strArea = "<DetectArea><Sup>true</Sup><Width max=\"100\" min=\"10\"/><Height max=\"50\" min=\"5\"/>"
                          "</DetectArea>";
    std::string strRanges = "<DetectSensitivity max=\"9\" min=\"1\"/><Similarity max=\"99\" min=\"60\"/>"
                            "<DetectIntervalType>car</DetectIntervalType><DetectInterval max=\"30\" min=\"2\"/>";
    // AlarmDedupIntervalSup holds a compare-mode word, not true or false: "white" must give the
    // same bit as it does in CompareMode.
    std::string strDedup = "<SimCard>true</SimCard><AlarmDedupIntervalSup>white</AlarmDedupIntervalSup>"
                           "<AlarmDedupInterval max=\"600\" min=\"0\"/>";
    std::string strOptional = "<SnapPicQuailtySup>true</SnapPicQuailtySup><AlarmLinkUploadType>face_background"
                              "</AlarmLinkUploadType>";
    // The num of 5 is larger than the two entries, yet the answer is accepted with a count of 2,
    // while num 2 with a single entry fails in the malformed table. Both results fit a count that
    // is cut to two before the entries are walked.
    std::string strLink = "<AlarmLinkUploadTypeList num=\"5\"><CompareMode type=\"blackwhite\"><UploadMode>body"
                          "</UploadMode></CompareMode><CompareMode type=\"black\"><UploadMode>,all</UploadMode>"
                          "</CompareMode></AlarmLinkUploadTypeList>";

    // Joins the parts in one fixed order. An emptied part simply drops its elements, and the rest
    // of the document stays well formed. CompareRuleNum is fixed here, and no element for the
    // compare channel count is written, which the "absent: kept" check relies on.
    std::string Doc() const
    {
        return "<?xml version=\"1.0\"?><GetNvrAisCapResp><Process>" + strMax + strDetect +
               "<CompareRuleNum>3</CompareRuleNum>" + strModes + strTypes + strUpModes + strCompare + strArea +
               strRanges + strDedup + strOptional + strLink + "</Process></GetNvrAisCapResp>";
    }
};

// A count of zero or less gives an empty string.
std::string RepeatCap(const std::string &str, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        s += str;
    }
    return s;
}

}  // namespace

// Checks the request text down to its line breaks and tabs, then finds the smallest buffer that
// still works.
TEST(AiCapXml, RequestsNameOneGroupAndFailWhenTheyFillTheirBuffer)
{
    auto fnProcess = [](char *pszBuf, int nLen) {
        return BuildXmlGetNvrAisCap(kOpGetAiProcessCap, kAuthT, pszBuf, nLen, "Process");
    };
    const std::string strMsg = Built(fnProcess, MEMTYPE_4K);
    EXPECT_EQ(0u, strMsg.find("POST /nvrcgi/ais/GetNvrAisCap HTTP/1.1\r\n"));
    const std::string strBody = BodyOf(strMsg);
    // Position 0 means that the login block must come first inside the content root, ahead of the
    // request element, and unescaped.
    EXPECT_EQ(0u, strBody.find(std::string("<contentroot>") + kAuthT)) << strBody;
    EXPECT_NE(std::string::npos,
              strBody.find("<GetNvrAisCapReq>\n\t<NeedMask>\n\t\t<Process>true</Process>\n\t</NeedMask>\n"
                           "</GetNvrAisCapReq>"))
        << strBody;
    // the message and its terminator must fit: exactly the message's length is one byte short
    const int nLen = static_cast<int>(strMsg.size());
    EXPECT_EQ("<failed>", Built(fnProcess, nLen));
    // One byte more than the message length is the smallest size that succeeds, and the text must
    // equal the one built in the 4K buffer, so the buffer size has no influence on the content.
    EXPECT_EQ(strMsg, Built(fnProcess, nLen + 1));

    // A negative channel id goes into the request as it is. The builder does no range check, so a
    // caller that needs one has to do it beforehand.
    auto fnChn = [](char *pszBuf, int nLen) { return BuildXmlGetAisChnCap(kAuthT, pszBuf, nLen, -3); };
    EXPECT_NE(std::string::npos, Built(fnChn, MEMTYPE_1K).find("<GetNvrAisChnCapReq>\n\t<NvrChnIDs>-3</NvrChnIDs>"));
    EXPECT_EQ(nullptr, kOpGetNvrAiuCap.pszRoot);
    EXPECT_EQ(static_cast<u32>(MEMTYPE_4K), kOpGetNvrAiuCap.dwBufSize);
}

// The record is seeded with values before the parse, because the fields follow three different
// rules: some are reset, some gain bits and some keep their value when the answer lacks the
// element. A change that treats them alike breaks one of the seeded checks.
TEST(AiCapXml, ProcessingReadsAllThirteenSteps)
{
    TNetAiProcessCap t;
    memset(&t, 0, sizeof(t));
    t.nPersonMaxNum = 77;           // reset by step 1
    t.dwDetectType = 0x100;         // stale bits stay
    t.nCompareChnNum = 55;          // absent: kept
    ASSERT_EQ(1, ParseInto(ParseXmlAiProcessCap, TProcessParts().Doc(), &t));
    EXPECT_EQ(6, t.nFaceMaxNum);    // the second entry is a sibling of another name
    EXPECT_EQ(4, t.nCarMaxNum);
    EXPECT_EQ(0, t.nPersonMaxNum);
    // The seeded bit 0x100 survives beside face and person, so the kinds are added to the field
    // with OR. A caller that wants just the answer's kinds must clear the record first.
    EXPECT_EQ(0x100u | ALGTYPE_FACE | ALGTYPE_PERSON, t.dwDetectType);
    EXPECT_EQ(0, t.nChnDetectNum);
    EXPECT_EQ(3, t.nCompareRuleNum);
    EXPECT_EQ(55, t.nCompareChnNum);
    EXPECT_EQ(static_cast<u32>(DETECTMODE_LOCAL), t.dwDetectMode);
    EXPECT_EQ(static_cast<u32>(RMREPEAT_FIRST_OK), t.dwRmRepeatMode);
    const TNetAiProcessUpload &u = t.tAiProcessUpload;
    ASSERT_EQ(2, u.nAlgTypeNum);
    EXPECT_EQ(ALGTYPE_FACE, u.atUploadAlgType[0].eAlgType);
    ASSERT_EQ(2, u.atUploadAlgType[0].nNum);  // the fixed order puts pad before ftp
    EXPECT_EQ(UPLOADTYPE_PAD, u.atUploadAlgType[0].atUploadType[0].eUploadType);
    EXPECT_EQ(UPLOADTYPE_FTP, u.atUploadAlgType[0].atUploadType[1].eUploadType);
    // "all,small": no comma before "all"; "pubsec1,ftp": the last kind found wins
    EXPECT_EQ(static_cast<u32>(UPLOADPIC_SMALL), u.atUploadAlgType[0].atUploadType[0].dwUploadPicType);
    // The word "small_gps" also contains "small", so it sets both bits, and "background" adds the
    // third. The letters "all" inside "small" set nothing, because that word counts only with a
    // comma in front of it.
    EXPECT_EQ(static_cast<u32>(UPLOADPIC_SMALL | UPLOADPIC_SMALL_GPS | UPLOADPIC_BACKGROUND),
              u.atUploadAlgType[0].atUploadType[1].dwUploadPicType);
    EXPECT_EQ(ALGTYPE_CAR, u.atUploadAlgType[1].eAlgType);
    EXPECT_EQ(1, u.atUploadAlgType[1].nNum);
    // The mode list names face alone, so the car slot keeps the zero from the memset above.
    EXPECT_EQ(0u, u.atUploadAlgType[1].atUploadType[0].dwUploadPicType);
    EXPECT_EQ(static_cast<u32>(COMPAREMODE_WHITE), t.dwCompareMode);
    EXPECT_EQ(1u, t.bDetectAreaSup);
    EXPECT_EQ(10, t.nDetectAreaWidthMin);
    EXPECT_EQ(100, t.nDetectAreaWidthMax);
    EXPECT_EQ(5, t.nDetectAreaHeightMin);
    EXPECT_EQ(50, t.nDetectAreaHeightMax);
    EXPECT_EQ(1, t.nSensitivityMin);
    EXPECT_EQ(99, t.nSimilarityMax);
    EXPECT_EQ(static_cast<u32>(ALGTYPE_CAR), t.dwDetectIntervalType);
    EXPECT_EQ(30, t.nDetectIntervalMax);
    EXPECT_EQ(1u, t.bSimCard);
    EXPECT_EQ(static_cast<u32>(COMPAREMODE_WHITE), t.dwAlarmDedupIntervalSup);
    EXPECT_EQ(600, t.nAlarmDedupIntervalMax);
    EXPECT_EQ(1u, t.bSnapPicQuailtySup);
    // The answer carries SnapPicQuailtySup but no element for the quality itself, so a true flag
    // does not bring a quality value with it.
    EXPECT_EQ(0u, t.dwSnapPicQuailty);
    // "face_background" contains all three words
    EXPECT_EQ(static_cast<u32>(ALARMLINKUPLOAD_FACE | ALARMLINKUPLOAD_BACKGROUND | ALARMLINKUPLOAD_FACE_BACKGROUND),
              t.dwAlarmLinkUploadType);
    ASSERT_EQ(2, t.nAlarmLinkUploadNum);
    EXPECT_EQ(COMPAREMODE_WHITE, t.atAlarmLinkUpload[0].eCompareMode);  // white is tested after black
    EXPECT_EQ(static_cast<u32>(UPLOADPIC_BODY), t.atAlarmLinkUpload[0].dwUploadPicType);
    EXPECT_EQ(COMPAREMODE_BLACK, t.atAlarmLinkUpload[1].eCompareMode);
    // The text is ",all". The leading comma makes the word count; in "all,small" above the same
    // word without a comma is not found.
    EXPECT_EQ(static_cast<u32>(UPLOADPIC_ALL), t.atAlarmLinkUpload[1].dwUploadPicType);
}

// An answer may list more channels than the record has room for. The surplus is dropped and the
// parse still succeeds.
TEST(AiCapXml, ChannelDetectionListIsCutToItsArray)
{
    TProcessParts tParts;
    // Both num and the real number of entries are 200, so the limit of 128 has to come from the
    // record, not from the answer running out.
    tParts.strDetect = "<FixChnDetect>true</FixChnDetect><ChnDetectList num=\"200\">" +
                       RepeatCap("<ChnDetect><ChnId>7</ChnId><ChnSupType>car,person</ChnSupType></ChnDetect>", 200) +
                       "</ChnDetectList>";
    TNetAiProcessCap t;
    memset(&t, 0, sizeof(t));
    ASSERT_EQ(1, ParseInto(ParseXmlAiProcessCap, tParts.Doc(), &t));
    EXPECT_EQ(128, t.nChnDetectNum);
    // Index 127 is the last slot that may be written. Its values show that the walk fills the
    // array to the end and stops there.
    EXPECT_EQ(7, t.atChnDetect[127].nChnId);
    EXPECT_EQ(static_cast<u32>(ALGTYPE_CAR | ALGTYPE_PERSON), t.atChnDetect[127].dwChnSupType);
    EXPECT_EQ(0u, t.dwDetectType);  // not read when the kinds are fixed per channel

    // The num of 3 has no entry behind it. This is accepted as an empty list, whereas a max list
    // that has some entries, but fewer than its num, fails.
    tParts.strDetect = "<FixChnDetect>true</FixChnDetect><ChnDetectList num=\"3\"/>";
    // The seed of 99 makes the 0 below meaningful: the parser has to write the count itself. The
    // rest of the record still holds the values of the first parse.
    t.nChnDetectNum = 99;
    ASSERT_EQ(1, ParseInto(ParseXmlAiProcessCap, tParts.Doc(), &t));
    EXPECT_EQ(0, t.nChnDetectNum);  // an empty list claims no entries
}

// Each row spoils one part of a document that is otherwise complete, so a return of 0 can be
// traced to that part. A row that spoiled two parts could pass for the wrong reason.
TEST(AiCapXml, MalformedProcessingAnswersFail)
{
    struct {
        const char *pszName;
        // A pointer to member picks the string to replace, which lets one loop serve rows that
        // touch different parts.
        std::string TProcessParts::*pstrPart;
        std::string strValue;
    } const atCases[] = {
        {"max list without num", &TProcessParts::strMax, "<AlgSupMaxNumList><AlgSupMaxNum><Type>car</Type></AlgSupMaxNum>"
                                                           "</AlgSupMaxNumList>"},
        {"max list entries run out", &TProcessParts::strMax,
         "<AlgSupMaxNumList num=\"3\"><AlgSupMaxNum><Type>car</Type></AlgSupMaxNum></AlgSupMaxNumList>"},
        {"max entry without Type", &TProcessParts::strMax,
         "<AlgSupMaxNumList num=\"1\"><AlgSupMaxNum><MaxNum>1</MaxNum></AlgSupMaxNum></AlgSupMaxNumList>"},
        {"no DetectType", &TProcessParts::strDetect, "<FixChnDetect>false</FixChnDetect>"},
        {"fixed without list", &TProcessParts::strDetect, "<FixChnDetect>true</FixChnDetect><DetectType>car</DetectType>"},
        {"channel entry without ChnSupType", &TProcessParts::strDetect,
         "<FixChnDetect>true</FixChnDetect><ChnDetectList num=\"1\"><ChnDetect><ChnId>1</ChnId></ChnDetect></ChnDetectList>"},
        {"no RmRepeatMode", &TProcessParts::strModes, "<DetectMode>local</DetectMode>"},
        {"type list num 3 with two entries", &TProcessParts::strTypes,
         "<UploadTypeList num=\"3\"><AlgType type=\"face\"><UploadType>ftp</UploadType></AlgType>"
         "<AlgType type=\"car\"><UploadType>pad</UploadType></AlgType></UploadTypeList>"},
        {"type entry without type", &TProcessParts::strTypes,
         "<UploadTypeList num=\"1\"><AlgType><UploadType>ftp</UploadType></AlgType></UploadTypeList>"},
        {"type entry without UploadType", &TProcessParts::strTypes,
         "<UploadTypeList num=\"1\"><AlgType type=\"car\"/></UploadTypeList>"},
        {"no mode list", &TProcessParts::strUpModes, ""},
        {"mode kind without num", &TProcessParts::strUpModes,
         "<UploadModeList num=\"1\"><AlgType type=\"face\"><UploadType type=\"pad\"><UploadMode>small</UploadMode>"
         "</UploadType></AlgType></UploadModeList>"},
        {"mode entries run out", &TProcessParts::strUpModes,
         "<UploadModeList num=\"1\"><AlgType type=\"face\" num=\"4\"><UploadType type=\"pad\"><UploadMode>small"
         "</UploadMode></UploadType></AlgType></UploadModeList>"},
        {"matching slot without UploadMode", &TProcessParts::strUpModes,
         "<UploadModeList num=\"1\"><AlgType type=\"face\" num=\"1\"><UploadType type=\"ftp\"/></AlgType>"
         "</UploadModeList>"},
        {"mode kinds run out", &TProcessParts::strUpModes, "<UploadModeList num=\"2\"><AlgType type=\"person\"/>"
                                                             "</UploadModeList>"},
        {"no CompareMode", &TProcessParts::strCompare, ""},
        {"width without min", &TProcessParts::strArea,
         "<DetectArea><Width max=\"1\"/><Height max=\"1\" min=\"1\"/></DetectArea>"},
        {"no DetectArea", &TProcessParts::strArea, ""},
        {"similarity without max", &TProcessParts::strRanges,
         "<DetectSensitivity max=\"9\" min=\"1\"/><Similarity min=\"60\"/><DetectIntervalType>car</DetectIntervalType>"
         "<DetectInterval max=\"30\" min=\"2\"/>"},
        {"no dedup range", &TProcessParts::strDedup, "<AlarmDedupIntervalSup>white</AlarmDedupIntervalSup>"},
        {"link list without num", &TProcessParts::strLink,
         "<AlarmLinkUploadTypeList><CompareMode type=\"black\"><UploadMode>body</UploadMode></CompareMode>"
         "</AlarmLinkUploadTypeList>"},
        {"link entries run out", &TProcessParts::strLink,
         "<AlarmLinkUploadTypeList num=\"2\"><CompareMode type=\"black\"><UploadMode>body</UploadMode></CompareMode>"
         "</AlarmLinkUploadTypeList>"},
        {"link entry without UploadMode", &TProcessParts::strLink,
         "<AlarmLinkUploadTypeList num=\"1\"><CompareMode type=\"black\"/></AlarmLinkUploadTypeList>"},
    };
    for (const auto &c : atCases) {
        // The parts are built anew for each row; otherwise the damage of one row would carry over,
        // and the later rows would fail whatever they contain.
        TProcessParts tParts;
        tParts.*c.pstrPart = c.strValue;
        TNetAiProcessCap t;
        memset(&t, 0, sizeof(t));
        EXPECT_EQ(0, ParseInto(ParseXmlAiProcessCap, tParts.Doc(), &t)) << c.pszName;
    }
    // The record is not cleared before this loop, which looks at the return value alone. It is
    // cleared further down, before its count is checked.
    TNetAiProcessCap t;
    // Besides broken text, the list holds an answer without a Process group and one with the right
    // group a level too deep: the response element must be the top element of the document.
    for (const char *pszDoc : {"", "not xml", "<GetNvrAisCapResp><Process>", "<GetNvrAisCapResp/>",
                               "<Other><GetNvrAisCapResp><Process/></GetNvrAisCapResp></Other>"}) {
        EXPECT_EQ(0, ParseInto(ParseXmlAiProcessCap, pszDoc, &t)) << pszDoc;
    }
    // optional parts may be absent
    TProcessParts tBare;
    // Emptying these two groups leaves the answer valid, unlike the other parts that the table
    // above removes. The link count stays at the zero it was given.
    tBare.strOptional.clear();
    tBare.strLink.clear();
    memset(&t, 0, sizeof(t));
    EXPECT_EQ(1, ParseInto(ParseXmlAiProcessCap, tBare.Doc(), &t));
    EXPECT_EQ(0, t.nAlarmLinkUploadNum);
}

// The remaining parsers of this group run in turn, each with a good answer first and then one that
// lacks a required element.
TEST(AiCapXml, UploadListsSearchesAndLibraries)
{
    TNetNvrAiuCap tAiu;
    memset(&tAiu, 0, sizeof(tAiu));
    tAiu.nUploadCapNum = 9;
    // Ten repeats give 20 entries, alternating between Cap and another name. The list has no num
    // attribute, so the count has to come from the entries, and it is held to 16 below. Entries of
    // another name count once a Cap has started the walk.
    const std::string strCaps = RepeatCap("<Cap type=\"pad\">eventvid</Cap><Other type=\"nope\">carpic</Other>", 10);
    ASSERT_EQ(1, ParseInto(ParseXmlGetNvrAiuCap,
                           "<GetNvrAiuCapResp><AlgMaxChnNum>4</AlgMaxChnNum><SupRcvPic><Face>true</Face></SupRcvPic>"
                           "<AiuUploadCaps>" + strCaps + "</AiuUploadCaps></GetNvrAiuCapResp>",
                           &tAiu));
    EXPECT_EQ(4, tAiu.nAlgMaxChnNum);
    EXPECT_EQ(1u, tAiu.bRcvFacePic);
    EXPECT_EQ(16, tAiu.nUploadCapNum);
    EXPECT_EQ(UPLOADTYPE_PAD, tAiu.atUploadCap[0].eUploadType);
    // "eventvid" contains "vid", so one word sets two bits. "carpic" does the same with "pic" in
    // the next slot.
    EXPECT_EQ(static_cast<u32>(UPLOADDATA_EVENTVID | UPLOADDATA_VID), tAiu.atUploadCap[0].dwDataType);
    EXPECT_EQ(UPLOADTYPE_UNKNOWN, tAiu.atUploadCap[1].eUploadType);  // another word leaves it
    EXPECT_EQ(static_cast<u32>(UPLOADDATA_CARPIC | UPLOADDATA_PIC), tAiu.atUploadCap[1].dwDataType);
    // nCount shows how far a failing parse got. Without SupRcvPic the seeded 9 is still there, so
    // the parser gives up before the reset; without AiuUploadCaps the count is already 0; and a
    // second Cap without type leaves the 1 from the first.
    struct {
        const char *pszName;
        const char *pszDoc;
        int nRet;
        int nCount;
    } const atAiu[] = {
        {"no Cap: empty list", "<GetNvrAiuCapResp><SupRcvPic/><AiuUploadCaps><X type=\"ftp\"/></AiuUploadCaps>"
                               "</GetNvrAiuCapResp>", 1, 0},
        {"Cap without type", "<GetNvrAiuCapResp><SupRcvPic/><AiuUploadCaps><Cap type=\"ftp\"/><Cap/></AiuUploadCaps>"
                             "</GetNvrAiuCapResp>", 0, 1},
        {"no SupRcvPic", "<GetNvrAiuCapResp><AiuUploadCaps/></GetNvrAiuCapResp>", 0, 9},
        {"no AiuUploadCaps", "<GetNvrAiuCapResp><SupRcvPic/></GetNvrAiuCapResp>", 0, 0},
    };
    for (const auto &c : atAiu) {
        // Seeded again for each row, because the same record is reused and a count left by the row
        // before could look like a result.
        tAiu.nUploadCapNum = 9;
        EXPECT_EQ(c.nRet, ParseInto(ParseXmlGetNvrAiuCap, c.pszDoc, &tAiu)) << c.pszName;
        EXPECT_EQ(c.nCount, tAiu.nUploadCapNum) << c.pszName;
    }

    TNetNvrVAPDataCap tVap;
    memset(&tVap, 0, sizeof(tVap));
    ASSERT_EQ(1, ParseInto(ParseXmlGetNvrVAPDataCap,
                           "<GetNvrAisCapResp><VAPData><Sup>true</Sup><AisUploadCaps><Cap type=\"ftp\">aud</Cap>"
                           "</AisUploadCaps></VAPData></GetNvrAisCapResp>",
                           &tVap));
    EXPECT_EQ(1, tVap.nUploadCapNum);
    EXPECT_EQ(UPLOADTYPE_FTP, tVap.atUploadCap[0].eUploadType);
    EXPECT_EQ(0, ParseInto(ParseXmlGetNvrVAPDataCap, "<GetNvrAisCapResp><VAPData/></GetNvrAisCapResp>", &tVap));

    // The number 12 is 8 for "car_snap" plus 4 for "person". The latter needs its comma directly
    // behind it: with a space in between just 8 remains, and "person_snap" gives 1 without the 4.
    // Empty text is valid and gives 0.
    struct {
        const char *pszText;
        u32 dwWant;
    } const atSearch[] = {{"person,car_snap", 12}, {"person ,car_snap", 8}, {"person_snap", 1}, {"", 0}};
    for (const auto &c : atSearch) {
        TNetSearchCap tSearch = {0xFFFF0000u};  // reset before the bits are collected
        ASSERT_EQ(1, ParseInto(ParseXmlGetSearchCap,
                               std::string("<GetNvrAisCapResp><Search><SearchType>") + c.pszText +
                                   "</SearchType></Search></GetNvrAisCapResp>",
                               &tSearch));
        EXPECT_EQ(c.dwWant, tSearch.dwSearchType) << c.pszText;
    }
    // The 5 must survive the failed parse: the field is reset after the SearchType element has
    // been found, not before.
    TNetSearchCap tSearch = {5};
    EXPECT_EQ(0, ParseInto(ParseXmlGetSearchCap, "<GetNvrAisCapResp><Search/></GetNvrAisCapResp>", &tSearch));
    EXPECT_EQ(5u, tSearch.dwSearchType);

    // The third value seeds the library types. The bit 0x100 must still be there afterwards, as
    // the parser adds to this field, unlike the search type above, which starts from zero.
    TNetCtrlLibCap tLib = {0, 0, 0x100, 0, 0};
    ASSERT_EQ(1, ParseInto(ParseXmlGetCtrlLibCap,
                           "<GetNvrAisCapResp><CtrlLib><MaxCtrlLibNum>-2</MaxCtrlLibNum><LibTypeCap>car</LibTypeCap>"
                           "<IDType>passport,unlimited</IDType><MemNum>4294967295</MemNum></CtrlLib></GetNvrAisCapResp>",
                           &tLib));
    EXPECT_EQ(-2, tLib.nMaxCtrlLibNum);
    EXPECT_EQ(0x100u | CTRLLIBTYPE_CAR, tLib.dwLibType);
    // "unlimited" adds no bit of its own when it stands behind "passport".
    EXPECT_EQ(static_cast<u32>(IDTYPE_PASSPORT), tLib.dwIdType);
    // This is the largest 32-bit unsigned value. Reading the number as a signed int could not hold
    // it.
    EXPECT_EQ(4294967295u, tLib.dwMemNum);
    EXPECT_EQ(0, ParseInto(ParseXmlGetCtrlLibCap, "<GetNvrAisCapResp><CtrlLib><LibTypeCap/></CtrlLib></GetNvrAisCapResp>",
                           &tLib));

    TNetAlgEngineCap tEngine = {0, 0, 0};
    // The words are separated by a semicolon here instead of a comma, and both are still found, so
    // the separator plays no part in the search for engine kinds.
    ASSERT_EQ(1, ParseInto(ParseXmlGetAlgEngineCap,
                           "<GetNvrAisCapResp><AlgEngine><AlgType>car_detect;face_compar</AlgType></AlgEngine>"
                           "</GetNvrAisCapResp>",
                           &tEngine));
    EXPECT_EQ(static_cast<u32>(ENGINESUPPT_CAR_DETECT | ENGINESUPPT_FACE_COMPAR), tEngine.dwAlgType);
    EXPECT_EQ(0, ParseInto(ParseXmlGetAlgEngineCap, "<GetNvrAisCapResp><AlgEngine/></GetNvrAisCapResp>", &tEngine));

    // The channel id is seeded with 3, and the answer names no channel, so the caller's id has to
    // come through the parse unchanged.
    TNetAisChnCap tChn = {3, 1, 1, 1, 1, 0};
    ASSERT_EQ(1, ParseInto(ParseXmlGetAisChnCap,
                           "<GetNvrAisChnCapResp><CapList><Cap><AudData>false</AudData><ModChnIntelli>true"
                           "</ModChnIntelli></Cap></CapList></GetNvrAisChnCapResp>",
                           &tChn));
    EXPECT_EQ(3, tChn.nChnId);
    EXPECT_EQ(0u, tChn.bAudData);
    EXPECT_EQ(1u, tChn.bVidData);  // absent: kept
    EXPECT_EQ(1u, tChn.bModChnIntell);
    // A CapList without a Cap is a failure, not an empty result.
    EXPECT_EQ(0, ParseInto(ParseXmlGetAisChnCap, "<GetNvrAisChnCapResp><CapList/></GetNvrAisChnCapResp>", &tChn));
}
