/*
 * Hands out memory in size classes that double from one to the next, and keeps returned blocks for
 * reuse. Each class has an on list of blocks in use and an off list of returned ones: _AppMalloc
 * takes from the off list first and otherwise from the heap, and _AppFree moves the block's node
 * back. Requests above the largest class, or without a pool, go straight to malloc and free. A
 * head in front of the caller's bytes carries the size and list node that the release needs. No
 * lock is taken here, so callers must serialise the calls on one pool.
 */
#include "appmemclass.h"

#include <stdlib.h>
#include <string.h>

#include "appbaselog.h"
#include "applistint.h"

namespace {
// Number of bits needed to write the value: 1 gives 1, 5 gives 3. Zero is handled apart because
// __builtin_clz is undefined for it.
uint32_t BitLength(uint32_t dw)
{
    return dw == 0 ? 0 : 32 - static_cast<uint32_t>(__builtin_clz(dw));
}

// Size of a whole block of class k, head included, so the caller's share is smaller by one
// TMemClassHead.
uint32_t ClassSize(uint32_t k)
{
    return APP_MEM_CLASS_MIN << k;
}

// Reverse of Behind. It holds only for a pointer that _AppMalloc returned; one into the middle of
// a block would give a false head.
TMemClassHead *HeadOf(void *pv)
{
    return reinterpret_cast<TMemClassHead *>(static_cast<char *>(pv) - sizeof(TMemClassHead));
}

void *Behind(TMemClassHead *ptHead)
{
    return ptHead + 1;
}

// dwBytes already includes the head, and the result is the head, not the caller's pointer. Only
// the two sizes are added here; _AppMalloc raises the count for all its paths.
void *LargeMalloc(TMemPool *ptMemPool, uint32_t dwBytes)
{
    APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: size %lu, use MP %p use malloc\n", "_AppMalloc",
            static_cast<unsigned long>(dwBytes), static_cast<void *>(ptMemPool));
    TMemClassHead *ptHead = static_cast<TMemClassHead *>(malloc(dwBytes));
    if (ptHead == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: malloc with size %lu failed\n", "_AppMalloc",
                static_cast<unsigned long>(dwBytes));
        return nullptr;
    }
    ptHead->dwBlockSize = dwBytes;
    // A null node marks the block as being on no list, which is how _AppFree knows to give it back
    // to the heap.
    ptHead->ptNode = nullptr;
    if (ptMemPool != nullptr) {
        ptMemPool->dwOnWorkSize += dwBytes;
        ptMemPool->dwTotalSize += dwBytes;
    }
    return ptHead;
}

// Callback for AppDoubleListDestroy. The list data is the head, which is also the start of the
// malloc block, so freeing it frees the caller's bytes too. pArg serves only the log.
void FreeBlockToHeap(void *pData, void *pArg)
{
    TMemClassHead *ptHead = static_cast<TMemClassHead *>(pData);
    APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: Size %lu, use MP %p block %p free\n", "_AppMemPoolDestroy",
            static_cast<unsigned long>(ptHead->dwBlockSize), pArg, pData);
    free(ptHead);
}

void LogCount(TMemPool *ptMemPool, const char *szFunc)
{
    APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: MP %p count=%lu, OnWorkSize=%lu TotalSize=%lu\n", szFunc,
            static_cast<void *>(ptMemPool), static_cast<unsigned long>(ptMemPool->dwOnWorkCount),
            static_cast<unsigned long>(ptMemPool->dwOnWorkSize), static_cast<unsigned long>(ptMemPool->dwTotalSize));
}
}  // namespace

// Gives the smallest class that holds dwBytes, head included. 32 bytes give 31 >> 5 = 0 and class
// 0; 33 give 1 and class 1; 64 still give 1; 65 give 2 and class 2. Taking 1 off first keeps an
// exact power of two in its own class. dwBytes must not be 0, as the subtraction would wrap. The
// shift has to agree with APP_MEM_CLASS_MIN.
uint32_t AppMemClassOf(uint32_t dwBytes)
{
    return BitLength((dwBytes - 1) >> 5);
}

// The lists are made with a null pool handle, so they do not draw on the pool they serve, and
// without limit or lock. *pptMemPool is written only on success.
uint32_t _AppMemPoolCreate(TMemPool **pptMemPool)
{
    TMemPool *ptMemPool = static_cast<TMemPool *>(malloc(sizeof(TMemPool)));
    if (ptMemPool == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: malloc for %d failed\n", __func__, static_cast<int>(sizeof(TMemPool)));
        return APP_ERR_FAILED;
    }
    // Lists not yet made must be null: if a creation fails, _AppMemPoolDestroy runs on the
    // half-built pool, and AppDoubleListDestroy skips null handles.
    memset(ptMemPool, 0, sizeof(*ptMemPool));
    for (uint32_t k = 0; k < APP_MEM_CLASS_NUM; k++) {
        uint32_t dwRet = AppDoubleListCreate(nullptr, 0, 0, &ptMemPool->ahOnList[k]);
        if (dwRet != APP_OK) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppDoubleListCreate for hOnList %lu failed, ret=%d\n", __func__,
                    static_cast<unsigned long>(k), static_cast<int>(dwRet));
            _AppMemPoolDestroy(ptMemPool);
            return APP_ERR_FAILED;
        }
        dwRet = AppDoubleListCreate(nullptr, 0, 0, &ptMemPool->ahOffList[k]);
        if (dwRet != APP_OK) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppDoubleListCreate for hOffList %lu failed, ret=%d\n", __func__,
                    static_cast<unsigned long>(k), static_cast<int>(dwRet));
            _AppMemPoolDestroy(ptMemPool);
            return APP_ERR_FAILED;
        }
    }
    *pptMemPool = ptMemPool;
    return APP_OK;
}

// Frees the blocks on the on lists too, so class blocks still in use become invalid. Large blocks
// are on no list and are not reached here; they have to go through _AppFree while the pool still
// exists.
void _AppMemPoolDestroy(TMemPool *ptMemPool)
{
    APP_LOG(APP_LOG_INF, "[AB INF] %s: Mempool %p\n", __func__, static_cast<void *>(ptMemPool));
    ptMemPool->dwOnWorkCount = 0;
    ptMemPool->dwOnWorkSize = 0;
    ptMemPool->dwTotalSize = 0;
    for (uint32_t k = 0; k < APP_MEM_CLASS_NUM; k++) {
        AppDoubleListDestroy(ptMemPool->ahOnList[k], FreeBlockToHeap, ptMemPool);
        AppDoubleListDestroy(ptMemPool->ahOffList[k], FreeBlockToHeap, ptMemPool);
    }
    free(ptMemPool);
}

void *_AppMalloc(TMemPool *ptMemPool, uint32_t dwSize)
{
    if (dwSize == 0) {
        return nullptr;
    }
    // Added in 64 bits, because a dwSize near the 32-bit limit plus the head would wrap to a tiny
    // size.
    uint64_t qwBytes = static_cast<uint64_t>(dwSize) + sizeof(TMemClassHead);
    // A total beyond 32 bits gets the first invalid class number, which leads into the branch
    // below and there to null.
    uint32_t k = qwBytes > 0xFFFFFFFFu ? APP_MEM_CLASS_NUM : AppMemClassOf(static_cast<uint32_t>(qwBytes));
    TMemClassHead *ptHead;
    if (k >= APP_MEM_CLASS_NUM || ptMemPool == nullptr) {
        if (qwBytes > 0xFFFFFFFFu) {
            return nullptr;
        }
        ptHead = static_cast<TMemClassHead *>(LargeMalloc(ptMemPool, static_cast<uint32_t>(qwBytes)));
        if (ptHead == nullptr) {
            return nullptr;
        }
    } else if (ptMemPool->ahOffList[k]->ptHead != nullptr) {
        // Takes the block that was returned longest ago, since releases append at the tail. Its
        // bytes are not cleared and still hold their old content.
        TAppDoubleNode *ptNode = ptMemPool->ahOffList[k]->ptHead;
        ptHead = static_cast<TMemClassHead *>(ptNode->pData);
        APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: Size %lu, use MP %p offset %lu(%lu) block %p\n", __func__,
                static_cast<unsigned long>(qwBytes), static_cast<void *>(ptMemPool), static_cast<unsigned long>(k),
                static_cast<unsigned long>(ClassSize(k)), static_cast<void *>(ptHead));
        // Moving the node allocates nothing, so reuse cannot fail. dwTotalSize stays as it is,
        // because the block was counted when it was made.
        AppDoubleListUnlinkNode(ptMemPool->ahOffList[k], ptNode);
        AppDoubleListAppendNode(ptMemPool->ahOnList[k], ptNode);
        ptMemPool->dwOnWorkSize += ClassSize(k);
    } else {
        ptHead = static_cast<TMemClassHead *>(malloc(ClassSize(k)));
        if (ptHead == nullptr) {
            APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: Size %lu, use MP %p offset %lu(%lu) malloc failed\n", __func__,
                    static_cast<unsigned long>(qwBytes), static_cast<void *>(ptMemPool),
                    static_cast<unsigned long>(k), static_cast<unsigned long>(ClassSize(k)));
            return nullptr;
        }
        // Stores the class size, not the requested one: _AppFree derives the class from it and
        // subtracts the same amount that is added here.
        ptHead->dwBlockSize = ClassSize(k);
        // "Before null" appends at the tail. The node's address goes into the head, so a release
        // finds it without searching the list.
        if (AppDoubleListInsertBefore(ptMemPool->ahOnList[k], nullptr, ptHead, &ptHead->ptNode) != APP_OK) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Size %lu, use MP %p offset %lu(%lu) insert failed\n", __func__,
                    static_cast<unsigned long>(qwBytes), static_cast<void *>(ptMemPool),
                    static_cast<unsigned long>(k), static_cast<unsigned long>(ClassSize(k)));
            free(ptHead);
            return nullptr;
        }
        APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: Size %lu, use MP %p offset %lu(%lu) new block %p\n", __func__,
                static_cast<unsigned long>(qwBytes), static_cast<void *>(ptMemPool), static_cast<unsigned long>(k),
                static_cast<unsigned long>(ClassSize(k)), static_cast<void *>(ptHead));
        ptMemPool->dwTotalSize += ClassSize(k);
        ptMemPool->dwOnWorkSize += ClassSize(k);
    }
    // Without a pool there are no counters to keep.
    if (ptMemPool != nullptr) {
        ptMemPool->dwOnWorkCount++;
        LogCount(ptMemPool, __func__);
    }
    return Behind(ptHead);
}

// ptMemPool must be the pool that gave the block, or null if it came without one, because it
// selects the lists and counters to change. Null pv is ignored.
void _AppFree(TMemPool *ptMemPool, void *pv)
{
    if (pv == nullptr) {
        return;
    }
    TMemClassHead *ptHead = HeadOf(pv);
    if (ptMemPool == nullptr) {
        APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: size %lu, use MP %p %p use free\n", __func__,
                static_cast<unsigned long>(ptHead->dwBlockSize), static_cast<void *>(ptMemPool), pv);
        free(ptHead);
        return;
    }
    // Only reports that the counters do not match; the release goes on.
    if (ptMemPool->dwOnWorkSize < ptHead->dwBlockSize) {
        APP_LOG(APP_LOG_ERR,
                "[AB ERR] %s: WARING!!!! MEMPOOL %p(OnWorkSize=%lu) is less than %p(size=%lu), MEM LEAK may "
                "occured!!!!\n",
                __func__, static_cast<void *>(ptMemPool), static_cast<unsigned long>(ptMemPool->dwOnWorkSize), pv,
                static_cast<unsigned long>(ptHead->dwBlockSize));
    }
    // A class block has a node and stays with the pool for reuse, so dwOnWorkSize falls but
    // dwTotalSize does not. A stored size of 64 gives class 1, the same lists the block was taken
    // from.
    if (ptHead->ptNode != nullptr) {
        uint32_t k = AppMemClassOf(ptHead->dwBlockSize);
        if (k < APP_MEM_CLASS_NUM) {
            AppDoubleListUnlinkNode(ptMemPool->ahOnList[k], ptHead->ptNode);
            AppDoubleListAppendNode(ptMemPool->ahOffList[k], ptHead->ptNode);
            APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: Size %lu, use MP %p offset %lu(%lu) block %p return to offlist\n",
                    __func__, static_cast<unsigned long>(ptHead->dwBlockSize), static_cast<void *>(ptMemPool),
                    static_cast<unsigned long>(k), static_cast<unsigned long>(ClassSize(k)),
                    static_cast<void *>(ptHead));
            ptMemPool->dwOnWorkCount--;
            ptMemPool->dwOnWorkSize -= ptHead->dwBlockSize;
            LogCount(ptMemPool, __func__);
            return;
        }
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: WARING!!!!  %p(size=%lu) use MP %p, SHOULD NOT BE IN THE ON LIST!!!!\n",
                __func__, pv, static_cast<unsigned long>(ptHead->dwBlockSize), static_cast<void *>(ptMemPool));
    }
    APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: size %lu, use MP %p %p use free\n", __func__,
            static_cast<unsigned long>(ptHead->dwBlockSize), static_cast<void *>(ptMemPool), pv);
    // Here the memory leaves the pool for the heap, so the total falls as well. The size must be
    // read from the head before the block is freed.
    ptMemPool->dwTotalSize -= ptHead->dwBlockSize;
    ptMemPool->dwOnWorkSize -= ptHead->dwBlockSize;
    ptMemPool->dwOnWorkCount--;
    free(ptHead);
}
