// Each deliverable's copy of the platform keeps its own globals even when
// several copies with the same exported names share one process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include "testpaths.h"

namespace {
using PrepareFn = int (*)();
using AllocFn = void *(*)(unsigned);

void *Load(const char *szPath)
{
    void *h = dlopen(szPath, RTLD_NOW | RTLD_GLOBAL);
    EXPECT_NE(h, nullptr) << dlerror();
    return h;
}
}  // namespace

TEST(PlatformCopies, EachCopyKeepsItsOwnPool)
{
    void *hA = Load(BinaryPath("platform/tests/libulxcopy_a.so").c_str());
    void *hB = Load(BinaryPath("platform/tests/libulxcopy_b.so").c_str());
    ASSERT_NE(hA, nullptr);
    ASSERT_NE(hB, nullptr);

    auto pfPrepareA = reinterpret_cast<PrepareFn>(dlsym(hA, "IsoCopyPrepare"));
    auto pfAllocA = reinterpret_cast<AllocFn>(dlsym(hA, "IsoCopyAlloc"));
    auto pfAllocB = reinterpret_cast<AllocFn>(dlsym(hB, "IsoCopyAlloc"));
    auto pfUlxAllocA = reinterpret_cast<AllocFn>(dlsym(hA, "UlxAllocMem"));
    auto pfUlxAllocB = reinterpret_cast<AllocFn>(dlsym(hB, "UlxAllocMem"));
    ASSERT_TRUE(pfPrepareA && pfAllocA && pfAllocB && pfUlxAllocA && pfUlxAllocB);

    // Both export the platform's name, each from its own copy.
    EXPECT_NE(reinterpret_cast<void *>(pfUlxAllocA), reinterpret_cast<void *>(pfUlxAllocB));
    // Internal helpers stay hidden.
    EXPECT_EQ(dlsym(hA, "MemPoolInit"), nullptr);

    ASSERT_EQ(pfPrepareA(), 1);
    void *p = pfAllocA(100);
    EXPECT_NE(p, nullptr);
    // Copy B was never started: its pool hands out nothing, though A's is ready.
    EXPECT_EQ(pfAllocB(100), nullptr);
    EXPECT_EQ(pfUlxAllocB(100), nullptr);
    EXPECT_NE(pfUlxAllocA(100), nullptr);
}
