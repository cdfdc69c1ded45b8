// The memory pool under several threads: no block is handed out twice, the
// counts end where one thread's sequence would leave them, and blocks
// returned by another thread than the one that took them are kept as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/ulxglobal.h"
#include "ulx/ulxbase.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

TUlxMemStack *OwningClass(void *p)
{
    return reinterpret_cast<TUlxMemBlkHead *>(static_cast<char *>(p) - sizeof(TUlxMemBlkHead))->pOwner;
}

class PoolThreads : public testing::Test {
protected:
    void SetUp() override
    {
        TUlxMemPoolConf tConf{100, 0};
        ASSERT_TRUE(MemPoolCreate(&m_pPool, &tConf));
    }
    void TearDown() override { MemPoolDelete(m_pPool); }
    TUlxMemPool *m_pPool = nullptr;
};

}  // namespace

// Eight threads on one class, each writing its mark over every block it holds
// and finding it intact before it returns the block: a block given to two
// threads at once shows as a foreign mark.
TEST_F(PoolThreads, NoBlockIsHandedOutTwice)
{
    const int kThreads = 8;
    const int kRounds = 20000;
    std::atomic<int> nClashes{0};
    std::vector<std::thread> vThreads;
    for (int t = 0; t < kThreads; t++) {
        vThreads.emplace_back([&, t] {
            void *apHeld[3] = {nullptr, nullptr, nullptr};
            for (int i = 0; i < kRounds; i++) {
                void *&p = apHeld[i % 3];
                if (p != nullptr) {
                    const u32 *pdw = static_cast<u32 *>(p);
                    for (int k = 0; k < 64; k++) {
                        if (pdw[k] != static_cast<u32>(t)) {
                            nClashes++;
                            break;
                        }
                    }
                    UlxFreeMem(p);
                }
                p = UlxPoolAlloc(m_pPool, 256);
                ASSERT_NE(p, nullptr);
                u32 *pdw = static_cast<u32 *>(p);
                for (int k = 0; k < 64; k++) {
                    pdw[k] = static_cast<u32>(t);
                }
            }
            for (void *p : apHeld) {
                UlxFreeMem(p);
            }
        });
    }
    for (std::thread &t : vThreads) {
        t.join();
    }
    EXPECT_EQ(nClashes.load(), 0);
    // Every block back: the idle class keeps exactly one.
    TUlxMemStack *pStack = m_pPool->apStack[UlxPoolClassIndex(m_pPool, 256)];
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 1u);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 1u);
}

// One thread takes, another returns (as the log and the application tasks
// do): the counts follow the keep-or-release rule exactly.
TEST_F(PoolThreads, ReturnsFromAnotherThread)
{
    std::vector<void *> vBlocks;
    for (int i = 0; i < 10; i++) {
        vBlocks.push_back(UlxPoolAlloc(m_pPool, 1000));
    }
    TUlxMemStack *pStack = OwningClass(vBlocks[0]);
    std::thread tOther([&] {
        for (int i = 0; i < 9; i++) {
            UlxFreeMem(vBlocks[i]);
        }
    });
    tOther.join();
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 10u);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 9u);
    std::thread tLast([&] { UlxFreeMem(vBlocks[9]); });
    tLast.join();
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 1u);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 1u);
}

namespace {

// Blocks of the class that are not free, by the class's own counts.
u32 InUse(const TUlxMemStack *pStack)
{
    return pStack->m_dwdStackTotalBlkNum - pStack->m_dwStackAvailbleBlkNum;
}

// The show's line for one class of the global pool.
std::string ShowLine(u32 dwBlkSize, u32 dwFree, u32 dwTotal)
{
    char ach[160];
    snprintf(ach, sizeof(ach), "\nm_dwStackMemBlkSize :%x\t,m_dwStackAvailbleBlkNum :%u\t,m_dwdStackTotalBlkNum :%u\t\n",
             dwBlkSize, dwFree, dwTotal);
    return ach;
}

}  // namespace

// Threads take blocks, hand some to the next thread, which returns them, and
// exit with blocks kept in their caches. At each pause the counts show
// exactly the blocks still held; blocks kept by threads that have ended are
// handed out again before any new block is made; and once everything is
// back, the class keeps one block.
TEST_F(PoolThreads, CountsStayExactThroughChurnAcrossThreads)
{
    const int kThreads = 8;
    const int kRounds = 3000;
    const u32 kSize = 500;
    std::vector<void *> vHeld;
    std::mutex tHeldLock;
    for (int nWave = 0; nWave < 3; nWave++) {
        std::vector<std::vector<void *>> vHandOver(kThreads);
        std::vector<std::mutex> vHandLock(kThreads);
        std::vector<std::thread> vThreads;
        for (int t = 0; t < kThreads; t++) {
            vThreads.emplace_back([&, t] {
                std::vector<void *> vMine;
                std::mt19937 tRand(static_cast<unsigned>(nWave * 100 + t));
                for (int i = 0; i < kRounds; i++) {
                    const unsigned nStep = tRand() % 4;
                    if (nStep == 0 || vMine.empty()) {
                        void *p = UlxPoolAlloc(m_pPool, kSize);
                        ASSERT_NE(p, nullptr);
                        vMine.push_back(p);
                    } else if (nStep == 1) {
                        std::lock_guard<std::mutex> g(vHandLock[(t + 1) % kThreads]);
                        vHandOver[(t + 1) % kThreads].push_back(vMine.back());
                        vMine.pop_back();
                    } else {
                        UlxFreeMem(vMine.back());
                        vMine.pop_back();
                    }
                    std::vector<void *> vGot;
                    {
                        std::lock_guard<std::mutex> g(vHandLock[t]);
                        vGot.swap(vHandOver[t]);
                    }
                    for (void *p : vGot) {
                        UlxFreeMem(p);
                    }
                }
                // Two blocks stay with the test; the thread ends with what it kept.
                std::lock_guard<std::mutex> g(tHeldLock);
                for (size_t k = 0; k < vMine.size(); k++) {
                    if (k < 2) {
                        vHeld.push_back(vMine[k]);
                    } else {
                        UlxFreeMem(vMine[k]);
                    }
                }
            });
        }
        for (std::thread &t : vThreads) {
            t.join();
        }
        for (std::vector<void *> &v : vHandOver) {
            for (void *p : v) {
                UlxFreeMem(p);
            }
        }
        TUlxMemStack *pStack = OwningClass(vHeld.front());
        EXPECT_EQ(InUse(pStack), vHeld.size()) << "wave " << nWave;
        // The free blocks that the ended threads kept are taken first.
        const u32 dwTotal = pStack->m_dwdStackTotalBlkNum;
        const u32 dwFree = pStack->m_dwStackAvailbleBlkNum;
        std::vector<void *> vAgain;
        for (u32 i = 0; i < dwFree; i++) {
            vAgain.push_back(UlxPoolAlloc(m_pPool, kSize));
        }
        EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, dwTotal) << "wave " << nWave;
        EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 0u) << "wave " << nWave;
        for (void *p : vAgain) {
            UlxFreeMem(p);
        }
        EXPECT_EQ(InUse(pStack), vHeld.size()) << "wave " << nWave;
    }
    TUlxMemStack *pStack = OwningClass(vHeld.front());
    for (void *p : vHeld) {
        UlxFreeMem(p);
    }
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 1u);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 1u);
}

// Two threads return their only blocks at the same moment, many times over:
// whichever comes second finds every other block free, so the class never
// ends a round with more than one block, nor with a block that is neither
// free nor in use.
TEST_F(PoolThreads, LastReturnsTogetherLeaveOneBlock)
{
    const int kRounds = 2000;
    std::atomic<int> nArrived{0};
    std::atomic<int> nRound{0};
    void *apBlk[2] = {nullptr, nullptr};
    TUlxMemStack *pStack = m_pPool->apStack[UlxPoolClassIndex(m_pPool, 64)];
    auto fWaitRound = [&](int nWant) {
        while (nRound.load() < nWant) {
            std::this_thread::yield();
        }
    };
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 2; t++) {
        vThreads.emplace_back([&, t] {
            for (int r = 1; r <= kRounds; r++) {
                fWaitRound(2 * r - 1);
                apBlk[t] = UlxPoolAlloc(m_pPool, 64);
                nArrived++;
                fWaitRound(2 * r);
                UlxFreeMem(apBlk[t]);
                nArrived++;
            }
        });
    }
    int nBad = 0;
    for (int r = 1; r <= kRounds; r++) {
        nRound = 2 * r - 1;
        while (nArrived.load() < 4 * r - 2) {
            std::this_thread::yield();
        }
        nRound = 2 * r;
        while (nArrived.load() < 4 * r) {
            std::this_thread::yield();
        }
        const u32 dwTotal = pStack->m_dwdStackTotalBlkNum;
        const u32 dwFree = pStack->m_dwStackAvailbleBlkNum;
        if (dwTotal > 1 || dwFree != dwTotal) {
            ADD_FAILURE() << "round " << r << ": free " << dwFree << ", total " << dwTotal;
            if (++nBad > 5) {
                break;
            }
        }
    }
    nRound = 2 * kRounds + 1;
    for (std::thread &t : vThreads) {
        t.join();
    }
}

// Threads take, pass on and return blocks of one class under each kind of
// threshold: below 100 every return is decided on the exact counts in the one
// cache and most of them release the block; from 100 on the threads' caches
// keep them. No block is handed out twice (each carries its holder's mark),
// and once all are back every block of the class is free.
TEST(PoolThresholds, ThreadsPassingBlocksAround)
{
    const int kThreads = 6;
    const int kRounds = 4000;
    const u32 kSize = 200;
    for (u32 dwRatio : {0u, 50u, 100u, 150u}) {
        TUlxMemPoolConf tConf{dwRatio, 0};
        TUlxMemPool *pPool = nullptr;
        ASSERT_TRUE(MemPoolCreate(&pPool, &tConf));
        std::atomic<int> nClashes{0};
        std::vector<std::vector<void *>> vHandOver(kThreads);
        std::vector<std::mutex> vHandLock(kThreads);
        std::vector<std::thread> vThreads;
        for (int t = 0; t < kThreads; t++) {
            vThreads.emplace_back([&, t] {
                std::mt19937 tRand(static_cast<unsigned>(dwRatio * 10 + t));
                std::vector<void *> vMine;
                auto fFree = [&](void *p) {
                    if (*static_cast<u32 *>(p) != static_cast<u32>(t)) {
                        nClashes++;
                    }
                    UlxFreeMem(p);
                };
                for (int i = 0; i < kRounds; i++) {
                    const unsigned nStep = tRand() % 3;
                    if (nStep == 0 || vMine.size() < 2) {
                        void *p = UlxPoolAlloc(pPool, kSize);
                        ASSERT_NE(p, nullptr);
                        *static_cast<u32 *>(p) = static_cast<u32>(t);
                        vMine.push_back(p);
                    } else if (nStep == 1) {
                        void *p = vMine.back();
                        vMine.pop_back();
                        *static_cast<u32 *>(p) = static_cast<u32>((t + 1) % kThreads);
                        std::lock_guard<std::mutex> g(vHandLock[(t + 1) % kThreads]);
                        vHandOver[(t + 1) % kThreads].push_back(p);
                    } else {
                        fFree(vMine.back());
                        vMine.pop_back();
                    }
                    std::vector<void *> vGot;
                    {
                        std::lock_guard<std::mutex> g(vHandLock[t]);
                        vGot.swap(vHandOver[t]);
                    }
                    for (void *p : vGot) {
                        fFree(p);
                    }
                }
                for (void *p : vMine) {
                    fFree(p);
                }
            });
        }
        for (std::thread &t : vThreads) {
            t.join();
        }
        for (int t = 0; t < kThreads; t++) {
            for (void *p : vHandOver[t]) {
                UlxFreeMem(p);
            }
        }
        EXPECT_EQ(nClashes.load(), 0) << "threshold " << dwRatio;
        TUlxMemStack *pStack = pPool->apStack[UlxPoolClassIndex(pPool, kSize)];
        EXPECT_EQ(InUse(pStack), 0u) << "threshold " << dwRatio;
        MemPoolDelete(pPool);
    }
}

// The show reads the same exact counts while blocks sit in several threads'
// caches; blocks of threads that have ended are freed with the pool.
TEST(GlobalPoolThreads, ShowCountsBlocksKeptByEveryThread)
{
    ASSERT_TRUE(MemPoolInit(&g_tUlx.tMemPool, nullptr));
    void *pHold = UlxAllocMem(3000);
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 4; t++) {
        vThreads.emplace_back([] {
            void *ap[3];
            for (void *&p : ap) {
                p = UlxAllocMem(3000);
            }
            for (void *p : ap) {
                UlxFreeMem(p);
            }
        });
    }
    for (std::thread &t : vThreads) {
        t.join();
    }
    TUlxMemStack *pStack = OwningClass(pHold);
    const u32 dwTotal = pStack->m_dwdStackTotalBlkNum;
    EXPECT_GE(dwTotal, 4u);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, dwTotal - 1);
    CaptureStdout();
    UlxMemShow();
    EXPECT_NE(GetCapturedStdout().find(ShowLine(0x1000, dwTotal - 1, dwTotal)), std::string::npos);
    UlxFreeMem(pHold);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 1u);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 1u);
    MemPoolDestroy(&g_tUlx.tMemPool);
}
