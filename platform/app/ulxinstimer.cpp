// The timers of an instance: a list of {number, block} beside the timer
// module, so that a number set twice stays one timer.
#include <time.h>

#include "app/ulxapp.h"
#include "app/ulxtrace.h"
#include "timer/ulxtimer.h"
#include "ulx/ulxlog.h"

namespace {
// The instance's application must exist; the alias instance number never owns timers.
CApp *TimerApp(u16 wAppId)
{
    // Checked here so that UlxGetApp is asked only about numbers from 1 to ULX_MAX_APP_NUM.
    if (wAppId == 0 || wAppId > ULX_MAX_APP_NUM) {
        return nullptr;
    }
    return UlxGetApp(wAppId);
}

void TraceTimer(CApp *pApp, const char *szFormat, u16 wAppId, u16 wInsId, u16 wTimer)
{
    BOOL bScrn = (pApp->scrnTraceFlag & ULX_TRC_TIMER) != 0;
    BOOL bFile = (pApp->fileTraceFlag & ULX_TRC_TIMER) != 0;
    if (bScrn || bFile) {
        UlxTrcPrintf(bScrn, bFile, szFormat, wAppId, wInsId, wTimer);
    }
}

// Removes the record of a number (and its timer in the module); TRUE when there was one.
BOOL DropRecord(CInstance *pIns, u16 wTimer)
{
    UlxSemTakeByTime(pIns->m_hTimerSem);
    TInstTimer *pFound = nullptr;
    // Walks the links rather than the records, so removing the first record needs no special case:
    // *pp is then m_pTimerList itself.
    for (TInstTimer **pp = &pIns->m_pTimerList; *pp != nullptr; pp = &(*pp)->pNext) {
        if ((*pp)->wTimer == wTimer) {
            pFound = *pp;
            *pp = pFound->pNext;
            break;
        }
    }
    // Once unlinked, the record can no longer be found through the list, so the timer module is
    // called and the memory freed without holding the lock.
    UlxSemGive(pIns->m_hTimerSem);
    if (pFound == nullptr) {
        return FALSE;
    }
    // The record does not say whether the timer is relative or absolute, so the number is
    // cancelled in both queues.
    KillQueTimer(pIns->m_wAppId, pIns->m_wInsId, wTimer);
    KillAbsQueTimer(pIns->m_wAppId, pIns->m_wInsId, wTimer);
    UlxFreeMem(pFound);
    return TRUE;
}

int AddRecord(CInstance *pIns, u16 wTimer, TmBlk *pBlk)
{
    TInstTimer *pRec = static_cast<TInstTimer *>(UlxAllocMem(sizeof(TInstTimer)));
    if (pRec == nullptr) {
        // The timer is already running in the module. Without a record DropRecord could not find
        // it again, so it is cancelled and the whole call fails.
        KillQueTimer(pIns->m_wAppId, pIns->m_wInsId, wTimer);
        KillAbsQueTimer(pIns->m_wAppId, pIns->m_wInsId, wTimer);
        return 1;
    }
    pRec->wTimer = wTimer;
    pRec->pBlk = pBlk;
    UlxSemTakeByTime(pIns->m_hTimerSem);
    pRec->pNext = pIns->m_pTimerList;
    pIns->m_pTimerList = pRec;
    UlxSemGive(pIns->m_hTimerSem);
    return 0;
}
}  // namespace

// Returns 0 when the timer is set and 1 otherwise. Setting a number that is already in use
// restarts it with the new time.
int CInstance::SetTimer(u16 wTimer, u32 dwMs)
{
    CApp *pApp = TimerApp(m_wAppId);
    if (pApp == nullptr || m_wInsId == ULX_INS_ALIAS) {
        return 1;
    }
    // The old timer goes first, so if setting the new one fails, the number is left with no timer
    // at all.
    DropRecord(this, wTimer);
    TraceTimer(pApp, "app %d, ins %d set timer %d\n", m_wAppId, m_wInsId, wTimer);
    TmBlk *pBlk = SetQueTimer(m_wAppId, m_wInsId, wTimer, dwMs);
    if (pBlk == nullptr) {
        return 1;
    }
    return AddRecord(this, wTimer, pBlk);
}

int CInstance::SetAbsTimer(u16 wTimer, u16 wYear, u8 byMonth, u8 byDay, u8 byHour, u8 byMinute, u8 bySecond)
{
    if (byMonth > 12 || byDay > 31 || byHour > 23 || byMinute > 59 || bySecond > 59) {
        return 1;
    }
    struct tm tmDue = {};
    // struct tm counts years from 1900 and months from 0: March 2030 becomes 130 and 2.
    tmDue.tm_year = wYear - 1900;
    tmDue.tm_mon = byMonth - 1;
    tmDue.tm_mday = byDay;
    tmDue.tm_hour = byHour;
    tmDue.tm_min = byMinute;
    tmDue.tm_sec = bySecond;
    // A negative value lets mktime work out whether daylight saving time applies at that local
    // time.
    tmDue.tm_isdst = -1;
    time_t tDue = mktime(&tmDue);
    // The due time must lie strictly in the future; the present second is refused as well. This
    // comes before DropRecord, so a refused date leaves an existing timer of that number running.
    if (tDue == static_cast<time_t>(-1) || tDue <= UlxOsWallTime()) {
        return 1;
    }
    CApp *pApp = TimerApp(m_wAppId);
    if (pApp == nullptr || m_wInsId == ULX_INS_ALIAS) {
        return 1;
    }
    DropRecord(this, wTimer);
    TraceTimer(pApp, "app %d, ins %d set AbsTimer %d\n", m_wAppId, m_wInsId, wTimer);
    TmBlk *pBlk = SetAbsQueTimer(m_wAppId, m_wInsId, wTimer, static_cast<s64>(tDue));
    if (pBlk == nullptr) {
        return 1;
    }
    return AddRecord(this, wTimer, pBlk);
}

int CInstance::KillTimer(u16 wTimer)
{
    CApp *pApp = TimerApp(m_wAppId);
    // A null semaphore means that the instance is not prepared or already released, and DropRecord
    // could not lock the list.
    if (m_wAppId == 0 || m_wAppId > ULX_MAX_APP_NUM || m_hTimerSem == nullptr) {
        return 1;
    }
    if (pApp != nullptr) {
        TraceTimer(pApp, "app %d, ins %d kill timer %d\n", m_wAppId, m_wInsId, wTimer);
    }
    // Killing a number that has no record gives 1, so a second kill of the same timer reports
    // failure.
    return DropRecord(this, wTimer) ? 0 : 1;
}

void CInstance::ReleaseTimers()
{
    // Each pass removes the current first record until the list is empty. The timer semaphore must
    // still exist, which Release checks before calling.
    while (m_pTimerList != nullptr) {
        DropRecord(this, m_pTimerList->wTimer);
    }
}

#ifdef ULX_VARIANT_RENDIX
// Keeps a small set of timer numbers under the timer semaphore. A number already in it is not
// added twice, and a new one is ignored when PENDING_MAX are held.
void CInstance::AddPendingTimer(u16 wTimer)
{
    if (m_hTimerSem == nullptr) {
        return;
    }
    UlxSemTakeByTime(m_hTimerSem);
    bool bKnown = false;
    for (u32 i = 0; i < m_dwPendingTimers; i++) {
        bKnown = bKnown || m_awPendingTimer[i] == wTimer;
    }
    if (!bKnown && m_dwPendingTimers < PENDING_MAX) {
        m_awPendingTimer[m_dwPendingTimers++] = wTimer;
    }
    UlxSemGive(m_hTimerSem);
}

void CInstance::RemovePendingTimer(u16 wTimer)
{
    if (m_hTimerSem == nullptr) {
        return;
    }
    UlxSemTakeByTime(m_hTimerSem);
    for (u32 i = 0; i < m_dwPendingTimers; i++) {
        if (m_awPendingTimer[i] == wTimer) {
            // The last entry fills the gap, so order is not kept: removing 4 from 4, 7, 9 leaves
            // 9, 7. One removal is enough because AddPendingTimer admits no duplicates.
            m_awPendingTimer[i] = m_awPendingTimer[--m_dwPendingTimers];
            break;
        }
    }
    UlxSemGive(m_hTimerSem);
}

u32 CInstance::PendingTimerCount()
{
    if (m_hTimerSem == nullptr) {
        return 0;
    }
    UlxSemTakeByTime(m_hTimerSem);
    // Copied under the lock and returned after it, so the set may already have changed when the
    // caller looks at the number.
    u32 n = m_dwPendingTimers;
    UlxSemGive(m_hTimerSem);
    return n;
}
#endif
