// Request buffer pools.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/memmgr.h"
#include "netsdklogcapture.h"

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

class MemMgrTest : public NetSdkLogTest {
protected:
    void SetUp() override
    {
        NetSdkLogTest::SetUp();
        m_pMgr = CMemMgr::GetInstance();
        ASSERT_TRUE(m_pMgr->Init());
    }
    void TearDown() override
    {
        m_pMgr->UnInit();
        NetSdkLogTest::TearDown();
    }
    CMemMgr *m_pMgr = nullptr;
};

TEST_F(MemMgrTest, EachClassHandsOutItsCountLowestFirst)
{
    const struct {
        u32 dwSize;
        u32 dwNum;
    } atClass[] = {{MEMTYPE_1K, 160}, {MEMTYPE_4K, 110}, {MEMTYPE_8K, 100}, {MEMTYPE_40K, 65}, {MEMTYPE_5M, 4}};
    for (const auto &t : atClass) {
        std::vector<char *> ap;
        for (u32 i = 0; i < t.dwNum; i++) {
            char *p = m_pMgr->Alloc(t.dwSize);
            ASSERT_NE(p, nullptr) << t.dwSize << " #" << i;
            p[0] = 1;
            p[t.dwSize - 1] = 1;  // the whole size is usable
            ap.push_back(p);
        }
        EXPECT_EQ(std::set<char *>(ap.begin(), ap.end()).size(), ap.size());
        EXPECT_EQ(m_pMgr->Alloc(t.dwSize), nullptr) << t.dwSize;
        // Two freed: the lower index comes back first, then the other.
        const u32 dwLow = t.dwNum / 3;
        const u32 dwHigh = t.dwNum - 1;
        m_pMgr->Free(ap[dwHigh], t.dwSize);
        m_pMgr->Free(ap[dwLow], t.dwSize);
        EXPECT_EQ(m_pMgr->Alloc(t.dwSize), ap[dwLow]);
        EXPECT_EQ(m_pMgr->Alloc(t.dwSize), ap[dwHigh]);
        for (char *p : ap) {
            m_pMgr->Free(p, t.dwSize);
        }
    }
}

// The 1 KB class spans several words of flags: buffers given back on both
// sides of a word's edge still come back lowest first, and a full class
// stays full up to its last buffer.
TEST_F(MemMgrTest, LowestFirstAcrossFlagWordEdges)
{
    std::vector<char *> ap;
    for (char *p = m_pMgr->Alloc(MEMTYPE_1K); p != nullptr; p = m_pMgr->Alloc(MEMTYPE_1K)) {
        ap.push_back(p);
    }
    ASSERT_EQ(ap.size(), static_cast<size_t>(MEMMGR_1K_NUM));
    const std::vector<size_t> aGiven[] = {{64, 63}, {128, 127, 0}, {159, 65, 64}, {130, 129, 128, 127, 126}};
    for (const std::vector<size_t> &aIndex : aGiven) {
        for (size_t i : aIndex) {
            m_pMgr->Free(ap[i], MEMTYPE_1K);
        }
        std::vector<size_t> aSorted(aIndex);
        std::sort(aSorted.begin(), aSorted.end());
        for (size_t i : aSorted) {
            EXPECT_EQ(m_pMgr->Alloc(MEMTYPE_1K), ap[i]) << i;
        }
        EXPECT_EQ(m_pMgr->Alloc(MEMTYPE_1K), nullptr);
    }
    for (char *p : ap) {
        m_pMgr->Free(p, MEMTYPE_1K);
    }
}

// Threads taking and giving back buffers of every class at once: no buffer is
// ever held by two threads, no class hands out more than it has, a thread
// that finds a class used up gets null at once, and afterwards every buffer
// is free again with nothing logged.
TEST_F(MemMgrTest, ThreadsNeverShareABufferNorExceedAClass)
{
    const u32 adwSize[] = {MEMTYPE_1K, MEMTYPE_4K, MEMTYPE_8K, MEMTYPE_40K, MEMTYPE_5M};
    const u32 adwNum[] = {MEMMGR_1K_NUM, MEMMGR_4K_NUM, MEMMGR_8K_NUM, MEMMGR_40K_NUM, MEMMGR_5M_NUM};
    std::atomic<int> anHeld[5] = {};
    std::atomic<int> nShared{0};
    std::atomic<int> nOver{0};
    std::atomic<long> nMisses{0};
    const int nThreads = 8;
    CaptureStdout();
    std::vector<std::thread> aThreads;
    for (int t = 0; t < nThreads; t++) {
        aThreads.emplace_back([&, t] {
            std::vector<std::pair<char *, int>> aMine;
            for (int n = 0; n < 20000; n++) {
                const int c = (n + t) % 5;
                // Hold up to 40 at a time, so that the 5 MB class (4 buffers) runs out often.
                if (aMine.size() < 40 && (n / 7 + t) % 3 != 0) {
                    char *p = m_pMgr->Alloc(adwSize[c]);
                    if (p == nullptr) {
                        nMisses++;
                        continue;
                    }
                    if (++anHeld[c] > static_cast<int>(adwNum[c])) {
                        nOver++;
                    }
                    p[0] = static_cast<char>(t);
                    p[adwSize[c] - 1] = static_cast<char>(t);
                    aMine.push_back({p, c});
                } else if (!aMine.empty()) {
                    auto [p, c2] = aMine.back();
                    aMine.pop_back();
                    if (p[0] != static_cast<char>(t) || p[adwSize[c2] - 1] != static_cast<char>(t)) {
                        nShared++;
                    }
                    --anHeld[c2];
                    m_pMgr->Free(p, adwSize[c2]);
                }
            }
            for (auto [p, c] : aMine) {
                if (p[0] != static_cast<char>(t)) {
                    nShared++;
                }
                --anHeld[c];
                m_pMgr->Free(p, adwSize[c]);
            }
        });
    }
    for (std::thread &t : aThreads) {
        t.join();
    }
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(nShared.load(), 0);
    EXPECT_EQ(nOver.load(), 0);
    EXPECT_GT(nMisses.load(), 0);
    for (int c = 0; c < 5; c++) {
        std::set<char *> aAll;
        for (u32 i = 0; i < adwNum[c]; i++) {
            aAll.insert(m_pMgr->Alloc(adwSize[c]));
        }
        EXPECT_EQ(aAll.size(), adwNum[c]) << adwSize[c];
        EXPECT_EQ(aAll.count(nullptr), 0u) << adwSize[c];
        EXPECT_EQ(m_pMgr->Alloc(adwSize[c]), nullptr) << adwSize[c];
        for (char *p : aAll) {
            m_pMgr->Free(p, adwSize[c]);
        }
    }
}

// A thread that runs one job at a time for the test, which waits for each:
// the pool sees several threads, in an order the test fixes.
class CWorker {
public:
    CWorker() : m_tThread([this] { Loop(); }) {}
    ~CWorker()
    {
        Run(nullptr);
        m_tThread.join();
    }
    // fn null: the thread ends (and gives its cache back).
    void Run(std::function<void()> fn)
    {
        std::unique_lock<std::mutex> tLock(m_tMutex);
        m_bStop = fn == nullptr;
        m_fnJob = std::move(fn);
        m_bPending = true;
        m_tCond.notify_all();
        m_tCond.wait(tLock, [this] { return !m_bPending || m_bStop; });
    }

private:
    void Loop()
    {
        for (;;) {
            std::unique_lock<std::mutex> tLock(m_tMutex);
            m_tCond.wait(tLock, [this] { return m_bPending; });
            if (m_bStop) {
                return;
            }
            m_fnJob();
            m_bPending = false;
            m_tCond.notify_all();
        }
    }
    std::mutex m_tMutex;
    std::condition_variable m_tCond;
    std::function<void()> m_fnJob;
    bool m_bPending = false;
    bool m_bStop = false;
    std::thread m_tThread;
};

const u32 kSizes[] = {MEMTYPE_1K, MEMTYPE_4K, MEMTYPE_8K, MEMTYPE_40K, MEMTYPE_5M};
const u32 kCounts[] = {MEMMGR_1K_NUM, MEMMGR_4K_NUM, MEMMGR_8K_NUM, MEMMGR_40K_NUM, MEMMGR_5M_NUM};
const char *const kNames[] = {"MEMTYPE_1K", "MEMTYPE_4K", "MEMTYPE_8K", "MEMTYPE_40K", "MEMTYPE_5M"};

// The pool's own texts in captured output, without the log's decoration.
std::string PoolTexts(const std::string &strOut)
{
    std::string str;
    for (size_t n = strOut.find("[CMemMgr::"); n != std::string::npos; n = strOut.find("[CMemMgr::", n + 1)) {
        const size_t nEnd = strOut.find('\n', n);
        str += strOut.substr(n, nEnd == std::string::npos ? std::string::npos : nEnd + 1 - n);
    }
    return str;
}

// Takes every buffer of each class on the calling thread: each class must
// give exactly its count of distinct buffers and then refuse; all go back.
void ExpectEveryClassWhole(CMemMgr *pMgr, const char *pszWhen)
{
    for (int c = 0; c < 5; c++) {
        std::set<char *> aAll;
        for (u32 i = 0; i < kCounts[c]; i++) {
            aAll.insert(pMgr->Alloc(kSizes[c]));
        }
        EXPECT_EQ(aAll.count(nullptr), 0u) << pszWhen << " " << kNames[c];
        EXPECT_EQ(aAll.size(), kCounts[c]) << pszWhen << " " << kNames[c];
        EXPECT_EQ(pMgr->Alloc(kSizes[c]), nullptr) << pszWhen << " " << kNames[c];
        for (char *p : aAll) {
            pMgr->Free(p, kSizes[c]);
        }
    }
}

// Buffers that threads keep after giving them back still count as free:
// a class hands out its whole count to another thread while they live,
// after they end, and after a buffer went back on another thread than the
// one that took it; a second give-back of a kept buffer is logged as
// before, wherever it is kept.
TEST_F(MemMgrTest, KeptBuffersStillCountExactly)
{
    CaptureStdout();
    std::vector<std::unique_ptr<CWorker>> vWorkers;
    for (int w = 0; w < 3; w++) {
        vWorkers.push_back(std::make_unique<CWorker>());
        // Each takes and gives back a few of every class, so it keeps some.
        vWorkers.back()->Run([&] {
            for (int c = 0; c < 5; c++) {
                char *ap[3];
                for (char *&p : ap) {
                    p = m_pMgr->Alloc(kSizes[c]);
                }
                for (char *p : ap) {
                    m_pMgr->Free(p, kSizes[c]);
                }
            }
        });
    }
    ExpectEveryClassWhole(m_pMgr, "workers alive");

    // Taken on one worker, given back on another, then given back again on a third and here.
    for (int c = 0; c < 5; c++) {
        char *p = nullptr;
        vWorkers[0]->Run([&] { p = m_pMgr->Alloc(kSizes[c]); });
        ASSERT_NE(p, nullptr);
        vWorkers[1]->Run([&] { m_pMgr->Free(p, kSizes[c]); });
        EXPECT_EQ(PoolTexts(GetCapturedStdout()), "") << kNames[c];
        CaptureStdout();
        vWorkers[2]->Run([&] { m_pMgr->Free(p, kSizes[c]); });
        m_pMgr->Free(p, kSizes[c]);
        const std::string strOnce = std::string("[CMemMgr::Free] ") + kNames[c] + " memory manager exception.\n";
        EXPECT_EQ(PoolTexts(GetCapturedStdout()), strOnce + strOnce);
        CaptureStdout();
    }
    ExpectEveryClassWhole(m_pMgr, "given back elsewhere");

    // The workers end holding kept buffers.
    vWorkers.clear();
    ExpectEveryClassWhole(m_pMgr, "workers ended");
    EXPECT_EQ(PoolTexts(GetCapturedStdout()), "");
}

// A random run of takes, give-backs (also on other threads and twice),
// foreign give-backs and thread ends over four threads, one step at a time,
// beside a model of the pool as one locked table: every take must succeed
// exactly when the model has a free buffer of the class and give one that no
// one holds, and every give-back must log what the model says.
TEST_F(MemMgrTest, RunMatchesOneLockedTable)
{
    std::mt19937 tRand(20261219);
    std::vector<std::unique_ptr<CWorker>> vWorkers;
    for (int w = 0; w < 4; w++) {
        vWorkers.push_back(std::make_unique<CWorker>());
    }
    std::vector<std::pair<char *, int>> vHeld;  // buffers out, with their class
    int anOut[5] = {};
    char achForeign[16];
    int nMismatch = 0;
    for (int nStep = 0; nStep < 6000 && nMismatch < 5; nStep++) {
        const int w = static_cast<int>(tRand() % 4);
        const int nOp = static_cast<int>(tRand() % 100);
        // The small classes are held up to their counts now and then, so that refusals happen.
        const int c = static_cast<int>(tRand() % 5);
        std::string strExpected;
        std::string strGot;
        CaptureStdout();
        if (nOp < 50) {
            char *p = nullptr;
            vWorkers[w]->Run([&] { p = m_pMgr->Alloc(kSizes[c]); });
            const bool bShouldGet = anOut[c] < static_cast<int>(kCounts[c]);
            const bool bHeldAlready = std::any_of(vHeld.begin(), vHeld.end(), [&](auto &t) { return t.first == p; });
            if ((p != nullptr) != bShouldGet || (p != nullptr && bHeldAlready)) {
                ADD_FAILURE() << "step " << nStep << ": take of " << kNames[c] << " with " << anOut[c] << " out gave "
                              << static_cast<void *>(p);
                nMismatch++;
            }
            if (p != nullptr && !bHeldAlready) {
                vHeld.push_back({p, c});
                anOut[c]++;
            }
        } else if (nOp < 85 && !vHeld.empty()) {
            const size_t n = tRand() % vHeld.size();
            auto [p, c2] = vHeld[n];
            vHeld.erase(vHeld.begin() + static_cast<long>(n));
            anOut[c2]--;
            vWorkers[w]->Run([&, p = p, c2 = c2] { m_pMgr->Free(p, kSizes[c2]); });
            // Now and then a second time, on any thread.
            if (nOp % 5 == 0) {
                vWorkers[tRand() % 4]->Run([&, p = p, c2 = c2] { m_pMgr->Free(p, kSizes[c2]); });
                strExpected = std::string("[CMemMgr::Free] ") + kNames[c2] + " memory manager exception.\n";
            }
        } else if (nOp < 90) {
            vWorkers[w]->Run([&] { m_pMgr->Free(achForeign, kSizes[c]); });
            strExpected = "[CMemMgr::Free] memory manager exception, eMemType=" + std::to_string(kSizes[c]) + "\n";
        } else if (nOp < 95) {
            // A thread ends with what it keeps; a new one takes its place.
            vWorkers[w] = std::make_unique<CWorker>();
        } else {
            // Fill a class from one thread up to its count (the next take is refused).
            for (int i = anOut[c]; i < static_cast<int>(kCounts[c]); i++) {
                char *p = nullptr;
                vWorkers[w]->Run([&] { p = m_pMgr->Alloc(kSizes[c]); });
                if (p == nullptr) {
                    ADD_FAILURE() << "step " << nStep << ": fill of " << kNames[c] << " refused at " << i;
                    nMismatch++;
                    break;
                }
                vHeld.push_back({p, c});
                anOut[c]++;
            }
        }
        strGot = PoolTexts(GetCapturedStdout());
        if (strGot != strExpected) {
            ADD_FAILURE() << "step " << nStep << ": logged \"" << strGot << "\", expected \"" << strExpected << "\"";
            nMismatch++;
        }
    }
    for (auto [p, c] : vHeld) {
        m_pMgr->Free(p, kSizes[c]);
    }
    vWorkers.clear();
    CaptureStdout();
    ExpectEveryClassWhole(m_pMgr, "after the run");
    EXPECT_EQ(PoolTexts(GetCapturedStdout()), "");
}

// A used-up class refuses at once while other threads keep taking and giving
// back buffers of the other classes: only buffers of its own class coming
// free make it look again.
TEST_F(MemMgrTest, RefusalIsNotHeldUpByOtherClasses)
{
    std::vector<char *> vAll;
    for (int i = 0; i < MEMMGR_5M_NUM; i++) {
        vAll.push_back(m_pMgr->Alloc(MEMTYPE_5M));
        ASSERT_NE(vAll.back(), nullptr);
    }
    std::atomic<bool> bStop{false};
    std::atomic<int> nBusyStarted{0};
    std::atomic<int> nBusyEnded{0};
    std::vector<std::thread> vBusy;
    for (int t = 0; t < 4; t++) {
        vBusy.emplace_back([&, t] {
            const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (u32 n = 0; !bStop && std::chrono::steady_clock::now() < tEnd; n++) {
                const u32 dwSize = kSizes[(n + static_cast<u32>(t)) % 4];
                m_pMgr->Free(m_pMgr->Alloc(dwSize), dwSize);
                if (n == 1000) {
                    nBusyStarted++;
                }
            }
            nBusyEnded++;
        });
    }
    while (nBusyStarted.load() + nBusyEnded.load() < 4) {
        std::this_thread::yield();
    }
    int nRefusedMeanwhile = 0;
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(m_pMgr->Alloc(MEMTYPE_5M), nullptr);
        nRefusedMeanwhile += nBusyEnded.load() == 0 ? 1 : 0;
    }
    bStop = true;
    for (std::thread &t : vBusy) {
        t.join();
    }
    EXPECT_EQ(nRefusedMeanwhile, 100);
    for (char *p : vAll) {
        m_pMgr->Free(p, MEMTYPE_5M);
    }
}

TEST_F(MemMgrTest, UnknownSizesGiveNothing)
{
    for (u32 dwSize : {0u, 1u, 1023u, 2048u, 4097u, 5242881u}) {
        EXPECT_EQ(m_pMgr->Alloc(dwSize), nullptr) << dwSize;
    }
}

TEST_F(MemMgrTest, FreeFaultsAreLoggedAndHarmless)
{
    char *p4 = m_pMgr->Alloc(MEMTYPE_4K);
    ASSERT_NE(p4, nullptr);
    CaptureStdout();
    m_pMgr->Free(p4, MEMTYPE_4K);
    const std::string strFirst = GetCapturedStdout();
    EXPECT_THAT(strFirst, Not(HasSubstr("exception")));
    CaptureStdout();
    m_pMgr->Free(p4, MEMTYPE_4K);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[CMemMgr::Free] MEMTYPE_4K memory manager exception.\n"));
    // Still exactly one copy of it in the pool.
    EXPECT_EQ(m_pMgr->Alloc(MEMTYPE_4K), p4);
    EXPECT_NE(m_pMgr->Alloc(MEMTYPE_4K), p4);

    // A 1 KB buffer given back as 4 KB stays taken.
    char *p1 = m_pMgr->Alloc(MEMTYPE_1K);
    CaptureStdout();
    m_pMgr->Free(p1, 4096);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[CMemMgr::Free] memory manager exception, eMemType=4096\n"));
    EXPECT_NE(m_pMgr->Alloc(MEMTYPE_1K), p1);

    CaptureStdout();
    m_pMgr->Free(p1, 2048);
    m_pMgr->Free(nullptr, MEMTYPE_1K);
    const std::string strLog = GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("eMemType=2048\n"));
    EXPECT_THAT(strLog, Not(HasSubstr("MEMTYPE_1K")));
}

TEST_F(MemMgrTest, AutoMemGivesBackAtScopeEnd)
{
    char *pHeld = nullptr;
    {
        CAutoMem tMem(MEMTYPE_8K);
        ASSERT_NE(tMem.Get(), nullptr);
        EXPECT_EQ(tMem.Size(), 8192u);
        pHeld = tMem.Get();
        EXPECT_NE(m_pMgr->Alloc(MEMTYPE_8K), pHeld);
    }
    EXPECT_EQ(m_pMgr->Alloc(MEMTYPE_8K), pHeld);
    CAutoMem tNone(3000);
    EXPECT_EQ(tNone.Get(), nullptr);
}

int g_nAllocsLeft = 0;
void *FailingAlloc(size_t n)
{
    return g_nAllocsLeft-- > 0 ? malloc(n) : nullptr;
}

TEST(MemMgrLife, NothingBeforeInitOrAfterAFailedOne)
{
    CMemMgr *pMgr = CMemMgr::GetInstance();
    EXPECT_EQ(pMgr->Alloc(MEMTYPE_1K), nullptr);
    // The 40 KB class is allocated first; failing inside the 8 KB class undoes all of it.
    g_nAllocsLeft = 70;
    CMemMgr::SetAllocatorForTest(FailingAlloc);
    EXPECT_FALSE(pMgr->Init());
    CMemMgr::SetAllocatorForTest(nullptr);
    EXPECT_EQ(pMgr->Alloc(MEMTYPE_40K), nullptr);
    ASSERT_TRUE(pMgr->Init());
    EXPECT_NE(pMgr->Alloc(MEMTYPE_40K), nullptr);
    pMgr->UnInit();
    EXPECT_EQ(pMgr->Alloc(MEMTYPE_40K), nullptr);
    // Closed and started again, as a cleanup followed by a new start does.
    pMgr->CloseSem();
    EXPECT_EQ(pMgr->Alloc(MEMTYPE_1K), nullptr);
    ASSERT_TRUE(pMgr->Init());
    EXPECT_NE(pMgr->Alloc(MEMTYPE_1K), nullptr);
    pMgr->UnInit();
}

TEST(ZeroMalloc, Cleared)
{
    unsigned char *p = static_cast<unsigned char *>(ZeroMalloc(4096));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4096; i++) {
        ASSERT_EQ(p[i], 0);
    }
    free(p);
}

}  // namespace
