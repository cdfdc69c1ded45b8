// The millisecond tick and the wall clock, each behind a replaceable source
// so that time-driven code can be tested without waiting.
#include <errno.h>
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

// Sources are replaced only by tests, while nothing else reads the clock.
std::atomic<PFUlxTickSource> g_pfTick{nullptr};
std::atomic<void *> g_pTickCtx{nullptr};
std::atomic<PFUlxWallSource> g_pfWall{nullptr};
std::atomic<void *> g_pWallCtx{nullptr};
}  // namespace

u32 UlxOsTick32(void)
{
    PFUlxTickSource pf = g_pfTick.load();
    return pf == nullptr ? MonotonicTick(nullptr) : pf(g_pTickCtx.load());
}

void UlxOsSleepToTick(u32 dwTarget)
{
    if (g_pfTick.load() != nullptr) {
        const u32 dwLeft = dwTarget - UlxOsTick32();
        if (dwLeft != 0 && dwLeft < 0x80000000u) {
            UlxOsSleep(dwLeft < 20 ? dwLeft : 20);
        }
        return;
    }
    // To the very moment the millisecond count turns over, not a sleep of
    // whole milliseconds from somewhere inside the current one.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const u64 qwNowMs = static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u;
    const u32 dwLeft = dwTarget - static_cast<u32>(qwNowMs);
    if (dwLeft == 0 || dwLeft >= 0x80000000u) {
        return;
    }
    const u64 qwAtMs = qwNowMs + dwLeft;
    struct timespec tsAt;
    tsAt.tv_sec = static_cast<time_t>(qwAtMs / 1000u);
    tsAt.tv_nsec = static_cast<long>(qwAtMs % 1000u) * 1000000L;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tsAt, nullptr) == EINTR) {
    }
}

void UlxOsSetTickSource(PFUlxTickSource pfSource, void *pCtx)
{
    g_pTickCtx.store(pCtx);
    g_pfTick.store(pfSource);
}

time_t UlxOsWallTime(void)
{
    PFUlxWallSource pf = g_pfWall.load();
    return pf == nullptr ? SystemWall(nullptr) : pf(g_pWallCtx.load());
}

void UlxOsSetWallSource(PFUlxWallSource pfSource, void *pCtx)
{
    g_pWallCtx.store(pCtx);
    g_pfWall.store(pfSource);
}
