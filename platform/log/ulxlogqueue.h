/*
 * The log's queue of record pointers (internal): many producers, one log
 * task. A push is a couple of atomic steps and wakes the task only while it
 * sleeps, so producers never queue behind a lock or a system call.
 */
#ifndef ULX_LOG_ULXLOGQUEUE_H
#define ULX_LOG_ULXLOGQUEUE_H

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ulx/ulxtypes.h"

class CUlxLogQueue {
public:
    // Room for at least dwCapacity pointers (a power of two at or above it); null without memory.
    static CUlxLogQueue *Create(u32 dwCapacity);
    ~CUlxLogQueue();
    CUlxLogQueue(const CUlxLogQueue &) = delete;
    CUlxLogQueue &operator=(const CUlxLogQueue &) = delete;

    // False when the queue is closed or full.
    bool Push(void *p);
    // The oldest pointer; waits up to dwMs (ULX_WAIT_FOREVER: no limit). False
    // when none came in time, or when the queue is closed and empty.
    bool Pop(void **pp, u32 dwMs);
    // Up to dwMax of the oldest pointers that are there now, claimed at once;
    // how many (0 when none). Never waits.
    u32 PopReady(void **ap, u32 dwMax);
    // Pushes fail from now on; pops take what is left, then fail at once.
    void Close();

private:
    struct TCell {
        std::atomic<u64> qwSeq;
        void *p;
    };
    CUlxLogQueue(TCell *ptCells, u64 qwMask);
    bool TryPop(void **pp);

    TCell *m_ptCells;
    u64 m_qwMask;
    alignas(64) std::atomic<u64> m_qwPushAt;
    alignas(64) std::atomic<u64> m_qwPopAt;
    alignas(64) std::atomic<u32> m_dwSleepers;
    // Set by the producer that wakes the sleeping reader; the others need not.
    std::atomic<bool> m_bWaking;
    std::atomic<bool> m_bClosed;
    std::mutex m_tLock;
    std::condition_variable m_tCond;
};

#endif
