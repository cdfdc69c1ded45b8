// The exact heartbeat and subscription documents, and the bounds of the subscription record.
#include <gmock/gmock.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/push/wsrequest.h"
#include "netsdk.h"
#include "netsdklogcapture.h"

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Pins the heartbeat and subscription documents character for character, and what happens when a
// text does not fit or a count is out of range. Ws, Subscribe, Pic, Plain and CmpAlarms put the
// expected text together, while Item and Record make the input. A builder then writes into a
// buffer of its fixed length, and the whole text is compared. Tests that look for log lines
// capture standard output and depend on the levels set by the fixture. The bounds tests need no
// fixture and call the validity check and NET_SubscribeMsg directly.
const char kAuth[] = "<authenticationinfo type=\"7.0\"><username>admin</username></authenticationinfo>";

class WsRequestTest : public NetSdkLogTest {
protected:
    void SetUp() override
    {
        NetSdkLogTest::SetUp();
        // Set after the base SetUp, so that nothing there can replace the levels. The capturing
        // tests look for these log lines on standard output.
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->nStdoutLevel = 4;
        DebugLogModule(DEBUGLOG_MOD_NETSDK)->nRecordLevel = 4;
    }
};

std::string Ws(const std::string &strMsg)
{
    return std::string("<WsMsg>") + kAuth + strMsg + "</WsMsg>";
}

std::string Subscribe(const std::string &strChildren)
{
    // With no children the request is one self-closing element, not an open and close pair, so the
    // empty case needs its own text.
    if (strChildren.empty()) {
        return Ws("<Msg>\n\t<MsgID>2</MsgID>\n\t<SubscribeAisMsgReq/>\n</Msg>\n");
    }
    return Ws("<Msg>\n\t<MsgID>2</MsgID>\n\t<SubscribeAisMsgReq>\n" + strChildren + "\t</SubscribeAisMsgReq>\n</Msg>\n");
}

std::string Pic(const char *pszName, const std::string &strText)
{
    return std::string("\t\t<") + pszName + " need_pic_data=\"true\">" + strText + "</" + pszName + ">\n";
}

std::string Plain(const char *pszName, const std::string &strText)
{
    return std::string("\t\t<") + pszName + ">" + strText + "</" + pszName + ">\n";
}

std::string CmpAlarms(const std::string &strText)
{
    std::string str;
    // One entry of type 4 stands for all six elements. Their order counts, because the documents
    // are compared as text.
    for (const char *psz : {"BlackListAlarm", "WhiteListLog", "WhiteListAlarm", "CarBlackListAlarm",
                            "CarWhiteListLog", "CarWhiteListAlarm"}) {
        str += Pic(psz, strText);
    }
    return str;
}

TNetSubscribeItem Item(int eMsgType, std::vector<int> vecChn = {})
{
    TNetSubscribeItem t;
    // Cleared first, so ids past the given ones are zero and an empty list leaves nChnNum at 0,
    // which stands for all channels.
    memset(&t, 0, sizeof(t));
    // Any number may stand in the field, also one that is no value of the enumeration.
    const int32_t nType = eMsgType;
    // The bytes are copied because converting a number outside the range of an enumeration to its
    // type can be undefined, and tests pass such numbers, for example 42.
    memcpy(&t.eMsgType, &nType, sizeof(nType));
    t.nChnNum = static_cast<int32_t>(vecChn.size());
    for (size_t i = 0; i < vecChn.size(); i++) {
        // The list length is not checked here: a caller may pass at most NET_MAX_SUBSCRIBE_CHN_NUM
        // ids.
        t.anChnId[i] = vecChn[i];
    }
    return t;
}

TNetSubscribeMsg Record(const std::vector<TNetSubscribeItem> &vecItems)
{
    TNetSubscribeMsg t;
    memset(&t, 0, sizeof(t));
    t.nNum = static_cast<int32_t>(vecItems.size());
    for (size_t i = 0; i < vecItems.size(); i++) {
        // As with the ids, the caller keeps to the array, which takes NET_MAX_SUBSCRIBE_ITEM_NUM
        // entries.
        t.atSubscribeItem[i] = vecItems[i];
    }
    return t;
}

}  // namespace

TEST_F(WsRequestTest, HeartBeatIsFourLinesBehindTheBlock)
{
    char ach[WS_HEARTBEAT_XML_LEN];
    // The buffer is filled with a letter, so a missing terminator breaks the comparison instead of
    // being hidden by a zero that was there before.
    memset(ach, 'Z', sizeof(ach));
    ASSERT_EQ(1, BuildXmlWsHeartBeat(ach, kAuth));
    EXPECT_EQ(Ws("<Msg>\n\t<MsgID>1</MsgID>\n\t<HeartBeatReq/>\n</Msg>\n"), ach);

    EXPECT_EQ(0, BuildXmlWsHeartBeat(nullptr, kAuth));
    EXPECT_EQ(0, BuildXmlWsHeartBeat(ach, nullptr));
}

TEST_F(WsRequestTest, HeartBeatWithALongBlockDoesNotFit)
{
    // 950 characters of block, the wrapper and the message pass 1008 bytes.
    const std::string strBlock = "<a>" + std::string(943, 'x') + "</a>";
    // 3 + 943 + 4 characters make 950. Wrapper and message add 63, and 1013 is more than the 1008
    // bytes of the buffer.
    ASSERT_EQ(950u, strBlock.size());
    char ach[WS_HEARTBEAT_XML_LEN];
    CaptureStdout();
    EXPECT_EQ(0, BuildXmlWsHeartBeat(ach, strBlock.c_str()));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[BuildWsMsg] pszXmlOut too small, nBufLen=1008\n"));
    // A block that leaves room for the terminator fits.
    const size_t nRest = Ws("<Msg>\n\t<MsgID>1</MsgID>\n\t<HeartBeatReq/>\n</Msg>\n").size() - strlen(kAuth);
    // The 7 is the length of the two tags and the 1 is the terminator. That leaves 937 letters, a
    // block of 944 and a document of exactly 1007 characters.
    const std::string strFits = "<a>" + std::string(WS_HEARTBEAT_XML_LEN - 1 - nRest - 7, 'x') + "</a>";
    EXPECT_EQ(1, BuildXmlWsHeartBeat(ach, strFits.c_str()));
    EXPECT_EQ(strlen(ach), 1007u);
}

TEST_F(WsRequestTest, SubscriptionDocuments)
{
    std::vector<int> vecSixDigits;
    std::string strFirst73;
    for (int i = 0; i < NET_MAX_SUBSCRIBE_CHN_NUM; i++) {
        vecSixDigits.push_back(100000 + i);
        if (i < 73) {
            strFirst73 += (i == 0 ? "" : ",") + std::to_string(100000 + i);
        }
    }
    // 73 ids of six digits and 72 commas make 438 + 72 = 510 characters. A 74th id would need 517,
    // and the list stops at a whole id.
    ASSERT_EQ(510u, strFirst73.size());
    const std::string strAll = "all";
    // Each type has its own form. Types 5 and 8 write "true" and drop the channels, so the id 4 of
    // the upload state appears nowhere. A negative count means all channels, whereas a negative id
    // is written out as it is.
    struct TCase {
        const char *pszName;
        TNetSubscribeMsg tRecord;
        std::string strChildren;
    } atCases[] = {
        {"no entries", Record({}), ""},
        {"types 1 to 4 for all channels", Record({Item(1), Item(2), Item(3), Item(4)}),
         Pic("Face", strAll) + Pic("Car", strAll) + Pic("Person", strAll) + CmpAlarms(strAll)},
        {"comparison alarms on two channels", Record({Item(4, {3, 5})}), CmpAlarms("3,5")},
        {"128 six-digit ids keep the first 73", Record({Item(1, vecSixDigits)}), Pic("Face", strFirst73)},
        {"positions carry the channels, no picture", Record({Item(6, {1}), Item(9, {2, 7})}),
         Plain("CarPos", "1") + Plain("FacePos", "2,7")},
        {"upload state and result are plain true", Record({Item(5, {4}), Item(8)}),
         Plain("UploadState", "true") + Plain("Result", "true")},
        {"type 7 and unknown types add nothing", Record({Item(7, {9}), Item(0), Item(42), Item(1, {-1})}),
         Pic("Face", "-1")},
        {"a negative channel count means all", Record({[] { TNetSubscribeItem t = Item(2, {8}); t.nChnNum = -3; return t; }()}),
         Pic("Car", strAll)},
    };
    for (const TCase &t : atCases) {
        SCOPED_TRACE(t.pszName);
        char ach[WS_SUBSCRIBE_XML_LEN];
        memset(ach, 'Z', sizeof(ach));
        ASSERT_EQ(1, CgiLogin::BuildXmlSubscribeMsg(ach, kAuth, &t.tRecord));
        EXPECT_EQ(Subscribe(t.strChildren), ach);
    }
}

TEST_F(WsRequestTest, SubscriptionLogsTheChannelTextOfEveryEntry)
{
    // Type 7 adds no element to the document, yet its channel text is still expected in the log,
    // next to that of the ordinary entry.
    const TNetSubscribeMsg tRecord = Record({Item(7, {12, 13}), Item(1)});
    char ach[WS_SUBSCRIBE_XML_LEN];
    CaptureStdout();
    ASSERT_EQ(1, CgiLogin::BuildXmlSubscribeMsg(ach, kAuth, &tRecord));
    const std::string strOut = GetCapturedStdout();
    EXPECT_THAT(strOut, HasSubstr("[CgiLogin::BuildXmlSubscribeMsg] szNeedChn=12,13\n"));
    EXPECT_THAT(strOut, HasSubstr("[CgiLogin::BuildXmlSubscribeMsg] szNeedChn=all\n"));
}

TEST_F(WsRequestTest, SubscriptionFailures)
{
    char ach[WS_SUBSCRIBE_XML_LEN];
    const TNetSubscribeMsg tRecord = Record({Item(4)});
    EXPECT_EQ(0, CgiLogin::BuildXmlSubscribeMsg(nullptr, kAuth, &tRecord));
    EXPECT_EQ(0, CgiLogin::BuildXmlSubscribeMsg(ach, nullptr, &tRecord));
    // Eight entries of 128 long ids, six elements each, pass 4080 bytes.
    TNetSubscribeItem tWide = Item(4);
    tWide.nChnNum = NET_MAX_SUBSCRIBE_CHN_NUM;
    for (int i = 0; i < NET_MAX_SUBSCRIBE_CHN_NUM; i++) {
        tWide.anChnId[i] = 1000000 + i;
    }
    // Eight entries make 48 elements, which leaves 85 bytes for each within 4080. Twelve ids of
    // seven digits with their commas already take 95, so the document overflows even when the id
    // lists are cut.
    const TNetSubscribeMsg tWideRecord = Record({tWide, tWide, tWide, tWide, tWide, tWide, tWide, tWide});
    CaptureStdout();
    EXPECT_EQ(0, CgiLogin::BuildXmlSubscribeMsg(ach, kAuth, &tWideRecord));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[BuildWsMsg] pszXmlOut too small, nBufLen=4080\n"));
}

TEST(WsSubscribeBounds, CountsBeyondTheArraysAreRefused)
{
    // Both limits are tested from each side: 8 entries and 128 channels pass, 9 and 129 do not. A
    // negative entry count is refused, but a negative channel count is valid because it means all
    // channels.
    struct TCase {
        int nNum;
        int nChnNumOfLast;
        int bValid;
    } atCases[] = {
        {0, 0, 1}, {8, 128, 1}, {8, -5, 1}, {-1, 0, 0}, {9, 0, 0}, {3, 129, 0},
    };
    for (const TCase &t : atCases) {
        SCOPED_TRACE(std::to_string(t.nNum) + "/" + std::to_string(t.nChnNumOfLast));
        TNetSubscribeMsg tRecord;
        memset(&tRecord, 0, sizeof(tRecord));
        tRecord.nNum = t.nNum;
        // For counts of 0, -1 and 9 there is no last entry inside the array, so nothing may be
        // written.
        if (t.nNum > 0 && t.nNum <= NET_MAX_SUBSCRIBE_ITEM_NUM) {
            // Only the last counted entry gets the number, so the check must go through all nNum
            // entries to find it.
            tRecord.atSubscribeItem[t.nNum - 1].nChnNum = t.nChnNumOfLast;
        }
        EXPECT_EQ(t.bValid, WsSubscribeMsgIsValid(&tRecord));
    }
    // Entries past nNum are not looked at.
    TNetSubscribeMsg tRecord;
    memset(&tRecord, 0, sizeof(tRecord));
    tRecord.nNum = 1;
    tRecord.atSubscribeItem[5].nChnNum = 1000;
    EXPECT_EQ(1, WsSubscribeMsgIsValid(&tRecord));
    EXPECT_EQ(0, WsSubscribeMsgIsValid(nullptr));
}

TEST(WsSubscribeBounds, NetSubscribeMsgRefusesCountsBeyondTheRecord)
{
    TNetSubscribeMsg tRecord;
    memset(&tRecord, 0, sizeof(tRecord));
    tRecord.nNum = 9;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SubscribeMsg(1, tRecord));
    tRecord.nNum = 2;
    // The bad count is in the second of two entries, so looking at the first alone would let the
    // record pass.
    tRecord.atSubscribeItem[1].nChnNum = 129;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SubscribeMsg(1, tRecord));
}
