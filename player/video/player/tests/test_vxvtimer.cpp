// The render threads' timer, driven tick by tick by a clock of the test's own,
// with the wake-ups read from the calling thread's real message queue.
#include <math.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "threadmsg.h"
#include "video/player/vppacing.h"
#include "video/player/vxvtimer.h"

namespace {
// Replaces the system's multimedia timer with a hand-cranked one, so that wake-ups can be checked
// tick by tick without waiting. The timer under test gets ManualStart and ManualStop as its
// source; they keep its callback and count starts and stops in g_tClock. Tick() calls that
// callback once, which posts wake-ups to the calling thread's queue, and DrainWakes() takes them
// out and counts them. A callback exists only between a successful Create and the next stop, so
// Create must precede Tick(). The last two tests use the default timer source and real time
// instead.
struct TManualClock {
    PORT_TIMER_PROC pfProc = nullptr;
    uintptr_t dwUser = 0;
    uint32_t uPeriod = 0;
    int nStarts = 0;
    int nStops = 0;
    bool bFailStart = false;
};
TManualClock g_tClock;

// Returns a nonzero id on success, since 0 tells the caller that the start failed. A failed start
// returns before it stores or counts anything, so nStarts holds successful starts only.
uint32_t ManualStart(uint32_t uPeriod, uint32_t uResolution, PORT_TIMER_PROC pfProc, uintptr_t dwUser, uint32_t fuEvent)
{
    (void)uResolution;
    EXPECT_EQ(TIME_PERIODIC, fuEvent);
    if (g_tClock.bFailStart) {
        return 0;
    }
    g_tClock.pfProc = pfProc;
    g_tClock.dwUser = dwUser;
    g_tClock.uPeriod = uPeriod;
    return static_cast<uint32_t>(++g_tClock.nStarts);
}

int ManualStop(uint32_t uTimerId)
{
    (void)uTimerId;
    g_tClock.pfProc = nullptr;
    ++g_tClock.nStops;
    return TIMERR_NOERROR;
}

class VideoTimerTest : public ::testing::Test {
protected:
    // The clock is a global and outlives each fixture, so it is reset here. Tests on one thread
    // also share its message queue, hence the drain: a wake-up left by an earlier test would be
    // counted in the first Tick().
    VideoTimerTest() : m_cTimer(TVideoTimerSource{ManualStart, ManualStop})
    {
        g_tClock = TManualClock();
        PortMsgQueueCreate();
        m_nSelf = static_cast<int32_t>(PortCurrentThreadId());
        DrainWakes();
    }

    // Runs one tick of the running timer; its wake-ups for this thread.
    int Tick()
    {
        EXPECT_NE(nullptr, g_tClock.pfProc);
        // EXPECT_NE records a failure but carries on, so the null check keeps a stopped timer from
        // crashing the run.
        if (g_tClock.pfProc != nullptr) {
            g_tClock.pfProc(static_cast<uint32_t>(g_tClock.nStarts), 0, g_tClock.dwUser, 0, 0);
        }
        return DrainWakes();
    }

    // Never blocks: PeekMessage stops yielding 1 once the queue is empty. Each message must be a
    // tick's wake-up with both parameters zero, so a stray message fails the test rather than
    // passing as an ordinary wake.
    int DrainWakes()
    {
        int n = 0;
        TThreadMsg tMsg;
        while (PeekMessage(&tMsg) == 1) {
            EXPECT_EQ(WM_USER + 1, tMsg.message);
            EXPECT_EQ(0u, tMsg.wParam);
            EXPECT_EQ(0, tMsg.lParam);
            ++n;
        }
        return n;
    }

    CvxvVideoTimer m_cTimer;
    int32_t m_nSelf = 0;
};
} // namespace

TEST_F(VideoTimerTest, CreateChecksPeriodAndResolution)
{
    // The period must be a positive multiple of a positive resolution: 4/2 passes, while 3/2
    // leaves a remainder and 1/2 is shorter than one step.
    struct {
        int nPeriod, nResolution, nExpect;
    } atCases[] = {{2, 1, 1}, {4, 2, 1}, {2, 0, 0}, {2, -1, 0}, {1, 2, 0}, {3, 2, 0}, {0, 1, 0}};
    for (const auto &c : atCases) {
        EXPECT_EQ(c.nExpect, m_cTimer.Create(c.nPeriod, c.nResolution)) << c.nPeriod << "/" << c.nResolution;
    }
}

TEST_F(VideoTimerTest, CreateKeepsARunningTimerOfTheSamePeriodAndRestartsOtherwise)
{
    ASSERT_EQ(1, m_cTimer.Create(2, 1));
    ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf, 40));
    Tick();
    ASSERT_EQ(1, m_cTimer.Create(2, 1));
    EXPECT_EQ(1, g_tClock.nStarts);
    EXPECT_EQ(1, m_cTimer.GetCount());
    // One tick of 2 ms has passed; a restart would have put this back to 0.
    EXPECT_EQ(2.0, m_cTimer.GetElapsed());

    // Another period stops the old timer and forgets the registrations.
    ASSERT_EQ(1, m_cTimer.Create(4, 2));
    EXPECT_EQ(2, g_tClock.nStarts);
    EXPECT_EQ(1, g_tClock.nStops);
    EXPECT_EQ(4u, g_tClock.uPeriod);
    EXPECT_EQ(0, m_cTimer.GetCount());
    EXPECT_EQ(0.0, m_cTimer.GetElapsed());

    // A timer that cannot start leaves nothing behind.
    ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf, 40));
    g_tClock.bFailStart = true;
    EXPECT_EQ(0, m_cTimer.Create(2, 1));
    EXPECT_EQ(0, m_cTimer.GetCount());
    EXPECT_EQ(0, m_cTimer.GetPeriod());
}

// Each tick adds the period; a thread wakes on the tick where
// elapsed / interval reaches a new whole number, and at most once a tick.
TEST_F(VideoTimerTest, WakesOnTheTicksItsIntervalCrossesAndNeverTwiceATick)
{
    const double adIntervals[] = {40.0, 2.0, 3.0, 1000.0 / 30, 1000.0 / 7};
    for (double dInterval : adIntervals) {
        // Create(2, 1) alone would keep the running timer and its elapsed time, and the formula
        // below needs tick k to stand at exactly 2k ms.
        m_cTimer.Stop();
        ASSERT_EQ(1, m_cTimer.Create(2, 1));
        ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf, dInterval));
        std::vector<int> vecWakeTicks;
        for (int k = 1; k <= 600; ++k) {
            int n = Tick();
            ASSERT_LE(n, 1) << "tick " << k << " interval " << dInterval;
            // With a 3 ms interval, tick 2 (4 ms) goes from 0 to 1 and wakes, tick 3 (6 ms)
            // reaches 2 and wakes, and tick 4 (8 ms) stays at 2 and does not.
            bool bExpect = trunc(2.0 * k / dInterval) > trunc(2.0 * (k - 1) / dInterval);
            EXPECT_EQ(bExpect ? 1 : 0, n) << "tick " << k << " interval " << dInterval;
            if (n == 1) {
                vecWakeTicks.push_back(k);
            }
        }
        // 600 ticks make 1200 ms, so 40 ms gives 30 wakes and 1000/7 ms gives 8, the unfinished
        // ninth interval being dropped.
        EXPECT_EQ(static_cast<size_t>(trunc(1200.0 / dInterval)), vecWakeTicks.size()) << dInterval;
        if (dInterval == 40.0) {
            for (size_t i = 0; i < vecWakeTicks.size(); ++i) {
                EXPECT_EQ(static_cast<int>(20 * (i + 1)), vecWakeTicks[i]);
            }
        }
    }
}

TEST_F(VideoTimerTest, RateChangeFrom25To30ReRegistersAt33msFromTheElapsedTime)
{
    ASSERT_EQ(1, m_cTimer.Create(2, 1));
    ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf, 1000 / 25));
    int nWakes = 0;
    for (int k = 1; k <= 30; ++k) {
        nWakes += Tick();
    }
    EXPECT_EQ(1, nWakes); // tick 20

    // Registering a known thread again replaces its entry, and the due count is worked out from
    // the 60 ms already elapsed, not from zero.
    ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf, 1000.0 / 30));
    TVideoTimerEntry tEntry;
    ASSERT_EQ(1, m_cTimer.GetEntry(m_nSelf, &tEntry));
    EXPECT_EQ(1, m_cTimer.GetCount());
    EXPECT_NEAR(33.333, tEntry.dInterval, 0.001);
    EXPECT_EQ(2, tEntry.llNextTick); // trunc(60 / 33.33) + 1

    // Elapsed 66.67 ms is first reached on tick 34 (68 ms), then every 33.33 ms.
    for (int k = 31; k <= 33; ++k) {
        EXPECT_EQ(0, Tick()) << k;
    }
    EXPECT_EQ(1, Tick());
    std::vector<int> vecWakeTicks;
    for (int k = 35; k <= 100; ++k) {
        if (Tick() == 1) {
            vecWakeTicks.push_back(k);
        }
    }
    // The due times 100, 133.33, 166.67 and 200 ms round up to the next 2 ms tick, giving gaps of
    // 17, 17 and 16 ticks. The rounding does not add up, because each due time is a multiple of
    // the interval.
    EXPECT_EQ((std::vector<int>{50, 67, 84, 100}), vecWakeTicks);
}

// Frames move the registration: a new rate re-registers, the same rate
// changes nothing, and a frame without a rate wakes the thread at once.
TEST_F(VideoTimerTest, FrameRatesPaceTheRenderThread)
{
    ASSERT_EQ(1, m_cTimer.Create(2, 1));
    int32_t nRecordRate = VP_DEFAULT_FRAME_RATE;
    uint32_t dwSelf = static_cast<uint32_t>(m_nSelf);
    ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf, 1000 / nRecordRate));
    for (int k = 1; k <= 30; ++k) {
        Tick();
    }
    TVideoTimerEntry tEntry;
    EXPECT_EQ(1, VpPaceRenderThread(&m_cTimer, dwSelf, &nRecordRate, 25));
    ASSERT_EQ(1, m_cTimer.GetEntry(m_nSelf, &tEntry));
    EXPECT_EQ(40.0, tEntry.dInterval);
    EXPECT_EQ(2, tEntry.llNextTick);

    EXPECT_EQ(1, VpPaceRenderThread(&m_cTimer, dwSelf, &nRecordRate, 30));
    EXPECT_EQ(30, nRecordRate);
    ASSERT_EQ(1, m_cTimer.GetEntry(m_nSelf, &tEntry));
    EXPECT_NEAR(1000.0 / 30, tEntry.dInterval, 1e-9);
    EXPECT_EQ(1, m_cTimer.GetCount());
    TThreadMsg tMsg;
    // Tick() has emptied the queue, so this shows that changing the rate posts nothing by itself.
    EXPECT_EQ(0, PeekMessage(&tMsg));

    EXPECT_EQ(1, VpPaceRenderThread(&m_cTimer, dwSelf, &nRecordRate, 0));
    ASSERT_EQ(1, PeekMessage(&tMsg));
    EXPECT_EQ(WM_USER + 1, tMsg.message);
    // The immediate wake carries wParam 1, whereas a tick's wake carries 0. The recorded rate
    // returns to the default, yet the registered interval stays at that of 30 frames.
    EXPECT_EQ(1u, tMsg.wParam);
    EXPECT_EQ(VP_DEFAULT_FRAME_RATE, nRecordRate);
    ASSERT_EQ(1, m_cTimer.GetEntry(m_nSelf, &tEntry));
    EXPECT_NEAR(1000.0 / 30, tEntry.dInterval, 1e-9);

    // A rate the 2-ms timer cannot pace is refused and the old interval stays.
    EXPECT_EQ(0, VpPaceRenderThread(&m_cTimer, dwSelf, &nRecordRate, 1000));
    ASSERT_EQ(1, m_cTimer.GetEntry(m_nSelf, &tEntry));
    EXPECT_NEAR(1000.0 / 30, tEntry.dInterval, 1e-9);
}

TEST_F(VideoTimerTest, RegisterExRefusesShortIntervalsAndA65thThread)
{
    ASSERT_EQ(1, m_cTimer.Create(2, 1));
    // NAN needs its own case because every ordered comparison with it is false, so a plain "less
    // than the period" test would let it in. Exactly one period, 2.0, is accepted below.
    const double adRefused[] = {1.0, 1.999, 0.0, -40.0, NAN};
    for (double d : adRefused) {
        EXPECT_EQ(0, m_cTimer.RegisterEx(m_nSelf, d)) << d;
    }
    EXPECT_EQ(0, m_cTimer.GetCount());
    EXPECT_EQ(1, m_cTimer.RegisterEx(m_nSelf, 2.0));

    // These ids serve only as table keys. No tick runs in this test, so nothing is posted to them.
    for (int32_t i = 1; i < VXV_TIMER_MAX_THREADS; ++i) {
        ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf + i, 40.0)) << i;
    }
    EXPECT_EQ(64, m_cTimer.GetCount());
    EXPECT_EQ(0, m_cTimer.RegisterEx(m_nSelf + 64, 40.0));
    // A null entry pointer makes GetEntry a plain test of whether the thread is registered.
    EXPECT_EQ(0, m_cTimer.GetEntry(m_nSelf + 64, nullptr));

    // A registered thread may still change its rate when the table is full.
    EXPECT_EQ(1, m_cTimer.RegisterEx(m_nSelf + 10, 1000.0 / 30));
    TVideoTimerEntry tEntry;
    ASSERT_EQ(1, m_cTimer.GetEntry(m_nSelf + 10, &tEntry));
    EXPECT_NEAR(33.333, tEntry.dInterval, 0.001);
    EXPECT_EQ(64, m_cTimer.GetCount());
}

TEST_F(VideoTimerTest, UnRegisterMovesTheLaterEntriesDownAndKeepsThemWaking)
{
    ASSERT_EQ(1, m_cTimer.Create(2, 1));
    ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf + 1, 40.0));
    ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf + 2, 40.0));
    // This thread is registered last, so removing the first entry shifts it, and the wakes below
    // prove that its interval and due count moved along with its id.
    ASSERT_EQ(1, m_cTimer.RegisterEx(m_nSelf, 4.0));
    EXPECT_EQ(1, m_cTimer.UnRegister(m_nSelf + 1));
    EXPECT_EQ(0, m_cTimer.UnRegister(m_nSelf + 1));
    EXPECT_EQ(2, m_cTimer.GetCount());
    EXPECT_EQ(1, m_cTimer.GetEntry(m_nSelf + 2, nullptr));
    int nWakes = 0;
    for (int k = 1; k <= 20; ++k) {
        nWakes += Tick();
    }
    // 20 ticks are 40 ms, which is ten intervals of 4 ms. The other entry's wakes go to another
    // thread id and are not counted here.
    EXPECT_EQ(10, nWakes);
    EXPECT_EQ(1, m_cTimer.UnRegister(m_nSelf));
    EXPECT_EQ(0, Tick());

    m_cTimer.Stop();
    EXPECT_EQ(0, m_cTimer.GetCount());
    EXPECT_EQ(0.0, m_cTimer.GetElapsed());
    EXPECT_EQ(1, g_tClock.nStops);
}

// The multimedia timer itself: ticks come on its own thread and stopping it
// while it posts neither hangs nor posts afterwards.
TEST(VideoTimerOnTheMultimediaTimer, WakesARegisteredThreadAndStopsCleanly)
{
    CvxvVideoTimer cTimer;
    PortMsgQueueCreate();
    int32_t nSelf = static_cast<int32_t>(PortCurrentThreadId());
    ASSERT_EQ(1, cTimer.Create(2, 1));
    ASSERT_EQ(1, cTimer.RegisterEx(nSelf, 4.0));
    TThreadMsg tMsg;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(1, GetMessage(&tMsg));
        EXPECT_EQ(WM_USER + 1, tMsg.message);
    }
    cTimer.Stop();
    while (PeekMessage(&tMsg) == 1) {
    }
    // A stopped timer has no thread left to post.
    EXPECT_EQ(0, cTimer.GetCount());
    // A marker message: the queue is first in, first out, so a wake posted after the drain would
    // come out ahead of it and fail the checks below.
    ASSERT_EQ(1, PostThreadMessage(static_cast<uint32_t>(nSelf), WM_USER, 99, 0));
    ASSERT_EQ(1, GetMessage(&tMsg));
    EXPECT_EQ(WM_USER, tMsg.message);
    EXPECT_EQ(99u, tMsg.wParam);
}

TEST(VideoTimerOnTheMultimediaTimer, FortyMillisecondThreadWakes25TimesASecondRealTime)
{
    CvxvVideoTimer cTimer;
    std::atomic<uint32_t> dwId{0};
    std::atomic<int> nWakes{0};
    std::atomic<bool> bCounting{false};
    std::thread thr([&] {
        // The queue is created before the id is published, so whoever sees a nonzero id can
        // already post to this thread.
        PortMsgQueueCreate();
        dwId.store(PortCurrentThreadId());
        TThreadMsg tMsg;
        while (GetMessage(&tMsg) > 0) {
            if (bCounting.load()) {
                nWakes.fetch_add(1);
            }
        }
    });
    while (dwId.load() == 0) {
        std::this_thread::yield();
    }
    ASSERT_EQ(1, cTimer.Create(2, 1));
    ASSERT_EQ(1, cTimer.RegisterEx(static_cast<int32_t>(dwId.load()), 40.0));
    // The first 100 ms are left out, so that start-up does not affect the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bCounting.store(true);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    bCounting.store(false);
    cTimer.Stop();
    // GetMessage returns 0 for WM_QUIT, which ends the thread's loop; without it the join would
    // wait forever.
    PostThreadMessage(dwId.load(), WM_QUIT, 0, 0);
    thr.join();
    // 2000 ms at 40 ms makes 50 wakes; two either way allow for scheduling and for where the
    // window's edges fall.
    EXPECT_GE(nWakes.load(), 48);
    EXPECT_LE(nWakes.load(), 52);
}
