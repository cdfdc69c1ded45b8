// The channel's connect and heartbeat tasks, their start and their stop.
#include <string.h>

#include <atomic>
#include <mutex>

#include "api/push/websocket.h"
#include "api/state/nvrstatetask.h"
#include "ulx/debuglog.h"
#include "ulx/ulxbase.h"

// Runs two background tasks over the handle table of the CWebSocket singleton: one opens
// connections, gives up those that stay connecting too long and sends subscriptions still due, the
// other sends heartbeats to connected handles. Init starts both or neither, and a stop sets a
// task's own event and then joins it. A connect pass walks the handles by position and takes each
// from disconnected to connecting, or back to disconnected with a fresh stack after a timeout. The
// intervals are read again for every pause, so a change applies from the next one.
#define WSLOG(...) DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, __VA_ARGS__)

namespace {

const u32 kTaskPriority = 10; // below 50: the time-critical class
const u32 kStopPollMs = 10;
// Filled by position, so the values must keep the order in which TWsTiming declares its fields.
const TWsTiming kDefaultTiming = {2000, 20000, 30000, 100};

std::mutex g_tTimingLock;
TWsTiming g_tTiming = kDefaultTiming;
// Null stands for DefaultTaskCreate. It is atomic because Init may read it on one thread while
// another stores a replacement.
std::atomic<PFWsTaskCreate> g_pfTaskCreate{nullptr};

ULX_TASK_HANDLE DefaultTaskCreate(ULX_TASK_ENTRY pfEntry, const char *pszName)
{
    (void)pszName;
    return UlxTaskCreate(pfEntry, 0, kTaskPriority, nullptr, nullptr);
}

ULX_TASK_HANDLE StartTask(ULX_TASK_ENTRY pfEntry, const char *pszName)
{
    // Loaded once, so that the null test and the call see the same pointer even if it is replaced
    // in between.
    PFWsTaskCreate pfCreate = g_pfTaskCreate.load();
    return (pfCreate != nullptr ? pfCreate : DefaultTaskCreate)(pfEntry, pszName);
}

// Signals the event, waits for the task to return, then closes and clears the handle. The cleared
// handle makes a second stop a no-op. A task must not stop itself this way, since it would wait
// for its own end for ever.
void StopTask(ULX_EVENT_HANDLE hStop, ULX_TASK_HANDLE *phTask)
{
    if (*phTask == nullptr) {
        return;
    }
    UlxOsEventSet(hStop);
    // The wait has no limit: a task in the middle of a pass finishes that pass before it sees the
    // event. Closing comes after it, while the handle is no longer needed.
    UlxOsThreadWait(*phTask, ULX_WAIT_FOREVER);
    UlxOsThreadClose(*phTask);
    *phTask = nullptr;
}

// A plain function, because the hook has no object to call on; it finds the singleton itself.
void WsDisConnectHook(u32 dwHandle)
{
    CWebSocket::GetInstance()->DisConnect(dwHandle);
}

}  // namespace

void CWebSocket::SetTimingForTest(const TWsTiming *ptTiming)
{
    std::lock_guard<std::mutex> tGuard(g_tTimingLock);
    g_tTiming = ptTiming != nullptr ? *ptTiming : kDefaultTiming;
}

TWsTiming CWebSocket::Timing()
{
    std::lock_guard<std::mutex> tGuard(g_tTimingLock);
    // Returns a copy made under the lock, so a caller never sees half of a change.
    return g_tTiming;
}

void CWebSocket::SetTaskCreateForTest(PFWsTaskCreate pfCreate)
{
    g_pfTaskCreate.store(pfCreate);
}

BOOL CWebSocket::Init()
{
    std::lock_guard<std::mutex> tGuard(m_tInitLock);
    // Two first logins may both have seen the channel down.
    if (m_bInit) {
        return TRUE;
    }
    // An earlier stop may have left an event set, and a new task would then leave at its first
    // wait. The resets must therefore come before the starts.
    UlxOsEventReset(m_hWsConnectStop);
    UlxOsEventReset(m_hWsHeartBeatStop);
    m_hWsConnectTask = StartTask(WsConnectTask, "_WsConnect");
    m_hWsHeartBeatTask = StartTask(WsHeartBeatTask, "_WsHeartBeat");
    if (m_hWsConnectTask == nullptr || m_hWsHeartBeatTask == nullptr) {
        if (m_hWsConnectTask == nullptr) {
            WSLOG("[CWebSocket::Init] _WsConnect UlxTaskCreate failed.\n");
        }
        if (m_hWsHeartBeatTask == nullptr) {
            WSLOG("[CWebSocket::Init] _WsHeartBeat UlxTaskCreate failed.\n");
        }
        // The next login starts both again: the one that did start must not run twice.
        StopTask(m_hWsConnectStop, &m_hWsConnectTask);
        // StopTask skips a null handle, so both calls can be made whichever start failed.
        StopTask(m_hWsHeartBeatStop, &m_hWsHeartBeatTask);
        return FALSE;
    }
    // Reached only with both tasks running, so a failed Init registers no hook and leaves m_bInit
    // unset for another try.
    NvrStateSetWsDisConnectHook(WsDisConnectHook);
    m_bInit = 1;
    return TRUE;
}

void CWebSocket::QuitWsHeartBeatThread()
{
    WSLOG("[CWebSocket::QuitWsHeartBeatThread] begin.\n");
    {
        // Held across the join, so Init cannot start a new task while the old one is ending. Code
        // run by the task must not take m_tInitLock, or the two would wait for each other.
        std::lock_guard<std::mutex> tGuard(m_tInitLock);
        StopTask(m_hWsHeartBeatStop, &m_hWsHeartBeatTask);
    }
    WSLOG("[CWebSocket::QuitWsHeartBeatThread] end.\n");
}

void CWebSocket::QuitWsConnectThread()
{
    std::lock_guard<std::mutex> tGuard(m_tInitLock);
    StopTask(m_hWsConnectStop, &m_hWsConnectTask);
}

void *CWebSocket::WsConnectTask(void *pParam)
{
    (void)pParam;
    CWebSocket *pThis = GetInstance();
    for (;;) {
        if (UlxOsEventWait(pThis->m_hWsConnectStop, kStopPollMs)) {
            break;
        }
        pThis->ConnectPass();
        // The pause ends early at a stop, so that clean-up does not wait for it.
        if (UlxOsEventWait(pThis->m_hWsConnectStop, Timing().dwConnectPassMs)) {
            break;
        }
    }
    return nullptr;
}

void *CWebSocket::WsHeartBeatTask(void *pParam)
{
    (void)pParam;
    CWebSocket *pThis = GetInstance();
    for (;;) {
        if (UlxOsEventWait(pThis->m_hWsHeartBeatStop, kStopPollMs)) {
            break;
        }
        // Positions count from 1. The table may change during the walk, so a position that no
        // longer yields a connected handle is passed over.
        const u32 dwNum = pThis->HandleCount();
        for (u32 i = 1; i <= dwNum; i++) {
            u32 dwHandle = 0;
            if (pThis->GetNthConnected(i, &dwHandle)) {
                pThis->WsHeartBeat(dwHandle);
            }
        }
        if (UlxOsEventWait(pThis->m_hWsHeartBeatStop, Timing().dwHeartBeatMs)) {
            break;
        }
    }
    return nullptr;
}

void CWebSocket::ConnectPass()
{
    const u32 dwNum = HandleCount();
    for (u32 i = 1; i <= dwNum; i++) {
        u32 dwHandle = 0;
        if (GetNthDisconnected(i, &dwHandle)) {
            DoWsConnect(dwHandle);
        } else if (GetNth(i, WS_CONN_STATE_CONNECTING, &dwHandle)) {
            CheckConnecting(dwHandle);
        }
        // A subscription is sent only on a connected handle that has one and is not yet marked.
        // The mark is set only when DoSubscribeMsg returns 0, so a failed send is tried again in
        // the next pass.
        if (GetNthConnected(i, &dwHandle) && GetSubscribeNum(dwHandle) > 0 && !GetSubscribed(dwHandle)) {
            if (DoSubscribeMsg(dwHandle) == 0) {
                SetSubscribed(dwHandle);
            }
        }
    }
}

void CWebSocket::DoWsConnect(u32 dwHandle)
{
    TWsHandle tWsHandle;
    if (!GetHandle(dwHandle, &tWsHandle)) {
        return;
    }
    WSLOG("[CWebSocket::DoWsConnect] tWsHandle.szNvrIp = %s, tWsHandle.wPort = %u\n", tWsHandle.szNvrIp,
          static_cast<u32>(tWsHandle.wPort));
    // Held shared to the end of the function, so anyone who takes m_tStackUse exclusively waits
    // until prepare and start are done with the stack.
    std::shared_lock<std::shared_mutex> tUse(m_tStackUse);
    // A disconnect between the copy and here took the stack away.
    HLwsHelperClient hStack = nullptr;
    if (!GetWsStackIns(dwHandle, &hStack) || hStack != tWsHandle.pWsStackIns) {
        return;
    }
    const TLwsHelperConnParam tParam = {tWsHandle.szNvrIp, tWsHandle.wPort, tWsHandle.szHttpUrlPath, m_achProtoName,
                                        tWsHandle.bUseSSL};
    int32_t nConnectId = -1;
    int32_t eRet = LwsHelperClientConnPrepareEx(hStack, &tParam, &nConnectId);
    if (eRet != APP_OK) {
        WSLOG("[CWebSocket::DoWsConnect] LwsHelperClientConnPrepare failed, eRet=%d\n", eRet);
        return;
    }
    // Stored before the start call, so the record already has its id and state if the connection
    // reports before LwsHelperClientConnStart returns.
    SetConnectId(dwHandle, nConnectId);
    SetConnectState(dwHandle, WS_CONN_STATE_CONNECTING);
    eRet = LwsHelperClientConnStart(hStack, nConnectId);
    if (eRet != APP_OK) {
        WSLOG("[CWebSocket::DoWsConnect] LwsHelperClientConnStart failed, eRet=%d\n", eRet);
        // Undoes the two settings above; back in the disconnected state, the handle is picked up
        // again by the next pass.
        SetConnectId(dwHandle, -1);
        SetConnectState(dwHandle, WS_CONN_STATE_DISCONNECTED);
        return;
    }
    WSLOG("[CWebSocket::DoWsConnect] dwWsHandle=%u, nConnectId=%d\n", dwHandle, nConnectId);
}

// Works in three steps: detach the overdue stack under the lock, destroy it and create another
// without the lock, then take the lock again to fit the new one.
void CWebSocket::CheckConnecting(u32 dwHandle)
{
    const u32 dwTimeout = Timing().dwConnectingTimeoutMs;
    HLwsHelperClient hStack = nullptr;
    s32 nConnectId = -1;
    u32 dwElapsed = 0;
    BOOL bIpv6 = FALSE;
    {
        std::lock_guard<std::mutex> tGuard(m_tHandleLock);
        auto it = m_mapHandle.find(dwHandle);
        if (it == m_mapHandle.end() || !it->second->bValid || it->second->eConState != WS_CONN_STATE_CONNECTING) {
            return;
        }
        TWsHandle *pt = it->second;
        // Unsigned subtraction stays right when the 32-bit tick wraps: from 4294967000 to 704
        // gives 1000 ms.
        dwElapsed = UlxOsTick32() - pt->dwConnectingSince;
        if (dwElapsed <= dwTimeout) {
            return;
        }
        // A connect that never reported is given up together with its stack: closing a
        // connection that is still being made may not end it. The next pass connects again.
        hStack = pt->pWsStackIns;
        nConnectId = pt->nConnectId;
        // An IPv6 literal contains a colon and a dotted IPv4 address does not; the new stack is
        // created for the same family.
        bIpv6 = strchr(pt->szNvrIp, ':') != nullptr;
        pt->pWsStackIns = nullptr;
        pt->nConnectId = -1;
        pt->eConState = WS_CONN_STATE_DISCONNECTED;
        pt->bSubscribeMsg = 0;
    }
    WSLOG("[CWebSocket::CheckConnecting] dwHandle=%u, nConnectId=%d, connecting for %u ms, closed.\n", dwHandle,
          nConnectId, dwElapsed);
    // Runs outside m_tHandleLock, so other handles stay usable meanwhile. The old iterator cannot
    // be trusted after that, hence the second lookup below.
    DestroyStack(hStack, -1);
    HLwsHelperClient hNew = CreateStackInst(bIpv6);
    {
        std::lock_guard<std::mutex> tGuard(m_tHandleLock);
        auto it = m_mapHandle.find(dwHandle);
        // A disconnect meanwhile leaves the record without a stack.
        if (it != m_mapHandle.end() && it->second->bValid && it->second->pWsStackIns == nullptr) {
            it->second->pWsStackIns = hNew;
            hNew = nullptr;
        }
    }
    // hNew still holds a stack only when no record took it over; nobody else would destroy that
    // one.
    DestroyStack(hNew, -1);
}
