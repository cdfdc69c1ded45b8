/*
 * Runs timer handlers on one thread that sleeps on a loopback socket until the earliest timer is
 * due. AsfAddTimer puts a node into the sorted list and, when it becomes the head, AsfWake sends a
 * datagram that makes AsfPoll work out its wait again. A wait that times out leads to
 * AsfRunExpired, which calls the handlers. m_tLock guards the list. The handler, tick source and
 * port range are set first, then Create opens the sockets, and StartThread comes last.
 */
#include "timer/asftimermgr.h"

#include "common/mfdebug.h"
#include "timer/vxmtimermgr.h"

namespace {

u32 SystemTick(void *)
{
    return UlxOsTick32();
}

const u32 ASF_TIMER_MEM_SIZE = 8000;

} // namespace

CAsfTimerMgr::CAsfTimerMgr()
    : m_pfHandler(nullptr), m_sControl(ULX_INVALID_SOCKET), m_sClient(ULX_INVALID_SOCKET), m_wControlPort(0),
      m_wClientPort(0), m_wFirstPort(ASF_TIMER_FIRST_PORT), m_wLastPort(ASF_TIMER_LAST_PORT), m_pfTick(SystemTick),
      m_pTickCtx(nullptr), m_bQuit(false), m_dwForeign(0), m_hThread(nullptr)
{
    // Set in the body because m_dwBaseTick is declared before m_pfTick: in the initializer list,
    // Now would call through a pointer not yet set.
    m_dwBaseTick = Now();
}

CAsfTimerMgr::~CAsfTimerMgr()
{
    Destroy();
}

u32 CAsfTimerMgr::Now() const
{
    return m_pfTick(m_pTickCtx);
}

// A null source brings back the system tick. The base is read again so that Elapsed starts near 0
// on the new clock; due times already in the list were counted from the old base, so change the
// source before adding timers.
void CAsfTimerMgr::SetTickSource(PFTimerTick pfTick, void *pCtx)
{
    m_pfTick = pfTick ? pfTick : SystemTick;
    m_pTickCtx = pfTick ? pCtx : nullptr;
    m_dwBaseTick = Now();
}

void CAsfTimerMgr::SetPortRange(u16 wFirst, u16 wLast)
{
    m_wFirstPort = wFirst;
    m_wLastPort = wLast;
}

void CAsfTimerMgr::CloseSockets()
{
    SockClose(m_sControl);
    SockClose(m_sClient);
    m_sControl = ULX_INVALID_SOCKET;
    m_sClient = ULX_INVALID_SOCKET;
    m_wControlPort = 0;
    m_wClientPort = 0;
}

// Can be called again, since it first tears down what an earlier call set up. A failure closes
// whichever sockets are open, and the port range is read here, so SetPortRange matters only before
// this call.
BOOL CAsfTimerMgr::Create()
{
    Destroy();
    std::lock_guard<std::mutex> tGuard(m_tLock);
    if (!m_tList.Init(TIMER_MAX_COUNT)) {
        MfPrint("New Timer Failed.\n");
        return FALSE;
    }
    if (g_bAsfMemPrint) {
        MfPrint("[asflib 44 ]Create new mem: %d at tick:%d\n", ASF_TIMER_MEM_SIZE, Now());
    }
    m_sControl = TimerSockCreate();
    if (m_sControl == ULX_INVALID_SOCKET) {
        MfPrint("create control socket error in asf timer thread!\n");
        return FALSE;
    }
    if (!TimerSockNonBlocking(m_sControl)) {
        MfPrint("socket option set error\n");
        CloseSockets();
        return FALSE;
    }
    m_wControlPort = TimerSockBindLoopback(m_sControl, m_wFirstPort, m_wLastPort);
    if (m_wControlPort == 0) {
        CloseSockets();
        MfPrint("\n [ASF:] WatchSock bind Error  \n");
        return FALSE;
    }
    m_sClient = TimerSockCreate();
    if (m_sClient == ULX_INVALID_SOCKET) {
        MfPrint("create client socket error in asf timer thread\n");
        CloseSockets();
        return FALSE;
    }
    if (!TimerSockNonBlocking(m_sClient)) {
        MfPrint("socket option set error\n");
        CloseSockets();
        return FALSE;
    }
    // The client port is searched from one above the control port: with control on 20800 that is
    // 20801 to 20849. If control got the last port, no range is left and the call fails without a
    // search.
    if (m_wControlPort >= m_wLastPort ||
        (m_wClientPort = TimerSockBindLoopback(m_sClient, (u16)(m_wControlPort + 1), m_wLastPort)) == 0) {
        CloseSockets();
        MfPrint("\n [ASF:] ClientSock bind Error  \n");
        return FALSE;
    }
    return TRUE;
}

void CAsfTimerMgr::Destroy()
{
    // The thread is stopped before the lock is taken. It needs the lock to come out of its wait,
    // so holding it here would block both for ever.
    StopThread(ULX_WAIT_FOREVER);
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_tList.Free();
    CloseSockets();
}

// The caller holds the lock or is a handler. The handler is copied into the node, so a later
// SetHandler affects new timers only. With 1200 ms elapsed, a delay of 30 is due at 1230.
TTimerNode *CAsfTimerMgr::AddLocked(void *pOwner, u32 dwDelay)
{
    if (m_tList.m_dwLiveCount >= m_tList.m_dwMaxCount) {
        MfPrint("[asftimer]exist timer[%d] more than the max count[%d]\n", m_tList.m_dwLiveCount,
                m_tList.m_dwMaxCount);
        return nullptr;
    }
    TTimerNode *pt = m_tList.TakeFree();
    if (!pt) {
        MfPrint("New Timer Failed.\n");
        return nullptr;
    }
    pt->pOwner = pOwner;
    pt->dwDelay = dwDelay;
    pt->pfHandler = m_pfHandler;
    u32 dwElapsed = Elapsed();
    pt->dwDueTime = dwElapsed + dwDelay;
    m_tList.InsertSorted(pt, dwElapsed);
    m_tList.m_dwLiveCount++;
    return pt;
}

// The std::mutex is not recursive, so a handler must not lock it again. Once the lock is released
// the timer may fire and its node be reused, so other threads should take the result only as a
// sign of success.
TTimerNode *CAsfTimerMgr::AsfAddTimer(void *pOwner, u32 dwDelay, BOOL bTakeLock)
{
    /* The timer thread already holds the lock while a handler runs. */
    bool bLock = bTakeLock && !OnTimerThread();
    if (bLock) {
        m_tLock.lock();
    }
    TTimerNode *pt = AddLocked(pOwner, dwDelay);
    /* A new head, also of a list that had timers, must not wait behind the old one. */
    bool bNewHead = pt && m_tList.Head() == pt;
    if (bLock) {
        m_tLock.unlock();
    }
    // The timer thread needs no datagram, as it works out its wait again after the handlers
    // return.
    if (bNewHead && !OnTimerThread()) {
        AsfWake();
    }
    return pt;
}

void CAsfTimerMgr::AsfInsertSorted(TTimerNode *ptNode)
{
    m_tList.InsertSorted(ptNode, Elapsed());
}

void CAsfTimerMgr::AsfDelTimer(void *pOwner)
{
    if (OnTimerThread()) {
        m_tList.DelOwner(pOwner);
        return;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    m_tList.DelOwner(pOwner);
}

void CAsfTimerMgr::AsfWake()
{
    if (m_sClient == ULX_INVALID_SOCKET) {
        return;
    }
    int n = TimerSockSendLoopback(m_sClient, m_wControlPort, "XX", 2);
    if (n != 2) {
        MfPrint("socket sendto mag error, sendto return value is [%d]\n", n);
    }
}

u32 CAsfTimerMgr::GetLiveCount()
{
    if (OnTimerThread()) {
        return m_tList.m_dwLiveCount;
    }
    std::lock_guard<std::mutex> tGuard(m_tLock);
    return m_tList.m_dwLiveCount;
}

// The serial difference is signed so that it still works when the counter wraps: with a limit of
// 0, serial 0xFFFFFFFF gives -1 and runs, while serial 0 gives 0 and ends the pass.
void CAsfTimerMgr::AsfRunExpired()
{
    if (!m_tList.Head()) {
        if (g_dwAsfPrintLevel > 0) {
            MfPrint("used list is null,no action, return directly,asf timer\n");
        }
        return;
    }
    /* Timers that handlers arm during this run wait for the next pass, so a
     * handler that re-arms at 0 ms cannot keep the lock from everyone else. */
    u32 dwRunSerial = m_tList.NextSerial();
    u32 dwElapsed = Elapsed();
    while (m_tList.Head() && (s32)(m_tList.Head()->dwSerial - dwRunSerial) < 0) {
        TTimerNode *pt = m_tList.PopDue(dwElapsed);
        if (!pt) {
            break;
        }
        void *pOwner = pt->pOwner;
        PFTimerHandler pfHandler = pt->pfHandler;
        u32 dwLate = dwElapsed - pt->dwDueTime;
        // The node is given back before the call, so owner, handler and lateness are copied first,
        // and the handler may add or delete timers freely.
        m_tList.Release(pt);
        if (pfHandler) {
            pfHandler(pOwner, dwLate);
        }
        // Read again so that timers which came due during a slow handler run in this pass too.
        dwElapsed = Elapsed();
    }
}

void CAsfTimerMgr::AsfPoll(std::unique_lock<std::mutex> &tLock)
{
    if (m_sControl == ULX_INVALID_SOCKET) {
        MfPrint("control socket is -1,no action return,asf timer\n");
        return;
    }
    u32 dwWait = m_tList.WaitMs(Elapsed());
    if (g_dwAsfPrintLevel > 0) {
        if (dwWait == ULX_WAIT_FOREVER) {
            MfPrint("used list is null, blocked select,asf timer\n");
        } else {
            MfPrint("used list is not null, timer tv:%u\n", dwWait);
        }
    }
    // A timer added between the unlock and the wait is not missed: its datagram stays queued in
    // the socket and ends the wait at once.
    tLock.unlock();
    int n = TimerSockWait(m_sControl, dwWait);
    tLock.lock();
    if (n < 0) {
        MfPrint("asflib select error\n");
    } else if (n == 0) {
        AsfRunExpired();
    } else {
        // No handler runs after a datagram; the next poll finds a wait of 0 if a timer is due. The
        // client port tells the drain which sender is ours.
        u32 dwForeign = 0;
        TimerSockDrain(m_sControl, m_wClientPort, &dwForeign);
        m_dwForeign += dwForeign;
    }
}

void CAsfTimerMgr::ThreadLoop()
{
    std::unique_lock<std::mutex> tLock(m_tLock);
    m_tThreadId = std::this_thread::get_id();
    while (!m_bQuit) {
        AsfPoll(tLock);
    }
    // Cleared because a later thread may get the same id and would then skip the lock.
    m_tThreadId = std::thread::id();
}

void CAsfTimerMgr::RequestQuit()
{
    // The flag is set before the wake. The other way round, the thread could wake, see no quit and
    // go back to a wait without end.
    m_bQuit = true;
    AsfWake();
}

void *AsfTimerThreadProc(void *pMgr)
{
    static_cast<CAsfTimerMgr *>(pMgr)->ThreadLoop();
    return nullptr;
}

BOOL CAsfTimerMgr::StartThread()
{
    if (m_hThread) {
        return TRUE;
    }
    // An earlier stop leaves the flag set, and a new thread would end at once.
    m_bQuit = false;
    m_hThread = UlxOsThreadCreate(AsfTimerThreadProc, this, TIMER_THREAD_STACK, nullptr);
    if (!m_hThread) {
        return FALSE;
    }
    UlxOsThreadSetPriority(m_hThread, ULX_THREAD_PRIORITY_HIGHEST);
    return TRUE;
}

// Not for use in a handler, where the thread would wait for itself. The handle is closed and
// cleared even if the wait runs out.
BOOL CAsfTimerMgr::StopThread(u32 dwWaitMs)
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

// Built on first use; Create and StartThread are still up to the caller.
CAsfTimerMgr &AsfTimerMgr()
{
    static CAsfTimerMgr s_tMgr;
    return s_tMgr;
}
