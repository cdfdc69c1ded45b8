// The memory pool: power-of-two size classes whose returned blocks are kept
// for reuse while enough of the class is still in use.
//
// A class's free blocks sit in caches, one for each group of threads, each
// with its own light lock and its own line of the free count. A take from the
// thread's cache, and a keep that is certain without looking at the other
// caches (another block of the same cache is still in use, or another cache
// holds one), touch only that cache. A take from another cache locks that
// one. Everything else (no free block anywhere, a release, the trim, the
// show) takes the class lock and every cache's lock, and so sees the exact
// counts. The system's allocator is never called under a lock.
#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "core/ulxglobal.h"
#include "ulx/ulxbase.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"

struct alignas(64) TUlxMemCache {
    u32 dwLock;
    u32 dwHeld; // blocks taken through this cache and still in use
    u32 dwSlot; // its line of the free count
    TUlxMemBlkHead *pFreeList;
    TUlxMemStack *pStack;
};

namespace {
const u32 kMB = 1024u * 1024u;
const u32 kMaxBackoff = 64;
const u32 kWaitsBeforeYield = 64;

// A light lock, held for a few list operations only: a waiter spins, backing
// off so that the holder's cache lines are not fought over, and yields the
// processor when the holder has been preempted.
void LockTake(u32 *pdwLock)
{
    u32 dwBackoff = 1;
    while (__atomic_exchange_n(pdwLock, 1u, __ATOMIC_ACQUIRE) != 0) {
        u32 dwWaits = 0;
        do {
            for (u32 i = 0; i < dwBackoff; i++) {
                __builtin_ia32_pause();
            }
            if (dwBackoff < kMaxBackoff) {
                dwBackoff *= 2;
            }
            if (++dwWaits > kWaitsBeforeYield) {
                sched_yield();
                dwWaits = 0;
            }
        } while (__atomic_load_n(pdwLock, __ATOMIC_RELAXED) != 0);
    }
}

void LockGive(u32 *pdwLock) { __atomic_store_n(pdwLock, 0u, __ATOMIC_RELEASE); }

// A class that keeps only part of its blocks decides every return on the
// exact counts anyway, so its threads share one cache, whose lock is then
// all the locks there are.
inline bool OneCache(const TUlxMemStack *pStack)
{
    return pStack->dwFreeRatio < 100;
}

// The class lock and then every cache's, in a fixed order. A cache is made
// only under the class lock, so none appears while they are held.
void LockAll(TUlxMemStack *pStack)
{
    if (OneCache(pStack)) {
        if (pStack->apCache[0] != nullptr) {
            LockTake(&pStack->apCache[0]->dwLock);
        }
        return;
    }
    LockTake(&pStack->dwLock);
    for (TUlxMemCache *pCache : pStack->apCache) {
        if (pCache != nullptr) {
            LockTake(&pCache->dwLock);
        }
    }
}

void GiveAll(TUlxMemStack *pStack)
{
    if (OneCache(pStack)) {
        if (pStack->apCache[0] != nullptr) {
            LockGive(&pStack->apCache[0]->dwLock);
        }
        return;
    }
    for (int i = ULX_MEM_CACHES - 1; i >= 0; i--) {
        if (pStack->apCache[i] != nullptr) {
            LockGive(&pStack->apCache[i]->dwLock);
        }
    }
    LockGive(&pStack->dwLock);
}

// The free count under all locks.
u32 FreeTotal(const TUlxMemStack *pStack)
{
    return OneCache(pStack) ? pStack->m_dwStackAvailbleBlkNum.atLine[0].dwCount
                            : static_cast<u32>(pStack->m_dwStackAvailbleBlkNum);
}

// Threads are spread over the cache slots.
std::atomic<u32> g_adwSlotUsers[ULX_MEM_CACHES];

// The slot is read on every take and return: a plain thread variable in the
// initial block of thread storage; the record that gives the slot back at
// thread exit is touched once.
__thread int t_nSlot __attribute__((tls_model("initial-exec"))) = -1;

struct TSlotRelease {
    int nSlot = -1;
    ~TSlotRelease()
    {
        if (nSlot >= 0) {
            g_adwSlotUsers[nSlot]--;
        }
    }
};
thread_local TSlotRelease t_tSlotRelease;

// A free slot if there is one (threads starting together must not all see
// the same one free), else the next in turn.
int PickSlot()
{
    static std::atomic<u32> s_dwNext{0};
    const u32 dwStart = s_dwNext++;
    int nSlot = static_cast<int>(dwStart % ULX_MEM_CACHES);
    for (u32 i = 0; i < ULX_MEM_CACHES; i++) {
        const int nTry = static_cast<int>((dwStart + i) % ULX_MEM_CACHES);
        u32 dwNone = 0;
        if (g_adwSlotUsers[nTry].compare_exchange_strong(dwNone, 1u)) {
            nSlot = nTry;
            break;
        }
        if (i + 1 == ULX_MEM_CACHES) {
            g_adwSlotUsers[nSlot]++;
        }
    }
    t_tSlotRelease.nSlot = nSlot;
    t_nSlot = nSlot;
    return nSlot;
}

inline int ThreadSlot()
{
    const int nSlot = t_nSlot;
    return nSlot >= 0 ? nSlot : PickSlot();
}

TUlxMemCache *OwnCache(TUlxMemStack *pStack)
{
    const int nSlot = OneCache(pStack) ? 0 : ThreadSlot();
    TUlxMemCache *pCache = __atomic_load_n(&pStack->apCache[nSlot], __ATOMIC_ACQUIRE);
    if (pCache != nullptr) {
        return pCache;
    }
    LockTake(&pStack->dwLock);
    pCache = pStack->apCache[nSlot];
    if (pCache == nullptr) {
        pCache = static_cast<TUlxMemCache *>(aligned_alloc(alignof(TUlxMemCache), sizeof(TUlxMemCache)));
        if (pCache != nullptr) {
            memset(pCache, 0, sizeof(*pCache));
            pCache->pStack = pStack;
            pCache->dwSlot = static_cast<u32>(nSlot);
            __atomic_store_n(&pStack->apCache[nSlot], pCache, __ATOMIC_RELEASE);
        }
    }
    LockGive(&pStack->dwLock);
    return pCache;
}

// Under the cache's lock (or all locks): only its own line changes.
u32 FreeIn(const TUlxMemStack *pStack, const TUlxMemCache *pCache)
{
    return __atomic_load_n(&pStack->m_dwStackAvailbleBlkNum.atLine[pCache->dwSlot].dwCount, __ATOMIC_RELAXED);
}

void FreeInAdd(TUlxMemStack *pStack, const TUlxMemCache *pCache, int n)
{
    u32 *pdw = &pStack->m_dwStackAvailbleBlkNum.atLine[pCache->dwSlot].dwCount;
    __atomic_store_n(pdw, *pdw + static_cast<u32>(n), __ATOMIC_RELAXED);
}

// Under the cache's lock (or all locks).
void CachePush(TUlxMemStack *pStack, TUlxMemCache *pCache, TUlxMemBlkHead *pBlk)
{
    pBlk->dwFree = 1;
    pBlk->pCache = pCache;
    pBlk->pNext = pCache->pFreeList;
    pCache->pFreeList = pBlk;
    FreeInAdd(pStack, pCache, 1);
}

TUlxMemBlkHead *CachePop(TUlxMemStack *pStack, TUlxMemCache *pCache)
{
    TUlxMemBlkHead *pBlk = pCache->pFreeList;
    if (pBlk != nullptr) {
        pCache->pFreeList = pBlk->pNext;
        FreeInAdd(pStack, pCache, -1);
    }
    return pBlk;
}

// The holding count serves only the certain keeps of classes with many caches.
void HeldUp(TUlxMemStack *pStack, TUlxMemCache *pCache)
{
    if (pCache->dwHeld++ == 0 && !OneCache(pStack)) {
        __atomic_fetch_add(&pStack->dwHolding, 1u, __ATOMIC_RELAXED);
    }
}

void HeldDown(TUlxMemStack *pStack, TUlxMemCache *pCache)
{
    if (pCache->dwHeld > 0 && --pCache->dwHeld == 0 && !OneCache(pStack)) {
        __atomic_fetch_sub(&pStack->dwHolding, 1u, __ATOMIC_RELAXED);
    }
}

// Whether the keep-or-release rule keeps a block of this cache whatever the
// other caches hold; if so the block is counted out of the cache's use.
// Under the cache's lock: its blocks in use cannot come back meanwhile, and
// another cache leaves the holding count only by the same exchange.
bool KeepIsCertain(TUlxMemStack *pStack, TUlxMemCache *pCache)
{
    // From 100 on a block is kept while another block of the class is in
    // use (and then the class is not idle, so nothing is trimmed).
    if (pStack->dwFreeRatio < 100 || pCache->dwHeld == 0) {
        return false;
    }
    if (pCache->dwHeld >= 2) {
        pCache->dwHeld--;
        return true;
    }
    u32 dwHolding = __atomic_load_n(&pStack->dwHolding, __ATOMIC_RELAXED);
    while (dwHolding >= 2) {
        if (__atomic_compare_exchange_n(&pStack->dwHolding, &dwHolding, dwHolding - 1, true, __ATOMIC_RELAXED,
                                        __ATOMIC_RELAXED)) {
            pCache->dwHeld = 0;
            return true;
        }
    }
    return false;
}

inline TUlxMemBlkHead *HeadOf(void *p)
{
    return reinterpret_cast<TUlxMemBlkHead *>(static_cast<char *>(p) - sizeof(TUlxMemBlkHead));
}

bool OfClass(const TUlxMemStack *pStack, const TUlxMemCache *pCache)
{
    return pCache != nullptr && pCache->pStack == pStack;
}

// The table of a class's blocks: a block is added when it is made and
// removed, the last one taking its place, when it is released.
void TableAdd(TUlxMemStack *pStack, TUlxMemBlkHead *pBlk)
{
    pBlk->dwSlot = pStack->m_dwdStackTotalBlkNum;
    pStack->ppBlocks[pBlk->dwSlot] = pBlk;
    pStack->m_dwdStackTotalBlkNum++;
}

void TableRemove(TUlxMemStack *pStack, TUlxMemBlkHead *pBlk)
{
    const u32 dwTotal = pStack->m_dwdStackTotalBlkNum;
    // Only a block returned to a class with no blocks (after it was destroyed) is not in the table.
    if (pBlk->dwSlot < dwTotal && pStack->ppBlocks[pBlk->dwSlot] == pBlk) {
        TUlxMemBlkHead *pLast = pStack->ppBlocks[dwTotal - 1];
        pStack->ppBlocks[pBlk->dwSlot] = pLast;
        pLast->dwSlot = pBlk->dwSlot;
    }
    pStack->m_dwdStackTotalBlkNum--;
}

// A free block of any cache, the given one first; under all locks.
TUlxMemBlkHead *PopAnyFree(TUlxMemStack *pStack, TUlxMemCache *pFirst)
{
    TUlxMemBlkHead *pBlk = pFirst != nullptr ? CachePop(pStack, pFirst) : nullptr;
    const int nCaches = OneCache(pStack) ? 1 : ULX_MEM_CACHES;
    for (int i = 0; i < nCaches && pBlk == nullptr; i++) {
        if (pStack->apCache[i] != nullptr) {
            pBlk = CachePop(pStack, pStack->apCache[i]);
        }
    }
    return pBlk;
}

// A free block of the cache that looks richest, taken under that cache's
// lock alone; null when every other cache looks empty. Taking from where
// most are kept leaves the other threads' own spare blocks alone.
TUlxMemBlkHead *Steal(TUlxMemStack *pStack, TUlxMemCache *pOwn)
{
    for (;;) {
        TUlxMemCache *pRichest = nullptr;
        u32 dwMost = 0;
        for (int i = 0; i < ULX_MEM_CACHES; i++) {
            TUlxMemCache *pFrom = __atomic_load_n(&pStack->apCache[i], __ATOMIC_ACQUIRE);
            if (pFrom != nullptr && pFrom != pOwn) {
                const u32 dwNum = FreeIn(pStack, pFrom);
                if (dwNum > dwMost) {
                    dwMost = dwNum;
                    pRichest = pFrom;
                }
            }
        }
        if (pRichest == nullptr) {
            return nullptr;
        }
        LockTake(&pRichest->dwLock);
        TUlxMemBlkHead *pBlk = CachePop(pStack, pRichest);
        LockGive(&pRichest->dwLock);
        if (pBlk != nullptr) {
            return pBlk;
        }
    }
}

// Under all locks: takes free blocks until one is left in an idle class; they
// are chained on *ppRelease for the caller to free once the locks are given.
void TrimIdle(TUlxMemStack *pStack, TUlxMemBlkHead **ppRelease)
{
    if (FreeTotal(pStack) != pStack->m_dwdStackTotalBlkNum) {
        return;
    }
    while (pStack->m_dwdStackTotalBlkNum > 1) {
        TUlxMemBlkHead *pBlk = PopAnyFree(pStack, nullptr);
        if (pBlk == nullptr) {
            break;
        }
        TableRemove(pStack, pBlk);
        pBlk->pNext = *ppRelease;
        *ppRelease = pBlk;
    }
}

void FreeChain(TUlxMemBlkHead *pBlk)
{
    while (pBlk != nullptr) {
        TUlxMemBlkHead *pNext = pBlk->pNext;
        free(pBlk);
        pBlk = pNext;
    }
}

void *HandOut(TUlxMemStack *pStack, TUlxMemCache *pCache, TUlxMemBlkHead *pBlk)
{
    pBlk->dwFree = 0;
    pBlk->pNext = nullptr;
    pBlk->pCache = pCache;
    HeldUp(pStack, pCache);
    return pBlk->pData;
}

// A take when the thread's cache has no free block: another cache's free
// block, or a new one. The system's allocator is called without the locks
// (for the block, and for a larger table when the class grows); a block that
// comes free meanwhile is taken instead, as if the call had come a moment later.
void *AllocSlow(TUlxMemStack *pStack, TUlxMemCache *pOwn)
{
    // Every cache looked empty: most likely a new block is needed, so it is
    // made before the locks are taken rather than after a first look.
    TUlxMemBlkHead *pNew = static_cast<TUlxMemBlkHead *>(malloc(sizeof(TUlxMemBlkHead) + pStack->m_dwStackMemBlkSize));
    TUlxMemBlkHead **ppTable = nullptr;
    u32 dwTableRoom = 0;
    for (;;) {
        LockAll(pStack);
        TUlxMemBlkHead *pBlk = PopAnyFree(pStack, pOwn);
        if (pBlk == nullptr && pNew != nullptr &&
            (pStack->m_dwdStackTotalBlkNum < pStack->dwBlockRoom || dwTableRoom > pStack->m_dwdStackTotalBlkNum)) {
            if (pStack->m_dwdStackTotalBlkNum >= pStack->dwBlockRoom) {
                if (pStack->m_dwdStackTotalBlkNum > 0) {
                    memcpy(ppTable, pStack->ppBlocks, sizeof(*ppTable) * pStack->m_dwdStackTotalBlkNum);
                }
                TUlxMemBlkHead **ppOld = pStack->ppBlocks;
                pStack->ppBlocks = ppTable;
                pStack->dwBlockRoom = dwTableRoom;
                ppTable = ppOld;
            }
            pBlk = pNew;
            pNew = nullptr;
            pBlk->dwMark = pStack->dwMark;
            pBlk->pOwner = pStack;
            pBlk->pData = pBlk + 1;
            TableAdd(pStack, pBlk);
        }
        if (pBlk != nullptr) {
            void *p = HandOut(pStack, pOwn, pBlk);
            GiveAll(pStack);
            free(pNew);
            free(ppTable);
            return p;
        }
        const u32 dwTotal = pStack->m_dwdStackTotalBlkNum;
        const bool bTableFull = dwTotal >= pStack->dwBlockRoom;
        GiveAll(pStack);
        if (pNew == nullptr) {
            pNew = static_cast<TUlxMemBlkHead *>(malloc(sizeof(TUlxMemBlkHead) + pStack->m_dwStackMemBlkSize));
        }
        if (pNew != nullptr && bTableFull && dwTableRoom <= dwTotal) {
            free(ppTable);
            dwTableRoom = dwTotal < 8 ? 16 : dwTotal * 2;
            ppTable = static_cast<TUlxMemBlkHead **>(malloc(sizeof(*ppTable) * dwTableRoom));
            if (ppTable == nullptr) {
                free(pNew);
                pNew = nullptr;
            }
        }
        if (pNew == nullptr) {
            printf("malloc size:%u failed,errno:%d\n", pStack->m_dwStackMemBlkSize, errno);
            return nullptr;
        }
    }
}

// A return decided on the exact counts, under all locks.
void ReturnSlow(TUlxMemStack *pStack, TUlxMemBlkHead *pBlk)
{
    // A block is kept in the cache it was taken through; only a block of no
    // cache of this class needs the returning thread's own.
    TUlxMemCache *pOwn = OfClass(pStack, pBlk->pCache) ? nullptr : OwnCache(pStack);
    TUlxMemBlkHead *pRelease = nullptr;
    LockAll(pStack);
    if (pBlk->dwFree == 1) {
        GiveAll(pStack);
        return;
    }
    TUlxMemCache *pKeeper = pOwn;
    if (OfClass(pStack, pBlk->pCache)) {
        pKeeper = pBlk->pCache;
        HeldDown(pStack, pKeeper);
    }
    const u32 dwTotal = pStack->m_dwdStackTotalBlkNum;
    if (dwTotal == 0 ||
        (static_cast<u64>(FreeTotal(pStack)) + 1) * 100 / dwTotal < pStack->dwFreeRatio) {
        if (pKeeper != nullptr) {
            CachePush(pStack, pKeeper, pBlk);
        }
    } else {
        TableRemove(pStack, pBlk);
        pBlk->pNext = nullptr;
        pRelease = pBlk;
    }
    TrimIdle(pStack, &pRelease);
    GiveAll(pStack);
    FreeChain(pRelease);
}
}  // namespace

TUlxMemStack *StackCreate(u32 dwBlkSize, uintptr_t dwMark)
{
    const size_t nSize = (sizeof(TUlxMemStack) + 63) / 64 * 64;
    TUlxMemStack *pStack = static_cast<TUlxMemStack *>(aligned_alloc(64, nSize));
    if (pStack == nullptr) {
        return nullptr;
    }
    memset(pStack, 0, nSize);
    pStack->m_dwStackMemBlkSize = dwBlkSize;
    pStack->dwMark = dwMark;
    pStack->dwFreeRatio = 1;
    return pStack;
}

BOOL StackDestroy(TUlxMemStack *pStack)
{
    if (pStack == nullptr) {
        return FALSE;
    }
    LockAll(pStack);
    for (TUlxMemCache *pCache : pStack->apCache) {
        while (pCache != nullptr && pCache->pFreeList != nullptr) {
            if (pCache->pFreeList->dwMark != pStack->dwMark) {
                printf("error Mark in %d size buff,still %d not free\n", static_cast<int>(pStack->m_dwStackMemBlkSize),
                       static_cast<int>(pStack->m_dwdStackTotalBlkNum));
                GiveAll(pStack);
                return FALSE;
            }
            TUlxMemBlkHead *pBlk = CachePop(pStack, pCache);
            TableRemove(pStack, pBlk);
            free(pBlk);
        }
    }
    // What is left in the table is in use; it is released as well.
    while (pStack->m_dwdStackTotalBlkNum > 0) {
        TUlxMemBlkHead *pBlk = pStack->ppBlocks[pStack->m_dwdStackTotalBlkNum - 1];
        if (pBlk->dwMark != pStack->dwMark) {
            printf("[ulxMem]error magic \n");
            break;
        }
        pStack->m_dwdStackTotalBlkNum--;
        free(pBlk);
    }
    if (pStack->m_dwdStackTotalBlkNum != 0) {
        printf("maybe this still have %d blk size :%x not return\n", static_cast<int>(pStack->m_dwdStackTotalBlkNum),
               pStack->m_dwStackMemBlkSize);
    } else {
        for (TUlxMemCache *pCache : pStack->apCache) {
            if (pCache != nullptr) {
                pCache->dwHeld = 0;
            }
        }
        pStack->dwHolding = 0;
    }
    GiveAll(pStack);
    return TRUE;
}

void StackDelete(TUlxMemStack *pStack)
{
    if (pStack == nullptr) {
        return;
    }
    memset(&pStack->m_dwStackAvailbleBlkNum, 0, sizeof(pStack->m_dwStackAvailbleBlkNum));
    pStack->m_dwdStackTotalBlkNum = 0;
    for (TUlxMemCache *pCache : pStack->apCache) {
        free(pCache);
    }
    free(pStack->ppBlocks);
    free(pStack);
}

void *StackAlloc(TUlxMemStack *pStack)
{
    if (pStack == nullptr) {
        return nullptr;
    }
    TUlxMemCache *pCache = OwnCache(pStack);
    if (pCache == nullptr) {
        printf("malloc size:%u failed,errno:%d\n", pStack->m_dwStackMemBlkSize, errno);
        return nullptr;
    }
    LockTake(&pCache->dwLock);
    TUlxMemBlkHead *pBlk = CachePop(pStack, pCache);
    if (pBlk != nullptr) {
        void *p = HandOut(pStack, pCache, pBlk);
        LockGive(&pCache->dwLock);
        return p;
    }
    LockGive(&pCache->dwLock);
    // Only when every cache looks empty are the exact counts needed.
    pBlk = OneCache(pStack) ? nullptr : Steal(pStack, pCache);
    if (pBlk != nullptr) {
        // Meanwhile the block is neither free nor counted in a cache's use:
        // the certain keeps only count fewer blocks in use.
        LockTake(&pCache->dwLock);
        void *p = HandOut(pStack, pCache, pBlk);
        LockGive(&pCache->dwLock);
        return p;
    }
    return AllocSlow(pStack, pCache);
}

void StackReturn(TUlxMemStack *pStack, void *p)
{
    if (pStack == nullptr || p == nullptr) {
        return;
    }
    TUlxMemBlkHead *pBlk = HeadOf(p);
    if (pBlk->dwMark != pStack->dwMark) {
        printf("StackReturn flag %x is not %x\n", static_cast<unsigned>(pBlk->dwMark),
               static_cast<unsigned>(pStack->dwMark));
        return;
    }
    TUlxMemCache *pCache = pBlk->pCache;
    if (!OneCache(pStack) && OfClass(pStack, pCache)) {
        LockTake(&pCache->dwLock);
        if (pBlk->dwFree == 1) {
            LockGive(&pCache->dwLock);
            return;
        }
        if (KeepIsCertain(pStack, pCache)) {
            CachePush(pStack, pCache, pBlk);
            LockGive(&pCache->dwLock);
            return;
        }
        LockGive(&pCache->dwLock);
    }
    ReturnSlow(pStack, pBlk);
}

BOOL MemPoolPrepare(TUlxMemPool *pPool)
{
    if (pPool == nullptr) {
        return FALSE;
    }
    memset(pPool, 0, sizeof(*pPool));
    pPool->dwFreeRatio = 100;
    pPool->dwLargeStepMB = 0;
    return UlxSemBCreate(&pPool->hSem);
}

namespace {
void DestroyClasses(TUlxMemPool *pPool, int nUpTo)
{
    for (int i = 0; i < nUpTo; i++) {
        if (pPool->apStack[i] != nullptr) {
            StackDestroy(pPool->apStack[i]);
            StackDelete(pPool->apStack[i]);
            pPool->apStack[i] = nullptr;
        }
    }
}

BOOL AddClass(TUlxMemPool *pPool, int nIndex, u32 dwBlkSize)
{
    TUlxMemStack *pStack = StackCreate(dwBlkSize, reinterpret_cast<uintptr_t>(pPool));
    if (pStack == nullptr) {
        return FALSE;
    }
    pStack->dwFreeRatio = pPool->dwFreeRatio;
    pPool->apStack[nIndex] = pStack;
    return TRUE;
}
}  // namespace

BOOL MemPoolInit(TUlxMemPool *pPool, const TUlxMemPoolConf *pConf)
{
    if (pPool == nullptr) {
        return FALSE;
    }
    UlxSemTakeByTime(pPool->hSem);
    if (pPool->bInited) {
        UlxSemGive(pPool->hSem);
        return TRUE;
    }
    if (pConf != nullptr) {
        pPool->dwFreeRatio = pConf->dwFreeRatio;
        pPool->dwLargeStepMB = pConf->dwLargeStepMB;
    }
    int nMade = 0;
    BOOL bOk = TRUE;
    for (int i = 0; i < ULX_MEM_SMALL_CLASSES && bOk; i++, nMade++) {
        bOk = AddClass(pPool, i, ULX_MEM_MIN_BLOCK << i);
    }
    if (bOk && pPool->dwLargeStepMB > 0) {
        for (int i = 0; i < ULX_MEM_LARGE_CLASSES && bOk; i++, nMade++) {
            bOk = AddClass(pPool, ULX_MEM_SMALL_CLASSES + i,
                           ULX_MEM_MAX_SMALL_BLOCK + static_cast<u32>(i + 1) * pPool->dwLargeStepMB * kMB);
        }
    }
    if (!bOk) {
        DestroyClasses(pPool, nMade);
        UlxSemGive(pPool->hSem);
        return FALSE;
    }
    pPool->bInited = 1;
    UlxSemGive(pPool->hSem);
    return TRUE;
}

BOOL MemPoolDestroy(TUlxMemPool *pPool)
{
    if (pPool == nullptr) {
        return TRUE;
    }
    UlxSemTakeByTime(pPool->hSem);
    if (!pPool->bInited) {
        UlxSemGive(pPool->hSem);
        return TRUE;
    }
    int nFailed = 0;
    for (int i = 0; i < ULX_MEM_CLASS_NUM; i++) {
        TUlxMemStack *pStack = pPool->apStack[i];
        if (pStack == nullptr) {
            continue;
        }
        if (!StackDestroy(pStack)) {
            printf("the stack %d destroy fail\n", i);
            nFailed++;
        }
        StackDelete(pStack);
        pPool->apStack[i] = nullptr;
    }
    if (nFailed != 0) {
        printf("there is still %d stack undestroy\n", nFailed);
    }
    pPool->bInited = 0;
    UlxSemGive(pPool->hSem);
    return TRUE;
}

BOOL MemPoolCreate(TUlxMemPool **ppPool, const TUlxMemPoolConf *pConf)
{
    if (ppPool == nullptr) {
        printf("the arg is NULL\n");
        return FALSE;
    }
    TUlxMemPool *pPool = static_cast<TUlxMemPool *>(malloc(sizeof(TUlxMemPool)));
    if (pPool == nullptr || !MemPoolPrepare(pPool)) {
        free(pPool);
        *ppPool = nullptr;
        return FALSE;
    }
    if (!MemPoolInit(pPool, pConf)) {
        UlxSemDelete(pPool->hSem);
        free(pPool);
        *ppPool = nullptr;
        return FALSE;
    }
    *ppPool = pPool;
    return TRUE;
}

BOOL MemPoolDelete(TUlxMemPool *pPool)
{
    if (pPool == nullptr) {
        return FALSE;
    }
    MemPoolDestroy(pPool);
    UlxSemDelete(pPool->hSem);
    free(pPool);
    return TRUE;
}

int UlxPoolClassIndex(const TUlxMemPool *pPool, u32 dwSize)
{
    if (pPool == nullptr || dwSize == 0) {
        return -1;
    }
    if (dwSize <= ULX_MEM_MAX_SMALL_BLOCK) {
        if (dwSize <= ULX_MEM_MIN_BLOCK) {
            return 0;
        }
        // Index of the smallest power of two >= size, counted from 64.
        return (32 - __builtin_clz(dwSize - 1)) - 6;
    }
    if (pPool->dwLargeStepMB == 0) {
        return -1;
    }
    u64 qwIndex = (static_cast<u64>(dwSize) - ULX_MEM_MAX_SMALL_BLOCK - 1) / (static_cast<u64>(pPool->dwLargeStepMB) * kMB);
    if (qwIndex >= ULX_MEM_LARGE_CLASSES) {
        return -1;
    }
    return ULX_MEM_SMALL_CLASSES + static_cast<int>(qwIndex);
}

void *UlxPoolAlloc(TUlxMemPool *pPool, u32 dwSize)
{
    if (pPool == nullptr) {
        return nullptr;
    }
    if (dwSize == 0) {
        printf("UlxAlloc--error arg\n");
        return nullptr;
    }
    int nIndex = UlxPoolClassIndex(pPool, dwSize);
    if (nIndex < 0) {
        if (dwSize > ULX_MEM_MAX_SMALL_BLOCK && pPool->dwLargeStepMB > 0) {
            if (IsUlxInitd()) {
                UlxPrintf(TRUE, FALSE, "UlxAllocMem -- arg %u,is too large ,out of mem\n", dwSize);
            } else {
                printf("UlxAllocMem -- arg %u is too large ,out of mem\n", dwSize);
            }
        }
        return nullptr;
    }
    return StackAlloc(pPool->apStack[nIndex]);
}

void *UlxAllocMem(u32 dwSize)
{
    if (!g_tUlx.tMemPool.bInited) {
        return nullptr;
    }
    return UlxPoolAlloc(&g_tUlx.tMemPool, dwSize);
}

void UlxFreeMem(void *p)
{
    if (p == nullptr) {
        printf("this arg is NULL\n");
        return;
    }
    StackReturn(HeadOf(p)->pOwner, p);
}

void UlxMemShow(void)
{
    static const char *kRule = "\n=======================================================\n";
    printf("%s", kRule);
    for (int i = 0; i < ULX_MEM_CLASS_NUM; i++) {
        TUlxMemStack *pStack = g_tUlx.tMemPool.apStack[i];
        if (pStack == nullptr) {
            continue;
        }
        LockAll(pStack);
        printf("\nm_dwStackMemBlkSize :%x\t,m_dwStackAvailbleBlkNum :%u\t,m_dwdStackTotalBlkNum :%u\t\n",
               pStack->m_dwStackMemBlkSize, static_cast<u32>(pStack->m_dwStackAvailbleBlkNum),
               pStack->m_dwdStackTotalBlkNum);
        GiveAll(pStack);
    }
    printf("%s", kRule);
    fflush(stdout);
}
