/*
 * Request buffer pools: fixed buffers of five sizes, allocated once by Init.
 * A size class is named by its byte size. Taking and giving back run without
 * a lock. Each thread keeps the last few buffers it gave back in a cache of
 * its own; a take gets the lowest index of the class's shared flags and the
 * thread's cache, so one thread alone sees buffers come back lowest index
 * first, and threads meet on the shared flags only when a cache is empty or
 * full. A class that looks used up takes buffers out of other threads'
 * caches before it refuses, so a refusal still means that every buffer of
 * the class is in use.
 */
#ifndef NETSDK_CORE_MEMORY_MEMMGR_H
#define NETSDK_CORE_MEMORY_MEMMGR_H

#include <stddef.h>

#include <atomic>

#include "ulx/ulxos.h"
#include "ulx/ulxtypes.h"

enum EMemType {
    MEMTYPE_1K = 1024,
    MEMTYPE_4K = 4096,
    MEMTYPE_8K = 8192,
    MEMTYPE_40K = 40960,
    MEMTYPE_5M = 5242880,
};

#define MEMMGR_1K_NUM 160
#define MEMMGR_4K_NUM 110
#define MEMMGR_8K_NUM 100
#define MEMMGR_40K_NUM 65
#define MEMMGR_5M_NUM 4
#define MEMMGR_CLASS_NUM 5
/* Buffers of one class that a thread's cache keeps. */
#define MEMMGR_CACHE_SLOTS 2

struct TMemCache;

class CMemMgr {
public:
    static CMemMgr *GetInstance();

    /* Allocates every buffer (1), or frees what it got and reports 0. A second Init keeps the pools. */
    BOOL Init();
    /* Marks every buffer taken and frees it. */
    void UnInit();
    /* A free buffer of exactly that size class, or null. Its content is what its last user left. */
    char *Alloc(u32 dwSize);
    /* Gives a buffer back to the class of that size; a null buffer is ignored. */
    void Free(void *pBuf, u32 dwSize);
    /* Closes the pool semaphore (cleanup, after UnInit). */
    void CloseSem();

    /* Tests only: the heap allocator Init uses (null: malloc). */
    static void SetAllocatorForTest(void *(*pfnAlloc)(size_t));

private:
    CMemMgr();

    /* In-use flags of one class, a set bit per buffer that is not in the
     * shared pool (taken, or in a thread's cache); bits past the class's
     * count stay set. A line of its own, so classes never share one. */
    struct alignas(64) TUsedBits {
        std::atomic<u64> aqw[(MEMMGR_1K_NUM + 63) / 64];
    };
    /* Where a buffer is: each on a line of its own, since a thread's cached
     * buffers change state on every take and give-back. */
    struct alignas(64) TBufState {
        std::atomic<u32> dwState;
    };
    struct TClass {
        u32 dwSize;
        u32 dwNum;
        const char *pszName;
        char **ppBuf;
        TUsedBits *ptUsed;
        TBufState *ptState;
        u32 dwIndex; /* its place in a thread cache's slots */
    };
    TClass *FindClass(u32 dwSize);
    void MarkAll(bool bUsed);
    /* The lowest index free in the shared flags, or dwNum. */
    u32 LowestShared(const TClass &t) const;
    char *TakeShared(TClass &t);
    void GiveShared(TClass &t, u32 dwBuf);
    char *TakeFromCaches(TClass &t);
    void Flush(TMemCache *pt);
    void EmptyCaches();

    friend struct TMemCacheHolder;

    char *m_ap1K[MEMMGR_1K_NUM];
    char *m_ap4K[MEMMGR_4K_NUM];
    char *m_ap8K[MEMMGR_8K_NUM];
    char *m_ap40K[MEMMGR_40K_NUM];
    char *m_ap5M[MEMMGR_5M_NUM];
    TUsedBits m_tUsed1K;
    TUsedBits m_tUsed4K;
    TUsedBits m_tUsed8K;
    TUsedBits m_tUsed40K;
    TUsedBits m_tUsed5M;
    TBufState m_at1K[MEMMGR_1K_NUM];
    TBufState m_at4K[MEMMGR_4K_NUM];
    TBufState m_at8K[MEMMGR_8K_NUM];
    TBufState m_at40K[MEMMGR_40K_NUM];
    TBufState m_at5M[MEMMGR_5M_NUM];
    /* Serialises Init, UnInit and CloseSem; while it is closed nothing is handed out or taken back. */
    ULX_SEM_HANDLE m_hSem;
    std::atomic<bool> m_bOpen;
    BOOL m_bInit;
    /* In the order Init allocates: 40 KB, 8 KB, 4 KB, 1 KB, 5 MB. */
    TClass m_atClass[MEMMGR_CLASS_NUM];
    /* Every thread cache ever made; they are reused by later threads, never freed. */
    std::atomic<TMemCache *> m_ptCaches;
};

/* Holds a pool buffer for one scope. */
class CAutoMem {
public:
    explicit CAutoMem(u32 dwSize) : m_pBuf(CMemMgr::GetInstance()->Alloc(dwSize)), m_dwSize(dwSize) {}
    ~CAutoMem() { CMemMgr::GetInstance()->Free(m_pBuf, m_dwSize); }
    CAutoMem(const CAutoMem &) = delete;
    CAutoMem &operator=(const CAutoMem &) = delete;

    char *Get() const { return m_pBuf; }
    u32 Size() const { return m_dwSize; }

private:
    char *m_pBuf;
    u32 m_dwSize;
};

/* A cleared heap block, or null; free it with free(). */
void *ZeroMalloc(size_t nSize);

#endif
