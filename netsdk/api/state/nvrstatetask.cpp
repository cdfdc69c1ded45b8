// The state thread: once a second it queries the sessions that have a state callback.
#include "api/state/nvrstatetask.h"

#include <atomic>

#include "api/state/nvrstatetask_int.h"
#include "camera/ipcsession.h"
#include "core/session/netsdkdata.h"
#include "ulx/debuglog.h"

namespace {

// Runs the state thread and holds the replaceable calls it uses. Each round checks the quit
// semaphore, queries the sessions whose turn it is and then pauses. The semaphore is held from a
// successful start until the quit gives it; the thread takes it as its signal to end and gives it
// back, so that a later start can take it again. Hooks are atomic pointers because the thread may
// load one while another thread stores it.
std::atomic<PFNvrStateWsDisConnect> g_pfWsDisConnect{nullptr};
std::atomic<PFNvrStateSleep> g_pfSleep{nullptr};
std::atomic<const TNvrStateIpcCalls *> g_ptIpcCalls{nullptr};
TNvrStateIpcCalls g_tIpcCalls;

const u32 PASS_PAUSE_MS = 1000;
const u32 QUIT_POLL_MS = 10;

}  // namespace

void NvrStateSleep(u32 dwMs)
{
    const PFNvrStateSleep pf = g_pfSleep.load();
    if (pf != nullptr) {
        pf(dwMs);
    } else {
        UlxOsSleep(dwMs);
    }
}

const TNvrStateIpcCalls *NvrStateIpcCalls()
{
    const TNvrStateIpcCalls *pt = g_ptIpcCalls.load();
    return pt != nullptr ? pt : IpcStateThreadCalls();
}

void NvrStateWsDisConnect(u32 dwHandle)
{
    const PFNvrStateWsDisConnect pf = g_pfWsDisConnect.load();
    if (pf != nullptr) {
        pf(dwHandle);
    }
}

void NvrStateSetWsDisConnectHook(PFNvrStateWsDisConnect pfDisConnect)
{
    g_pfWsDisConnect.store(pfDisConnect);
}

void NvrStateSetIpcCallsHook(const TNvrStateIpcCalls *ptCalls)
{
    if (ptCalls == nullptr) {
        g_ptIpcCalls.store(nullptr);
        return;
    }
    // The table is copied before its address is published, so the caller's own may go out of scope
    // after the call.
    g_tIpcCalls = *ptCalls;
    g_ptIpcCalls.store(&g_tIpcCalls);
}

const TNvrStateIpcCalls *IpcStateThreadCalls()
{
    static const TNvrStateIpcCalls s_tCalls = {BuildIPCKeepAlive, BuildIpcAlarmState, Analvze_IpcAlarmState};
    return &s_tCalls;
}

void NvrStateSetSleepForTest(PFNvrStateSleep pfSleep)
{
    g_pfSleep.store(pfSleep);
}

BOOL CNetSdkData::StartNvrStateDetectTask()
{
    if (m_hStateThread != nullptr) {
        return TRUE;
    }
    if (m_hQuitSem == nullptr || !UlxOsSemTake(m_hQuitSem, ULX_WAIT_FOREVER)) {
        return FALSE;
    }
    ULX_TASK_HANDLE hThread = UlxOsThreadCreate(NvrStateDetectTask, this, 0, nullptr);
    if (hThread == nullptr) {
        // Given back so that a later start can take it again.
        UlxOsSemGive(m_hQuitSem);
        return FALSE;
    }
    // A priority the system refuses leaves the thread at the default; the start still succeeds.
    UlxOsThreadSetPriority(hThread, ULX_THREAD_PRIORITY_TIME_CRITICAL);
    m_hStateThread = hThread;
    return TRUE;
}

void CNetSdkData::QuitNvrStateDetectTask()
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QuitNvrStateDetectTask] begin.\n");
    if (m_hStateThread != nullptr) {
        UlxOsSemGive(m_hQuitSem);
        // The handle is closed only once the thread has ended, which can take the rest of a pass
        // plus its pause.
        UlxOsThreadWait(m_hStateThread, ULX_WAIT_FOREVER);
        UlxOsThreadClose(m_hStateThread);
        m_hStateThread = nullptr;
    }
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CNetSdkData::QuitNvrStateDetectTask] end.\n");
}

void *CNetSdkData::NvrStateDetectTask(void *pParam)
{
    CNetSdkData *pData = static_cast<CNetSdkData *>(pParam);
    for (;;) {
        // The short timed take doubles as the quit check: a timeout means carry on, success means
        // the quit has given the semaphore.
        if (UlxOsSemTake(pData->m_hQuitSem, QUIT_POLL_MS)) {
            UlxOsSemGive(pData->m_hQuitSem);
            break;
        }
        pData->NvrStateDetectPass();
        NvrStateSleep(PASS_PAUSE_MS);
    }
    return nullptr;
}

void CNetSdkData::NvrStateDetectPass()
{
    // Handles count from 1. The number is read once, so a session added beyond it during the pass
    // waits for the next.
    const u32 dwCount = HandleCount();
    for (u32 dwHandle = 1; dwHandle <= dwCount; dwHandle++) {
        if (IsNvrStateDetect(dwHandle) && TakeDetectTurn(dwHandle)) {
            // Queries run one after another on this thread, so a slow session delays those behind
            // it.
            QueryNvrState(dwHandle);
        }
    }
}
