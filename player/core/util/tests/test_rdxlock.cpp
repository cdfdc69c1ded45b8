// The engine's locks: re-entry on the owning thread, exclusion between
// threads, and a guard over no lock.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "rdxlock.h"

namespace {
TEST(RdxLockTest, OwnerReentersAndOthersWaitForTheLastLeave)
{
    CRdxLock tLock;
    tLock.Lock();
    {
        CAutoLock tInner(&tLock);  // the engine re-enters its own locks
    }
    // Still held once: another thread must wait until it is left.
    auto tOther = std::async(std::launch::async, [&] {
        CAutoLock tGuard(&tLock);
        return true;
    });
    EXPECT_EQ(tOther.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    tLock.Unlock();
    EXPECT_TRUE(tOther.get());
}

TEST(RdxLockTest, GuardsExcludeEachOther)
{
    CRdxLock tLock;
    long lCount = 0;  // deliberately not atomic
    std::vector<std::thread> tThreads;
    for (int t = 0; t < 4; t++) {
        tThreads.emplace_back([&] {
            for (int i = 0; i < 50000; i++) {
                CAutoLock tGuard(&tLock);
                lCount = lCount + 1;
            }
        });
    }
    for (std::thread &th : tThreads) {
        th.join();
    }
    EXPECT_EQ(lCount, 200000);
}

TEST(RdxLockTest, GuardOverNoLockDoesNothing)
{
    CAutoLock tGuard(nullptr);
    CRdxLock tLock;
    {
        CAutoLock tHeld(&tLock);
    }
    // Left by the guard: another thread takes it at once.
    auto tOther = std::async(std::launch::async, [&] {
        CAutoLock tGuard2(&tLock);
        return true;
    });
    EXPECT_TRUE(tOther.get());
}
}  // namespace
