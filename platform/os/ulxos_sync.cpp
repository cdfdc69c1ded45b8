// Semaphores, events and the pointer FIFO, on the standard library's mutex
// and condition variable (steady clock, so wall-clock jumps do not matter).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

#include "ulx/ulxos.h"

namespace {
template <class Pred>
bool WaitFor(std::condition_variable &tCond, std::unique_lock<std::mutex> &g, u32 dwMs, Pred pred)
{
    if (dwMs == ULX_WAIT_FOREVER) {
        tCond.wait(g, pred);
        return true;
    }
    return tCond.wait_for(g, std::chrono::milliseconds(dwMs), pred);
}
}  // namespace

// One thread waiting on a semaphore, on its own stack, in line for the next unit.
struct TSemWaiter {
    std::condition_variable tCond;
    bool bGranted = false;
    TSemWaiter *pNext = nullptr;
    TSemWaiter *pPrev = nullptr;
};

// The count changes with one compare-and-swap while nobody waits; the mutex
// is only for waiters. A give while someone waits hands its unit to the
// longest waiter, so a thread that takes and gives in a loop cannot keep a
// waiter out for as long as it goes on.
struct TUlxOsSem {
    std::atomic<u32> dwCount;
    std::atomic<u32> dwWaiters;
    u32 dwMax;
    std::mutex tLock;
    TSemWaiter *pHead;  // the line of waiters, under tLock
    TSemWaiter *pTail;
};

namespace {
bool TryTake(TUlxOsSem *p)
{
    u32 dwSeen = p->dwCount.load();
    while (dwSeen > 0) {
        if (p->dwCount.compare_exchange_weak(dwSeen, dwSeen - 1)) {
            return true;
        }
    }
    return false;
}

bool CountUp(TUlxOsSem *p)
{
    u32 dwSeen = p->dwCount.load();
    do {
        if (dwSeen >= p->dwMax) {
            return false;
        }
    } while (!p->dwCount.compare_exchange_weak(dwSeen, dwSeen + 1));
    return true;
}

void LineAppend(TUlxOsSem *p, TSemWaiter *pW)
{
    pW->pPrev = p->pTail;
    if (p->pTail != nullptr) {
        p->pTail->pNext = pW;
    } else {
        p->pHead = pW;
    }
    p->pTail = pW;
}

void LineRemove(TUlxOsSem *p, TSemWaiter *pW)
{
    (pW->pPrev != nullptr ? pW->pPrev->pNext : p->pHead) = pW->pNext;
    (pW->pNext != nullptr ? pW->pNext->pPrev : p->pTail) = pW->pPrev;
    pW->pNext = pW->pPrev = nullptr;
}
}  // namespace

ULX_SEM_HANDLE UlxOsSemCreate(u32 dwInitial, u32 dwMax)
{
    if (dwMax == 0 || dwInitial > dwMax) {
        return nullptr;
    }
    TUlxOsSem *p = new (std::nothrow) TUlxOsSem;
    if (p != nullptr) {
        p->dwCount.store(dwInitial);
        p->dwWaiters.store(0);
        p->dwMax = dwMax;
        p->pHead = p->pTail = nullptr;
    }
    return p;
}

BOOL UlxOsSemTake(ULX_SEM_HANDLE hSem, u32 dwMs)
{
    if (hSem == nullptr) {
        return FALSE;
    }
    if (TryTake(hSem)) {
        return TRUE;
    }
    std::unique_lock<std::mutex> g(hSem->tLock);
    // Announced before the count is looked at again, so a give that the look
    // misses sees the waiter and wakes it.
    TSemWaiter tMe;
    LineAppend(hSem, &tMe);
    hSem->dwWaiters++;
    const bool bTaken = WaitFor(tMe.tCond, g, dwMs, [&] { return tMe.bGranted || TryTake(hSem); });
    hSem->dwWaiters--;
    if (!tMe.bGranted) {
        LineRemove(hSem, &tMe);
    }
    return bTaken ? TRUE : FALSE;
}

BOOL UlxOsSemGive(ULX_SEM_HANDLE hSem)
{
    if (hSem == nullptr) {
        return FALSE;
    }
    if (hSem->dwWaiters.load() == 0) {
        if (!CountUp(hSem)) {
            return FALSE;
        }
        if (hSem->dwWaiters.load() == 0) {
            return TRUE;
        }
        // A waiter came meanwhile: taking the mutex puts this after its last
        // look or after it has started to wait; either way it is not missed.
        std::lock_guard<std::mutex> g(hSem->tLock);
        if (hSem->pHead != nullptr) {
            hSem->pHead->tCond.notify_one();
        }
        return TRUE;
    }
    // Notified under the lock: the waiter may delete the semaphore as soon as it has its unit.
    std::lock_guard<std::mutex> g(hSem->tLock);
    TSemWaiter *pW = hSem->pHead;
    if (pW == nullptr) {
        return CountUp(hSem) ? TRUE : FALSE;
    }
    if (hSem->dwCount.load() >= hSem->dwMax) {
        return FALSE;
    }
    LineRemove(hSem, pW);
    pW->bGranted = true;
    pW->tCond.notify_one();
    return TRUE;
}

void UlxOsSemDelete(ULX_SEM_HANDLE hSem)
{
    delete hSem;
}

u32 UlxOsSemCount(ULX_SEM_HANDLE hSem)
{
    if (hSem == nullptr) {
        return 0;
    }
    return hSem->dwCount.load();
}

struct TUlxOsEvent {
    std::mutex tLock;
    std::condition_variable tCond;
    bool bManual;
    bool bSet;
};

ULX_EVENT_HANDLE UlxOsEventCreate(BOOL bManualReset, BOOL bInitialSet)
{
    TUlxOsEvent *p = new (std::nothrow) TUlxOsEvent;
    if (p != nullptr) {
        p->bManual = bManualReset != FALSE;
        p->bSet = bInitialSet != FALSE;
    }
    return p;
}

void UlxOsEventSet(ULX_EVENT_HANDLE hEvent)
{
    if (hEvent == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> g(hEvent->tLock);
        hEvent->bSet = true;
    }
    hEvent->tCond.notify_all();
}

void UlxOsEventReset(ULX_EVENT_HANDLE hEvent)
{
    if (hEvent != nullptr) {
        std::lock_guard<std::mutex> g(hEvent->tLock);
        hEvent->bSet = false;
    }
}

BOOL UlxOsEventWait(ULX_EVENT_HANDLE hEvent, u32 dwMs)
{
    if (hEvent == nullptr) {
        return FALSE;
    }
    std::unique_lock<std::mutex> g(hEvent->tLock);
    if (!WaitFor(hEvent->tCond, g, dwMs, [hEvent] { return hEvent->bSet; })) {
        return FALSE;
    }
    if (!hEvent->bManual) {
        hEvent->bSet = false;
    }
    return TRUE;
}

void UlxOsEventDelete(ULX_EVENT_HANDLE hEvent)
{
    delete hEvent;
}

// The pointer FIFO. In a burst the reader finds the next item by looking a
// moment longer before it sleeps, and a writer makes the system call that
// wakes a reader only when one sleeps; a burst of posts thus passes without
// a sleep or a wake per item. The lock is likewise looked at a moment
// before a thread sleeps on it.
struct TUlxOsFifo {
    std::mutex tLock;
    std::condition_variable tCond;
    std::deque<void *> tItems;
    std::atomic<u32> dwCount{0};
    u32 dwSleepers = 0; // under tLock
    u32 dwCapacity;
    bool bClosed = false;
};

namespace {
// Some tens of microseconds: far more than a post takes, far less than a tick.
const u32 kFifoLookTurns = 2000;
const u32 kLockTurns = 100;

std::unique_lock<std::mutex> FifoLock(TUlxOsFifo *p)
{
    for (u32 i = 0; i < kLockTurns; i++) {
        if (p->tLock.try_lock()) {
            return std::unique_lock<std::mutex>(p->tLock, std::adopt_lock);
        }
        __builtin_ia32_pause();
    }
    return std::unique_lock<std::mutex>(p->tLock);
}

bool FifoTake(TUlxOsFifo *p, void **ppItem)
{
    if (p->tItems.empty()) {
        return false;
    }
    *ppItem = p->tItems.front();
    p->tItems.pop_front();
    p->dwCount.store(static_cast<u32>(p->tItems.size()), std::memory_order_relaxed);
    return true;
}
}  // namespace

ULX_FIFO_HANDLE UlxOsFifoCreate(u32 dwCapacity)
{
    if (dwCapacity == 0) {
        return nullptr;
    }
    TUlxOsFifo *p = new (std::nothrow) TUlxOsFifo;
    if (p != nullptr) {
        p->dwCapacity = dwCapacity;
    }
    return p;
}

BOOL UlxOsFifoPush(ULX_FIFO_HANDLE hFifo, void *pItem)
{
    if (hFifo == nullptr) {
        return FALSE;
    }
    std::unique_lock<std::mutex> g = FifoLock(hFifo);
    if (hFifo->bClosed || hFifo->tItems.size() >= hFifo->dwCapacity) {
        return FALSE;
    }
    hFifo->tItems.push_back(pItem);
    hFifo->dwCount.store(static_cast<u32>(hFifo->tItems.size()), std::memory_order_relaxed);
    // Woken under the lock: the reader may delete the FIFO as soon as it has
    // the item (a quit request), and after the unlock the writer must not
    // touch it any more.
    if (hFifo->dwSleepers > 0) {
        hFifo->tCond.notify_one();
    }
    return TRUE;
}

BOOL UlxOsFifoPop(ULX_FIFO_HANDLE hFifo, void **ppItem, u32 dwMs)
{
    if (hFifo == nullptr || ppItem == nullptr) {
        return FALSE;
    }
    {
        std::unique_lock<std::mutex> g = FifoLock(hFifo);
        if (FifoTake(hFifo, ppItem)) {
            return TRUE;
        }
        if (hFifo->bClosed || dwMs == 0) {
            return FALSE;
        }
    }
    for (u32 i = 0; i < kFifoLookTurns && hFifo->dwCount.load(std::memory_order_relaxed) == 0; i++) {
        __builtin_ia32_pause();
    }
    std::unique_lock<std::mutex> g = FifoLock(hFifo);
    hFifo->dwSleepers++;
    WaitFor(hFifo->tCond, g, dwMs, [hFifo] { return !hFifo->tItems.empty() || hFifo->bClosed; });
    hFifo->dwSleepers--;
    return FifoTake(hFifo, ppItem) ? TRUE : FALSE;
}

u32 UlxOsFifoCount(ULX_FIFO_HANDLE hFifo)
{
    if (hFifo == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> g(hFifo->tLock);
    return static_cast<u32>(hFifo->tItems.size());
}

void UlxOsFifoClose(ULX_FIFO_HANDLE hFifo)
{
    if (hFifo == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> g(hFifo->tLock);
    hFifo->bClosed = true;
    hFifo->tCond.notify_all();
}

void UlxOsFifoDelete(ULX_FIFO_HANDLE hFifo)
{
    delete hFifo;
}
