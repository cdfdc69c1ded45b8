/*
 * The file timer manager: one thread that paces every MP4 reader with
 * one-shot millisecond timers. The thread waits on a UDP control socket bound
 * to 127.0.0.1 until the earliest timer is due or it is woken.
 *
 * Commands (add, delete, quit) travel through an in-process queue; the
 * datagram only wakes the thread, and only one from the manager's own client
 * socket is taken as a wake. Nothing a datagram carries is ever called.
 */
#ifndef MEDIAFILE_VXMTIMERMGR_H
#define MEDIAFILE_VXMTIMERMGR_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "timer/timerlist.h"

enum ETimerCommand {
    TIMER_CMD_ADD = 1,
    TIMER_CMD_DELETE = 2,
    TIMER_CMD_QUIT = 3 /* only wakes the thread */
};

struct TTimerCommand {
    u8 byCommand;
    void *pOwner;
    u32 dwDelay;
    PFTimerHandler pfHandler;
};

#define VXM_TIMER_FIRST_PORT 20900
#define VXM_TIMER_LAST_PORT 20949
#define TIMER_THREAD_STACK 0x20000u
/* As long as a reader's stop kept retrying (99 times 40 ms): a handler
 * blocked on a lock of the canceller must not hang it for good. */
#define TIMER_CANCEL_WAIT_MS 3960u

class CVxmTimerMgr {
public:
    CVxmTimerMgr();
    ~CVxmTimerMgr();
    CVxmTimerMgr(const CVxmTimerMgr &) = delete;
    CVxmTimerMgr &operator=(const CVxmTimerMgr &) = delete;

    BOOL Create();
    void Destroy();

    void Preempt(const TTimerCommand &tCmd);
    BOOL PostTimer(u32 dwDelay, void *pReader, PFTimerHandler pfHandler);
    /* Removes every timer of pReader, queued or live. Away from the timer
     * thread it first waits (up to dwWaitMs) until no handler of pReader is
     * running, so the reader may be destroyed when it returns; *pbRunning
     * tells when a handler was still running at the end of the wait. TRUE
     * when a timer was removed. */
    BOOL CancelTimers(void *pReader, u32 dwWaitMs = TIMER_CANCEL_WAIT_MS, BOOL *pbRunning = nullptr);

    /* The timer thread's body (VxmTimerThreadProc); runs Poll until quit. */
    void ThreadLoop();
    /* One pass of the thread: wait, then run what is due or what was sent. */
    void Poll();
    void RequestQuit();
    /* Starts the thread (stack 0x20000, highest normal priority). */
    BOOL StartThread();
    /* Asks the thread to quit and waits up to dwWaitMs for it; TRUE when it ended. */
    BOOL StopThread(u32 dwWaitMs);

    u32 Now() const;
    u32 Elapsed() const { return Now() - m_dwBaseTick; }
    /* Replaces the clock (null: the system tick) and takes a new base tick. */
    void SetTickSource(PFTimerTick pfTick, void *pCtx);
    /* The ports Create tries; tests give a range of their own. */
    void SetPortRange(u16 wFirst, u16 wLast);

    u16 GetControlPort() const { return m_wControlPort; }
    ULX_SOCKET GetControlSocket() const { return m_sControl; }
    u32 GetLiveCount();
    /* The wait the next pass would start with (ULX_WAIT_FOREVER: none). */
    u32 GetWaitMs();
    u32 GetForeignDatagrams() const { return m_dwForeign; }

private:
    BOOL AddTimer(u32 dwDelay, PFTimerHandler pfHandler, void *pOwner);
    void DelTimer(void *pOwner);
    void RunExpired(std::unique_lock<std::mutex> &tLock);
    void RunCommands(std::unique_lock<std::mutex> &tLock);
    bool OnTimerThread() const;
    void CloseSockets();

    mutable std::mutex m_tLock;
    std::condition_variable m_tHandlerDone;
    CTimerList m_tList;
    std::deque<TTimerCommand> m_atQueue;
    void *m_pRunningOwner;
    std::thread::id m_tThreadId;
    std::mutex m_tSendLock;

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

/* This copy of the library's file timer manager. */
CVxmTimerMgr &VxmTimerMgr();
void *VxmTimerThreadProc(void *pMgr);

#endif
