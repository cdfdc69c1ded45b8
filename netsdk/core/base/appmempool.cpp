// Pool handles over the class allocator, and the block header that lets a
// release find its pool; a null pool is the C heap.
#include <stdlib.h>
#include <string.h>

#include "appbaselog.h"
#include "applockint.h"
#include "appmemblock.h"
#include "appmemclass.h"
#include "appmempoolint.h"
#include "appshowtext.h"

// Each block carries a TAppMemBlockHead in front of the pointer the caller sees, so a release
// needs nothing but that pointer: the head names the pool, or null for the C heap.
// AppMemPoolMallocEx picks PoolMalloc or HeapMalloc, then fills the head; AppMemPoolFreeEx checks
// the head, clears its magic value and gives the block back to where it came from. The pool's lock
// covers dwCurSize and the class allocator on both paths. A resize is built from these two calls.
struct TAppMemPool {
    void *(*pfnBlockMalloc)(TMemPool *ptMemPool, uint32_t dwSize);
    void (*pfnBlockFree)(TMemPool *ptMemPool, void *pv);
    TMemPool *ptMemPool;
    uint32_t dwCurSize; /* requested sizes of the blocks handed out */
    uint32_t dwMaxSize; /* 0: no limit */
    // Null unless the pool was created with bLock equal to 1; the enter and leave calls are made
    // with it either way.
    HAppLock hLock;
};

namespace {
const uint32_t kShowLockWaitMs = 1000;

const char *Tag(const char *szFile)
{
    return szFile != nullptr ? szFile : "";
}

// Steps back over the head, the reverse of the ptHead + 1 in AppMemPoolMallocEx. The result means
// something just for pointers that came from there.
TAppMemBlockHead *PoolHeadOf(void *pvMem)
{
    return reinterpret_cast<TAppMemBlockHead *>(static_cast<char *>(pvMem) - sizeof(TAppMemBlockHead));
}

// Reads the memory in front of pvMem, so the caller must rule out null first. The head's other
// fields may be used once this returns true.
bool IsOurs(void *pvMem, const char *szFunc)
{
    if (PoolHeadOf(pvMem)->dwMagic == APP_MEM_MAGIC) {
        return true;
    }
    APP_LOG(APP_LOG_ALERT, "[AB] %s: %p is not create by AppMemPool or Data corruption.\n", szFunc, pvMem);
    return false;
}

// Returns the start of the head, not the caller's pointer; AppMemPoolMallocEx fills the head and
// steps past it. Null means a full pool, a size that leaves no room for the head, or a failed
// allocator.
void *PoolMalloc(HAppMemPool hMemPool, uint32_t dwSize)
{
    void *pvBlock = nullptr;
    AppLockEnter(hMemPool->hLock);
    // The sum is formed in 64 bits so that it cannot wrap below the limit. The limit itself is out
    // of reach: with dwMaxSize 1000 and dwCurSize 900, a request for 100 is refused and one for 99
    // passes.
    if (hMemPool->dwMaxSize != 0 &&
        static_cast<uint64_t>(hMemPool->dwCurSize) + dwSize >= hMemPool->dwMaxSize) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPool %p full! can't malloc %lu (curSize %lu MaxSize %lu)\n",
                "AppMemPoolMallocEx", static_cast<void *>(hMemPool), static_cast<unsigned long>(dwSize),
                static_cast<unsigned long>(hMemPool->dwCurSize), static_cast<unsigned long>(hMemPool->dwMaxSize));
    } else if (dwSize <= 0xFFFFFFFFu - sizeof(TAppMemBlockHead)) {
        pvBlock = hMemPool->pfnBlockMalloc(hMemPool->ptMemPool, dwSize + sizeof(TAppMemBlockHead));
        if (pvBlock != nullptr) {
            // Counts the requested size without the head, and just on success; the release
            // subtracts the same figure from the head's dwSize, so the two must stay alike.
            hMemPool->dwCurSize += dwSize;
            APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: AppMemPool %p with MEMPOOL %p malloc %p with size %lu\n",
                    "AppMemPoolMallocEx", static_cast<void *>(hMemPool), static_cast<void *>(hMemPool->ptMemPool),
                    static_cast<char *>(pvBlock) + sizeof(TAppMemBlockHead), static_cast<unsigned long>(dwSize));
        }
    }
    AppLockLeave(hMemPool->hLock);
    return pvBlock;
}

// Needs no lock and knows no limit, since no pool keeps count of these blocks. Like PoolMalloc it
// returns the start of the head.
void *HeapMalloc(uint32_t dwSize)
{
    void *pv = malloc(static_cast<size_t>(dwSize) + sizeof(TAppMemBlockHead));
    if (pv == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPool NULL malloc failed with size %lu\n", "AppMemPoolMallocEx",
                static_cast<unsigned long>(dwSize));
        return nullptr;
    }
    APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: AppMemPool NULL  malloc %p with size %lu\n", "AppMemPoolMallocEx",
            static_cast<char *>(pv) + sizeof(TAppMemBlockHead), static_cast<unsigned long>(dwSize));
    return pv;
}
}  // namespace

uint32_t AppMemPoolCreate(uint32_t dwMaxSize, int32_t bLock, uint32_t dwReserved, HAppMemPool *phMemPool)
{
    (void)dwReserved;
    if (phMemPool == nullptr) {
        return APP_ERR_INVALID;
    }
    // Zeroed memory matters here: hLock stays null when no lock is asked for, and dwCurSize starts
    // at 0.
    TAppMemPool *ptPool = static_cast<TAppMemPool *>(calloc(1, sizeof(TAppMemPool)));
    if (ptPool == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: malloc failed\n", __func__);
        return APP_ERR_NO_MEMORY;
    }
    ptPool->pfnBlockMalloc = _AppMalloc;
    ptPool->pfnBlockFree = _AppFree;
    ptPool->dwMaxSize = dwMaxSize;
    // Exactly 1 asks for a lock; another nonzero value gives a pool without one.
    if (bLock == 1) {
        uint32_t dwRet = AppLockCreate(nullptr, 1, 1, 0, &ptPool->hLock);
        if (dwRet != APP_OK) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppLockCreate failed %d\n", __func__, static_cast<int>(dwRet));
            free(ptPool);
            return dwRet;
        }
    }
    uint32_t dwRet = _AppMemPoolCreate(&ptPool->ptMemPool);
    if (dwRet != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: _AppMemPoolCreate failed %d\n", __func__, static_cast<int>(dwRet));
        // The lock was made before the class allocator, so this failure has to undo it as well;
        // hLock is null here when none was asked for.
        AppLockDestroy(ptPool->hLock);
        free(ptPool);
        return dwRet;
    }
    *phMemPool = ptPool;
    return APP_OK;
}

void AppMemPoolDestroy(HAppMemPool hMemPool)
{
    if (hMemPool == nullptr) {
        return;
    }
    // With a lock, a thread still inside an allocation or release gets to finish before the lists
    // go. No call on this pool may start afterwards, and its blocks must not be released later,
    // because their heads still point to it.
    AppLockEnter(hMemPool->hLock);  // kept: the lock goes with the pool
    _AppMemPoolDestroy(hMemPool->ptMemPool);
    AppLockDestroy(hMemPool->hLock);
    free(hMemPool);
}

// A size of 0 gives null, not an empty block. szFile and dwLine serve the log alone.
void *AppMemPoolMallocEx(HAppMemPool hMemPool, uint32_t dwSize, const char *szFile, uint32_t dwLine)
{
    void *pvBlock = nullptr;
    if (dwSize != 0) {
        pvBlock = hMemPool != nullptr ? PoolMalloc(hMemPool, dwSize) : HeapMalloc(dwSize);
    }
    if (pvBlock == nullptr) {
        APP_LOG(APP_LOG_MEM, "[TMP] %s:%d: {%s:%d} {%p:%lu} NULL\n", __func__, __LINE__, Tag(szFile),
                static_cast<int>(dwLine), static_cast<void *>(hMemPool), static_cast<unsigned long>(dwSize));
        return nullptr;
    }
    TAppMemBlockHead *ptHead = static_cast<TAppMemBlockHead *>(pvBlock);
    // Written after the pool's lock is left, which is enough because no other thread knows the
    // block yet.
    ptHead->dwMagic = APP_MEM_MAGIC;
    ptHead->hMemPool = hMemPool;
    ptHead->dwSize = dwSize;
    void *pv = ptHead + 1;
    APP_LOG(APP_LOG_MEM, "[TMP] %s:%d: {%s:%d} {%p:%lu} %p\n", __func__, __LINE__, Tag(szFile),
            static_cast<int>(dwLine), static_cast<void *>(hMemPool), static_cast<unsigned long>(dwSize), pv);
    return pv;
}

void AppMemPoolFreeEx(void *pvMem, const char *szFile, uint32_t dwLine)
{
    APP_LOG(APP_LOG_MEM, "[TMP] %s:%d: {%s:%d} %p\n", __func__, __LINE__, Tag(szFile), static_cast<int>(dwLine),
            pvMem);
    if (pvMem == nullptr || !IsOurs(pvMem, __func__)) {
        return;
    }
    TAppMemBlockHead *ptHead = PoolHeadOf(pvMem);
    // Read out now because the head goes away with the block, while the pool is still needed to
    // leave the lock.
    HAppMemPool hMemPool = ptHead->hMemPool;
    ptHead->dwMagic = 0;  // a second release of the same block is then refused
    if (hMemPool == nullptr) {
        APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: AppMemPool NULL free %p with size %lu\n", __func__, pvMem,
                static_cast<unsigned long>(ptHead->dwSize));
        free(ptHead);
        return;
    }
    AppLockEnter(hMemPool->hLock);
    // Has to come before pfnBlockFree, after which the head may already belong to another
    // allocation.
    hMemPool->dwCurSize -= ptHead->dwSize;
    APP_LOG(APP_LOG_MEM, "[MEMDBG-2] %s: AppMemPool %p free %p with size %lu\n", __func__,
            static_cast<void *>(hMemPool), pvMem, static_cast<unsigned long>(ptHead->dwSize));
    hMemPool->pfnBlockFree(hMemPool->ptMemPool, ptHead);
    AppLockLeave(hMemPool->hLock);
}

// On failure the old block stays valid and still belongs to the caller. A new block comes from
// hMemPool, even when the old one came from another pool.
void *AppMemPoolReallocEx(HAppMemPool hMemPool, void *pvMem, uint32_t dwNewSize, const char *szFile, uint32_t dwLine)
{
    if (pvMem == nullptr) {
        return AppMemPoolMallocEx(hMemPool, dwNewSize, szFile, dwLine);
    }
    if (!IsOurs(pvMem, __func__)) {
        return nullptr;
    }
    uint32_t dwOldSize = PoolHeadOf(pvMem)->dwSize;
    // The block stays in place and its head keeps the old size. A block of 100 cut to 40 still
    // counts as 100, and a later call for 90 returns the same pointer. A new size of 0 releases
    // nothing.
    if (dwNewSize <= dwOldSize) {
        return pvMem;
    }
    // Old and new block exist side by side for a moment and both count against the limit: with
    // dwMaxSize 1000 and one block of 600, growing it to 700 is refused, as 600 + 700 is not below
    // 1000.
    void *pvNew = AppMemPoolMallocEx(hMemPool, dwNewSize, szFile, dwLine);
    if (pvNew == nullptr) {
        return nullptr;
    }
    // Copies the old size, which is smaller than the new one; the bytes behind it are not set
    // here.
    memcpy(pvNew, pvMem, dwOldSize);
    AppMemPoolFreeEx(pvMem, szFile, dwLine);
    return pvNew;
}

void AppMemPoolShow(HAppMemPool hMemPool, PFAppPrint pfnPrint, void *pArg)
{
    if (hMemPool == nullptr) {
        return;
    }
    CAppShowText tHead(pfnPrint, pArg);
    tHead.Line("============================================\n");
    // A pool without a lock counts as locked. Otherwise the wait ends after kShowLockWaitMs, so
    // that a stuck pool can still be shown; the sizes in the next line are then read without the
    // lock.
    bool bLocked = hMemPool->hLock == nullptr || AppLockTakeByTime(hMemPool->hLock, kShowLockWaitMs) == APP_OK;
    tHead.Line("hMemPool(%p) Lock(%p) CurSize(%lu) MaxSize(%lu)\n", static_cast<void *>(hMemPool),
               static_cast<void *>(hMemPool->hLock), static_cast<unsigned long>(hMemPool->dwCurSize),
               static_cast<unsigned long>(hMemPool->dwMaxSize));
    if (!bLocked) {
        // Walking the class lists while another thread changes them could crash.
        tHead.Line("--- Details skipped: lock busy ---\n");
        tHead.Flush();
        return;
    }
    tHead.Line("--- Details ------------------------");
    tHead.Flush();

    const TMemPool *ptMp = hMemPool->ptMemPool;
    CAppShowText tText(pfnPrint, pArg);
    uint32_t dwListedCount = 0;
    uint32_t dwListedSize = 0;
    uint32_t dwIdleSize = 0;
    for (uint32_t k = 0; k < APP_MEM_CLASS_NUM; k++) {
        // Block size of class k: 32 for k = 0, 64 for k = 1, up to 4194304 for k = 17.
        const uint32_t dwBlock = APP_MEM_CLASS_MIN << k;
        const uint32_t dwOn = ptMp->ahOnList[k]->dwSize;
        const uint32_t dwOff = ptMp->ahOffList[k]->dwSize;
        if (dwOn != 0) {
            tText.Line("[%2lu] OnList count=%lu blocksize=%lu size=%lu\n", static_cast<unsigned long>(k),
                       static_cast<unsigned long>(dwOn), static_cast<unsigned long>(dwBlock),
                       static_cast<unsigned long>(dwOn) * dwBlock);
        }
        if (dwOff != 0) {
            tText.Line("[%2lu] OffList count=%lu blocksize=%lu size=%lu\n", static_cast<unsigned long>(k),
                       static_cast<unsigned long>(dwOff), static_cast<unsigned long>(dwBlock),
                       static_cast<unsigned long>(dwOff) * dwBlock);
        }
        dwListedCount += dwOn;
        dwListedSize += dwOn * dwBlock;
        dwIdleSize += dwOff * dwBlock;
    }
    // What the work counters hold beyond the class lists gets its own line: with dwOnWorkCount 5
    // and 3 listed blocks it shows 2. The difference is sound because counters and lists are read
    // under one lock.
    tText.Line("[malloc/free]count=%lu size=%lu\n", static_cast<unsigned long>(ptMp->dwOnWorkCount - dwListedCount),
               static_cast<unsigned long>(ptMp->dwOnWorkSize - dwListedSize));
    tText.Line("MEMPOOL %p OnWorkCount=%lu OnWorkSize=%lu TotalSize=%lu IdleSize=%lu\n",
               static_cast<const void *>(ptMp), static_cast<unsigned long>(ptMp->dwOnWorkCount),
               static_cast<unsigned long>(ptMp->dwOnWorkSize), static_cast<unsigned long>(ptMp->dwTotalSize),
               static_cast<unsigned long>(dwIdleSize));
    tText.Flush();
    AppLockLeave(hMemPool->hLock);
}

// The lock stays the pool's property and ends with AppMemPoolDestroy.
HAppLock AppMemPoolLockOf(HAppMemPool hMemPool)
{
    return hMemPool != nullptr ? hMemPool->hLock : nullptr;
}
