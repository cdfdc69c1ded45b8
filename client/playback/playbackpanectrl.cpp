// The pane's steering of a running playback: speed, direction, frames,
// jumps, seeks, A-B repeat and segment playback, each sent on the task that
// plays the selected tile.
#include <string.h>

#include <QDebug>

#include "clientlog.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "errcodemgr.h"
#include "netsdkplayback.h"
#include "playbackplaypane.h"
#include "summertimemgr.h"

namespace {

uint32_t FrameMode(int ePlaySpeed)
{
    // Speeds are codes, not factors, with 5 as 1X. From code 8 up only intra frames are requested:
    // 7 still asks for all frames, 8 does not.
    return ePlaySpeed >= 8 ? NET_PBFRAME_INTRA : NET_PBFRAME_ALL;
}

// One step of speed; past either end of the device's range it comes back to 1X.
int StepSpeed(int ePlaySpeed, bool bFaster)
{
    // A camera session steps through codes 2 to 8, a recorder through 1 to 11. A recorder at 11
    // asked to go faster gets 5, and so does a camera at 2 asked to go slower; a camera at 7 going
    // faster gets 8.
    const bool bCamera = CDataMgr::GetInstance()->IsCameraSession();
    const int nMin = bCamera ? 2 : 1;
    const int nMax = bCamera ? 8 : 11;
    if (bFaster) {
        return ePlaySpeed >= nMax ? 5 : ePlaySpeed + 1;
    }
    return ePlaySpeed <= nMin ? 5 : ePlaySpeed - 1;
}

void ShowErr(int nRet, const char *szFunc, int nLine)
{
    CustomMsgBox::ShowMsgBox(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nRet, szFunc, nLine)), 0x400);
}

void DateTimeText(const QDateTime &dt, char *szOut, size_t nSize)
{
    // The text is made from whole seconds, so milliseconds in the time are dropped.
    SecToMarkedTimeText(dt.toTime_t(), false, szOut, nSize);
}

// The selected search result bounds a seek and an A-B section.
bool FilterItemSpan(uint32_t *pdwStart, uint32_t *pdwEnd, bool *pbFiltered)
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    *pbFiltered = pData->m_nSearchMode == PBSEARCH_FILTER &&
                  (pData->m_nFilterType == PBFILTER_EVENT || pData->m_nFilterType == PBFILTER_LOCKED);
    // True without a filter means that there are no bounds and the two times are left untouched.
    // The tag filter counts as no filter here. False means that a filter applies but no selected
    // result could be read.
    if (!*pbFiltered) {
        return true;
    }
    TNetChnRecItem tItem;
    memset(&tItem, 0, sizeof(tItem));
    IPlaybackLeftPane *pLeft = pData->GetPlaybackLeftPane();
    int nItemChnId = 0;
    const bool bEvent = pData->m_nFilterType == PBFILTER_EVENT;
    if (pLeft == nullptr || !(bEvent ? pLeft->GetEventRecItemInfo(&nItemChnId, &tItem)
                                     : pLeft->GetLockRecItemInfo(&nItemChnId, &tItem))) {
        return false;
    }
    // The text field is ended by force before it is read as a string. The duration is in
    // milliseconds and its fraction is dropped: a start of 1000 with 90500 ms gives the span 1000
    // to 1090.
    tItem.szStartTime[sizeof(tItem.szStartTime) - 1] = '\0';
    *pdwStart = CSummerTimeMgr::GetInstance()->TimeStrToSec(tItem.szStartTime);
    *pdwEnd = *pdwStart + tItem.dwDuration / 1000;
    return true;
}

}  // namespace

TPlayInfo *CPlaybackPlayPane::SegInfoOfSel()
{
    if (m_pSelPlayWnd == nullptr) {
        return nullptr;
    }
    // The result points into m_mapSegPlayInfo, so it must not be kept after SegDelPlayTaskId has
    // removed the entry.
    auto it = m_mapSegPlayInfo.find(m_pSelPlayWnd->m_nPlayTaskId);
    return it != m_mapSegPlayInfo.end() ? &it.value() : nullptr;
}

bool CPlaybackPlayPane::GetContext(TCtrlContext *ptCtx)
{
    *ptCtx = TCtrlContext();
    // Finds the task a command goes to and the state and speed that belong to it. In segment mode
    // these are the map entry of the selected tile's task, and a missing entry is the one case
    // that fails. The task id is filled in before that failure, so callers can log it.
    ptCtx->nChnId = m_pSelPlayWnd != nullptr ? m_pSelPlayWnd->m_nChnId : 0;
    if (PlaybackIsSegMode()) {
        ptCtx->nTaskId = m_pSelPlayWnd != nullptr ? m_pSelPlayWnd->m_nPlayTaskId : 0;
        TPlayInfo *ptInfo = SegInfoOfSel();
        if (ptInfo == nullptr) {
            return false;
        }
        ptCtx->ptSegInfo = ptInfo;
        ptCtx->pePlayState = &ptInfo->ePlayState;
        ptCtx->pePlaySpeed = &ptInfo->ePlaySpeed;
        return true;
    }
    // Here the window's state is copied into the pane's members and the context points at the
    // copies. A caller that changes them must call SyncSelWndState, or the next GetContext
    // overwrites the change with the window's old values.
    if (OwnWay() && m_pSelPlayWnd != nullptr) {
        ptCtx->nTaskId = m_pSelPlayWnd->m_nPlayTaskId;
        m_ePlayState = m_pSelPlayWnd->GetPlayState();
        m_ePlaySpeed = m_pSelPlayWnd->GetPlaySpeed();
    } else {
        ptCtx->nTaskId = m_nPlayTaskId;
    }
    ptCtx->pePlayState = &m_ePlayState;
    ptCtx->pePlaySpeed = &m_ePlaySpeed;
    return true;
}

void CPlaybackPlayPane::SyncSelWndState()
{
    // The write-back half of GetContext. Segment mode needs none, since its context points
    // straight into the map.
    if (OwnWay() && !PlaybackIsSegMode() && m_pSelPlayWnd != nullptr) {
        m_pSelPlayWnd->SetPlayState(m_ePlayState);
        m_pSelPlayWnd->SetPlaySpeed(m_ePlaySpeed);
    }
}

bool CPlaybackPlayPane::SendVcr(TNetPlaybackVcrCtrl &tCtrl)
{
    // A refusal is shown to the user here, so callers just return and leave their recorded state
    // as it was.
    const int nRet = NET_PlaybackVcrCtrl(CDataMgr::GetInstance()->GetLoginHandle(), tCtrl);
    if (nRet != 0) {
        ShowErr(nRet, __func__, __LINE__);
        return false;
    }
    return true;
}

void CPlaybackPlayPane::VcrCtrl(int ePlayCtrl)
{
    TCtrlContext tCtx;
    if (!GetContext(&tCtx)) {
        SCENARA_LOG(2, "nPlayTaskId=%d\n", tCtx.nTaskId);
        return;
    }
    // With file by file replay a skip becomes a seek 30 seconds from the axis centre, because Seek
    // can hand the move to the window's SeekPart. A centre of 1000 gives 970 or 1030.
    if (PlaybackHasMp4Replay() && (ePlayCtrl == PLAYCTRL_SKIPB || ePlayCtrl == PLAYCTRL_SKIPF)) {
        const uint32_t dwMid = MidTime();
        Seek(false, ePlayCtrl == PLAYCTRL_SKIPB ? dwMid - 30 : dwMid + 30);
        return;
    }
    // States used below: 1 forward, 2 paused, 3 backwards, 4 paused backwards, 5 single frame
    // forward, 6 single frame backwards.
    const int eState = *tCtx.pePlayState;
    const int eSpeed = *tCtx.pePlaySpeed;
    // The reverse command works as a toggle: during backwards play it pauses, and from that pause
    // it resumes.
    if (ePlayCtrl == PLAYCTRL_REVERSE && eState == 3) {
        ePlayCtrl = PLAYCTRL_REVERSE_PAUSE;
    } else if (ePlayCtrl == PLAYCTRL_REVERSE && eState == 4) {
        ePlayCtrl = PLAYCTRL_REVERSE_RESUME;
    }
    TNetPlaybackVcrCtrl tCtrl;
    memset(&tCtrl, 0, sizeof(tCtrl));
    tCtrl.nTaskId = tCtx.nTaskId;
    tCtrl.nChnId = tCtx.nChnId;
    // Commands keep the present direction unless a case below changes it, so a pause or a frame
    // step in backwards play stays backwards.
    tCtrl.bPlyReverse = (eState == 3 || eState == 4 || eState == 6) ? 1 : 0;
    tCtrl.eFrameMode = FrameMode(eSpeed);
    int eNewSpeed = eSpeed;
    switch (ePlayCtrl) {
    case PLAYCTRL_SKIPB:
    case PLAYCTRL_SKIPF:
        tCtrl.eCtrlCmd = ePlayCtrl == PLAYCTRL_SKIPB ? NET_PBCTRL_SKIPB : NET_PBCTRL_SKIPF;
        tCtrl.nSkipTime = 30000;
        break;
    case PLAYCTRL_SLOW:
    case PLAYCTRL_FAST:
        // The new speed is kept aside until the device accepts it. The frame mode is worked out
        // again, since a step from 7 to 8 crosses into intra frames only.
        eNewSpeed = StepSpeed(eSpeed, ePlayCtrl == PLAYCTRL_FAST);
        tCtrl.eCtrlCmd = CPlaybackPlayWnd::SpeedCmd(eNewSpeed);
        tCtrl.eFrameMode = FrameMode(eNewSpeed);
        break;
    case PLAYCTRL_FRAME:
        tCtrl.eCtrlCmd = NET_PBCTRL_FRAME;
        break;
    case PLAYCTRL_PAUSE:
    case PLAYCTRL_REVERSE_PAUSE:
        tCtrl.eCtrlCmd = NET_PBCTRL_PAUSE;
        break;
    case PLAYCTRL_REVERSE_RESUME:
        tCtrl.eCtrlCmd = NET_PBCTRL_RESUME;
        break;
    case PLAYCTRL_PLAY:
        tCtrl.eCtrlCmd = NET_PBCTRL_RESUME;
        // From a pause in state 2 one resume is enough. From states 3, 4 and 6 two commands go
        // out: the resume here, and the speed command through the common send below.
        if (tCtrl.bPlyReverse) {
            // leaving backwards play: resume forward first, then the speed
            tCtrl.bPlyReverse = 0;
            if (!SendVcr(tCtrl)) {
                return;
            }
            tCtrl.eCtrlCmd = CPlaybackPlayWnd::SpeedCmd(eSpeed);
        }
        break;
    case PLAYCTRL_REVERSE:
        // A forward pause or single frame is resumed before the direction is turned; from state 1
        // the speed command with the reverse flag is sent alone.
        if (eState == 2 || eState == 5) {
            tCtrl.eCtrlCmd = NET_PBCTRL_RESUME;
            if (!SendVcr(tCtrl)) {
                return;
            }
        }
        tCtrl.bPlyReverse = 1;
        tCtrl.eCtrlCmd = CPlaybackPlayWnd::SpeedCmd(eSpeed);
        break;
    default:
        return;
    }
    SCENARA_LOG(4, "ePlayState=%d, ePlayCtrl=%d, bBackwards=%d\n", eState, ePlayCtrl,
                static_cast<int>(tCtrl.bPlyReverse));
    // State and speed are recorded after the device has accepted the command, so a refusal leaves
    // them unchanged.
    if (!SendVcr(tCtrl)) {
        return;
    }
    switch (ePlayCtrl) {
    case PLAYCTRL_SKIPB:
    case PLAYCTRL_SKIPF:
        // A skip changes neither state nor speed, so there is nothing to store or announce.
        return;
    case PLAYCTRL_SLOW:
    case PLAYCTRL_FAST:
        *tCtx.pePlaySpeed = eNewSpeed;
        break;
    case PLAYCTRL_PAUSE:
        *tCtx.pePlayState = 2;
        break;
    case PLAYCTRL_PLAY:
        *tCtx.pePlayState = 1;
        break;
    case PLAYCTRL_REVERSE:
    case PLAYCTRL_REVERSE_RESUME:
        *tCtx.pePlayState = 3;
        break;
    case PLAYCTRL_REVERSE_PAUSE:
        *tCtx.pePlayState = 4;
        break;
    // The step keeps its direction in the state: from 4 it gives 6, from 2 it gives 5. A later
    // command reads the reverse flag back from it.
    case PLAYCTRL_FRAME:
        *tCtx.pePlayState = tCtrl.bPlyReverse ? 6 : 5;
        break;
    default:
        break;
    }
    // The write-back must precede the signal. A slot that asks IsPause or GetPlaySpeed goes
    // through GetContext, which would otherwise fetch the window's old values again.
    SyncSelWndState();
    emit SignalPlayStateChange();
}

void CPlaybackPlayPane::SetPlaySpeed(int ePlaySpeed)
{
    TCtrlContext tCtx;
    if (!GetContext(&tCtx)) {
        SCENARA_LOG(2, "nPlayTaskId=%d\n", tCtx.nTaskId);
        return;
    }
    // A speed already in force sends no command and raises no signal.
    if (*tCtx.pePlaySpeed == ePlaySpeed) {
        return;
    }
    TNetPlaybackVcrCtrl tCtrl;
    memset(&tCtrl, 0, sizeof(tCtrl));
    tCtrl.nTaskId = tCtx.nTaskId;
    tCtrl.nChnId = tCtx.nChnId;
    tCtrl.bPlyReverse = (*tCtx.pePlayState == 3 || *tCtx.pePlayState == 4) ? 1 : 0;
    tCtrl.eCtrlCmd = CPlaybackPlayWnd::SpeedCmd(ePlaySpeed);
    tCtrl.eFrameMode = FrameMode(ePlaySpeed);
    if (!SendVcr(tCtrl)) {
        return;
    }
    *tCtx.pePlaySpeed = ePlaySpeed;
    SyncSelWndState();
    emit SignalPlayStateChange();
}

void CPlaybackPlayPane::Seek(bool bDrag, uint32_t dwSeekTime)
{
    SCENARA_LOG(4, "bDrag=%d, dwSeekTime=%u\n", bDrag ? 1 : 0, dwSeekTime);
    if (m_pSelPlayWnd == nullptr || !m_pSelPlayWnd->m_bRtspReady) {
        return;
    }
    TCtrlContext tCtx;
    if (!GetContext(&tCtx)) {
        SCENARA_LOG(2, "nPlayTaskId=%d\n", tCtx.nTaskId);
        return;
    }
    if (bDrag) {
        // A drag starts with time 0, which only sets the flag; the call with a real time ends it.
        // The flag is cleared before the checks below, so a seek they refuse still ends the drag.
        if (dwSeekTime == 0) {
            m_bDragTimeAxis = true;
            return;
        }
        m_bDragTimeAxis = false;
    }
    uint32_t dwItemStart = 0;
    uint32_t dwItemEnd = 0;
    bool bFiltered = false;
    // Inside an event or lock result both ends count: with a span of 1000 to 1090, 1090 is
    // accepted and 1091 is dropped. A filter without a readable result refuses the seek as well.
    if (!FilterItemSpan(&dwItemStart, &dwItemEnd, &bFiltered) ||
        (bFiltered && (dwSeekTime < dwItemStart || dwSeekTime > dwItemEnd))) {
        return;
    }
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (pMgr->IsCameraSession()) {
        IPlaybackToolBar *pToolBar = PBDATAMGR->GetPlaybackToolBar();
        // A camera seeks only to a second that a recording covers, so the range asked for is that
        // one second, and not while playback is in state 2.
        if (pToolBar == nullptr || !pToolBar->HasRecInRange(dwSeekTime, dwSeekTime)) {
            SCENARA_LOG(2, "Ostrin no rec, not seek\n");
            return;
        }
        if (IsPause()) {
            SCENARA_LOG(2, "Ostrin IsPause, not seek\n");
            return;
        }
    }
    // When the window reports that it has taken the seek, no drag command is sent and the state is
    // not touched here.
    if (PlaybackHasMp4Replay() && m_pSelPlayWnd->SeekPart(dwSeekTime)) {
        SCENARA_LOG(4, "Mp4 playback seek cross segment\n");
        return;
    }
    SCENARA_LOG(4, "nPlayTaskId=%d, ePlaySpeed=%d\n", tCtx.nTaskId, *tCtx.pePlaySpeed);
    TNetPlaybackVcrCtrl tCtrl;
    memset(&tCtrl, 0, sizeof(tCtrl));
    tCtrl.nTaskId = tCtx.nTaskId;
    tCtrl.nChnId = tCtx.nChnId;
    tCtrl.bPlyReverse = (IsReversePlay() || IsReversePause()) ? 1 : 0;
    tCtrl.eCtrlCmd = NET_PBCTRL_DRAG;
    tCtrl.eFrameMode = FrameMode(*tCtx.pePlaySpeed);
    SecToMarkedTimeText(dwSeekTime, !pMgr->IsCameraSession(), tCtrl.szSeekTime, sizeof(tCtrl.szSeekTime));
    SCENARA_LOG(4, "szSeekTime=%s\n", tCtrl.szSeekTime);
    // An accepted seek also ends a pause: state 2 becomes 1, and 4 becomes 3.
    if (!SendVcr(tCtrl)) {
        return;
    }
    *tCtx.pePlayState = tCtrl.bPlyReverse ? 3 : 1;
    SyncSelWndState();
    emit SignalPlayStateChange();
}

bool CPlaybackPlayPane::StartABPlay(QDateTime &dtA, QDateTime &dtB)
{
    // In segment and sync mode the selected tile plays its own task; otherwise the pane's shared
    // task is used. StopABPlay chooses in the same way, so that it reaches the same task.
    const bool bOwnTask = PlaybackIsSegMode() || PBDATAMGR->IsSyncMode();
    const int nTaskId = bOwnTask ? (m_pSelPlayWnd != nullptr ? m_pSelPlayWnd->m_nPlayTaskId : 0) : m_nPlayTaskId;
    uint32_t dwItemStart = 0;
    uint32_t dwItemEnd = 0;
    bool bFiltered = false;
    // The section is trimmed in the caller's own variables. With a result from 1000 to 1090, A at
    // 980 and B at 1100 become 1000 and 1090. Unlike in Seek, a filter without a readable result
    // does not refuse the call; the section just stays untrimmed.
    if (FilterItemSpan(&dwItemStart, &dwItemEnd, &bFiltered) && bFiltered) {
        if (dtA.toTime_t() < dwItemStart) {
            dtA = QDateTime::fromTime_t(dwItemStart);
        }
        if (dtB.toTime_t() > dwItemEnd) {
            dtB = QDateTime::fromTime_t(dwItemEnd);
        }
    }
    if (PlaybackIsSegMode() && m_pSelPlayWnd != nullptr) {
        QDateTime dtSegStart;
        QDateTime dtSegEnd;
        m_pSelPlayWnd->GetSegTime(&dtSegStart, &dtSegEnd);
        // A section wholly outside the tile's segment is refused, and one that overlaps is cut to
        // it: for a segment from 06:00 to 12:00, 05:00 to 07:00 becomes 06:00 to 07:00.
        if (dtB < dtSegStart || dtA > dtSegEnd) {
            SCENARA_LOG(2, "over seg time.\n");
            return false;
        }
        dtA = qMax(dtA, dtSegStart);
        dtB = qMin(dtB, dtSegEnd);
    }
    TNetEventCyclePlayback tCycle;
    memset(&tCycle, 0, sizeof(tCycle));
    tCycle.nTaskId = nTaskId;
    tCycle.nChnId = m_pSelPlayWnd != nullptr ? m_pSelPlayWnd->m_nChnId : 0;
    DateTimeText(dtA, tCycle.szStartTime, sizeof(tCycle.szStartTime));
    DateTimeText(dtB, tCycle.szEndTime, sizeof(tCycle.szEndTime));
    const int nRet = NET_StartEventCyclePlayback(CDataMgr::GetInstance()->GetLoginHandle(), tCycle);
    if (nRet != 0) {
        SCENARA_LOG(4, "NET_StartEventCyclePlayback failed, nRet=%d\n", nRet);
        ShowErr(nRet, __func__, __LINE__);
        return false;
    }
    // The accepted section is remembered where its task belongs: in the segment's map entry, the
    // selected window or the pane. IsABPlay, GetABTime and StopABPlay look in these same places.
    if (PlaybackIsSegMode()) {
        if (TPlayInfo *ptInfo = SegInfoOfSel()) {
            ptInfo->bABPlay = true;
            ptInfo->dtA = dtA;
            ptInfo->dtB = dtB;
        }
    } else if (PBDATAMGR->IsSyncMode()) {
        if (m_pSelPlayWnd != nullptr) {
            m_pSelPlayWnd->SetABTime(dtA, dtB);
            m_pSelPlayWnd->SetABPlay(true);
        }
    } else {
        m_dtA = dtA;
        m_dtB = dtB;
        m_bABPlay = true;
    }
    return true;
}

void CPlaybackPlayPane::StopABPlay()
{
    const bool bOwnTask = PlaybackIsSegMode() || PBDATAMGR->IsSyncMode();
    const int nTaskId = bOwnTask ? (m_pSelPlayWnd != nullptr ? m_pSelPlayWnd->m_nPlayTaskId : 0) : m_nPlayTaskId;
    const int nChnId = m_pSelPlayWnd != nullptr ? m_pSelPlayWnd->m_nChnId : 0;
    const int nRet = NET_StopEventCyclePlayback(CDataMgr::GetInstance()->GetLoginHandle(), nTaskId, nChnId);
    // A failure is logged without a message box, and the section still counts as running. On
    // success only the mark is cleared; the A and B times are not reset here.
    if (nRet != 0) {
        SCENARA_LOG(4, "NET_StopEventCyclePlayback failed, nRet=%d\n", nRet);
        return;
    }
    if (PlaybackIsSegMode()) {
        if (TPlayInfo *ptInfo = SegInfoOfSel()) {
            ptInfo->bABPlay = false;
        }
    } else if (PBDATAMGR->IsSyncMode()) {
        if (m_pSelPlayWnd != nullptr) {
            m_pSelPlayWnd->SetABPlay(false);
        }
    } else {
        m_bABPlay = false;
    }
}

bool CPlaybackPlayPane::IsABPlay()
{
    if (PlaybackIsSegMode()) {
        const TPlayInfo *ptInfo = SegInfoOfSel();
        return ptInfo != nullptr && ptInfo->bABPlay;
    }
    if (PBDATAMGR->IsSyncMode()) {
        // Stays false when no tile is selected.
        bool bAB = false;
        QDateTime dtA;
        QDateTime dtB;
        if (m_pSelPlayWnd != nullptr) {
            m_pSelPlayWnd->GetABTime(&bAB, &dtA, &dtB);
        }
        return bAB;
    }
    return m_bABPlay;
}

void CPlaybackPlayPane::GetABTime(QDateTime &dtA, QDateTime &dtB)
{
    // Without a selected tile or a segment entry the caller's times are left as they were, so they
    // should hold usable values beforehand.
    if (PBDATAMGR->IsSyncMode()) {
        bool bAB = false;
        if (m_pSelPlayWnd != nullptr) {
            m_pSelPlayWnd->GetABTime(&bAB, &dtA, &dtB);
        }
    } else if (PlaybackIsSegMode()) {
        if (const TPlayInfo *ptInfo = SegInfoOfSel()) {
            dtA = ptInfo->dtA;
            dtB = ptInfo->dtB;
        }
    } else {
        dtA = m_dtA;
        dtB = m_dtB;
    }
}

// State queries read the context without logging for the shared and own ways.
bool CPlaybackPlayPane::IsPause()
{
    TCtrlContext tCtx;
    if (!GetContext(&tCtx)) {
        SCENARA_LOG(2, "not find, nPlayTaskId=%d\n", tCtx.nTaskId);
        return false;
    }
    // A pause in backwards play is state 4 and does not count here; IsReversePause answers for it.
    return *tCtx.pePlayState == 2;
}

bool CPlaybackPlayPane::IsReversePlay()
{
    TCtrlContext tCtx;
    if (!GetContext(&tCtx)) {
        SCENARA_LOG(2, "not find, nPlayTaskId=%d\n", tCtx.nTaskId);
        return false;
    }
    return *tCtx.pePlayState == 3;
}

bool CPlaybackPlayPane::IsReversePause()
{
    TCtrlContext tCtx;
    if (!GetContext(&tCtx)) {
        SCENARA_LOG(2, "not find, nPlayTaskId=%d\n", tCtx.nTaskId);
        return false;
    }
    return *tCtx.pePlayState == 4;
}

bool CPlaybackPlayPane::IsSingleFrame()
{
    TCtrlContext tCtx;
    if (!GetContext(&tCtx)) {
        SCENARA_LOG(2, "not find, nPlayTaskId=%d\n", tCtx.nTaskId);
        return false;
    }
    // Covers both directions, 5 forward and 6 backwards.
    return *tCtx.pePlayState == 5 || *tCtx.pePlayState == 6;
}

int CPlaybackPlayPane::GetPlaySpeed()
{
    TCtrlContext tCtx;
    if (!GetContext(&tCtx)) {
        SCENARA_LOG(2, "not find, nPlayTaskId=%d\n", tCtx.nTaskId);
        // Code 5 is 1X, so a tile without a running segment reads as normal speed.
        return 5;
    }
    return *tCtx.pePlaySpeed;
}

void CPlaybackPlayPane::OnSegInfoChanged(int nChnId, int nSegNum, bool bReStartSegPlay)
{
    SCENARA_LOG(4, "nChnId=%d, nSegNum=%d, bReStartSegPlay=%d\n", nChnId, nSegNum, bReStartSegPlay ? 1 : 0);
    if (bReStartSegPlay) {
        RestartSegPlay(nChnId, nSegNum, false);
    } else {
        SetSegInfo(nChnId, nSegNum, false);
    }
}

void CPlaybackPlayPane::SetSegInfo(int nChnId, int nSegNum, bool bRecursive)
{
    // The lower bound keeps the division below from dividing by zero, the upper one keeps the loop
    // within the play windows.
    if (nSegNum < 1 || nSegNum > PLAYWND_NUM) {
        SCENARA_LOG(2, "nSegNum=%d out of range\n", nSegNum);
        return;
    }
    // The old tiles are released by the old m_nCurSegNum, so this loop must run before the count
    // is replaced.
    for (int i = 0; i < m_nCurSegNum && i < m_listPlayWnd.size(); i++) {
        if (m_listPlayWnd.at(i)->m_nChnId > 0) {
            m_listPlayWnd.at(i)->m_nChnId = 0;
        }
    }
    m_mapBind.clear();
    QDateTime dtStart;
    // A recursive call splits the selected tile's segment again. Its start and the old
    // m_nSegLength are read before either is overwritten. With four tiles a day of 86400 seconds
    // gives 21600, then 5400, 1350, 337 and 84.
    if (bRecursive && m_pSelPlayWnd != nullptr) {
        QDateTime dtEnd;
        m_pSelPlayWnd->GetSegTime(&dtStart, &dtEnd);
        m_nSegTotalTime = m_nSegLength;
    } else {
        // Otherwise the whole day under the axis centre is split, starting at its midnight.
        dtStart = QDateTime(QDateTime::fromTime_t(MidTime()).date(), QTime(0, 0, 0, 0));
        m_nSegTotalTime = 86400;
    }
    m_nSegChnId = nChnId;
    m_nCurSegNum = nSegNum;
    // Whole seconds only: 1350 split in four gives 337 each, and the last 2 seconds belong to no
    // tile. A length of 299 or less blocks further recursive splits in RestartSegPlay.
    m_nSegLength = m_nSegTotalTime / nSegNum;
    m_bSegLongEnough = m_nSegLength > 299;
    const uint32_t dwStart = dtStart.toTime_t();
    // Each tile gets the same channel and begins where the one before it ends.
    for (int i = 0; i < nSegNum; i++) {
        CPlaybackPlayWnd *pWnd = m_listPlayWnd.at(i);
        pWnd->m_nChnId = nChnId;
        m_mapBind.insert(pWnd->m_nGridId, nChnId);
        pWnd->SetSegTime(QDateTime::fromTime_t(dwStart + i * m_nSegLength),
                         QDateTime::fromTime_t(dwStart + (i + 1) * m_nSegLength));
    }
    UpdateLayout();
    emit SignalBindChange();
}

void CPlaybackPlayPane::RestartSegPlay(int nChnId, int nSegNum, bool bRecursive)
{
    if (bRecursive) {
        if (!m_bSegLongEnough) {
            return;
        }
        nChnId = m_nSegChnId;
        nSegNum = m_nCurSegNum;
    } else if (nChnId == 0 && nSegNum == 0) {
        nChnId = m_nSegChnId;
        nSegNum = m_nCurSegNum;
    }
    // The old tiles must stop before SetSegInfo replaces their channel and times. One of the three
    // marks is enough, so a tile that holds a task but is not yet ready is stopped too.
    for (int i = 0; i < m_nCurSegNum && i < m_listPlayWnd.size(); i++) {
        CPlaybackPlayWnd *pWnd = m_listPlayWnd.at(i);
        if (pWnd->m_bRtspReady || pWnd->m_bStarted || pWnd->m_nPlayTaskId > 0) {
            pWnd->SegStopPlay();
        }
    }
    SetSegInfo(nChnId, nSegNum, bRecursive);
    StartSegPlay();
    StartProgressTimer();
}

void CPlaybackPlayPane::StartSegPlay()
{
    SCENARA_LOG(4, "m_nCurSegNum=%d\n", m_nCurSegNum);
    for (int i = 0; i < m_nCurSegNum && i < m_listPlayWnd.size(); i++) {
        m_listPlayWnd.at(i)->SegStartPlay();
    }
    // One signal after all tiles have been told to start, not one for each tile.
    emit SignalPlayStateChange();
}

bool CPlaybackPlayPane::IsSegPlaying()
{
    for (int i = 0; i < m_nCurSegNum && i < m_listPlayWnd.size(); i++) {
        if (m_listPlayWnd.at(i)->m_bStarted) {
            return true;
        }
    }
    return false;
}

void CPlaybackPlayPane::SegAddPlayTaskId(int nPlayTaskId)
{
    // A repeated id keeps its entry, so the state, speed and A-B section already stored there are
    // not reset.
    if (m_mapSegPlayInfo.contains(nPlayTaskId)) {
        SCENARA_LOG(2, "nPlayTaskId=%d\n", nPlayTaskId);
        return;
    }
    m_mapSegPlayInfo.insert(nPlayTaskId, TPlayInfo());
}

void CPlaybackPlayPane::SegDelPlayTaskId(int nPlayTaskId)
{
    // From here on GetContext fails in segment mode for a tile that still carries this id. An
    // unknown id is only logged.
    if (m_mapSegPlayInfo.remove(nPlayTaskId) == 0) {
        SCENARA_LOG(2, "nPlayTaskId=%d\n", nPlayTaskId);
    }
}
