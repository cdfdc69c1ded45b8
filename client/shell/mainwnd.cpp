/*
 * Builds the frameless main window with its own title bar and steers what it shows as the session
 * with the recorder comes and goes. Callers put the wanted page in m_nCurTab and then call
 * SwitchTab(), which starts, pauses or resets the pages to match. Signals of CDataMgr report the
 * start and end of a session, and the flags m_bLogout, m_bClosing and m_bWebLoging tell the
 * disconnect handler why it ended and whether to ask for a new login. An event filter on the whole
 * application turns clicks made while logged out into a request to log in.
 */
#include "mainwnd.h"

#include <arpa/inet.h>
#include <string.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "checkupgradethread.h"
#include "clientlog.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "debugcmd.h"
#include "errcodemgr.h"
#include "iconfont.h"
#include "loadingdialog.h"
#include "localcfg.h"
#include "localconfig.h"
#include "logindlg.h"
#include "netsdk.h"
#include "netsdkcap.h"
#include "netsdkchn.h"
#include "netsdkdevinfo.h"
#include "netsdkerrno.h"
#include "palvex.h"
#include "playback.h"
#include "preview.h"
#include "upgradedlg.h"
#include "userinfobutton.h"
#include "webpane.h"
#include "websocketserver.h"

namespace {

// Also the boundary in eventFilter() between the bar and the page area, so the bar must really
// have this height.
const int kToolBarHeight = 44;
const int kIconSize = 26;
// Plain moves wait while a drag restores the maximised window.
bool s_bRestoring = false;

// Code points in Unicode's private use area; they have a shape only in the icon font.
enum {
    GLYPH_PREVIEW = 0xE7F5,
    GLYPH_PLAYBACK = 0xE873,
    GLYPH_CFG = 0xE868,
    GLYPH_LOCALCFG = 0xE802,
    GLYPH_MIN = 0xE8F2,
    GLYPH_MAX = 0xE8F3,
    GLYPH_RESTORE = 0xE91D,
    GLYPH_EXIT = 0xE837,
};

// Without a focus policy of its own, a clicked button leaves the keyboard focus where it was.
QPushButton *NewButton(QWidget *pParent, const char *szName)
{
    auto *pBtn = new QPushButton(pParent);
    pBtn->setObjectName(szName);
    pBtn->setFocusPolicy(Qt::NoFocus);
    return pBtn;
}

QHBoxLayout *RowLayout(QWidget *pOwner)
{
    auto *pLayout = new QHBoxLayout(pOwner);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    return pLayout;
}

void SetBackground(const char *szValue)
{
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SYSTEM_BACKGROUND, szValue);
}

}  // namespace

CMainWnd::CMainWnd(QWidget *pParent) : QMainWindow(pParent)
{
    // The order counts from here to SwitchTab(): the pages need no widgets of the form, but
    // InitTabs() puts them into the stack that BuildForm() made and marks the user button that
    // CreatePages() made. SwitchTab() then calls into all the pages.
    BuildForm();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setWindowTitle("Scenara Pro");

    CDataMgr *pMgr = CDataMgr::GetInstance();
    pMgr->m_pMainWnd = this;
    CLoadingDialog::CreateInstance(this);

    CreatePages();
    InitTabs();
    InitLayout();
    SwitchTab();

    connect(m_btnLocalCfg, SIGNAL(clicked()), this, SLOT(OnBtnLocalCfgClick()));
    connect(m_btnMin, SIGNAL(clicked()), this, SLOT(OnMinWindows()));
    connect(m_btnMax, SIGNAL(clicked()), this, SLOT(OnMaxWindows()));
    connect(m_btnExit, SIGNAL(clicked()), this, SLOT(OnClose()));
    connect(m_pUserInfoButton, SIGNAL(SignalLogout()), this, SLOT(OnLogout()));
    // The bridge waits for the login inside its emit: a direct call.
    connect(CWebsocketServer::GetInstance(), &CWebsocketServer::SignalWebLoginReq, this,
            &CMainWnd::OnWebLoginRequest, Qt::DirectConnection);
    connect(pMgr, SIGNAL(SignalDisconnected()), this, SLOT(OnDisconnected()));
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));

    DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
    // Registers the program under its own name and opens the telnet console.
    ScenaraStartDebugConsole();
    // Started after the connections above, so that a signal sent early on already finds its slot.
    pMgr->start(QThread::InheritPriority);
    CWebsocketServer::GetInstance()->Start();
    NET_Init();
    NET_SetCharacterEncoding(2);
    DEC_Init();

    const QScreen *pScreen = QGuiApplication::primaryScreen();
    if (pScreen != nullptr) {
        // Centres the window in the area that panels leave free. With 1920 x 1040 available at the
        // origin, the 1366 x 768 window goes to x = 277 and y = 136.
        const QRect tAvail = pScreen->availableGeometry();
        move(tAvail.x() + (tAvail.width() - width()) / 2, tAvail.y() + (tAvail.height() - height()) / 2);
    }
}

CMainWnd::~CMainWnd()
{
    // Existing() may give null, which is why it is used here instead of GetInstance(). The pointer
    // is cleared only if it still names this window, so a successor's registration would survive.
    qApp->removeEventFilter(this);
    CDataMgr *pMgr = CDataMgr::Existing();
    if (pMgr != nullptr && pMgr->m_pMainWnd == this) {
        pMgr->m_pMainWnd = nullptr;
    }
    // The pages were made without a parent; the stack owns them now.
}

void CMainWnd::BuildForm()
{
    centralWidget_ = new QWidget(this);
    centralWidget_->setObjectName("centralWidget");
    m_widgetMainToolBar = new QWidget(centralWidget_);
    m_widgetMainToolBar->setObjectName("m_widgetMainToolBar");
    m_labelLogo = new QLabel(m_widgetMainToolBar);
    m_labelLogo->setObjectName("m_labelLogo");
    m_widgetTab = new QWidget(m_widgetMainToolBar);
    m_widgetTab->setObjectName("m_widgetTab");
    m_btnPreview = NewButton(m_widgetTab, "m_btnPreview");
    m_btnPlayback = NewButton(m_widgetTab, "m_btnPlayback");
    m_btnCfg = NewButton(m_widgetTab, "m_btnCfg");
    m_widgetExit = new QWidget(m_widgetMainToolBar);
    m_widgetExit->setObjectName("m_widgetExit");
    m_btnLocalCfg = NewButton(m_widgetExit, "m_btnLocalCfg");
    m_labelSeparate = new QLabel(m_widgetExit);
    m_labelSeparate->setObjectName("m_labelSeparate");
    m_btnMin = NewButton(m_widgetExit, "m_btnMin");
    m_btnMax = NewButton(m_widgetExit, "m_btnMax");
    m_btnExit = NewButton(m_widgetExit, "m_btnExit");
    m_stackedMain = new QStackedWidget(centralWidget_);
    m_stackedMain->setObjectName("m_stackedMain");
    setCentralWidget(centralWidget_);
    resize(1366, 768);

    m_btnPreview->setText(tr("实时浏览"));
    m_btnPlayback->setText(tr("回放下载"));
    m_btnCfg->setText(tr("配置"));
    m_btnLocalCfg->setToolTip(tr("本地配置"));
    m_btnMin->setToolTip(tr("最小化"));
    m_btnMax->setToolTip(tr("最大化"));
    m_btnExit->setToolTip(tr("关闭"));
    m_labelLogo->setText("    Scenara Pro");
}

// The null checks make a second call harmless. The live and playback pages are also published in
// CDataMgr; all of them stay without a parent until InitTabs() and InitLayout() place them.
void CMainWnd::CreatePages()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (m_pPreview == nullptr) {
        m_pPreview = new CPreview();
        pMgr->m_pPreview = m_pPreview;
    }
    if (m_pPlayback == nullptr) {
        m_pPlayback = new CPlayback();
        pMgr->m_pPlayback = m_pPlayback;
    }
    if (m_pLocalConfig == nullptr) {
        m_pLocalConfig = new CLocalConfig();
    }
    if (m_pUserInfoButton == nullptr) {
        m_pUserInfoButton = new CUserInfoButton();
    }
    if (m_pWebPane == nullptr) {
        m_pWebPane = new CWebPane();
    }
}

void CMainWnd::InitTabs()
{
    setProperty("form", "mainwnd");
    m_widgetMainToolBar->setProperty("form", "title");
    m_widgetMainToolBar->setFixedHeight(kToolBarHeight);
    m_labelLogo->setFixedWidth(210);

    QFont tFont = m_btnPreview->font();
    tFont.setPointSize(10);
    // Finds just the three buttons inside m_widgetTab. The local settings button sits in
    // m_widgetExit, so it is made checkable separately and has its own slot.
    for (QPushButton *pBtn : m_widgetTab->findChildren<QPushButton *>()) {
        pBtn->setIconSize(QSize(kIconSize, kIconSize));
        pBtn->setFixedWidth(200);
        pBtn->setCheckable(true);
        pBtn->setFont(tFont);
        connect(pBtn, SIGNAL(clicked()), this, SLOT(OnTabClick()));
    }
    m_btnLocalCfg->setCheckable(true);

    const struct {
        QPushButton *pBtn;
        int nGlyph;
    } atTabIcons[] = {{m_btnPreview, GLYPH_PREVIEW}, {m_btnPlayback, GLYPH_PLAYBACK}, {m_btnCfg, GLYPH_CFG}};
    for (const auto &t : atTabIcons) {
        t.pBtn->setIcon(QIcon(CreateIconfontPixmap("#FFFFFF", t.nGlyph, kIconSize, kIconSize, kIconSize)));
    }
    SetIconfontBtn(m_btnLocalCfg, GLYPH_LOCALCFG, kIconSize);
    SetIconfontBtn(m_btnMin, GLYPH_MIN, kIconSize);
    SetIconfontBtn(m_btnMax, GLYPH_MAX, kIconSize);
    SetIconfontBtn(m_btnExit, GLYPH_EXIT, kIconSize);
    // Square on the bar, maximised or not: the stretch takes the extra width.
    for (QPushButton *pBtn : {m_btnLocalCfg, m_btnMin, m_btnMax, m_btnExit}) {
        pBtn->setFixedSize(kToolBarHeight, kToolBarHeight);
    }
    // The style sheet keys on these two names.
    m_btnPreview->setObjectName("btnPreview");
    m_btnPlayback->setObjectName("btnPlayback");

    // Each page must end up at the index of its tab constant, because SwitchTab() hands m_nCurTab
    // straight to setCurrentIndex(). An index beyond the current count would merely append the
    // page, so the order of these calls matters too.
    m_stackedMain->insertWidget(MAINWND_TAB_PREVIEW, m_pPreview);
    m_stackedMain->insertWidget(MAINWND_TAB_PLAYBACK, m_pPlayback);
    m_stackedMain->insertWidget(MAINWND_TAB_WEBCFG, m_pWebPane);
    m_stackedMain->insertWidget(MAINWND_TAB_LOCALCFG, m_pLocalConfig);

    // Installed on the application, the filter sees the events of every widget in the GUI thread
    // before the widget does, dialogs included; eventFilter() has to sort out which ones concern
    // it.
    qApp->installEventFilter(this);
    for (QWidget *pWidget : {static_cast<QWidget *>(m_btnPreview), static_cast<QWidget *>(m_btnPlayback),
                             static_cast<QWidget *>(m_btnCfg), static_cast<QWidget *>(m_btnLocalCfg),
                             static_cast<QWidget *>(m_pUserInfoButton)}) {
        // Read back in eventFilter(): while logged out, a press on one of these brings up the
        // login dialog. Controls of the bar without the mark, such as minimise and close, keep
        // working.
        pWidget->setProperty("operationProhibitedWithoutLogin", true);
    }
}

void CMainWnd::InitLayout()
{
    QHBoxLayout *pExit = RowLayout(m_widgetExit);
    m_pUserInfoButton->setParent(m_widgetExit);
    for (QWidget *pWidget : {static_cast<QWidget *>(m_btnLocalCfg), static_cast<QWidget *>(m_pUserInfoButton),
                             static_cast<QWidget *>(m_labelSeparate), static_cast<QWidget *>(m_btnMin),
                             static_cast<QWidget *>(m_btnMax), static_cast<QWidget *>(m_btnExit)}) {
        pExit->addWidget(pWidget);
    }
    QHBoxLayout *pTab = RowLayout(m_widgetTab);
    pTab->addWidget(m_btnPreview);
    pTab->addWidget(m_btnPlayback);
    pTab->addWidget(m_btnCfg);
    pTab->addStretch();
    QHBoxLayout *pBar = RowLayout(m_widgetMainToolBar);
    pBar->addWidget(m_labelLogo);
    pBar->addWidget(m_widgetTab);
    pBar->addStretch();
    pBar->addWidget(m_widgetExit);
    auto *pCentral = new QVBoxLayout(centralWidget_);
    pCentral->setSpacing(0);
    // Leaves a one-pixel rim of the central widget visible, which serves as the edge of a window
    // without a system frame.
    pCentral->setContentsMargins(1, 1, 1, 1);
    pCentral->addWidget(m_widgetMainToolBar);
    pCentral->addWidget(m_stackedMain);
}

// Only live view and playback are reset; on the two settings tabs this does nothing.
void CMainWnd::ResetCurrentPage()
{
    if (m_nCurTab == MAINWND_TAB_PREVIEW) {
        m_pPreview->Reset();
    } else if (m_nCurTab == MAINWND_TAB_PLAYBACK) {
        m_pPlayback->Reset();
    }
}

// With the restore option on, SwitchTab() merely deactivates the live view when the user leaves
// it, so it keeps its state behind another tab. That state must not outlive the session. With the
// option off, leaving the page has already reset it.
void CMainWnd::ResetHiddenPreview()
{
    if (m_nCurTab != MAINWND_TAB_PREVIEW && CLocalCfgDataMgr::GetInstance()->IsRestoreLastPreview()) {
        m_pPreview->Reset();
    }
}

// Brings buttons, pages and stack in line with m_nCurTab, which the caller sets first. It may be
// called again for the tab already shown.
void CMainWnd::SwitchTab()
{
    // A click toggles a checkable button, so a second click on the current tab would leave it
    // unchecked. Clearing all four and checking one again repairs that.
    for (QPushButton *pBtn : {m_btnPreview, m_btnPlayback, m_btnCfg, m_btnLocalCfg}) {
        pBtn->setChecked(false);
    }
    // Leaving the live view keeps its pictures when the user asked for it.
    auto fnLeavePreview = [this]() {
        if (CLocalCfgDataMgr::GetInstance()->IsRestoreLastPreview()) {
            m_pPreview->Deactivate();
        } else {
            m_pPreview->Reset();
        }
    };
    switch (m_nCurTab) {
    case MAINWND_TAB_PREVIEW:
        m_btnPreview->setChecked(true);
        m_pPreview->Activate();
        m_pPlayback->Reset();
        m_pWebPane->LeavePage();
        break;
    case MAINWND_TAB_PLAYBACK:
        m_btnPlayback->setChecked(true);
        m_pPlayback->Activate();
        fnLeavePreview();
        m_pWebPane->LeavePage();
        break;
    case MAINWND_TAB_WEBCFG:
        m_btnCfg->setChecked(true);
        // The web page is entered only when coming from another tab; clicking the button again
        // must not start it afresh. The other tabs have no such test and repeat their calls.
        if (m_nCurTab != m_nLastTab) {
            m_pWebPane->EnterPage();
            fnLeavePreview();
            m_pPlayback->Reset();
        }
        break;
    case MAINWND_TAB_LOCALCFG:
        m_btnLocalCfg->setChecked(true);
        m_pLocalConfig->LoadConfig();
        fnLeavePreview();
        m_pPlayback->Reset();
        m_pWebPane->LeavePage();
        break;
    default:
        break;
    }
    m_stackedMain->setCurrentIndex(m_nCurTab);
    // Updated last, since the web settings case above compares against the previous tab.
    m_nLastTab = m_nCurTab;
}

void CMainWnd::OnTabClick()
{
    QObject *pSender = sender();
    // CallWebCfg() either selects the web tab or opens the system browser and leaves m_nCurTab
    // alone. In the second case SwitchTab() is still needed: it unchecks the button that the click
    // has just checked and marks the real tab again.
    if (pSender == m_btnCfg) {
        CallWebCfg();
        SwitchTab();
        return;
    }
    if (pSender == m_btnPreview) {
        m_nCurTab = MAINWND_TAB_PREVIEW;
    } else if (pSender == m_btnPlayback) {
        m_nCurTab = MAINWND_TAB_PLAYBACK;
    }
    SwitchTab();
    // Without a session the chosen page has nothing to show. The disconnect handler normally goes
    // back to the live view and opens the login dialog, so a click on playback ends there too.
    if (!CDataMgr::GetInstance()->IsLogin()) {
        OnDisconnected();
    }
}

void CMainWnd::OnBtnLocalCfgClick()
{
    m_nCurTab = MAINWND_TAB_LOCALCFG;
    SwitchTab();
}

void CMainWnd::CallWebCfg()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    // The recorder's capability decides: nonzero means its settings page is shown inside the
    // client, zero sends the user to the external browser.
    if (pMgr->GetDevCap().bJumpWebCfg != 0) {
        m_nCurTab = MAINWND_TAB_WEBCFG;
        return;
    }
    TNetLoginInfo tInfo;
    pMgr->GetLoginInfo(&tInfo);
    QString strUrl;
    const bool bBuilt = CWebPane::RecorderBase(tInfo, strUrl);
    memset(&tInfo, 0, sizeof(tInfo));
    if (bBuilt) {
        QDesktopServices::openUrl(QUrl(strUrl));
    }
}

// The dialog is created once and reused, so what was left from the last use is dealt with on each
// opening: ResetInput() handles the old entries, and ResetPwdEcho() hides a password that was left
// readable.
void CMainWnd::PrepareLoginDlg()
{
    if (m_pLoginDlg == nullptr) {
        m_pLoginDlg = new CLoginDlg(this);
    }
    m_pLoginDlg->ResetInput();
    // Qt applies a change of modality only when a window is shown, hence before show().
    m_pLoginDlg->setModal(true);
    m_pLoginDlg->show();
    m_pLoginDlg->ResetPwdEcho();
}

void CMainWnd::ShowLoginDlg()
{
    PrepareLoginDlg();
}

void CMainWnd::AutoLogin()
{
    PrepareLoginDlg();
    // Only a password that the keyring gave can log in unasked.
    if (m_pLoginDlg->IsPwdRemembered()) {
        m_pLoginDlg->OnBtnLoginClicked();
    }
}

void CMainWnd::BringToFront()
{
    show();
    // Removes just the minimised bit; a maximised window comes back maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    // The login dialog is modal and has to come up last, or the raised main window could cover the
    // only window that accepts input.
    if (m_pLoginDlg != nullptr && m_pLoginDlg->isVisible()) {
        m_pLoginDlg->raise();
        m_pLoginDlg->activateWindow();
    }
}

// Called by main() once the event loop has ended. Setting m_bClosing first keeps a disconnect that
// is still reported from opening the login dialog again.
void CMainWnd::PrepareExit()
{
    m_bClosing = true;
    ResetCurrentPage();
    ResetHiddenPreview();
    hide();
}

void CMainWnd::OnMinWindows()
{
    showMinimized();
}

void CMainWnd::ToggleMaximized()
{
    // m_bMaximized is the window's own record of its state; drag, button and login handling rely
    // on it, so it must change together with setWindowState() and the button.
    m_bMaximized = !m_bMaximized;
    setWindowState(m_bMaximized ? Qt::WindowMaximized : Qt::WindowNoState);
    UpdateMaxButton();
    update();
}

void CMainWnd::OnMaxWindows()
{
    ToggleMaximized();
}

void CMainWnd::UpdateMaxButton()
{
    m_btnMax->setToolTip(m_bMaximized ? tr("向下还原") : tr("最大化"));
    SetIconfontBtn(m_btnMax, m_bMaximized ? GLYPH_RESTORE : GLYPH_MAX, kIconSize);
}

// Closing does not end the program: the window hides, the session is logged out and the process
// runs on, as main() turns off quitting on the last closed window. Unlike OnLogout(), it drops the
// handle whatever NET_Logout() returns.
void CMainWnd::OnClose()
{
    if (CustomMsgBox::ShowMsgBox(tr("是否确认关闭?"), MSGBOX_YES | MSGBOX_NO) != MSGBOX_YES) {
        return;
    }
    ResetCurrentPage();
    hide();
    // Set before the logout, so that the disconnect it causes does not bring up the login dialog.
    // showEvent() takes back both this flag and the stored background setting.
    m_bClosing = true;
    SetBackground("true");
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (pMgr->IsLogin()) {
        NET_Logout(pMgr->GetLoginHandle());
        pMgr->SetLoginHandle(0);
    }
}

void CMainWnd::closeEvent(QCloseEvent *pEvent)
{
    OnClose();
    // Refusing the event leaves the hiding to OnClose(), so an answer of "no" in its question
    // keeps the window open, however the close was asked for.
    pEvent->ignore();
}

void CMainWnd::showEvent(QShowEvent *pEvent)
{
    m_bClosing = false;
    SetBackground("false");
    setAttribute(Qt::WA_Mapped);
    QMainWindow::showEvent(pEvent);
}

// Ends the session at the user's wish. Pages are reset while the handle is still valid; if the
// recorder refuses, the handle is kept and the window stays usable.
void CMainWnd::OnLogout()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (!pMgr->IsLogin()) {
        m_bLogout = true;
        return;
    }
    ResetCurrentPage();
    ResetHiddenPreview();
    const int nRet = NET_Logout(pMgr->GetLoginHandle());
    if (nRet != 0) {
        CustomMsgBox::ShowMsgBox(CErrCodeMgr::ErrCodeToString(nRet, __FUNCTION__, __LINE__), MSGBOX_OK);
        return;
    }
    pMgr->SetLoginHandle(0);
    // Blocks input between the logout and the disconnect notice; OnDisconnected() enables the
    // window again. m_bLogout tells that handler the end was intended.
    setEnabled(false);
    m_bLogout = true;
}

void CMainWnd::OnDisconnected()
{
    // A connection lost while the web settings are open leaves that page standing. Only after a
    // logout does the handler go on from there to the live view.
    if (!m_bLogout && m_nCurTab == MAINWND_TAB_WEBCFG) {
        return;
    }
    setEnabled(true);
    ResetCurrentPage();
    // During a login from the web bridge the old session is dropped on purpose, and a new one
    // follows. The page is cleared, but no login dialog may get in between.
    if (m_bWebLoging) {
        return;
    }
    SCENARA_LOG(2, "m_bWebLoging=%d\n", m_bWebLoging);
    ResetHiddenPreview();
    m_nCurTab = MAINWND_TAB_PREVIEW;
    SwitchTab();
    if (!m_bClosing) {
        ShowLoginDlg();
    }
}

void CMainWnd::OnLoginFinish()
{
    m_bLogout = false;
    // A window hidden by OnClose() comes back at normal size, even if it was maximised before;
    // flag, window state and button are set back together.
    if (!isVisible()) {
        if (m_bMaximized) {
            m_bMaximized = false;
            setWindowState(Qt::WindowNoState);
            UpdateMaxButton();
            update();
        }
        show();
    }
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // A successful web login ends here, after which a disconnect is treated normally again. The
    // failure paths of OnWebLoginRequest() clear the flag themselves.
    m_bWebLoging = false;
    m_nCurTab = MAINWND_TAB_PREVIEW;
    SwitchTab();
    // Set anew at each login, because the next recorder may differ in its recording capability.
    m_btnPlayback->setVisible(CDataMgr::GetInstance()->GetDevCap().bRec != 0);
    if (m_bAutoCheckUpgrade) {
        if (m_pCheckUpgradeThread == nullptr) {
            m_pCheckUpgradeThread = new CCheckUpgradeThread(this);
            connect(m_pCheckUpgradeThread, SIGNAL(SignalHasNewVersion(QString, QString)), this,
                    SLOT(OnHasNewVersion(QString, QString)));
        }
        // The thread object is kept for later logins; one that logs in during a running check
        // starts no second one.
        if (!m_pCheckUpgradeThread->isRunning()) {
            m_pCheckUpgradeThread->start(QThread::InheritPriority);
        }
    }
    SCENARA_LOG(2, "m_bWebLoging=%d\n", m_bWebLoging);
}

void CMainWnd::OnHasNewVersion(QString strVer, QString strDownUrl)
{
    // The answer comes from a thread and may arrive after the user has logged out.
    if (!CDataMgr::GetInstance()->IsLogin()) {
        return;
    }
    QString strIgnore;
    CLocalCfgDataMgr::GetInstance()->GetValue(LOCALCFG_SYSTEM_IGNOREVER, strIgnore);
    // An exact match of the text: ignoring one version does not silence the next.
    if (strIgnore == strVer) {
        SCENARA_LOG(2, "Ignore this version:%s\n", qPrintable(strVer));
        return;
    }
    // At most one upgrade dialog exists; a newer notice replaces it. Deleting null the first time
    // does nothing.
    delete m_pUpgradeDlg;
    m_pUpgradeDlg = new CUpgradeDlg(this, true, strDownUrl);
    m_pUpgradeDlg->setModal(true);
    m_pUpgradeDlg->show();
}

void CMainWnd::OnWebLoginRequest(TNetLoginInfo tLoginInfo)
{
    // Raised before the logout below, since OnDisconnected() may run inside the waiting loop and
    // checks this flag.
    m_bWebLoging = true;
    ResetCurrentPage();
    if (m_pLoginDlg != nullptr) {
        m_pLoginDlg->close();
    }
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (pMgr->IsLogin()) {
        NET_Logout(pMgr->GetLoginHandle());
        // The disconnect notice clears the session; a recorder that never
        // sends it must not hold the client forever.
        QElapsedTimer tWait;
        tWait.start();
        // This function was called directly and blocks the event loop, so events are processed
        // here by hand; otherwise a queued disconnect notice could not arrive and every wait would
        // run to its limit.
        while (pMgr->IsLogin() && tWait.elapsed() < m_nLogoutWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        if (pMgr->IsLogin()) {
            SCENARA_LOG(2, "the old session did not drop within %d ms; cleared here\n", m_nLogoutWaitMs);
            pMgr->SetLoginHandle(0);
        }
    }

    TConnectParm tParm;
    memset(&tParm, 0, sizeof(tParm));
    SCENARA_LOG(2, "tConnectParm.bEnableHttps=%d\n", tLoginInfo.bEnableHttps);
    if (tLoginInfo.eIpVersion != 0) {
        tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
        memcpy(tParm.tIpAddr.abyIPv6, tLoginInfo.abyIPv6, sizeof(tParm.tIpAddr.abyIPv6));
    } else {
        tParm.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
        tParm.tIpAddr.dwIPv4 = tLoginInfo.dwIPv4;
    }
    tParm.tIpAddr.wPort = tLoginInfo.wPort;
    // The request already says which transport to use, so there is no second try over TLS as in
    // CLoginThread::run().
    tParm.bEnableHttps = tLoginInfo.bEnableHttps;

    TNetNvrCap tCap;
    memset(&tCap, 0, sizeof(tCap));
    int nRet = NET_GetNvrCapEx(tParm, &tCap);
    if (nRet != 0) {
        // Left set, the flag would make every later disconnect stop short of the login dialog.
        m_bWebLoging = false;
        CustomMsgBox::ShowMsgBox(CErrCodeMgr::ErrCodeToString(nRet, __FUNCTION__, __LINE__), MSGBOX_OK);
        memset(&tLoginInfo, 0, sizeof(tLoginInfo));
        return;
    }
    uint32_t dwHandle = 0;
    nRet = NET_Login(tLoginInfo, &dwHandle);
    if (nRet != 0 && nRet != ERR_NET_ALREADY_LOGIN) {
        m_bWebLoging = false;
        CustomMsgBox::ShowMsgBox(CErrCodeMgr::ErrCodeToString(nRet, __FUNCTION__, __LINE__), MSGBOX_OK);
        memset(&tLoginInfo, 0, sizeof(tLoginInfo));
        return;
    }
    int nComposite = 0;
    // The composite channels are queried only if the recorder reports the capability; otherwise
    // the count stays 0, as it does when the query fails.
    if (tCap.bZeroChnEnc != 0) {
        TNetCompositeChnCap tComposite;
        memset(&tComposite, 0, sizeof(tComposite));
        if (NET_GetNvrCompositeChnCap(dwHandle, &tComposite) == 0) {
            for (int i = 0; i < tComposite.wChnNum && i < NET_MAX_COMPOSITE_CHN_NUM; i++) {
                nComposite += tComposite.atChnCap[i].eChnType == NET_CHNTYPE_COMPOSITE;
            }
        }
    }
    pMgr->SetDevCap(&tCap);
    pMgr->m_nCompositeChnNum = nComposite;
    pMgr->SetLoginHandle(dwHandle);
    pMgr->SetLoginInfo(&tLoginInfo);
    memset(&tLoginInfo, 0, sizeof(tLoginInfo));
    // The timer fires from the event loop, so OnLoginSuc() runs after this slot has returned to
    // the bridge, and finds handle and login record already stored.
    QTimer::singleShot(1, pMgr, SLOT(OnLoginSuc()));
}

bool CMainWnd::InToolBar(const QPoint &tGlobal) const
{
    // Maps the global point into the bar's own coordinates, so the test holds whichever child
    // received the event.
    return m_widgetMainToolBar->rect().contains(m_widgetMainToolBar->mapFromGlobal(tGlobal));
}

void CMainWnd::mousePressEvent(QMouseEvent *pEvent)
{
    if (InToolBar(pEvent->globalPos())) {
        m_nDragX = pEvent->globalX();
        m_nDragY = pEvent->globalY();
        m_bDragging = true;
    }
    QMainWindow::mousePressEvent(pEvent);
}

void CMainWnd::mouseReleaseEvent(QMouseEvent *pEvent)
{
    m_bDragging = false;
    QMainWindow::mouseReleaseEvent(pEvent);
}

void CMainWnd::mouseMoveEvent(QMouseEvent *pEvent)
{
    // Events are processed during the restore below and can bring further moves into this method.
    // They are passed on without moving the window.
    if (!m_bDragging || s_bRestoring) {
        QMainWindow::mouseMoveEvent(pEvent);
        return;
    }
    const QPoint tCursor = pEvent->globalPos();
    if (m_bMaximized) {
        s_bRestoring = true;
        const QRect tOld = geometry();
        m_bMaximized = false;
        setWindowState(Qt::WindowNoState);
        UpdateMaxButton();
        QElapsedTimer tWait;
        tWait.start();
        // The window system applies the new state with a delay; handling events for 10 ms gives
        // width() a chance to report the restored size.
        while (tWait.elapsed() < 10) {
            QCoreApplication::processEvents();
        }
        const int nNewWidth = width();
        int nX;
        // Keeps the restored window under the cursor and inside the old edges. For 1920 wide at x
        // = 0 and 1366 restored, the limit is 960 - 683 = 277: a cursor at 100 gives x = 0, one at
        // 960 gives 277, and one at 1800 gives 1919 - 1366 = 553.
        if (tCursor.x() - tOld.x() < tOld.width() / 2 - nNewWidth / 2) {
            nX = tOld.x();
        } else if (tOld.right() - tCursor.x() < tOld.width() / 2 - nNewWidth / 2) {
            nX = tOld.right() - nNewWidth;
        } else {
            nX = tCursor.x() - nNewWidth / 2;
        }
        // Puts the cursor at half the bar's height, so the drag goes on as if the bar had been
        // gripped there.
        move(nX, tCursor.y() - m_widgetMainToolBar->height() / 2);
        s_bRestoring = false;
    } else {
        // Moves by the distance since the last event: from 500 to 510 the window shifts by 10. The
        // stored point must therefore advance after each move, the restore included.
        move(pos() + QPoint(tCursor.x() - m_nDragX, tCursor.y() - m_nDragY));
    }
    m_nDragX = tCursor.x();
    m_nDragY = tCursor.y();
}

void CMainWnd::mouseDoubleClickEvent(QMouseEvent *pEvent)
{
    if (InToolBar(pEvent->globalPos())) {
        ToggleMaximized();
    }
    QMainWindow::mouseDoubleClickEvent(pEvent);
}

bool CMainWnd::eventFilter(QObject *pObject, QEvent *pEvent)
{
    const QEvent::Type eType = pEvent->type();
    // While playback is the current tab, a press of Alt is swallowed for every object, with or
    // without a session.
    if (m_nCurTab == MAINWND_TAB_PLAYBACK && eType == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Alt) {
        return true;
    }
    // The web settings tab is exempt from both mouse rules below, which matches OnDisconnected()
    // leaving that page open.
    if (m_nCurTab != MAINWND_TAB_WEBCFG && pObject->isWidgetType()) {
        const bool bPress = eType == QEvent::MouseButtonPress || eType == QEvent::MouseButtonDblClick;
        auto *pWidget = static_cast<QWidget *>(pObject);
        if (CDataMgr::GetInstance()->IsLogin()) {
            if (bPress && pObject->inherits("QDateTimeEdit")) {
                // The cast is valid because bPress admits only mouse events. In a field 200 wide
                // and 30 high, presses left of x = 175 are dropped at y below 4 or above 26; the
                // last 25 pixels keep their full height.
                const QPoint tPos = static_cast<QMouseEvent *>(pEvent)->pos();
                // Presses on the thin edges of the field's text part would
                // step a section the user did not aim at.
                if (tPos.x() < pWidget->width() - 25 && (tPos.y() < 4 || tPos.y() > pWidget->height() - 4)) {
                    return true;
                }
            }
        } else if (eType == QEvent::MouseButtonPress && isActiveWindow() && isEnabled() &&
                   (m_pLoginDlg == nullptr || !m_pLoginDlg->isVisible())) {
            // Logged out, a press anywhere below the bar asks for a login, as does one on a marked
            // widget in it. At y = 20 the minimise button still works, while the playback button
            // opens the dialog. The test on window() leaves other windows alone.
            const QPoint tInWnd = mapFromGlobal(static_cast<QMouseEvent *>(pEvent)->globalPos());
            if (pWidget->window() == this &&
                (tInWnd.y() >= kToolBarHeight || pObject->property("operationProhibitedWithoutLogin").toBool())) {
                ShowLoginDlg();
                // The press is consumed, so the widget under the cursor does not act on it as
                // well.
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(pObject, pEvent);
}
