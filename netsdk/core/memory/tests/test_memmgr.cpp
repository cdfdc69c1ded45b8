// Request buffer pools.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <set>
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
