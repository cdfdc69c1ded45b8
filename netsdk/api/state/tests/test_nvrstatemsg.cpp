// The recorder state request and the parser of its answer.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/state/nvrstatemsg.h"
#include "core/xml/xmlhelper.h"
#include "netsdklogcapture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Checks the recorder state messages as text: answers are put together from XML pieces and parsed,
// and built requests are read back with the XML helper. Parse presets the outputs with
// recognisable values, so a test can tell a field that was written or cleared from one left alone.
// Log lines are read from captured standard output.
const char *const REQUIRED = "<Group>false</Group><RecentLog><TimeStamp>0</TimeStamp></RecentLog>";

// The first argument goes inside Chn, the second after it. The default supplies the Group and
// RecentLog the parser insists on, so a channel case need not repeat them; a test of missing parts
// passes its own rest.
std::string Answer(const std::string &strChn, const std::string &strRest = REQUIRED)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StateResp><Chn>" + strChn + "</Chn>" + strRest +
           "</StateResp>";
}

// Gives "1,2,3" and so on up to 512, the longest list the parser can have to write.
std::string AllChannels(bool bTrailingComma)
{
    std::string str;
    for (int n = 1; n <= 512; n++) {
        str += std::to_string(n) + ",";
    }
    if (!bTrailingComma) {
        str.pop_back();
    }
    return str;
}

struct TParsed {
    bool bOk;
    TNetNvrState tState;
    u32 dwLogNum;
    int nNotify;
    u32 dwStamp;
    std::string strLog;
};

// The three number outputs start at 77, so a 77 afterwards means the answer had no such element.
// The record starts as 0xA5 bytes, so each zero found later shows that the parser cleared it.
TParsed Parse(const std::string &strAnswer)
{
    TParsed t{};
    t.dwLogNum = 77;
    t.nNotify = 77;
    t.dwStamp = 77;
    memset(&t.tState, 0xA5, sizeof(t.tState));
    // Capture has to start before the parse and be fetched right after it, as strLog must hold the
    // lines of this one call.
    CaptureStdout();
    t.bOk = ParseXmlQueryNvrState(&t.dwLogNum, &t.nNotify, strAnswer.c_str(), &t.tState, &t.dwStamp);
    t.strLog = GetCapturedStdout();
    return t;
}

class NvrStateParse : public NetSdkLogTest {};

// Each case gives the inside of Chn with the mask, list and log line it must lead to. "3,1,3" with
// State 2 becomes "1,2,3", and the cut case keeps 511 characters, the last byte of the field being
// the terminator.
TEST_F(NvrStateParse, ChannelLists)
{
    const std::string strAll = AllChannels(false);
    const struct {
        const char *pszName;
        std::string strChn;
        u32 dwMask;
        std::string strList;
        const char *pszLog;  // a line the parse must write, or null for "no list warning"
    } atCase[] = {
        {"repeats and unsorted", "<List>3,1,3</List><Alias></Alias><State>2</State>", NVRSTATE_CHN, "1,2,3",
         "chnlist=3,1,3\n"},
        {"all empty", "<List></List><Alias></Alias><State></State>", 0, "", nullptr},
        {"out of range only", "<List>0,513</List><Alias/><State/>", NVRSTATE_CHN, "", nullptr},
        {"alias alone, blanks and empty pieces", "<Alias>5,,  4,x</Alias>", NVRSTATE_CHN, "4,5", nullptr},
        {"all 512 channels cut", "<List>" + strAll + "</List>", NVRSTATE_CHN, strAll.substr(0, 511),
         "[Heartbeat-ParseXml] chnlist buf too small.\n"},
    };
    for (const auto &c : atCase) {
        const TParsed t = Parse(Answer(c.strChn));
        EXPECT_TRUE(t.bOk) << c.pszName;
        EXPECT_EQ(c.dwMask, t.tState.dwNvrStateMask) << c.pszName;
        EXPECT_EQ(c.strList, t.tState.szChnList) << c.pszName;
        if (c.pszLog != nullptr) {
            EXPECT_NE(std::string::npos, t.strLog.find(c.pszLog)) << c.pszName << ": " << t.strLog;
        } else {
            // Without an expected line only the size warning is ruled out; other log lines may
            // appear.
            EXPECT_EQ(std::string::npos, t.strLog.find("too small")) << c.pszName;
        }
    }
    // 9 numbers of one digit, 90 of two and 413 of three, each with a comma, take 18 + 270 + 1652
    // = 1940 characters; without the last comma 1939 remain.
    EXPECT_EQ(1939u, strAll.size());
}

// Sets every optional part at once, so that a block wrongly skipped or a bit wrongly set shows up
// in the exact mask.
TEST_F(NvrStateParse, EveryFieldOfAFullAnswer)
{
    const TParsed t = Parse(Answer("<List>2</List>",
                                   "<Group>true</Group><SysStatus>7</SysStatus><DiskChg>true</DiskChg>"
                                   "<RecentLog><TimeStamp>1700000000</TimeStamp><Num><Normal>12</Normal></Num>"
                                   "</RecentLog><NotifyEvt>-3</NotifyEvt><NetStatus>true</NetStatus>"
                                   "<AiuChg><FaceSnap>f1</FaceSnap><CarSnap/><AiuCfg>" +
                                       std::string(200, 'a') +
                                       "</AiuCfg></AiuChg><AlmStatus><NvrAlm>true</NvrAlm><ChnAlm>4,9</ChnAlm>"
                                       "</AlmStatus><AudCallStatus><Start>true</Start></AudCallStatus>"));
    ASSERT_TRUE(t.bOk);
    // SysStatus 7, NotifyEvt and the started audio call add no bit here, since those bits come
    // from TakeNvrAnswer's comparison with the session.
    EXPECT_EQ(NVRSTATE_CHN | NVRSTATE_GROUP | NVRSTATE_DISK | NVRSTATE_NET | NVRSTATE_AIU | NVRSTATE_ALARM,
              t.tState.dwNvrStateMask);
    EXPECT_EQ(7u, t.tState.dwSysStatus);
    EXPECT_EQ(1700000000u, t.dwStamp);
    EXPECT_EQ(12u, t.dwLogNum);
    // The notify value is signed and passes through the parser as it is, negative or not.
    EXPECT_EQ(-3, t.nNotify);
    // The thread fills these; the parser leaves them cleared.
    EXPECT_EQ(0u, t.tState.dwRealLogTimeStamp);
    EXPECT_EQ(0u, t.tState.dwRealLogNum);
    EXPECT_EQ(0u, t.tState.dwNotifyEvtNum);
    EXPECT_EQ(1u, t.tState.bFaceSnap);
    EXPECT_STREQ("f1", t.tState.szFaceSnap);
    // <CarSnap/> is empty but present, so its flag is set while its text stays empty.
    EXPECT_EQ(1u, t.tState.bCarSnap);
    EXPECT_STREQ("", t.tState.szCarSnap);
    EXPECT_EQ(1u, t.tState.bAiuCfg);
    // 200 characters go in and 127 come out: the copy is cut to leave room for the terminator.
    EXPECT_EQ(std::string(127, 'a'), t.tState.szAiuCfg);
    EXPECT_EQ(1u, t.tState.bNvrAlm);
    EXPECT_EQ(1u, t.tState.bChnAlm);
    EXPECT_STREQ("4,9", t.tState.szChnAlm);
    EXPECT_EQ(1u, t.tState.bEnableAudCall);
    EXPECT_STREQ("2", t.tState.szChnList);
}

TEST_F(NvrStateParse, FlagsAreExactAndOptionalPartsKeepTheOutputs)
{
    // "True" is not "true"; without Num, NotifyEvt or TimeStamp the outputs stay as they were.
    const TParsed t = Parse(Answer("<List/>", "<Group>True</Group><DiskChg>TRUE</DiskChg><RecentLog/>"
                                              "<AiuChg/><AlmStatus><NvrAlm>false</NvrAlm></AlmStatus>"));
    ASSERT_TRUE(t.bOk);
    // Everything in this answer is present but off, empty or wrongly cased, and none of it may set
    // a bit.
    EXPECT_EQ(0u, t.tState.dwNvrStateMask);
    EXPECT_EQ(77u, t.dwStamp);
    EXPECT_EQ(77u, t.dwLogNum);
    EXPECT_EQ(77, t.nNotify);
    EXPECT_EQ(0u, t.tState.bCarSnap);
}

// The expected masks trace the order of the parse: a missing Group still leaves the channel bit,
// and a missing RecentLog leaves the channel and group bits. Without Chn nothing is kept, although
// Group says "true", because Chn is checked first.
TEST_F(NvrStateParse, RefusedAnswersLeaveWhatWasFilled)
{
    const struct {
        const char *pszName;
        std::string strAnswer;
        u32 dwMask;
    } atCase[] = {
        {"no Group", Answer("<List>3</List>", "<RecentLog><TimeStamp>5</TimeStamp></RecentLog>"), NVRSTATE_CHN},
        {"no RecentLog", Answer("<List>3</List>", "<Group>true</Group>"), NVRSTATE_CHN | NVRSTATE_GROUP},
        {"no Chn", "<StateResp><Group>true</Group></StateResp>", 0},
        {"other top element", "<Resp><Chn/></Resp>", 0},
        {"not XML", "<StateResp><Chn>", 0},
        {"empty", "", 0},
    };
    for (const auto &c : atCase) {
        const TParsed t = Parse(c.strAnswer);
        EXPECT_FALSE(t.bOk) << c.pszName;
        EXPECT_EQ(c.dwMask, t.tState.dwNvrStateMask) << c.pszName;
        EXPECT_EQ(0u, t.tState.dwSysStatus) << c.pszName << ": the record is cleared first";
    }
}

// One pointer at a time is null; the last call passes them all and succeeds, which proves that the
// refusals came from the null and not from the answer.
TEST_F(NvrStateParse, EveryPointerIsRequired)
{
    TNetNvrState tState;
    u32 dwNum = 0, dwStamp = 0;
    int nNotify = 0;
    // An empty Chn element is enough, as only its presence is required.
    const std::string str = Answer("");
    EXPECT_FALSE(ParseXmlQueryNvrState(nullptr, &nNotify, str.c_str(), &tState, &dwStamp));
    EXPECT_FALSE(ParseXmlQueryNvrState(&dwNum, nullptr, str.c_str(), &tState, &dwStamp));
    EXPECT_FALSE(ParseXmlQueryNvrState(&dwNum, &nNotify, nullptr, &tState, &dwStamp));
    EXPECT_FALSE(ParseXmlQueryNvrState(&dwNum, &nNotify, str.c_str(), nullptr, &dwStamp));
    EXPECT_FALSE(ParseXmlQueryNvrState(&dwNum, &nNotify, str.c_str(), &tState, nullptr));
    EXPECT_TRUE(ParseXmlQueryNvrState(&dwNum, &nNotify, str.c_str(), &tState, &dwStamp));
}

class NvrStateBuild : public NetSdkLogTest {};

TEST_F(NvrStateBuild, RequestLineEnvelopeAndChildrenInOrder)
{
    // Filled with 'x' so that reading the buffer as a string works only if the builder wrote its
    // own terminator.
    std::vector<char> vBuf(NVRSTATE_BUF_LEN, 'x');
    const char *pszAuth = "<authenticationinfo type=\"7.0\"><username>admin</username></authenticationinfo>";
    ASSERT_TRUE(BuildXmlQueryNvrState(pszAuth, vBuf.data(), 1700000123u));
    std::string strMsg(vBuf.data());
    EXPECT_EQ(0u, strMsg.find("POST /nvrcgi/system/State HTTP/1.1\r\n")) << strMsg;
    const size_t nBody = strMsg.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, nBody);
    std::string strBody = strMsg.substr(nBody + 4);
    // Has to come before the parse below, which works in place and may change strBody.
    EXPECT_NE(std::string::npos, strMsg.find("Content-Length:" + std::to_string(strBody.size())))
        << "Content-Length matches the body";

    TXmlDoc tDoc;
    ASSERT_EQ(1, XmlSafeParse(&tDoc, &strBody[0]));
    const TXmlNode *ptRoot = tDoc.first_node("contentroot");
    ASSERT_NE(nullptr, ptRoot);
    EXPECT_NE(nullptr, ptRoot->first_node("authenticationinfo"));
    const TXmlNode *ptReq = ptRoot->first_node("StateReq");
    ASSERT_NE(nullptr, ptReq);
    std::vector<std::string> vNames;
    for (const TXmlNode *p = ptReq->first_node(); p != nullptr; p = p->next_sibling()) {
        vNames.push_back(p->name());
        if (strcmp(p->name(), "RecentLog") != 0) {
            EXPECT_STREQ("true", p->value()) << p->name();
        }
    }
    EXPECT_EQ((std::vector<std::string>{"Chn", "Group", "CfgMod", "RecentLog", "SysStatus", "DiskChg", "NotifyEvt",
                                        "NetStatus", "AiuChg", "AlmStatus", "AudCallStatus"}),
              vNames);
    const TXmlNode *ptLog = ptReq->first_node("RecentLog");
    EXPECT_STREQ("1700000123", ptLog->first_node("TimeStamp")->value());
    EXPECT_STREQ("2", ptLog->first_node("LogParam")->value());
    // Comparing the node addresses shows that LogParam follows TimeStamp directly, with nothing in
    // between.
    EXPECT_EQ(ptLog->first_node("TimeStamp")->next_sibling(), ptLog->first_node("LogParam"));
}

TEST_F(NvrStateBuild, TooLongForTheBufferFailsWithItsLog)
{
    std::vector<char> vBuf(NVRSTATE_BUF_LEN);
    // The credential alone is as long as the whole buffer, so no head or envelope could fit beside
    // it.
    const std::string strAuth(NVRSTATE_BUF_LEN, 'a');
    CaptureStdout();
    EXPECT_FALSE(BuildXmlQueryNvrState(strAuth.c_str(), vBuf.data(), 0));
    EXPECT_NE(std::string::npos,
              GetCapturedStdout().find("[BuildXmlQueryNvrState::rapidxml::print] /nvrcgi/system/State\n"));
    EXPECT_FALSE(BuildXmlQueryNvrState(nullptr, vBuf.data(), 0));
    EXPECT_FALSE(BuildXmlQueryNvrState("", nullptr, 0));
}

}  // namespace
