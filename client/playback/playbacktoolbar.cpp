/*
 * Puts the time axis above a row of buttons and turns clicks into play pane calls, or into signals
 * where starting, stopping, event steps and sync mode are concerned. The buttons keep almost no
 * state of their own: UpdateUi() reads the play pane again after an action or a play state change
 * and sets glyphs, tips and enabled states from it, and UpdateVisibility() then applies the search
 * mode and the device's abilities. Recordings are looked up through the axis, which a date change
 * or a query signal refills. A search hit is bound and given to the axis before playing is
 * requested.
 */
#include "playbacktoolbar.h"

#include <string.h>

#include <initializer_list>

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "abplaydlg.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "iconfont.h"
#include "labeltimeaxis.h"
#include "loadingdialog.h"
#include "playbackplaypane.h"
#include "recdownloaddlg.h"
#include "clientlog.h"

namespace {

const int kGlyphPx = 26;
// Both the level that un-muting returns to and the slider's position while nothing plays; it
// equals a new tile's volume.
const int kVolumeOn = 50;

// Speeds count from 1 and the table from 0, so speed 5 reads entry 4, "1X". A speed outside 1 to
// 11 gives an empty text, on which UpdateUi() leaves the label's wording as it was.
QString SpeedText(int ePlaySpeed)
{
    static const char *const s_aszSpeed[] = {"1/16X", "1/8X", "1/4X", "1/2X", "1X", "2X",
                                             "4X",    "8X",   "16X",  "32X",  "64X"};
    if (ePlaySpeed < 1 || ePlaySpeed > 11) {
        return QString();
    }
    return QObject::tr(s_aszSpeed[ePlaySpeed - 1]);
}

// Asked anew on each use, so the answer follows the device capabilities held by the data manager
// at that moment.
bool IsCamera()
{
    return CDataMgr::GetInstance()->GetDevCap().eConnDevType == 1;
}

}  // namespace

// The play pane has to be usable already: the closing UpdateUi() asks it whether it is playing.
// That call also needs all the buttons, the slider and the axis to exist, which is why it comes
// last.
CPlaybackToolBar::CPlaybackToolBar(CPlaybackPlayPane *pPlayPane, QWidget *pParent)
    : QWidget(pParent), m_pPlayPane(pPlayPane)
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("form", "toolbar");
    setWindowTitle("Form");
    resize(514, 80);
    setMinimumHeight(40);
    setMaximumHeight(80);

    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pTimeAxis = new CLabelTimeAxis(this);
    m_pTimeAxis->setFixedHeight(40);
    pLayout->addWidget(m_pTimeAxis);
    auto *pRow = new QHBoxLayout;
    pRow->setContentsMargins(0, 0, 0, 0);
    pRow->setSpacing(0);
    pLayout->addLayout(pRow);

    m_btnStop = MakeBtn("btnStop", ICONFONT_CruiseStop, tr("停止"));
    m_btnPrevEvent = MakeBtn("btnPrevEvent", ICONFONT_PbPrevEvent, tr("上一事件"));
    m_btnJumpBack = MakeBtn("btnJumpBack", ICONFONT_PbJumpBack, tr("后跳"));
    m_btnSlow = MakeBtn("btnSlow", ICONFONT_PbSlow, tr("慢放"));
    m_btnReverse = MakeBtn("btnReverse", ICONFONT_PbReverse, tr("倒放"));
    m_btnStart = MakeBtn("btnStart", ICONFONT_PbStart, tr("开始"));
    m_btnSingleFrame = MakeBtn("btnSingleFrame", ICONFONT_PbSingleFrame, tr("单帧"));
    m_btnFast = MakeBtn("btnFast", ICONFONT_PbFast, tr("快放"));
    m_btnJumpFront = MakeBtn("btnJumpFront", ICONFONT_PbJumpFront, tr("前跳"));
    m_btnNextEvent = MakeBtn("btnNextEvent", ICONFONT_PbNextEvent, tr("下一事件"));
    m_btnABLoop = MakeBtn("btnABLoop", ICONFONT_PbABLoop, tr("AB循环"));
    m_btnSync = MakeBtn("btnSync", ICONFONT_PbAsync, tr("同步回放"));
    m_labelSpeed = new QLabel(this);
    m_labelSpeed->setObjectName("labelSpeed");
    m_btnSeg = MakeBtn("btnSeg", ICONFONT_PbSeg, tr("递归切分"));
    m_btnSnap = MakeBtn("btnSnap", ICONFONT_ToolSnapshot, tr("抓拍"));
    m_btnClip = MakeBtn("btnClip", ICONFONT_PbClip, tr("本地录制"));
    // A click on a checkable button flips its check mark by itself; UpdateUi() afterwards sets the
    // mark from the real state.
    m_btnClip->setCheckable(true);
    m_btnLock = MakeBtn("btnLock", ICONFONT_PbLock, tr("开始锁定"));
    m_btnLock->setCheckable(true);
    m_btnTag = MakeBtn("btnTag", ICONFONT_PbTag, tr("标签"));
    m_btnDigitalZoom = MakeBtn("btnDigitalZoom", ICONFONT_PbDigitalZoom, tr("数字放大"));
    m_btnDigitalZoom->setCheckable(true);
    m_btnMute = MakeBtn("btnMute", ICONFONT_ToolSpeaker, tr("音量"));
    m_sliderVolume = new QSlider(Qt::Horizontal, this);
    m_sliderVolume->setObjectName("sliderVolume");
    m_sliderVolume->setRange(0, 100);
    m_sliderVolume->setSingleStep(1);
    m_sliderVolume->setFixedWidth(64);
    // Set before valueChanged is connected, so building the bar does not run
    // OnSliderValueChanged().
    m_sliderVolume->setValue(kVolumeOn);
    m_btnDownload = MakeBtn("btnDownload", ICONFONT_PbDownload, tr("下载"));
    m_btnScaleEnlarge = MakeBtn("btnScaleEnlarge", ICONFONT_PbScaleUp, tr("刻度放大"));
    m_btnScaleReduce = MakeBtn("btnScaleReduce", ICONFONT_PbScaleDown, tr("刻度缩小"));

    for (QWidget *pWidget : std::initializer_list<QWidget *>{
             m_btnStop, m_btnPrevEvent, m_btnJumpBack, m_btnSlow, m_btnReverse, m_btnStart, m_btnSingleFrame,
             m_btnFast, m_btnJumpFront, m_btnNextEvent, m_btnABLoop, m_btnSync, m_labelSpeed}) {
        pRow->addWidget(pWidget);
    }
    // The stretch keeps the transport buttons at the left edge and pushes the tools to the right.
    pRow->addStretch();
    for (QWidget *pWidget : std::initializer_list<QWidget *>{m_btnSeg, m_btnSnap, m_btnClip, m_btnLock, m_btnTag,
                                                             m_btnDigitalZoom, m_btnMute, m_sliderVolume,
                                                             m_btnDownload, m_btnScaleEnlarge, m_btnScaleReduce}) {
        pRow->addWidget(pWidget);
    }

    connect(m_btnStop, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedStopPlay);
    connect(m_btnPrevEvent, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedPrevEvent);
    connect(m_btnJumpBack, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedJumpBack);
    connect(m_btnSlow, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedSlow);
    connect(m_btnReverse, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedReversePlay);
    connect(m_btnStart, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedStartPlay);
    connect(m_btnSingleFrame, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedSingleFrame);
    connect(m_btnFast, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedFast);
    connect(m_btnJumpFront, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedJumpFront);
    connect(m_btnNextEvent, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedNextEvent);
    connect(m_btnABLoop, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedABPlay);
    connect(m_btnSync, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedSync);
    connect(m_btnSeg, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedSeg);
    connect(m_btnSnap, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedSnap);
    connect(m_btnClip, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedClip);
    connect(m_btnLock, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedLock);
    connect(m_btnTag, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedTag);
    connect(m_btnDigitalZoom, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedDigitalZoom);
    connect(m_btnMute, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedMute);
    connect(m_sliderVolume, &QSlider::valueChanged, this, &CPlaybackToolBar::OnSliderValueChanged);
    connect(m_btnDownload, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedRecDownload);
    connect(m_btnScaleEnlarge, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedScaleEnlarge);
    connect(m_btnScaleReduce, &QPushButton::clicked, this, &CPlaybackToolBar::OnBtnClickedScaleReduce);
    connect(m_pTimeAxis, &CLabelTimeAxis::SignalSeek, this, &CPlaybackToolBar::OnSeek);
    // The sync button's look follows the data manager's mode and not the click, which only emits a
    // request.
    connect(PBDATAMGR, &CPlaybackDataMgr::SignalSyncModeChange, this, &CPlaybackToolBar::OnSyncModeChanged);

    UpdateUi();
}

QPushButton *CPlaybackToolBar::MakeBtn(const char *szName, int nGlyph, const QString &strTip)
{
    auto *pBtn = new QPushButton(this);
    pBtn->setObjectName(szName);
    pBtn->setFixedSize(40, 40);
    SetBtn(pBtn, nGlyph, strTip);
    return pBtn;
}

// Glyph and tip are changed together, so that a button whose meaning depends on the play state
// does not show one meaning and explain another.
void CPlaybackToolBar::SetBtn(QPushButton *pBtn, int nGlyph, const QString &strTip)
{
    SetIconfontBtn(pBtn, nGlyph, kGlyphPx);
    pBtn->setToolTip(strTip);
}

uint32_t CPlaybackToolBar::GetMidTime()
{
    return m_pTimeAxis->GetMidTime();
}

bool CPlaybackToolBar::GetRecFileId(uint32_t dwTime, uint32_t *pdwRecFileId)
{
    return m_pTimeAxis->GetRecFileId(dwTime, pdwRecFileId);
}

bool CPlaybackToolBar::GetRecItemInfo(int nChnId, const QDateTime &dtTime, TNetChnRecItem *ptItem)
{
    return m_pTimeAxis->GetRecItemInfo(nChnId, dtTime, ptItem);
}

bool CPlaybackToolBar::GetNextRecItemInfo(int nChnId, const TNetChnRecItem &tCur, TNetChnRecItem *ptNext)
{
    return m_pTimeAxis->GetNextRecItemInfo(nChnId, tCur, ptNext);
}

bool CPlaybackToolBar::HasRecInRange(uint32_t dwBegin, uint32_t dwEnd)
{
    return m_pTimeAxis->HasRecInRange(dwBegin, dwEnd);
}

void CPlaybackToolBar::ResetTimeAxis()
{
    m_pTimeAxis->Reset();
    m_pTimeAxis->update();
}

// Works in layers while something plays: first the whole active set is enabled, then each later
// rule may only disable. A rule that enabled a button further down could undo an earlier
// restriction, so new conditions should also only take away. UpdateVisibility() comes last on both
// paths because it has its own final say on two of the buttons.
void CPlaybackToolBar::UpdateUi()
{
    CPlaybackPlayPane *pPane = m_pPlayPane;
    // Start, stop, sync, download and the scale buttons are left out, so they stay usable with
    // nothing playing.
    QWidget *const apActive[] = {m_btnPrevEvent, m_btnJumpBack, m_btnSlow,    m_btnReverse, m_btnSingleFrame,
                                 m_btnFast,      m_btnJumpFront, m_btnNextEvent, m_btnABLoop, m_btnSeg,
                                 m_btnSnap,      m_btnClip,     m_btnLock,    m_btnTag,     m_btnDigitalZoom,
                                 m_btnMute,      m_sliderVolume};
    const bool bPlaying = pPane->IsPlaying();
    for (QWidget *pWidget : apActive) {
        pWidget->setEnabled(bPlaying);
    }
    if (!bPlaying) {
        SetBtn(m_btnStart, ICONFONT_PbStart, tr("开始"));
        m_labelSpeed->hide();
        if (m_sliderVolume->value() != kVolumeOn) {
            SetIconfontBtn(m_btnMute, ICONFONT_ToolSpeaker, kGlyphPx);
            // Blocking the signal keeps this reset from being handled as a volume change by the
            // user.
            QSignalBlocker tBlock(m_sliderVolume);
            m_sliderVolume->setValue(kVolumeOn);
        }
        // A section begun for locking does not outlive the playback it was started in.
        m_bLocking = false;
        m_btnLock->setChecked(false);
        m_btnLock->setToolTip(tr("开始锁定"));
        // Two zeros mean that the axis shows no A-B marks.
        m_pTimeAxis->SetABTime(0, 0);
        UpdateVisibility();
        return;
    }

    // The button of the running direction offers pause, and the other one offers its own direction
    // or resume. Single frame is tested first, and reverse pause before reverse play. In the two
    // paused states only the paused direction's button is rewritten; the other keeps the look it
    // had.
    if (pPane->IsSingleFrame()) {
        SetBtn(m_btnReverse, ICONFONT_PbReverse, tr("倒放"));
        SetBtn(m_btnStart, ICONFONT_PbStart, tr("恢复"));
    } else if (pPane->IsReversePause()) {
        SetBtn(m_btnReverse, ICONFONT_PbReverse, tr("恢复"));
    } else if (pPane->IsReversePlay()) {
        SetBtn(m_btnReverse, ICONFONT_PbPause, tr("暂停"));
        SetBtn(m_btnStart, ICONFONT_PbStart, tr("恢复"));
    } else if (pPane->IsPause()) {
        SetBtn(m_btnStart, ICONFONT_PbStart, tr("恢复"));
    } else {
        SetBtn(m_btnReverse, ICONFONT_PbReverse, tr("倒放"));
        SetBtn(m_btnStart, ICONFONT_PbPause, tr("暂停"));
    }

    m_btnLock->setChecked(m_bLocking);
    m_btnLock->setToolTip(m_bLocking ? tr("结束锁定") : tr("开始锁定"));

    if (!pPane->IsSegLongEnough()) {
        m_btnSeg->setEnabled(false);
    }
    // The left pane may be absent; the event buttons then stay as the play state left them. At
    // either end of its list the step past that end is disabled.
    if (IPlaybackLeftPane *pLeft = PBDATAMGR->GetPlaybackLeftPane()) {
        if (pLeft->IsFirstItem()) {
            m_btnPrevEvent->setEnabled(false);
        }
        if (pLeft->IsLastItem()) {
            m_btnNextEvent->setEnabled(false);
        }
    }

    // With the picture standing still there is no running speed to change and no jumping; reverse,
    // start and single frame remain, so that the user can go on from here.
    const bool bStill = pPane->IsReversePause() || pPane->IsPause() || pPane->IsSingleFrame();
    if (bStill) {
        for (QWidget *pWidget : {m_btnJumpBack, m_btnSlow, m_btnFast, m_btnJumpFront}) {
            pWidget->setEnabled(false);
        }
    }
    const bool bClipping = pPane->IsClipping();
    // A running clip bars changes of speed, direction and position. Start, stop and single frame
    // are not touched by this rule, and the clip button itself stays usable to end the clip.
    if (bClipping) {
        for (QWidget *pWidget : {m_btnPrevEvent, m_btnJumpBack, m_btnSlow, m_btnReverse, m_btnFast, m_btnJumpFront,
                                 m_btnNextEvent}) {
            pWidget->setEnabled(false);
        }
    }

    const QString strSpeed = SpeedText(pPane->GetPlaySpeed());
    if (!strSpeed.isEmpty()) {
        m_labelSpeed->setText(strSpeed);
    }
    m_labelSpeed->show();

    // No clip can be made while playing backwards, or while paused in that direction.
    if (pPane->IsReversePlay() || pPane->IsReversePause()) {
        m_btnClip->setEnabled(false);
    }
    m_btnClip->setChecked(bClipping);
    m_btnDigitalZoom->setChecked(pPane->IsDigitalZoom());
    const int nVolume = pPane->GetSelPlayWnd()->m_nVolume;
    if (m_sliderVolume->value() != nVolume) {
        // The slider is only following the selected tile here, so its change must not come back as
        // a new volume setting.
        QSignalBlocker tBlock(m_sliderVolume);
        m_sliderVolume->setValue(nVolume);
    }
    // Zero alone counts as muted: volume 1 still shows the speaker.
    SetIconfontBtn(m_btnMute, nVolume >= 1 ? ICONFONT_ToolSpeaker : ICONFONT_ToolSpeakerMuted, kGlyphPx);
    UpdateVisibility();
}

// Decides which buttons make sense for the current search mode, filter type and device. It relies
// on being called after the enabling in UpdateUi(), since the last lines here override that for
// the tag and lock buttons.
void CPlaybackToolBar::UpdateVisibility()
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    const bool bFilter = pData->m_nSearchMode == PBSEARCH_FILTER;
    // Steps between events need a list of events or locked sections; a tag filter does not offer
    // them.
    const bool bEventSteps =
        bFilter && (pData->m_nFilterType == PBFILTER_EVENT || pData->m_nFilterType == PBFILTER_LOCKED);
    m_btnPrevEvent->setVisible(bEventSteps);
    m_btnNextEvent->setVisible(bEventSteps);
    m_btnSeg->setVisible(pData->m_nSearchMode == PBSEARCH_SEGMENT);
    const bool bMp4 = PlaybackHasMp4Replay();
    if (IsCamera()) {
        for (QWidget *pWidget :
             {m_btnABLoop, m_btnLock, m_btnTag, m_btnJumpBack, m_btnReverse, m_btnSingleFrame, m_btnJumpFront}) {
            pWidget->setVisible(false);
        }
    } else {
        // These have to be shown again explicitly, because an earlier pass for a camera may have
        // hidden them.
        for (QWidget *pWidget : {m_btnTag, m_btnJumpBack, m_btnSingleFrame, m_btnJumpFront}) {
            pWidget->setVisible(true);
        }
        m_btnReverse->setVisible(!bMp4);
        m_btnABLoop->setVisible(!bMp4);
        // Hits of the locked filter are locked already, so the button has no place there.
        m_btnLock->setVisible(!(bFilter && pData->m_nFilterType == PBFILTER_LOCKED));
    }
    const uint32_t dwDevClass = CDataMgr::GetInstance()->GetDevCap().eDevClass;
    // All conditions must hold: a search by time, a device that is no camera and has no MP4
    // replay, and a device class other than 3 and 4.
    m_btnSync->setVisible(pData->m_nSearchMode == PBSEARCH_TIME && !IsCamera() && !bMp4 && dwDevClass != 3 &&
                          dwDevClass != 4);
    // The tag and lock dialogs are not part of the client yet: their buttons
    // show where the device has them, but cannot be pressed.
    m_btnTag->setEnabled(false);
    m_btnLock->setEnabled(false);
}

void CPlaybackToolBar::OnSyncModeChanged()
{
    if (PBDATAMGR->IsSyncMode()) {
        SetBtn(m_btnSync, ICONFONT_PbSync, tr("同步回放"));
    } else {
        SetBtn(m_btnSync, ICONFONT_PbAsync, tr("异步回放"));
    }
}

void CPlaybackToolBar::OnBtnClickedStopPlay()
{
    emit SignalStopPlay();
}

void CPlaybackToolBar::OnBtnClickedStartPlay()
{
    emit SignalStartPlay();
}

void CPlaybackToolBar::OnBtnClickedPrevEvent()
{
    emit SignalStartPlayNextEvent(false);
}

void CPlaybackToolBar::OnBtnClickedNextEvent()
{
    emit SignalStartPlayNextEvent(true);
}

void CPlaybackToolBar::OnBtnClickedSync()
{
    // Only a request: the glyph changes when the data manager reports the new mode to
    // OnSyncModeChanged().
    emit SignalSyncModeChange();
}

void CPlaybackToolBar::OnBtnClickedJumpBack()
{
    m_pPlayPane->VcrCtrl(PLAYCTRL_SKIPB);
}

void CPlaybackToolBar::OnBtnClickedSlow()
{
    m_pPlayPane->VcrCtrl(PLAYCTRL_SLOW);
}

void CPlaybackToolBar::OnBtnClickedReversePlay()
{
    m_pPlayPane->VcrCtrl(PLAYCTRL_REVERSE);
}

void CPlaybackToolBar::OnBtnClickedSingleFrame()
{
    m_pPlayPane->VcrCtrl(PLAYCTRL_FRAME);
}

void CPlaybackToolBar::OnBtnClickedFast()
{
    m_pPlayPane->VcrCtrl(PLAYCTRL_FAST);
}

void CPlaybackToolBar::OnBtnClickedJumpFront()
{
    m_pPlayPane->VcrCtrl(PLAYCTRL_SKIPF);
}

void CPlaybackToolBar::OnBtnClickedSeg()
{
    m_pPlayPane->RestartSegPlay(0, 0, true);
}

void CPlaybackToolBar::OnBtnClickedSnap()
{
    m_pPlayPane->Snap();
}

void CPlaybackToolBar::OnBtnClickedClip()
{
    // The play pane's state decides between start and stop, not the button's check mark, which the
    // click has already flipped.
    if (m_pPlayPane->IsClipping()) {
        m_pPlayPane->StopClip();
    } else {
        // A clip is written at normal speed.
        m_pPlayPane->SetPlaySpeed(5);
        m_pPlayPane->StartClip();
    }
    // Sets the check mark from the pane again, so it drops back if no clip is running after the
    // call.
    UpdateUi();
}

// Called before a seek and before the A-B dialog, so that a clip does not run on across a jump in
// time.
void CPlaybackToolBar::StopClipIfRunning()
{
    if (m_pPlayPane->IsClipping()) {
        m_pPlayPane->StopClip();
    }
}

void CPlaybackToolBar::OnBtnClickedDigitalZoom()
{
    if (m_pPlayPane->IsDigitalZoom()) {
        m_pPlayPane->StopDigitalZoom();
    } else {
        m_pPlayPane->StartDigitalZoom();
    }
    UpdateUi();
}

// A tile at volume 80 goes to 0 on the first press and to 50 on the next. UpdateUi() then moves
// the slider and swaps the glyph.
void CPlaybackToolBar::OnBtnClickedMute()
{
    CPlaybackPlayWnd *pWnd = m_pPlayPane->GetSelPlayWnd();
    if (pWnd == nullptr) {
        return;
    }
    // Un-muting goes back to the usual level, not to what was set before.
    pWnd->SetVolume(pWnd->m_nVolume > 0 ? 0 : kVolumeOn);
    UpdateUi();
}

void CPlaybackToolBar::OnSliderValueChanged(int nValue)
{
    if (!m_pPlayPane->IsPlaying()) {
        return;
    }
    CPlaybackPlayWnd *pWnd = m_pPlayPane->GetSelPlayWnd();
    // Read before SetVolume(), because the test below needs the volume from before the move.
    const int nOld = pWnd->m_nVolume;
    if (nOld != nValue) {
        pWnd->SetVolume(nValue);
    }
    // Only crossing zero changes the speaker glyph: 1 to 0 refreshes the buttons, 30 to 31 does
    // not. This spares a full refresh at each step of a drag.
    if ((nOld == 0) != (nValue == 0)) {
        UpdateUi();
    }
}

void CPlaybackToolBar::OnBtnClickedTag()
{
    SCENARA_LOG(4, "[%s][L:%d] tag dialog not available\n", __FUNCTION__, __LINE__);
}

void CPlaybackToolBar::OnBtnClickedLock()
{
    // The first press notes the axis's middle time as the start, the second takes the middle time
    // of that moment as the end. m_bLocking tells the two presses apart and also drives the
    // button's tip.
    if (!m_bLocking) {
        m_dwLockStartTime = m_pTimeAxis->GetMidTime();
    } else {
        const QString strStart = QDateTime::fromSecsSinceEpoch(m_dwLockStartTime).toString("yyyy-MM-ddThh:mm:ss");
        const QString strEnd =
            QDateTime::fromSecsSinceEpoch(m_pTimeAxis->GetMidTime()).toString("yyyy-MM-ddThh:mm:ss");
        // The lock dialog is not part of the client yet; the section is logged.
        SCENARA_LOG(4, "[%s][L:%d] lock %s .. %s\n", __FUNCTION__, __LINE__, strStart.toUtf8().constData(),
                    strEnd.toUtf8().constData());
    }
    m_bLocking = !m_bLocking;
    UpdateUi();
}

void CPlaybackToolBar::OnBtnClickedRecDownload()
{
    CRecDownloadDlg tDlg(this);
    tDlg.exec();
}

void CPlaybackToolBar::OnBtnClickedScaleEnlarge()
{
    m_pTimeAxis->SetScale(true);
}

void CPlaybackToolBar::OnBtnClickedScaleReduce()
{
    m_pTimeAxis->SetScale(false);
}

void CPlaybackToolBar::OnBtnClickedABPlay()
{
    // With an A-B loop running the button ends it and clears the marks; the dialog is not opened.
    if (m_pPlayPane->IsABPlay()) {
        m_pTimeAxis->SetABTime(0, 0);
        m_pPlayPane->StopABPlay();
        UpdateUi();
        return;
    }
    StopClipIfRunning();
    CABPlayDlg tDlg(this);
    if (tDlg.exec() != QDialog::Accepted) {
        return;
    }
    int nStart = -1;
    int nEnd = -1;
    tDlg.GetABTime(&nStart, &nEnd);
    // The dialog gives times of day in milliseconds and the axis's middle time supplies the date,
    // so A and B fall on the same day. With the axis at 14:00 on the 5th, 3600000 becomes 01:00 on
    // the 5th.
    const QDate dMid = QDateTime::fromSecsSinceEpoch(m_pTimeAxis->GetMidTime()).date();
    QDateTime dtA(dMid, QTime::fromMSecsSinceStartOfDay(nStart));
    QDateTime dtB(dMid, QTime::fromMSecsSinceStartOfDay(nEnd));
    SCENARA_LOG(4, "[%s][L:%d] datetimeA=%s, datetimeB=%s\n", __FUNCTION__, __LINE__,
                dtA.toString("yyyy-MM-dd hh:mm:ss").toUtf8().constData(),
                dtB.toString("yyyy-MM-dd hh:mm:ss").toUtf8().constData());
    const uint32_t dwA = static_cast<uint32_t>(dtA.toSecsSinceEpoch());
    const uint32_t dwB = static_cast<uint32_t>(dtB.toSecsSinceEpoch());
    // Tested before the loop is started, so a range without recordings gives a message and leaves
    // the current playback running.
    if (!m_pTimeAxis->HasRecInRange(dwA, dwB)) {
        CustomMsgBox::ShowMsgBox(tr("没有录像!"), MSGBOX_OK);
        return;
    }
    // The marks appear only once the play pane has accepted the loop.
    if (m_pPlayPane->StartABPlay(dtA, dtB)) {
        m_pTimeAxis->SetABTime(dwA, dwB);
    }
    UpdateUi();
}

void CPlaybackToolBar::OnSeek(bool bDrag, uint dwSeekTime)
{
    StopClipIfRunning();
    m_pPlayPane->Seek(bDrag, dwSeekTime);
    UpdateUi();
}

void CPlaybackToolBar::OnUpdatePlayProgress(QString strPlayTime)
{
    m_pTimeAxis->UpdatePlayProgress(strPlayTime);
}

void CPlaybackToolBar::OnPlayStateChange()
{
    UpdateUi();
}

void CPlaybackToolBar::OnBindChange()
{
    QVector<int> vecChnId;
    m_pPlayPane->GetBindChnList(vecChnId);
    // Only the loss of the last binding is handled here; with channels bound, the axis is filled
    // through OnQueryRec().
    if (vecChnId.isEmpty()) {
        ResetTimeAxis();
    }
}

void CPlaybackToolBar::OnDateChange(QDate date)
{
    // The day starts at local midnight, and the axis must have it before OnQueryRec() searches.
    m_pTimeAxis->SetQueryRecTime(QDateTime(date, QTime(0, 0, 0)));
    OnQueryRec();
}

// Returns at once for most devices. For a camera or a device with MP4 replay it comes back only
// when loading has finished, so callers may start playing right after it. User input and other
// events are still handled during that wait, so slots of this bar can run inside it.
void CPlaybackToolBar::OnQueryRec()
{
    m_pTimeAxis->QueryRec(true);
    m_pTimeAxis->update();
    CLoadingDialog *pLoading = CLoadingDialog::GetInstance();
    if ((IsCamera() || PlaybackHasMp4Replay()) && pLoading != nullptr && pLoading->IsLoading()) {
        // Those devices play from what the axis found: wait for it.
        QEventLoop tLoop;
        connect(pLoading, &CLoadingDialog::SignalFinish, &tLoop, &QEventLoop::quit);
        // Tested again after connecting: had loading ended before the connection, its finish
        // signal would be missed and the loop would not end.
        if (pLoading->IsLoading()) {
            tLoop.exec();
        }
    }
}

// The axis holds one pair of marks, so they are taken anew from the play pane whenever the
// selection moves to another tile.
void CPlaybackToolBar::SetABMarks()
{
    if (m_pPlayPane->IsABPlay()) {
        QDateTime dtA;
        QDateTime dtB;
        m_pPlayPane->GetABTime(dtA, dtB);
        m_pTimeAxis->SetABTime(static_cast<uint32_t>(dtA.toSecsSinceEpoch()),
                               static_cast<uint32_t>(dtB.toSecsSinceEpoch()));
    } else {
        m_pTimeAxis->SetABTime(0, 0);
    }
}

void CPlaybackToolBar::OnSelGridChange(int nChnId, int nGridId)
{
    (void)nGridId;
    // In segment mode the axis shows the selected tile's own section, and a lock section begun on
    // the previous tile is dropped.
    if (PlaybackIsSegMode()) {
        CPlaybackPlayWnd *pWnd = m_pPlayPane->GetSelPlayWnd();
        if (pWnd != nullptr) {
            QDateTime dtStart;
            QDateTime dtEnd;
            pWnd->GetSegTime(&dtStart, &dtEnd);
            m_pTimeAxis->SetSegTime(static_cast<uint32_t>(dtStart.toSecsSinceEpoch()),
                                    static_cast<uint32_t>(dtEnd.toSecsSinceEpoch()));
        }
        m_bLocking = false;
    }
    SetABMarks();
    m_pTimeAxis->SetCurChnId(nChnId);
    m_pTimeAxis->update();
    UpdateUi();
}

// In filter mode a valid task is stopped first, and the chosen hit is then bound and put on the
// axis. Other search modes skip all this and just ask for playing to start. If there is no left
// pane or no hit to take, the method returns without the start signal.
void CPlaybackToolBar::StartPlaySearchItem()
{
    CPlaybackDataMgr *pData = PBDATAMGR;
    const bool bFilter = pData->m_nSearchMode == PBSEARCH_FILTER;
    if (bFilter && m_pPlayPane->IsTaskValid()) {
        m_pPlayPane->StopAndResetBind();
    }
    IPlaybackLeftPane *pLeft = pData->GetPlaybackLeftPane();
    if (bFilter && !m_pPlayPane->IsPlaying()) {
        if (pLeft == nullptr) {
            return;
        }
        // A tag gives a channel and a point in time, so the axis still has to search for
        // recordings around it. An event or locked hit brings its record item along, and the axis
        // takes that without a query.
        if (pData->m_nFilterType == PBFILTER_TAG) {
            TNetRecTagInfo tTag;
            memset(&tTag, 0, sizeof(tTag));
            if (!pLeft->GetRecTagInfo(&tTag)) {
                return;
            }
            m_pPlayPane->OnBindChn(tTag.nChnId);
            m_pTimeAxis->SetSearchTagTime();
            OnQueryRec();
        } else {
            int nChnId = 0;
            TNetChnRecItem tItem;
            memset(&tItem, 0, sizeof(tItem));
            const bool bGot = pData->m_nFilterType == PBFILTER_EVENT ? pLeft->GetEventRecItemInfo(&nChnId, &tItem)
                                                                      : pLeft->GetLockRecItemInfo(&nChnId, &tItem);
            if (!bGot) {
                return;
            }
            m_pPlayPane->OnBindChn(nChnId);
            m_pTimeAxis->SetSearchRecItem();
        }
    }
    // Comes last, because the channel has to be bound and the axis filled before playing is
    // requested.
    emit SignalStartPlay();
}
