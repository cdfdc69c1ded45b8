// The 64-bit clock across a wrap of the 32-bit tick, and local time.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fakewall.h"
#include "ulx/ulxbase.h"

namespace {
u32 g_dwFakeTick = 0;
u32 FakeTick(void *) { return g_dwFakeTick; }
}  // namespace

TEST(Clock, TickCount64CountsAcrossTheWrap)
{
    UlxOsSetTickSource(FakeTick, nullptr);
    g_dwFakeTick = 0xFFFFFF00u;
    u64 qwStart = TickCount64();
    g_dwFakeTick = 0xFFFFFFFFu;
    EXPECT_EQ(TickCount64() - qwStart, 0xFFu);
    g_dwFakeTick = 0x00000100u;  // wrapped
    EXPECT_EQ(TickCount64() - qwStart, 0x200u);
    g_dwFakeTick = 0x00010100u;
    EXPECT_EQ(TickCount64Locked() - qwStart, 0x10200u);
    UlxOsSetTickSource(nullptr, nullptr);
}

// Readers on several threads while the tick moves on: each sees its readings
// in order, and the count follows the tick exactly (a reading that came in
// between must not be added as a wrap).
TEST(Clock, TickCount64ReadersOnSeveralThreadsKeepInStep)
{
    static std::atomic<u32> s_dwTick{0x7FFFFF00u};
    UlxOsSetTickSource([](void *) { return s_dwTick.load(); }, nullptr);
    const u64 qwStart = TickCount64();
    std::atomic<bool> bStop{false};
    std::atomic<int> nBackwards{0};
    std::vector<std::thread> vReaders;
    for (int t = 0; t < 4; t++) {
        vReaders.emplace_back([&] {
            u64 qwLast = TickCount64();
            while (!bStop.load()) {
                const u64 qw = TickCount64();
                if (qw < qwLast) {
                    nBackwards++;
                }
                qwLast = qw;
            }
        });
    }
    for (u32 i = 0; i < 200000; i++) {
        s_dwTick++;
    }
    bStop = true;
    for (std::thread &t : vReaders) {
        t.join();
    }
    EXPECT_EQ(nBackwards.load(), 0);
    EXPECT_EQ(TickCount64() - qwStart, 200000u);
    UlxOsSetTickSource(nullptr, nullptr);
}

TEST(Clock, RealTickMovesForward)
{
    u64 qw1 = TickCount64();
    UlxOsSleep(20);
    u64 qw2 = TickCount64();
    EXPECT_GE(qw2 - qw1, 15u);
    EXPECT_LT(qw2 - qw1, 5000u);
}

TEST(Clock, LocalTimeFields)
{
    EXPECT_FALSE(UlxLocalTime(nullptr));
    setenv("TZ", "UTC", 1);
    tzset();
    UlxOsSetWallSource(FakeWall, nullptr);
    g_tWall = 1714558830;  // 2024-05-01 10:20:30 UTC
    TUlxTime t{};
    ASSERT_TRUE(UlxLocalTime(&t));
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 5);
    EXPECT_EQ(t.wDay, 1);
    EXPECT_EQ(t.wHour, 10);
    EXPECT_EQ(t.wMinute, 20);
    EXPECT_EQ(t.wSecond, 30);
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    ASSERT_TRUE(UlxLocalTime(&t));
    EXPECT_EQ(t.wHour, 18);
    UlxOsSetWallSource(nullptr, nullptr);
    unsetenv("TZ");
    tzset();
}
