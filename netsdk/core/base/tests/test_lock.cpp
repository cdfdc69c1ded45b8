// Locks: semaphore and critical-section kinds.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "appbase.h"

// Checks the two kinds of lock behind one handle type, chosen by the fourth argument of the create
// call: 0 for a semaphore with a maximum and an initial count, 1 for a critical section. Second
// threads show when a take blocks and when it gets through. They are joined before the lock is
// destroyed, because they still use the handle.
TEST(AppLock, MaximumZeroIsRefusedForBothKinds)
{
    for (int32_t bCs : {0, 1}) {
        // Starts as a non-null value to show that a refused create writes null into the handle.
        HAppLock h = reinterpret_cast<HAppLock>(0x1);
        EXPECT_EQ(AppLockCreate(nullptr, 0, 0, bCs, &h), 103u) << bCs;
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_EQ(AppLockCreate(nullptr, 1, 1, 0, nullptr), 103u);
    HAppLock h = nullptr;
    EXPECT_EQ(AppLockCreate(nullptr, 1, 2, 0, &h), 101u);  // initial count above the maximum
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(AppLockTakeByTime(nullptr, 1), 103u);
    EXPECT_EQ(AppLockGive(nullptr), 103u);
    AppLockDestroy(nullptr);
}

// The count starts at 1 of 2: one take empties it, the next times out with 106, two gives fill it,
// and a third give is refused without changing it, so exactly two takes succeed afterwards.
TEST(AppLock, SemaphoreCountsTimesOutAndRefusesGiveAboveMaximum)
{
    HAppLock h = nullptr;
    ASSERT_EQ(AppLockCreate(nullptr, 2, 1, 0, &h), 0u);
    EXPECT_EQ(AppLockTakeByTime(h, 10), 0u);
    EXPECT_EQ(AppLockTakeByTime(h, 10), 106u);
    EXPECT_EQ(AppLockGive(h), 0u);
    EXPECT_EQ(AppLockGive(h), 0u);
    EXPECT_EQ(AppLockGive(h), 101u);  // already at its maximum
    EXPECT_EQ(AppLockTakeByTime(h, 10), 0u);
    EXPECT_EQ(AppLockTakeByTime(h, 10), 0u);
    AppLockDestroy(h);
}

TEST(AppLock, SemaphoreTimeoutZeroWaitsUntilGiven)
{
    HAppLock h = nullptr;
    ASSERT_EQ(AppLockCreate(nullptr, 1, 0, 0, &h), 0u);
    std::atomic<bool> bTaken{false};
    std::thread t([&] {
        EXPECT_EQ(AppLockTakeByTime(h, 0), 0u);
        bTaken = true;
    });
    AppDelay(100);
    EXPECT_FALSE(bTaken.load());  // still waiting: 0 is not a single try
    EXPECT_EQ(AppLockGive(h), 0u);
    t.join();
    EXPECT_TRUE(bTaken.load());
    AppLockDestroy(h);
}

TEST(AppLock, CriticalSectionIsReentrantAndExcludesOthers)
{
    HAppLock h = nullptr;
    ASSERT_EQ(AppLockCreate(nullptr, 1, 1, 1, &h), 0u);
    EXPECT_EQ(AppLockTakeByTime(h, 5), 0u);
    EXPECT_EQ(AppLockTakeByTime(h, 5), 0u);  // the owner enters again
    std::atomic<bool> bEntered{false};
    std::thread t([&] {
        EXPECT_EQ(AppLockTakeByTime(h, 1), 0u);  // no time-out for a critical section
        bEntered = true;
        EXPECT_EQ(AppLockGive(h), 0u);
    });
    // Two takes need two gives. After this first one the owner is still inside, so the other
    // thread must keep waiting.
    EXPECT_EQ(AppLockGive(h), 0u);
    AppDelay(50);
    EXPECT_FALSE(bEntered.load());
    EXPECT_EQ(AppLockGive(h), 0u);
    t.join();
    EXPECT_TRUE(bEntered.load());
    AppLockDestroy(h);
}
