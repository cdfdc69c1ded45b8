// The memory pool under several threads: no block is handed out twice, the
// counts end where one thread's sequence would leave them, and blocks
// returned by another thread than the one that took them are kept as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ulx/ulxbase.h"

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
