// Posting to local applications, the posting limit, the failure counters,
// the global synchronous send and the message dump.
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "app/ulxpost.h"
#include "app/ulxtrace.h"
#include "ulx/ulxlogtap.h"

using namespace apptest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
const u16 kPostApp = 60;

long long MsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

class PostTest : public CUlxFixture {};

TEST_F(PostTest, LargestContentPostsAndOneMoreAllocatesNothing)
{
    ASSERT_NE(NewApp<CTestApp3>("big", kPostApp), nullptr);
    std::string s(ULX_MAX_MSG_LEN + 1, 'z');
    u32 dwBig = static_cast<u32>(sizeof(CMessage)) + ULX_MAX_MSG_LEN + 1;
    u32 dwBefore = BusyBlocks(dwBig);
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, 1), kEvOther, s.data(), ULX_MAX_MSG_LEN + 1, 0, 0, 0), 1);
    EXPECT_EQ(BusyBlocks(dwBig), dwBefore);
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, 1), kEvOther, s.data(), ULX_MAX_MSG_LEN, 0, 0, 0), 0);
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_EQ(Rec().All()[0].sContent.size(), ULX_MAX_MSG_LEN);
}

TEST_F(PostTest, MissingApplicationsAreCounted)
{
    u32 dwBefore = UlxGloFailPostApp();
    EXPECT_EQ(UlxPost(ULX_MAKEID(513, 1), kEvOther, nullptr, 0, 0, 0, 0), 1);
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, 1), kEvOther, nullptr, 0, 0, 0, 0), 1);
    EXPECT_EQ(UlxPost(ULX_MAKEID(0, 1), kEvOther, nullptr, 0, 0, 0, 0), 1);
    EXPECT_EQ(UlxGloFailPostApp(), dwBefore + 3);
    // A node that does not exist counts separately.
    u32 dwNode = UlxGloFailPostNode();
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, 1), kEvOther, "x", 1, 5, 0, 0), 1);
    EXPECT_EQ(UlxGloFailPostNode(), dwNode + 1);
}

TEST_F(PostTest, PostingLimitDropsOnlyWhenOn)
{
    CTestApp3 *pApp = NewApp<CTestApp3>("limited", kPostApp, 100, 2);
    ASSERT_NE(pApp, nullptr);
    ASSERT_EQ(UlxPost(ULX_MAKEID(kPostApp, 1), kEvBlock, nullptr, 0, 0, 0, 0), 0);
    WaitProcessed(*pApp, 1);
    ASSERT_EQ(Processed(*pApp), 1u);  // the task waits at the gate now
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, 2), kEvOther, "a", 1, 0, 0, 0), 0);
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, 2), kEvOther, "b", 1, 0, 0, 0), 0);
    EXPECT_EQ(pApp->WaitingCount(), 2u);
    CUlxScreenTap tTap;  // the drop notice is a screen line
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, 2), kEvOther, "c", 1, 0, 0, 0), 1);
    EXPECT_NE(tTap.Text().find("Ulx: postmsg, app 60's message dropped\n"), std::string::npos);
    EXPECT_EQ(pApp->msgdropped, 1u);
    EXPECT_EQ(pApp->WaitingCount(), 2u);
    // Answers are posted with the limit off.
    EXPECT_EQ(UlxPostMsg(ULX_MAKEID(kPostApp, 2), kEvOther, "d", 1, 0, 0, 0, FALSE, ULX_MSGTYPE_POST), 0);
    EXPECT_EQ(pApp->WaitingCount(), 3u);
    EXPECT_EQ(pApp->msgWaitingTop, 3u);
    Rec().Open();
    ASSERT_TRUE(Rec().WaitCount(4));
    std::string sOrder;
    for (const TRecv &t : Rec().All()) {
        sOrder += t.sContent;
    }
    EXPECT_EQ(sOrder, "abd");
}

// Threads keep posting to an application while it quits and is made again,
// round after round: a post either reaches a mailbox that is still open or is
// refused, and everything that reached one is handed to an instance or freed
// with the mailbox.
TEST_F(PostTest, PostsRacingAQuitLandInAnOpenMailboxOrAreRefused)
{
    const int kRounds = 40;
    const u32 dwSize = static_cast<u32>(sizeof(CMessage)) + 1;
    const u32 dwBefore = BusyBlocks(dwSize);
    CTestApp3 *pApp = new CTestApp3;
    std::atomic<bool> bStop{false};
    std::atomic<int> nTaken{0};
    std::vector<std::thread> vPosters;
    for (int t = 0; t < 3; t++) {
        vPosters.emplace_back([&] {
            while (!bStop) {
                if (UlxPost(ULX_MAKEID(kPostApp, 1), kEvOther, "p", 1, 0, 0, 0) == 0) {
                    nTaken++;
                    std::this_thread::yield();
                } else {
                    UlxOsSleep(1);  // each refusal prints a line
                }
            }
        });
    }
    CaptureStdout();
    bool bStopped = true;
    for (int r = 0; r < kRounds && bStopped; r++) {
        if (pApp->CreateApp("churn", kPostApp, 100, 10000) != 0) {
            ADD_FAILURE() << "round " << r;
            break;
        }
        UlxOsSleep(1);
        bStopped = StopApp(*pApp);
        EXPECT_TRUE(bStopped) << "round " << r;
    }
    bStop = true;
    for (std::thread &t : vPosters) {
        t.join();
    }
    GetCapturedStdout();
    EXPECT_GT(nTaken.load(), 0);
    EXPECT_EQ(BusyBlocks(dwSize), dwBefore);
    if (bStopped) {
        delete pApp;  // else its task still runs: left alone
    }
}

TEST_F(PostTest, AppConnectAckIsNotPosted)
{
    ASSERT_NE(NewApp<CTestApp3>("conn", kPostApp), nullptr);
    CaptureStdout();
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, ULX_INS_CONNACK), kEvOther, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, ULX_INS_DAEMON), kEvOther, nullptr, 0, 0, 0, 0), 0);
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_NE(GetCapturedStdout().find("Ulx: AppId 60 received APP_CONNECT_ACK messaeg\n"), std::string::npos);
    EXPECT_EQ(Rec().All().size(), 1u);
}

TEST_F(PostTest, GlobalSendAnswers)
{
    ASSERT_NE(NewApp<CTestApp3>("answerer", kPostApp), nullptr);
    EXPECT_EQ(UlxSend(ULX_MAKEID(kPostApp, 1), kEvAck, "ping", 4, 0, 0, 0), static_cast<int>(ULX_SEND_ACK_CONTENT));
    char achAck[32] = {0};
    EXPECT_EQ(UlxGetSendAck(achAck, sizeof(achAck)), 8u);
    EXPECT_STREQ(achAck, "ack:ping");
    EXPECT_EQ(UlxSend(ULX_MAKEID(kPostApp, 1), kEvOther, nullptr, 0, 0, 0, 0), static_cast<int>(ULX_SEND_ACK_EMPTY));
    EXPECT_EQ(UlxSend(ULX_MAKEID(kPostApp + 1, 1), kEvOther, nullptr, 0, 0, 0, 0), static_cast<int>(ULX_SEND_FAILED));
}

TEST_F(PostTest, GlobalSendTimesOutAndLateAnswerNeverSatisfiesNextSend)
{
    ASSERT_NE(NewApp<CTestApp3>("slow", kPostApp), nullptr);
    auto t0 = std::chrono::steady_clock::now();
    // Instance 1 holds the task at the gate: no answer within the wait.
    EXPECT_EQ(UlxSend(ULX_MAKEID(kPostApp, 1), kEvBlock, nullptr, 0, 0, 0, 0), static_cast<int>(ULX_SEND_TIMEOUT));
    long long nMs = MsSince(t0);
    EXPECT_GE(nMs, 900);
    EXPECT_LT(nMs, 2500);
    // The gate opens while the next send waits: the late (empty) answer comes
    // first and must be ignored; the second send gets its own answer.
    std::thread tOpen([] {
        UlxOsSleep(200);
        Rec().Open();
    });
    int nRet = UlxSend(ULX_MAKEID(kPostApp, 2), kEvAck, "two", 3, 0, 0, 0);
    tOpen.join();
    EXPECT_EQ(nRet, static_cast<int>(ULX_SEND_ACK_CONTENT));
    char achAck[32] = {0};
    UlxGetSendAck(achAck, sizeof(achAck));
    EXPECT_STREQ(achAck, "ack:two");
}

TEST_F(PostTest, SendByAliasFindsInstance)
{
    CTestApp10 *pApp = NewApp<CTestApp10>("aliased", kPostApp);
    ASSERT_NE(pApp, nullptr);
    ASSERT_TRUE(pApp->SetInstAlias(4, "four", 5));
    EXPECT_EQ(UlxSendByAlias("four", 5, kPostApp, 0, kEvAck, "x", 1, 0, 0), static_cast<int>(ULX_SEND_ACK_CONTENT));
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_EQ(Rec().All()[0].wIns, 4);
}

TEST_F(PostTest, DumpLayout)
{
    u8 abyContent[20];
    for (int i = 0; i < 20; i++) {
        abyContent[i] = static_cast<u8>(0x30 + i);  // '0'.. then ':' ';' '<' ...
    }
    abyContent[19] = 0x7F;  // not printable
    CMessage tMsg;
    MsgFillTemp(&tMsg, ULX_MAKEID(7, 2), 300, abyContent, sizeof(abyContent), 0, ULX_MAKEID(9, 1), 3,
                ULX_MSGTYPE_POST);
    char achBuf[2048];
    int n = MsgDump2Buf(achBuf, sizeof(achBuf), &tMsg);
    std::string s(achBuf, n);
    // The sequence number grows with every dump; check the text after it.
    size_t nAt = s.find(" dst:");
    ASSERT_NE(nAt, std::string::npos);
    EXPECT_EQ(s.substr(nAt),
              " dst: Node=0 App=7 Ins=2\n"
              "event: null eventid=300 length=20\n"
              "source: Node=3 App=9 Ins=1\n"
              "   0h: 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F ;   0123456789:;<=>?\n"
              "  10h: 40 41 42 7F                                     ;   @AB.\n\n");
    // With an alias, the destination names it in hex.
    tMsg.alias = reinterpret_cast<u8 *>(const_cast<char *>("ab"));
    tMsg.aliaslen = 2;
    tMsg.length = 0;
    tMsg.content = nullptr;
    n = MsgDump2Buf(achBuf, sizeof(achBuf), &tMsg);
    s.assign(achBuf, n);
    EXPECT_NE(s.find("App=7 InstAlias=0x6162\nevent: null eventid=300 length=0\nsource: Node=3 App=9 Ins=1\n"),
              std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 7), std::string(" Ins=1\n"));  // no blank line without content
    CUlxScreenTap tTap;
    EXPECT_EQ(MsgDump2Buf(achBuf, 6001, &tMsg), 0);
    EXPECT_EQ(tTap.Text(), "Ulx: MsgDump2Buf bufLen too long.\n");
}

TEST_F(PostTest, PostTraceWritesDumpWhenOn)
{
    ASSERT_NE(NewApp<CTestApp3>("traced", kPostApp), nullptr);
    CUlxScreenTap tTap;  // counts as started: the trace lines show at once
    g_tUlxLogSet.wGlbScrnTrcFlag = ULX_TRC_MSG;
    EXPECT_EQ(UlxPost(ULX_MAKEID(kPostApp, 1), kEvOther, "t", 1, 0, ULX_MAKEID(kPostApp, 2), 0), 0);
    std::string s = tTap.Text();
    g_tUlxLogSet.wGlbScrnTrcFlag = 0;
    EXPECT_NE(s.find("message post app: traced = 60\nMessage Seq="), std::string::npos);
    EXPECT_NE(s.find("dst: Node=0 App=60 Ins=1\n"), std::string::npos);
}
