// Request buffer pools.
#include "core/memory/memmgr.h"

#include <stdlib.h>
#include <string.h>

#include "core/task/semlock.h"
#include "ulx/debuglog.h"

namespace {
void *(*g_pfnAlloc)(size_t) = nullptr;
}

CMemMgr *CMemMgr::GetInstance()
{
    // Never destroyed, like the session table: threads of a process that
    // skipped NET_Cleanup may still hold buffers while exit handlers run.
    static CMemMgr *const s_ptMgr = new CMemMgr();
    return s_ptMgr;
}

void CMemMgr::SetAllocatorForTest(void *(*pfnAlloc)(size_t))
{
    g_pfnAlloc = pfnAlloc;
}

CMemMgr::CMemMgr()
    : m_hSem(UlxOsSemCreate(1, 1)),
      m_bOpen(m_hSem != nullptr),
      m_bInit(FALSE),
      m_atClass{{MEMTYPE_40K, MEMMGR_40K_NUM, "MEMTYPE_40K", m_ap40K, &m_tUsed40K},
                {MEMTYPE_8K, MEMMGR_8K_NUM, "MEMTYPE_8K", m_ap8K, &m_tUsed8K},
                {MEMTYPE_4K, MEMMGR_4K_NUM, "MEMTYPE_4K", m_ap4K, &m_tUsed4K},
                {MEMTYPE_1K, MEMMGR_1K_NUM, "MEMTYPE_1K", m_ap1K, &m_tUsed1K},
                {MEMTYPE_5M, MEMMGR_5M_NUM, "MEMTYPE_5M", m_ap5M, &m_tUsed5M}}
{
    for (TClass &t : m_atClass) {
        memset(t.ppBuf, 0, t.dwNum * sizeof(char *));
    }
    // Nothing can be handed out before Init.
    MarkAll(true);
}

CMemMgr::TClass *CMemMgr::FindClass(u32 dwSize)
{
    for (TClass &t : m_atClass) {
        if (t.dwSize == dwSize) {
            return &t;
        }
    }
    return nullptr;
}

void CMemMgr::MarkAll(bool bUsed)
{
    for (TClass &t : m_atClass) {
        for (u32 w = 0; w < sizeof(t.ptUsed->aqw) / sizeof(t.ptUsed->aqw[0]); w++) {
            // Bits of buffers the class does not have stay taken.
            const u32 dwFirst = w * 64;
            const u32 dwHave = t.dwNum > dwFirst ? t.dwNum - dwFirst : 0;
            const u64 qwMissing = dwHave >= 64 ? 0 : ~0ULL << dwHave;
            t.ptUsed->aqw[w].store(bUsed ? ~0ULL : qwMissing, std::memory_order_release);
        }
    }
}

BOOL CMemMgr::Init()
{
    // Without the lock no buffer may be handed out or taken back. A cleanup
    // closed it; a later start makes it again.
    if (m_hSem == nullptr) {
        m_hSem = UlxOsSemCreate(1, 1);
        if (m_hSem == nullptr) {
            return FALSE;
        }
        m_bOpen = true;
    }
    {
        CSemLock tLock(&m_hSem);
        if (m_bInit) {
            return TRUE;
        }
    }
    for (TClass &t : m_atClass) {
        for (u32 i = 0; i < t.dwNum; i++) {
            t.ppBuf[i] = static_cast<char *>(g_pfnAlloc != nullptr ? g_pfnAlloc(t.dwSize) : malloc(t.dwSize));
            if (t.ppBuf[i] == nullptr) {
                UnInit();
                return FALSE;
            }
        }
    }
    CSemLock tLock(&m_hSem);
    MarkAll(false);
    m_bInit = TRUE;
    return TRUE;
}

void CMemMgr::UnInit()
{
    {
        CSemLock tLock(&m_hSem);
        MarkAll(true);
        m_bInit = FALSE;
    }
    for (TClass &t : m_atClass) {
        for (u32 i = 0; i < t.dwNum; i++) {
            free(t.ppBuf[i]);
            t.ppBuf[i] = nullptr;
        }
    }
}

char *CMemMgr::Alloc(u32 dwSize)
{
    TClass *pt = FindClass(dwSize);
    if (pt == nullptr || !m_bOpen.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    // The lowest clear bit of the first word that has one; a lost race
    // looks again at the word as the winner left it.
    for (std::atomic<u64> &tWord : pt->ptUsed->aqw) {
        u64 qwSeen = tWord.load(std::memory_order_relaxed);
        while (qwSeen != ~0ULL) {
            const u32 dwBit = static_cast<u32>(__builtin_ctzll(~qwSeen));
            if (tWord.compare_exchange_weak(qwSeen, qwSeen | (1ULL << dwBit), std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
                return pt->ppBuf[static_cast<u32>(&tWord - pt->ptUsed->aqw) * 64 + dwBit];
            }
        }
    }
    return nullptr;
}

void CMemMgr::Free(void *pBuf, u32 dwSize)
{
    if (pBuf == nullptr) {
        return;
    }
    TClass *pt = FindClass(dwSize);
    bool bFound = false;
    bool bWasFree = false;
    if (pt != nullptr) {
        if (!m_bOpen.load(std::memory_order_relaxed)) {
            return;
        }
        // The pointers change only in Init and UnInit, never while buffers are out.
        for (u32 i = 0; i < pt->dwNum; i++) {
            if (pt->ppBuf[i] == pBuf) {
                const u64 qwBit = 1ULL << (i % 64);
                bFound = true;
                bWasFree = (pt->ptUsed->aqw[i / 64].fetch_and(~qwBit, std::memory_order_release) & qwBit) == 0;
                break;
            }
        }
    }
    if (!bFound) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CMemMgr::Free] memory manager exception, eMemType=%d\n",
                      static_cast<int>(dwSize));
    } else if (bWasFree) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CMemMgr::Free] %s memory manager exception.\n", pt->pszName);
    }
}

void CMemMgr::CloseSem()
{
    m_bOpen = false;
    CSemLock::CloseSem(&m_hSem);
}

void *ZeroMalloc(size_t nSize)
{
    return calloc(1, nSize);
}
