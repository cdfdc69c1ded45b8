// Request buffer pools.
#include "core/memory/memmgr.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "core/task/semlock.h"
#include "ulx/debuglog.h"

namespace {
void *(*g_pfnAlloc)(size_t) = nullptr;

// Where a buffer is.
const u32 kInShared = 0;  // free in its class's flags
const u32 kTaken = 1;     // with a user
const u32 kCached = 2;    // free in a thread's cache (or on its way in or out)
const u32 kEmptySlot = 0xFFFFFFFFu;
// Buffers of each class made free by threads that have no cache (one that is ending).
std::atomic<u64> g_aqwFreedUncached[MEMMGR_CLASS_NUM];
// A class that keeps seeing buffers come free while it looks gives up after so many looks.
const int kRefusalLooks = 1000;
}  // namespace

/* One thread's cache: buffer indexes per class. Only its owner fills the
 * slots; anyone may empty one (exchange), so a buffer leaves a slot once. Its
 * owner counts every buffer of each class it makes free, so that a thread
 * about to refuse can tell whether buffers of the class came free while it
 * looked. */
struct alignas(64) TMemCache {
    std::atomic<u64> aqwFreed[MEMMGR_CLASS_NUM];
    std::atomic<u32> adwSlot[MEMMGR_CLASS_NUM][MEMMGR_CACHE_SLOTS];
    std::atomic<bool> bOwned{false};
    TMemCache *ptNext = nullptr;

    TMemCache()
    {
        for (std::atomic<u64> &tFreed : aqwFreed) {
            tFreed.store(0, std::memory_order_relaxed);
        }
        for (auto &aSlots : adwSlot) {
            for (std::atomic<u32> &tSlot : aSlots) {
                tSlot.store(kEmptySlot, std::memory_order_relaxed);
            }
        }
    }
    void CountFreed(u32 dwClass)
    {
        aqwFreed[dwClass].store(aqwFreed[dwClass].load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
};

/* Gives a thread's cached buffers back to the shared flags when it ends. */
struct TMemCacheHolder {
    TMemCache *pt = nullptr;
    ~TMemCacheHolder();
};

namespace {
thread_local TMemCache *t_ptCache = nullptr;
// Set once the thread's cache has gone back: later give-backs (other
// destructors at thread exit) go to the shared flags.
thread_local bool t_bCacheGone = false;
thread_local TMemCacheHolder t_tCacheHolder;
}  // namespace

TMemCacheHolder::~TMemCacheHolder()
{
    if (pt != nullptr) {
        CMemMgr::GetInstance()->Flush(pt);
        pt = nullptr;
    }
    t_ptCache = nullptr;
    t_bCacheGone = true;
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
      m_atClass{{MEMTYPE_40K, MEMMGR_40K_NUM, "MEMTYPE_40K", m_ap40K, &m_tUsed40K, m_at40K, 0},
                {MEMTYPE_8K, MEMMGR_8K_NUM, "MEMTYPE_8K", m_ap8K, &m_tUsed8K, m_at8K, 1},
                {MEMTYPE_4K, MEMMGR_4K_NUM, "MEMTYPE_4K", m_ap4K, &m_tUsed4K, m_at4K, 2},
                {MEMTYPE_1K, MEMMGR_1K_NUM, "MEMTYPE_1K", m_ap1K, &m_tUsed1K, m_at1K, 3},
                {MEMTYPE_5M, MEMMGR_5M_NUM, "MEMTYPE_5M", m_ap5M, &m_tUsed5M, m_at5M, 4}},
      m_ptCaches(nullptr)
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
        for (u32 i = 0; i < t.dwNum; i++) {
            t.ptState[i].dwState.store(bUsed ? kTaken : kInShared, std::memory_order_relaxed);
        }
        for (u32 w = 0; w < sizeof(t.ptUsed->aqw) / sizeof(t.ptUsed->aqw[0]); w++) {
            // Bits of buffers the class does not have stay taken.
            const u32 dwFirst = w * 64;
            const u32 dwHave = t.dwNum > dwFirst ? t.dwNum - dwFirst : 0;
            const u64 qwMissing = dwHave >= 64 ? 0 : ~0ULL << dwHave;
            t.ptUsed->aqw[w].store(bUsed ? ~0ULL : qwMissing, std::memory_order_release);
        }
    }
}

void CMemMgr::EmptyCaches()
{
    for (TMemCache *pt = m_ptCaches.load(std::memory_order_acquire); pt != nullptr; pt = pt->ptNext) {
        for (auto &aSlots : pt->adwSlot) {
            for (std::atomic<u32> &tSlot : aSlots) {
                tSlot.store(kEmptySlot, std::memory_order_relaxed);
            }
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
    EmptyCaches();
    MarkAll(false);
    m_bInit = TRUE;
    return TRUE;
}

void CMemMgr::UnInit()
{
    {
        CSemLock tLock(&m_hSem);
        EmptyCaches();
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

u32 CMemMgr::LowestShared(const TClass &t) const
{
    for (const std::atomic<u64> &tWord : t.ptUsed->aqw) {
        const u64 qw = tWord.load(std::memory_order_acquire);
        if (qw != ~0ULL) {
            return static_cast<u32>(&tWord - t.ptUsed->aqw) * 64 + static_cast<u32>(__builtin_ctzll(~qw));
        }
    }
    return t.dwNum;
}

char *CMemMgr::TakeShared(TClass &t)
{
    // The lowest clear bit of the first word that has one; a lost race
    // looks again at the word as the winner left it.
    for (std::atomic<u64> &tWord : t.ptUsed->aqw) {
        u64 qwSeen = tWord.load(std::memory_order_acquire);
        while (qwSeen != ~0ULL) {
            const u32 dwBit = static_cast<u32>(__builtin_ctzll(~qwSeen));
            if (tWord.compare_exchange_weak(qwSeen, qwSeen | (1ULL << dwBit), std::memory_order_acquire,
                                            std::memory_order_acquire)) {
                const u32 dwBuf = static_cast<u32>(&tWord - t.ptUsed->aqw) * 64 + dwBit;
                t.ptState[dwBuf].dwState.store(kTaken, std::memory_order_relaxed);
                return t.ppBuf[dwBuf];
            }
        }
    }
    return nullptr;
}

void CMemMgr::GiveShared(TClass &t, u32 dwBuf)
{
    t.ptState[dwBuf].dwState.store(kInShared, std::memory_order_relaxed);
    t.ptUsed->aqw[dwBuf / 64].fetch_and(~(1ULL << (dwBuf % 64)), std::memory_order_release);
}

char *CMemMgr::TakeFromCaches(TClass &t)
{
    // A class refuses only when a look at the shared flags and every cache
    // found nothing and no thread made a buffer of the class free meanwhile:
    // a buffer on its way from one place to another always passes through
    // its user.
    const u32 c = t.dwIndex;
    for (int nLook = 0; nLook < kRefusalLooks; nLook++) {
        u64 qwFreedBefore = g_aqwFreedUncached[c].load(std::memory_order_acquire);
        for (TMemCache *pt = m_ptCaches.load(std::memory_order_acquire); pt != nullptr; pt = pt->ptNext) {
            qwFreedBefore += pt->aqwFreed[c].load(std::memory_order_acquire);
        }
        char *p = TakeShared(t);
        if (p != nullptr) {
            return p;
        }
        for (TMemCache *pt = m_ptCaches.load(std::memory_order_acquire); pt != nullptr; pt = pt->ptNext) {
            for (std::atomic<u32> &tSlot : pt->adwSlot[t.dwIndex]) {
                if (tSlot.load(std::memory_order_acquire) == kEmptySlot) {
                    continue;
                }
                const u32 dwBuf = tSlot.exchange(kEmptySlot, std::memory_order_acq_rel);
                if (dwBuf != kEmptySlot) {
                    t.ptState[dwBuf].dwState.store(kTaken, std::memory_order_relaxed);
                    return t.ppBuf[dwBuf];
                }
            }
        }
        u64 qwFreedAfter = g_aqwFreedUncached[c].load(std::memory_order_acquire);
        for (TMemCache *pt = m_ptCaches.load(std::memory_order_acquire); pt != nullptr; pt = pt->ptNext) {
            qwFreedAfter += pt->aqwFreed[c].load(std::memory_order_acquire);
        }
        if (qwFreedAfter == qwFreedBefore) {
            return nullptr;
        }
    }
    return nullptr;
}

char *CMemMgr::Alloc(u32 dwSize)
{
    TClass *pt = FindClass(dwSize);
    if (pt == nullptr || !m_bOpen.load(std::memory_order_relaxed)) {
        return nullptr;
    }
    const u32 dwLowShared = LowestShared(*pt);
    TMemCache *ptOwn = t_ptCache;
    if (ptOwn != nullptr) {
        // The thread's own buffer, unless the shared flags hold a lower one.
        std::atomic<u32> *ptBest = nullptr;
        u32 dwBest = dwLowShared;
        for (std::atomic<u32> &tSlot : ptOwn->adwSlot[pt->dwIndex]) {
            const u32 dwBuf = tSlot.load(std::memory_order_relaxed);
            if (dwBuf < dwBest) {
                dwBest = dwBuf;
                ptBest = &tSlot;
            }
        }
        if (ptBest != nullptr) {
            const u32 dwBuf = ptBest->exchange(kEmptySlot, std::memory_order_acquire);
            if (dwBuf != kEmptySlot) {
                pt->ptState[dwBuf].dwState.store(kTaken, std::memory_order_relaxed);
                return pt->ppBuf[dwBuf];
            }
        }
    }
    if (dwLowShared < pt->dwNum) {
        char *p = TakeShared(*pt);
        if (p != nullptr) {
            return p;
        }
    }
    return TakeFromCaches(*pt);
}

namespace {

// The calling thread's cache, made or reused on its first give-back; null
// once the thread is ending or when none can be had.
TMemCache *OwnCache(std::atomic<TMemCache *> &tCaches)
{
    if (t_ptCache != nullptr || t_bCacheGone) {
        return t_ptCache;
    }
    TMemCache *ptMine = nullptr;
    for (TMemCache *pt = tCaches.load(std::memory_order_acquire); pt != nullptr; pt = pt->ptNext) {
        bool bOwned = false;
        if (!pt->bOwned.load(std::memory_order_relaxed) &&
            pt->bOwned.compare_exchange_strong(bOwned, true, std::memory_order_acquire)) {
            ptMine = pt;
            break;
        }
    }
    if (ptMine == nullptr) {
        ptMine = new (std::nothrow) TMemCache();
        if (ptMine == nullptr) {
            return nullptr;
        }
        ptMine->bOwned.store(true, std::memory_order_relaxed);
        ptMine->ptNext = tCaches.load(std::memory_order_relaxed);
        while (!tCaches.compare_exchange_weak(ptMine->ptNext, ptMine, std::memory_order_release,
                                              std::memory_order_relaxed)) {
        }
    }
    t_ptCache = ptMine;
    t_tCacheHolder.pt = ptMine;
    return ptMine;
}

}  // namespace

void CMemMgr::Flush(TMemCache *pt)
{
    for (TClass &t : m_atClass) {
        for (std::atomic<u32> &tSlot : pt->adwSlot[t.dwIndex]) {
            const u32 dwBuf = tSlot.exchange(kEmptySlot, std::memory_order_acq_rel);
            if (dwBuf != kEmptySlot) {
                GiveShared(t, dwBuf);
            }
        }
        pt->CountFreed(t.dwIndex);
    }
    pt->bOwned.store(false, std::memory_order_release);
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
            if (pt->ppBuf[i] != pBuf) {
                continue;
            }
            bFound = true;
            u32 dwWas = kTaken;
            if (!pt->ptState[i].dwState.compare_exchange_strong(dwWas, kCached, std::memory_order_acq_rel)) {
                bWasFree = true;
                break;
            }
            TMemCache *ptOwn = OwnCache(m_ptCaches);
            bool bKept = false;
            if (ptOwn != nullptr) {
                for (std::atomic<u32> &tSlot : ptOwn->adwSlot[pt->dwIndex]) {
                    if (tSlot.load(std::memory_order_relaxed) == kEmptySlot) {
                        tSlot.store(i, std::memory_order_release);
                        bKept = true;
                        break;
                    }
                }
            }
            if (!bKept) {
                GiveShared(*pt, i);
            }
            if (ptOwn != nullptr) {
                ptOwn->CountFreed(pt->dwIndex);
            } else {
                g_aqwFreedUncached[pt->dwIndex].fetch_add(1, std::memory_order_acq_rel);
            }
            break;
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
