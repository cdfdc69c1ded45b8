// Applications and instances: creation, the delivery rules of the
// application task, instance sends and answers.
#include <string.h>

#include "app_fixture.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxlogconf.h"
#include "ulx/ulxlogtap.h"

using namespace apptest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
const u16 kApp = 40;
const u16 kPeer = 41;

// Keeps the recorded order and any repeats, so comparing the result checks who got the event, how
// often and in which order.
std::vector<u16> InsOf(const std::vector<TRecv> &v, u16 wEvent)
{
    std::vector<u16> vIns;
    for (const TRecv &t : v) {
        if (t.wEvent == wEvent) {
            vIns.push_back(t.wIns);
        }
    }
    return vIns;
}

// An empty string goes out as null content with length 0. A source id of 0 names no sender, so
// tests that expect something back must pass one.
int Post(u16 wApp, u16 wIns, u16 wEvent, const std::string &s = std::string(), u32 dwSrcId = 0)
{
    return UlxPost(ULX_MAKEID(wApp, wIns), wEvent, s.empty() ? nullptr : s.data(), static_cast<u16>(s.size()), 0,
                   dwSrcId, 0);
}
}  // namespace

class AppTest : public CUlxFixture {};

TEST_F(AppTest, CreateRefusesTakenAndOutOfRangeNumbers)
{
    ASSERT_NE(NewApp<CTestApp3>("first", 122), nullptr);
    CaptureStdout();
    EXPECT_EQ(NewApp<CTestApp3>("second", 122), nullptr);
    EXPECT_NE(GetCapturedStdout().find("Ulx: app122 create twice, maybe cause to unexpected issue.\n"),
              std::string::npos);
    EXPECT_EQ(NewApp<CTestApp3>("zero", 0), nullptr);
    EXPECT_EQ(NewApp<CTestApp3>("big", 513), nullptr);
    EXPECT_EQ(UlxGetApp(0), nullptr);
    EXPECT_EQ(UlxGetApp(513), nullptr);
    // The refused create must leave the first application registered under 122, although the
    // second object has already been destroyed by NewApp.
    EXPECT_STREQ(UlxGetApp(122)->Name(), "first");
}

TEST_F(AppTest, PriorityBelowEightyIsRaised)
{
    EXPECT_EQ(NewApp<CTestApp3>("low", kApp, 50)->GetPriority(), 80);
    EXPECT_EQ(NewApp<CTestApp3>("high", kPeer, 120)->GetPriority(), 120);
}

TEST_F(AppTest, FailedCreateLeavesNoNameBlock)
{
    // The name with its zero takes 11 bytes. Comparing the busy count of the 16-byte class before
    // and after shows a name block that was not given back.
    u32 dwBefore = BusyBlocks(16);
    CTestApp3 tApp;
    EXPECT_EQ(tApp.CreateApp("no-mailbox", kApp, 100, 0), 1);  // a mailbox of 0 messages cannot be made
    EXPECT_EQ(BusyBlocks(16), dwBefore);
    EXPECT_EQ(UlxGetApp(kApp), nullptr);
}

TEST_F(AppTest, IdleInstancesTakeTurnsAndAllBusyOverflowsToSender)
{
    ASSERT_NE(NewApp<CTestApp3>("rr", kApp), nullptr);
    ASSERT_NE(NewApp<CTestApp3>("sender", kPeer), nullptr);
    // Instance 0 in the id leaves the choice to the application. Four posts to three idle
    // instances make the turn wrap: 1, 2, 3, 1.
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(Post(kApp, 0, kEvOther), 0);
    }
    ASSERT_TRUE(Rec().WaitCount(4));
    EXPECT_EQ(InsOf(Rec().All(), kEvOther), (std::vector<u16>{1, 2, 3, 1}));

    // Instance 3 busy: the turn after 1 goes 2, then skips 3 to 1.
    ASSERT_EQ(Post(kApp, 3, kEvBusy), 0);
    // Four earlier records plus the busy one. Waiting for it proves instance 3 is in state 1
    // before the next posts, and that no late record lands after the reset.
    ASSERT_TRUE(Rec().WaitCount(5));
    Rec().Reset();
    Rec().Open();
    ASSERT_EQ(Post(kApp, 0, kEvOther), 0);
    ASSERT_EQ(Post(kApp, 0, kEvOther), 0);
    ASSERT_TRUE(Rec().WaitCount(2));
    EXPECT_EQ(InsOf(Rec().All(), kEvOther), (std::vector<u16>{2, 1}));

    // All busy: the message goes back to its sender as ULX_OVERFLOW with its content.
    ASSERT_EQ(Post(kApp, 1, kEvBusy), 0);
    ASSERT_EQ(Post(kApp, 2, kEvBusy), 0);
    // Two records are left from the posts above, and the two busy events make four.
    ASSERT_TRUE(Rec().WaitCount(4));
    Rec().Reset();
    // The source id is the return address: instance 2 of kPeer must receive the overflow, while
    // nothing in kApp records the message.
    ASSERT_EQ(Post(kApp, 0, kEvOther, "payload", ULX_MAKEID(kPeer, 2)), 0);
    ASSERT_TRUE(Rec().WaitCount(1));
    std::vector<TRecv> v = Rec().All();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].wApp, kPeer);
    EXPECT_EQ(v[0].wIns, 2);
    EXPECT_EQ(v[0].wEvent, ULX_OVERFLOW);
    EXPECT_EQ(v[0].sContent, "payload");
}

TEST_F(AppTest, BroadcastsReachOnlyBusyInstances)
{
    ASSERT_NE(NewApp<CTestApp3>("bc", kApp), nullptr);
    ASSERT_NE(NewApp<CTestApp3>("sender", kPeer), nullptr);
    ASSERT_EQ(Post(kApp, 1, kEvBusy), 0);
    ASSERT_EQ(Post(kApp, 3, kEvBusy), 0);
    ASSERT_TRUE(Rec().WaitCount(2));
    Rec().Reset();
    ASSERT_EQ(Post(kApp, ULX_INS_BROAD, kEvOther), 0);
    // Instance 2 was left in state 0, so only 1 and 3 answer the broadcast, in ascending order.
    ASSERT_TRUE(Rec().WaitCount(2));
    EXPECT_EQ(InsOf(Rec().All(), kEvOther), (std::vector<u16>{1, 3}));

    // The acknowledged form also tells the sender, with the content.
    Rec().Reset();
    ASSERT_EQ(Post(kApp, ULX_INS_BROADACK, kEvOther, "bc", ULX_MAKEID(kPeer, 1)), 0);
    // Three records: the broadcast at instances 1 and 3, and the acknowledgement at instance 1 of
    // kPeer.
    ASSERT_TRUE(Rec().WaitCount(3));
    std::vector<TRecv> v = Rec().All();
    EXPECT_EQ(InsOf(v, kEvOther), (std::vector<u16>{1, 3}));
    ASSERT_EQ(InsOf(v, ULX_BROADCASTACK), (std::vector<u16>{1}));
    EXPECT_EQ(v.back().wApp, kPeer);
    EXPECT_EQ(v.back().sContent, "bc");
}

TEST_F(AppTest, IllegalInstanceIsLoggedAndDropped)
{
    ASSERT_NE(NewApp<CTestApp3>("ill", kApp), nullptr);
    CaptureStdout();
    ASSERT_EQ(Post(kApp, 4, kEvOther), 0);
    // One task takes both messages in order, so once the daemon's record exists the illegal one
    // has been dealt with. The log line is then out, and a single record proves that nobody
    // received it.
    ASSERT_EQ(Post(kApp, ULX_INS_DAEMON, kEvOther), 0);  // a marker behind it
    ASSERT_TRUE(Rec().WaitCount(1));
    std::string sOut = GetCapturedStdout();
    EXPECT_NE(sOut.find("Ulx: illegal instance appid 40 instid 4 instmax 3\n"), std::string::npos);
    std::vector<TRecv> v = Rec().All();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].wIns, ULX_INS_DAEMON);
}

TEST_F(AppTest, SyncAnswerTravelsBackToInstanceSend)
{
    ASSERT_NE(NewApp<CTestApp3>("asker", kApp), nullptr);
    ASSERT_NE(NewApp<CTestApp3>("answerer", kPeer), nullptr);
    u32 dwDst = ULX_MAKEID(kPeer, 2);
    // The content is the target id itself. Its four bytes are what makes the test instance start a
    // send from inside its entry.
    ASSERT_EQ(UlxPost(ULX_MAKEID(kApp, 1), kEvSend, &dwDst, sizeof(dwDst), 0, 0, 0), 0);
    // The asker records kEvSend before it sends and the result only after the send returns, so the
    // answerer's record is expected between them.
    ASSERT_TRUE(Rec().WaitCount(3));
    std::vector<TRecv> v = Rec().All();
    // The answerer saw the instance send, the asker got an answer with content.
    EXPECT_EQ(v[1].wApp, kPeer);
    EXPECT_EQ(v[1].wType, ULX_MSGTYPE_INSSEND);
    EXPECT_EQ(v[2].wEvent, 9000 + ULX_SEND_ACK_CONTENT);
}

TEST_F(AppTest, InstanceSendWithoutAnswerTimesOutAndKeepsOrder)
{
    ASSERT_NE(NewApp<CTestApp3>("asker", kApp), nullptr);
    ASSERT_NE(NewApp<CTestApp3>("silent", kPeer), nullptr);
    ASSERT_EQ(Post(kPeer, 1, kEvBlock), 0);  // the peer's task waits at the gate
    u32 dwDst = ULX_MAKEID(kPeer, 2);
    auto tStart = std::chrono::steady_clock::now();
    ASSERT_EQ(UlxPost(ULX_MAKEID(kApp, 1), kEvSend, &dwDst, sizeof(dwDst), 0, 0, 0), 0);
    // Gives the asker time to take kEvSend and start waiting, so that m1 and m2 arrive in the
    // middle of its send.
    UlxOsSleep(100);
    ASSERT_EQ(Post(kApp, 2, kEvOther, "m1"), 0);
    ASSERT_EQ(Post(kApp, 3, kEvOther, "m2"), 0);
    // The blocked peer records nothing until the gate opens, so all four records come from the
    // asker: kEvSend, the timeout, m1 and m2. The timeout must come before the two messages that
    // arrived during the wait.
    ASSERT_TRUE(Rec().WaitCount(4));
    auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
    std::vector<TRecv> v = Rec().All();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].wEvent, kEvSend);
    EXPECT_EQ(v[1].wEvent, 9000 + ULX_SEND_TIMEOUT);
    EXPECT_EQ(v[2].sContent, "m1");
    EXPECT_EQ(v[3].sContent, "m2");
    EXPECT_GE(nMs, 900);
    EXPECT_LT(nMs, 3000);
    // Lets the peer's task go before tear-down. It could otherwise stay at the gate for up to 5 s,
    // longer than the 3 s or so that StopApp waits.
    Rec().Open();
}

TEST_F(AppTest, PostFromInstanceWithoutApplicationFails)
{
    // A bare instance belongs to no application. No application kApp exists here either, so the
    // return value alone would not tell which check refused the post; the log line does.
    CTestIns tIns;
    CaptureStdout();
    EXPECT_EQ(tIns.post(ULX_MAKEID(kApp, 1), kEvOther), 1);
    EXPECT_NE(GetCapturedStdout().find("Ulx: instance's appId=0 error.\n"), std::string::npos);
}

TEST_F(AppTest, NextStateKeepsRingOfTen)
{
    CTestIns tIns;
    // Change n lands in slot (n - 1) % 10: change 11 goes to slot 0 and 12 to slot 1, while slot 2
    // still holds change 3. The change counter itself does not wrap at ten.
    for (u32 i = 1; i <= 12; i++) {
        tIns.NextState(i * 10);
    }
    EXPECT_EQ(tIns.CurState(), 120u);
    EXPECT_EQ(tIns.m_dwPrevState, 110u);
    EXPECT_EQ(tIns.m_dwStateChanges, 12u);
    // Entries 11 and 12 overwrote the two oldest slots.
    EXPECT_EQ(tIns.m_atStateHis[0].dwChange, 11u);
    EXPECT_EQ(tIns.m_atStateHis[1].dwState, 120u);
    EXPECT_EQ(tIns.m_atStateHis[2].dwChange, 3u);
}

TEST_F(AppTest, GetAliasChecksBufferAndAlias)
{
    CTestApp10 *pApp = NewApp<CTestApp10>("alias", kApp);
    ASSERT_NE(pApp, nullptr);
    CInstance *pIns = pApp->GetInstance(1);
    u8 abyBuf[20];
    u8 byLen = 0;
    CaptureStdout();
    // The buffer is large enough here, so the refusal comes from the alias not being set yet.
    EXPECT_FALSE(pIns->GetAlias(abyBuf, sizeof(abyBuf), &byLen));
    ASSERT_TRUE(pApp->SetInstAlias(1, "inst1", 6));
    // The alias length of 6 counts the terminating zero, so 3 bytes are too few. After the
    // successful call below, the buffer can be read as a C string.
    EXPECT_FALSE(pIns->GetAlias(abyBuf, 3, &byLen));
    std::string sOut = GetCapturedStdout();
    EXPECT_NE(sOut.find("GetAlias return false,m_alias:,m_aliaslen:0\n"), std::string::npos);
    EXPECT_NE(sOut.find("GetAlias return false,buflen:3,m_aliaslen:6\n"), std::string::npos);
    ASSERT_TRUE(pIns->GetAlias(abyBuf, sizeof(abyBuf), &byLen));
    EXPECT_EQ(byLen, 6);
    EXPECT_STREQ(reinterpret_cast<char *>(abyBuf), "inst1");
}

TEST_F(AppTest, InstanceLogFollowsLevelsSetThroughLogCommands)
{
    CTestApp3 *pApp = NewApp<CTestApp3>("logger", kApp);
    ASSERT_NE(pApp, nullptr);
    // The fixture does not set this flag, so it is raised just for the two setters and lowered
    // again.
    g_tUlx.bInitd = TRUE;
    // The file value comes first and the screen value second: 0 and 3 here, 4 and 2 for the trace
    // flags.
    UlxSetLogLevel(kApp, 0, 3);
    UlxSetTrcFlag(kApp, 4, 2);
    g_tUlx.bInitd = FALSE;
    EXPECT_EQ(pApp->scrnLogLevel, 3);
    EXPECT_EQ(pApp->fileLogLevel, 0);
    EXPECT_EQ(pApp->scrnTraceFlag, 2);
    EXPECT_EQ(pApp->fileTraceFlag, 4);
    CInstance *pIns = pApp->GetInstance(1);
    CUlxScreenTap tTap;
    // With the screen level at 3, a line of level 3 still shows and one of level 4 does not.
    pIns->log(3, "shown %d\n", 3);
    pIns->log(4, "hidden %d\n", 4);
    std::string s = tTap.Text();
    EXPECT_NE(s.find("shown 3\n"), std::string::npos);
    EXPECT_EQ(s.find("hidden"), std::string::npos);
}
