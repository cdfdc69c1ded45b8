// The 64-bit millisecond clock built on the wrapping 32-bit tick, and local time.
#include <time.h>

#include <mutex>

#include "ulx/ulxbase.h"
#include "ulx/ulxlog.h"

namespace {
std::mutex g_tTickLock;
bool g_bTickStarted = false;
u32 g_dwLastTick = 0;
u64 g_qwTick = 0;

u64 TickAdvance()
{
    u32 dwNow = UlxOsTick32();
    if (!g_bTickStarted) {
        g_bTickStarted = true;
        g_qwTick = dwNow;
    } else {
        g_qwTick += static_cast<u32>(dwNow - g_dwLastTick);  // modulo 2^32 across a wrap
    }
    g_dwLastTick = dwNow;
    return g_qwTick;
}

struct CTickSem {
    ULX_SEM_HANDLE hSem = nullptr;
    CTickSem() { UlxSemBCreate(&hSem); }
};
CTickSem g_tTickSem;
}  // namespace

u64 TickCount64(void)
{
    std::lock_guard<std::mutex> g(g_tTickLock);
    return TickAdvance();
}

u64 TickCount64Locked(void)
{
    UlxSemTakeByTime(g_tTickSem.hSem);
    u64 qw;
    {
        std::lock_guard<std::mutex> g(g_tTickLock);
        qw = TickAdvance();
    }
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
