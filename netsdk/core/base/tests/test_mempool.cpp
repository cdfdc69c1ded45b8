// The memory pool: classes, limits, reuse, foreign pointers, realloc and show.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "appmemblock.h"
#include "appmemclass.h"
#include "appmempoolint.h"
#include "apptesthelp.h"

namespace {
// What a request costs on top of its own bytes: the block header and the class header.
const uint32_t kOverhead = sizeof(TAppMemBlockHead) + sizeof(TMemClassHead);

// Checks the memory pool through its allocate, free, realloc and show calls. The fixture gives
// each test a pool without a size limit and destroys it afterwards; tests that need other settings
// create their own. Most inner state is seen only through the text that AppMemPoolShow prints,
// which Show collects into one string, so the expected strings depend on the exact wording. Blocks
// must be freed before their pool is destroyed, and a free call needs no pool handle because the
// block leads back to its pool.
class AppMemPoolTest : public testing::Test {
protected:
    // A failed ASSERT here makes the framework skip the test body, so no test runs on a null pool.
    void SetUp() override { ASSERT_EQ(AppMemPoolCreate(0, 1, 0, &m_hPool), 0u); }
    void TearDown() override { AppMemPoolDestroy(m_hPool); }
    std::string Show()
    {
        TAppPrinted t;
        AppMemPoolShow(m_hPool, TAppPrinted::Print, &t);
        return t.All();
    }
    HAppMemPool m_hPool = nullptr;
};
}  // namespace

// Class k holds blocks of 32 << k bytes, headers included. A request of 64 - kOverhead fills a
// 64-byte block exactly, and one byte more moves to 128. 4096 plus the headers no longer fits
// 4096, so it takes 8192.
TEST_F(AppMemPoolTest, RequestTakesTheSmallestClassThatHoldsItWithBothHeaders)
{
    struct Case {
        uint32_t dwSize;
        uint32_t dwBlock;
    } at[] = {
        {1, 32u << AppMemClassOf(1 + kOverhead)},
        {64 - kOverhead, 64},
        {65 - kOverhead, 128},
        {128 - kOverhead, 128},
        {4096, 8192},
        {4194304 - kOverhead, 4194304},
    };
    for (const Case &c : at) {
        SCOPED_TRACE(c.dwSize);
        // A new pool for each case, so the listing holds just the one block.
        HAppMemPool h = nullptr;
        ASSERT_EQ(AppMemPoolCreate(0, 0, 0, &h), 0u);
        void *pv = AppMemPoolMallocEx(h, c.dwSize, __func__, __LINE__);
        ASSERT_NE(pv, nullptr);
        memset(pv, 0x5A, c.dwSize);  // all of it is usable
        TAppPrinted t;
        AppMemPoolShow(h, TAppPrinted::Print, &t);
        char achLine[80];
        // Gives the class index that the listing prints in brackets: 64 gives 1 and 128 gives 2,
        // for example.
        uint32_t k = AppMemClassOf(c.dwBlock);
        snprintf(achLine, sizeof(achLine), "[%2u] OnList count=1 blocksize=%u size=%u\n", k, c.dwBlock, c.dwBlock);
        EXPECT_NE(t.All().find(achLine), std::string::npos) << t.All();
        AppMemPoolFreeEx(pv, __func__, __LINE__);
        AppMemPoolDestroy(h);
    }
    // The limits are inclusive: 32 still belongs to class 0, and 33 starts class 1.
    EXPECT_EQ(AppMemClassOf(32), 0u);
    EXPECT_EQ(AppMemClassOf(33), 1u);
}

// The limit counts requested bytes without headers, and a request that would bring the sum up to
// the maximum is already refused: 60 + 39 = 99 is accepted with a maximum of 100, while 99 + 1 =
// 100 is not.
TEST_F(AppMemPoolTest, LimitIsReachedNotPassed)
{
    HAppMemPool h = nullptr;
    ASSERT_EQ(AppMemPoolCreate(100, 1, 0, &h), 0u);
    void *pv60 = AppMemPoolMallocEx(h, 60, __func__, __LINE__);
    void *pv39 = AppMemPoolMallocEx(h, 39, __func__, __LINE__);
    EXPECT_NE(pv60, nullptr);
    EXPECT_NE(pv39, nullptr);
    {
        CAppLogCapture tLog;
        EXPECT_EQ(AppMemPoolMallocEx(h, 1, __func__, __LINE__), nullptr);
        EXPECT_NE(tLog.Text().find("full! can't malloc 1 (curSize 99 MaxSize 100)\n"), std::string::npos);
    }
    AppMemPoolFreeEx(pv39, __func__, __LINE__);
    // Freeing 39 brings the sum down to 60, so the same request of 1 byte now succeeds.
    void *pv1 = AppMemPoolMallocEx(h, 1, __func__, __LINE__);
    EXPECT_NE(pv1, nullptr);
    AppMemPoolFreeEx(pv1, __func__, __LINE__);
    AppMemPoolFreeEx(pv60, __func__, __LINE__);
    // A request for 0 bytes gets null, whatever room is left.
    EXPECT_EQ(AppMemPoolMallocEx(h, 0, __func__, __LINE__), nullptr);
    AppMemPoolDestroy(h);
}

TEST_F(AppMemPoolTest, FreedBlocksAreReusedFirstInFirstOut)
{
    void *pvA = AppMemPoolMallocEx(m_hPool, 100, __func__, __LINE__);
    void *pvB = AppMemPoolMallocEx(m_hPool, 90, __func__, __LINE__);  // same class
    AppMemPoolFreeEx(pvA, __func__, __LINE__);
    AppMemPoolFreeEx(pvB, __func__, __LINE__);
    EXPECT_NE(Show().find("OffList count=2"), std::string::npos);
    void *pv1 = AppMemPoolMallocEx(m_hPool, 100, __func__, __LINE__);
    void *pv2 = AppMemPoolMallocEx(m_hPool, 100, __func__, __LINE__);
    // The block freed first is handed out first, so pvA comes back before pvB.
    EXPECT_EQ(pv1, pvA);
    EXPECT_EQ(pv2, pvB);
    std::string s = Show();
    EXPECT_EQ(s.find("OffList"), std::string::npos) << s;
    // The sum follows the present requests, 100 + 100. The 90 bytes that pvB was first asked for
    // no longer count.
    EXPECT_NE(s.find("CurSize(200)"), std::string::npos) << s;
    AppMemPoolFreeEx(pv1, __func__, __LINE__);
    AppMemPoolFreeEx(pv2, __func__, __LINE__);
}

TEST_F(AppMemPoolTest, ForeignPointersAreRefused)
{
    // A heap buffer whose bytes in front of the pointer are no block header.
    std::vector<uint8_t> aby(128, 0);
    // Points into the middle, so a check that looks at the bytes in front of the pointer still
    // reads inside the buffer.
    void *pvForeign = aby.data() + 64;
    CAppLogCapture tLog;
    AppMemPoolFreeEx(pvForeign, __func__, __LINE__);
    EXPECT_EQ(AppMemPoolReallocEx(m_hPool, pvForeign, 300, __func__, __LINE__), nullptr);
    std::string s = tLog.Text();
    // PrintToString turns the pointer into the address text that the log message is expected to
    // contain.
    EXPECT_NE(s.find("[AB] AppMemPoolFreeEx: " + std::string(testing::PrintToString(pvForeign)).substr(0) +
                     " is not create by AppMemPool or Data corruption.\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("[AB] AppMemPoolReallocEx: "), std::string::npos) << s;
    for (uint8_t by : aby) {
        ASSERT_EQ(by, 0);  // left alone
    }
    // A block released twice is refused the second time.
    void *pv = AppMemPoolMallocEx(m_hPool, 10, __func__, __LINE__);
    AppMemPoolFreeEx(pv, __func__, __LINE__);
    // Starts after the valid release, so the text it is asked for belongs to the second one.
    CAppLogCapture tLog2;
    AppMemPoolFreeEx(pv, __func__, __LINE__);
    EXPECT_NE(tLog2.Text().find("is not create by AppMemPool"), std::string::npos);
}

TEST_F(AppMemPoolTest, ReallocGrowsButNeverShrinks)
{
    // With a null old pointer realloc acts as a plain allocation from the given pool.
    char *pv = static_cast<char *>(AppMemPoolReallocEx(m_hPool, nullptr, 10, __func__, __LINE__));
    ASSERT_NE(pv, nullptr);
    // Ten bytes are the nine letters and their terminator, so the text can be compared as a string
    // after the move.
    memcpy(pv, "abcdefghi", 10);
    // A smaller size returns the same pointer and leaves the block as it is.
    EXPECT_EQ(AppMemPoolReallocEx(m_hPool, pv, 4, __func__, __LINE__), pv);
    // The pool handle may be null when an old block is given. The contents are copied to a new
    // block, and the old pointer must not be used any more.
    char *pvBig = static_cast<char *>(AppMemPoolReallocEx(nullptr, pv, 5000, __func__, __LINE__));
    ASSERT_NE(pvBig, nullptr);
    EXPECT_NE(pvBig, pv);
    EXPECT_STREQ(pvBig, "abcdefghi");
    // The sum is 0 and not 5000, so the new block is not counted in this pool either.
    EXPECT_NE(Show().find("CurSize(0)"), std::string::npos);  // the old block went back to its pool
    AppMemPoolFreeEx(pvBig, __func__, __LINE__);
}

TEST_F(AppMemPoolTest, LargeRequestsGoToTheHeapAndShowAsSuch)
{
    // One byte more than the largest class can hold: with both headers the block would need
    // 4194305 bytes.
    const uint32_t dwLarge = 4194304 - kOverhead + 1;
    void *pv = AppMemPoolMallocEx(m_hPool, dwLarge, __func__, __LINE__);
    ASSERT_NE(pv, nullptr);
    std::string s = Show();
    char achLine[80];
    snprintf(achLine, sizeof(achLine), "[malloc/free]count=1 size=%u\n",
             dwLarge + static_cast<uint32_t>(sizeof(TAppMemBlockHead) + sizeof(TMemClassHead)));
    // The size printed for heap blocks includes both headers, unlike CurSize, which counts
    // requested bytes.
    EXPECT_NE(s.find(achLine), std::string::npos) << s;
    EXPECT_EQ(s.find("OnList"), std::string::npos) << s;
    AppMemPoolFreeEx(pv, __func__, __LINE__);
    EXPECT_NE(Show().find("TotalSize=0 IdleSize=0"), std::string::npos);
}

TEST_F(AppMemPoolTest, ShowTextAndBusyLock)
{
    void *pv = AppMemPoolMallocEx(m_hPool, 1, __func__, __LINE__);
    TAppPrinted t;
    AppMemPoolShow(m_hPool, TAppPrinted::Print, &t);
    // The show calls its print function twice, once for the head and once for the details, so the
    // pieces can be checked one by one.
    ASSERT_EQ(t.astrPieces.size(), 2u);
    EXPECT_EQ(t.astrPieces[0].find("============================================\nhMemPool("), 0u);
    EXPECT_NE(t.astrPieces[0].find(") CurSize(1) MaxSize(0)\n--- Details ------------------------"),
              std::string::npos);
    EXPECT_NE(t.astrPieces[1].find("[malloc/free]count=0 size=0\nMEMPOOL "), std::string::npos);
    AppMemPoolFreeEx(pv, __func__, __LINE__);

    // Another thread holds the pool: the show waits a second, then says so and skips the lists.
    HAppLock hLock = AppMemPoolLockOf(m_hPool);
    // The time-out 0 waits without limit, so the test thread surely holds the lock before the show
    // starts.
    ASSERT_EQ(AppLockTakeByTime(hLock, 0), 0u);
    TAppPrinted tBusy;
    uint32_t dwStart = AppGetTick();
    // Runs in another thread, so the result does not depend on whether the lock lets its owner in
    // again.
    std::thread th([&] { AppMemPoolShow(m_hPool, TAppPrinted::Print, &tBusy); });
    th.join();
    // 950 instead of 1000 leaves slack for the tick clock.
    EXPECT_GE(AppTickDiff(dwStart, AppGetTick()), 950u);
    EXPECT_NE(tBusy.All().find("--- Details skipped: lock busy ---\n"), std::string::npos) << tBusy.All();
    EXPECT_EQ(tBusy.All().find("MEMPOOL"), std::string::npos);
    ASSERT_EQ(AppLockGive(hLock), 0u);
    // The lock was not taken by the busy show, so it is free again now.
    EXPECT_EQ(AppLockTakeByTime(hLock, 10), 0u);
    AppLockGive(hLock);
    // A null pool has no result to compare: the call just has to return.
    AppMemPoolShow(nullptr, TAppPrinted::Print, &t);
}

TEST_F(AppMemPoolTest, ThreadsShareALockedPool)
{
    std::vector<std::thread> ath;
    for (int i = 0; i < 4; i++) {
        ath.emplace_back([this, i] {
            for (int n = 0; n < 2000; n++) {
                // Sizes run from 16 to 319 bytes, for example 16 + 6 * 50 + 3 for the last thread,
                // so the threads meet in several size classes at once.
                void *pv = AppMemPoolMallocEx(m_hPool, static_cast<uint32_t>(16 + (n % 7) * 50 + i), __func__, 0);
                // Inside the lambda a failed ASSERT ends just this thread's work, not the test.
                ASSERT_NE(pv, nullptr);
                AppMemPoolFreeEx(pv, __func__, 0);
            }
        });
    }
    for (std::thread &t : ath) {
        t.join();
    }
    // Taken after all joins, so the counters are at rest: every block was freed, and both the sum
    // and the working count must be back at 0.
    std::string s = Show();
    EXPECT_NE(s.find("CurSize(0)"), std::string::npos) << s;
    EXPECT_NE(s.find("OnWorkCount=0 OnWorkSize=0"), std::string::npos) << s;
}

// Needs no fixture, because no pool comes into being. The destroy and free calls on null pass by
// returning.
TEST(AppMemPoolCreate, Refusals)
{
    EXPECT_EQ(AppMemPoolCreate(0, 1, 0, nullptr), 103u);
    AppMemPoolDestroy(nullptr);
    AppMemPoolFreeEx(nullptr, __func__, __LINE__);
}
