// The arena: bump allocation outside debug mode, and in debug mode the guard,
// tracking and leak reports as standard output shows them.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "audio/processing/videomanage.h"

namespace {
// Drives the arena's four calls in plain and debug mode and compares return values, the fill
// position and the exact text printed. The mode comes from an environment variable read while an
// arena is created, so NewArena sets it, creates the arena and clears it again. Reports are
// checked by capturing standard output around a call and comparing it with text spelled out here.
// Each fixture case gets a fresh debug arena whose teardown expects silence, so a case must free
// its tracked blocks, or destroy the arena itself and null the pointer.
const char *const kszModeVar = "VXC_VideoManage_MODE";

// Sets or clears the mode variable for the arenas a case creates.
void SetMode(const char *szValue)
{
    if (szValue == nullptr) {
        unsetenv(kszModeVar);
    } else {
        setenv(kszModeVar, szValue, 1);
    }
}

TVideoManage *NewArena(int32_t nSize, const char *szMode)
{
    // The variable is needed only during creation, since the arena keeps the mode it read; it is
    // cleared below so that no later arena picks it up by accident.
    SetMode(szMode);
    TVideoManageParam tParam = {};
    tParam.nSize = nSize;
    TVideoManage *p = nullptr;
    // A failed creation is recorded but does not end the case, so the returned pointer can still
    // be null.
    EXPECT_EQ(0, VideoManageCreate(&p, &tParam));
    SetMode(nullptr);
    return p;
}

template <class F>
std::string StdoutOf(F fn)
{
    testing::internal::CaptureStdout();
    fn();
    // Pushes out what printf still holds in its buffer before the capture is read.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string Hex(const void *p)
{
    char ach[32];
    // Matches the arena's own format, lower-case digits without padding after a fixed 0x, so that
    // both texts compare equal; what %p prints is up to the C library.
    snprintf(ach, sizeof(ach), "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return ach;
}

std::string InvalidFree(const void *p, const char *szFile, int nLine)
{
    return "[$videomanager]:trying to free invalid memory:" + Hex(p) + "\r\n                free at " + szFile +
           " \t line:" + std::to_string(nLine) + "\r\n";
}
}  // namespace

// One allocation after a few earlier ones, in an arena without debug mode.
struct TVmAllocCase {
    const char *szName;
    int32_t nArena;
    std::vector<std::pair<int32_t, int32_t>> atBefore;  // (size, alignment), all must succeed
    int32_t nSize;
    int32_t nAlign;
    // Whether the last allocation must succeed; when false, the fill position must stay where the
    // earlier blocks left it.
    bool bGiven;
};

TEST(VideoManageAlloc, BlocksAreAlignedConsumeSizePlusAlignmentAndStopAtTheEnd)
{
    // The sums behind the rows: 36 + 64 = 100 just fits an arena of 100, 37 + 64 = 101 does not.
    // {10, 64} takes 74, so 25 + 1 uses up the remaining 26. The three earlier blocks take 74 +
    // 129 + 49 = 252, and 114 more makes 366 of 400. In the last row 114 of 200 are gone, and 86
    // are too few for another 114.
    const TVmAllocCase atCase[] = {
        {"size 0", 1000, {}, 0, 64, false},
        {"negative size", 1000, {}, -5, 64, false},
        {"alignment not a power of two", 1000, {}, 10, 48, false},
        {"exactly size + alignment free", 100, {}, 36, 64, true},
        {"one byte short of size + alignment", 100, {}, 37, 64, false},
        // The base is 16-aligned, so this block would fit without any rounding.
        {"short even when no rounding is needed", 100, {}, 85, 16, false},
        {"alignment 1", 100, {{10, 64}}, 25, 1, true},
        {"after others, room left", 400, {{10, 64}, {1, 128}, {33, 16}}, 50, 64, true},
        {"exhausted", 200, {{50, 64}}, 50, 64, false},
    };
    for (const TVmAllocCase &t : atCase) {
        SCOPED_TRACE(t.szName);
        TVideoManage *p = NewArena(t.nArena, nullptr);
        ASSERT_NE(nullptr, p);
        int32_t nUsed = 0;
        for (const auto &tBefore : t.atBefore) {
            ASSERT_NE(nullptr, VideoManageAlloc(p, tBefore.first, tBefore.second, 0xDC, "a.c", 1));
            // The whole alignment is charged, not just the padding that rounding needed, so the
            // expected position does not depend on the heap address.
            nUsed += tBefore.first + tBefore.second;
            EXPECT_EQ(nUsed, p->nUsed);
        }
        uint8_t *pby = static_cast<uint8_t *>(VideoManageAlloc(p, t.nSize, t.nAlign, 0xDC, "a.c", 2));
        EXPECT_EQ(t.bGiven, pby != nullptr);
        if (pby != nullptr) {
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pby) % static_cast<uintptr_t>(t.nAlign));
            EXPECT_GE(pby, p->pbyBase + nUsed);
            EXPECT_LE(pby + t.nSize, p->pbyBase + p->nSize);
            // Touches the block's full size, so that a memory checker can notice a block reaching
            // outside the heap memory.
            memset(pby, 0x5A, static_cast<size_t>(t.nSize));
            nUsed += t.nSize + t.nAlign;
        }
        // Holds for refused requests too: a refusal must not move the fill position.
        EXPECT_EQ(nUsed, p->nUsed);
        EXPECT_EQ(0, VideoManageDestroy(p));
    }
}

TEST(VideoManageAlloc, FreeingGivesNothingBackAndDoubleFreeIsQuietOutsideDebugMode)
{
    TVideoManage *p = NewArena(256, nullptr);
    ASSERT_NE(nullptr, p);
    void *pA = VideoManageAlloc(p, 100, 64, 0xDC, "a.c", 1);
    ASSERT_NE(nullptr, pA);
    // The first block took 100 + 64 = 164 of 256 bytes; the 92 left cannot hold a second one.
    ASSERT_EQ(nullptr, VideoManageAlloc(p, 100, 64, 0xDC, "a.c", 2));
    const std::string strOut = StdoutOf([&] {
        EXPECT_EQ(0, VideoManageFree(p, pA, 0, "a.c", 3));
        EXPECT_EQ(0, VideoManageFree(p, pA, 0, "a.c", 4));
    });
    EXPECT_EQ("", strOut);
    // Still refused after two successful frees, because the fill position stays at 164.
    EXPECT_EQ(nullptr, VideoManageAlloc(p, 100, 64, 0xDC, "a.c", 5));
    EXPECT_EQ(164, p->nUsed);
    EXPECT_EQ(0, VideoManageDestroy(p));
}

TEST(VideoManageArgs, NullArgumentsAreRefused)
{
    TVideoManageParam tParam = {};
    tParam.nSize = 64;
    TVideoManage *p = nullptr;
    EXPECT_EQ(-1, VideoManageCreate(&p, nullptr));
    EXPECT_EQ(-1, VideoManageCreate(nullptr, &tParam));
    EXPECT_EQ(nullptr, VideoManageAlloc(nullptr, 16, 64, 0xDC, "a.c", 1));
    EXPECT_EQ(-1, VideoManageDestroy(nullptr));
    p = NewArena(64, nullptr);
    EXPECT_EQ(-1, VideoManageFree(p, nullptr, 0, "a.c", 1));
    // Any non-null address will do, as the null arena is refused before the block is looked at.
    int n = 0;
    EXPECT_EQ(-1, VideoManageFree(nullptr, &n, 0, "a.c", 1));
    EXPECT_EQ(0, VideoManageDestroy(p));
}

// A debug arena whose size is fixed before the debug mode's share is added.
TEST(VideoManageMode, BitZeroOfTheVariableAtCreationChoosesDebugMode)
{
    // The value is read as a decimal number and bit 0 decides: 3 is binary 11 and switches debug
    // mode on, 2 is binary 10 and does not. Text without digits reads as 0.
    const struct {
        const char *szValue;
        bool bDebug;
    } atCase[] = {{nullptr, false}, {"2", false}, {"3", true}, {"1", true}, {"0", false}, {"x", false}};
    for (const auto &t : atCase) {
        SCOPED_TRACE(t.szValue == nullptr ? "unset" : t.szValue);
        TVideoManage *p = NewArena(4096, t.szValue);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(t.bDebug ? 4096 + VIDEOMANAGE_DEBUG_EXTRA : 4096, p->nSize);
        EXPECT_EQ(t.bDebug, p->ptTable != nullptr);
        void *pA = VideoManageAlloc(p, 32, 64, 0xDC, "m.c", 7);
        ASSERT_NE(nullptr, pA);
        // A debug block also pays for two guards of 1024 bytes: 32 + 2048 + 64 = 2144, against 96
        // in a plain arena.
        EXPECT_EQ(t.bDebug ? 32 + 2048 + 64 : 32 + 64, p->nUsed);
        EXPECT_EQ(0, VideoManageFree(p, pA, 0, "m.c", 8));
        // The second free of the same block tells the modes apart: a plain arena keeps no record
        // and returns 0, a debug arena no longer finds the entry.
        std::string strOut = StdoutOf([&] { EXPECT_EQ(t.bDebug ? -1 : 0, VideoManageFree(p, pA, 0, "m.c", 9)); });
        EXPECT_EQ(t.bDebug ? InvalidFree(pA, "m.c", 9) : "", strOut);
        EXPECT_EQ(0, VideoManageDestroy(p));
    }
}

TEST(VideoManageMode, ModeIsFixedWhenTheArenaIsCreated)
{
    TVideoManage *pDebug = NewArena(4096, "1");
    TVideoManage *pPlain = NewArena(4096, nullptr);
    // Set again while the plain arena is in use: if Alloc read the variable itself, the next block
    // would consume 2144 bytes instead of 96.
    setenv(kszModeVar, "1", 1);
    void *pP = VideoManageAlloc(pPlain, 32, 64, 0xDC, "m.c", 1);
    unsetenv(kszModeVar);
    void *pD = VideoManageAlloc(pDebug, 32, 64, 0xDC, "m.c", 2);
    EXPECT_EQ(32 + 64, pPlain->nUsed);
    EXPECT_EQ(32 + 2048 + 64, pDebug->nUsed);
    // Captured only to keep the expected invalid-free report out of the test's own output; its
    // text is not compared here.
    StdoutOf([&] {
        EXPECT_EQ(0, VideoManageFree(pPlain, pP, 0, "m.c", 3));
        EXPECT_EQ(0, VideoManageFree(pPlain, pP, 0, "m.c", 3));
        EXPECT_EQ(0, VideoManageFree(pDebug, pD, 0, "m.c", 4));
        EXPECT_EQ(-1, VideoManageFree(pDebug, pD, 0, "m.c", 4));
    });
    EXPECT_EQ(0, VideoManageDestroy(pDebug));
    EXPECT_EQ(0, VideoManageDestroy(pPlain));
}

class VideoManageDebug : public testing::Test {
protected:
    void SetUp() override
    {
        m_ptArena = NewArena(16384, "1");
        ASSERT_NE(nullptr, m_ptArena);
    }
    void TearDown() override
    {
        // Also runs after a failed SetUp, when there is no arena to destroy. The empty text proves
        // that the case left no tracked block behind, since one would be listed as a leak.
        if (m_ptArena != nullptr) {
            EXPECT_EQ("", StdoutOf([&] { EXPECT_EQ(0, VideoManageDestroy(m_ptArena)); }));
        }
    }
    // Null once a case has destroyed the arena itself, which keeps TearDown from doing it again.
    TVideoManage *m_ptArena = nullptr;
};

TEST_F(VideoManageDebug, BlocksSitBetweenGuardsAndASecondFreeIsReported)
{
    uint8_t *pby = static_cast<uint8_t *>(VideoManageAlloc(m_ptArena, 40, 64, 0xDC, "g.c", 11));
    ASSERT_NE(nullptr, pby);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pby) % 64);
    // Covers pby[-1] to pby[-1024] in front and pby[40] to pby[1063] behind the 40-byte block.
    for (int i = 1; i <= VIDEOMANAGE_GUARD_SIZE; ++i) {
        ASSERT_EQ(0xDC, pby[-i]) << i;
        ASSERT_EQ(0xDC, pby[40 + i - 1]) << i;
    }
    EXPECT_EQ("", StdoutOf([&] { EXPECT_EQ(0, VideoManageFree(m_ptArena, pby, 0, "g.c", 12)); }));
    EXPECT_EQ(InvalidFree(pby, "g.c", 13),
              StdoutOf([&] { EXPECT_EQ(-1, VideoManageFree(m_ptArena, pby, 0, "g.c", 13)); }));
    // A local variable's address is in no table entry, so it gets the same report as a block
    // already freed.
    int nForeign = 0;
    EXPECT_EQ(InvalidFree(&nForeign, "g.c", 14),
              StdoutOf([&] { EXPECT_EQ(-1, VideoManageFree(m_ptArena, &nForeign, 0, "g.c", 14)); }));
}

TEST_F(VideoManageDebug, TheBlockAfterAFullTableIsUntracked)
{
    std::vector<void *> apBlock;
    // The <= makes 129 allocations: 128 fill the table, and the last finds no free entry but is
    // handed out all the same.
    for (int i = 0; i <= VIDEOMANAGE_TABLE_SIZE; ++i) {
        void *p = VideoManageAlloc(m_ptArena, 16, 64, 0xDC, "t.c", i);
        ASSERT_NE(nullptr, p) << i;
        apBlock.push_back(p);
    }
    void *pLast = apBlock.back();
    apBlock.pop_back();
    EXPECT_EQ(InvalidFree(pLast, "t.c", 500),
              StdoutOf([&] { EXPECT_EQ(-1, VideoManageFree(m_ptArena, pLast, 0, "t.c", 500)); }));
    // Frees the 128 tracked blocks without a report, which also keeps TearDown silent.
    EXPECT_EQ("", StdoutOf([&] {
        for (void *p : apBlock) {
            EXPECT_EQ(0, VideoManageFree(m_ptArena, p, 0, "t.c", 501));
        }
    }));
    // 129 blocks of 2128 bytes come to 274512, within the 16384 + 262144 = 278528 of this arena.
    // The untracked block is counted like the others.
    EXPECT_EQ((VIDEOMANAGE_TABLE_SIZE + 1) * (16 + 2048 + 64), m_ptArena->nUsed);
}

TEST_F(VideoManageDebug, DamagedGuardsAreReportedOnFreeWithTheirOffset)
{
    uint8_t *pA = static_cast<uint8_t *>(VideoManageAlloc(m_ptArena, 24, 64, 0xDC, "..\\src\\a.c", 31));
    uint8_t *pB = static_cast<uint8_t *>(VideoManageAlloc(m_ptArena, 24, 64, 0xDC, "..\\src\\b.c", 32));
    ASSERT_NE(nullptr, pA);
    ASSERT_NE(nullptr, pB);
    // Filling the blocks is allowed and must not be reported; pB's zeros also show up as the
    // fourth byte printed for its front guard.
    memset(pA, 0x00, 24);
    memset(pB, 0x00, 24);
    pA[24] = 0x01;  // one byte behind the block
    // The front guard is scanned from its far end, so offset -3 is met first. The report then
    // prints pB[-3] to pB[0]: 0x11, 0x22, the intact 0xdc and the block's own 0x0.
    pB[-3] = 0x11;  // three bytes in front
    pB[-2] = 0x22;

    EXPECT_EQ("[$videomanager]:   memory overflow-after at \r\n\t[..\\src\\a.c] line:31!\r\n"
              "                  [offset:0] 0x1 0xdc 0xdc 0xdc .... .... \r\n"
              "               free at f.c \t line:40\r\n",
              StdoutOf([&] { EXPECT_EQ(0, VideoManageFree(m_ptArena, pA, 0, "f.c", 40)); }));
    EXPECT_EQ("[$videomanager]:   memory overflow-before at \r\n\t[..\\src\\b.c] line:32!\r\n"
              "                  [offset:-3] 0x11 0x22 0xdc 0x0 .... .... \r\n"
              "               free at f.c \t line:41\r\n",
              StdoutOf([&] { EXPECT_EQ(0, VideoManageFree(m_ptArena, pB, 0, "f.c", 41)); }));
    // The entry was let go even though the guard was damaged.
    EXPECT_EQ(InvalidFree(pA, "f.c", 42),
              StdoutOf([&] { EXPECT_EQ(-1, VideoManageFree(m_ptArena, pA, 0, "f.c", 42)); }));
}

TEST_F(VideoManageDebug, DestroyListsLiveBlocksWithTheirDamageAndTotals)
{
    uint8_t *pA = static_cast<uint8_t *>(VideoManageAlloc(m_ptArena, 100, 64, 0xDC, "x.c", 1));
    // Takes a guard byte of its own, so the check has to use the value stored in each entry.
    uint8_t *pB = static_cast<uint8_t *>(VideoManageAlloc(m_ptArena, 28, 64, 0xAB, "y.c", 2));
    void *pC = VideoManageAlloc(m_ptArena, 8, 64, 0xDC, "z.c", 3);
    ASSERT_NE(nullptr, pA);
    ASSERT_NE(nullptr, pB);
    // Freed before the arena goes, so this block must be missing from the list and from the
    // totals.
    ASSERT_EQ(0, VideoManageFree(m_ptArena, pC, 0, "z.c", 4));
    // The last byte of the rear guard: its report reads past the guard's end.
    pB[28 + VIDEOMANAGE_GUARD_SIZE - 1] = 0x00;
    pA[-VIDEOMANAGE_GUARD_SIZE] = 0x07;
    pA[100 + 5] = 0x08;
    TVideoManage *p = m_ptArena;
    // Takes the arena away from TearDown, which would otherwise destroy it a second time.
    m_ptArena = nullptr;
    const std::string strOut = StdoutOf([&] { EXPECT_EQ(0, VideoManageDestroy(p)); });
    const std::string strHead = "\r\n============= $videomanager: memory usage list =============\r\n"
                                "      100 bytes, alloc at x.c \tline:1\r\n"
                                "[$videomanager]:   memory overflow-before at \r\n\t[x.c] line:1!\r\n"
                                "                  [offset:-1024] 0x7 0xdc 0xdc 0xdc .... .... \r\n"
                                "[$videomanager]:   memory overflow-after at \r\n\t[x.c] line:1!\r\n"
                                "                  [offset:5] 0x8 0xdc 0xdc 0xdc .... .... \r\n"
                                "       28 bytes, alloc at y.c \tline:2\r\n"
                                "[$videomanager]:   memory overflow-after at \r\n\t[y.c] line:2!\r\n"
                                "                  [offset:1023] 0x0 ";
    // The comparison stops after 0x0 because the next three printed bytes lie behind the guard, in
    // padding the arena does not fill.
    ASSERT_EQ(strHead, strOut.substr(0, strHead.size()));
    // Two live blocks of 100 + 28 = 128 bytes; the overflow count goes by damaged guards, here
    // both of pA's and the rear one of pB.
    const std::string strTail = " .... .... \r\n===== $leaking: 2 , $total 128 bytes, $overflow:3 =====\r\n\r\n";
    ASSERT_GE(strOut.size(), strTail.size());
    EXPECT_EQ(strTail, strOut.substr(strOut.size() - strTail.size()));
}

TEST(VideoManageDebugCreate, AnArenaTooLargeForTheGuardsShareIsRefusedWithNothingKept)
{
    SetMode("1");
    TVideoManageParam tParam = {};
    // Fits an int32_t by itself, but adding the 262144 bytes of the debug share would overflow it.
    tParam.nSize = INT32_MAX - 16;
    TVideoManage *p = nullptr;
    EXPECT_EQ(-1, VideoManageCreate(&p, &tParam));
    // Create writes the pointer only on success, so it keeps its initial null.
    EXPECT_EQ(nullptr, p);
    // This case does not go through NewArena and has to clear the variable itself.
    SetMode(nullptr);
}
