// The millisecond tick and the wall clock, each behind a replaceable source
// so that time-driven code can be tested without waiting.
#include <time.h>

#include <atomic>

#include "ulx/ulxos.h"

namespace {
u32 MonotonicTick(void *)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<u32>(static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u);
}

time_t SystemWall(void *)
{
    return time(nullptr);
}

struct TSource {
    PFUlxTickSource pfTick;
    void *pCtx;
};
struct TWall {
    PFUlxWallSource pfWall;
    void *pCtx;
};
std::atomic<TSource *> g_pTick{nullptr};
std::atomic<TWall *> g_pWall{nullptr};
}  // namespace

u32 UlxOsTick32(void)
{
    TSource *p = g_pTick.load();
    return p == nullptr ? MonotonicTick(nullptr) : p->pfTick(p->pCtx);
}

// Sources are replaced only by tests, between runs; the old record is kept
// alive because a reader may still hold it.
void UlxOsSetTickSource(PFUlxTickSource pfSource, void *pCtx)
{
    TSource *pNew = pfSource == nullptr ? nullptr : new TSource{pfSource, pCtx};
    g_pTick.store(pNew);
}

time_t UlxOsWallTime(void)
{
    TWall *p = g_pWall.load();
    return p == nullptr ? SystemWall(nullptr) : p->pfWall(p->pCtx);
}

void UlxOsSetWallSource(PFUlxWallSource pfSource, void *pCtx)
{
    TWall *pNew = pfSource == nullptr ? nullptr : new TWall{pfSource, pCtx};
    g_pWall.store(pNew);
}
