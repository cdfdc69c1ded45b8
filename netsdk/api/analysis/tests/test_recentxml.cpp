// The recent-list parsers on their own: well-formed lists, the counts held to
// the arrays, required groups, labels by index, texts kept whole or cut on a
// character, and the picture pointers left to the push channel. Records live
// on the heap so the sanitizer build sees any write past them.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "api/analysis/recentxml.h"
#include "core/settings/netsdkglobal.h"
#include "netsdklogcapture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Joins n copies with nothing between them; n of 0 or less gives an empty string, which callers
// read as no entries.
std::string Times(const std::string &str, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        s += str;
    }
    return s;
}

// A complete message whose kind part the caller can swap, so a row can vary one thing and leave
// the groups the parser insists on in place. The upload words differ per file: the small picture
// names only pubsec2, the original names ftp and pad, so a mix-up of the two groups would show.
std::string DetectMsg(const std::string &strKind = "<FaceList num=\"1\"/>", int nChn = 1)
{
    return "<PushMsg><DetectInfo><ChnID>" + std::to_string(nChn) +
           "</ChnID><SnapTime>2026-12-17T10:00:00</SnapTime><PicFormat>png</PicFormat>"
           "<SmallFile><Path>/s.png</Path><UploadState><pubsec2>uploaded</pubsec2></UploadState></SmallFile>"
           "<OrigFile><Path>/o.png</Path><UploadState><ftp>uploadfail</ftp><pad>noupload</pad></UploadState></OrigFile>" +
           strKind + "</DetectInfo></PushMsg>";
}

// strNum is raw attribute text with its leading space, so "" drops the attribute altogether.
// strToday goes in front of the messages, and passing "" removes the totals group. The spelling
// ToadayNum belongs to the format under test: an answer lacking an element of that name is
// refused.
std::string DetectAnswer(const std::string &strNum, const std::string &strMsgs,
                         const std::string &strToday = "<ToadayNum><Face>7</Face><Car>8</Car><Person>9</Person></ToadayNum>")
{
    return "<GetRecentDetectPushMsgResp><PushMsgList" + strNum + ">" + strToday + strMsgs +
           "</PushMsgList></GetRecentDetectPushMsgResp>";
}

// The index goes into the plate text, so a test can tell which plate landed in which slot:
// Plate(1) reads back as P1. RectPos has to stay, since a plate without it makes the whole answer
// fail.
std::string Plate(int i)
{
    return "<CarInfo><PlateNumber>P" + std::to_string(i) +
           "</PlateNumber><PlateColor>blue</PlateColor><RectPos><X>1</X><Y>2</Y><Width>3</Width><Height>4</Height>"
           "</RectPos></CarInfo>";
}

// SexType and IDType are both given because a member without SexType is refused. strLabels is put
// inside the label list as it is; the default leaves that list present but empty, which is
// accepted.
std::string Member(const std::string &strLabels = "")
{
    return "<FaceLibMemberInfo><Name>Ann</Name><SexType>female</SexType><IDType>passport</IDType>"
           "<IdNumber>X1</IdNumber><BirthDate><Year>1990</Year><Month>2</Month><Day>3</Day></BirthDate>"
           "<UsrDefineLabelList>" + strLabels + "</UsrDefineLabelList><Opertor>op</Opertor></FaceLibMemberInfo>";
}

// Wraps alarm lists in one message with PicFormat present, as the parser refuses a message that
// lacks it. strLists may hold several lists, or none; their order in the text is the order the
// caller writes them in.
std::string CmpMsg(const std::string &strLists)
{
    return "<PushMsg><CmpInfo><ChnID>4</ChnID><AlarmTime>t</AlarmTime><PicFormat>jpeg</PicFormat>"
           "<SmallFile><Path>/a.png</Path></SmallFile>" + strLists + "</CmpInfo></PushMsg>";
}

// As in DetectAnswer, strNum is the raw attribute. Tests pass both n and num here and expect the
// same reading, so the count does not hang on the attribute's name. No totals group is needed in
// this answer.
std::string CmpAnswer(const std::string &strNum, const std::string &strMsgs)
{
    return "<GetRecentCmpPushMsgResp><PushMsgList" + strNum + ">" + strMsgs + "</PushMsgList></GetRecentCmpPushMsgResp>";
}

// Built from Member() during static initialisation, before main runs. Similarity 88 and the
// library picture path are values a test can trace back to this list when a second list follows it
// in the same message.
const std::string kBlack = "<BlackList><Similarity>88</Similarity>" + Member() +
                           "<CtrlLibMemPic><Path>/lib.png</Path></CtrlLibMemPic></BlackList>";

// Fills the record with 0x5A so that a field the parser leaves alone can be told from one it set
// to 0: an untouched s32 reads 0x5A5A5A5A. Raw filling suits only plain records; a T with a string
// or other owning member would be corrupted by it.
template <class T>
std::unique_ptr<T> Dirty()
{
    std::unique_ptr<T> p(new T);
    memset(static_cast<void *>(p.get()), 0x5A, sizeof(T));
    return p;
}

// The parser works on a local copy through &s[0], a contiguous and null-terminated buffer, so the
// caller's text cannot change under it. The copy dies on return, so the tests can only look at
// what was stored in the record itself.
int ParseDetect(const std::string &strXml, TNetDetectSnapList *pt)
{
    std::string s = strXml;
    return ParseXmlGetRecentDetect(&s[0], pt);
}

int ParseCmp(const std::string &strXml, TNetCmpAlarmList *pt)
{
    std::string s = strXml;
    return ParseXmlGetRecentCmp(&s[0], pt);
}

// Holds the process-wide encoding setting for one scope. The destructor puts the old value back
// even when an ASSERT leaves the test early, so later tests do not inherit the change.
class CEncoding {
public:
    // The initialiser reads the global before the body overwrites it; setting it first would save
    // the new value and restore nothing.
    explicit CEncoding(int e) : m_eSaved(g_eCharacterEncode) { g_eCharacterEncode = e; }
    ~CEncoding() { g_eCharacterEncode = m_eSaved; }

private:
    int m_eSaved;
};

}  // namespace

TEST(RecentDetectParse, ReadsMessagesPlatesAndUploadStates)
{
    auto pt = Dirty<TNetDetectSnapList>();
    // Taken before the parse and used only for comparison. The pointer is made of fill bytes, so
    // it must not be dereferenced.
    u8 *pbyKept = pt->atDetectSnapItem[1].pSmallPicData;
    // Announces two plates but sends three. The announced count wins: nCarNum ends at 2 and the
    // third plate is ignored without an error. The attribute is called count here and n or num
    // elsewhere.
    const std::string strCars = "<CarList count=\"2\">" + Plate(0) + Plate(1) + Plate(2) + "</CarList>";
    ASSERT_EQ(1, ParseDetect(DetectAnswer(" num=\"2\"", DetectMsg() + DetectMsg(strCars, 3)), pt.get()));
    EXPECT_EQ(7, pt->nFaceNum);
    EXPECT_EQ(9, pt->nPersonNum);
    EXPECT_EQ(2, pt->nNum);
    // The first message takes DetectMsg's default kind, an empty FaceList, which is enough to make
    // it a face detection.
    const TNetDetectSnapItem &tFace = pt->atDetectSnapItem[0];
    EXPECT_EQ(DETECT_TYPE_FACE, tFace.eDetectType);
    EXPECT_EQ(PIC_FORMAT_PNG, tFace.ePicFormat);
    EXPECT_STREQ("/s.png", tFace.szSmallPicPath);
    // Only pubsec2 named: slot 1 valid with its state, the others not valid.
    EXPECT_EQ(0u, tFace.tSmallPicUploadState.tPubSec1.bValid);
    EXPECT_EQ(1u, tFace.tSmallPicUploadState.tPubSec2.bValid);
    EXPECT_EQ(static_cast<u32>(UPLOAD_STATE_UPLOADED), tFace.tSmallPicUploadState.tPubSec2.eUploadState);
    EXPECT_EQ(1u, tFace.tOrigPicUploadState.tPad.bValid);
    const TNetDetectSnapItem &tCar = pt->atDetectSnapItem[1];
    EXPECT_EQ(DETECT_TYPE_CAR, tCar.eDetectType);
    EXPECT_EQ(3, tCar.nChnId);
    EXPECT_EQ(2, tCar.nCarNum);
    // P1 in slot 1 shows that plates keep the order in which they were sent.
    EXPECT_STREQ("P1", tCar.atCarInfo[1].szPlateNumber);
    EXPECT_EQ(4, tCar.atCarInfo[1].tRectPos.nHeight);
    EXPECT_EQ(pbyKept, tCar.pSmallPicData) << "the picture pointers belong to the push channel";
}

// Covers both directions of a wrong count. Too many items are cut to the array and accepted (20
// messages give 16, 33 plates give 32), while fewer than announced fails the parse, except that a
// list with no message at all succeeds with 0.
TEST(RecentDetectParse, CountsAndShapes)
{
    // Carries both kinds in one message to pin down the precedence: the face list decides the type
    // and the plates are skipped.
    const std::string strBoth = "<FaceList num=\"1\"/><CarList num=\"1\">" + Plate(0) + "</CarList>";
    struct {
        const char *pszName;
        std::string strXml;
        int nRet;
        // Expected even when the parse fails, as it shows how far the parser came. 0x5A5A5A5A
        // means it gave up before storing a count; 3 for two messages sent means the announced
        // count was stored first and the missing entry found afterwards.
        s32 nNum;
    } const atCases[] = {
        {"20 announced and sent: 16 kept", DetectAnswer(" num=\"20\"", Times(DetectMsg(), 20)), 1, 16},
        {"no PushMsg: nothing claimed", DetectAnswer(" num=\"5\"", ""), 1, 0},
        {"fewer messages than announced", DetectAnswer(" num=\"3\"", Times(DetectMsg(), 2)), 0, 3},
        {"face wins over cars", DetectAnswer(" num=\"1\"", DetectMsg(strBoth)), 1, 1},
        {"33 plates: 32 read", DetectAnswer(" num=\"1\"", DetectMsg("<CarList n=\"33\">" + Times(Plate(5), 33) + "</CarList>")), 1, 1},
        {"fewer plates than announced", DetectAnswer(" num=\"1\"", DetectMsg("<CarList n=\"3\">" + Plate(0) + "</CarList>")), 0, 1},
        {"CarList without attribute", DetectAnswer(" num=\"1\"", DetectMsg("<CarList>" + Plate(0) + "</CarList>")), 0, 1},
        {"plate without RectPos", DetectAnswer(" num=\"1\"", DetectMsg("<CarList n=\"1\"><CarInfo/></CarList>")), 0, 1},
        {"no num", DetectAnswer("", DetectMsg()), 0, 0x5A5A5A5A},
        {"no ToadayNum", DetectAnswer(" num=\"1\"", DetectMsg(), ""), 0, 0x5A5A5A5A},
        {"no PicFormat", "<GetRecentDetectPushMsgResp><PushMsgList num=\"1\"><ToadayNum/><PushMsg><DetectInfo>"
                         "<SmallFile><UploadState/></SmallFile><OrigFile><UploadState/></OrigFile></DetectInfo>"
                         "</PushMsg></PushMsgList></GetRecentDetectPushMsgResp>", 0, 1},
        {"no UploadState", DetectAnswer(" num=\"1\"", "<PushMsg><DetectInfo><PicFormat>png</PicFormat><SmallFile/>"
                                                       "<OrigFile/></DetectInfo></PushMsg>"), 0, 1},
        {"no DetectInfo", DetectAnswer(" num=\"1\"", "<PushMsg/>"), 0, 1},
        {"other root", "<GetRecentCmpPushMsgResp/>", 0, 0x5A5A5A5A},
        {"not a document", "<GetRecentDetectPushMsgResp><PushMsgList", 0, 0x5A5A5A5A},
    };
    // Each row gets a freshly filled record, so a count left by the row before cannot make this
    // one pass.
    for (const auto &c : atCases) {
        auto pt = Dirty<TNetDetectSnapList>();
        EXPECT_EQ(c.nRet, ParseDetect(c.strXml, pt.get())) << c.pszName;
        EXPECT_EQ(c.nNum, pt->nNum) << c.pszName;
    }
    // The return code and nNum in the table say nothing about the type or the plates, so the two
    // interesting rows are parsed again here and their entries inspected.
    auto pt = Dirty<TNetDetectSnapList>();
    ASSERT_EQ(1, ParseDetect(DetectAnswer(" num=\"1\"", DetectMsg(strBoth)), pt.get()));
    EXPECT_EQ(DETECT_TYPE_FACE, pt->atDetectSnapItem[0].eDetectType);
    // The fill value survives, so this parser does not clear the record before reading. A caller
    // has to look at eDetectType before trusting nCarNum.
    EXPECT_EQ(0x5A5A5A5A, pt->atDetectSnapItem[0].nCarNum) << "a face detection reads no plates";
    // Reuses the record from the face case: nCarNum goes from the fill value to 32, the plate
    // limit, although the list announces 33.
    ASSERT_EQ(1, ParseDetect(DetectAnswer(" num=\"1\"", DetectMsg("<CarList n=\"33\">" + Times(Plate(5), 33) + "</CarList>")),
                             pt.get()));
    EXPECT_EQ(32, pt->atDetectSnapItem[0].nCarNum);
}

// One answer with four messages: a face list followed by a car list, an empty WhiteList, a car
// black list with a label, and a WhiteLog. Each has its own expected pair of alarm type and log
// type.
TEST(RecentCmpParse, FaceAndCarListsAndTheirOrder)
{
    auto pt = Dirty<TNetCmpAlarmList>();
    // The label has index 2 and is the only one sent, so the checks below can see both the slot it
    // fills and a slot that stays empty.
    const std::string strCarBlack =
        "<CarBlackList><CarLibMemberInfo><CarNo>N1</CarNo><VehicleType>large</VehicleType>"
        "<UsrDefineLabelList><L><Index>2</Index><LabelName>a</LabelName><LabelContent>b</LabelContent></L>"
        "</UsrDefineLabelList></CarLibMemberInfo><CarSnapInfo><ChnId>5</ChnId><CarNumber>SNAP1</CarNumber>"
        "</CarSnapInfo></CarBlackList>";
    const std::string strCarWhite = "<CarWhiteList><CarSnapInfo><CarNumber>WHITE1</CarNumber><Score>70</Score>"
                                    "</CarSnapInfo></CarWhiteList>";
    // An empty WhiteList is accepted as it stands, unlike an empty BlackList, which the table in
    // CountsLabelsAndRequiredGroups expects to be refused for its missing member.
    ASSERT_EQ(1, ParseCmp(CmpAnswer(" n=\"4\"", CmpMsg(kBlack + strCarWhite) + CmpMsg("<WhiteList/>") +
                                                    CmpMsg(strCarBlack) + CmpMsg("<WhiteLog>" + Member() + "</WhiteLog>")),
                          pt.get()));
    EXPECT_EQ(4, pt->nNum);
    // BlackList with CarWhiteList: a car white-list alarm keeping the face member.
    const TNetCmpAlarmItem &t0 = pt->atCmpAlarmItem[0];
    // The car list decides both type fields, yet what the black list read before it stays: name,
    // similarity 88 and library picture come from BlackList, and only tCarSnapInfo comes from
    // CarWhiteList.
    EXPECT_EQ(ALARM_TYPE_CAR, t0.eAlarmType);
    EXPECT_EQ(LOG_ALARM_TYPE_WHITELIST, t0.eLogAlarmType);
    EXPECT_STREQ("Ann", t0.szName);
    EXPECT_EQ(88, t0.nSimilarity);
    EXPECT_EQ(SEX_TYPE_FEMALE, t0.eSexType);
    EXPECT_EQ(ID_TYPE_PASSPORT, t0.eIdType);
    EXPECT_EQ(1990, t0.nBirthYear);
    // Member() sends an empty label list, so 3 is the number of label slots and not the number of
    // labels received. Which slots are in use is told by bEnable.
    EXPECT_EQ(3, t0.nLabelNum);
    EXPECT_STREQ("/lib.png", t0.szLibPicPath);
    EXPECT_STREQ("/a.png", t0.szSmallPicPath);
    EXPECT_STREQ("WHITE1", t0.tCarSnapInfo.szCarNumber);
    EXPECT_EQ(PIC_FORMAT_JPEG, t0.ePicFormat);
    EXPECT_EQ(LOG_ALARM_TYPE_WHITELIST, pt->atCmpAlarmItem[1].eLogAlarmType);
    EXPECT_EQ(ALARM_TYPE_FACE, pt->atCmpAlarmItem[1].eAlarmType);
    const TNetCmpAlarmItem &t2 = pt->atCmpAlarmItem[2];
    EXPECT_EQ(ALARM_TYPE_CAR, t2.eAlarmType);
    EXPECT_EQ(LOG_ALARM_TYPE_BLACKLIST, t2.eLogAlarmType);
    EXPECT_STREQ("N1", t2.tCarLibMemberInfo.szCarNo);
    EXPECT_EQ(VEHICLE_TYPE_LARGE, t2.tCarLibMemberInfo.eVehicleType);
    // Label indexes count from 1 in the text and from 0 in the array: Index 2 enables atLabel[1].
    // Slot 0 reads 0 in spite of the fill, because the record was cleared before the read.
    EXPECT_EQ(1u, t2.tCarLibMemberInfo.atLabel[1].bEnable);
    EXPECT_EQ(0u, t2.tCarLibMemberInfo.atLabel[0].bEnable);
    EXPECT_EQ(5, t2.tCarSnapInfo.nChnId);
    EXPECT_EQ(LOG_ALARM_TYPE_WHITELOG, pt->atCmpAlarmItem[3].eLogAlarmType);
    // The record was cleared, the picture pointers and lengths were not.
    EXPECT_EQ(0, pt->atCmpAlarmItem[4].nChnId);
    // Only four messages were sent, so this is an unused entry. Its channel was cleared while its
    // length kept the fill, which shows the clearing steps around these fields even in entries the
    // answer does not reach.
    EXPECT_EQ(0x5A5A5A5A, pt->atCmpAlarmItem[4].nLibPicLen);
    EXPECT_EQ(0x5A5A5A5A, t0.nSmallPicLen);
}

// Has a suite name of its own because GoogleTest does not allow TEST and TEST_F to share one, and
// RecentCmpParse uses plain TEST.
class RecentCmpLog : public NetSdkLogTest {
};

TEST_F(RecentCmpLog, CountsLabelsAndRequiredGroups)
{
    // strIndex is the whole Index element rather than a number, so "" produces a label without any
    // index.
    const auto Labelled = [](const std::string &strIndex) {
        return CmpMsg("<BlackList>" + Member("<L>" + strIndex + "<LabelName>n</LabelName></L>") + "</BlackList>");
    };
    // A label index has to be 1 to 3; 4, 0 and a missing one are refused, the missing one being
    // logged as 0. An answer without a count attribute leaves nNum at 0 here, where the detect
    // parser leaves the fill value, since this record is cleared first.
    struct {
        const char *pszName;
        std::string strXml;
        int nRet;
        s32 nNum;
        // nullptr means the log is not checked for that row, not that it must be empty.
        const char *pszLog;
    } const atCases[] = {
        {"51 announced and sent: 50 kept", CmpAnswer(" num=\"51\"", Times(CmpMsg("<WhiteList/>"), 51)), 1, 50, nullptr},
        {"no entries at all", CmpAnswer(" num=\"9\"", ""), 1, 0, nullptr},
        {"fewer entries than announced", CmpAnswer(" num=\"3\"", Times(CmpMsg(""), 2)), 0, 3, nullptr},
        {"no attribute", CmpAnswer("", CmpMsg("")), 0, 0, nullptr},
        {"no CmpInfo", CmpAnswer(" num=\"1\"", "<PushMsg/>"), 0, 1, nullptr},
        {"no PicFormat", CmpAnswer(" num=\"1\"", "<PushMsg><CmpInfo/></PushMsg>"), 0, 1, nullptr},
        {"no member", CmpAnswer(" num=\"1\"", CmpMsg("<BlackList/>")), 0, 1, nullptr},
        {"member without SexType",
         CmpAnswer(" num=\"1\"", CmpMsg("<BlackList><FaceLibMemberInfo><IDType>id</IDType></FaceLibMemberInfo></BlackList>")),
         0, 1, nullptr},
        {"label index 4", CmpAnswer(" num=\"1\"", Labelled("<Index>4</Index>")), 0, 1,
         "[ParseXml-NET_GetRecentCmpAlarmList] custom label index error, nLabelIndex=4\n"},
        {"label index 0", CmpAnswer(" num=\"1\"", Labelled("<Index>0</Index>")), 0, 1, "nLabelIndex=0\n"},
        {"label index missing", CmpAnswer(" num=\"1\"", Labelled("")), 0, 1, "nLabelIndex=0\n"},
        {"label index 3", CmpAnswer(" num=\"1\"", Labelled("<Index>3</Index>")), 1, 1, nullptr},
        {"car label index 9",
         CmpAnswer(" num=\"1\"", CmpMsg("<CarWhiteLog><CarLibMemberInfo><UsrDefineLabelList><L><Index>9</Index></L>"
                                        "</UsrDefineLabelList></CarLibMemberInfo></CarWhiteLog>")),
         0, 1, "[ParseXml-NET_CarLogAlarmSearch] custom label index error, nLabelIndex=9\n"},
    };
    for (const auto &c : atCases) {
        auto pt = Dirty<TNetCmpAlarmList>();
        // The capture encloses the parse alone. It has to be closed before the EXPECT lines, or
        // their failure messages would be swallowed, and before the next round opens another one.
        CaptureStdout();
        const int nRet = ParseCmp(c.strXml, pt.get());
        const std::string strLog = GetCapturedStdout();
        EXPECT_EQ(c.nRet, nRet) << c.pszName;
        EXPECT_EQ(c.nNum, pt->nNum) << c.pszName;
        if (c.pszLog != nullptr) {
            // Searches for a part of the output, so a row may give just the tail of a line, such
            // as the index, and other lines may surround it.
            EXPECT_NE(std::string::npos, strLog.find(c.pszLog)) << c.pszName << ": " << strLog;
        }
    }
}

TEST(RecentCmpParse, TextsKeptWholeOrCutOnACharacter)
{
    // Stays in force to the end of the test, so the detect parse at the bottom runs under GBK too.
    CEncoding tGbk(CHARACTER_ENCODE_GBK);
    // "é" is two bytes in UTF-8 and in GBK: a cut inside one would leave half a character.
    const std::string strLong = Times("\xC3\xA9", 70);
    // The literal is split after \xAC because a hex escape takes in every hex digit that follows,
    // and A12345 consists of nothing else.
    const std::string strPlate = "\xE4\xBA\xAC" "A12345";
    auto pt = Dirty<TNetCmpAlarmList>();
    ASSERT_EQ(1, ParseCmp(CmpAnswer(" num=\"1\"",
                                    CmpMsg("<BlackList><FaceLibMemberInfo><Name>" + strLong +
                                           "</Name><SexType>male</SexType><IDType>id</IDType></FaceLibMemberInfo>"
                                           "</BlackList><CarWhiteList><CarSnapInfo><CarNumber>" + strPlate +
                                           "</CarNumber><CarBrand>" + strLong + "</CarBrand></CarSnapInfo></CarWhiteList>")),
                          pt.get()));
    const TNetCmpAlarmItem &t = pt->atCmpAlarmItem[0];
    // Nine bytes go in and the same nine come out although GBK is set: plates skip the conversion
    // that names and brands go through.
    EXPECT_EQ(strPlate, t.tCarSnapInfo.szCarNumber) << "plates arrive byte for byte";
    // Since every character is two bytes long, an odd length would mean half a character at the
    // end. The bounds allow 94 or 96, so the test does not depend on whether the last pair still
    // fits.
    EXPECT_EQ(0u, strlen(t.szName) % 2);
    EXPECT_LE(strlen(t.szName), 96u);
    EXPECT_GE(strlen(t.szName), 94u);
    EXPECT_EQ(0u, strlen(t.tCarSnapInfo.szCarBrand) % 2);
    EXPECT_LE(strlen(t.tCarSnapInfo.szCarBrand), 48u);
    EXPECT_GE(strlen(t.tCarSnapInfo.szCarBrand), 46u);

    // The same plate through the other parser, to hold both to the rule that plates are not
    // converted. The empty RectPos is enough to satisfy the required group.
    auto ptDetect = Dirty<TNetDetectSnapList>();
    ASSERT_EQ(1, ParseDetect(DetectAnswer(" num=\"1\"", DetectMsg("<CarList n=\"1\"><CarInfo><PlateNumber>" + strPlate +
                                                                  "</PlateNumber><RectPos/></CarInfo></CarList>")),
                             ptDetect.get()));
    EXPECT_EQ(strPlate, ptDetect->atDetectSnapItem[0].atCarInfo[0].szPlateNumber);
}

TEST(RecentRequests, MsgTypeWordsAndTheChannelText)
{
    // A type that has a word yields one MsgType element. For 2 and 0, which have none, the request
    // is still built and the element is left out instead of being sent empty.
    struct {
        u32 eType;
        const char *pszWant;
    } const atCases[] = {{ALGTYPE_FACE, "<MsgType>face</MsgType>"},
                         {ALGTYPE_CAR, "<MsgType>car</MsgType>"},
                         {ALGTYPE_PERSON, "<MsgType>person</MsgType>"},
                         {NET_RECENT_MSG_ALL, "<MsgType>all_detect</MsgType>"},
                         {2, nullptr},
                         {0, nullptr}};
    for (const auto &c : atCases) {
        // A new zero-filled buffer for each row, so c_str() ends where the built text ends and
        // nothing from a longer earlier request can be found in it.
        std::string strBuf(40960, '\0');
        ASSERT_EQ(1, BuildXmlGetRecentDetect("<authenticationinfo/>", &strBuf[0], 40960, "1,2,5", c.eType));
        const std::string strReq = strBuf.c_str();
        EXPECT_NE(std::string::npos, strReq.find("<ChnIDs>1,2,5</ChnIDs>")) << strReq;
        // The caller passes no count, so 10 is what the builder puts in by itself.
        EXPECT_NE(std::string::npos, strReq.find("<MaxNum>10</MaxNum>")) << strReq;
        // Compares two truths, so it fails both when a word is missing and when an element turns
        // up for a type that has none.
        EXPECT_EQ(c.pszWant == nullptr, strReq.find("MsgType") == std::string::npos) << c.eType;
        if (c.pszWant != nullptr) {
            EXPECT_NE(std::string::npos, strReq.find(c.pszWant)) << strReq;
        }
    }
}
