// The memory pool: size classes, keep-or-release, and the refusal texts.
#include <gtest/gtest.h>

#include <string>

#include "core/ulxglobal.h"
#include "ulx/ulxbase.h"
#include "ulx/ulxlogtap.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
// Drives the memory pool through its calls and checks block counts and printed texts exactly.
// Fixture tests build a pool with Make, from a release threshold in percent and a step in MB, and
// follow one size class by its free and total counts, reached from a user pointer through ClassOf.
// The last three tests need no fixture: they cover null arguments, the global pool and a class
// made without a pool.
const u32 kMB = 1024 * 1024;

TUlxMemStack *ClassOf(void *p)
{
    // The block header lies directly before the user's bytes, so stepping back by its size reaches
    // it. Call this while the block is held, since a returned block may be released together with
    // its header.
    return reinterpret_cast<TUlxMemBlkHead *>(static_cast<char *>(p) - sizeof(TUlxMemBlkHead))->pOwner;
}

// A pool of its own, set up and torn down with each test.
class PoolTest : public testing::Test {
protected:
    // Overwrites m_pPool, so a test that calls it again must delete the earlier pool first.
    void Make(u32 dwRatio, u32 dwStepMB)
    {
        TUlxMemPoolConf tConf{dwRatio, dwStepMB};
        ASSERT_TRUE(MemPoolCreate(&m_pPool, &tConf));
    }
    void TearDown() override
    {
        if (m_pPool != nullptr) {
            MemPoolDelete(m_pPool);
        }
        // The flag is global and outlives the fixture, so it is put back whatever the test did.
        g_tUlx.bInitd = FALSE;
    }
    TUlxMemPool *m_pPool = nullptr;
};

struct ClassCase {
    u32 dwStepMB;
    u32 dwSize;
    u32 dwExpectBlock;  // 0: no block
};
}  // namespace

TEST_F(PoolTest, SizeClassTable)
{
    // With step 0 the largest block is 2 MB (2097152). With step 4 larger classes follow 4 MB
    // apart: 2 MB + 1 byte gets 6 MB, 6 MB + 1 gets 10 MB, and the last is 66 MB, so one byte more
    // is refused.
    const ClassCase aCases[] = {
        {0, 1, 64},
        {0, 64, 64},
        {0, 65, 128},
        {0, 1000, 1024},
        {0, 2097152, 2097152},
        {0, 2097153, 0},
        {4, 2097153, 6 * kMB},
        {4, 2 * kMB + 4 * kMB, 6 * kMB},
        {4, 2 * kMB + 4 * kMB + 1, 10 * kMB},
        {4, 2 * kMB + 64 * kMB, 66 * kMB},
        {4, 2 * kMB + 64 * kMB + 1, 0},
    };
    for (const ClassCase &c : aCases) {
        SCOPED_TRACE(testing::Message() << "step " << c.dwStepMB << " size " << c.dwSize);
        Make(100, c.dwStepMB);
        CaptureStdout();
        void *p = UlxPoolAlloc(m_pPool, c.dwSize);
        std::string sOut = GetCapturedStdout();
        if (c.dwExpectBlock == 0) {
            EXPECT_EQ(p, nullptr);
        } else {
            // On failure this leaves the test with m_pPool still set, so TearDown deletes the
            // pool.
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(ClassOf(p)->m_dwStackMemBlkSize, c.dwExpectBlock);
            EXPECT_EQ(sOut, "");
            UlxFreeMem(p);
        }
        MemPoolDelete(m_pPool);
        // Without this, TearDown would delete the last row's pool a second time.
        m_pPool = nullptr;
    }
}

TEST_F(PoolTest, RefusalTexts)
{
    Make(100, 0);
    CaptureStdout();
    EXPECT_EQ(UlxPoolAlloc(m_pPool, 0), nullptr);
    EXPECT_EQ(UlxPoolAlloc(m_pPool, 2097153), nullptr);  // step 0: silent
    // Two refusals but one line: the exact match also proves that the second printed nothing.
    EXPECT_EQ(GetCapturedStdout(), "UlxAlloc--error arg\n");
    MemPoolDelete(m_pPool);

    Make(100, 4);
    // 2097152 + 67108864 + 1 = 69206017, the number expected in both texts below.
    const u32 dwTooLarge = 2 * kMB + 64 * kMB + 1;
    CaptureStdout();
    EXPECT_EQ(UlxPoolAlloc(m_pPool, dwTooLarge), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "UlxAllocMem -- arg 69206017 is too large ,out of mem\n");

    CUlxScreenTap tTap;  // started: the screen form of the text
    EXPECT_EQ(UlxPoolAlloc(m_pPool, dwTooLarge), nullptr);
    // This form has a comma after the number where the stdout form has a space.
    EXPECT_EQ(tTap.Text(), "UlxAllocMem -- arg 69206017,is too large ,out of mem\n");
}

TEST_F(PoolTest, KeepOrReleaseWithThresholdHundred)
{
    Make(100, 0);
    void *ap[3];
    for (void *&p : ap) {
        p = UlxPoolAlloc(m_pPool, 200);
        ASSERT_NE(p, nullptr);
    }
    // Taken before the first return; the class outlives its blocks, so its counts stay readable
    // afterwards.
    TUlxMemStack *pStack = ClassOf(ap[0]);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 3u);

    // One free of three is 33%, then two of three 66%: both stay under the threshold of 100, so
    // these blocks are kept.
    UlxFreeMem(ap[0]);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 1u);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 3u);
    UlxFreeMem(ap[1]);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 2u);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 3u);
    // The last return would leave every block free: it releases its block,
    // and the idle class shrinks to one.
    UlxFreeMem(ap[2]);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 1u);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 1u);

    // The kept block is handed out again.
    void *pAgain = UlxPoolAlloc(m_pPool, 200);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 0u);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 1u);
    UlxFreeMem(pAgain);
}

TEST_F(PoolTest, ThresholdZeroReleasesEveryBlock)
{
    Make(0, 0);
    void *p1 = UlxPoolAlloc(m_pPool, 64);
    void *p2 = UlxPoolAlloc(m_pPool, 64);
    TUlxMemStack *pStack = ClassOf(p1);
    // One free of two is 50%, which already reaches a threshold of 0. Here the class may drop to
    // no blocks, unlike the idle class at 100.
    UlxFreeMem(p1);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 0u);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 1u);
    UlxFreeMem(p2);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 0u);
}

TEST_F(PoolTest, DoubleReturnIsIgnored)
{
    Make(100, 0);
    // Keeps a second block in use, so returning p leaves one free of two (50%) and p is kept.
    // Alone in its class, p would be released and the second return would touch freed memory.
    void *pKeep = UlxPoolAlloc(m_pPool, 100);
    void *p = UlxPoolAlloc(m_pPool, 100);
    TUlxMemStack *pStack = ClassOf(p);
    UlxFreeMem(p);
    // Stops the test before the second return if the block was not kept.
    ASSERT_EQ(pStack->m_dwStackAvailbleBlkNum, 1u);
    UlxFreeMem(p);
    EXPECT_EQ(pStack->m_dwStackAvailbleBlkNum, 1u);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 2u);
    // Only one caller gets the block back.
    void *pA = UlxPoolAlloc(m_pPool, 100);
    void *pB = UlxPoolAlloc(m_pPool, 100);
    // A block entered twice in the free list would come out here as both pointers.
    EXPECT_NE(pA, pB);
    UlxFreeMem(pA);
    UlxFreeMem(pB);
    UlxFreeMem(pKeep);
}

TEST_F(PoolTest, ForeignMarkChangesNothing)
{
    Make(100, 0);
    TUlxMemPool *pOther = nullptr;
    ASSERT_TRUE(MemPoolCreate(&pOther, nullptr));
    void *p = UlxPoolAlloc(m_pPool, 100);
    TUlxMemStack *pOwn = ClassOf(p);
    TUlxMemStack *pForeign = pOther->apStack[1];

    CaptureStdout();
    // Called directly to name the wrong class; UlxFreeMem takes no class argument.
    StackReturn(pForeign, p);
    char achExpect[80];
    // The marks are the pool addresses cut to 32 bits, the block's own first and that of the class
    // it was offered to second.
    snprintf(achExpect, sizeof(achExpect), "StackReturn flag %x is not %x\n",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pPool)),
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(pOther)));
    EXPECT_EQ(GetCapturedStdout(), achExpect);
    EXPECT_EQ(pForeign->m_dwdStackTotalBlkNum, 0u);
    EXPECT_EQ(pForeign->m_dwStackAvailbleBlkNum, 0u);
    EXPECT_EQ(pOwn->m_dwdStackTotalBlkNum, 1u);
    EXPECT_EQ(pOwn->m_dwStackAvailbleBlkNum, 0u);

    // The block is still sound and goes back to its own class (released,
    // being that class's only block).
    UlxFreeMem(p);
    EXPECT_EQ(pOwn->m_dwdStackTotalBlkNum, 0u);
    MemPoolDelete(pOther);
}

TEST_F(PoolTest, DestroyReleasesBlocksStillInUse)
{
    Make(100, 0);
    for (int i = 0; i < 5; i++) {
        // The pointers are dropped on purpose, leaving the blocks for the pool's destruction to
        // release.
        ASSERT_NE(UlxPoolAlloc(m_pPool, 3000), nullptr);
    }
    CaptureStdout();
    EXPECT_TRUE(MemPoolDestroy(m_pPool));
    EXPECT_EQ(GetCapturedStdout(), "");
    // Destroying leaves the pool structure itself readable; TearDown's MemPoolDelete still
    // follows.
    EXPECT_EQ(m_pPool->bInited, 0u);
    EXPECT_EQ(UlxPoolAlloc(m_pPool, 10), nullptr);
}

TEST(PoolArgs, NullArguments)
{
    CaptureStdout();
    EXPECT_FALSE(MemPoolCreate(nullptr, nullptr));
    UlxFreeMem(nullptr);
    EXPECT_FALSE(MemPoolDelete(nullptr));
    // Three calls give two lines, so at least one of them is silent.
    EXPECT_EQ(GetCapturedStdout(), "the arg is NULL\nthis arg is NULL\n");
}

TEST(GlobalPool, NothingBeforeStartThenShow)
{
    // Needs the global pool not yet set up or already destroyed, so a test that starts it must
    // destroy it again.
    EXPECT_EQ(UlxAllocMem(10), nullptr);
    ASSERT_TRUE(MemPoolInit(&g_tUlx.tMemPool, nullptr));
    void *p = UlxAllocMem(10);
    ASSERT_NE(p, nullptr);
    CaptureStdout();
    UlxMemShow();
    std::string sShow = GetCapturedStdout();
    const std::string sRule = "\n=======================================================\n";
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(sShow.rfind(sRule, 0), 0u);
    // Block sizes are shown in hex: 10 bytes take a 64-byte block, 0x40, with none free and one in
    // total.
    EXPECT_NE(sShow.find("\nm_dwStackMemBlkSize :40\t,m_dwStackAvailbleBlkNum :0\t,m_dwdStackTotalBlkNum :1\t\n"),
              std::string::npos);
    EXPECT_NE(sShow.find("\nm_dwStackMemBlkSize :200000\t"), std::string::npos);
    EXPECT_EQ(sShow.substr(sShow.size() - sRule.size()), sRule);
    UlxFreeMem(p);
    MemPoolDestroy(&g_tUlx.tMemPool);
    EXPECT_EQ(UlxAllocMem(10), nullptr);
}

TEST(Stacks, StandaloneClassWithItsOwnMark)
{
    TUlxMemStack *pStack = StackCreate(12, ULX_INST_TIMER_MARK);
    ASSERT_NE(pStack, nullptr);
    void *p1 = StackAlloc(pStack);
    void *p2 = StackAlloc(pStack);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 2u);
    // Threshold 1: the first return already leaves 50% free, so it is released.
    StackReturn(pStack, p1);
    EXPECT_EQ(pStack->m_dwdStackTotalBlkNum, 1u);
    StackReturn(pStack, nullptr);
    // p2 is still out, so destroying the class also has to cope with a block in use; StackDelete
    // comes after it.
    EXPECT_TRUE(StackDestroy(pStack));
    StackDelete(pStack);
}
