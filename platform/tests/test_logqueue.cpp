// The log's queue of record pointers: order, capacity, closing, and a reader
// that sleeps and is woken by a push; many producers lose nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "log/ulxlogqueue.h"
#include "ulx/ulxos.h"

namespace {
void *Ptr(uintptr_t n)
{
    return reinterpret_cast<void *>(n);
}
}  // namespace

TEST(LogQueue, OrderCapacityAndClose)
{
    std::unique_ptr<CUlxLogQueue> p(CUlxLogQueue::Create(6));  // room for 8
    ASSERT_NE(p, nullptr);
    void *pOut = nullptr;
    EXPECT_FALSE(p->Pop(&pOut, 0));
    EXPECT_FALSE(p->Pop(&pOut, 20));  // waits, then nothing
    // Several laps around the ring keep the order.
    uintptr_t nNext = 1;
    uintptr_t nExpect = 1;
    for (int nLap = 0; nLap < 5; nLap++) {
        for (int i = 0; i < 8; i++) {
            ASSERT_TRUE(p->Push(Ptr(nNext++)));
        }
        EXPECT_FALSE(p->Push(Ptr(999)));  // full
        for (int i = 0; i < 8; i++) {
            ASSERT_TRUE(p->Pop(&pOut, 0));
            EXPECT_EQ(pOut, Ptr(nExpect++));
        }
    }
    // Closed: pushes fail, what is left still comes out, then pops fail at once.
    ASSERT_TRUE(p->Push(Ptr(7)));
    p->Close();
    EXPECT_FALSE(p->Push(Ptr(8)));
    ASSERT_TRUE(p->Pop(&pOut, ULX_WAIT_FOREVER));
    EXPECT_EQ(pOut, Ptr(7));
    EXPECT_FALSE(p->Pop(&pOut, ULX_WAIT_FOREVER));
}

TEST(LogQueue, SleepingReaderIsWokenAndClosingEndsItsWait)
{
    std::unique_ptr<CUlxLogQueue> p(CUlxLogQueue::Create(16));
    ASSERT_NE(p, nullptr);
    std::atomic<int> nGot{0};
    std::thread tReader([&] {
        void *pOut = nullptr;
        while (p->Pop(&pOut, ULX_WAIT_FOREVER)) {
            EXPECT_EQ(pOut, Ptr(static_cast<uintptr_t>(nGot.load() + 1)));
            nGot++;
        }
    });
    // Pushes spaced out, so that the reader falls asleep before each.
    for (uintptr_t n = 1; n <= 5; n++) {
        UlxOsSleep(10);
        ASSERT_TRUE(p->Push(Ptr(n)));
        for (int i = 0; i < 2000 && nGot.load() < static_cast<int>(n); i++) {
            UlxOsSleep(1);
        }
        ASSERT_EQ(nGot.load(), static_cast<int>(n));
    }
    p->Close();
    tReader.join();
}

TEST(LogQueue, ManyProducersLoseNothing)
{
    const int kProducers = 4;
    const int kEach = 50000;
    std::unique_ptr<CUlxLogQueue> p(CUlxLogQueue::Create(256));
    ASSERT_NE(p, nullptr);
    std::vector<int> vSeen(kProducers * kEach, 0);
    std::vector<int> vLast(kProducers, -1);
    bool bOrdered = true;
    std::thread tReader([&] {
        void *pOut = nullptr;
        for (int n = 0; n < kProducers * kEach; n++) {
            if (!p->Pop(&pOut, 10000)) {
                break;
            }
            const uintptr_t v = reinterpret_cast<uintptr_t>(pOut) - 1;
            const int nProducer = static_cast<int>(v / kEach);
            const int nSeq = static_cast<int>(v % kEach);
            vSeen[v]++;
            // Each producer's pointers come out in the order it pushed them.
            bOrdered = bOrdered && nSeq > vLast[nProducer];
            vLast[nProducer] = nSeq;
        }
    });
    std::vector<std::thread> vProducers;
    for (int t = 0; t < kProducers; t++) {
        vProducers.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++) {
                while (!p->Push(Ptr(static_cast<uintptr_t>(t) * kEach + i + 1))) {
                    std::this_thread::yield();  // full: the reader catches up
                }
            }
        });
    }
    for (std::thread &t : vProducers) {
        t.join();
    }
    tReader.join();
    int nMissing = 0;
    for (int n : vSeen) {
        nMissing += n == 1 ? 0 : 1;
    }
    EXPECT_EQ(nMissing, 0);
    EXPECT_TRUE(bOrdered);
}

// Producers that push in short bursts keep sending the reader to sleep; with
// many of them a pointer is often claimed by one and published only after
// another has woken the reader. Every wake still reaches it: no pop waits
// out its time-out while a pointer is in the ring.
TEST(LogQueue, SleepingReaderMissesNoWakeAmongBurstingProducers)
{
    const int kProducers = 8;
    const int kEach = 20000;
    std::unique_ptr<CUlxLogQueue> p(CUlxLogQueue::Create(1024));
    ASSERT_NE(p, nullptr);
    std::atomic<int> nGot{0};
    std::atomic<int> nStalls{0};
    std::thread tReader([&] {
        void *pOut = nullptr;
        while (nGot.load() < kProducers * kEach) {
            // A missed wake shows as a pop that sleeps its whole time-out.
            const auto t0 = std::chrono::steady_clock::now();
            const bool bGot = p->Pop(&pOut, 2000);
            if (std::chrono::steady_clock::now() - t0 >= std::chrono::milliseconds(1900)) {
                nStalls++;
            }
            nGot += bGot ? 1 : 0;
        }
    });
    std::vector<std::thread> vProducers;
    for (int t = 0; t < kProducers; t++) {
        vProducers.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++) {
                while (!p->Push(Ptr(static_cast<uintptr_t>(t) * kEach + i + 1))) {
                    std::this_thread::yield();
                }
                if (i % 8 == 7) {
                    std::this_thread::yield();
                }
            }
        });
    }
    for (std::thread &t : vProducers) {
        t.join();
    }
    tReader.join();
    EXPECT_EQ(nGot.load(), kProducers * kEach);
    EXPECT_EQ(nStalls.load(), 0);
}

// The log task's way of reading: one waiting pop, then whatever run is ready
// taken at once. Across the ring's wrap and beside producers still
// publishing, every pointer comes out once, each producer's in its order.
TEST(LogQueue, RunsTakenAtOnceKeepOrderAndLoseNothing)
{
    const int kProducers = 4;
    const int kEach = 40000;
    std::unique_ptr<CUlxLogQueue> p(CUlxLogQueue::Create(64));
    ASSERT_NE(p, nullptr);
    void *apRun[7];
    EXPECT_EQ(p->PopReady(apRun, 7), 0u);
    for (uintptr_t n = 1; n <= 3; n++) {
        ASSERT_TRUE(p->Push(Ptr(n)));
    }
    ASSERT_EQ(p->PopReady(apRun, 2), 2u);  // no more than asked
    EXPECT_EQ(apRun[0], Ptr(1));
    EXPECT_EQ(apRun[1], Ptr(2));
    ASSERT_EQ(p->PopReady(apRun, 7), 1u);
    EXPECT_EQ(apRun[0], Ptr(3));

    std::vector<int> vSeen(kProducers * kEach, 0);
    std::vector<int> vLast(kProducers, -1);
    bool bOrdered = true;
    int nRunsAboveOne = 0;
    std::thread tReader([&] {
        auto fnTake = [&](void *pOut) {
            const uintptr_t v = reinterpret_cast<uintptr_t>(pOut) - 1;
            const int nProducer = static_cast<int>(v / kEach);
            vSeen[v]++;
            bOrdered = bOrdered && static_cast<int>(v % kEach) > vLast[nProducer];
            vLast[nProducer] = static_cast<int>(v % kEach);
        };
        void *ap[8];
        for (int n = 0; n < kProducers * kEach;) {
            if (!p->Pop(&ap[0], 10000)) {
                break;
            }
            const u32 dwNum = 1 + p->PopReady(ap + 1, 7);
            nRunsAboveOne += dwNum > 1 ? 1 : 0;
            for (u32 i = 0; i < dwNum; i++) {
                fnTake(ap[i]);
            }
            n += static_cast<int>(dwNum);
        }
    });
    std::vector<std::thread> vProducers;
    for (int t = 0; t < kProducers; t++) {
        vProducers.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++) {
                while (!p->Push(Ptr(static_cast<uintptr_t>(t) * kEach + i + 1))) {
                    std::this_thread::yield();
                }
            }
        });
    }
    for (std::thread &t : vProducers) {
        t.join();
    }
    tReader.join();
    int nMissing = 0;
    for (int n : vSeen) {
        nMissing += n == 1 ? 0 : 1;
    }
    EXPECT_EQ(nMissing, 0);
    EXPECT_TRUE(bOrdered);
    EXPECT_GT(nRunsAboveOne, 0);
}
