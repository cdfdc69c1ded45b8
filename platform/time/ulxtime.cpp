// The 64-bit millisecond clock built on the wrapping 32-bit tick, and local time.
#include <time.h>

#include <atomic>
#include <mutex>

#include "ulx/ulxbase.h"
#include "ulx/ulxlog.h"

namespace {
std::mutex g_tTickStartLock;
std::atomic<bool> g_bTickStarted{false};
// The 64-bit count; its low 32 bits are always the last reading of the tick.
std::atomic<u64> g_qwTick{0};

// Each reading adds the milliseconds since the one before it, modulo 2^32
// across a wrap. The tick is read after the count it extends, and the sum
// stored only if no other reading came between, so readings stay in order
// without a lock (every task's messages read the clock).
u64 TickAdvance()
{
    if (!g_bTickStarted.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(g_tTickStartLock);
        if (!g_bTickStarted.load(std::memory_order_relaxed)) {
            const u64 qwFirst = UlxOsTick32();
            g_qwTick.store(qwFirst);
            g_bTickStarted.store(true, std::memory_order_release);
            return qwFirst;
        }
    }
    u64 qwSeen = g_qwTick.load();
    for (;;) {
        const u32 dwNow = UlxOsTick32();
        const u64 qwNew = qwSeen + static_cast<u32>(dwNow - static_cast<u32>(qwSeen));
        if (g_qwTick.compare_exchange_weak(qwSeen, qwNew)) {
            return qwNew;
        }
    }
}

struct CTickSem {
    ULX_SEM_HANDLE hSem = nullptr;
    CTickSem() { UlxSemBCreate(&hSem); }
};
CTickSem g_tTickSem;
}  // namespace

u64 TickCount64(void)
{
    return TickAdvance();
}

u64 TickCount64Locked(void)
{
    UlxSemTakeByTime(g_tTickSem.hSem);
    u64 qw = TickAdvance();
    UlxSemGive(g_tTickSem.hSem);
    return qw;
}

BOOL UlxLocalTime(TUlxTime *ptTime)
{
    if (ptTime == nullptr) {
        return FALSE;
    }
    time_t t = UlxOsWallTime();
    struct tm tmNow;
    if (localtime_r(&t, &tmNow) == nullptr) {
        return FALSE;
    }
    ptTime->wYear = static_cast<u16>(tmNow.tm_year + 1900);
    ptTime->wMonth = static_cast<u16>(tmNow.tm_mon + 1);
    ptTime->wDay = static_cast<u16>(tmNow.tm_mday);
    ptTime->wHour = static_cast<u16>(tmNow.tm_hour);
    ptTime->wMinute = static_cast<u16>(tmNow.tm_min);
    ptTime->wSecond = static_cast<u16>(tmNow.tm_sec);
    return TRUE;
}
