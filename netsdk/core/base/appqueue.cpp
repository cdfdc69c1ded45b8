// The priority queue with a counting semaphore for its readers. The count
// follows every entry, forced ones included, so no entry waits unseen.
#include "appbaselog.h"
#include "applist.h"
#include "applockint.h"
#include "appmemblock.h"

namespace {
// Above any size a queue can reach: the count is never capped below the real number of entries.
const uint32_t kCountMax = 0xFFFFFFFFu;

// Behind every node of greater or equal priority, in front of the first lower one.
void Link(HAppQueue hQueue, TAppQueueNode *ptNode)
{
    ptNode->ptNext = nullptr;
    if (hQueue->ptHead == nullptr) {
        hQueue->ptHead = ptNode;
        hQueue->ptTail = ptNode;
    } else if (hQueue->ptTail->nPriority >= ptNode->nPriority) {
        // Testing the tail first makes the common case, equal priorities, an append without a
        // walk, and keeps equal entries in order of arrival.
        hQueue->ptTail->ptNext = ptNode;
        hQueue->ptTail = ptNode;
    } else if (hQueue->ptHead->nPriority < ptNode->nPriority) {
        // Strictly lower is required; a head of equal priority has to stay in front.
        ptNode->ptNext = hQueue->ptHead;
        hQueue->ptHead = ptNode;
    } else {
        TAppQueueNode *ptPrev = hQueue->ptHead;
        // Stops at the last node whose priority is not below the new one. Adding 5 to 9, 5, 5, 1
        // puts it behind the second 5. The tail stays as it is, because the first test showed it
        // to be lower than the new node.
        while (ptPrev->ptNext != nullptr && ptPrev->ptNext->nPriority >= ptNode->nPriority) {
            ptPrev = ptPrev->ptNext;
        }
        ptNode->ptNext = ptPrev->ptNext;
        ptPrev->ptNext = ptNode;
    }
}
}  // namespace

uint32_t AppQueueCreate(HAppMemPool hMemPool, uint32_t dwMaxSize, int32_t bLock, HAppQueue *phQueue)
{
    if (phQueue == nullptr) {
        return APP_ERR_INVALID;
    }
    *phQueue = nullptr;
    // Zero selects the default limit, not an unlimited queue.
    if (dwMaxSize == 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: change dwMaxSize(%lu) ==> %lu\n", __func__, 0ul,
                static_cast<unsigned long>(APP_QUEUE_DEFAULT_MAX));
        dwMaxSize = APP_QUEUE_DEFAULT_MAX;
    }
    TAppQueue *ptQueue = static_cast<TAppQueue *>(APP_MALLOC(hMemPool, sizeof(TAppQueue)));
    if (ptQueue == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolMalloc failed\n", __func__);
        return APP_ERR_NO_MEMORY;
    }
    *ptQueue = TAppQueue{nullptr, nullptr, nullptr, nullptr, hMemPool, 0, dwMaxSize, 0};
    uint32_t dwRet = APP_OK;
    if (bLock == 1) {
        dwRet = AppLockCreate(hMemPool, 1, 1, 0, &ptQueue->hLock);
    }
    if (dwRet == APP_OK) {
        // Made even when bLock is not 1, since AppQueueOut waits on it in either case.
        dwRet = AppLockCreate(hMemPool, kCountMax, 0, 0, &ptQueue->hCountSem);
    }
    if (dwRet != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppLockCreate failed %d\n", __func__, static_cast<int>(dwRet));
        // The semaphore is made last, so a failure leaves at most the lock to undo. hLock was set
        // to null above and is still null if no lock was made.
        AppLockDestroy(ptQueue->hLock);
        APP_FREE(ptQueue);
        return dwRet;
    }
    *phQueue = ptQueue;
    return APP_OK;
}

// The queue stores the pointer pData, not a copy of what it points to. On an error nothing was
// stored and the data remains with the caller. bForce lifts the size limit alone; a failed node
// allocation still refuses the entry.
uint32_t _AppQueueIn(HAppQueue hQueue, void *pData, int32_t nPriority, int32_t bForce)
{
    if (hQueue == nullptr) {
        return APP_ERR_INVALID;
    }
    AppLockEnter(hQueue->hLock);
    // With dwMaxSize 2 and two entries a third is refused, while a forced one goes in and makes
    // dwSize 3.
    if (hQueue->dwMaxSize > 0 && !bForce && hQueue->dwSize >= hQueue->dwMaxSize) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Queue full. cur size: %lu max size: %lu\n", __func__,
                static_cast<unsigned long>(hQueue->dwSize), static_cast<unsigned long>(hQueue->dwMaxSize));
        AppLockLeave(hQueue->hLock);
        return APP_ERR_NO_MEMORY;
    }
    TAppQueueNode *ptNode = static_cast<TAppQueueNode *>(APP_MALLOC(hQueue->hMemPool, sizeof(TAppQueueNode)));
    if (ptNode == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolMalloc failed\n", __func__);
        AppLockLeave(hQueue->hLock);
        return APP_ERR_NO_MEMORY;
    }
    ptNode->pData = pData;
    ptNode->nPriority = nPriority;
    Link(hQueue, ptNode);
    hQueue->dwSize++;
    // The highest fill so far; taking entries out does not lower it.
    if (hQueue->dwSize > hQueue->dwTop) {
        hQueue->dwTop = hQueue->dwSize;
    }
    AppLockLeave(hQueue->hLock);
    // Given after the node is linked, so a woken reader finds it, and after the lock is left, so
    // that reader does not run straight into it.
    AppLockGive(hQueue->hCountSem);
    return APP_OK;
}

uint32_t AppQueueIn(HAppQueue hQueue, void *pData, int32_t nPriority)
{
    return _AppQueueIn(hQueue, pData, nPriority, 0);
}

uint32_t AppQueueOut(HAppQueue hQueue, uint32_t dwTimeoutMs, void **ppData)
{
    if (hQueue == nullptr || hQueue->hCountSem == nullptr) {
        return APP_ERR_INVALID;
    }
    // Waits before taking the queue's lock; waiting inside it would shut out the writer that is to
    // end the wait. A timeout or error is passed on with the queue untouched.
    uint32_t dwRet = AppLockTakeByTime(hQueue->hCountSem, dwTimeoutMs);
    if (dwRet != APP_OK) {
        return dwRet;
    }
    AppLockEnter(hQueue->hLock);
    // Not tested for null: each count taken from the semaphore stands for one linked entry.
    TAppQueueNode *ptNode = hQueue->ptHead;
    hQueue->ptHead = ptNode->ptNext;
    // Keeps the tail from pointing to the node that is released below.
    if (hQueue->ptHead == nullptr) {
        hQueue->ptTail = nullptr;
    }
    hQueue->dwSize--;
    AppLockLeave(hQueue->hLock);
    if (ppData != nullptr) {
        *ppData = ptNode->pData;
    }
    // The node is already unlinked, so its release needs no queue lock. The data now belongs to
    // the caller; with a null ppData its pointer is dropped.
    APP_FREE(ptNode);
    return APP_OK;
}

int32_t AppQueueGetSize(HAppQueue hQueue)
{
    // -1 sets a null queue apart from an empty one, which gives 0.
    if (hQueue == nullptr) {
        return -1;
    }
    AppLockEnter(hQueue->hLock);
    int32_t nSize = static_cast<int32_t>(hQueue->dwSize);
    AppLockLeave(hQueue->hLock);
    return nSize;
}

// Entries still waiting go to pfnFree in queue order; without pfnFree their data is left alone and
// just the nodes are released. No reader or writer may use the queue from here on.
void AppQueueDestroy(HAppQueue hQueue, PFAppFree pfnFree, void *pArg)
{
    if (hQueue == nullptr) {
        return;
    }
    AppLockEnter(hQueue->hLock);  // kept: the lock goes with the queue
    while (hQueue->ptHead != nullptr) {
        TAppQueueNode *ptNode = hQueue->ptHead;
        hQueue->ptHead = ptNode->ptNext;
        if (pfnFree != nullptr) {
            pfnFree(ptNode->pData, pArg);
        }
        APP_FREE(ptNode);
    }
    AppLockDestroy(hQueue->hCountSem);
    AppLockDestroy(hQueue->hLock);
    APP_FREE(hQueue);
}
