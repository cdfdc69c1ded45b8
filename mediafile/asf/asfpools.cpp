/*
 * Hands out fixed-size list entries from two process-wide pools, one for table entries and one for
 * payload entries. Take pops the free list and calls Grow for a new block when the list is empty;
 * Give pushes an entry back. Blocks stay allocated until FreeAll, which makes every entry from
 * that pool invalid. Each pool guards its list and block count with its own mutex.
 */
#include "asf/asfpools.h"

#include <string.h>

#include <mutex>

#include "common/mfdebug.h"
#include "ulx/ulxbase.h"
#include "ulx/ulxcore.h"

namespace {

u32 g_dwBlockLimit = ASF_POOL_MAX_BLOCKS;

/* Fixed-size entries handed out from blocks; a freed entry goes back onto
 * the free list zeroed. */
template <class T, u32 PER_BLOCK> class CAsfBlockPool {
public:
    CAsfBlockPool(const char *szFull, const char *szNoMem, const char *szTrace)
        : m_szFull(szFull), m_szNoMem(szNoMem), m_szTrace(szTrace), m_dwBlocks(0), m_pFree(nullptr)
    {
        memset(m_apBlocks, 0, sizeof(m_apBlocks));
    }

    T *Take()
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        if (!m_pFree && !Grow()) {
            return nullptr;
        }
        TFree *p = m_pFree;
        m_pFree = p->pNext;
        T *pt = reinterpret_cast<T *>(p);
        // The free-list link lies over the entry's first bytes, so it has to be cleared before the
        // entry goes out.
        memset(pt, 0, sizeof(T));
        return pt;
    }

    // Takes only entries from this pool, each given back once; giving the top free entry again
    // would link it to itself.
    void Give(T *pt)
    {
        if (!pt) {
            return;
        }
        std::lock_guard<std::mutex> tGuard(m_tLock);
        memset(pt, 0, sizeof(T));
        TFree *p = reinterpret_cast<TFree *>(pt);
        p->pNext = m_pFree;
        m_pFree = p;
    }

    void FreeAll(const char *szMessage)
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        MfPrint("%s", szMessage);
        for (u32 i = 0; i < m_dwBlocks; i++) {
            UlxFreeMem(m_apBlocks[i]);
            m_apBlocks[i] = nullptr;
        }
        m_dwBlocks = 0;
        // The free list pointed into the released blocks. Once emptied, the pool can be used
        // again, as the next Take grows it.
        m_pFree = nullptr;
    }

    u32 Blocks()
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        return m_dwBlocks;
    }

private:
    // A free slot holds the link and a used one the entry, so the list needs no extra memory.
    union TFree {
        TFree *pNext;
        T t;
    };

    // Runs with m_tLock held by Take.
    bool Grow()
    {
        if (m_dwBlocks >= g_dwBlockLimit) {
            MfPrint("%s", m_szFull);
            return false;
        }
        u32 dwSize = (u32)sizeof(TFree) * PER_BLOCK;
        u8 *pby = IsUlxInitd() ? static_cast<u8 *>(UlxAllocMem(dwSize)) : nullptr;
        if (!pby) {
            MfPrint("%s", m_szNoMem);
            return false;
        }
        memset(pby, 0, dwSize);
        if (g_bAsfMemPrint) {
            MfPrint(m_szTrace, (int)dwSize, (int)UlxOsTick32(), (int)m_dwBlocks);
        }
        m_apBlocks[m_dwBlocks++] = pby;
        TFree *pEntries = reinterpret_cast<TFree *>(pby);
        // Threads the new entries onto the free list, so the last one in the block is handed out
        // first.
        for (u32 i = 0; i < PER_BLOCK; i++) {
            pEntries[i].pNext = m_pFree;
            m_pFree = &pEntries[i];
        }
        return true;
    }

    std::mutex m_tLock;
    const char *m_szFull;
    const char *m_szNoMem;
    const char *m_szTrace;
    u32 m_dwBlocks;
    u8 *m_apBlocks[ASF_POOL_MAX_BLOCKS];
    TFree *m_pFree;
};

CAsfBlockPool<TAsfTocEntry, ASF_TOC_ENTRIES_PER_BLOCK> &TocPool()
{
    // Built on first use, so static initialisation order does not matter.
    static CAsfBlockPool<TAsfTocEntry, ASF_TOC_ENTRIES_PER_BLOCK> s_tPool(
        "[asflib]toc entry block num reached the max num,please add the max num\n",
        "[asflib]newasftocentry alloc mem for toc entry block fail\n",
        "[asflib 01 ]NewAsfTocEntry UlxAllocMem mem: %d at tick:%d, blocknum:%d\n");
    return s_tPool;
}

CAsfBlockPool<TAsfMultiPayload, ASF_PAYLOAD_ENTRIES_PER_BLOCK> &PayloadPool()
{
    static CAsfBlockPool<TAsfMultiPayload, ASF_PAYLOAD_ENTRIES_PER_BLOCK> s_tPool(
        "[asflib]multipayload list block num reached the max num,please add the max num\n",
        "[asflib]newmultipayloadlist alloc mem for toc entry block fail\n",
        "[asflib 02 ]NewMultiPayloadList UlxAllocMem mem: %d at tick:%d, blocknum:%d\n");
    return s_tPool;
}

} // namespace

TAsfTocEntry *NewAsfTocEntry()
{
    return TocPool().Take();
}

void FreeAsfTocEntry(TAsfTocEntry *pt)
{
    TocPool().Give(pt);
}

TAsfMultiPayload *NewMultiPayloadList()
{
    return PayloadPool().Take();
}

void FreeMultiPayloadList(TAsfMultiPayload *pt)
{
    PayloadPool().Give(pt);
}

void AsfFreeTocPool()
{
    TocPool().FreeAll("[asflib]free tocentry\n");
}

void AsfFreePayloadPool()
{
    PayloadPool().FreeAll("[asflib]free mpayloadlist mem block\n");
}

u32 AsfTocPoolBlocks()
{
    return TocPool().Blocks();
}

u32 AsfPayloadPoolBlocks()
{
    return PayloadPool().Blocks();
}

void AsfSetPoolBlockLimit(u32 dwBlocks)
{
    // 5 stays 5, while 0 and 2000 both become 1024. Blocks already taken are kept; the limit is
    // tested only when a pool grows.
    g_dwBlockLimit = (dwBlocks == 0 || dwBlocks > ASF_POOL_MAX_BLOCKS) ? ASF_POOL_MAX_BLOCKS : dwBlocks;
}
