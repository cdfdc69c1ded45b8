// The file timer manager: list rules driven by a fake clock through single
// passes, the control socket, forged datagrams and cancellation on the real thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

#include "common/mfdebug.h"
#include "timer/vxmtimermgr.h"
#include "timer_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

TCallLog *g_ptLog;
void Record(void *pOwner, u32 dwLate)
{
    g_ptLog->Add(pOwner, dwLate);
}

class VxmTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ptLog = &m_tLog;
        m_pMgr.reset(new CVxmTimerMgr());
        m_pMgr->SetTickSource(TFakeClock::Tick, &m_tClock);
        ASSERT_TRUE(m_pMgr->Create());
    }
    void TearDown() override { m_pMgr.reset(); }
    // One pass that takes the queued commands.
    void TakeCommands() { m_pMgr->Poll(); }
    void Advance(u32 dwMs) { m_tClock.dwNow += dwMs; }

    TFakeClock m_tClock;
    TCallLog m_tLog;
    std::unique_ptr<CVxmTimerMgr> m_pMgr;
    int m_anOwner[4] = {};
};

TEST_F(VxmTimerTest, ControlSocketOnLoopbackInTheRange)
{
    u16 wPort = m_pMgr->GetControlPort();
    EXPECT_GE(wPort, VXM_TIMER_FIRST_PORT);
    EXPECT_LE(wPort, VXM_TIMER_LAST_PORT);
    std::vector<std::string> astr = LocalAddressesOf(wPort);
    ASSERT_FALSE(astr.empty()) << "ss lists no socket on " << wPort;
    for (const std::string &str : astr) {
        EXPECT_EQ("127.0.0.1:" + std::to_string(wPort), str);
    }
}

TEST(VxmTimerCreateTest, AllPortsTaken)
{
    std::vector<int> anSocks;
    u16 wFirst = HoldPorts(3, &anSocks);
    ASSERT_NE(0, wFirst);
    CVxmTimerMgr tMgr;
    tMgr.SetPortRange(wFirst, (u16)(wFirst + 2));
    CUlxScreenTap tTap;
    EXPECT_FALSE(tMgr.Create());
    EXPECT_NE(std::string::npos, tTap.Text().find("\n [mediastow] WatchSock bind Error  \n"));
    EXPECT_EQ(ULX_INVALID_SOCKET, tMgr.GetControlSocket());
    // Commands to a manager without its socket are dropped with their line.
    EXPECT_TRUE(tMgr.PostTimer(0, &anSocks, Record));
    EXPECT_NE(std::string::npos,
              tTap.Text().find("[mediastow]CVxmTimerMgr::Preempt(), control socket is -1,no action return.\n"));
    ReleasePorts(&anSocks);
    EXPECT_TRUE(tMgr.Create()); // a later Create starts afresh
    EXPECT_EQ(wFirst, tMgr.GetControlPort());
}

TEST_F(VxmTimerTest, DelayZeroFiresInTheNextPass)
{
    m_pMgr->PostTimer(0, &m_anOwner[0], Record);
    TakeCommands();
    EXPECT_EQ(0u, m_tLog.Count());
    m_pMgr->Poll();
    ASSERT_EQ(1u, m_tLog.Count());
    EXPECT_EQ(&m_anOwner[0], m_tLog.Calls()[0].first);
    EXPECT_EQ(0u, m_pMgr->GetLiveCount());
}

TEST_F(VxmTimerTest, EqualDueTimesFireInTheOrderAdded)
{
    for (int i : {2, 0, 3, 1}) {
        m_pMgr->PostTimer(i == 0 ? 5 : 10, &m_anOwner[i], Record);
    }
    TakeCommands();
    EXPECT_EQ(4u, m_pMgr->GetLiveCount());
    Advance(10);
    m_pMgr->Poll(); // all four are due: the first 5 ms late
    auto at = m_tLog.Calls();
    ASSERT_EQ(4u, at.size());
    EXPECT_EQ(&m_anOwner[0], at[0].first);
    EXPECT_EQ(5u, at[0].second);
    EXPECT_EQ(&m_anOwner[2], at[1].first);
    EXPECT_EQ(&m_anOwner[3], at[2].first);
    EXPECT_EQ(&m_anOwner[1], at[3].first);
}

TEST_F(VxmTimerTest, DelayLimitNodeLimitAndNullHandler)
{
    CUlxScreenTap tTap;
    m_pMgr->PostTimer(1000000001u, &m_anOwner[0], Record);
    m_pMgr->PostTimer(1000000000u, &m_anOwner[1], Record);
    m_pMgr->PostTimer(0, &m_anOwner[2], nullptr);
    TakeCommands();
    std::string strText = tTap.Text();
    EXPECT_NE(std::string::npos, strText.find("[mediastow]because interval is too bigger : 1000000001,so set it to 0\n"));
    EXPECT_EQ(std::string::npos, strText.find("too bigger : 1000000000"));
    EXPECT_NE(std::string::npos, strText.find("[mediastow] AddTimer Handler is null!\n"));
    m_pMgr->Poll();
    ASSERT_EQ(1u, m_tLog.Count()); // the first became a delay of 0
    EXPECT_EQ(&m_anOwner[0], m_tLog.Calls()[0].first);

    for (u32 i = 1; i < TIMER_MAX_COUNT; i++) {
        m_pMgr->PostTimer(100 + i, &m_anOwner[3], Record);
    }
    TakeCommands();
    EXPECT_EQ(TIMER_MAX_COUNT, m_pMgr->GetLiveCount());
    m_pMgr->PostTimer(5, &m_anOwner[3], Record);
    TakeCommands();
    EXPECT_NE(std::string::npos, tTap.Text().find("[mediastow]exist timer[400] more than the max count[400]\n"));
    EXPECT_EQ(TIMER_MAX_COUNT, m_pMgr->GetLiveCount());
}

TEST_F(VxmTimerTest, CancelRemovesQueuedAndLiveTimers)
{
    EXPECT_FALSE(m_pMgr->CancelTimers(&m_anOwner[0])); // nothing to cancel
    m_pMgr->PostTimer(10, &m_anOwner[0], Record);
    m_pMgr->PostTimer(10, &m_anOwner[1], Record);
    TakeCommands();
    m_pMgr->PostTimer(20, &m_anOwner[0], Record); // still queued
    EXPECT_TRUE(m_pMgr->CancelTimers(&m_anOwner[0]));
    TakeCommands();
    EXPECT_EQ(1u, m_pMgr->GetLiveCount());
    Advance(20);
    m_pMgr->Poll();
    auto at = m_tLog.Calls();
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ(&m_anOwner[1], at[0].first);
}

TEST_F(VxmTimerTest, TickWrapAround)
{
    // The system tick wraps early on; much later, the manager's own elapsed count wraps too.
    m_tClock.dwNow = 0xFFFFFF00u;
    m_pMgr->SetTickSource(TFakeClock::Tick, &m_tClock);
    Advance(0xFFFFFE00u);
    m_pMgr->PostTimer(0x300, &m_anOwner[0], Record); // due after the wrap
    m_pMgr->PostTimer(0x100, &m_anOwner[1], Record); // due before it
    TakeCommands();
    Advance(0xFF);
    m_pMgr->Poll(); // nothing due yet: the pass waits 1 ms and finds nothing
    EXPECT_EQ(0u, m_tLog.Count());
    Advance(1);
    m_pMgr->Poll();
    Advance(0x200);
    m_pMgr->Poll();
    auto at = m_tLog.Calls();
    ASSERT_EQ(2u, at.size());
    EXPECT_EQ(&m_anOwner[1], at[0].first);
    EXPECT_EQ(0u, at[0].second);
    EXPECT_EQ(&m_anOwner[0], at[1].first);
    EXPECT_EQ(0u, at[1].second);
}

TEST_F(VxmTimerTest, ForgedDatagramsCallNothing)
{
    CVxmTimerMgr &tMgr = *m_pMgr;
    m_pMgr->SetTickSource(nullptr, nullptr);
    ASSERT_TRUE(tMgr.StartThread());
    // A well-formed command naming a real handler and owner, from another program.
    char achPy[160];
    snprintf(achPy, sizeof(achPy), "struct.pack('<BxxxIII', 1, %u, 0, %u)",
             (unsigned)(uintptr_t)&m_anOwner[0], (unsigned)(uintptr_t)&Record);
    ASSERT_TRUE(SendForeign(tMgr.GetControlPort(), achPy));
    ASSERT_TRUE(SendForeign(tMgr.GetControlPort(), "b'\\x03' * 16"));
    ASSERT_TRUE(SendForeign(tMgr.GetControlPort(), "b'garbage'"));
    // Our own timer still runs, after the forged datagrams were read.
    for (int i = 0; i < 200 && tMgr.GetForeignDatagrams() < 3; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(3u, tMgr.GetForeignDatagrams());
    tMgr.PostTimer(1, &m_anOwner[1], Record);
    for (int i = 0; i < 500 && m_tLog.Count() == 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(tMgr.StopThread(5000));
    auto at = m_tLog.Calls();
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ(&m_anOwner[1], at[0].first);
}

// A handler of the reader is running while another thread cancels: the
// cancel returns only once the handler has finished.
TEST_F(VxmTimerTest, CancelWaitsForARunningHandler)
{
    struct TGate {
        std::mutex tLock;
        std::condition_variable tCond;
        bool bEntered = false, bRelease = false, bFinished = false;
    };
    static TGate *s_ptGate;
    TGate tGate;
    s_ptGate = &tGate;
    auto pfBlocking = [](void *, u32) {
        std::unique_lock<std::mutex> t(s_ptGate->tLock);
        s_ptGate->bEntered = true;
        s_ptGate->tCond.notify_all();
        s_ptGate->tCond.wait(t, [] { return s_ptGate->bRelease; });
        s_ptGate->bFinished = true;
    };
    m_pMgr->SetTickSource(nullptr, nullptr);
    ASSERT_TRUE(m_pMgr->StartThread());
    m_pMgr->PostTimer(0, &m_anOwner[0], pfBlocking);
    {
        std::unique_lock<std::mutex> t(tGate.tLock);
        ASSERT_TRUE(tGate.tCond.wait_for(t, std::chrono::seconds(10), [&] { return tGate.bEntered; }));
    }
    std::atomic<bool> bCancelled{false};
    bool bFinishedAtReturn = false;
    std::thread tCanceller([&] {
        m_pMgr->CancelTimers(&m_anOwner[0]);
        std::lock_guard<std::mutex> t(tGate.tLock);
        bFinishedAtReturn = tGate.bFinished;
        bCancelled = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(bCancelled.load());
    // A bounded cancel gives up on a handler that does not finish, and says so.
    BOOL bRunning = FALSE;
    m_pMgr->CancelTimers(&m_anOwner[0], 20, &bRunning);
    EXPECT_TRUE(bRunning);
    EXPECT_FALSE(bCancelled.load());
    {
        std::lock_guard<std::mutex> t(tGate.tLock);
        tGate.bRelease = true;
        tGate.tCond.notify_all();
    }
    tCanceller.join();
    EXPECT_TRUE(bFinishedAtReturn);
    // Another owner's cancel does not wait for it.
    EXPECT_TRUE(m_pMgr->StopThread(5000));
}

// A reader that keeps posting from its handler, as the paced delivery does:
// after the cancel returns, none of its handlers runs again.
TEST_F(VxmTimerTest, NothingRunsAfterCancelReturns)
{
    struct TReader {
        CVxmTimerMgr *pMgr;
        std::atomic<u32> dwCalls{0};
        static void OnTimer(void *p, u32)
        {
            TReader *pt = static_cast<TReader *>(p);
            pt->dwCalls++;
            pt->pMgr->PostTimer(pt->dwCalls % 2, pt, OnTimer);
        }
    };
    m_pMgr->SetTickSource(nullptr, nullptr);
    ASSERT_TRUE(m_pMgr->StartThread());
    for (int nRound = 0; nRound < 20; nRound++) {
        std::unique_ptr<TReader> pReader(new TReader);
        pReader->pMgr = m_pMgr.get();
        m_pMgr->PostTimer(0, pReader.get(), TReader::OnTimer);
        while (pReader->dwCalls < 5) {
            std::this_thread::yield();
        }
        m_pMgr->CancelTimers(pReader.get());
        u32 dwAtCancel = pReader->dwCalls;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(dwAtCancel, pReader->dwCalls.load()) << nRound;
    }
    EXPECT_TRUE(m_pMgr->StopThread(5000));
}

TEST_F(VxmTimerTest, RealTimeDelayAndOverdueWait)
{
    m_pMgr->SetTickSource(nullptr, nullptr);
    static std::chrono::steady_clock::time_point s_tFired;
    auto pfStamp = [](void *, u32) { s_tFired = std::chrono::steady_clock::now(); };
    ASSERT_TRUE(m_pMgr->StartThread());
    auto tStart = std::chrono::steady_clock::now();
    m_pMgr->PostTimer(60, &m_anOwner[0], pfStamp);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(m_pMgr->StopThread(5000));
    auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(s_tFired - tStart).count();
    EXPECT_GE(nMs, 59);
    EXPECT_LT(nMs, 600);

    // A head already due when the pass starts waits 40 ms before it runs.
    std::unique_ptr<CVxmTimerMgr> pMgr(new CVxmTimerMgr());
    ASSERT_TRUE(pMgr->Create());
    pMgr->PostTimer(0, &m_anOwner[1], pfStamp);
    pMgr->Poll(); // takes the command
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto tPass = std::chrono::steady_clock::now();
    pMgr->Poll();
    nMs = std::chrono::duration_cast<std::chrono::milliseconds>(s_tFired - tPass).count();
    EXPECT_GE(nMs, 39);
    EXPECT_LT(nMs, 600);
}

TEST_F(VxmTimerTest, QuitEndsTheThread)
{
    g_bVxmFileTimerTrace = TRUE;
    CUlxScreenTap tTap;
    ASSERT_TRUE(m_pMgr->StartThread());
    EXPECT_TRUE(m_pMgr->StopThread(5000));
    g_bVxmFileTimerTrace = FALSE;
    EXPECT_NE(std::string::npos, tTap.Text().find("[mediastow]exit the thread\n"));
    // The global manager of this copy exists and starts idle.
    EXPECT_EQ(0u, VxmTimerMgr().GetLiveCount());
}

} // namespace
