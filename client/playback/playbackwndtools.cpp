// A playback tile's own tools on its decoder handle: snapshot, clip, the
// overlay of rules and marks, digital zoom.
#include <string.h>

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "cliptipdlg.h"
#include "clientlog.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "errcodemgr.h"
#include "intellosd.h"
#include "localcfg.h"
#include "playbackdatamgr.h"
#include "playbackplaywnd.h"

namespace {

// A folder of the local settings, made when missing; empty when it cannot be.
QString SettingFolder(ELocalCfgKey eKey)
{
    QString strFolder;
    CLocalCfgDataMgr::GetInstance()->GetValue(eKey, strFolder);
    strFolder = CLocalCfgDataMgr::ToNativePath(strFolder);
    // mkpath creates missing parent folders too and returns true when the folder already exists,
    // so one call covers both cases. An empty setting is turned away before it gets that far.
    if (strFolder.isEmpty() || !QDir().mkpath(strFolder)) {
        return QString();
    }
    return strFolder;
}

// The time axis's centre as "yyyyMMddhhmmss".
QString MidTimeText()
{
    IPlaybackToolBar *pToolBar = PBDATAMGR->GetPlaybackToolBar();
    // Without a toolbar the time falls back to 0, so the text is the first second of 1970 shown in
    // local time, and the file name is still well formed.
    const uint32_t dwMid = pToolBar != nullptr ? pToolBar->GetMidTime() : 0;
    return QDateTime::fromTime_t(dwMid).toString("yyyyMMddhhmmss");
}

}  // namespace

// Saves the current picture and reports the result in a message box. Without a decoder handle or a
// usable folder it returns with no message.
void CPlaybackPlayWnd::Snap()
{
    if (m_dwDecHandle == 0) {
        return;
    }
    const QString strFolder = SettingFolder(LOCALCFG_SNAP_PLAYBACKPICPATH);
    if (strFolder.isEmpty()) {
        return;
    }
    // The name carries the wall clock, not the playback time. Its 17 digits go down to
    // milliseconds, so repeated snapshots of one paused frame get different names.
    const QString strPath = QDir(strFolder).filePath(
        QString("D%1_%2.jpg").arg(m_nChnId).arg(QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz")));
    const QByteArray baPath = QFile::encodeName(strPath);
    const int nRet = DEC_LocalSnapshot(m_dwDecHandle, baPath.constData());
    SCENARA_LOG(4, "DEC_LocalSnapshot, nRet=%d strPicFullPath=%s\n", nRet, baPath.constData());
    CustomMsgBox::ShowMsgBox(nRet == 0 ? tr("抓拍成功") : tr("抓拍失败"), 0x400);
}

// Starts recording what the decoder plays into a file named after channel, alias and playback
// time. A clip already running is ended first, directly through the library, so it gets neither
// the rename nor the tip of StopClip. That happens before the folder is checked, so a missing
// folder still ends the old clip.
void CPlaybackPlayWnd::StartClip()
{
    if (m_dwDecHandle == 0) {
        return;
    }
    if (DEC_IsLocalRecording(m_dwDecHandle) != 0) {
        DEC_StopLocalRecord(m_dwDecHandle);
    }
    const QString strFolder = SettingFolder(LOCALCFG_RECORD_PLAYBACKCUTPATH);
    if (strFolder.isEmpty()) {
        return;
    }
    TNetNvrChnInfo tChn;
    memset(&tChn, 0, sizeof(tChn));
    CDataMgr::GetInstance()->GetChnInfo(m_nChnId, &tChn);
    // The alias is a fixed array, and a name that fills it may come without a terminator. Ending
    // it here keeps fromUtf8 inside the array.
    tChn.szChnAlias[sizeof(tChn.szChnAlias) - 1] = '\0';
    const QString strName = FileNameOfAlias(QString::fromUtf8(tChn.szChnAlias));
    // Kept in a member because StopClip needs the path to add the end time: D3_Gate_<start>.mp4
    // becomes D3_Gate_<start>_<end>.mp4.
    m_strClipRecFullPath =
        QDir(strFolder).filePath(QString("D%1_%2_%3.mp4").arg(m_nChnId).arg(strName).arg(MidTimeText()));
    QString strSize;
    CLocalCfgDataMgr::GetInstance()->GetValue(LOCALCFG_RECORD_RECSIZE, strSize);
    const QByteArray baPath = QFile::encodeName(m_strClipRecFullPath);
    // The setting is stored as text and scaled by 1024, so "256" is passed as 262144. Text that is
    // no number is passed as 0.
    const int nRet = DEC_StartLocalRecord(m_dwDecHandle, baPath.constData(), strSize.toInt() * 1024);
    SCENARA_LOG(4, "DEC_StartLocalRecord, nRet=%d strRecFullPath=%s\n", nRet, baPath.constData());
    if (nRet != 0) {
        CustomMsgBox::ShowMsgBox(tr("开始放像录像失败"), 0x400);
    }
    // Needed after a failure as well as a success: DrawOsd asks the decoder itself whether it is
    // recording, so the mark follows the real state.
    DrawOsd();
}

// Ends the clip, adds the end time to its name and shows where it went. It does nothing when no
// clip is running, so callers need not check first.
void CPlaybackPlayWnd::StopClip()
{
    if (m_dwDecHandle == 0 || DEC_IsLocalRecording(m_dwDecHandle) == 0) {
        return;
    }
    const int nRet = DEC_StopLocalRecord(m_dwDecHandle);
    // A failed stop is shown to the user but does not end the method; the rename below is still
    // tried.
    if (nRet != 0) {
        ShowErr(nRet, __func__, __LINE__);
    }
    if (m_pClipTipDlg == nullptr) {
        // Built at the first clip and reused afterwards. The tile is its parent, so Qt deletes it
        // together with the tile.
        m_pClipTipDlg = new CClipTipDlg(this);
    }
    QString strNewName = m_strClipRecFullPath;
    strNewName.replace(".mp4", QString("_%1.mp4").arg(MidTimeText()));
    // QFile::rename fails when the source does not exist, and it does not overwrite an existing
    // target. In either case the stored path stays as it was and no tip is shown.
    if (QFile::rename(m_strClipRecFullPath, strNewName)) {
        m_strClipRecFullPath = strNewName;
        m_pClipTipDlg->ShowTip(m_strClipRecFullPath);
        m_pClipTipDlg->show();
    } else {
        SCENARA_LOG(2,
                    "The recording time is too short, and no recording file is generated, "
                    "m_strClipRecFullPath=%s, strNewName=%s\n",
                    m_strClipRecFullPath.toUtf8().constData(), strNewName.toUtf8().constData());
    }
    DrawOsd();
}

// Needs an open decoder handle, so a call before the handle exists registers nothing. The tile
// passes itself as the user pointer and must therefore outlive the registration.
void CPlaybackPlayWnd::RegisterRuleCallBack()
{
    if (!CLocalCfgDataMgr::GetInstance()->IsShowIntellRule() || m_dwDecHandle == 0) {
        return;
    }
    const int nRet = DEC_SetIntellRuleInfoCallBack(m_dwDecHandle, PlaybackIntellRuleInfoCallBack, this);
    if (nRet != 0) {
        SCENARA_LOG(2, "DEC_SetIntellRuleInfoCallBack, nRet=%d\n", nRet);
    }
}

// Copies the rules under the lock and leaves the drawing to whoever receives SignalRepaintOsd,
// because widgets may not be painted from this thread.
void CPlaybackPlayWnd::PlaybackIntellRuleInfoCallBack(TDecIntellRuleInfo tInfo, void *pUser)
{
    auto *pWnd = static_cast<CPlaybackPlayWnd *>(pUser);
    // the handle is read on the library's thread: a stop in between leaves a stale one
    if (pWnd == nullptr || tInfo.dwHandle == 0 || tInfo.dwHandle != pWnd->m_dwDecHandle) {
        return;
    }
    {
        std::lock_guard<std::mutex> tLock(pWnd->m_mutexOsd);
        if (!TakeChangedRules(&pWnd->m_tIntellRuleInfo, tInfo)) {
            return;
        }
    }
    // Emitted after the lock is released. A slot that runs directly and takes m_mutexOsd, as
    // DrawOsd does, would otherwise block on a mutex its own thread holds.
    emit pWnd->SignalRepaintOsd();
}

// Rebuilds the whole overlay from the current state: rules, zoom rectangle and recording mark. It
// can be called after any change to one of them. Having no handle counts as success; otherwise the
// result tells whether SetOsdImage returned 0.
bool CPlaybackPlayWnd::DrawOsd()
{
    if (m_dwDecHandle == 0) {
        return true;
    }
    const bool bRecording = DEC_IsLocalRecording(m_dwDecHandle) != 0;
    bool bRules;
    {
        std::lock_guard<std::mutex> tLock(m_mutexOsd);
        bRules = m_tIntellRuleInfo.nRuleNum > 0;
    }
    const bool bDraw = m_bZoomSelecting || bRecording || bRules;
    SCENARA_LOG(2, "bDraw=%d!\n", bDraw ? 1 : 0);
    if (!bDraw) {
        // An empty image is still handed over when there is nothing to draw; skipping the call
        // would leave the previous marks in place.
        return SetOsdImage(m_dwDecHandle, QImage()) == 0;
    }
    QImage tImage(width(), height(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before painting.
    tImage.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed on below.
        QPainter tPainter(&tImage);
        tPainter.setRenderHint(QPainter::Antialiasing);
        tPainter.setRenderHint(QPainter::TextAntialiasing);
        {
            // Held while drawing, since the rule callback can replace the rules from another
            // thread in the middle of it.
            std::lock_guard<std::mutex> tLock(m_mutexOsd);
            const TOsdView tView{size(), m_rcDisplay,
                                 QSize(static_cast<int>(m_tDecStatistics.dwWidth),
                                       static_cast<int>(m_tDecStatistics.dwHeight))};
            DrawIntellRules(&tPainter, m_tIntellRuleInfo, tView);
        }
        const QRect rcChoosing(m_ptZoomStart, m_ptZoomEnd);
        DrawOsdMarks(&tPainter, size(), m_bZoomSelecting ? &rcChoosing : nullptr, bRecording);
    }
    return SetOsdImage(m_dwDecHandle, tImage) == 0;
}

// Only enters zoom mode; the picture changes once a drag ends in SetDigitalZoom. With no handle it
// returns 0 and the mode stays off. A failed size query is logged and returned, but the mode is on
// all the same.
int CPlaybackPlayWnd::StartDigitalZoom()
{
    if (m_dwDecHandle == 0) {
        return 0;
    }
    const int nRet = DEC_GetDecStatistics(m_dwDecHandle, &m_tDecStatistics);
    if (nRet != 0) {
        SCENARA_LOG(2, "DEC_GetDecStatistics, m_dwDecHandle=%u, nRet=%d!\n", m_dwDecHandle, nRet);
    }
    m_bDigitalZoom = true;
    // The shown part starts as the whole picture, in picture pixels: a 1920 by 1080 stream gives
    // (0, 0, 1920, 1080).
    m_rcDisplay =
        QRect(0, 0, static_cast<int>(m_tDecStatistics.dwWidth), static_cast<int>(m_tDecStatistics.dwHeight));
    setCursor(Qt::CrossCursor);
    return nRet;
}

// The mode and the cursor are put back even when the reset cannot be carried out, for instance
// after the handle was closed.
void CPlaybackPlayWnd::StopDigitalZoom()
{
    SetDigitalZoom(true);
    m_bDigitalZoom = false;
    setCursor(Qt::ArrowCursor);
}

// Turns the dragged rectangle, in tile pixels, into a region of the picture. The part now shown
// goes into the calculation, so a drag on a zoomed picture can zoom further. It returns false
// without a handle, when the size query fails or when the region is refused, and true when the
// choice changes nothing.
bool CPlaybackPlayWnd::SetDigitalZoom(bool bReset)
{
    if (m_dwDecHandle == 0) {
        return false;
    }
    const QRect rcShown = m_rcDisplay;
    const int nRet = DEC_GetDecStatistics(m_dwDecHandle, &m_tDecStatistics);
    if (nRet != 0) {
        SCENARA_LOG(2, "DEC_GetDecStatistics, m_dwDecHandle=%u, nRet=%d!\n", m_dwDecHandle, nRet);
        return false;
    }
    const QSize tPicture(static_cast<int>(m_tDecStatistics.dwWidth), static_cast<int>(m_tDecStatistics.dwHeight));
    TDecDisplayRegion tRegion;
    memset(&tRegion, 0, sizeof(tRegion));
    const EZoomChoice eChoice =
        ChooseZoomRegion(rcShown, size(), m_ptZoomStart, m_ptZoomEnd, tPicture, bReset, &tRegion);
    // Set after ChooseZoomRegion has had the structure, so nothing it writes there can replace
    // them.
    tRegion.dwWnd = NativeWnd();
    tRegion.bEnable = 1;
    if (eChoice == ZOOM_WHOLE) {
        m_rcDisplay = QRect(QPoint(0, 0), tPicture);
        DEC_SetDisplayRegion(m_dwDecHandle, tRegion);
    } else if (eChoice == ZOOM_REGION) {
        const int nSet = DEC_SetDisplayRegion(m_dwDecHandle, tRegion);
        if (nSet != 0) {
            SCENARA_LOG(4, "DEC_SetDisplayRegion, nRet=%d\n", nSet);
            return false;
        }
        // Stored only once the library has accepted the region, so the next drag starts from what
        // is really on screen. Width is right minus left: 480 to 1440 gives 960.
        m_rcDisplay =
            QRect(tRegion.nLeft, tRegion.nTop, tRegion.nRight - tRegion.nLeft, tRegion.nBottom - tRegion.nTop);
    } else {
        update();
    }
    // The rules are drawn relative to m_rcDisplay, so the overlay has to be redone after it moves.
    emit SignalRepaintOsd();
    return true;
}

void CPlaybackPlayWnd::mousePressEvent(QMouseEvent *pEvent)
{
    // Both corners start at the pressed point, so the end of an earlier drag cannot show up in the
    // new rectangle.
    if (m_bDigitalZoom) {
        m_ptZoomStart = pEvent->pos();
        m_ptZoomEnd = pEvent->pos();
        m_bZoomSelecting = true;
    }
    QLabel::mousePressEvent(pEvent);
}

void CPlaybackPlayWnd::mouseMoveEvent(QMouseEvent *pEvent)
{
    // m_bZoomMoved tells a drag from a plain click; the release handler zooms only after a move.
    if (m_bZoomSelecting) {
        m_bZoomMoved = true;
        m_ptZoomEnd = pEvent->pos();
        DrawOsd();
    }
    QLabel::mouseMoveEvent(pEvent);
}

void CPlaybackPlayWnd::mouseReleaseEvent(QMouseEvent *pEvent)
{
    if (m_bZoomSelecting) {
        if (m_bZoomMoved) {
            // Cleared before DrawOsd so that the overlay is redrawn without the choosing
            // rectangle. Zoom mode is checked again because StopDigitalZoom may have run during
            // the drag, and it leaves the selection flag alone.
            m_bZoomSelecting = false;
            DrawOsd();
            if (m_bDigitalZoom) {
                SetDigitalZoom(false);
            }
        }
        m_bZoomSelecting = false;
        m_bZoomMoved = false;
    }
    QLabel::mouseReleaseEvent(pEvent);
}

// The overlay image has the tile's size, so it is rebuilt at once, and the last frame is redrawn
// 100 ms later. Passing this as the timer's context drops the call if the tile is destroyed in the
// meantime.
void CPlaybackPlayWnd::resizeEvent(QResizeEvent *pEvent)
{
    QLabel::resizeEvent(pEvent);
    setUpdatesEnabled(true);
    DrawOsd();
    QTimer::singleShot(100, this, [this]() {
        OnRedrawLastFrame();
        emit SignalRepaintOsd();
    });
}

void CPlaybackPlayWnd::showEvent(QShowEvent *pEvent)
{
    QLabel::showEvent(pEvent);
    // A tile that is shown again may have no new frame coming, for instance while paused, so the
    // last one is drawn again.
    if (m_dwDecHandle != 0) {
        DEC_RedrawLastFrame(m_dwDecHandle);
    }
}
