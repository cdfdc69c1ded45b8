// The memory pool: power-of-two size classes whose returned blocks are kept
// for reuse while enough of the class is still in use. Each class has one
// light lock, and the system's allocator is never called while it is held.
#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/ulxglobal.h"
#include "ulx/ulxbase.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"

namespace {
const u32 kMB = 1024u * 1024u;
const u32 kMaxBackoff = 64;
const u32 kWaitsBeforeYield = 64;

// The class lock. It is held for a few list operations only, so a waiter
// spins, backing off so that the holder's cache lines are not fought over,
// and yields the processor when the holder has been preempted.
class CClassLock {
public:
    static void Take(TUlxMemStack *pStack)
    {
        u32 dwBackoff = 1;
        while (__atomic_exchange_n(&pStack->dwLock, 1u, __ATOMIC_ACQUIRE) != 0) {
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
            } while (__atomic_load_n(&pStack->dwLock, __ATOMIC_RELAXED) != 0);
        }
    }
    static void Give(TUlxMemStack *pStack) { __atomic_store_n(&pStack->dwLock, 0u, __ATOMIC_RELEASE); }
};

inline TUlxMemBlkHead *HeadOf(void *p)
{
    return reinterpret_cast<TUlxMemBlkHead *>(static_cast<char *>(p) - sizeof(TUlxMemBlkHead));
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

// Takes blocks off the free list until one is left in an idle class; they
// are chained on *ppRelease for the caller to free once the lock is given.
void TrimIdle(TUlxMemStack *pStack, TUlxMemBlkHead **ppRelease)
{
    if (pStack->m_dwStackAvailbleBlkNum != pStack->m_dwdStackTotalBlkNum) {
        return;
    }
    while (pStack->pFreeList != nullptr && pStack->m_dwdStackTotalBlkNum > 1) {
        TUlxMemBlkHead *pBlk = pStack->pFreeList;
        pStack->pFreeList = pBlk->pNext;
        TableRemove(pStack, pBlk);
        pStack->m_dwStackAvailbleBlkNum--;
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
}  // namespace

TUlxMemStack *StackCreate(u32 dwBlkSize, uintptr_t dwMark)
{
    TUlxMemStack *pStack = static_cast<TUlxMemStack *>(calloc(1, sizeof(TUlxMemStack)));
    if (pStack == nullptr) {
        return nullptr;
    }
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
    CClassLock::Take(pStack);
    while (pStack->pFreeList != nullptr) {
        TUlxMemBlkHead *pBlk = pStack->pFreeList;
        if (pBlk->dwMark != pStack->dwMark) {
            printf("error Mark in %d size buff,still %d not free\n", static_cast<int>(pStack->m_dwStackMemBlkSize),
                   static_cast<int>(pStack->m_dwdStackTotalBlkNum));
            CClassLock::Give(pStack);
            return FALSE;
        }
        pStack->pFreeList = pBlk->pNext;
        TableRemove(pStack, pBlk);
        pStack->m_dwStackAvailbleBlkNum--;
        free(pBlk);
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
    }
    CClassLock::Give(pStack);
    return TRUE;
}

void StackDelete(TUlxMemStack *pStack)
{
    if (pStack == nullptr) {
        return;
    }
    pStack->m_dwStackAvailbleBlkNum = 0;
    pStack->m_dwdStackTotalBlkNum = 0;
    free(pStack->ppBlocks);
    free(pStack);
}

void *StackAlloc(TUlxMemStack *pStack)
{
    if (pStack == nullptr) {
        return nullptr;
    }
    // The system's allocator is called without the lock (for the block, and
    // for a larger table when the class grows); a block that comes free
    // meanwhile is taken instead, as if the call had come a moment later.
    TUlxMemBlkHead *pNew = nullptr;
    TUlxMemBlkHead **ppTable = nullptr;
    u32 dwTableRoom = 0;
    for (;;) {
        CClassLock::Take(pStack);
        TUlxMemBlkHead *pBlk = pStack->pFreeList;
        if (pBlk != nullptr) {
            pStack->pFreeList = pBlk->pNext;
            pStack->m_dwStackAvailbleBlkNum--;
        } else if (pNew != nullptr &&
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
            pBlk->dwFree = 0;
            pBlk->pNext = nullptr;
            pBlk->pPrev = nullptr;
            CClassLock::Give(pStack);
            free(pNew);
            free(ppTable);
            return pBlk->pData;
        }
        const u32 dwTotal = pStack->m_dwdStackTotalBlkNum;
        const bool bTableFull = dwTotal >= pStack->dwBlockRoom;
        CClassLock::Give(pStack);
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

void StackReturn(TUlxMemStack *pStack, void *p)
{
    if (pStack == nullptr || p == nullptr) {
        return;
    }
    TUlxMemBlkHead *pBlk = HeadOf(p);
    TUlxMemBlkHead *pRelease = nullptr;
    CClassLock::Take(pStack);
    if (pBlk->dwMark != pStack->dwMark) {
        CClassLock::Give(pStack);
        printf("StackReturn flag %x is not %x\n", static_cast<unsigned>(pBlk->dwMark),
               static_cast<unsigned>(pStack->dwMark));
        return;
    }
    if (pBlk->dwFree == 1) {
        CClassLock::Give(pStack);
        return;
    }
    const u32 dwTotal = pStack->m_dwdStackTotalBlkNum;
    if (dwTotal == 0 ||
        (static_cast<u64>(pStack->m_dwStackAvailbleBlkNum) + 1) * 100 / dwTotal < pStack->dwFreeRatio) {
        pBlk->dwFree = 1;
        pBlk->pNext = pStack->pFreeList;
        pStack->pFreeList = pBlk;
        pStack->m_dwStackAvailbleBlkNum++;
    } else {
        TableRemove(pStack, pBlk);
        pBlk->pNext = nullptr;
        pRelease = pBlk;
    }
    TrimIdle(pStack, &pRelease);
    CClassLock::Give(pStack);
    FreeChain(pRelease);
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
        CClassLock::Take(pStack);
        printf("\nm_dwStackMemBlkSize :%x\t,m_dwStackAvailbleBlkNum :%u\t,m_dwdStackTotalBlkNum :%u\t\n",
               pStack->m_dwStackMemBlkSize, pStack->m_dwStackAvailbleBlkNum, pStack->m_dwdStackTotalBlkNum);
        CClassLock::Give(pStack);
    }
    printf("%s", kRule);
    fflush(stdout);
}
