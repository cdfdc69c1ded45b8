// The bounded doubly linked list. Its operations take no lock: users guard
// a shared list, with its hLock or a lock of their own.
#include "appbaselog.h"
#include "applistint.h"
#include "applockint.h"
#include "appmemblock.h"

// A dwMaxSize of 0 means no limit. The list record, its optional lock and later its nodes all come
// from hMemPool, so that pool must outlive the list. On failure the handle is left null.
uint32_t AppDoubleListCreate(HAppMemPool hMemPool, uint32_t dwMaxSize, int32_t bLock, HAppDoubleList *phDoubleList)
{
    if (phDoubleList == nullptr) {
        return APP_ERR_INVALID;
    }
    *phDoubleList = nullptr;
    TAppDoubleList *ptList = static_cast<TAppDoubleList *>(APP_MALLOC(hMemPool, sizeof(TAppDoubleList)));
    if (ptList == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolMalloc failed\n", __func__);
        return APP_ERR_NO_MEMORY;
    }
    ptList->ptHead = nullptr;
    ptList->ptTail = nullptr;
    ptList->hLock = nullptr;
    ptList->hMemPool = hMemPool;
    ptList->dwSize = 0;
    ptList->dwMaxSize = dwMaxSize;
    // Only the value 1 makes a lock; any other leaves hLock null, which AppLockEnter and
    // AppLockLeave skip. The lock is a semaphore with one free place, so a thread that holds it
    // and takes it again waits for itself.
    if (bLock == 1) {
        uint32_t dwRet = AppLockCreate(hMemPool, 1, 1, 0, &ptList->hLock);
        if (dwRet != APP_OK) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppLockCreate failed %d\n", __func__, static_cast<int>(dwRet));
            APP_FREE(ptList);
            return dwRet;
        }
    }
    *phDoubleList = ptList;
    return APP_OK;
}

// Takes the node out without freeing it or touching its data. The node must belong to hList: a
// missing neighbour is read as an end of this list, and the size of this list is lowered. Removing
// the only node sets both head and tail to null.
void AppDoubleListUnlinkNode(HAppDoubleList hList, TAppDoubleNode *ptNode)
{
    if (ptNode->ptPrev != nullptr) {
        ptNode->ptPrev->ptNext = ptNode->ptNext;
    } else {
        hList->ptHead = ptNode->ptNext;
    }
    if (ptNode->ptNext != nullptr) {
        ptNode->ptNext->ptPrev = ptNode->ptPrev;
    } else {
        hList->ptTail = ptNode->ptPrev;
    }
    // The cleared links keep the node from pointing into a list it has left.
    ptNode->ptPrev = nullptr;
    ptNode->ptNext = nullptr;
    hList->dwSize--;
}

namespace {
// Links the node between two neighbours (either may be null: an end of the list).
void LinkBetween(HAppDoubleList hList, TAppDoubleNode *ptPrev, TAppDoubleNode *ptNode, TAppDoubleNode *ptNext)
{
    // The two neighbours must be adjacent, or the nodes between them would be lost. In an empty
    // list both are null, and the node becomes head and tail at once.
    ptNode->ptPrev = ptPrev;
    ptNode->ptNext = ptNext;
    if (ptPrev != nullptr) {
        ptPrev->ptNext = ptNode;
    } else {
        hList->ptHead = ptNode;
    }
    if (ptNext != nullptr) {
        ptNext->ptPrev = ptNode;
    } else {
        hList->ptTail = ptNode;
    }
    hList->dwSize++;
}

// Makes a node that is not yet linked: its ptPrev and ptNext are unset until LinkBetween fills
// them. szFunc names the public function in the log and the allocation trace.
TAppDoubleNode *NewNode(HAppDoubleList hList, void *pData, const char *szFunc)
{
    // With a limit of 2, a list that holds 2 nodes refuses the third; a limit of 0 skips the test.
    if (hList->dwMaxSize != 0 && hList->dwSize >= hList->dwMaxSize) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: List full. cur size: %lu max size: %lu\n", szFunc,
                static_cast<unsigned long>(hList->dwSize), static_cast<unsigned long>(hList->dwMaxSize));
        return nullptr;
    }
    TAppDoubleNode *ptNode =
        static_cast<TAppDoubleNode *>(AppMemPoolMallocEx(hList->hMemPool, sizeof(TAppDoubleNode), szFunc, __LINE__));
    if (ptNode == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolMalloc failed\n", szFunc);
        return nullptr;
    }
    ptNode->pData = pData;
    return ptNode;
}

// Serves both public inserts. A null target stands for the place outside the list: "after null"
// puts the node at the front, "before null" at the back. A full list gives APP_ERR_NO_MEMORY just
// like a failed allocation, and *pptNode is written only on success.
uint32_t Insert(HAppDoubleList hList, TAppDoubleNode *ptTarget, void *pData, TAppDoubleNode **pptNode, bool bAfter,
                const char *szFunc)
{
    if (hList == nullptr) {
        return APP_ERR_INVALID;
    }
    TAppDoubleNode *ptNode = NewNode(hList, pData, szFunc);
    if (ptNode == nullptr) {
        return APP_ERR_NO_MEMORY;
    }
    if (bAfter) {
        if (ptTarget == nullptr) {
            LinkBetween(hList, nullptr, ptNode, hList->ptHead);
        } else {
            LinkBetween(hList, ptTarget, ptNode, ptTarget->ptNext);
        }
    } else {
        if (ptTarget == nullptr) {
            LinkBetween(hList, hList->ptTail, ptNode, nullptr);
        } else {
            LinkBetween(hList, ptTarget->ptPrev, ptNode, ptTarget);
        }
    }
    if (pptNode != nullptr) {
        *pptNode = ptNode;
    }
    return APP_OK;
}
}  // namespace

// Allocates nothing and does not test dwMaxSize. The node must be out of any other list first,
// since its old links are overwritten.
void AppDoubleListAppendNode(HAppDoubleList hList, TAppDoubleNode *ptNode)
{
    LinkBetween(hList, hList->ptTail, ptNode, nullptr);
}

uint32_t AppDoubleListInsertAfter(HAppDoubleList hDoubleList, TAppDoubleNode *ptTarget, void *pData,
                                  TAppDoubleNode **pptNode)
{
    return Insert(hDoubleList, ptTarget, pData, pptNode, true, __func__);
}

uint32_t AppDoubleListInsertBefore(HAppDoubleList hDoubleList, TAppDoubleNode *ptTarget, void *pData,
                                   TAppDoubleNode **pptNode)
{
    return Insert(hDoubleList, ptTarget, pData, pptNode, false, __func__);
}

// Frees the node but not its data, which goes to the caller through ppData. With a null ppData the
// caller must already hold the data pointer, as the list forgets it. ptTarget must be a node of
// this list and is invalid afterwards.
uint32_t AppDoubleListRemove(HAppDoubleList hDoubleList, TAppDoubleNode *ptTarget, void **ppData)
{
    if (hDoubleList == nullptr || ptTarget == nullptr || hDoubleList->dwSize == 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: hDoubleList %p, ptTarget %p, hDoubleList->dwSize %d\n", __func__,
                static_cast<void *>(hDoubleList), static_cast<void *>(ptTarget),
                hDoubleList != nullptr ? static_cast<int>(hDoubleList->dwSize) : 0);
        return APP_ERR_INVALID;
    }
    AppDoubleListUnlinkNode(hDoubleList, ptTarget);
    // The data pointer is read here because the node is gone after the next step.
    if (ppData != nullptr) {
        *ppData = ptTarget->pData;
    }
    APP_FREE(ptTarget);
    return APP_OK;
}

// Hands the data of each node, from head to tail, to pfnFree together with pArg. With a null
// pfnFree only the nodes go and the data stays with its owners.
void AppDoubleListDestroy(HAppDoubleList hDoubleList, PFAppFree pfnFree, void *pArg)
{
    if (hDoubleList == nullptr) {
        return;
    }
    AppLockEnter(hDoubleList->hLock);  // kept: the lock goes with the list
    APP_LOG(APP_LOG_INF, "[AB INF] %s: ptHead %p, dwSize %d, dwMaxSize %d\n", __func__,
            static_cast<void *>(hDoubleList->ptHead), static_cast<int>(hDoubleList->dwSize),
            static_cast<int>(hDoubleList->dwMaxSize));
    while (hDoubleList->ptHead != nullptr) {
        TAppDoubleNode *ptNode = hDoubleList->ptHead;
        // The data pointer is saved and the node unlinked and freed before the callback runs, so
        // the callback works on data that the list no longer refers to.
        void *pData = ptNode->pData;
        AppDoubleListUnlinkNode(hDoubleList, ptNode);
        APP_FREE(ptNode);
        if (pfnFree != nullptr) {
            pfnFree(pData, pArg);
        }
    }
    AppLockDestroy(hDoubleList->hLock);
    APP_FREE(hDoubleList);
    APP_LOG(APP_LOG_INF, "[AB INF] %s: end.\n", __func__);
}
