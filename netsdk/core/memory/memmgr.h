/*
 * Request buffer pools: fixed buffers of five sizes, allocated once by Init,
 * handed out lowest index first. A size class is named by its byte size.
 * Taking and giving back run without a lock: each class keeps its in-use
 * flags as bits of atomic words, so threads on different classes never meet
 * and threads on one class meet only on its words.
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

    /* In-use flags of one class, a set bit per taken buffer; bits past the
     * class's count stay set. A line of its own, so classes never share one. */
    struct alignas(64) TUsedBits {
        std::atomic<u64> aqw[(MEMMGR_1K_NUM + 63) / 64];
    };
    struct TClass {
        u32 dwSize;
        u32 dwNum;
        const char *pszName;
        char **ppBuf;
        TUsedBits *ptUsed;
    };
    TClass *FindClass(u32 dwSize);
    void MarkAll(bool bUsed);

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
    /* Serialises Init, UnInit and CloseSem; while it is closed nothing is handed out or taken back. */
    ULX_SEM_HANDLE m_hSem;
    std::atomic<bool> m_bOpen;
    BOOL m_bInit;
    /* In the order Init allocates: 40 KB, 8 KB, 4 KB, 1 KB, 5 MB. */
    TClass m_atClass[MEMMGR_CLASS_NUM];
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
