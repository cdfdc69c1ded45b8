// A bounded ring of cells, each with a sequence number that tells whose turn
// it is: a producer claims a position with one compare-and-swap and
// publishes its pointer with one store; the reader does the same on its side.
#include "log/ulxlogqueue.h"

#include <chrono>
#include <new>

#include "ulx/ulxos.h"

CUlxLogQueue *CUlxLogQueue::Create(u32 dwCapacity)
{
    u64 qwSize = 2;
    while (qwSize < dwCapacity) {
        qwSize *= 2;
    }
    TCell *ptCells = new (std::nothrow) TCell[qwSize];
    if (ptCells == nullptr) {
        return nullptr;
    }
    for (u64 i = 0; i < qwSize; i++) {
        ptCells[i].qwSeq.store(i, std::memory_order_relaxed);
        ptCells[i].p = nullptr;
    }
    CUlxLogQueue *pQueue = new (std::nothrow) CUlxLogQueue(ptCells, qwSize - 1);
    if (pQueue == nullptr) {
        delete[] ptCells;
    }
    return pQueue;
}

CUlxLogQueue::CUlxLogQueue(TCell *ptCells, u64 qwMask)
    : m_ptCells(ptCells), m_qwMask(qwMask), m_qwPushAt(0), m_qwPopAt(0), m_dwSleepers(0), m_bWaking(false),
      m_bClosed(false)
{
}

CUlxLogQueue::~CUlxLogQueue()
{
    delete[] m_ptCells;
}

bool CUlxLogQueue::Push(void *p)
{
    if (m_bClosed.load(std::memory_order_acquire)) {
        return false;
    }
    u64 qwAt = m_qwPushAt.load(std::memory_order_relaxed);
    TCell *ptCell;
    for (;;) {
        ptCell = &m_ptCells[qwAt & m_qwMask];
        const u64 qwSeq = ptCell->qwSeq.load(std::memory_order_acquire);
        const s64 nDiff = static_cast<s64>(qwSeq - qwAt);
        if (nDiff == 0) {
            if (m_qwPushAt.compare_exchange_weak(qwAt, qwAt + 1, std::memory_order_relaxed)) {
                break;
            }
        } else if (nDiff < 0) {
            return false;  // full: the cell still holds a pointer from a lap ago
        } else {
            qwAt = m_qwPushAt.load(std::memory_order_relaxed);
        }
    }
    ptCell->p = p;
    ptCell->qwSeq.store(qwAt + 1, std::memory_order_release);
    // Either the reader, about to sleep, sees this pointer, or this sees the
    // reader. One wake is enough: a woken reader takes everything queued
    // before it sleeps again.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_dwSleepers.load(std::memory_order_relaxed) != 0 && !m_bWaking.exchange(true)) {
        { std::lock_guard<std::mutex> g(m_tLock); }
        m_tCond.notify_one();
    }
    return true;
}

bool CUlxLogQueue::TryPop(void **pp)
{
    u64 qwAt = m_qwPopAt.load(std::memory_order_relaxed);
    for (;;) {
        TCell *ptCell = &m_ptCells[qwAt & m_qwMask];
        const u64 qwSeq = ptCell->qwSeq.load(std::memory_order_acquire);
        const s64 nDiff = static_cast<s64>(qwSeq - (qwAt + 1));
        if (nDiff == 0) {
            if (m_qwPopAt.compare_exchange_weak(qwAt, qwAt + 1, std::memory_order_relaxed)) {
                *pp = ptCell->p;
                ptCell->qwSeq.store(qwAt + m_qwMask + 1, std::memory_order_release);
                return true;
            }
        } else if (nDiff < 0) {
            return false;  // empty
        } else {
            qwAt = m_qwPopAt.load(std::memory_order_relaxed);
        }
    }
}

u32 CUlxLogQueue::PopReady(void **ap, u32 dwMax)
{
    u64 qwAt = m_qwPopAt.load(std::memory_order_relaxed);
    for (;;) {
        // The run of published cells from the reading position; one
        // compare-and-swap claims them all (another reader that moved first
        // makes this one look again).
        u32 dwNum = 0;
        while (dwNum < dwMax) {
            const TCell *ptCell = &m_ptCells[(qwAt + dwNum) & m_qwMask];
            if (ptCell->qwSeq.load(std::memory_order_acquire) != qwAt + dwNum + 1) {
                break;
            }
            ap[dwNum] = ptCell->p;
            dwNum++;
        }
        if (dwNum == 0) {
            return 0;
        }
        if (m_qwPopAt.compare_exchange_weak(qwAt, qwAt + dwNum, std::memory_order_relaxed)) {
            for (u32 i = 0; i < dwNum; i++) {
                m_ptCells[(qwAt + i) & m_qwMask].qwSeq.store(qwAt + i + m_qwMask + 1, std::memory_order_release);
            }
            return dwNum;
        }
    }
}

bool CUlxLogQueue::Pop(void **pp, u32 dwMs)
{
    if (TryPop(pp)) {
        return true;
    }
    if (dwMs == 0 || m_bClosed.load(std::memory_order_acquire)) {
        return TryPop(pp);
    }
    bool bGot = false;
    std::unique_lock<std::mutex> g(m_tLock);
    m_dwSleepers.fetch_add(1);
    // The wake flag is cleared before every look at the ring: a producer that
    // finds it still set (by a wake already spent, or meant for a pointer not
    // yet published when the reader looked) published before the clearing,
    // so this look sees its pointer.
    auto fnReady = [&] {
        m_bWaking.store(false);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        bGot = TryPop(pp);
        return bGot || m_bClosed.load(std::memory_order_acquire);
    };
    if (dwMs == ULX_WAIT_FOREVER) {
        m_tCond.wait(g, fnReady);
    } else {
        m_tCond.wait_for(g, std::chrono::milliseconds(dwMs), fnReady);
    }
    m_dwSleepers.fetch_sub(1);
    return bGot || TryPop(pp);
}

void CUlxLogQueue::Close()
{
    m_bClosed.store(true, std::memory_order_release);
    { std::lock_guard<std::mutex> g(m_tLock); }
    m_tCond.notify_all();
}
