/*
 * Runs one-shot timers on a single thread that sleeps on a loopback UDP socket. PostTimer queues a
 * command under m_tLock and Preempt sends a datagram that ends the sleep; Poll then moves queued
 * commands into the sorted list or, when its wait times out, calls the handlers that are due. The
 * datagram is only a wake-up, as the command itself travels through the in-process queue. Where
 * both locks are needed, m_tSendLock is taken before m_tLock. Create has to succeed before
 * StartThread, because Poll returns at once without a control socket and the loop would spin.
 */
#include "timer/vxmtimermgr.h"

#include <string.h>

#include <chrono>

#include "common/mfdebug.h"

namespace {

u32 VxmSystemTick(void *)
{
    return UlxOsTick32();
}

} // namespace

CVxmTimerMgr::CVxmTimerMgr()
    : m_pRunningOwner(nullptr), m_sControl(ULX_INVALID_SOCKET), m_sClient(ULX_INVALID_SOCKET), m_wControlPort(0),
      m_wClientPort(0), m_wFirstPort(VXM_TIMER_FIRST_PORT), m_wLastPort(VXM_TIMER_LAST_PORT), m_pfTick(VxmSystemTick),
      m_pTickCtx(nullptr), m_bQuit(false), m_dwForeign(0), m_hThread(nullptr)
{
    m_dwBaseTick = Now();
}

CVxmTimerMgr::~CVxmTimerMgr()
{
    Destroy();
}

u32 CVxmTimerMgr::Now() const
{
    return m_pfTick(m_pTickCtx);
}

// Rebases the elapsed time, while nodes already listed keep due times counted from the old base.
// No lock is taken, so set the source before timers are added and the thread runs.
void CVxmTimerMgr::SetTickSource(PFTimerTick pfTick, void *pCtx)
{
    m_pfTick = pfTick ? pfTick : VxmSystemTick;
    m_pTickCtx = pfTick ? pCtx : nullptr;
    m_dwBaseTick = Now();
}

// Takes effect at the next Create; a socket already bound keeps its port.
void CVxmTimerMgr::SetPortRange(u16 wFirst, u16 wLast)
{
    m_wFirstPort = wFirst;
    m_wLastPort = wLast;
}

void CVxmTimerMgr::CloseSockets()
{
    SockClose(m_sControl);
    SockClose(m_sClient);
    m_sControl = ULX_INVALID_SOCKET;
    m_sClient = ULX_INVALID_SOCKET;
    m_wControlPort = 0;
    m_wClientPort = 0;
}

BOOL CVxmTimerMgr::Create()
{
    // Has to come before the locks below, since Destroy takes both of them itself and std::mutex
    // cannot be locked twice by one thread.
    Destroy();
    std::lock_guard<std::mutex> tSend(m_tSendLock);
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (!m_tList.Init(TIMER_MAX_COUNT)) {
        MfPrint("[mediastow]New Timer Failed.\n");
        return FALSE;
    }
    m_atQueue.clear();

    m_sControl = TimerSockCreate();
    if (m_sControl == ULX_INVALID_SOCKET) {
        MfPrint("[mediastow]create control socket error in file timer thread!\n");
        return FALSE;
    }
    if (!TimerSockNonBlocking(m_sControl)) {
        MfPrint("[mediastow]control socket option set error\n");
        CloseSockets();
        return FALSE;
    }
    m_wControlPort = TimerSockBindLoopback(m_sControl, m_wFirstPort, m_wLastPort);
    if (m_wControlPort == 0) {
        CloseSockets();
        MfPrint("\n [mediastow] WatchSock bind Error  \n");
        return FALSE;
    }
    m_sClient = TimerSockCreate();
    if (m_sClient == ULX_INVALID_SOCKET) {
        MfPrint("[mediastow]create client socket error in asf timer thread\n");
        CloseSockets();
        return FALSE;
    }
    /* Bound, so that the thread can tell its own wakes from anybody else's datagrams. */
    if (!TimerSockNonBlocking(m_sClient) || (m_wClientPort = TimerSockBindLoopback(m_sClient, 0, 0)) == 0) {
        MfPrint("[mediastow]client socket option setFIONBIO error\n");
        CloseSockets();
        return FALSE;
    }
    return TRUE;
}

void CVxmTimerMgr::Destroy()
{
    // The thread must end before the locks are taken: it needs m_tLock to finish its pass, and the
    // quit command needs both locks.
    StopThread(ULX_WAIT_FOREVER);
    std::lock_guard<std::mutex> tSend(m_tSendLock);
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_tList.Free();
    m_atQueue.clear();
    CloseSockets();
}

void CVxmTimerMgr::Preempt(const TTimerCommand &tCmd)
{
    // Held until the datagram is sent, so that Destroy cannot close the sockets between the check
    // and the send.
    std::lock_guard<std::mutex> tSend(m_tSendLock);
    if (m_sControl == ULX_INVALID_SOCKET) {
        MfPrint("[mediastow]CVxmTimerMgr::Preempt(), control socket is -1,no action return.\n");
        return;
    }
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        // Queued before the wake is sent; the other way round, the thread could drain the
        // datagram, find an empty queue and go back to sleep. If the send fails, the command stays
        // queued until the next wake.
        m_atQueue.push_back(tCmd);
    }
    u8 abyWake[16] = {tCmd.byCommand};
    int n = TimerSockSendLoopback(m_sClient, m_wControlPort, abyWake, sizeof(abyWake));
    if (n != (int)sizeof(abyWake)) {
        MfPrint("[mediastow]socket sendto mag error, sendto return value is [%d]\n", n);
    }
}

// TRUE does not mean the timer was accepted: Preempt may drop the command, and AddTimer may refuse
// it later on the timer thread. The delay counts from when that thread takes the command, not from
// this call.
BOOL CVxmTimerMgr::PostTimer(u32 dwDelay, void *pReader, PFTimerHandler pfHandler)
{
    TTimerCommand tCmd = {TIMER_CMD_ADD, pReader, dwDelay, pfHandler};
    Preempt(tCmd);
    return TRUE;
}

// Call with m_tLock held, which guards m_tThreadId. While no thread runs, the id is the default
// one and matches no caller.
bool CVxmTimerMgr::OnTimerThread() const
{
    return m_tThreadId == std::this_thread::get_id();
}

BOOL CVxmTimerMgr::CancelTimers(void *pReader, u32 dwWaitMs, BOOL *pbRunning)
{
    std::unique_lock<std::mutex> tLock(m_tLock);
    bool bRunning = false;
    // A handler may cancel its own owner; waiting here would then never see the handler finish, so
    // the timer thread skips the wait. For others, wait_for gives up the lock meanwhile, which
    // RunExpired needs to report the handler done.
    if (!OnTimerThread()) {
        bRunning = !m_tHandlerDone.wait_for(tLock, std::chrono::milliseconds(dwWaitMs),
                                            [&] { return m_pRunningOwner != pReader; });
    }
    if (pbRunning) {
        *pbRunning = bRunning ? TRUE : FALSE;
    }
    // Purging comes after the wait because the handler may have posted a new timer for the same
    // owner while it ran. It happens even if the wait timed out; the running handler is then
    // reported through pbRunning.
    u32 dwRemoved = 0;
    for (auto it = m_atQueue.begin(); it != m_atQueue.end();) {
        if (it->byCommand == TIMER_CMD_ADD && it->pOwner == pReader) {
            it = m_atQueue.erase(it);
            dwRemoved++;
        } else {
            ++it;
        }
    }
    dwRemoved += m_tList.DelOwner(pReader);
    return dwRemoved ? TRUE : FALSE;
}

// Counts timers in the list only; posted ones still in the queue are not included.
u32 CVxmTimerMgr::GetLiveCount()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_tList.m_dwLiveCount;
}

u32 CVxmTimerMgr::GetWaitMs()
{
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_tList.WaitMs(Elapsed());
}

// Runs with m_tLock held, from RunCommands.
BOOL CVxmTimerMgr::AddTimer(u32 dwDelay, PFTimerHandler pfHandler, void *pOwner)
{
    if (!pfHandler) {
        MfPrint("[mediastow] AddTimer Handler is null!\n");
        return FALSE;
    }
    if (m_tList.m_dwLiveCount >= m_tList.m_dwMaxCount) {
        MfPrint("[mediastow]exist timer[%d] more than the max count[%d]\n", m_tList.m_dwLiveCount,
                m_tList.m_dwMaxCount);
        return FALSE;
    }
    // A longer delay would fall outside the window in which differences count as ahead: 1000000001
    // becomes 0, while 1000000000 is kept.
    if (dwDelay > TIMER_WINDOW_MS) {
        MfPrint("[mediastow]because interval is too bigger : %d,so set it to 0\n", dwDelay);
        dwDelay = 0;
    }
    TTimerNode *pt = m_tList.TakeFree();
    if (!pt) {
        MfPrint("[mediastow]New Timer Failed.\n");
        return FALSE;
    }
    pt->pOwner = pOwner;
    pt->dwDelay = dwDelay;
    pt->pfHandler = pfHandler;
    u32 dwElapsed = Elapsed();
    // May wrap: 0xFFFFFFF0 + 0x20 gives 0x10. The insert gets the same dwElapsed, so 0x10 still
    // sorts as 32 ms ahead.
    pt->dwDueTime = dwElapsed + dwDelay;
    m_tList.InsertSorted(pt, dwElapsed);
    m_tList.m_dwLiveCount++;
    return TRUE;
}

void CVxmTimerMgr::DelTimer(void *pOwner)
{
    m_tList.DelOwner(pOwner);
}

// The unnamed parameter makes callers show that they hold m_tLock. One wake may empty several
// commands, leaving later wakes nothing to do. A quit command matches neither branch, as its
// datagram has already done the work.
void CVxmTimerMgr::RunCommands(std::unique_lock<std::mutex> &)
{
    while (!m_atQueue.empty()) {
        TTimerCommand tCmd = m_atQueue.front();
        m_atQueue.pop_front();
        if (tCmd.byCommand == TIMER_CMD_ADD) {
            AddTimer(tCmd.dwDelay, tCmd.pfHandler, tCmd.pOwner);
            if (g_bVxmFileTimerTrace) {
                MfPrint("[vxmfile]add param timer %p\n", tCmd.pOwner);
            }
        } else if (tCmd.byCommand == TIMER_CMD_DELETE) {
            DelTimer(tCmd.pOwner);
            if (g_bVxmFileTimerTrace) {
                MfPrint("[vxmfile]delete param timer %p\n", tCmd.pOwner);
            }
        }
    }
}

void CVxmTimerMgr::RunExpired(std::unique_lock<std::mutex> &tLock)
{
    if (!m_tList.Head()) {
        if (g_bVxmFileTimerTrace) {
            MfPrint("[mediastow]used list is null,no action, return directly,asf timer\n");
        }
        return;
    }
    u32 dwElapsed = Elapsed();
    while (TTimerNode *pt = m_tList.PopDue(dwElapsed)) {
        // Copied out because Release wipes the node, and the handler runs after that.
        void *pOwner = pt->pOwner;
        PFTimerHandler pfHandler = pt->pfHandler;
        u32 dwLate = dwElapsed - pt->dwDueTime;
        m_tList.Release(pt);
        /* The handler runs without the lock; a reader that cancels waits for it. */
        m_pRunningOwner = pOwner;
        // The running owner was set in the same locked stretch that popped the node, so a cancel
        // finds the timer either in the list or running, never in between.
        tLock.unlock();
        pfHandler(pOwner, dwLate);
        tLock.lock();
        m_pRunningOwner = nullptr;
        m_tHandlerDone.notify_all();
        // Read again so that timers which came due during the handler run in this pass too. Timers
        // the handler posts only reach the queue, so a delay of 0 cannot keep this loop going.
        dwElapsed = Elapsed();
    }
}

// One pass does one thing: a time-out runs due timers, a datagram takes commands. A timer posted
// with delay 0 is therefore listed in one pass and fires in a later one.
void CVxmTimerMgr::Poll()
{
    if (m_sControl == ULX_INVALID_SOCKET) {
        MfPrint("[mediastow]control socket is -1,no action return,asf timer\n");
        return;
    }
    std::unique_lock<std::mutex> tLock(m_tLock);
    u32 dwWait = m_tList.WaitMs(Elapsed());
    // Released for the wait, so that other threads can post and cancel while this one sleeps.
    tLock.unlock();
    if (g_bVxmFileTimerTrace) {
        if (dwWait == ULX_WAIT_FOREVER) {
            MfPrint("[mediastow]used list is null, blocked select,asf timer\n");
        } else {
            MfPrint("[mediastow]used list is not null, blocked select,tv:%u\n", dwWait);
        }
    }
    int n = TimerSockWait(m_sControl, dwWait);
    tLock.lock();
    if (n < 0) {
        MfPrint("[vxmfile]vxmfile select error\n");
        return;
    }
    if (n == 0) {
        RunExpired(tLock);
        return;
    }
    u32 dwForeign = 0;
    u32 dwOwn = TimerSockDrain(m_sControl, m_wClientPort, &dwForeign);
    if (dwForeign) {
        m_dwForeign += dwForeign;
        if (g_bVxmFileTimerTrace) {
            MfPrint("[mediastow]%u datagram(s) from another sender ignored\n", dwForeign);
        }
    }
    // Only datagrams from the client socket's port lead to the queue; others are counted and
    // dropped.
    if (dwOwn) {
        RunCommands(tLock);
    }
}

void CVxmTimerMgr::ThreadLoop()
{
    {
        std::lock_guard<std::mutex> tGuard(m_tLock);
        m_tThreadId = std::this_thread::get_id();
    }
    while (!m_bQuit) {
        Poll();
    }
    if (g_bVxmFileTimerTrace) {
        MfPrint("[mediastow]exit the thread\n");
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    // Cleared because the system may give a finished thread's id to a new one, which CancelTimers
    // would then take for the timer thread.
    m_tThreadId = std::thread::id();
}

void CVxmTimerMgr::RequestQuit()
{
    // Set before the wake; otherwise the woken thread could still read false and block again in
    // Poll.
    m_bQuit = true;
    TTimerCommand tCmd = {TIMER_CMD_QUIT, nullptr, 0, nullptr};
    Preempt(tCmd);
}

void *VxmTimerThreadProc(void *pMgr)
{
    static_cast<CVxmTimerMgr *>(pMgr)->ThreadLoop();
    return nullptr;
}

BOOL CVxmTimerMgr::StartThread()
{
    if (m_hThread) {
        return TRUE;
    }
    // An earlier stop leaves the flag set, and the new thread would leave its loop at once.
    m_bQuit = false;
    m_hThread = UlxOsThreadCreate(VxmTimerThreadProc, this, TIMER_THREAD_STACK, nullptr);
    if (!m_hThread) {
        return FALSE;
    }
    UlxOsThreadSetPriority(m_hThread, ULX_THREAD_PRIORITY_HIGHEST);
    return TRUE;
}

// The list, the queue and the sockets stay as they are, so a later StartThread carries on with the
// remaining timers.
BOOL CVxmTimerMgr::StopThread(u32 dwWaitMs)
{
    if (!m_hThread) {
        return TRUE;
    }
    RequestQuit();
    BOOL bEnded = UlxOsThreadWait(m_hThread, dwWaitMs);
    UlxOsThreadClose(m_hThread);
    m_hThread = nullptr;
    return bEnded;
}

// Built on the first call, with neither sockets nor a thread; the user still has to call Create
// and StartThread.
CVxmTimerMgr &VxmTimerMgr()
{
    static CVxmTimerMgr s_tMgr;
    return s_tMgr;
}
