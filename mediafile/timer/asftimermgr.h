/*
 * The ASF timer manager: the twin of the file timer manager for the ASF
 * engine. Callers change its list directly under its lock, which the timer
 * thread holds except while it waits; handlers run with the lock held, so
 * removing an owner's timers also waits for a handler of it that is running.
 * A datagram ("XX") only wakes the thread.
 */
#ifndef MEDIAFILE_ASFTIMERMGR_H
#define MEDIAFILE_ASFTIMERMGR_H

#include <atomic>
#include <mutex>
#include <thread>

#include "timer/timerlist.h"

#define ASF_TIMER_FIRST_PORT 20800
#define ASF_TIMER_LAST_PORT 20849

class CAsfTimerMgr {
public:
    CAsfTimerMgr();
    ~CAsfTimerMgr();
    CAsfTimerMgr(const CAsfTimerMgr &) = delete;
    CAsfTimerMgr &operator=(const CAsfTimerMgr &) = delete;

    BOOL Create();
    void Destroy();

    /* The handler of every ASF timer (the ASF engine's timer entry). */
    void SetHandler(PFTimerHandler pfHandler) { m_pfHandler = pfHandler; }

    /* bTakeLock: the caller is not the timer thread's handler. The node, or null. */
    TTimerNode *AsfAddTimer(void *pOwner, u32 dwDelay, BOOL bTakeLock);
    void AsfDelTimer(void *pOwner);
    void AsfWake();
    /* For handlers, which run with the lock held. */
    void AsfInsertSorted(TTimerNode *ptNode);

    void ThreadLoop();
    void RequestQuit();
    BOOL StartThread();
    BOOL StopThread(u32 dwWaitMs);

    u32 Now() const;
    u32 Elapsed() const { return Now() - m_dwBaseTick; }
    void SetTickSource(PFTimerTick pfTick, void *pCtx);
    void SetPortRange(u16 wFirst, u16 wLast);

    u16 GetControlPort() const { return m_wControlPort; }
    u16 GetClientPort() const { return m_wClientPort; }
    ULX_SOCKET GetControlSocket() const { return m_sControl; }
    u32 GetLiveCount();
    u32 GetForeignDatagrams() const { return m_dwForeign; }

private:
    void AsfPoll(std::unique_lock<std::mutex> &tLock);
    void AsfRunExpired();
    TTimerNode *AddLocked(void *pOwner, u32 dwDelay);
    bool OnTimerThread() const { return m_tThreadId == std::this_thread::get_id(); }
    void CloseSockets();

    std::mutex m_tLock;
    CTimerList m_tList;
    PFTimerHandler m_pfHandler;
    std::atomic<std::thread::id> m_tThreadId;
    ULX_SOCKET m_sControl;
    ULX_SOCKET m_sClient;
    u16 m_wControlPort;
    u16 m_wClientPort;
    u16 m_wFirstPort;
    u16 m_wLastPort;
    u32 m_dwBaseTick;
    PFTimerTick m_pfTick;
    void *m_pTickCtx;
    std::atomic<bool> m_bQuit;
    std::atomic<u32> m_dwForeign;
    ULX_TASK_HANDLE m_hThread;
};

CAsfTimerMgr &AsfTimerMgr();
void *AsfTimerThreadProc(void *pMgr);

#endif
