// The timer module: a five-level wheel of 100 ms ticks for relative timers,
// a list sorted by due second for absolute timers, and one task that
// advances both. Expiries are posted to the instance's application.
#include <string.h>

#include <atomic>

#include "app/ulxapp.h"
#include "core/ulxglobal.h"
#include "timer/ulxtimer.h"
#include "ulx/ulxlog.h"

namespace {
const u32 kTickMs = 100;
const u32 kMaxTicksPerPass = 513;
#ifdef ULX_VARIANT_RENDIX
// The older revision: a small stack, a 3 ms loop, and an index of the queued blocks.
const u32 kTaskStack = 20480;
const u32 kLoopMs = 3;
#else
const u32 kTaskStack = 0x32000;
const u32 kLoopMs = ULX_TIMER_LOOP_MS;
#endif
const u32 kTaskPriority = 0;  // time-critical
const char kTaskName[] = "TimerTask";
const char kDashes[] = "----------------------------------------\n";
// Buckets of the index of wheel timers by application, instance and number.
const u32 kKeyBucketsLog2 = 14;

struct TTimerQueue {
    TTimerCounters tCnt;
    ULX_SEM_HANDLE hSem;
    u32 dwTaskTid;
    ULX_TASK_HANDLE hTask;
    TmBlk atL1[ULX_TIMER_L1_SLOTS];
    TmBlk atLn[ULX_TIMER_LEVELS - 1][ULX_TIMER_LN_SLOTS];
    TmBlk tAbs;
    TmBlk tUse;  // aUseList
    // Every timer on the wheel, by its numbers, so a kill finds it at once.
    TmBlk *apKey[1u << kKeyBucketsLog2];
    u64 m_nBaseTick;
    u64 m_tTickLast;
    u64 m_qwTickBase;
    std::atomic<u32> m_eTimerState;
    u32 dwStartCount;
    TUlxMemStack *pPool;
    u32 dwLoops;
    u32 bDebug;
#ifdef ULX_VARIANT_RENDIX
    bool bPoolByInit;  // the pool belongs to UlxInit, which made it
    TmBlk *apIdx[ULX_TIMER_INDEX_MAX];
    u32 dwIdxCount;
#endif
    TTimerQueue() : m_eTimerState(TIMERMODULE_STOPPED)
    {
        UlxSemBCreate(&hSem);
    }
};
TTimerQueue g_tQ;

// Operations called from an expiry routine run on the timer task with the lock held.
thread_local bool t_bOnTimerTask = false;

class CGuard {
public:
    CGuard() : m_bTaken(!t_bOnTimerTask)
    {
        if (m_bTaken) {
            UlxSemTakeByTime(g_tQ.hSem);
        }
    }
    ~CGuard()
    {
        if (m_bTaken) {
            UlxSemGive(g_tQ.hSem);
        }
    }

private:
    bool m_bTaken;
};

void ListInit(TmBlk *pHead)
{
    pHead->pNext = pHead;
    pHead->pPrev = pHead;
}

bool ListEmpty(const TmBlk *pHead)
{
    return pHead->pNext == pHead;
}

void Unlink(TmBlk *p)
{
    if (p->pNext != nullptr && p->pPrev != nullptr) {
        p->pPrev->pNext = p->pNext;
        p->pNext->pPrev = p->pPrev;
    }
    p->pNext = nullptr;
    p->pPrev = nullptr;
}

void InsertBefore(TmBlk *pAt, TmBlk *p)
{
    p->pNext = pAt;
    p->pPrev = pAt->pPrev;
    pAt->pPrev->pNext = p;
    pAt->pPrev = p;
}

// Moves every block of a list into another, emptying the first.
void Splice(TmBlk *pFrom, TmBlk *pTo)
{
    ListInit(pTo);
    while (!ListEmpty(pFrom)) {
        TmBlk *p = pFrom->pNext;
        Unlink(p);
        InsertBefore(pTo, p);
    }
}

TmBlk **KeyBucket(u16 wAppId, u16 wInsId, u16 wTimer)
{
    const u64 qwKey = (static_cast<u64>(wAppId) << 32) | (static_cast<u64>(wInsId) << 16) | wTimer;
    return &g_tQ.apKey[(qwKey * 0x9E3779B97F4A7C15ull) >> (64 - kKeyBucketsLog2)];
}

void KeyAdd(TmBlk *p)
{
    if (p->ppKeyPrev != nullptr) {
        return;
    }
    TmBlk **ppHead = KeyBucket(p->wAppId, p->wInsId, p->wTimer);
    p->pKeyNext = *ppHead;
    if (*ppHead != nullptr) {
        (*ppHead)->ppKeyPrev = &p->pKeyNext;
    }
    *ppHead = p;
    p->ppKeyPrev = ppHead;
}

void KeyRemove(TmBlk *p)
{
    if (p->ppKeyPrev == nullptr) {
        return;
    }
    *p->ppKeyPrev = p->pKeyNext;
    if (p->pKeyNext != nullptr) {
        p->pKeyNext->ppKeyPrev = p->ppKeyPrev;
    }
    p->pKeyNext = nullptr;
    p->ppKeyPrev = nullptr;
}

#ifdef ULX_VARIANT_RENDIX
// Blocks on the wheel or the absolute list, as long as the index has room.
void IdxAdd(TmBlk *p)
{
    if (p->nIdx >= 0 || g_tQ.dwIdxCount >= ULX_TIMER_INDEX_MAX) {
        return;
    }
    for (u32 i = 0; i < ULX_TIMER_INDEX_MAX; i++) {
        if (g_tQ.apIdx[i] == nullptr) {
            g_tQ.apIdx[i] = p;
            p->nIdx = static_cast<s32>(i);
            g_tQ.dwIdxCount++;
            return;
        }
    }
}

void IdxRemove(TmBlk *p)
{
    if (p->nIdx < 0) {
        return;
    }
    g_tQ.apIdx[p->nIdx] = nullptr;
    p->nIdx = -1;
    g_tQ.dwIdxCount--;
}
#else
void IdxAdd(TmBlk *) {}
void IdxRemove(TmBlk *) {}
#endif

TmBlk *Slot(u32 dwLevel, u32 dwSlot)
{
    return dwLevel == 1 ? &g_tQ.atL1[dwSlot] : &g_tQ.atLn[dwLevel - 2][dwSlot];
}

u32 SlotCount(u32 dwLevel)
{
    return dwLevel == 1 ? ULX_TIMER_L1_SLOTS : ULX_TIMER_LN_SLOTS;
}

// Places a relative timer by its expiry; dwFromLevel/dwEmptied name the slot being cascaded (0: none).
void Place(TmBlk *p, u32 dwFromLevel, u32 dwEmptied)
{
    u64 qwTick = p->qwExpiry == 0 ? 0 : (p->qwExpiry - 1) / kTickMs + 1;
    s64 d = static_cast<s64>(qwTick - g_tQ.m_nBaseTick);
    u32 dwLevel;
    u32 dwSlot;
    if (d < 0) {
        dwLevel = 1;
        dwSlot = static_cast<u32>(g_tQ.m_nBaseTick & 255);
    } else if (d < 256) {
        dwLevel = 1;
        dwSlot = static_cast<u32>(qwTick & 255);
    } else if (d < (1LL << 14)) {
        dwLevel = 2;
        dwSlot = static_cast<u32>((qwTick >> 8) & 63);
    } else if (d < (1LL << 20)) {
        dwLevel = 3;
        dwSlot = static_cast<u32>((qwTick >> 14) & 63);
    } else if (d < (1LL << 26)) {
        dwLevel = 4;
        dwSlot = static_cast<u32>((qwTick >> 20) & 63);
    } else if (d <= 0xFFFFFFFFLL) {
        dwLevel = 5;
        dwSlot = static_cast<u32>((qwTick >> 26) & 63);
    } else {
        KeyRemove(p);
        return;  // accepted, but never fires
    }
    if (dwLevel == dwFromLevel && dwSlot == dwEmptied) {
        dwSlot = (dwSlot + 1) & 63;
    }
    InsertBefore(Slot(dwLevel, dwSlot), p);
    p->dwState = TMBLK_QUEUED;
    KeyAdd(p);
    IdxAdd(p);
}

void Cascade(u32 dwLevel, u32 dwSlot)
{
    TmBlk tLocal;
    Splice(Slot(dwLevel, dwSlot), &tLocal);
    while (!ListEmpty(&tLocal)) {
        TmBlk *p = tLocal.pNext;
        Unlink(p);
        Place(p, dwLevel, dwSlot);
    }
}

void FreeBlk(TmBlk *p)
{
    IdxRemove(p);
    KeyRemove(p);
    Unlink(p);
    p->dwState = TMBLK_IDLE;
    StackReturn(g_tQ.pPool, p);
}

TmBlk *NewBlk()
{
    if (g_tQ.pPool == nullptr) {
        return nullptr;
    }
    TmBlk *p = static_cast<TmBlk *>(StackAlloc(g_tQ.pPool));
    if (p != nullptr) {
        memset(p, 0, sizeof(*p));
        p->nIdx = -1;
    }
    return p;
}

int PostExpiry(const TmBlk *p)
{
    u32 dwContent = static_cast<u32>(p->dwUser);
    return UlxPostMsg(ULX_MAKEID(p->wAppId, p->wInsId), p->wTimer, &dwContent, sizeof(dwContent), 0, 0, 0, TRUE,
                      ULX_MSGTYPE_TIMER);
}

// Delivery of an instance timer; a full queue delays it, tick by tick, 100 times at most.
void InstanceExpiry(TmBlk *p, uintptr_t)
{
    CApp *pApp = UlxGetApp(p->wAppId);
    if (pApp != nullptr) {
        pApp->CountTimerExpiry();
    }
    Unlink(p);
    if (PostExpiry(p) == 0) {
#ifdef ULX_VARIANT_RENDIX
        if (p->wRetry > 0 && pApp != nullptr && pApp->GetInstance(p->wInsId) != nullptr) {
            pApp->GetInstance(p->wInsId)->RemovePendingTimer(p->wTimer);
        }
#endif
        FreeBlk(p);
        g_tQ.tCnt.dwActive--;
        return;
    }
#ifdef ULX_VARIANT_RENDIX
    if (pApp != nullptr) {
        CInstance *pIns = pApp->GetInstance(p->wInsId);
        if (pIns != nullptr) {
            pIns->AddPendingTimer(p->wTimer);
        }
    }
#endif
    p->wRetry++;
    if (p->wRetry <= ULX_TIMER_MAX_RETRY) {
        p->qwExpiry += p->qwInterval / kTickMs + 1;
        Place(p, 0, 0);
        g_tQ.tCnt.dwReorder++;
        return;
    }
    g_tQ.tCnt.dwDropped++;
    g_tQ.tCnt.dwActive--;
    FreeBlk(p);
}

// Every timer with these numbers on the wheel, found through the index.
void KillRelativeLocked(u16 wAppId, u16 wInsId, u16 wTimer)
{
    TmBlk *p = *KeyBucket(wAppId, wInsId, wTimer);
    while (p != nullptr) {
        TmBlk *pNext = p->pKeyNext;
        if (p->wAppId == wAppId && p->wInsId == wInsId && p->wTimer == wTimer) {
            FreeBlk(p);
            g_tQ.tCnt.dwActive--;
            g_tQ.tCnt.dwKilled++;
        }
        p = pNext;
    }
}

void FreeList(TmBlk *pHead)
{
    while (!ListEmpty(pHead)) {
        FreeBlk(pHead->pNext);
        g_tQ.tCnt.dwActive--;
    }
}

void InitLists()
{
    for (u32 dwLevel = 1; dwLevel <= ULX_TIMER_LEVELS; dwLevel++) {
        for (u32 i = 0; i < SlotCount(dwLevel); i++) {
            ListInit(Slot(dwLevel, i));
        }
    }
    ListInit(&g_tQ.tAbs);
    ListInit(&g_tQ.tUse);
    memset(g_tQ.apKey, 0, sizeof(g_tQ.apKey));
}

// The stop of the module: the lock is held.
void ShutdownLocked()
{
#ifndef ULX_VARIANT_RENDIX
    UlxPrintf(TRUE, FALSE, "[TimerTask] stop beggnig\n");
#endif
    for (u32 dwLevel = 1; dwLevel <= ULX_TIMER_LEVELS; dwLevel++) {
        for (u32 i = 0; i < SlotCount(dwLevel); i++) {
            FreeList(Slot(dwLevel, i));
        }
    }
    UlxPrintf(TRUE, FALSE, "free absolute timer:\n");
    UlxPrintf(TRUE, FALSE, "%s", kDashes);
    FreeList(&g_tQ.tAbs);
    FreeList(&g_tQ.tUse);
#ifdef ULX_VARIANT_RENDIX
    if (!g_tQ.bPoolByInit) {
        StackDestroy(g_tQ.pPool);
        StackDelete(g_tQ.pPool);
        g_tQ.pPool = nullptr;
    }
#else
    StackDestroy(g_tQ.pPool);
    StackDelete(g_tQ.pPool);
    g_tQ.pPool = nullptr;
#endif
    g_tQ.m_eTimerState = TIMERMODULE_STOPPED;
    u32 dwTid = g_tQ.dwTaskTid;
    if (g_tQ.hTask != nullptr) {
        TaskListRemove(&g_tUlx.tTaskList, dwTid);
        g_tQ.hTask = nullptr;
    }
    UlxPrintf(TRUE, FALSE, "[TimerTask] del task[%x]\n", dwTid);
    g_tQ.dwTaskTid = 0;
}

void PassLocked()
{
    TimerRunRelative();
    g_tQ.dwLoops++;
    if (g_tQ.dwLoops % ULX_TIMER_ABS_EVERY == 0) {
        TimerRunAbsolute();
    }
}

void *TimerTask(void *)
{
    t_bOnTimerTask = true;
    while (g_tQ.m_eTimerState.load() != TIMERMODULE_STOPPING
#ifdef ULX_VARIANT_RENDIX
           && !g_tUlx.bQuitting.load()
#endif
    ) {
        UlxSemTakeByTime(g_tQ.hSem);
        PassLocked();
        UlxSemGive(g_tQ.hSem);
        // To the next loop mark of the tick count: the passes keep their
        // pace, and one falls on every 100 ms tick as it begins.
        const u64 qwNow = TickCount64();
        UlxOsSleepToTick(static_cast<u32>(qwNow - qwNow % kLoopMs + kLoopMs));
    }
    UlxSemTakeByTime(g_tQ.hSem);
    ShutdownLocked();
    UlxSemGive(g_tQ.hSem);
    return nullptr;
}

#ifndef ULX_VARIANT_RENDIX
void Hi(u64 qw, u32 *pdwHi, u32 *pdwLo)
{
    *pdwHi = static_cast<u32>(qw >> 32);
    *pdwLo = static_cast<u32>(qw);
}
#endif
}  // namespace

u64 GetCurrentTickNoSema(void)
{
    u64 qwNow = TickCount64();
    if (qwNow < g_tQ.m_tTickLast) {
        UlxLog(1, "[GetCurrentTickNoSema] time roll back,curTick:%llu, lastTick:%llu, baseTick:%llu\n",
               static_cast<unsigned long long>(qwNow), static_cast<unsigned long long>(g_tQ.m_tTickLast),
               static_cast<unsigned long long>(g_tQ.m_qwTickBase));
        g_tQ.m_qwTickBase += 0x100000000ULL;
    }
    g_tQ.m_tTickLast = qwNow;
    return qwNow;
}

u16 TimerModuleStart(BOOL bTask)
{
    CGuard g;
    u32 dwState = g_tQ.m_eTimerState.load();
    if (dwState == TIMERMODULE_RUNNING) {
        g_tQ.dwStartCount++;
        return 0;
    }
    if (dwState == TIMERMODULE_STOPPING) {
        UlxLog(1, "[ulx]TimerStack is in %d state\n", dwState);
        return ULX_TIMER_ERR_STOPPING;
    }
#ifdef ULX_VARIANT_RENDIX
    if (g_tQ.pPool != nullptr && !g_tQ.bPoolByInit) {
#else
    if (g_tQ.pPool != nullptr) {
#endif
        UlxLog(1, "[ulx]TimerStack point is not NULL\n");
        return ULX_TIMER_ERR_NULL_BLOCK;
    }
    if (g_tQ.pPool == nullptr) {
        g_tQ.pPool = StackCreate(sizeof(TmBlk), reinterpret_cast<uintptr_t>(&g_tQ) | 1u);
    }
    if (g_tQ.pPool == nullptr) {
        UlxLog(1, "[ulx]TimerInt new faile,errno:%d\n", 0);
        return ULX_TIMER_ERR_NO_MEMORY;
    }
    InitLists();
#ifdef ULX_VARIANT_RENDIX
    memset(g_tQ.apIdx, 0, sizeof(g_tQ.apIdx));
    g_tQ.dwIdxCount = 0;
#endif
    memset(&g_tQ.tCnt, 0, sizeof(g_tQ.tCnt));
    g_tQ.m_nBaseTick = GetCurrentTickNoSema() / kTickMs;
    g_tQ.dwLoops = 0;
    g_tQ.m_eTimerState = TIMERMODULE_RUNNING;
    if (bTask) {
        g_tQ.hTask = UlxTaskCreate(TimerTask, kTaskStack, kTaskPriority, nullptr, &g_tQ.dwTaskTid);
        if (g_tQ.hTask == nullptr) {
            g_tQ.m_eTimerState = TIMERMODULE_STOPPED;
#ifdef ULX_VARIANT_RENDIX
            if (!g_tQ.bPoolByInit) {
#else
            {
#endif
                StackDestroy(g_tQ.pPool);
                StackDelete(g_tQ.pPool);
                g_tQ.pPool = nullptr;
            }
            UlxLog(1, "[ulx]TimerInit create thread faile\n");
            return ULX_TIMER_ERR_NO_MEMORY;
        }
        if (!TaskListAdd(&g_tUlx.tTaskList, g_tQ.hTask, g_tQ.dwTaskTid, kTaskName)) {
            UlxOsThreadClose(g_tQ.hTask);
            g_tQ.hTask = nullptr;
        }
    }
    g_tQ.dwStartCount++;
    return 0;
}

u16 UlxTimerInit(void)
{
    return TimerModuleStart(TRUE);
}

u16 UlxTimerQuit(void)
{
    CGuard g;
    u32 dwState = g_tQ.m_eTimerState.load();
    if (dwState != TIMERMODULE_RUNNING) {
        UlxLog(1,
               "[ulx]TimerStack in state %d not running ,maby UlxTimerInit count is not match UlxTimerqQuit count\n",
               dwState);
        g_tQ.dwStartCount = 0;
        return 0;
    }
    if (g_tQ.dwStartCount > 0) {
        g_tQ.dwStartCount--;
    }
    if (g_tQ.dwStartCount == 0) {
        UlxPrintf(TRUE, FALSE, "m_eTimerState set TIMERMODULE_STOPPING\n");
        g_tQ.m_eTimerState = TIMERMODULE_STOPPING;
    }
    return 0;
}

BOOL TimerModuleShutdown(void)
{
    CGuard g;
    if (g_tQ.m_eTimerState.load() == TIMERMODULE_STOPPING && g_tQ.hTask == nullptr) {
        ShutdownLocked();
    }
    return g_tQ.m_eTimerState.load() == TIMERMODULE_STOPPED;
}

u32 TimerModuleState(void)
{
    return g_tQ.m_eTimerState.load();
}

void TimerTaskPass(void)
{
    UlxSemTakeByTime(g_tQ.hSem);
    bool bWas = t_bOnTimerTask;
    t_bOnTimerTask = true;
    PassLocked();
    t_bOnTimerTask = bWas;
    UlxSemGive(g_tQ.hSem);
}

void TimerRunRelative(void)
{
    if (g_tQ.m_eTimerState.load() != TIMERMODULE_RUNNING) {
        return;
    }
    u64 qwNow = GetCurrentTickNoSema() / kTickMs;
    for (u32 n = 0; qwNow >= g_tQ.m_nBaseTick && n < kMaxTicksPerPass; n++) {
        u64 qwBase = g_tQ.m_nBaseTick;
        u32 dwIdx = static_cast<u32>(qwBase & 255);
        if (dwIdx == 0) {
            const u32 aShift[] = {8, 14, 20, 26};
            for (u32 dwLevel = 2; dwLevel <= ULX_TIMER_LEVELS; dwLevel++) {
                u32 dwSlot = static_cast<u32>((qwBase >> aShift[dwLevel - 2]) & 63);
                Cascade(dwLevel, dwSlot);
                if (dwSlot != 0) {
                    break;
                }
            }
        }
        g_tQ.m_nBaseTick++;
        TmBlk tFire;
        Splice(&g_tQ.atL1[dwIdx], &tFire);
        while (!ListEmpty(&tFire)) {
            TmBlk *p = tFire.pNext;
            Unlink(p);
            KeyRemove(p);
            IdxRemove(p);
            InsertBefore(&g_tQ.tUse, p);
            p->dwState = TMBLK_FIRING;
            if (p->pfRoutine != nullptr) {
                p->pfRoutine(p, p->dwUser);
            } else {
                g_tQ.tCnt.dwNoCallback++;
            }
        }
        qwNow = GetCurrentTickNoSema() / kTickMs;
    }
}

void TimerRunAbsolute(void)
{
    if (g_tQ.m_eTimerState.load() != TIMERMODULE_RUNNING) {
        return;
    }
    s64 qwNow = static_cast<s64>(UlxOsWallTime());
    TmBlk *pHead = &g_tQ.tAbs;
    for (TmBlk *p = pHead->pNext; p != pHead;) {
        if (p->qwDueTime > qwNow) {
            break;
        }
        TmBlk *pNext = p->pNext;
        if (pNext == nullptr) {
            UlxLog(1, "ulx bug in abstimerrun\n");
            break;
        }
        CApp *pApp = UlxGetApp(p->wAppId);
        if (pApp != nullptr) {
            pApp->CountTimerExpiry();
        }
        if (PostExpiry(p) == 0) {
            FreeBlk(p);
            g_tQ.tCnt.dwActive--;
        }
        p = pNext;
    }
}

TmBlk *SetQueTimer(u16 wAppId, u16 wInsId, u16 wTimer, u32 dwMs)
{
    CGuard g;
    if (g_tQ.m_eTimerState.load() != TIMERMODULE_RUNNING) {
        return nullptr;
    }
    TmBlk *p = NewBlk();
    if (p == nullptr) {
        return nullptr;
    }
    p->wAppId = wAppId;
    p->wInsId = wInsId;
    p->wTimer = wTimer;
    p->qwInterval = dwMs;
    p->qwExpiry = GetCurrentTickNoSema() + dwMs;
    p->pfRoutine = InstanceExpiry;
    Place(p, 0, 0);
    g_tQ.tCnt.dwActive++;
    return p;
}

TmBlk *SetAbsQueTimer(u16 wAppId, u16 wInsId, u16 wTimer, s64 qwDueTime)
{
    CGuard g;
    if (g_tQ.m_eTimerState.load() != TIMERMODULE_RUNNING) {
        return nullptr;
    }
    KillRelativeLocked(wAppId, wInsId, wTimer);
    TmBlk *p = NewBlk();
    if (p == nullptr) {
        return nullptr;
    }
    p->wAppId = wAppId;
    p->wInsId = wInsId;
    p->wTimer = wTimer;
    p->qwDueTime = qwDueTime;
    TmBlk *pAt = g_tQ.tAbs.pNext;
    while (pAt != &g_tQ.tAbs && pAt->qwDueTime <= qwDueTime) {
        pAt = pAt->pNext;
    }
    InsertBefore(pAt, p);
    p->dwState = TMBLK_QUEUED;
    IdxAdd(p);
    g_tQ.tCnt.dwActive++;
    return p;
}

void KillQueTimer(u16 wAppId, u16 wInsId, u16 wTimer)
{
    CGuard g;
    if (g_tQ.pPool != nullptr) {
        KillRelativeLocked(wAppId, wInsId, wTimer);
    }
}

BOOL KillAbsQueTimer(u16 wAppId, u16 wInsId, u16 wTimer)
{
    CGuard g;
    if (g_tQ.pPool == nullptr) {
        return FALSE;
    }
    for (TmBlk *p = g_tQ.tAbs.pNext; p != &g_tQ.tAbs; p = p->pNext) {
        if (p->wAppId == wAppId && p->wInsId == wInsId && p->wTimer == wTimer) {
            FreeBlk(p);
            g_tQ.tCnt.dwActive--;
            return TRUE;
        }
    }
    return FALSE;
}

u16 TimerAllocBlk(TmBlk **ppBlk)
{
    CGuard g;
    if (g_tQ.m_eTimerState.load() != TIMERMODULE_RUNNING) {
        return ULX_TIMER_ERR_NOT_RUNNING;
    }
    TmBlk *p = NewBlk();
    if (p == nullptr) {
        return ULX_TIMER_ERR_NO_MEMORY;
    }
    *ppBlk = p;
    return 0;
}

void TimerFreeBlk(TmBlk *pBlk)
{
    CGuard g;
    if (pBlk == nullptr || g_tQ.pPool == nullptr) {
        return;
    }
    if (pBlk->pNext != nullptr) {
        g_tQ.tCnt.dwActive--;
    }
    FreeBlk(pBlk);
}

#ifndef ULX_VARIANT_RENDIX
u16 SetConsoleTimer(TmBlk *pBlk, u32 dwMs, PFTimerRoutine pfRoutine, uintptr_t dwUser)
{
    if (pBlk == nullptr) {
        UlxLog(1, "[ulx]SetQueTimer faile pTmBlk is NULL\n");
        return ULX_TIMER_ERR_NULL_BLOCK;
    }
    CGuard g;
    if (g_tQ.m_eTimerState.load() != TIMERMODULE_RUNNING) {
        return ULX_TIMER_ERR_NOT_RUNNING;
    }
    if (pBlk->pNext != nullptr) {
        KeyRemove(pBlk);
        Unlink(pBlk);
    } else {
        g_tQ.tCnt.dwActive++;
    }
    pBlk->wAppId = pBlk->wInsId = pBlk->wTimer = 0;
    pBlk->wRetry = 0;
    pBlk->pfRoutine = pfRoutine;
    pBlk->dwUser = dwUser;
    pBlk->qwInterval = dwMs;
    pBlk->qwExpiry = GetCurrentTickNoSema() + dwMs;
    Place(pBlk, 0, 0);
    if (g_tQ.bDebug) {
        UlxPrintf(TRUE, FALSE, "timerAddr:%p,set timer %llu tick ,run at %llu tick\n", static_cast<void *>(pBlk),
                  static_cast<unsigned long long>(pBlk->qwInterval), static_cast<unsigned long long>(pBlk->qwExpiry));
    }
    return 0;
}
#endif

void TimerGetCounters(TTimerCounters *pt)
{
    CGuard g;
    *pt = g_tQ.tCnt;
}

BOOL TimerFindQueued(u16 wAppId, u16 wInsId, u16 wTimer, u32 *pdwLevel, u32 *pdwSlot)
{
    CGuard g;
    if (g_tQ.pPool == nullptr) {
        return FALSE;
    }
    for (u32 dwLevel = 1; dwLevel <= ULX_TIMER_LEVELS; dwLevel++) {
        for (u32 i = 0; i < SlotCount(dwLevel); i++) {
            TmBlk *pHead = Slot(dwLevel, i);
            for (TmBlk *p = pHead->pNext; p != pHead; p = p->pNext) {
                if (p->wAppId == wAppId && p->wInsId == wInsId && p->wTimer == wTimer) {
                    *pdwLevel = dwLevel;
                    *pdwSlot = i;
                    return TRUE;
                }
            }
        }
    }
    return FALSE;
}

void UlxTimerShow(void)
{
    TTimerCounters t;
    TimerGetCounters(&t);
    UlxPrintf(TRUE, TRUE, "print timer info:\n");
    UlxPrintf(TRUE, TRUE, "%s", kDashes);
    UlxPrintf(TRUE, TRUE, "total active timer %d \n", t.dwActive);
#ifdef ULX_VARIANT_RENDIX
    UlxPrintf(TRUE, TRUE, "total free timer %d \n", TimerFreeBlocks());
#else
    UlxPrintf(TRUE, TRUE, "total no callback timer %d \n", t.dwNoCallback);
#endif
    UlxPrintf(TRUE, TRUE, "total killed timer %d \n", t.dwKilled);
    UlxPrintf(TRUE, TRUE, "total %d times reorder timer dueto post <timeout> failed \n", t.dwReorder);
    UlxPrintf(TRUE, TRUE, "total %d timer dropped dueto exceed TTL\n", t.dwDropped);
}

#ifndef ULX_VARIANT_RENDIX
void TimerShowAll(void)
{
    UlxTimerShow();
    if (!UlxOsSemTake(g_tQ.hSem, 1000)) {
        UlxPrintf(TRUE, TRUE, "UlxSemTakeByTime() 调用失败\n");
        return;
    }
    u32 h, l;
    Hi(g_tQ.m_qwTickBase, &h, &l);
    UlxPrintf(TRUE, TRUE, "m_qwTickBase(0x%x 0x%x)\n", h, l);
    UlxPrintf(TRUE, TRUE, "m_tTickLast(0x%x)\n", static_cast<u32>(g_tQ.m_tTickLast));
    u64 qwNow = TickCount64();
    Hi(qwNow, &h, &l);
    UlxPrintf(TRUE, TRUE, "currentTick(0x%x 0x%x)\n", h, l);
    Hi(qwNow / kTickMs, &h, &l);
    UlxPrintf(TRUE, TRUE, "currentTickTemp(0x%x 0x%x)\n", h, l);
    Hi(g_tQ.m_nBaseTick, &h, &l);
    UlxPrintf(TRUE, TRUE, "m_nBaseTick(0x%x 0x%x)\n", h, l);
    // Diagnostics of another platform that this one keeps at zero.
    UlxPrintf(TRUE, TRUE, "g_tMaxTimeout(0x%x 0x%x)\n", 0u, 0u);
    UlxPrintf(TRUE, TRUE, "g_dwErrorTickCount(0x%x)\n", 0u);
    UlxPrintf(TRUE, TRUE, "g_dwCarryTickCount(0x%x)\n", 0u);
    UlxPrintf(TRUE, TRUE, "g_dwTimeout1000msCount(0x%x)\n", 0u);
    UlxPrintf(TRUE, TRUE, "g_qwTimeout1000msLastTick(0x%x 0x%x)\n", 0u, 0u);
    UlxPrintf(TRUE, TRUE, "g_qwTimeout1000msCurrTick(0x%x 0x%x)\n", 0u, 0u);
    UlxPrintf(TRUE, TRUE, "print relative timer:\n");
    UlxPrintf(TRUE, TRUE, "%s", kDashes);
    if (g_tQ.pPool != nullptr) {
        for (u32 dwLevel = 1; dwLevel <= ULX_TIMER_LEVELS; dwLevel++) {
            for (u32 i = 0; i < SlotCount(dwLevel); i++) {
                TmBlk *pHead = Slot(dwLevel, i);
                for (TmBlk *p = pHead->pNext; p != pHead; p = p->pNext) {
                    UlxPrintf(TRUE, TRUE, "app:%d inst:%d timer:%d tick:%d settick:%d\n", p->wAppId, p->wInsId,
                              p->wTimer, static_cast<int>(p->qwExpiry), static_cast<int>(p->qwInterval));
                }
            }
        }
    }
    const TmBlk *apList[] = {&g_tQ.tAbs, &g_tQ.tUse};
    const char *aszTitle[] = {"print absolute timer:\n", "print aUseList timer:\n"};
    for (int n = 0; n < 2; n++) {
        UlxPrintf(TRUE, TRUE, "%s", aszTitle[n]);
        UlxPrintf(TRUE, TRUE, "%s", kDashes);
        if (g_tQ.pPool == nullptr) {
            continue;
        }
        for (const TmBlk *p = apList[n]->pNext; p != apList[n]; p = p->pNext) {
            Hi(p->qwExpiry, &h, &l);
            UlxPrintf(TRUE, TRUE, "Timer appId=%d, instId=%d, timerid=%d, timeleft=0x%x 0x%x ticks\n", p->wAppId,
                      p->wInsId, p->wTimer, h, l);
        }
    }
    UlxOsSemGive(g_tQ.hSem);
}

void UlxTimerDebug(u32 dwFlag)
{
    g_tQ.bDebug = dwFlag != 0 ? 1 : 0;
}
#endif

#ifdef ULX_VARIANT_RENDIX
BOOL TimerPoolCreate(void)
{
    CGuard g;
    if (g_tQ.pPool != nullptr) {
        return TRUE;
    }
    g_tQ.pPool = StackCreate(sizeof(TmBlk), reinterpret_cast<uintptr_t>(&g_tQ) | 1u);
    g_tQ.bPoolByInit = g_tQ.pPool != nullptr;
    return g_tQ.bPoolByInit ? TRUE : FALSE;
}

BOOL TimerPoolDestroy(void)
{
    CGuard g;
    if (!g_tQ.bPoolByInit || g_tQ.m_eTimerState.load() != TIMERMODULE_STOPPED) {
        return FALSE;
    }
    BOOL bOk = StackDestroy(g_tQ.pPool);
    StackDelete(g_tQ.pPool);
    g_tQ.pPool = nullptr;
    g_tQ.bPoolByInit = false;
    return bOk;
}

u32 TimerIndexCount(void)
{
    CGuard g;
    return g_tQ.dwIdxCount;
}
#endif

u32 TimerFreeBlocks(void)
{
    CGuard g;
    return g_tQ.pPool != nullptr ? static_cast<u32>(g_tQ.pPool->m_dwStackAvailbleBlkNum) : 0;
}

u32 TimerLoopCount(void)
{
    CGuard g;
    return g_tQ.dwLoops;
}
