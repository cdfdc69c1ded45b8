/*
 * Lays out the live view's tool buttons, turns clicks into calls on the play pane or signals to
 * the outside, and runs the audio broadcast itself. Slots that change something end in
 * UpdateBtnState, which derives icons, check marks and enabled states from what the pane reports,
 * so the buttons are not the source of any state. Outcomes appear as a tip inside the bar, or as a
 * message box when the bar has no room. The kind of session picks one of two button orders. A
 * broadcast consists of a call on the recorder and a local audio capture, started in that order
 * and stopped in reverse.
 */
#include "previewtoolbar.h"

#include <arpa/inet.h>
#include <string.h>

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "audiochndlg.h"
#include "bitstreammenu.h"
#include "clientlog.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "errcodemgr.h"
#include "framestyledlg.h"
#include "iconfont.h"
#include "netsdkadvcfg.h"
#include "netsdklive.h"
#include "palvex.h"
#include "preview.h"
#include "previewplaypane.h"
#include "pushbuttonex.h"
#include "statictip.h"
#include "videoviewinfodlg.h"
#include "volumedlg.h"

namespace {

const int kToolBtnSize = 40;
const int kToolGlyphSize = 26;
const int kTipMs = 3000;
// Glyphs the font shares with the PTZ column: the same play, stop and lens marks.
const int kGlyphStartPlay = ICONFONT_PresetCall;
const int kGlyphStopPlay = ICONFONT_CruiseStop;
const int kGlyphDigitalZoom = ICONFONT_FocusFar;

// Sample-rate and transport bits in the order the recorder's masks rank them.
const uint32_t kSampleRateBits[] = {1, 2, 4, 8, 16, 32};
const uint32_t kTransTypeBits[] = {1, 2, 4, 8};

// Gives the first bit of the table that is also set in the mask, or 0 when none is. The table's
// order decides: for mask 12 the sample-rate table fails on 1 and 2 and returns 4, though 8 is set
// as well. The array is taken by reference so that its length comes along.
template <size_t N>
uint32_t LowestBit(uint32_t dwMask, const uint32_t (&adwBits)[N])
{
    for (uint32_t dwBit : adwBits) {
        if (dwMask & dwBit) {
            return dwBit;
        }
    }
    return 0;
}

// 0 stands for a style without a glyph of its own; UpdateBtnState then leaves the button's present
// icon alone.
int FrameStyleGlyph(int nStyle)
{
    switch (nStyle) {
    case 1: return 0xE83C;
    case 4: return 0xE828;
    case 6: return 0xE83E;
    case 8: return 0xE841;
    case 9: return 0xE840;
    case 16: return 0xE83D;
    case 25: return 0xE83F;
    case 36: return 0xE839;
    case 49: return 0xE838;
    case 64: return 0xE83A;
    case 65: return 0xEA11;
    case 66: return 0xEA10;
    default: return 0;
    }
}

} // namespace

// Asks for the capabilities afresh at each call, so the answer follows the current login.
// RelayoutBtns and OnLoginFinish both rely on it, which keeps the order of the buttons and their
// visibility in agreement.
bool IsCameraDevSession()
{
    const uint32_t eClass = CDataMgr::GetInstance()->GetDevCap().eDevClass;
    return eClass == NET_DEVCLASS_IPC || eClass == NET_DEVCLASS_PTZ;
}

// The order matters: buttons, tips and layout must exist before RelayoutBtns places them, and
// UpdateBtnState at the end touches nearly all of them. The layout stays empty until RelayoutBtns
// fills it.
CPreviewToolBar::CPreviewToolBar(QWidget *pParent) : QWidget(pParent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(kToolBtnSize);
    setAttribute(Qt::WA_StyledBackground);

    // The bar is the parent from the start, so Qt deletes each button with it. The object name
    // makes the button reachable for style sheets and findChild.
    auto fnBtn = [this](const char *szName) {
        QPushButton *pBtn = new QPushButton(this);
        pBtn->setObjectName(szName);
        return pBtn;
    };
    m_btnFullScreen = fnBtn("m_btnFullScreen");
    m_btnFrameStyle = fnBtn("m_btnFrameStyle");
    m_btnPrev = fnBtn("m_btnPrev");
    m_labelPage = new QLabel(this);
    m_labelPage->setObjectName("m_labelPage");
    m_labelPage->setFixedWidth(50);
    m_labelPage->setAlignment(Qt::AlignCenter);
    m_btnNext = fnBtn("m_btnNext");
    m_btnBroadcast = fnBtn("m_btnBroadcast");
    m_btnAiMode = fnBtn("m_btnAiMode");
    m_btnUnbind = fnBtn("m_btnUnbind");
    m_btnBitstreamChange = fnBtn("m_btnBitstreamChange");
    m_btnSnap = fnBtn("m_btnSnap");
    // A click on the snapshot button leaves the keyboard focus where it is.
    m_btnSnap->setFocusPolicy(Qt::NoFocus);
    m_btnRecCtrl = fnBtn("m_btnRecCtrl");
    m_btnVolume = new CPushButtonEx(this);
    m_btnVolume->setObjectName("m_btnVolume");
    m_btnCall = fnBtn("m_btnCall");
    m_btnDigitalZoom = fnBtn("m_btnDigitalZoom");
    m_btnStreamInfo = fnBtn("m_btnStreamInfo");
    m_btnPtz = fnBtn("m_btnPtz");
    m_btnStartPlay = fnBtn("m_btnStartPlay");
    m_btnStop = fnBtn("m_btnStop");

    m_pFrameStyleDlg = new CFrameStyleDlg(this);
    m_pVolumeDlg = new CVolumeDlg(this);
    m_pAudioChnDlg = new CAudioChnDlg(this);
    m_pVideoViewInfoDlg = new CVideoViewInfoDlg(this);
    m_pLeftTip = new CStaticTip(this);
    m_pLeftTip->setObjectName("m_pLeftTip");
    m_pLeftTip->hide();
    m_pRightTip = new CStaticTip(this);
    m_pRightTip->setObjectName("m_pRightTip");
    m_pRightTip->hide();
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);

    setProperty("form", "toolbar");
    // Only look and tip text come from this table; a row's position has no effect on the place in
    // the bar, which RelayoutBtns decides. The frame style button starts with the glyph of style 1
    // until UpdateBtnState reads the pane's style.
    const struct {
        QPushButton *pBtn;
        int nGlyph;
        const char *szTip;
    } atBtns[] = {
        {m_btnFullScreen, ICONFONT_ToolFullScreen, "全屏"},
        {m_btnFrameStyle, 0xE83C, "画面风格"},
        {m_btnPrev, ICONFONT_ToolPagePrev, "上一页"},
        {m_btnNext, ICONFONT_ToolPageNext, "下一页"},
        {m_btnBroadcast, ICONFONT_ToolBroadcast, "开始广播"},
        {m_btnAiMode, ICONFONT_ToolAiMode, "智能浏览"},
        {m_btnUnbind, ICONFONT_Close, "取消浏览"},
        {m_btnBitstreamChange, ICONFONT_MainStream, "设定码流"},
        {m_btnSnap, ICONFONT_ToolSnapshot, "本地抓拍"},
        {m_btnRecCtrl, ICONFONT_ToolLocalRecord, "开启本地录像"},
        {m_btnVolume, ICONFONT_ToolVolume, "音量"},
        {m_btnCall, ICONFONT_ToolCall, "开始呼叫"},
        {m_btnDigitalZoom, kGlyphDigitalZoom, "数字放大"},
        {m_btnStreamInfo, ICONFONT_ToolStreamInfo, "统计信息"},
        {m_btnPtz, ICONFONT_ToolPtz, "PTZ"},
        {m_btnStartPlay, kGlyphStartPlay, "开始浏览"},
        {m_btnStop, kGlyphStopPlay, "停止浏览"},
    };
    for (const auto &t : atBtns) {
        SetIconfontBtn(t.pBtn, t.nGlyph, kToolGlyphSize);
        t.pBtn->setFixedSize(kToolBtnSize, kToolBtnSize);
        t.pBtn->setCursor(Qt::ArrowCursor);
        t.pBtn->setToolTip(QString::fromUtf8(t.szTip));
    }
    // Switches on the button's second click area, whose signal opens the audio channel dialog
    // instead of the volume dialog.
    m_btnVolume->m_bEnableExArea = true;
    // Qt flips the check mark of such a button before the clicked slot runs. The slots therefore
    // finish with UpdateBtnState, which sets the mark from the real state: a call that could not
    // be started leaves its button unchecked.
    for (QPushButton *pBtn : {m_btnBroadcast, m_btnRecCtrl, m_btnCall, m_btnDigitalZoom, m_btnPtz}) {
        pBtn->setCheckable(true);
    }
    // Start and stop belong to a camera session; OnLoginFinish shows them when there is one.
    m_btnStartPlay->hide();
    m_btnStop->hide();
    m_btnAiMode->hide();

    connect(m_btnFullScreen, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnFullScreenClicked);
    connect(m_btnFrameStyle, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnFrameStyleClicked);
    connect(m_btnPrev, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnPrevClicked);
    connect(m_btnNext, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnNextClicked);
    connect(m_btnBroadcast, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnBroadcastClicked);
    connect(m_btnAiMode, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnAiModeClicked);
    connect(m_btnUnbind, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnUnbindClicked);
    connect(m_btnBitstreamChange, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnBitstreamClicked);
    connect(m_btnSnap, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnSnapClicked);
    connect(m_btnRecCtrl, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnRecClicked);
    connect(m_btnVolume, &CPushButtonEx::SignalClicked, this, &CPreviewToolBar::OnBtnVolumeClicked);
    connect(m_btnVolume, &CPushButtonEx::SignalClickedExArea, this, &CPreviewToolBar::OnBtnVolumeExAreaClicked);
    connect(m_btnCall, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnCallClicked);
    connect(m_btnDigitalZoom, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnDigitalZoomClicked);
    connect(m_btnStreamInfo, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnStreamInfoClicked);
    connect(m_btnPtz, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnPtzClicked);
    connect(m_btnStartPlay, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnStartPlayClicked);
    connect(m_btnStop, &QPushButton::clicked, this, &CPreviewToolBar::OnBtnUnbindClicked);
    connect(m_pFrameStyleDlg, &CFrameStyleDlg::SignalFrameStyleChange, this, &CPreviewToolBar::OnFrameStyleChange);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    connect(pMgr, &CDataMgr::SignalLoginFinish, this, &CPreviewToolBar::OnLoginFinish);
    connect(pMgr, &CDataMgr::SignalLoginFinish, m_pFrameStyleDlg, &CFrameStyleDlg::OnInitUi);
    ConnectPane();

    RelayoutBtns();
    UpdateBtnState();
}

// Stops silently, so that no tip or message box opens for a bar that is going away.
CPreviewToolBar::~CPreviewToolBar()
{
    // A broadcast must not outlive the window that shows it.
    StopBroadcast(true);
}

// Connects on demand, because the play pane may be registered after this bar was built or be
// replaced later. The result can be null, and callers have to test for it.
CPreviewPlayPane *CPreviewToolBar::Pane()
{
    ConnectPane();
    return m_pConnectedPane;
}

// Leaves at once when the pane is the one already connected. Without that test each call of Pane()
// would add another set of connections, and one signal would run the slots several times.
void CPreviewToolBar::ConnectPane()
{
    CPreviewPlayPane *pPane = CDataMgr::GetInstance()->m_pPreviewPlayPane;
    if (pPane == nullptr || pPane == m_pConnectedPane) {
        return;
    }
    m_pConnectedPane = pPane;
    connect(pPane, &CPreviewPlayPane::SignalSelPlayStateChange, this, &CPreviewToolBar::OnSelPlayStateChange);
    connect(pPane, &CPreviewPlayPane::SignalBindStateChange, this, &CPreviewToolBar::OnBindStateChange);
    // The comparison covers a pane that dies after its successor was connected: it must not clear
    // the pointer to the new one.
    connect(pPane, &QObject::destroyed, this, [this, pPane]() {
        if (m_pConnectedPane == pPane) {
            m_pConnectedPane = nullptr;
        }
    });
}

void CPreviewToolBar::RelayoutBtns()
{
    // takeAt hands over ownership of the layout item, hence the delete. The stretch is an item too
    // and goes with the rest, so a second login does not add another one.
    while (QLayoutItem *pItem = m_pLayout->takeAt(0)) {
        delete pItem; // the widgets stay; only their places go
    }
    QList<QWidget *> lstBefore;
    QList<QWidget *> lstAfter;
    // A button missing from both lists of a branch is still a child of the bar, only without a
    // place in the layout. OnLoginFinish has to hide just those buttons, or they would lie over
    // the others at their old position; change the lists and the visibility together.
    if (IsCameraDevSession()) {
        lstBefore = {m_btnStartPlay, m_btnStop, m_btnVolume, m_btnAiMode, m_pLeftTip};
        lstAfter = {m_pRightTip, m_btnBitstreamChange, m_btnSnap, m_btnRecCtrl, m_btnCall,
                    m_btnDigitalZoom, m_btnPtz, m_btnStreamInfo, m_btnFullScreen};
    } else {
        lstBefore = {m_btnFullScreen, m_btnFrameStyle, m_btnPrev, m_labelPage, m_btnNext,
                     m_btnBroadcast, m_btnAiMode, m_pLeftTip};
        lstAfter = {m_pRightTip, m_btnUnbind, m_btnBitstreamChange, m_btnSnap, m_btnRecCtrl,
                    m_btnVolume, m_btnCall, m_btnDigitalZoom, m_btnPtz, m_btnStreamInfo};
    }
    for (QWidget *pWidget : lstBefore) {
        m_pLayout->addWidget(pWidget);
    }
    // The stretch sits between the two tips, the left one being last before it and the right one
    // first after it. FreeTipSpace counts on this order.
    m_pLayout->addStretch();
    for (QWidget *pWidget : lstAfter) {
        m_pLayout->addWidget(pWidget);
    }
}

void CPreviewToolBar::OnLoginFinish()
{
    const bool bCamera = IsCameraDevSession();
    m_btnStartPlay->setVisible(bCamera);
    m_btnStop->setVisible(bCamera);
    // The element type is spelled out because labels and buttons have different pointer types,
    // from which a plain braced list could not deduce one.
    for (QWidget *pWidget : std::initializer_list<QWidget *>{m_labelPage, m_btnFrameStyle, m_btnPrev, m_btnNext,
                                                             m_btnBroadcast, m_btnUnbind}) {
        pWidget->setVisible(!bCamera);
    }
    RelayoutBtns();
}

// Can run at any time, with or without a pane and a playing window, since it only reads the pane
// and sets the buttons. The previous and next buttons are left out: OnPageChange alone governs
// them.
void CPreviewToolBar::UpdateBtnState()
{
    CPreviewPlayPane *pPane = Pane();
    if (pPane != nullptr) {
        const int nGlyph = FrameStyleGlyph(static_cast<int>(pPane->m_eFrameStyle));
        if (nGlyph != 0) {
            SetIconfontBtn(m_btnFrameStyle, nGlyph, kToolGlyphSize);
        }
    }
    // The tools that act on the selected window. Broadcast, paging and full screen are not among
    // them, as they do not depend on what that window plays.
    QPushButton *apSelTools[] = {m_btnBitstreamChange, m_btnSnap, m_btnRecCtrl, m_btnVolume, m_btnCall,
                                 m_btnDigitalZoom, m_btnStreamInfo, m_btnPtz, m_btnStop};
    const bool bPlaying = pPane != nullptr && pPane->IsSelPlaying();
    if (!bPlaying) {
        // Unbinding needs a channel but no picture, so a window whose stream failed to start can
        // still be released.
        m_btnUnbind->setEnabled(pPane != nullptr && pPane->GetSelChnId() >= 1);
        for (QPushButton *pBtn : apSelTools) {
            pBtn->setEnabled(false);
        }
        SetIconfontBtn(m_btnStartPlay, kGlyphStartPlay, kToolGlyphSize);
    } else {
        const int nChnId = pPane->GetSelChnId();
        m_btnUnbind->setEnabled(true);
        // Everything is enabled first and the exceptions are taken back below; a test placed above
        // this loop would be undone by it.
        for (QPushButton *pBtn : apSelTools) {
            pBtn->setEnabled(true);
        }
        m_btnBitstreamChange->setEnabled(!CDataMgr::GetInstance()->IsCompositeChn(nChnId));
        // While a window plays, this button works as pause and resume: the play mark shows when
        // paused, the pause mark when running.
        SetIconfontBtn(m_btnStartPlay, pPane->IsSelPause() ? kGlyphStartPlay : ICONFONT_ToolPausePlay,
                       kToolGlyphSize);
        const int nStreamGlyph = BitstreamGlyph(pPane->GetSelBitstreamId());
        if (nStreamGlyph != 0) {
            SetIconfontBtn(m_btnBitstreamChange, nStreamGlyph, kToolGlyphSize);
        }
        SetIconfontBtn(m_btnVolume, pPane->GetSelVolume() > 0 ? ICONFONT_ToolVolume : ICONFONT_ToolVolumeOff,
                       kToolGlyphSize);
        // setChecked does not emit clicked, so bringing the marks up to date cannot start or stop
        // anything.
        m_btnRecCtrl->setChecked(pPane->IsSelLocalRecording());
        m_btnCall->setChecked(pPane->IsSelCalling());
        m_btnDigitalZoom->setChecked(pPane->IsSelDigitalZoom());
        m_btnPtz->setChecked(pPane->IsSelPtz());
        if (pPane->GetSelAudioNum() <= 0) {
            m_btnVolume->setEnabled(false);
        }
        // Zeroed first, so that a lookup which fills in nothing leaves wAudDecNum at 0 and the
        // call button disabled.
        TNetNvrChnInfo tChn;
        memset(&tChn, 0, sizeof(tChn));
        CDataMgr::GetInstance()->GetChnInfo(nChnId, &tChn);
        if (tChn.wAudDecNum == 0) {
            m_btnCall->setEnabled(false);
        }
    }
    CPreview *pPage = CDataMgr::GetInstance()->m_pPreview;
    // The frame style is locked while the page is in AI mode; with no page registered it stays
    // available.
    m_btnFrameStyle->setEnabled(pPage == nullptr || !pPage->m_bAiMode);
    m_btnBroadcast->setChecked(IsBroadcasting());
    // Has to follow the setChecked calls, because the texts for recording and calling are chosen
    // by the check marks.
    UpdateToolTips();
    update();
}

void CPreviewToolBar::UpdateToolTips()
{
    m_btnBroadcast->setToolTip(QString::fromUtf8(IsBroadcasting() ? "停止广播" : "开始广播"));
    m_btnRecCtrl->setToolTip(QString::fromUtf8(m_btnRecCtrl->isChecked() ? "停止本地录像" : "开启本地录像"));
    m_btnCall->setToolTip(QString::fromUtf8(m_btnCall->isChecked() ? "停止呼叫" : "开始呼叫"));
    CPreviewPlayPane *pPane = Pane();
    // A paused window counts as not running, so the text offers to start, in line with the glyph.
    const bool bRunning = pPane != nullptr && pPane->IsSelPlaying() && !pPane->IsSelPause();
    m_btnStartPlay->setToolTip(QString::fromUtf8(bRunning ? "暂停浏览" : "开始浏览"));
}

int CPreviewToolBar::FreeTipSpace() const
{
    // The space the tips and the stretch share: between the last shown widget
    // before the left tip and the first shown one after the right tip. Hidden
    // buttons keep no place in the layout, so their geometry says nothing.
    int nLeft = 0;
    int nRight = width();
    bool bBeforeTips = true;
    for (int i = 0; i < m_pLayout->count(); i++) {
        QWidget *pWidget = m_pLayout->itemAt(i)->widget();
        if (pWidget == m_pLeftTip) {
            bBeforeTips = false;
        } else if (pWidget == nullptr || pWidget == m_pRightTip || pWidget->isHidden()) {
            // The stretch comes through here as well: it is a layout item without a widget.
            continue;
        } else if (bBeforeTips) {
            // QRect::right() is x + width - 1, hence the + 1. A 40 pixel button at x 280 has
            // right() 319 and gives 320; if the first shown button on the other side begins at
            // 480, the free space is 160.
            nLeft = pWidget->geometry().right() + 1;
        } else {
            nRight = pWidget->x();
            break;
        }
    }
    return nRight - nLeft;
}

// Both tips share one gap, so the other one is hidden first. The width needed is the text plus 26
// pixels, capped at 200: a text of 90 pixels needs 116, one of 300 counts as 200. The gap must be
// wider than that, otherwise the text goes to a message box.
void CPreviewToolBar::ShowTip(CStaticTip *pTip, CStaticTip *pOther, const QString &strTip, bool bErr)
{
    pOther->hide();
    const int nTipWidth = qMin(QFontMetrics(font()).horizontalAdvance(strTip) + 26, 200);
    const int nFree = FreeTipSpace();
    if (nFree > nTipWidth) {
        pTip->ShowTip(strTip, bErr ? STATICTIP_ERROR : STATICTIP_SUCCESS, kTipMs);
    } else {
        CustomMsgBox::ShowMsgBox(strTip, MSGBOX_OK, false);
    }
}

// The left tip serves the broadcast and texts sent in through OnShowTipInfo, the right one the
// tools of the selected window; each thus appears on the side of its own buttons in the recorder
// layout.
void CPreviewToolBar::ShowLeftTip(QString strTip, bool bErr)
{
    ShowTip(m_pLeftTip, m_pRightTip, strTip, bErr);
}

void CPreviewToolBar::ShowRightTip(QString strTip, bool bErr)
{
    ShowTip(m_pRightTip, m_pLeftTip, strTip, bErr);
}

// Shown before it is moved, because the height of a window that was not yet shown may not be
// final. The pop-up's lower edge then meets the button's top: a button at global y 900 and a
// height of 300 put it at y 600.
void CPreviewToolBar::PopUpOver(QWidget *pPopUp, QWidget *pButton)
{
    pPopUp->show();
    const QPoint ptTopLeft = pButton->mapToGlobal(QPoint(0, 0));
    pPopUp->move(ptTopLeft.x(), ptTopLeft.y() - pPopUp->height());
    pButton->setFocus();
}

void CPreviewToolBar::OnBtnFullScreenClicked()
{
    emit SignalFullScreen();
}

void CPreviewToolBar::OnBtnFrameStyleClicked()
{
    PopUpOver(m_pFrameStyleDlg, m_btnFrameStyle);
}

void CPreviewToolBar::OnBtnPrevClicked()
{
    emit SignalPageChange(false);
}

void CPreviewToolBar::OnBtnNextClicked()
{
    emit SignalPageChange(true);
}

// Pages count from 1, so "1/1" disables both directions.
void CPreviewToolBar::OnPageChange(int nCurPage, int nTotalPage)
{
    m_labelPage->setText(QString("%1/%2").arg(nCurPage).arg(nTotalPage));
    m_btnNext->setEnabled(nCurPage != nTotalPage);
    m_btnPrev->setEnabled(nCurPage != 1);
    UpdateBtnState();
}

void CPreviewToolBar::OnSelGridChange(int, int)
{
    UpdateBtnState();
}

void CPreviewToolBar::OnSelPlayStateChange(int, bool)
{
    UpdateBtnState();
}

void CPreviewToolBar::OnBindStateChange()
{
    UpdateBtnState();
}

void CPreviewToolBar::OnFrameStyleChange(EFrameStyle eFrameStyle)
{
    UpdateBtnState();
    emit SignalFrameStyleChange(eFrameStyle);
}

void CPreviewToolBar::OnBtnVolumeClicked()
{
    PopUpOver(m_pVolumeDlg, m_btnVolume);
}

void CPreviewToolBar::OnBtnVolumeExAreaClicked()
{
    PopUpOver(m_pAudioChnDlg, m_btnVolume);
}

void CPreviewToolBar::OnBtnStreamInfoClicked()
{
    // An open dialog stays where the user has put it; another click does not pull it back over the
    // button.
    if (!m_pVideoViewInfoDlg->isVisible()) {
        PopUpOver(m_pVideoViewInfoDlg, m_btnStreamInfo);
    }
}

// Serves the stop button of a camera session too: stopping there means unbinding. The bar only
// emits the request and changes no window itself.
void CPreviewToolBar::OnBtnUnbindClicked()
{
    CPreviewPlayPane *pPane = Pane();
    if (pPane != nullptr && pPane->GetSelChnId() > 0) {
        emit SignalUnbind();
    }
}

void CPreviewToolBar::OnBtnBitstreamClicked()
{
    ShowBitstreamMenu();
    m_btnBitstreamChange->setFocus();
}

void CPreviewToolBar::ShowBitstreamMenu()
{
    CPreviewPlayPane *pPane = Pane();
    // Without a pane the record stays zeroed, and the menu is asked for with a stream count of 0.
    TNetNvrChnInfo tChn;
    memset(&tChn, 0, sizeof(tChn));
    if (pPane != nullptr) {
        CDataMgr::GetInstance()->GetChnInfo(pPane->GetSelChnId(), &tChn);
    }
    switch (ExecBitstreamMenu(tChn.wEncNum, QCursor::pos())) {
    case 1:
        OnMainBitstreamClick();
        break;
    case 2:
        OnSecondBitstreamClick();
        break;
    case 3:
        OnThirdBitstreamClick();
        break;
    // A menu closed without a choice ends here and changes nothing.
    default:
        break;
    }
}

// Picking the stream already in use emits nothing: with stream 2 selected, choosing 2 is ignored,
// while choosing 1 emits the selected channel and 1.
void CPreviewToolBar::EmitBitstreamChange(int nBitstreamId)
{
    CPreviewPlayPane *pPane = Pane();
    if (pPane != nullptr && pPane->GetSelBitstreamId() != nBitstreamId) {
        emit SignalBitstreamChange(pPane->GetSelChnId(), nBitstreamId);
    }
}

void CPreviewToolBar::OnMainBitstreamClick()
{
    EmitBitstreamChange(1);
}

void CPreviewToolBar::OnSecondBitstreamClick()
{
    EmitBitstreamChange(2);
}

void CPreviewToolBar::OnThirdBitstreamClick()
{
    EmitBitstreamChange(3);
}

void CPreviewToolBar::OnBtnSnapClicked()
{
    CPreviewPlayPane *pPane = Pane();
    // Tested again although the button is disabled without a playing window, since that state is
    // only as fresh as the last UpdateBtnState.
    if (pPane == nullptr || !pPane->IsSelPlaying()) {
        return;
    }
    if (pPane->SnapPic()) {
        ShowRightTip(QString::fromUtf8("抓拍成功"), false);
    } else {
        ShowRightTip(QString::fromUtf8("抓拍失败"), true);
    }
}

void CPreviewToolBar::OnBtnRecClicked()
{
    CPreviewPlayPane *pPane = Pane();
    if (pPane == nullptr || !pPane->IsSelPlaying()) {
        return;
    }
    // The pane decides between stop and start. The button's check mark cannot, as the click has
    // already flipped it.
    if (pPane->IsSelLocalRecording()) {
        if (pPane->StopLocalRec()) {
            ShowRightTip(QString::fromUtf8("停止录像成功"), false);
        } else {
            ShowRightTip(QString::fromUtf8("停止录像失败"), true);
        }
    } else if (pPane->StartLocalRec()) {
        ShowRightTip(QString::fromUtf8("录像成功"), false);
    } else {
        ShowRightTip(QString::fromUtf8("录像失败"), true);
    }
    UpdateBtnState();
}

void CPreviewToolBar::OnBtnCallClicked()
{
    CPreviewPlayPane *pPane = Pane();
    if (pPane == nullptr || !pPane->IsSelPlaying()) {
        return;
    }
    if (pPane->IsSelCalling()) {
        const int nRet = pPane->StopCall();
        if (nRet == 0) {
            ShowRightTip(QString::fromUtf8("停止呼叫成功"), false);
        } else {
            ShowRightTip(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nRet, "CPreviewToolBar::OnBtnCallClicked",
                                                                        __LINE__)),
                         true);
        }
    } else {
        // The code can come from the network SDK or from the decoder. Two values get a text of
        // their own, a missing microphone and -1, which is reported as a call already existing;
        // the others are translated by ErrCodeToString.
        const int nRet = pPane->StartCall();
        if (nRet == 0) {
            ShowRightTip(QString::fromUtf8("呼叫成功"), false);
        } else if (nRet == DEC_ERR_NO_MICROPHONE) {
            ShowRightTip(QString::fromUtf8("呼叫失败，请确认麦克风插入"), true);
        } else if (nRet == -1) {
            ShowRightTip(QString::fromUtf8("呼叫失败，当前已存在呼叫通道"), true);
        } else {
            ShowRightTip(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nRet, "CPreviewToolBar::OnBtnCallClicked",
                                                                        __LINE__)),
                         true);
        }
    }
    UpdateBtnState();
}

void CPreviewToolBar::OnBtnDigitalZoomClicked()
{
    CPreviewPlayPane *pPane = Pane();
    if (pPane == nullptr || !pPane->IsSelPlaying()) {
        return;
    }
    const int nRet = pPane->IsSelDigitalZoom() ? pPane->StopDigitalZoom() : pPane->StartDigitalZoom();
    // An error does not prove that zoom is off: StartDigitalZoom enters the mode even when its
    // statistics request fails. The check mark is therefore taken from the pane in UpdateBtnState
    // and not from this result.
    if (nRet != 0) {
        ShowRightTip(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nRet, "CPreviewToolBar::OnBtnDigitalZoomClicked",
                                                                    __LINE__)),
                     true);
    }
    UpdateBtnState();
}

void CPreviewToolBar::OnBtnPtzClicked()
{
    CPreviewPlayPane *pPane = Pane();
    if (pPane == nullptr || !pPane->IsSelPlaying()) {
        return;
    }
    if (pPane->IsSelPtz()) {
        pPane->StopPtz();
    } else {
        // A refusal, such as a missing PTZ right, ends as a tip, and UpdateBtnState then removes
        // the check mark the click had set if the pane is not in PTZ mode.
        const int nRet = pPane->StartPtz();
        if (nRet != 0) {
            ShowRightTip(
                QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nRet, "CPreviewToolBar::OnBtnPtzClicked", __LINE__)),
                true);
        }
    }
    UpdateBtnState();
}

// One button with three effects: it resumes a paused window, pauses a running one, and with
// nothing playing asks for the first channel to be started.
void CPreviewToolBar::OnBtnStartPlayClicked()
{
    CPreviewPlayPane *pPane = Pane();
    if (pPane != nullptr && pPane->IsSelPlaying()) {
        if (pPane->IsSelPause()) {
            pPane->Resume();
        } else {
            pPane->Pause();
        }
        UpdateBtnState();
        return;
    }
    OnIpcStartPlay();
}

void CPreviewToolBar::OnIpcStartPlay()
{
    TNetNvrChnInfo tChn;
    memset(&tChn, 0, sizeof(tChn));
    // Stream 1 of the first channel is requested. If no channel gets filled in, the signal carries
    // channel 0, so receivers must be ready for that.
    CDataMgr::GetInstance()->GetFirstChnInfo(&tChn);
    emit SignalStartPlay(tChn.nChnId, 1);
}

void CPreviewToolBar::OnBtnAiModeClicked()
{
    m_pLeftTip->hide();
    m_pRightTip->hide();
    // Lets the hiding of the tips reach the screen before the mode change begins, for at most 100
    // ms. Other pending events are handled here too, so slots of this bar may run before the
    // signal is emitted.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    emit SignalAiModeChange();
    UpdateBtnState();
}

void CPreviewToolBar::OnBtnBroadcastClicked()
{
    if (!IsBroadcasting()) {
        StartBroadcast();
    } else {
        StopBroadcast(false);
    }
    UpdateBtnState();
}

void CPreviewToolBar::OnShowTipInfo(QString strTip, bool bErr)
{
    ShowLeftTip(strTip, bErr);
}

// Ending the call needs the login handle, so this belongs before the logout. The stop is silent
// because the user did not ask for it.
void CPreviewToolBar::Reset()
{
    m_pVideoViewInfoDlg->close();
    StopBroadcast(true);
    UpdateBtnState();
}

// Opens the call on the recorder first, since its answer names the ports to which the captured
// audio must be sent. Failures before NET_StartCalleEx succeeds leave nothing behind and simply
// return; later ones go through StopBroadcast, or the recorder would keep a call without a sender.
bool CPreviewToolBar::StartBroadcast()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    const uint32_t dwLogin = pMgr->GetLoginHandle();
    TNetCallCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    int nRet = NET_GetCallCap(dwLogin, &tCap);
    if (nRet != 0) {
        ShowLeftTip(QString::fromUtf8("操作失败"), true);
        SCENARA_LOG(2, "NET_GetCallCap fail, nRet=%d\n", nRet);
        return false;
    }

    TNetLoginInfo tLogin;
    memset(&tLogin, 0, sizeof(tLogin));
    pMgr->GetLoginInfo(&tLogin);
    uint16_t wVideoPort = 0;
    uint16_t wAudioPort = 0;
    uint32_t dwLocalIp = 0;
    // The login record holds address and port in network byte order, while this call takes host
    // order: on a little-endian machine port 80 is stored as 0x5000 and becomes 80 again. Of the
    // two ports returned, the broadcast uses the audio port; the video port is only logged.
    pMgr->GetVideoPlayPort(&wVideoPort, &wAudioPort, &dwLocalIp, ntohl(tLogin.dwIPv4), ntohs(tLogin.wPort), 0);

    TNetCallParam tParam;
    memset(&tParam, 0, sizeof(tParam));
    tParam.eCallMode = 4;
    tParam.eCallType = 2;
    tParam.nChnId = 0;
    // Only the first encoding the recorder lists is used, with the lowest sample-rate and
    // transport bits it offers.
    tParam.eEncType = tCap.atEncType[0].eEncType;
    tParam.eSampleRate = LowestBit(tCap.atEncType[0].dwSampleRateMask, kSampleRateBits);
    tParam.eTransType = LowestBit(tCap.dwTransTypeMask, kTransTypeBits);
    tParam.ePackType = 2;
    // Remote is meant from the recorder's side here, so these are this client's address and ports.
    // In the capture parameters below the same values are the local end. RTCP takes the port after
    // RTP: 6000 goes with 6001.
    tParam.dwRemoteIp = dwLocalIp;
    tParam.wRemoteRtpPort = wAudioPort;
    tParam.wRemoteRtcpPort = wAudioPort + 1;
    TNetCallOutParam tOut;
    memset(&tOut, 0, sizeof(tOut));
    nRet = NET_StartCalleEx(dwLogin, tParam, &tOut);
    if (nRet != 0) {
        ShowLeftTip(QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nRet, "CPreviewToolBar::StartBroadcast", __LINE__)),
                    true);
        SCENARA_LOG(2, "NET_StartCalleEx fail, nRet=%d\n", nRet);
        return false;
    }
    // Stored right away, because StopBroadcast finds the call to close by this number if a later
    // step fails.
    m_nCallId = tOut.nCallId;

    TNetSysAdvancedCfg tAdv;
    memset(&tAdv, 0, sizeof(tAdv));
    nRet = NET_GetSysAdvancedCfg(dwLogin, &tAdv);
    if (nRet != 0) {
        ShowLeftTip(QString::fromUtf8("操作失败"), true);
        SCENARA_LOG(2, "NET_GetSysAdvancedCfg fail, nRet=%d\n", nRet);
        // Silent, since the failure tip is already showing and a success tip from the stop would
        // replace it.
        StopBroadcast(true);
        return false;
    }
    SCENARA_LOG(3, "GetVideoPlayPort, wVideoPort=%d, wAudioPort =%d, dwLocalIp=%u\n", wVideoPort, wAudioPort,
                dwLocalIp);

    TDecAudioCaptureParam tCapture;
    memset(&tCapture, 0, sizeof(tCapture));
    tCapture.nCapDevice = 0;
    // The setting fetched above is needed for this choice alone: type 16 selects encoding 5, and
    // every other type selects 8.
    tCapture.nAudioEncType = tAdv.dwAudType == 16 ? 5 : 8;
    tCapture.nSampleRate = 8000;
    tCapture.dwLocalIp = dwLocalIp;
    tCapture.wLocalRtpPort = wAudioPort;
    tCapture.wLocalRtcpPort = wAudioPort + 1;
    // The audio goes to the address used for the login, still in network byte order, and to the
    // receiving ports the recorder returned for this call.
    tCapture.dwRemoteIp = tLogin.dwIPv4;
    tCapture.wRemoteRtpPort = tOut.wRecvRtpPort;
    tCapture.wRemoteRtcpPort = tOut.wRecvRtcpPort;
    nRet = DEC_StartAudioCaptureAndSend(tCapture, &m_dwAudCapHandle);
    if (nRet != 0) {
        ShowLeftTip(QString::fromUtf8(nRet == DEC_ERR_NO_MICROPHONE ? "广播失败，请确认麦克风插入" : "操作失败"),
                    true);
        SCENARA_LOG(2, "DEC_StartAudioCaptureAndSend fail, nRet=%d\n", nRet);
        StopBroadcast(true);
        return false;
    }
    ShowLeftTip(QString::fromUtf8("操作成功"), false);
    return true;
}

// Ends the capture before the call, so that no audio is sent to a call already closed. It may be
// called with nothing running: handle 0 and id -1 skip both steps and the result is true.
bool CPreviewToolBar::StopBroadcast(bool bSilent)
{
    // A capture that has ended by itself is not stopped a second time; its handle is merely
    // cleared further down.
    if (m_dwAudCapHandle != 0 && DEC_IsAudioCapture(m_dwAudCapHandle) != 0) {
        DEC_StopAudioCaptureAndSend(m_dwAudCapHandle);
        m_dwAudCapHandle = 0;
    }
    // 0 is a valid call id; -1 marks that there is none.
    if (m_nCallId >= 0) {
        const int nRet = NET_StopCall(CDataMgr::GetInstance()->GetLoginHandle(), m_nCallId);
        if (nRet != 0) {
            // Both ids are forgotten even when the recorder refuses, so the bar does not stay
            // stuck in broadcasting and a new start is possible. The caller learns of the failure
            // from the result.
            m_dwAudCapHandle = 0;
            m_nCallId = -1;
            if (!bSilent) {
                ShowLeftTip(QString::fromUtf8("操作失败"), true);
            }
            SCENARA_LOG(2, "NET_StopCall fail, nRet=%d\n", nRet);
            return false;
        }
    }
    m_dwAudCapHandle = 0;
    m_nCallId = -1;
    if (!bSilent) {
        ShowLeftTip(QString::fromUtf8("操作成功"), false);
    }
    return true;
}
