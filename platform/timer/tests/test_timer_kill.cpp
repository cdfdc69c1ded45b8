// Killing relative timers by their numbers: every queued timer with the
// numbers goes, on any level of the wheel, after a cascade and after a failed
// delivery put it back; no other timer goes, and timers that are not on the
// wheel (firing, absolute) are not touched.
#include <atomic>

#include "app_fixture.h"
#include "timer/ulxtimer.h"

using namespace apptest;

namespace {
const u16 kKillApp = 72;
std::atomic<u32> g_dwKillTick{0};

u32 KillFakeTick(void *)
{
    return g_dwKillTick.load();
}

TTimerCounters KillCounters()
{
    TTimerCounters t;
    TimerGetCounters(&t);
    return t;
}

bool Queued(u16 wIns, u16 wTimer, u32 *pdwLevel = nullptr)
{
    u32 dwLevel = 0;
    u32 dwSlot = 0;
    const BOOL b = TimerFindQueued(kKillApp, wIns, wTimer, &dwLevel, &dwSlot);
    if (pdwLevel != nullptr) {
        *pdwLevel = dwLevel;
    }
    return b != FALSE;
}

class TimerKill : public CUlxFixture {
protected:
    void SetUp() override
    {
        CUlxFixture::SetUp();
        g_dwKillTick = UlxOsTick32();
        UlxOsSetTickSource(KillFakeTick, nullptr);
        ASSERT_EQ(TimerModuleStart(FALSE), 0);
    }
    void TearDown() override
    {
        CUlxFixture::TearDown();
        UlxTimerQuit();
        TimerModuleShutdown();
        UlxOsSetTickSource(nullptr, nullptr);
    }
    void Pass(u32 dwMs)
    {
        g_dwKillTick += dwMs;
        TimerTaskPass();
    }
};
}  // namespace

TEST_F(TimerKill, EveryTimerWithTheNumbersAndNoOther)
{
    // Two thousand timers on all levels; pairs of (instance, number) set twice.
    const u32 aMs[] = {50, 9000, 900000, 90000000, 2000000000};
    u32 dwSet = 0;
    for (u16 wIns = 1; wIns <= 20; wIns++) {
        for (u16 wTimer = 1; wTimer <= 50; wTimer++) {
            for (int nTwice = 0; nTwice < 2; nTwice++) {
                ASSERT_NE(SetQueTimer(kKillApp, wIns, wTimer, aMs[(wIns + wTimer + nTwice) % 5]), nullptr);
                dwSet++;
            }
        }
    }
    ASSERT_EQ(KillCounters().dwActive, dwSet);
    u32 dwLevel = 0;
    ASSERT_TRUE(Queued(3, 3, &dwLevel));

    KillQueTimer(kKillApp, 3, 3);
    EXPECT_EQ(KillCounters().dwKilled, 2u);
    EXPECT_EQ(KillCounters().dwActive, dwSet - 2);
    EXPECT_FALSE(Queued(3, 3));
    EXPECT_TRUE(Queued(3, 4));
    EXPECT_TRUE(Queued(4, 3));
    // Numbers of another application and unknown numbers kill nothing.
    KillQueTimer(kKillApp + 1, 4, 4);
    KillQueTimer(kKillApp, 21, 1);
    EXPECT_EQ(KillCounters().dwKilled, 2u);

    // Everything, one pair of numbers after the other.
    for (u16 wIns = 1; wIns <= 20; wIns++) {
        for (u16 wTimer = 1; wTimer <= 50; wTimer++) {
            KillQueTimer(kKillApp, wIns, wTimer);
        }
    }
    EXPECT_EQ(KillCounters().dwKilled, dwSet);
    EXPECT_EQ(KillCounters().dwActive, 0u);
    Pass(1000);
    EXPECT_EQ(KillCounters().dwNoCallback, 0u);
}

TEST_F(TimerKill, AfterACascadeAndAfterADeliveryPutBack)
{
    // Far enough for level 2, then brought down to level 1 by the wheel when
    // level 1 wraps, 255 ticks later: the clock starts just past a wrap.
    while ((TickCount64() / 100) % 256 != 1) {
        g_dwKillTick += 10;
    }
    TimerTaskPass();
    ASSERT_NE(SetQueTimer(kKillApp, 1, 9, 30000), nullptr);
    u32 dwLevel = 0;
    ASSERT_TRUE(Queued(1, 9, &dwLevel));
    EXPECT_EQ(dwLevel, 2u);
    for (int i = 0; i < 290 && dwLevel != 1; i++) {
        Pass(100);
        ASSERT_TRUE(Queued(1, 9, &dwLevel));
    }
    ASSERT_EQ(dwLevel, 1u);
    KillQueTimer(kKillApp, 1, 9);
    EXPECT_FALSE(Queued(1, 9));
    EXPECT_EQ(KillCounters().dwActive, 0u);

    // No application 72 exists, so the delivery fails and the timer goes
    // back on the wheel, where a kill finds it again.
    ASSERT_NE(SetQueTimer(kKillApp, 2, 5, 100), nullptr);
    Pass(300);
    EXPECT_GE(KillCounters().dwReorder, 1u);
    ASSERT_TRUE(Queued(2, 5));
    KillQueTimer(kKillApp, 2, 5);
    EXPECT_FALSE(Queued(2, 5));
    EXPECT_EQ(KillCounters().dwActive, 0u);
    EXPECT_EQ(KillCounters().dwKilled, 2u);
}

TEST_F(TimerKill, AbsoluteTimersAreNotKilledAsRelative)
{
    ASSERT_NE(SetAbsQueTimer(kKillApp, 1, 4, UlxOsWallTime() + 3600), nullptr);
    KillQueTimer(kKillApp, 1, 4);
    EXPECT_EQ(KillCounters().dwKilled, 0u);
    EXPECT_EQ(KillCounters().dwActive, 1u);
    EXPECT_TRUE(KillAbsQueTimer(kKillApp, 1, 4));
    // An absolute timer first removes the relative ones with its numbers.
    ASSERT_NE(SetQueTimer(kKillApp, 1, 6, 500), nullptr);
    ASSERT_NE(SetAbsQueTimer(kKillApp, 1, 6, UlxOsWallTime() + 3600), nullptr);
    EXPECT_FALSE(Queued(1, 6));
    EXPECT_EQ(KillCounters().dwKilled, 1u);
}
