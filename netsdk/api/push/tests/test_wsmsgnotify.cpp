// Pushed documents: the dispatcher, the message kinds without pictures and
// the shared reading rules (upload states, counted positions, pictures).
#include <stddef.h>

#include "wsmsgtestutil.h"

using namespace wsmsgtest;

// Builds small XML documents, runs them through the push-message parser and checks the return
// value, the message kind and the body that comes back. A test puts a document together with the
// Doc helpers and hands it to Parse, which frees the previous body and parses into a fresh record.
// It then reads the result through Body, which also checks the body length against the type asked
// for. A reference taken from Body is therefore good only until the next Parse. The layout test
// stands apart: it pins sizes and offsets and compares one size with what C code reports.
extern "C" size_t WsMsgCSizeOfCmpAlarm(void);

namespace {

// Gives these tests a suite name of their own; the GBK setting, Parse and the freeing in TearDown
// all come from WsMsgTest.
class WsMsgNotifyTest : public WsMsgTest {};

// The state text goes in as a sibling after Path, so an empty argument gives a picture that has a
// path but no UploadState element.
std::string UploadDoc(const std::string &strUploadState)
{
    return AisDoc("uploadstate", Elem("PicUploadState", Elem("Path", "/pic/a.jpg") + strUploadState));
}

// The prefix forms both element names: "Car" gives CarPosInfo and CarPosList. strNumAttr is pasted
// as it is into the start tag of the list, because Elem writes no attributes, so it has to bring
// its own leading space. An empty one gives a list without a count.
std::string PosDoc(const std::string &strType, const std::string &strPrefix, const std::string &strNumAttr,
                   const std::string &strItems)
{
    return AisDoc(strType, Elem(strPrefix + "PosInfo", Elem("ChnID", "4") + Elem("CapWidth", "1920") +
                                                          Elem("CapHeight", "1080") + "<" + strPrefix + "PosList" +
                                                          strNumAttr + ">" + strItems + "</" + strPrefix +
                                                          "PosList>"));
}

std::string Rects(const std::string &strName, int nCount)
{
    std::string s;
    for (int i = 0; i < nCount; ++i) {
        // Steps of ten keep the four numbers of each item apart from those of its neighbours: item
        // 31 gets X 310, Y 311, Width 312 and Height 313.
        s += Rect(strName, 10 * i);
    }
    return s;
}

}  // namespace

TEST(WsMsgLayoutTest, RecordsWithPointersFollowTheLinuxAbi)
{
    EXPECT_EQ(sizeof(TNetWsMsg), 24u);
    EXPECT_EQ(offsetof(TNetWsMsg, pBuf), 8u);
    EXPECT_EQ(offsetof(TNetWsMsg, dwTodayNum), 20u);
    EXPECT_EQ(sizeof(TNetDetectSnapItem), 3720u);
    EXPECT_EQ(offsetof(TNetDetectSnapItem, pSmallPicData), 172u);
    EXPECT_EQ(offsetof(TNetDetectSnapItem, atCarInfo), 648u);
    // An odd size is only possible without alignment padding, so fields of this record can lie
    // misaligned. That is why other tests pass such fields through Val before an assertion takes a
    // reference.
    EXPECT_EQ(sizeof(TNetCmpAlarmItem), 3669u);
    EXPECT_EQ(offsetof(TNetCmpAlarmItem, atLabel), 332u);
    EXPECT_EQ(offsetof(TNetCmpAlarmItem, eAlarmType), 1335u);
    EXPECT_EQ(offsetof(TNetCmpAlarmItem, tCarLibMemberInfo), 2461u);
    // The left side comes from a function compiled as C. A sizeof written here would show the C++
    // view only.
    EXPECT_EQ(WsMsgCSizeOfCmpAlarm(), sizeof(TNetCmpAlarmItem)) << "C and C++ callers agree on the layout";
}

// Which documents are taken as messages, and as which kind.
TEST_F(WsMsgNotifyTest, Dispatch)
{
    // A document can be accepted and still have no kind. The type "Face" in the wrong case returns
    // 1, but the kind stays WSMSG_UNKNOWN and no body is attached, so the three results are listed
    // separately.
    struct Row {
        const char *szWhat;
        std::string strDoc;
        int nRet;
        EWsMsgType eType;
        bool bBody;
    } atRow[] = {
        {"no keyword", WsMsgDoc(Elem("Heartbeat", "")), 0, WSMSG_UNKNOWN, false},
        {"keyword outside XML", "AisMsgNotify <not xml", 0, WSMSG_UNKNOWN, false},
        {"small-video keyword outside XML", "SmallvideoReportResNotify &&", 0, WSMSG_UNKNOWN, false},
        {"no WsMsg", Elem("Other", Elem("Msg", Elem("AisMsgNotify", Elem("Type", "result")))), 0, WSMSG_UNKNOWN,
         false},
        {"no Msg", Elem("WsMsg", Elem("AisMsgNotify", Elem("Type", "result"))), 0, WSMSG_UNKNOWN, false},
        {"no Type", WsMsgDoc(Elem("AisMsgNotify", Elem("PushMsg", ""))), 0, WSMSG_UNKNOWN, false},
        {"keyword elsewhere", WsMsgDoc(Elem("Note", "AisMsgNotify")), 1, WSMSG_UNKNOWN, false},
        {"small-video keyword elsewhere", WsMsgDoc(Elem("Note", "SmallvideoReportResNotify")), 1, WSMSG_UNKNOWN,
         false},
        {"type in other case", AisDoc("Face", ""), 1, WSMSG_UNKNOWN, false},
        {"empty type", AisDoc("", ""), 1, WSMSG_UNKNOWN, false},
        {"both keywords: analysis wins",
         AisDoc("result", Elem("Result", Elem("Type", "SmallvideoReportResNotify"))), 1, WSMSG_RESULT, true},
        {"small video", WsMsgDoc(Elem("SmallvideoReportResNotify", Elem("Res", "1"))), 1,
         WSMSG_SMALLVIDEO_REPORT_RES, true},
        {"comparison without CmpInfo", AisDoc("car_whitelog", ""), 1, WSMSG_CMP_ALARM, true},
    };
    for (const Row &r : atRow) {
        SCOPED_TRACE(r.szWhat);
        EXPECT_EQ(Parse(r.strDoc), r.nRet);
        EXPECT_EQ(m_tMsg.eMsgType, r.eType);
        EXPECT_EQ(m_tMsg.pBuf != nullptr, r.bBody);
        // Parse puts 7 into the record before the call, so this shows that parsing leaves the
        // session handle alone.
        EXPECT_EQ(m_tMsg.dwHandle, 7u);
        // AisDoc writes a TodayNum of 5 by default, yet the field stays 0 for the kinds in this
        // table.
        EXPECT_EQ(m_tMsg.dwTodayNum, 0u);
    }
    // The entry points are called directly here, since Parse makes its text from a std::string and
    // can't pass a null document.
    TNetWsMsg tMsg{};
    EXPECT_EQ(ParseXmlWsMsg(nullptr, &tMsg), 0);
    EXPECT_EQ(ParseXmlAisMsgNotify(nullptr, &tMsg), 0);
    EXPECT_EQ(ParseXmlSmallvideoReportResNotify(nullptr, &tMsg), 0);
}

TEST_F(WsMsgNotifyTest, SmallVideoReportResult)
{
    // Only the text "1" counts as true. "2" and "-1" are numbers other than zero and still give 0,
    // so a plain non-zero test would fail these rows.
    const struct {
        const char *szRes;
        uint32_t bResult;
    } atRow[] = {{"1", 1}, {"2", 0}, {"0", 0}, {"-1", 0}, {"", 0}};
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szRes);
        ASSERT_EQ(Parse(WsMsgDoc(Elem("SmallvideoReportResNotify", Elem("Res", r.szRes)))), 1);
        EXPECT_EQ(m_tMsg.eMsgType, WSMSG_SMALLVIDEO_REPORT_RES);
        EXPECT_EQ(Val(Body<TNetSmallvideoReportRes>().bResult), r.bResult);
    }
    // A missing Res is no parse failure: the call returns 1 and the result reads 0, the same as
    // for an empty Res.
    ASSERT_EQ(Parse(WsMsgDoc(Elem("SmallvideoReportResNotify", ""))), 1);
    EXPECT_EQ(Val(Body<TNetSmallvideoReportRes>().bResult), 0u);
}

TEST_F(WsMsgNotifyTest, AnalysisResult)
{
    // Only the spelling "faild" means failure. Any other text in the table, the correctly spelt
    // "failed" included, and a missing State give success.
    const struct {
        const char *szWhat;
        std::string strResult;
        EAisResultState eState;
    } atRow[] = {
        {"faild", Elem("Type", "plate") + Elem("State", "faild"), AIS_RESULT_FAILED},
        {"failed is no failure", Elem("Type", "plate") + Elem("State", "failed"), AIS_RESULT_SUCCESS},
        {"success", Elem("Type", "plate") + Elem("State", "success"), AIS_RESULT_SUCCESS},
        {"no state", Elem("Type", "plate"), AIS_RESULT_SUCCESS},
    };
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szWhat);
        ASSERT_EQ(Parse(AisDoc("result", Elem("Result", r.strResult))), 1);
        EXPECT_EQ(m_tMsg.eMsgType, WSMSG_RESULT);
        EXPECT_STREQ(Body<TNetAisResult>().szType, "plate");
        EXPECT_EQ(Val(Body<TNetAisResult>().eState), r.eState);
    }
    // A text that is too long is cut, not refused: 200 characters come back as 126, with the
    // terminator behind them.
    ASSERT_EQ(Parse(AisDoc("result", Elem("Result", Elem("Type", std::string(200, 't'))))), 1);
    EXPECT_EQ(std::string(Body<TNetAisResult>().szType), std::string(126, 't'));
    // Without a Result element the call returns 0, although kind and body are already set. A
    // caller must therefore free the body after a failed parse too.
    EXPECT_EQ(Parse(AisDoc("result", Elem("Other", ""))), 0);
    EXPECT_EQ(m_tMsg.eMsgType, WSMSG_RESULT) << "the body stays attached for the caller to free";
    EXPECT_NE(m_tMsg.pBuf, nullptr);
}

TEST_F(WsMsgNotifyTest, UploadStateOfOneTarget)
{
    ASSERT_EQ(Parse(UploadDoc(Elem("UploadState", Elem("ftp", "uploaded")))), 1);
    EXPECT_EQ(m_tMsg.eMsgType, WSMSG_PIC_UPLOAD_STATE);
    const TNetPicUploadState &t = Body<TNetPicUploadState>();
    EXPECT_STREQ(t.szPath, "/pic/a.jpg");
    EXPECT_EQ(Val(t.tFtp.bValid), 1u);
    EXPECT_EQ(Val(t.tFtp.eUploadState), 3u);
    // The three targets missing from the document have bValid 0. State 0 alone would not tell,
    // because a target with an unknown text also gets state 0, but with bValid 1.
    for (const TNetUploadTargetState *pt : {&t.tPubSec1, &t.tPubSec2, &t.tPad}) {
        EXPECT_EQ(Val(pt->bValid), 0u);
        EXPECT_EQ(Val(pt->eUploadState), 0u);
    }
}

TEST_F(WsMsgNotifyTest, UploadStateTexts)
{
    // The match is exact, case included: "Uploaded" gives 0 where "uploaded" gives 3. An unknown
    // or empty text still marks the target as present.
    const struct {
        const char *szText;
        uint32_t eState;
    } atRow[] = {{"noupload", 1}, {"uploading", 2}, {"uploaded", 3}, {"uploadfail", 4}, {"Uploaded", 0}, {"", 0}};
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szText);
        ASSERT_EQ(Parse(UploadDoc(Elem("UploadState", Elem("pubsec1", r.szText) + Elem("pubsec2", r.szText) +
                                                          Elem("ftp", r.szText) + Elem("pad", r.szText)))),
                  1);
        const TNetPicUploadState &t = Body<TNetPicUploadState>();
        // The same text stands in all four targets, so each row checks that they share one
        // mapping.
        for (const TNetUploadTargetState *pt : {&t.tPubSec1, &t.tPubSec2, &t.tFtp, &t.tPad}) {
            EXPECT_EQ(Val(pt->bValid), 1u);
            EXPECT_EQ(Val(pt->eUploadState), r.eState);
        }
    }
}

TEST_F(WsMsgNotifyTest, UploadStateFailures)
{
    EXPECT_EQ(Parse(AisDoc("uploadstate", Elem("Other", ""))), 0);
    EXPECT_NE(m_tMsg.pBuf, nullptr);
    EXPECT_EQ(Parse(UploadDoc("")), 0);
    // The path was stored although the missing UploadState made the parse fail, so a body after a
    // 0 return can be partly filled.
    EXPECT_STREQ(Body<TNetPicUploadState>().szPath, "/pic/a.jpg");
    EXPECT_EQ(Parse(WsMsgDoc(Elem("AisMsgNotify", Elem("Type", "uploadstate")))), 0) << "no PushMsg";
}

// Positions: the count is cut to the array, and items are counted siblings.
TEST_F(WsMsgNotifyTest, CountedPositions)
{
    ASSERT_EQ(Parse(PosDoc("car_pos", "Car", " num=\"40\"", Rects("CarPos", 40))), 1);
    EXPECT_EQ(m_tMsg.eMsgType, WSMSG_CAR_POS);
    // This reference points into the body, which the next Parse frees. The later checks therefore
    // ask Body again.
    const TNetCarPosInfo &tCar = Body<TNetCarPosInfo>();
    EXPECT_EQ(tCar.nChnId, 4);
    EXPECT_EQ(tCar.nCapWidth, 1920);
    EXPECT_EQ(tCar.nCapHeight, 1080);
    // The list names 40 and holds 40 items, but the array takes 32. The surplus is dropped without
    // an error, and index 31 is the last item filled.
    EXPECT_EQ(tCar.nNum, 32);
    EXPECT_EQ(tCar.atPos[31].nX, 310);
    EXPECT_EQ(tCar.atPos[31].nHeight, 313);

    // The second item is the next sibling, whatever its name.
    ASSERT_EQ(Parse(PosDoc("car_pos", "Car", " num=\"2\"", Rect("CarPos", 10) + Rect("Other", 50) +
                                                              Rect("CarPos", 90))),
              1);
    EXPECT_EQ(Val(Body<TNetCarPosInfo>().nNum), 2);
    // X 50 belongs to the element named Other. With a count of 2 the third element, at X 90, is
    // not reached.
    EXPECT_EQ(Val(Body<TNetCarPosInfo>().atPos[1].nX), 50);
    EXPECT_EQ(Val(Body<TNetCarPosInfo>().atPos[1].nWidth), 52);

    ASSERT_EQ(Parse(PosDoc("face_pos", "Face", " num=\"3\"", Rects("FacePos", 3))), 1);
    EXPECT_EQ(m_tMsg.eMsgType, WSMSG_FACE_POS);
    EXPECT_EQ(Val(Body<TNetFacePosInfo>().nNum), 3);
    EXPECT_EQ(Val(Body<TNetFacePosInfo>().atPos[2].nY), 21);

    ASSERT_EQ(Parse(PosDoc("face_pos", "Face", " num=\"20\"", Rects("FacePos", 20))), 1);
    // The face array is shorter than the car array: 20 items are cut to 16, so the last one has
    // index 15 and X 150.
    EXPECT_EQ(Val(Body<TNetFacePosInfo>().nNum), 16);
    EXPECT_EQ(Val(Body<TNetFacePosInfo>().atPos[15].nX), 150);
}

TEST_F(WsMsgNotifyTest, PositionCountEdges)
{
    // nNum is the count from the document, not the number of items found. A list with two of three
    // items fails, while one with no item of the right name succeeds, and both report 3.
    const struct {
        const char *szWhat;
        std::string strDoc;
        int nRet;
        int32_t nNum;
    } atRow[] = {
        {"fewer items than the count", PosDoc("face_pos", "Face", " num=\"3\"", Rects("FacePos", 2)), 0, 3},
        {"count but no item of the name", PosDoc("face_pos", "Face", " num=\"3\"", Rects("Other", 2)), 1, 3},
        {"count and an empty list", PosDoc("face_pos", "Face", " num=\"3\"", ""), 1, 3},
        {"no count", PosDoc("car_pos", "Car", "", Rects("CarPos", 2)), 1, 0},
        {"negative count", PosDoc("car_pos", "Car", " num=\"-5\"", Rects("CarPos", 2)), 1, 0},
        {"no list", AisDoc("car_pos", Elem("CarPosInfo", Elem("ChnID", "1"))), 0, 0},
        {"no info", AisDoc("face_pos", ""), 0, 0},
    };
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szWhat);
        EXPECT_EQ(Parse(r.strDoc), r.nRet);
        ASSERT_NE(m_tMsg.pBuf, nullptr);
        // Body checks the length against its type, so the kind has to choose which record is read.
        const int32_t nNum = m_tMsg.eMsgType == WSMSG_CAR_POS ? Body<TNetCarPosInfo>().nNum
                                                               : Body<TNetFacePosInfo>().nNum;
        EXPECT_EQ(nNum, r.nNum);
    }
    // The loop ended on another document, so this one is parsed again. It reports three positions,
    // yet the first entry is still zero.
    ASSERT_EQ(Parse(PosDoc("face_pos", "Face", " num=\"3\"", "")), 1);
    EXPECT_EQ(Val(Body<TNetFacePosInfo>().atPos[0].nX), 0);
}

// Base64 pictures, as the base64 tool encodes them; the detection snapshot carries them here.
TEST_F(WsMsgNotifyTest, PictureData)
{
    // Only the Data part differs between the cases; Path before it and UploadState behind it stay
    // the same.
    auto Doc = [](const std::string &strData) {
        return AisDoc("person", Elem("DetectInfo", Elem("SmallFile", Elem("Path", "/s.jpg") + strData +
                                                                         Elem("UploadState", ""))));
    };
    ASSERT_EQ(Parse(Doc(Elem("Data", PictureB64()))), 1);
    EXPECT_EQ(Bytes(Body<TNetDetectSnapItem>().pSmallPicData, Body<TNetDetectSnapItem>().nSmallPicLen), Picture());

    // Longer than 65,535 characters: the whole text is decoded.
    std::string strBig;
    for (int i = 0; i < 70000; ++i) {
        // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0,
        // index 256 gives 1. A block decoded to the wrong place would then show. The zero bytes
        // also catch code that treats the picture as text.
        strBig.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
    }
    const std::string strBigB64 = Base64Of(strBig);
    // 70,000 bytes make 23,334 groups of four characters, 93,336 in all, which is well past the
    // limit of a 16-bit length.
    ASSERT_GT(strBigB64.size(), 65535u);
    ASSERT_EQ(Parse(Doc(Elem("Data", strBigB64))), 1);
    EXPECT_EQ(Val(Body<TNetDetectSnapItem>().nSmallPicLen), 70000);
    EXPECT_EQ(Bytes(Body<TNetDetectSnapItem>().pSmallPicData, Body<TNetDetectSnapItem>().nSmallPicLen), strBig);

    // Missing or empty Data means no picture and is fine. Data that has text but decodes to
    // nothing returns 0 and leaves a buffer behind.
    const struct {
        const char *szWhat;
        std::string strData;
        int nRet;
        bool bBuffer;
    } atRow[] = {
        {"no Data", "", 1, false},
        {"empty Data", Elem("Data", ""), 1, false},
        {"padding only", Elem("Data", "===="), 0, true},
        {"no alphabet characters", Elem("Data", "!!!!"), 0, true},
        {"one byte", Elem("Data", Base64Of("A")), 1, true},
    };
    for (const auto &r : atRow) {
        SCOPED_TRACE(r.szWhat);
        EXPECT_EQ(Parse(Doc(r.strData)), r.nRet);
        // A picture that decodes to nothing stays attached: the caller frees it with the body.
        EXPECT_EQ(Body<TNetDetectSnapItem>().pSmallPicData != nullptr, r.bBuffer);
    }
    // The record still holds the last row of the table, so "one byte" has to stay last.
    EXPECT_EQ(Val(Body<TNetDetectSnapItem>().nSmallPicLen), 1);
    EXPECT_EQ(Val(Body<TNetDetectSnapItem>().pSmallPicData[0]), 'A');
}

TEST_F(WsMsgNotifyTest, FreeClearsTheRecord)
{
    ASSERT_EQ(Parse(AisDoc("face", Elem("DetectInfo", Elem("SmallFile", Elem("Data", PictureB64()) +
                                                                           Elem("UploadState", ""))))),
              1);
    FreeWsMsgBody(&m_tMsg);
    EXPECT_EQ(m_tMsg.pBuf, nullptr);
    EXPECT_EQ(m_tMsg.dwBufLen, 0u);
    // The first call cleared the pointer, so a second one finds nothing to free. TearDown relies
    // on this as well, because it frees the same record once more.
    FreeWsMsgBody(&m_tMsg);
    FreeWsMsgBody(nullptr);
}
