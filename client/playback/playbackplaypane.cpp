/*
 * Shows recorder channels in a square grid of tiles and starts, pauses and stops their playback.
 * m_mapBind, from grid id to channel, records which tiles are taken; after it changes,
 * UpdateLayout() must run so that the grid and the selected tile agree with it. Playback runs on
 * one shared task held in m_nPlayTaskId, on playbacks owned by the tiles (MP4 replay or sync
 * mode), or in segment mode, and start and stop branch on this. Progress of the shared task is
 * polled by a timer, while tiles with playbacks of their own report by signal, and just the
 * selected tile's reports are passed on.
 */
#include "playbackplaypane.h"

#include <string.h>

#include <algorithm>

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>

#include "clientlog.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "errcodemgr.h"
#include "loadingdialog.h"
#include "netsdkplayback.h"
#include "playback.h"
#include "summertimemgr.h"
#include "waitdlg.h"

namespace {

WId NativeId(QWidget *pWidget)
{
    // Called for its side effect: winId() makes Qt create the native window, without which
    // windowHandle() could still be null.
    pWidget->winId();
    // after a change of top level QWidget::winId() can still name the old one
    return pWidget->windowHandle() != nullptr ? pWidget->windowHandle()->winId() : pWidget->winId();
}

}  // namespace

CPlaybackPlayPane::CPlaybackPlayPane(QWidget *pParent) : QWidget(pParent)
{
    if (objectName().isEmpty()) {
        setObjectName("CPlaybackPlayPane");
    }
    resize(400, 300);
    setWindowTitle("Form");
    m_pGridLayout = new QGridLayout(this);
    m_pGridLayout->setSpacing(2);
    m_pGridLayout->setContentsMargins(2, 2, 2, 2);
    for (int i = 0; i < PLAYWND_NUM; i++) {
        auto *pWnd = new CPlaybackPlayWnd(this);
        pWnd->setObjectName("PlayWnd");
        // Grid ids start as the index in m_listPlayWnd. The tile stays hidden until UpdateLayout()
        // gives it a cell.
        pWnd->m_nGridId = i;
        pWnd->hide();
        // The pane sees the tile's mouse events first, in eventFilter(), which is how a click
        // selects a tile.
        pWnd->installEventFilter(this);
        connect(pWnd, &CPlaybackPlayWnd::SignalPlayStateChange, this, &CPlaybackPlayPane::OnGridPlayStateChange);
        // Queued, so the slot runs later from the pane's event loop: the stop that follows a
        // teardown does not run inside the tile's own emit.
        connect(pWnd, &CPlaybackPlayWnd::SignalRtspReady, this, &CPlaybackPlayPane::OnRtspReady,
                Qt::QueuedConnection);
        connect(pWnd, &CPlaybackPlayWnd::SignalRtspTeardown, this, &CPlaybackPlayPane::OnRtspTearDown,
                Qt::QueuedConnection);
        connect(pWnd, &CPlaybackPlayWnd::SignalUpdatePlayProgress, this,
                &CPlaybackPlayPane::OnGridUpdatePlayProgress);
        m_listPlayWnd.append(pWnd);
    }
    // Qt calls direct slots in the order of connection, so these two run before those of listeners
    // that connect later. On a new selection m_ePlayState and m_ePlaySpeed are therefore already
    // up to date when the others hear of it.
    connect(this, &CPlaybackPlayPane::SignalSelGridChange, this, &CPlaybackPlayPane::OnSelGridChange);
    connect(this, &CPlaybackPlayPane::SignalPlayStateChange, this, &CPlaybackPlayPane::OnPlayStateChange);
    m_pWaitDlg = new CWaitDlg(this);
    PBDATAMGR->SetPlaybackPlayPane(this);
}

CPlaybackPlayPane::~CPlaybackPlayPane()
{
    // The data manager may be gone by now, hence the null checks. The registration is cleared only
    // while it still names this pane, so that another pane registered since keeps its own.
    CDataMgr *pMgr = CDataMgr::Existing();
    if (pMgr != nullptr && pMgr->m_pPlaybackDataMgr != nullptr &&
        pMgr->m_pPlaybackDataMgr->GetPlaybackPlayPane() == this) {
        pMgr->m_pPlaybackDataMgr->SetPlaybackPlayPane(nullptr);
    }
    // a task left on the recorder would play on for nobody
    if (pMgr != nullptr && m_nPlayTaskId > 0) {
        NET_DestroyPlaybackTaskEx(pMgr->GetLoginHandle(), m_nPlayTaskId);
    }
}

// Gives the side of the smallest square that holds the bound tiles: 4 channels give 2, 5 give 3,
// 10 give 4. Above PLAYWND_NUM the result is 0, which UpdateLayout() treats as nothing to lay out.
int CPlaybackPlayPane::LayoutSide(int nBindNum)
{
    if (nBindNum < 2) {
        return 1;
    }
    if (nBindNum < 5) {
        return 2;
    }
    if (nBindNum < 10) {
        return 3;
    }
    return nBindNum <= PLAYWND_NUM ? 4 : 0;
}

// Looks the tile up by its id, which SortBindChn() can renumber, so an id must not be kept across
// a sort. Gives null for an unknown id.
CPlaybackPlayWnd *CPlaybackPlayPane::WndOfGrid(int nGridId)
{
    for (CPlaybackPlayWnd *pWnd : m_listPlayWnd) {
        if (pWnd->m_nGridId == nGridId) {
            return pWnd;
        }
    }
    return nullptr;
}

bool CPlaybackPlayPane::IsBound(const CPlaybackPlayWnd *pWnd) const
{
    return m_mapBind.contains(pWnd->m_nGridId);
}

CPlaybackPlayWnd *CPlaybackPlayPane::FreeWnd()
{
    // a stop clears the channel of a bound tile that never played: the
    // binding, not the channel, says whether a tile is taken
    for (CPlaybackPlayWnd *pWnd : m_listPlayWnd) {
        if (!IsBound(pWnd)) {
            return pWnd;
        }
    }
    return nullptr;
}

// Tells whether a bound tile already has a running stream. OnStartPlay() uses it to choose between
// starting one tile or all, OnSyncModeChange() to decide whether a restart is needed.
bool CPlaybackPlayPane::AnyBoundReady()
{
    for (auto it = m_mapBind.constBegin(); it != m_mapBind.constEnd(); ++it) {
        CPlaybackPlayWnd *pWnd = WndOfGrid(it.key());
        if (pWnd != nullptr && pWnd->m_bRtspReady) {
            return true;
        }
    }
    return false;
}

// True when the tiles run playbacks of their own. The pane's play state and speed are then copies
// of the selected tile's, not those of a shared task.
bool CPlaybackPlayPane::OwnWay() const
{
    return PlaybackHasMp4Replay() || PBDATAMGR->IsSyncMode();
}

// Centre of the time axis in seconds since the epoch, as its use with fromTime_t() shows; 0 when
// there is no tool bar.
uint32_t CPlaybackPlayPane::MidTime()
{
    IPlaybackToolBar *pToolBar = PBDATAMGR->GetPlaybackToolBar();
    return pToolBar != nullptr ? pToolBar->GetMidTime() : 0;
}

void CPlaybackPlayPane::UpdateLayout()
{
    // takeAt() hands the layout item over to the caller, so it is deleted here; the tile itself
    // remains a child of the pane. It has to be hidden, or it would stay visible at its old place
    // without belonging to the layout.
    while (QLayoutItem *pItem = m_pGridLayout->takeAt(0)) {
        if (pItem->widget() != nullptr) {
            pItem->widget()->hide();
        }
        delete pItem;
    }
    const int nBind = m_mapBind.size();
    const int nSide = LayoutSide(nBind);
    // With nothing bound the grid stays empty and the selection is dropped without a
    // SignalSelGridChange.
    if (nBind == 0 || nSide == 0) {
        m_pSelPlayWnd = nullptr;
        update();
        return;
    }
    int nCell = 0;
    // QMap iterates by ascending key, so bound tiles fill the cells in grid id order. With a side
    // of 3, cell 5 lands in row 1, column 2.
    for (auto it = m_mapBind.constBegin(); it != m_mapBind.constEnd(); ++it) {
        CPlaybackPlayWnd *pWnd = WndOfGrid(it.key());
        if (pWnd == nullptr) {
            continue;
        }
        qDebug() << "---->" << it.key() << it.value();
        m_pGridLayout->addWidget(pWnd, nCell / nSide, nCell % nSide);
        pWnd->show();
        nCell++;
    }
    // Idle tiles fill the rest of the square, so the bound ones keep equal cells: 5 channels give
    // 9 cells, 4 of them idle.
    for (CPlaybackPlayWnd *pWnd : m_listPlayWnd) {
        if (nCell >= nSide * nSide) {
            break;
        }
        if (!IsBound(pWnd)) {
            m_pGridLayout->addWidget(pWnd, nCell / nSide, nCell % nSide);
            pWnd->show();
            nCell++;
        }
    }
    // Each new layout selects the first bound tile of the list, whatever was selected before.
    // Callers that need the earlier selection must read it beforehand.
    m_pSelPlayWnd = nullptr;
    for (CPlaybackPlayWnd *pWnd : m_listPlayWnd) {
        if (IsBound(pWnd)) {
            m_pSelPlayWnd = pWnd;
            break;
        }
    }
    if (m_pSelPlayWnd != nullptr) {
        emit SignalSelGridChange(m_mapBind.value(m_pSelPlayWnd->m_nGridId), m_pSelPlayWnd->m_nGridId);
    }
    update();
}

// Renumbers the tiles so that grid 0 shows the lowest channel. With grid 0 on channel 7 and grid 1
// on channel 3, the second tile becomes grid 0 and the first grid 1. A tile keeps its channel and
// only its number changes, so a running picture moves along without a restart.
void CPlaybackPlayPane::SortBindChn()
{
    QVector<int> vChn = m_mapBind.values().toVector();
    std::sort(vChn.begin(), vChn.end());
    // every tile is found by its old grid id before any is renumbered
    QList<CPlaybackPlayWnd *> listNew;
    QVector<int> vNewChn;
    for (int nChnId : vChn) {
        if (CPlaybackPlayWnd *pWnd = WndOfGrid(m_mapBind.key(nChnId, -1))) {
            listNew.append(pWnd);
            vNewChn.append(nChnId);
        }
    }
    m_mapBind.clear();
    int nGridId = 0;
    for (CPlaybackPlayWnd *pWnd : listNew) {
        pWnd->m_nGridId = nGridId;
        // listNew and vNewChn were filled in step, so the new grid id indexes the channel that
        // belongs to this tile.
        m_mapBind.insert(nGridId, vNewChn.at(nGridId));
        nGridId++;
    }
    // Unbound tiles take the numbers left over, which keeps the ids unique and without gaps.
    for (CPlaybackPlayWnd *pWnd : m_listPlayWnd) {
        if (!listNew.contains(pWnd)) {
            pWnd->m_nGridId = nGridId++;
            listNew.append(pWnd);
        }
    }
    // The list follows the new numbering too, so that walking it by index meets the tiles in grid
    // order.
    m_listPlayWnd = listNew;
}

void CPlaybackPlayPane::OnBindChn(int nChnId)
{
    // A channel is bound once at most. The reverse lookups with key() rely on this, since they
    // return a single grid id for a channel.
    if (m_mapBind.key(nChnId, -1) >= 0) {
        qDebug() << "repeat check chn:" << nChnId;
        return;
    }
    CPlaybackPlayWnd *pWnd = FreeWnd();
    if (pWnd == nullptr) {
        SCENARA_LOG(4, "bind failed, pPlayWnd=NULL, nChnId=%d\n", nChnId);
        return;
    }
    // While the shared task runs, the channel joins it at once and is bound only if its start
    // succeeds; after a failure the tile stays free for the next channel.
    if (IsTaskValid()) {
        if (pWnd->StartPlay(m_nPlayTaskId, nChnId)) {
            m_mapBind.insert(pWnd->m_nGridId, nChnId);
        }
    } else if (m_pSelPlayWnd != nullptr && m_pSelPlayWnd->IsTaskValid() && OwnWay()) {
        // a new channel joins a running playback of its own
        const bool bOk = PlaybackHasMp4Replay() ? pWnd->StartPlayPart(nChnId, QDateTime::fromTime_t(MidTime()), false, false)
                                        : pWnd->StartPlaySync(nChnId);
        if (bOk) {
            m_mapBind.insert(pWnd->m_nGridId, nChnId);
        }
    } else {
        // Nothing is running, so the channel is only noted; OnStartPlay() starts it later from
        // m_mapBind.
        pWnd->m_nChnId = nChnId;
        m_mapBind.insert(pWnd->m_nGridId, nChnId);
        qDebug() << "[CPlaybackPlayPane::OnBindChn] nChnId=" << nChnId << " nGridId=" << pWnd->m_nGridId;
    }
    // Must come before UpdateLayout(), which places the tiles by grid id and announces the
    // selected one's id.
    if (m_mapBind.size() > 1 && PBDATAMGR->m_nSearchMode == PBSEARCH_TIME) {
        SortBindChn();
    }
    UpdateLayout();
    emit SignalBindChange();
}

// Stops the channel in the way it was started and frees its tile. The tile is stopped before its
// binding goes, because the stop paths find tiles through m_mapBind.
void CPlaybackPlayPane::OnUnbindChn(int nChnId)
{
    const int nGridId = m_mapBind.key(nChnId, -1);
    CPlaybackPlayWnd *pWnd = nGridId >= 0 ? WndOfGrid(nGridId) : nullptr;
    if (pWnd == nullptr) {
        qDebug() << "repeat uncheck chn:" << nChnId;
        return;
    }
    if (IsTaskValid()) {
        pWnd->StopPlay();
        pWnd->m_nChnId = 0;
        m_mapBind.remove(nGridId);
        // With the last channel gone nothing would use the shared task. OnStopPlay() finds no
        // bound tile to stop here, but still ends the timer and the task.
        if (m_mapBind.isEmpty()) {
            OnStopPlay(-1, false);
        }
    } else if (OwnWay()) {
        if (PlaybackHasMp4Replay()) {
            pWnd->StopPlayPart();
        } else {
            pWnd->StopPlaySync();
        }
        pWnd->m_nChnId = 0;
        m_mapBind.remove(nGridId);
    } else {
        pWnd->m_nChnId = 0;
        m_mapBind.remove(nGridId);
    }
    UpdateLayout();
    emit SignalBindChange();
}

void CPlaybackPlayPane::StopAndUnbindAll()
{
    if (PlaybackIsSegMode()) {
        // Segments occupy the first m_nCurSegNum tiles of the list, whether bound or not, so the
        // loop goes by index and not through m_mapBind.
        for (int i = 0; i < m_nCurSegNum && i < m_listPlayWnd.size(); i++) {
            CPlaybackPlayWnd *pWnd = m_listPlayWnd.at(i);
            if (pWnd->m_bStarted || pWnd->m_bRtspReady) {
                pWnd->SegStopPlay();
            }
        }
        KillProgressTimer();
        m_bDragTimeAxis = false;
        m_nSegChnId = -1;
        m_nCurSegNum = 0;
        m_nSegTotalTime = 0;
        m_nSegLength = 0;
        m_bSegLongEnough = false;
    } else {
        OnStopPlay(-1, true);
    }
    // The channels are cleared after the stop and before the map is emptied, as the map is what
    // leads to the bound tiles.
    for (auto it = m_mapBind.constBegin(); it != m_mapBind.constEnd(); ++it) {
        if (CPlaybackPlayWnd *pWnd = WndOfGrid(it.key())) {
            pWnd->m_nChnId = 0;
        }
    }
    m_mapBind.clear();
    UpdateLayout();
    m_pSelPlayWnd = nullptr;
}

void CPlaybackPlayPane::StopAndResetBind()
{
    OnStopPlay(-1, false);
    // The selected tile need not be a bound one, since SelectWnd() accepts any tile that is
    // clicked; the loop below would miss it.
    if (m_pSelPlayWnd != nullptr && m_pSelPlayWnd->m_nChnId > 0) {
        m_pSelPlayWnd->m_nChnId = 0;
    }
    // a tile that played keeps its channel through the stop
    for (CPlaybackPlayWnd *pWnd : m_listPlayWnd) {
        if (IsBound(pWnd)) {
            pWnd->m_nChnId = 0;
        }
    }
    m_mapBind.clear();
    UpdateLayout();
}

// Appends to the caller's list in grid order, keeping what is there and skipping channels it
// already holds.
void CPlaybackPlayPane::GetBindChnList(QVector<int> &vChnId)
{
    for (auto it = m_mapBind.constBegin(); it != m_mapBind.constEnd(); ++it) {
        if (!vChnId.contains(it.value())) {
            vChnId.append(it.value());
        }
    }
}

void CPlaybackPlayPane::StartProgressTimer()
{
    // 0 stands for no timer, so a second call leaves the running timer alone instead of losing its
    // id.
    if (m_nTimerId == 0) {
        m_nTimerId = startTimer(m_nProgressMs, Qt::CoarseTimer);
    }
}

void CPlaybackPlayPane::KillProgressTimer()
{
    if (m_nTimerId > 0) {
        killTimer(m_nTimerId);
    }
    m_nTimerId = 0;
}

// Serves as both start and pause. Segment mode, a missing shared task and tiles with playbacks of
// their own each return from their own branch, so the toggle at the end is reached only when a
// playback already exists.
void CPlaybackPlayPane::OnStartPlay()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    CPlaybackDataMgr *pData = PBDATAMGR;
    if (PlaybackIsSegMode()) {
        if (!IsSegPlaying()) {
            RestartSegPlay(m_nSegChnId, m_nCurSegNum, false);
        } else if (m_pSelPlayWnd != nullptr && m_pSelPlayWnd->m_bRtspReady) {
            // Other segments run but the selected tile does not, so it is started alone. Grid ids
            // count from 0: with 4 segments, ids 0 to 3 pass this test.
            TogglePause();
        } else if (m_pSelPlayWnd != nullptr && m_pSelPlayWnd->m_nGridId + 1 <= m_nCurSegNum) {
            m_pSelPlayWnd->SegStartPlay();
            emit SignalPlayStateChange();
        }
        return;
    }
    const bool bMp4 = PlaybackHasMp4Replay();
    const bool bSync = pData->IsSyncMode();
    const bool bSelTask = m_pSelPlayWnd != nullptr && m_pSelPlayWnd->IsTaskValid();
    if (!IsTaskValid() && !bMp4 && !bSync) {
        if (m_mapBind.isEmpty()) {
            CustomMsgBox::ShowMsgBox(tr("请选择通道。"), 0x400);
            return;
        }
        const uint32_t dwMid = MidTime();
        TNetPlaybackTaskParam tParam;
        // Outside a camera session the parameter goes out zeroed, with no channels; each tile
        // names its channel later in StartPlay().
        memset(&tParam, 0, sizeof(tParam));
        uint32_t bMore = 1;
        if (pMgr->IsCameraSession()) {
            uint32_t dwRecFileId = 0;
            IPlaybackToolBar *pToolBar = pData->GetPlaybackToolBar();
            // A camera session plays from a recording file, so without one at the centre time
            // there is nothing to start and the user is told so.
            if (pToolBar == nullptr || !pToolBar->GetRecFileId(dwMid, &dwRecFileId)) {
                SCENARA_LOG(2, "GetRecFileId fail, dwMidTime=%u\n", dwMid);
                CustomMsgBox::ShowMsgBox(tr("没有录像"), 0x400);
                return;
            }
            tParam.nChnNum = 1;
            TNetPlaybackChnParam &tChn = tParam.atChn[0];
            tChn.nChnId = 1;
            tChn.dwRecFileId = dwRecFileId;
            const bool bUdp = pMgr->IsUdpPlayback();
            // over RTP the centre's summer-time mark goes on both of its texts
            const bool bDst = bUdp && CSummerTimeMgr::GetInstance()->IsInLastSummerHour(
                                          QDateTime::fromTime_t(dwMid).date().year(), dwMid);
            const char *szMark = bDst ? " DST" : "";
            SecToMarkedTimeText(dwMid, false, tChn.szStartTime, sizeof(tChn.szStartTime));
            // Times are in seconds: the range begins one day (86400) before the centre over UDP,
            // otherwise half a day (43200), and ends 15 days (1296000) after it.
            SecToMarkedTimeText(bUdp ? dwMid - 86400 : dwMid - 43200, false, tChn.szResStartTime,
                                sizeof(tChn.szResStartTime));
            SecToMarkedTimeText(dwMid + 1296000, false, tChn.szResEndTime, sizeof(tChn.szResEndTime));
            // The last argument of strncat() is the number of characters it may append, not the
            // buffer size. One byte is kept back for the terminating zero, so a text that is too
            // long is cut and not overrun.
            strncat(tChn.szStartTime, szMark, sizeof(tChn.szStartTime) - strlen(tChn.szStartTime) - 1);
            strncat(tChn.szResStartTime, szMark, sizeof(tChn.szResStartTime) - strlen(tChn.szResStartTime) - 1);
            if (bUdp) {
                // RTP over UDP goes to an address and port pair, so the sender is given the local
                // address and fixed ports for one video and one audio stream.
                tChn.dwDstIpv4 = pMgr->GetLocalIp();
                tChn.nVideoNum = 1;
                tChn.atVideo[0].wDstRtpPort = PLAYBACK_UDP_VIDEO_RTP;
                tChn.atVideo[0].wDstRtcpPort = PLAYBACK_UDP_VIDEO_RTCP;
                tChn.nAudioNum = 1;
                tChn.atAudio[0].wDstRtpPort = PLAYBACK_UDP_AUDIO_RTP;
                tChn.atAudio[0].wDstRtcpPort = PLAYBACK_UDP_AUDIO_RTCP;
                bMore = 0;
            }
        }
        memset(&m_tPlaybackTaskInfo, 0, sizeof(m_tPlaybackTaskInfo));
        int nTaskId = -1;
        const int nRet = NET_CreatePlaybackTaskEx(pMgr->GetLoginHandle(), NET_PBTYPE_TIME_SCALE, bMore, tParam,
                                                  &nTaskId, &m_tPlaybackTaskInfo);
        if (nRet != 0) {
            CustomMsgBox::ShowMsgBox(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nRet, __func__, __LINE__)),
                                     0x400);
            return;
        }
        // Stored only after success. A failed creation leaves no valid task behind, and the next
        // press tries again.
        m_nPlayTaskId = nTaskId;
        if (pMgr->IsTessel()) {
            // Here the start is called once for each bound channel, all on the same task id. A
            // failure is logged and does not stop the tiles from starting.
            for (int i = 0; i < m_mapBind.size(); i++) {
                const int nStart = NET_StartPlaybackEx(pMgr->GetLoginHandle(), m_nPlayTaskId);
                if (nStart != 0) {
                    SCENARA_LOG(2, "NET_StartPlaybackEx fail, nRet=%d\n", nStart);
                }
            }
        }
        // a tile's failed start is its own affair: it shows the error and stays idle
        const QMap<int, int> mapBind = m_mapBind;
        // Walks a copy, so a binding changed while a tile starts cannot invalidate the iterator.
        // Qt containers share their data, which keeps the copy cheap.
        for (auto it = mapBind.constBegin(); it != mapBind.constEnd(); ++it) {
            if (CPlaybackPlayWnd *pWnd = WndOfGrid(it.key())) {
                pWnd->StartPlay(m_nPlayTaskId, it.value());
            }
        }
        // The timer is needed for the shared task only; tiles with playbacks of their own send
        // SignalUpdatePlayProgress.
        StartProgressTimer();
        emit SignalPlayStateChange();
        return;
    }
    if ((bMp4 || bSync) && !bSelTask) {
        if (m_mapBind.isEmpty()) {
            CustomMsgBox::ShowMsgBox(tr("请选择通道。"), 0x400);
            return;
        }
        const QDateTime dtMid = QDateTime::fromTime_t(MidTime());
        auto Start = [bMp4, &dtMid](CPlaybackPlayWnd *pWnd, int nChnId) {
            if (bMp4) {
                pWnd->StartPlayPart(nChnId, dtMid, false, false);
            } else {
                pWnd->StartPlaySync(nChnId);
            }
        };
        // If a bound tile is already playing, only the selected one is started, so that the others
        // are not restarted. Otherwise all bound tiles start together.
        if (AnyBoundReady()) {
            if (m_pSelPlayWnd != nullptr) {
                Start(m_pSelPlayWnd, m_mapBind.value(m_pSelPlayWnd->m_nGridId));
            }
        } else {
            const QMap<int, int> mapBind = m_mapBind;
            for (auto it = mapBind.constBegin(); it != mapBind.constEnd(); ++it) {
                if (CPlaybackPlayWnd *pWnd = WndOfGrid(it.key())) {
                    Start(pWnd, it.value());
                }
            }
        }
        emit SignalPlayStateChange();
        return;
    }
    if (m_pSelPlayWnd != nullptr && m_pSelPlayWnd->m_bRtspReady) {
        TogglePause();
    }
}

void CPlaybackPlayPane::TogglePause()
{
    // Reverse play counts with the paused states: a press then switches to forward play and does
    // not pause.
    if (IsPause() || IsSingleFrame() || IsReversePlay() || IsReversePause()) {
        VcrCtrl(PLAYCTRL_PLAY);
    } else {
        VcrCtrl(PLAYCTRL_PAUSE);
    }
}

void CPlaybackPlayPane::DestroyPlaybackTask()
{
    if (IsTaskValid()) {
        // A failure is only logged. The state is reset in any case, so a task id that may be dead
        // is not used again.
        const int nRet = NET_DestroyPlaybackTaskEx(CDataMgr::GetInstance()->GetLoginHandle(), m_nPlayTaskId);
        if (nRet != 0) {
            SCENARA_LOG(2, "NET_DestroyPlaybackTaskEx nRet=%d\n", nRet);
        }
    }
    m_nPlayTaskId = -1;
    m_ePlayState = 0;
    m_ePlaySpeed = 5;
}

// A grid id of -1 means the selected tile, or all bound tiles with bStopAll. With a shared task
// both arguments have no effect: the bound tiles depend on one task and stop together.
void CPlaybackPlayPane::OnStopPlay(int nGridId, bool bStopAll)
{
    if (PlaybackIsSegMode()) {
        // Teardowns are queued and may come from any segment; one from a tile that is not selected
        // must not stop the selected one.
        if (nGridId != -1 && (m_pSelPlayWnd == nullptr || nGridId != m_pSelPlayWnd->m_nGridId)) {
            SCENARA_LOG(4, "seg mode, not sel grid, teardown nGridId=%d\n", nGridId);
            return;
        }
        m_bDragTimeAxis = false;
        if (m_pSelPlayWnd != nullptr) {
            m_pSelPlayWnd->SegStopPlay();
        }
        emit SignalPlayStateChange();
        return;
    }
    const bool bMp4 = PlaybackHasMp4Replay();
    if (bMp4 || PBDATAMGR->IsSyncMode()) {
        KillProgressTimer();
        m_bDragTimeAxis = false;
        auto Stop = [bMp4](CPlaybackPlayWnd *pWnd) {
            if (bMp4) {
                pWnd->StopPlayPart();
            } else {
                pWnd->StopPlaySync();
            }
        };
        if (bStopAll) {
            for (auto it = m_mapBind.constBegin(); it != m_mapBind.constEnd(); ++it) {
                if (CPlaybackPlayWnd *pWnd = WndOfGrid(it.key())) {
                    Stop(pWnd);
                }
            }
            // There is no shared task to destroy in this branch, so the fields are reset by hand
            // to the values DestroyPlaybackTask() sets.
            m_nPlayTaskId = -1;
            m_ePlayState = 0;
            m_ePlaySpeed = 5;
        } else {
            CPlaybackPlayWnd *pWnd = nGridId == -1 ? m_pSelPlayWnd : WndOfGrid(nGridId);
            // A queued teardown can arrive after its channel was unbound; a named tile is
            // therefore stopped only while it is bound.
            if (pWnd != nullptr && (nGridId == -1 || IsBound(pWnd))) {
                Stop(pWnd);
            }
            emit SignalPlayStateChange();
            return;
        }
    } else {
        KillProgressTimer();
        m_bDragTimeAxis = false;
        // The tiles stop first, while the task they play from still exists; it is destroyed after
        // the loop.
        for (auto it = m_mapBind.constBegin(); it != m_mapBind.constEnd(); ++it) {
            if (CPlaybackPlayWnd *pWnd = WndOfGrid(it.key())) {
                pWnd->StopPlay();
            }
        }
        m_bABPlay = false;
        DestroyPlaybackTask();
    }
    emit SignalPlayStateChange();
}

void CPlaybackPlayPane::timerEvent(QTimerEvent *pEvent)
{
    if (m_nTimerId == 0 || pEvent->timerId() != m_nTimerId) {
        return;
    }
    UpdatePlayProgress();
}

void CPlaybackPlayPane::UpdatePlayProgress()
{
    const bool bSeg = PlaybackIsSegMode();
    CPlaybackPlayWnd *pSel = m_pSelPlayWnd;
    int nTaskId = m_nPlayTaskId;
    // In segment mode and MP4 replay the task belongs to the tile, so its id is used in the query
    // instead of the pane's.
    if ((bSeg || PlaybackHasMp4Replay()) && pSel != nullptr) {
        nTaskId = pSel->m_nPlayTaskId;
    }
    // Playback goes on during a drag, and its progress would pull the axis away from the user's
    // hand.
    if (m_bDragTimeAxis) {
        SCENARA_LOG(4, "drag timeaxis no update play progress.\n");
        return;
    }
    if (pSel == nullptr || !pSel->m_bRtspReady) {
        if (!bSeg) {
            SCENARA_LOG(4, "created task but not play, not recv rtsp ready callback, nGridId=%d\n",
                        pSel != nullptr ? pSel->m_nGridId : -1);
        }
        return;
    }
    TNetPlaybackState tState;
    memset(&tState, 0, sizeof(tState));
    const int nRet =
        NET_QueryPlaybackProgress(CDataMgr::GetInstance()->GetLoginHandle(), nTaskId, pSel->m_nChnId, &tState);
    // A failed query ends the playback, so the timer does not go on asking about a task that no
    // longer answers.
    if (nRet != 0) {
        SCENARA_LOG(4, "NET_QueryPlaybackProgress nRet=%d\n", nRet);
        OnStopPlay(-1, false);
        return;
    }
    // fromUtf8() reads up to a zero byte, which a completely filled buffer would lack.
    tState.szSysTime[sizeof(tState.szSysTime) - 1] = '\0';
    const QString strTime = QString::fromUtf8(tState.szSysTime);
    switch (tState.ePlaybackState) {
    case PLAYBACKSTATE_PLAY:
        emit SignalUpdatePlayProgress(strTime);
        break;
    case PLAYBACKSTATE_OVER:
        OnStopPlay(-1, false);
        break;
    case PLAYBACKSTATE_PAUSE:
        // The time stands still in a plain pause, but moves with each single-frame step.
        if (IsSingleFrame()) {
            emit SignalUpdatePlayProgress(strTime);
        }
        break;
    case PLAYBACKSTATE_START_FAILED:
        SCENARA_LOG(4, "PLAYBACKSTATE_START_FAILED\n");
        CustomMsgBox::ShowMsgBox("all failed.", 0x400);
        OnStopPlay(-1, false);
        break;
    default:
        if (const char *szName = PlaybackQuietStateName(tState.ePlaybackState)) {
            SCENARA_LOG(4, "%s\n", szName);
        }
        break;
    }
}

void CPlaybackPlayPane::OnGridUpdatePlayProgress(QString strPlayTime)
{
    if (m_bDragTimeAxis) {
        SCENARA_LOG(4, "drag timeaxis no update play progress.\n");
        return;
    }
    // Several tiles can play at different times, but there is one time axis, so only the selected
    // tile moves it. With a shared task the timer reports instead.
    if (sender() != nullptr && sender() == m_pSelPlayWnd && OwnWay()) {
        emit SignalUpdatePlayProgress(strPlayTime);
    }
}

void CPlaybackPlayPane::OnGridPlayStateChange()
{
    if (sender() != nullptr && sender() == m_pSelPlayWnd && OwnWay()) {
        m_ePlayState = m_pSelPlayWnd->GetPlayState();
        m_ePlaySpeed = m_pSelPlayWnd->GetPlaySpeed();
        emit SignalPlayStateChange();
    }
}

void CPlaybackPlayPane::SelectWnd(CPlaybackPlayWnd *pWnd)
{
    // the decoder paints these: Qt's own paint would flicker over the picture
    for (CPlaybackPlayWnd *pOther : m_listPlayWnd) {
        if (pOther->m_bRtspReady && pOther->m_bRendering) {
            pOther->setUpdatesEnabled(false);
        }
    }
    // One tile is heard at a time: the old one is muted before the new one gets its volume back.
    if (m_pSelPlayWnd != nullptr && m_pSelPlayWnd != pWnd) {
        m_pSelPlayWnd->SetMute();
    }
    m_pSelPlayWnd = pWnd;
    pWnd->ResumeVolume();
    update();
    // Gives 0 for a tile that has no channel, and listeners get that 0 with the signal.
    const int nChnId = m_mapBind.value(pWnd->m_nGridId, 0);
    SCENARA_LOG(4, "click, bind=%d, nChnId=%d, nGridId=%d\n", IsBound(pWnd) ? 1 : 0, nChnId, pWnd->m_nGridId);
    emit SignalSelGridChange(nChnId, pWnd->m_nGridId);
}

// Restarts the picture when the tile's native window has changed, as the decoder would go on
// drawing to the old one. tOld must be read before the window flags change. With the same window,
// or without a decoder, nothing is done.
void CPlaybackPlayPane::RestartOnNewWnd(CPlaybackPlayWnd *pWnd, WId tOld)
{
    if (NativeId(pWnd) == tOld || pWnd->m_dwDecHandle == 0) {
        return;
    }
    // A tile without a binding, such as one showing a segment, falls back on its own channel.
    const int nChnId = m_mapBind.value(pWnd->m_nGridId, pWnd->m_nChnId);
    if (PlaybackIsSegMode()) {
        pWnd->SegStopPlay();
        pWnd->SegStartPlay();
    } else if (PlaybackHasMp4Replay()) {
        pWnd->StartPlayPart(nChnId, QDateTime::fromTime_t(MidTime()), false, true);
    } else if (PBDATAMGR->IsSyncMode()) {
        pWnd->StartPlaySync(nChnId);
    } else if (IsTaskValid()) {
        pWnd->StopPlay();
        pWnd->StartPlay(m_nPlayTaskId, nChnId);
    }
}

void CPlaybackPlayPane::ToggleFullScreen()
{
    CPlaybackPlayWnd *pWnd = m_pSelPlayWnd;
    if (pWnd == nullptr) {
        return;
    }
    // setWindowFlags() hides the widget and can give it a new native window, so the old id is
    // taken first and the tile has to be shown again in both branches.
    const WId tOld = NativeId(pWnd);
    if (pWnd->isFullScreen()) {
        pWnd->setWindowFlags(Qt::SubWindow);
        pWnd->showNormal();
        update();
    } else {
        pWnd->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
        CPlayback *pPage = CDataMgr::GetInstance()->m_pPlayback;
        const QList<QScreen *> listScreen = QGuiApplication::screens();
        // indexOf() gives -1 for an unknown screen, and the geometry is then left alone. Otherwise
        // the tile is moved there first, so that full screen opens on the page's screen.
        const int nScreen = listScreen.indexOf(pPage != nullptr ? pPage->screen() : screen());
        if (nScreen >= 0 && nScreen < listScreen.size()) {
            pWnd->setGeometry(listScreen.at(nScreen)->geometry());
        }
        pWnd->showFullScreen();
    }
    RestartOnNewWnd(pWnd, tOld);
}

bool CPlaybackPlayPane::eventFilter(QObject *pObj, QEvent *pEvent)
{
    auto *pWnd = pObj->objectName().startsWith("PlayWnd") ? qobject_cast<CPlaybackPlayWnd *>(pObj) : nullptr;
    if (pWnd != nullptr) {
        if (pEvent->type() == QEvent::MouseButtonPress) {
            SelectWnd(pWnd);
        } else if (pEvent->type() == QEvent::MouseButtonDblClick) {
            // Qt sends a press before the double click, so the tile under the mouse is already
            // selected when ToggleFullScreen() acts on the selection.
            ToggleFullScreen();
        }
    }
    // The events are not consumed, so the tile still gets its own mouse handling.
    return QWidget::eventFilter(pObj, pEvent);
}

void CPlaybackPlayPane::paintEvent(QPaintEvent *pEvent)
{
    (void)pEvent;
    QPainter tPainter(this);
    tPainter.fillRect(rect(), Qt::black);
    // A full-screen tile is a window of its own with geometry in screen coordinates, which would
    // put the frame in the wrong place.
    if (m_pSelPlayWnd != nullptr && m_pSelPlayWnd->parentWidget() == this && !m_pSelPlayWnd->isWindow()) {
        QRect rc = m_pSelPlayWnd->geometry();
        // Only the top and left edges move, because drawRect() already draws its right and bottom
        // lines one pixel beyond the rectangle. A tile covering 2 to 101 gets lines at 1 and 102,
        // which fall in the layout's 2 pixel gaps.
        rc.setTop(rc.top() - 1);
        rc.setLeft(rc.left() - 1);
        tPainter.setPen(QColor(61, 119, 218));
        tPainter.setBrush(Qt::NoBrush);
        tPainter.drawRect(rc);
    }
}

void CPlaybackPlayPane::OnSelGridChange(int nChnId, int nGridId)
{
    (void)nChnId;
    (void)nGridId;
    if (OwnWay() && m_pSelPlayWnd != nullptr) {
        m_ePlayState = m_pSelPlayWnd->GetPlayState();
        m_ePlaySpeed = m_pSelPlayWnd->GetPlaySpeed();
    }
}

void CPlaybackPlayPane::OnDateChange(QDate date)
{
    (void)date;
    if (PlaybackIsSegMode() && IsSegPlaying()) {
        // The date itself is not passed on; the restart has to find the new time elsewhere, as
        // OnStartPlay() does through MidTime().
        RestartSegPlay(0, 0, false);
    } else if (m_pSelPlayWnd != nullptr && m_pSelPlayWnd->m_bRtspReady) {
        OnStopPlay(-1, false);
        OnStartPlay();
    }
}

void CPlaybackPlayPane::OnSyncModeChange()
{
    CLoadingDialog *pLoading = CLoadingDialog::GetInstance();
    if (pLoading != nullptr) {
        pLoading->Start(0);
    }
    CPlaybackDataMgr *pData = PBDATAMGR;
    if (AnyBoundReady()) {
        // The stop must run before the flag flips: OnStopPlay() and OnStartPlay() both choose
        // their way by IsSyncMode(), so a stop after the flip would address the wrong kind of
        // playback.
        OnStopPlay(-1, true);
        pData->SetSyncMode(!pData->IsSyncMode());
        OnStartPlay();
    } else {
        pData->SetSyncMode(!pData->IsSyncMode());
    }
    if (pLoading != nullptr) {
        pLoading->Stop(false);
    }
}

void CPlaybackPlayPane::OnPlayStateChange()
{
    if (m_ePlayState >= 3 && m_ePlayState <= 6 && m_pSelPlayWnd != nullptr) {
        // clips are recorded in forward play only
        m_pSelPlayWnd->StopClip();
    }
}

void CPlaybackPlayPane::OnRtspReady()
{
    emit SignalPlayStateChange();
}

void CPlaybackPlayPane::OnRtspTearDown(int nGridId)
{
    // With a shared task one tile's teardown ends playback for all bound tiles, because
    // OnStopPlay() ignores the id there.
    OnStopPlay(nGridId, false);
}

bool CPlaybackPlayPane::IsTaskValid()
{
    // Task id 0 is valid in a camera session but not in others. The reset value -1 is invalid in
    // both.
    return CDataMgr::GetInstance()->IsCameraSession() ? m_nPlayTaskId >= 0 : m_nPlayTaskId > 0;
}

bool CPlaybackPlayPane::IsPlaying()
{
    // Tests for a ready stream and not for the play state, so a paused tile counts as playing too.
    return m_pSelPlayWnd != nullptr && m_pSelPlayWnd->m_bRtspReady;
}

bool CPlaybackPlayPane::IsClipping()
{
    return m_pSelPlayWnd != nullptr && m_pSelPlayWnd->IsClipping();
}

bool CPlaybackPlayPane::IsDigitalZoom()
{
    return m_pSelPlayWnd != nullptr && m_pSelPlayWnd->m_bDigitalZoom;
}

void CPlaybackPlayPane::Snap()
{
    // This and the clip and zoom calls below go to the selected tile and do nothing when none is
    // selected.
    if (m_pSelPlayWnd != nullptr) {
        m_pSelPlayWnd->Snap();
    }
}

void CPlaybackPlayPane::StartClip()
{
    if (m_pSelPlayWnd != nullptr) {
        m_pSelPlayWnd->StartClip();
    }
}

void CPlaybackPlayPane::StopClip()
{
    if (m_pSelPlayWnd != nullptr) {
        m_pSelPlayWnd->StopClip();
    }
}

void CPlaybackPlayPane::StartDigitalZoom()
{
    if (m_pSelPlayWnd != nullptr) {
        m_pSelPlayWnd->StartDigitalZoom();
    }
}

void CPlaybackPlayPane::StopDigitalZoom()
{
    if (m_pSelPlayWnd != nullptr) {
        m_pSelPlayWnd->StopDigitalZoom();
    }
}
