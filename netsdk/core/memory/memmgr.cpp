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
      m_bInit(FALSE),
      m_atClass{{MEMTYPE_40K, MEMMGR_40K_NUM, "MEMTYPE_40K", m_ap40K, m_ab40K},
                {MEMTYPE_8K, MEMMGR_8K_NUM, "MEMTYPE_8K", m_ap8K, m_ab8K},
                {MEMTYPE_4K, MEMMGR_4K_NUM, "MEMTYPE_4K", m_ap4K, m_ab4K},
                {MEMTYPE_1K, MEMMGR_1K_NUM, "MEMTYPE_1K", m_ap1K, m_ab1K},
                {MEMTYPE_5M, MEMMGR_5M_NUM, "MEMTYPE_5M", m_ap5M, m_ab5M}}
{
    for (TClass &t : m_atClass) {
        memset(t.ppBuf, 0, t.dwNum * sizeof(char *));
    }
    // Nothing can be handed out before Init.
    MarkAll(1);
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

void CMemMgr::MarkAll(u32 bUsed)
{
    for (TClass &t : m_atClass) {
        for (u32 i = 0; i < t.dwNum; i++) {
            t.pbUsed[i] = bUsed;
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
    MarkAll(0);
    m_bInit = TRUE;
    return TRUE;
}

void CMemMgr::UnInit()
{
    {
        CSemLock tLock(&m_hSem);
        MarkAll(1);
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
    if (pt == nullptr) {
        return nullptr;
    }
    CSemLock tLock(&m_hSem);
    if (!tLock.Locked()) {
        return nullptr;
    }
    for (u32 i = 0; i < pt->dwNum; i++) {
        if (pt->pbUsed[i] == 0) {
            pt->pbUsed[i] = 1;
            return pt->ppBuf[i];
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
        CSemLock tLock(&m_hSem);
        if (!tLock.Locked()) {
            return;
        }
        for (u32 i = 0; i < pt->dwNum; i++) {
            if (pt->ppBuf[i] == pBuf) {
                bFound = true;
                bWasFree = pt->pbUsed[i] == 0;
                pt->pbUsed[i] = 0;
                break;
            }
        }
    }
    // Logged outside the lock: only the scan runs under it.
    if (!bFound) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CMemMgr::Free] memory manager exception, eMemType=%d\n",
                      static_cast<int>(dwSize));
    } else if (bWasFree) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CMemMgr::Free] %s memory manager exception.\n", pt->pszName);
    }
}

void CMemMgr::CloseSem()
{
    CSemLock::CloseSem(&m_hSem);
}

void *ZeroMalloc(size_t nSize)
{
    return calloc(1, nSize);
}
