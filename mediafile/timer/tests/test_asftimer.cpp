// The ASF timer manager: direct list changes under its lock, new heads wake
// the thread, handlers that re-arm themselves, and the wake datagram.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "common/mfdebug.h"
#include "timer/asftimermgr.h"
#include "timer_fixture.h"
#include "ulx/ulxlogtap.h"

namespace {

// Handlers are plain function pointers without a capture, so the running test's log is reached
// through this global.
TCallLog *g_ptAsfLog;
void RecordAsf(void *pOwner, u32 dwLate)
{
    g_ptAsfLog->Add(pOwner, dwLate);
}

// Each test gets a new manager with open sockets but no thread, so tests that need timers to fire
// start it themselves. Resetting the manager in TearDown ends the thread while m_tLog still
// exists. The entries of m_anOwner serve only as distinct addresses.
class AsfTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ptAsfLog = &m_tLog;
        m_pMgr.reset(new CAsfTimerMgr());
        m_pMgr->SetHandler(RecordAsf);
        ASSERT_TRUE(m_pMgr->Create());
    }
    void TearDown() override { m_pMgr.reset(); }
    template <class F> bool WaitFor(F f, int nMs = 5000)
    {
        // Checks about every 5 ms, so 5000 ms allow 1000 tries, and the return value comes from
        // one last check.
        for (int i = 0; i < nMs / 5 && !f(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return f();
    }

    TCallLog m_tLog;
    std::unique_ptr<CAsfTimerMgr> m_pMgr;
    int m_anOwner[4] = {};
};

TEST_F(AsfTimerTest, SocketsOnLoopbackInTheRange)
{
    u16 wControl = m_pMgr->GetControlPort();
    u16 wClient = m_pMgr->GetClientPort();
    EXPECT_GE(wControl, ASF_TIMER_FIRST_PORT);
    // Strictly greater, because the search for the client port starts one above the control port.
    EXPECT_GT(wClient, wControl);
    EXPECT_LE(wClient, ASF_TIMER_LAST_PORT);
    for (u16 wPort : {wControl, wClient}) {
        std::vector<std::string> astr = LocalAddressesOf(wPort);
        ASSERT_FALSE(astr.empty()) << wPort;
        for (const std::string &str : astr) {
            EXPECT_EQ("127.0.0.1:" + std::to_string(wPort), str);
        }
    }
}

// Narrows the range to two held ports to reach each bind failure in turn. With both held the
// control socket fails; with the first one freed, control takes it and the client finds only the
// held one. The same manager then succeeds, which shows that a failed Create leaves nothing in the
// way of the next.
TEST(AsfTimerCreateTest, PortFailures)
{
    std::vector<int> anSocks;
    u16 wFirst = HoldPorts(2, &anSocks);
    ASSERT_NE(0, wFirst);
    CAsfTimerMgr tMgr;
    CUlxScreenTap tTap;
    tMgr.SetPortRange(wFirst, (u16)(wFirst + 1));
    EXPECT_FALSE(tMgr.Create());
    EXPECT_NE(std::string::npos, tTap.Text().find("\n [ASF:] WatchSock bind Error  \n"));
    // The control port is free, the only client port is not.
    close(anSocks[0]);
    anSocks.erase(anSocks.begin());
    EXPECT_FALSE(tMgr.Create());
    EXPECT_NE(std::string::npos, tTap.Text().find("\n [ASF:] ClientSock bind Error  \n"));
    EXPECT_EQ(ULX_INVALID_SOCKET, tMgr.GetControlSocket());
    ReleasePorts(&anSocks);
    g_bAsfMemPrint = TRUE;
    EXPECT_TRUE(tMgr.Create());
    g_bAsfMemPrint = FALSE;
    EXPECT_NE(std::string::npos, tTap.Text().find("[asflib 44 ]Create new mem: 8000 at tick:"));
}

// The thread is not started, so no timer can expire and free a node while the list fills. Deleting
// the owner must give back all the places, as the last add shows.
TEST_F(AsfTimerTest, NodeLimit)
{
    CUlxScreenTap tTap;
    for (u32 i = 0; i < TIMER_MAX_COUNT; i++) {
        ASSERT_NE(nullptr, m_pMgr->AsfAddTimer(&m_anOwner[0], 100000 + i, TRUE));
    }
    EXPECT_EQ(nullptr, m_pMgr->AsfAddTimer(&m_anOwner[1], 5, TRUE));
    EXPECT_NE(std::string::npos, tTap.Text().find("[asftimer]exist timer[400] more than the max count[400]\n"));
    m_pMgr->AsfDelTimer(&m_anOwner[0]);
    EXPECT_EQ(0u, m_pMgr->GetLiveCount());
    EXPECT_NE(nullptr, m_pMgr->AsfAddTimer(&m_anOwner[1], 5, TRUE));
}

// The second timer, at 30 ms, must end a wait set for 3000 ms. The limit of 1500 ms lies well
// between the two, so a slow machine passes but a missed wake does not.
TEST_F(AsfTimerTest, RealTimeAnEarlierHeadIsNotHeldBehindALaterOne)
{
    ASSERT_TRUE(m_pMgr->StartThread());
    ASSERT_NE(nullptr, m_pMgr->AsfAddTimer(&m_anOwner[0], 3000, TRUE));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the thread now waits for 3 s
    auto tStart = std::chrono::steady_clock::now();
    ASSERT_NE(nullptr, m_pMgr->AsfAddTimer(&m_anOwner[1], 30, TRUE));
    ASSERT_TRUE(WaitFor([&] { return m_tLog.Count() >= 1; }));
    auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
    EXPECT_EQ(&m_anOwner[1], m_tLog.Calls()[0].first);
    EXPECT_LT(nMs, 1500);
    ASSERT_TRUE(m_pMgr->StopThread(5000));
}

// The engine's handler runs with the lock held and re-arms itself without it.
TEST_F(AsfTimerTest, HandlersReArmAndDeleteWaitsForThem)
{
    // Static because a lambda with a capture does not convert to a function pointer. They are set
    // again below since statics outlive a single run of the test.
    static CAsfTimerMgr *s_pMgr;
    static std::atomic<u32> s_dwCalls;
    static std::atomic<bool> s_bInHandler;
    s_pMgr = m_pMgr.get();
    s_dwCalls = 0;
    s_bInHandler = false;
    m_pMgr->SetHandler([](void *pOwner, u32) {
        s_bInHandler = true;
        s_dwCalls++;
        // Makes the handler last long enough for the delete to arrive while it is running, which
        // is the case under test.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s_pMgr->AsfAddTimer(pOwner, 0, FALSE);
        s_bInHandler = false;
    });
    ASSERT_TRUE(m_pMgr->StartThread());
    for (int nRound = 0; nRound < 10; nRound++) {
        u32 dwBefore = s_dwCalls;
        ASSERT_NE(nullptr, m_pMgr->AsfAddTimer(&m_anOwner[0], 0, TRUE));
        // Only one timer is added from outside per round, so five more calls prove that the
        // handler's own adding works.
        ASSERT_TRUE(WaitFor([&] { return s_dwCalls >= dwBefore + 5; }));
        m_pMgr->AsfDelTimer(&m_anOwner[0]);
        // The delete takes the lock the handler runs under, so once it returns the handler must
        // have finished.
        EXPECT_FALSE(s_bInHandler.load());
        u32 dwAtDelete = s_dwCalls;
        // A timer that had survived the delete was armed at 0 ms and would show up well within 60
        // ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(dwAtDelete, s_dwCalls.load()) << nRound;
    }
    ASSERT_TRUE(m_pMgr->StopThread(5000));
}

// Sends two datagrams from another sender: one carries an owner and a handler address, the other
// the exact wake bytes. Both must be counted as foreign and lead to no call, and a real timer
// added afterwards must still fire exactly once.
TEST_F(AsfTimerTest, ForgedWakesCallNothing)
{
    ASSERT_TRUE(m_pMgr->StartThread());
    char achPy[160];
    snprintf(achPy, sizeof(achPy), "struct.pack('<BxxxIII', 1, %u, 0, %u)",
             (unsigned)(uintptr_t)&m_anOwner[0], (unsigned)(uintptr_t)&RecordAsf);
    ASSERT_TRUE(SendForeign(m_pMgr->GetControlPort(), achPy));
    ASSERT_TRUE(SendForeign(m_pMgr->GetControlPort(), "b'XX'"));
    ASSERT_TRUE(WaitFor([&] { return m_pMgr->GetForeignDatagrams() >= 2; }));
    EXPECT_EQ(0u, m_tLog.Count());
    ASSERT_NE(nullptr, m_pMgr->AsfAddTimer(&m_anOwner[1], 1, TRUE));
    ASSERT_TRUE(WaitFor([&] { return m_tLog.Count() >= 1; }));
    // Stopping the thread first makes the call count final before it is compared.
    ASSERT_TRUE(m_pMgr->StopThread(5000));
    auto at = m_tLog.Calls();
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ(&m_anOwner[1], at[0].first);
}

TEST_F(AsfTimerTest, TraceLinesFollowThePrintLevel)
{
    CUlxScreenTap tTap;
    g_dwAsfPrintLevel = 1;
    ASSERT_TRUE(m_pMgr->StartThread());
    ASSERT_NE(nullptr, m_pMgr->AsfAddTimer(&m_anOwner[0], 1, TRUE));
    ASSERT_TRUE(WaitFor([&] { return m_tLog.Count() >= 1; }));
    ASSERT_TRUE(m_pMgr->StopThread(5000));
    // The level is global, so it goes back to 0 to keep other tests free of trace lines.
    g_dwAsfPrintLevel = 0;
    std::string strText = tTap.Text();
    EXPECT_NE(std::string::npos, strText.find("used list is null, blocked select,asf timer\n"));
    EXPECT_NE(std::string::npos, strText.find("used list is not null, timer tv:"));
}

} // namespace
