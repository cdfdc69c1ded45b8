// Timers: placement on the wheel and firing with an injected clock, delivery
// retries, absolute timers, start counting, the show text, and two real-time
// checks with the timer task running.
#include <string.h>
#include <time.h>

#include <atomic>
#include <string>

#include "app_fixture.h"
#include "timer/ulxtimer.h"
#include "ulx/ulxlogtap.h"

using namespace apptest;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
const u16 kApp = 70;
// Atomic because the application tasks read the clocks while the test thread moves them.
std::atomic<u32> g_dwTick{0};
std::atomic<time_t> g_tWall{0};

u32 FakeTick(void *)
{
    return g_dwTick.load();
}

time_t FakeWall(void *)
{
    return g_tWall.load();
}

TTimerCounters Counters()
{
    TTimerCounters t;
    TimerGetCounters(&t);
    return t;
}

// Driven by hand: no timer task, the test advances the clocks and runs the passes.
class TimerTest : public CUlxFixture {
protected:
    void SetUp() override
    {
        CUlxFixture::SetUp();
        // Starts from the real tick: the 64-bit clock takes any lower reading for a wrap and would
        // jump ahead by almost 2^32 ms.
        g_dwTick = UlxOsTick32();
        UlxOsSetTickSource(FakeTick, nullptr);
        g_tWall = 1772366400;  // a fixed second
        UlxOsSetWallSource(FakeWall, nullptr);
        // FALSE starts the module without its task. The wheel takes its base tick from the clock
        // here, so the fake source must already be in place.
        ASSERT_EQ(TimerModuleStart(FALSE), 0);
        m_pApp = NewApp<CTestApp3>("timed", kApp);
        ASSERT_NE(m_pApp, nullptr);
    }
    void TearDown() override
    {
        // Releases a task still held at the gate before the fixture is torn down.
        Rec().Open();
        CUlxFixture::TearDown();
        // Brings the start count to zero and the state to STOPPING. Without a timer task nothing
        // else would free the lists, so TimerModuleShutdown, which acts only in that state, has to
        // follow.
        UlxTimerQuit();
        TimerModuleShutdown();
        UlxOsSetTickSource(nullptr, nullptr);
        UlxOsSetWallSource(nullptr, nullptr);
    }
    void Advance(u32 dwMs) { g_dwTick += dwMs; }
    // Moves the clock to the given remainder of 100 ms and lets the wheel catch up.
    void Align(u32 dwRem)
    {
        // Uses the 64-bit count, as the wheel does: once the 32-bit tick has wrapped, its
        // remainder by 100 is a different one.
        while (TickCount64() % 100 != dwRem) {
            Advance(1);
        }
        TimerTaskPass();
    }
    // One pass works off the ticks that have become due, up to 513 of them (51.3 s), so a larger
    // advance would need several passes.
    void Pass(u32 dwAdvance)
    {
        Advance(dwAdvance);
        TimerTaskPass();
    }
    CInstance *Ins(u16 w) { return m_pApp->GetInstance(w); }
    CTestApp3 *m_pApp = nullptr;
};

struct FireCase {
    u32 dwMs;
    u32 dwRem;    // where in the 100 ms tick the timer is set
    u32 dwFires;  // ms after setting at which the first pass fires it
};
}  // namespace

TEST_F(TimerTest, RelativeTimerFiresAtFirstPassAfterItsTickBoundary)
{
    // The expiry is rounded up to a whole tick. 50 ms set at remainder 60 expires at 110, rounds
    // to 200 and fires 140 ms after setting. 0 ms set at remainder 0 belongs to a tick the pass in
    // Align has already run, so it goes into the next slot and fires 100 ms later.
    const FireCase aCases[] = {
        {0, 30, 70}, {50, 30, 70}, {50, 60, 140}, {0, 0, 100}, {1000, 30, 1070}, {1000, 0, 1000},
    };
    // A new number for each case, so that a late message of an earlier case cannot pass for this
    // one.
    u16 wTimer = 1;
    for (const FireCase &c : aCases) {
        Rec().Reset();
        Align(c.dwRem);
        ASSERT_EQ(Ins(1)->SetTimer(wTimer, c.dwMs), 0);
        // Guards the unsigned subtraction, which would wrap for a case that fires at 0 ms.
        if (c.dwFires > 0) {
            Pass(c.dwFires - 1);
            EXPECT_EQ(Counters().dwActive, 1u) << c.dwMs << "@" << c.dwRem;
        }
        Pass(c.dwFires > 0 ? 1 : 0);
        EXPECT_EQ(Counters().dwActive, 0u) << c.dwMs << "@" << c.dwRem;
        // The timer leaves the wheel on this thread, but its message is handled on the
        // application's task, so the test has to wait for it.
        ASSERT_TRUE(Rec().WaitCount(1));
        TRecv t = Rec().All()[0];
        EXPECT_EQ(t.wEvent, wTimer);
        EXPECT_EQ(t.wType, ULX_MSGTYPE_TIMER);
        EXPECT_EQ(t.wIns, 1);
        // The message carries the low 32 bits of the block's dwUser, which stays zero for an
        // instance timer.
        EXPECT_EQ(t.sContent, std::string(4, '\0'));
        wTimer++;
    }
}

TEST_F(TimerTest, LongTimerSitsOnLevelTwoUntilLevelOneWraps)
{
    Align(50);
    // The base tick is already one past the current tick, so the expiry lies exactly 256 ticks
    // ahead, the shortest distance that goes to level 2.
    ASSERT_EQ(Ins(2)->SetTimer(7, 25600), 0);
    u32 dwLevel = 0, dwSlot = 0;
    ASSERT_TRUE(TimerFindQueued(kApp, 2, 7, &dwLevel, &dwSlot));
    EXPECT_EQ(dwLevel, 2u);
    // Set 50 ms into a tick: the expiry rounds up to the tick boundary 25 650 ms away.
    for (u32 dwDone = 0; dwDone < 25600; dwDone += 3200) {
        // Eight steps of 32 ticks. Level 2 is moved down only when the base tick is a multiple of
        // 256.
        Pass(3200);
    }
    Pass(49);
    ASSERT_TRUE(TimerFindQueued(kApp, 2, 7, &dwLevel, &dwSlot));
    EXPECT_EQ(dwLevel, 1u);
    EXPECT_EQ(Counters().dwActive, 1u);
    Pass(1);
    EXPECT_EQ(Counters().dwActive, 0u);
    ASSERT_TRUE(Rec().WaitCount(1));
    EXPECT_EQ(Rec().All()[0].wEvent, 7);
}

TEST_F(TimerTest, SameNumberTwiceIsOneTimer)
{
    ASSERT_EQ(Ins(1)->SetTimer(5, 300), 0);
    ASSERT_EQ(Ins(1)->SetTimer(5, 300), 0);
    EXPECT_EQ(Counters().dwActive, 1u);
    // Setting a number again kills the queued block and queues a new one, hence one killed and one
    // active.
    EXPECT_EQ(Counters().dwKilled, 1u);
    Pass(1000);
    ASSERT_TRUE(Rec().WaitCount(1));
    // Gives a wrongly sent second message time to arrive before the count is checked.
    UlxOsSleep(50);
    EXPECT_EQ(Rec().All().size(), 1u);
    // Kill needs the number in the instance's list; unknown numbers and the alias instance fail.
    ASSERT_EQ(Ins(2)->SetTimer(6, 300), 0);
    EXPECT_EQ(Ins(2)->KillTimer(6), 0);
    EXPECT_EQ(Ins(2)->KillTimer(6), 1);
    EXPECT_EQ(Counters().dwActive, 0u);
    CTestIns tOrphan;
    EXPECT_EQ(tOrphan.SetTimer(1, 10), 1);
}

TEST_F(TimerTest, FullQueueReordersThenDropsAndTheShowSaysSo)
{
    CTestApp3 *pFull = NewApp<CTestApp3>("full", kApp + 1, 100, 1);
    ASSERT_NE(pFull, nullptr);
    ASSERT_EQ(UlxPost(ULX_MAKEID(kApp + 1, 1), kEvBlock, nullptr, 0, 0, 0, 0), 0);
    // The first message must have left the queue before the next is posted, or that one would not
    // be what fills it.
    ASSERT_TRUE(WaitProcessed(*pFull, 1));  // the task waits at the gate now
    ASSERT_EQ(UlxPost(ULX_MAKEID(kApp + 1, 1), kEvOther, nullptr, 0, 0, 0, 0), 0);  // queue now full
    // Inside a tick: set on a tick boundary, the timer would fire twice in the first pass.
    Align(50);
    ASSERT_EQ(pFull->GetInstance(2)->SetTimer(9, 0), 0);
    // Each failed post moves the expiry by 0 / 100 + 1 = 1 ms, which still lies in a tick already
    // run, so the timer goes into the next slot and is tried once per pass. The 101st failure
    // exceeds the retry limit and drops it.
    for (int i = 0; i < 100; i++) {
        Pass(100);
    }
    EXPECT_EQ(Counters().dwReorder, 100u);
    EXPECT_EQ(Counters().dwDropped, 0u);
    EXPECT_EQ(Counters().dwActive, 1u);
    Pass(100);
    EXPECT_EQ(Counters().dwDropped, 1u);
    EXPECT_EQ(Counters().dwActive, 0u);
    CUlxScreenTap tTap;  // the show is a screen text
    CaptureStdout();
    UlxTimerShow();
    // The text may go to standard output or to the screen tap, so both are joined. A dropped timer
    // is not counted as killed.
    EXPECT_EQ(GetCapturedStdout() + tTap.Text(),
              "print timer info:\n"
              "----------------------------------------\n"
              "total active timer 0 \n"
              "total no callback timer 0 \n"
              "total killed timer 0 \n"
              "total 100 times reorder timer dueto post <timeout> failed \n"
              "total 1 timer dropped dueto exceed TTL\n");
}

TEST_F(TimerTest, AbsoluteTimersRefusePastFireAtTheAbsolutePassInSetOrder)
{
    // Goes through local time, as SetAbsTimer takes it, so the test does not depend on the time
    // zone.
    auto Local = [](time_t t) {
        struct tm tmv;
        localtime_r(&t, &tmv);
        return tmv;
    };
    auto Set = [&](CInstance *p, u16 wTimer, time_t t) {
        struct tm m = Local(t);
        return p->SetAbsTimer(wTimer, static_cast<u16>(m.tm_year + 1900), static_cast<u8>(m.tm_mon + 1),
                              static_cast<u8>(m.tm_mday), static_cast<u8>(m.tm_hour), static_cast<u8>(m.tm_min),
                              static_cast<u8>(m.tm_sec));
    };
    time_t tNow = g_tWall.load();
    // A due time equal to the present second is already refused, not only an earlier one.
    EXPECT_EQ(Set(Ins(1), 1, tNow), 1);
    EXPECT_EQ(Set(Ins(1), 1, tNow - 3600), 1);
    // mktime would carry month 13 or hour 24 over into the next year or day; SetAbsTimer has to
    // refuse them.
    EXPECT_EQ(Ins(1)->SetAbsTimer(1, 2030, 13, 1, 0, 0, 0), 1);
    EXPECT_EQ(Ins(1)->SetAbsTimer(1, 2030, 1, 1, 24, 0, 0), 1);
    ASSERT_EQ(Set(Ins(1), 7, tNow + 5), 0);
    // Same due second as the timer before: the list puts equal times behind those already there,
    // so 7 is posted before 3.
    ASSERT_EQ(Set(Ins(2), 3, tNow + 5), 0);
    g_tWall = tNow + 5;
    // Counts from module start, so no Align or Pass may run earlier in this test; it would shift
    // the 300th loop.
    for (int i = 0; i < 299; i++) {
        TimerTaskPass();
    }
    EXPECT_EQ(Counters().dwActive, 2u);  // the absolute pass runs every 300th loop
    TimerTaskPass();
    EXPECT_EQ(Counters().dwActive, 0u);
    ASSERT_TRUE(Rec().WaitCount(2));
    std::vector<TRecv> v = Rec().All();
    EXPECT_EQ(v[0].wEvent, 7);
    EXPECT_EQ(v[1].wEvent, 3);
}

TEST_F(TimerTest, ConsoleTimerCallsItsRoutine)
{
    // Static, so the lambda needs no capture and can convert to a plain function pointer.
    static std::atomic<int> s_nCalls{0};
    TmBlk *pBlk = nullptr;
    ASSERT_EQ(TimerAllocBlk(&pBlk), 0);
    EXPECT_EQ(SetConsoleTimer(nullptr, 10, nullptr, 0), ULX_TIMER_ERR_NULL_BLOCK);
    ASSERT_EQ(SetConsoleTimer(pBlk, 200, [](TmBlk *, uintptr_t dwUser) { s_nCalls += static_cast<int>(dwUser); },
                              5),
              0);
    Pass(400);
    // The routine adds 5 per call, so 5 means exactly one call; two would give 10.
    EXPECT_EQ(s_nCalls.load(), 5);
    // After firing, the block stays on the use list and still counts as active until it is freed
    // here.
    TimerFreeBlk(pBlk);
    EXPECT_EQ(Counters().dwActive, 0u);
}

TEST(TimerModule, StartsCountAndTheLastStopEndsTheTask)
{
    // There is no fixture here, so the test prepares the memory pool itself.
    ASSERT_TRUE(MemPoolInit(&g_tUlx.tMemPool, nullptr));
    EXPECT_EQ(UlxTimerInit(), 0);
    EXPECT_EQ(UlxTimerInit(), 0);
    EXPECT_EQ(UlxTimerQuit(), 0);
    // Two starts and one stop leave a count of one. The pause gives the task several loops in
    // which it would end if the stop had reached it.
    UlxOsSleep(60);
    EXPECT_EQ(TimerModuleState(), static_cast<u32>(TIMERMODULE_RUNNING));
    CUlxScreenTap tTap;  // some of the texts are screen lines
    CaptureStdout();
    EXPECT_EQ(UlxTimerQuit(), 0);
    // UlxTimerQuit only sets STOPPING; the task sets STOPPED after it has freed the lists. The
    // wait is limited to about one second.
    for (int i = 0; i < 100 && TimerModuleState() != TIMERMODULE_STOPPED; i++) {
        UlxOsSleep(10);
    }
    // Read after the wait because the second text is printed by the timer task, not by
    // UlxTimerQuit.
    std::string s = GetCapturedStdout() + tTap.Text();
    EXPECT_EQ(TimerModuleState(), static_cast<u32>(TIMERMODULE_STOPPED));
    EXPECT_NE(s.find("m_eTimerState set TIMERMODULE_STOPPING\n"), std::string::npos);
    EXPECT_NE(s.find("[TimerTask] stop beggnig\n"), std::string::npos);
    // Started afresh after a full stop.
    EXPECT_EQ(UlxTimerInit(), 0);
    EXPECT_EQ(UlxTimerQuit(), 0);
    for (int i = 0; i < 100 && TimerModuleState() != TIMERMODULE_STOPPED; i++) {
        UlxOsSleep(10);
    }
    EXPECT_EQ(TimerModuleState(), static_cast<u32>(TIMERMODULE_STOPPED));
}

class TimerRealTime : public CUlxFixture {};

TEST_F(TimerRealTime, TimersFireWithinTheirWindowOnTheTimerTask)
{
    ASSERT_EQ(UlxTimerInit(), 0);
    CTestApp3 *pApp = NewApp<CTestApp3>("real", kApp);
    ASSERT_NE(pApp, nullptr);
    // Taken before the timers are set, so the measured times cannot come out short.
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(pApp->GetInstance(1)->SetTimer(1, 100), 0);
    ASSERT_EQ(pApp->GetInstance(2)->SetTimer(2, 1000), 0);
    ASSERT_TRUE(Rec().WaitCount(1, 2000));
    auto nFirst = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(Rec().WaitCount(2, 3000));
    auto nSecond = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    std::vector<TRecv> v = Rec().All();
    EXPECT_EQ(v[0].wEvent, 1);
    EXPECT_EQ(v[1].wEvent, 2);
    EXPECT_GE(nFirst, 100);
    // Rounding up to a tick adds at most 99 ms; the rest of the 600 ms margin allows for task
    // scheduling.
    EXPECT_LT(nFirst, 700);
    EXPECT_GE(nSecond, 1000);
    EXPECT_LT(nSecond, 1700);
    UlxTimerQuit();
    // Waits for the task to end, so that it does not run on into the fixture's teardown.
    for (int i = 0; i < 100 && TimerModuleState() != TIMERMODULE_STOPPED; i++) {
        UlxOsSleep(10);
    }
}
