/*
 * Shows the user's name beside an arrow and opens a menu on a mouse press. UpdateUi draws
 * everything from the login state in CDataMgr and from m_bPressed, so it runs again after each
 * login, each disconnect and on both sides of the menu. The menu is modal: ShowMenu returns when
 * it has closed, and the menu slots run log-out, the version check and the about box.
 */
#include "userinfobutton.h"

#include <stdlib.h>
#include <string.h>

#include <QVariant>
#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include "aboutdlg.h"
#include "clientlog.h"
#include "clientversion.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "iconfont.h"
#include "preview.h"
#include "upgradedlg.h"

namespace {
// In pixels; a longer name is elided.
const int kNameMaxWidth = 100;
}  // namespace

CUserInfoButton::CUserInfoButton(QWidget *pParent) : QWidget(pParent)
{
    setProperty("form", "userpane");
    // A subclass of QWidget does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setMaximumWidth(150);
    auto *pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(6, 6, 6, 6);
    pLayout->setSpacing(0);
    m_labelUserIcon = new QLabel;
    SetIconfontLabel(m_labelUserIcon, ICONFONT_User, 26);
    m_labelUserName = new QLabel;
    m_labelUserName->setObjectName("m_labelUserName");
    m_labelOperte = new QLabel;
    m_labelOperte->setObjectName("m_labelOperte");
    pLayout->addWidget(m_labelUserIcon);
    pLayout->addWidget(m_labelUserName);
    pLayout->addStretch();
    pLayout->addWidget(m_labelOperte);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    connect(pMgr, SIGNAL(SignalLoginFinish()), this, SLOT(OnLoginFinish()));
    connect(pMgr, SIGNAL(SignalDisconnected()), this, SLOT(OnDisconnected()));
    UpdateUi();
}

void CUserInfoButton::UpdateUi()
{
    SetIconfontLabel(m_labelOperte, m_bPressed ? ICONFONT_ArrowUp : ICONFONT_ArrowDown, 26);
    CDataMgr *pMgr = CDataMgr::GetInstance();
    if (!pMgr->IsLogin()) {
        // The arrow is already drawn at this point, so without a login the button still shows its
        // icon and arrow.
        m_labelUserName->hide();
        return;
    }
    TNetLoginInfo tInfo;
    pMgr->GetLoginInfo(&tInfo);
    memset(tInfo.szPassword, 0, sizeof(tInfo.szPassword));
    const QString strName = QString::fromUtf8(tInfo.szUserName);
    const QFontMetrics tMetrics = m_labelUserName->fontMetrics();
    // A name 60 pixels wide gets a 60 pixel label, one of 140 pixels gets 100 and is cut at the
    // right. Only a cut name has a tooltip, which carries the full text.
    const int nWidth = qMin(tMetrics.horizontalAdvance(strName), kNameMaxWidth);
    m_labelUserName->setFixedWidth(nWidth);
    const QString strShown = tMetrics.elidedText(strName, Qt::ElideRight, nWidth);
    m_labelUserName->setText(strShown);
    m_labelUserName->setToolTip(strShown != strName ? strName : QString());
    m_labelUserName->show();
}

void CUserInfoButton::mousePressEvent(QMouseEvent *pEvent)
{
    QWidget::mousePressEvent(pEvent);
    OnBtnOperateClicked();
}

void CUserInfoButton::OnBtnOperateClicked()
{
    // The click that closed the menu arrives here too: it must not reopen it.
    if (m_bMenuClosedOnce && abs(m_timeCreateMenu.msecsTo(QTime::currentTime())) < 200) {
        SCENARA_LOG(4, "m_timeCreateMenu.msecsTo(QTime::currentTime()) < 200\n");
        return;
    }
    // The menu runs its own event loop, so a call can arrive while it is still open; a second menu
    // would overwrite m_pMenu.
    if (!CDataMgr::GetInstance()->IsLogin() || m_pMenu != nullptr) {
        return;
    }
    // Set only while ShowMenu blocks, so the arrow points up as long as the menu is open.
    m_bPressed = true;
    UpdateUi();
    ShowMenu();
    m_bPressed = false;
    UpdateUi();
    // Taken after the menu has closed, so the 200 ms count from closing: a press 150 ms later is
    // ignored, one after 250 ms opens the menu again.
    m_timeCreateMenu = QTime::currentTime();
    m_bMenuClosedOnce = true;
}

void CUserInfoButton::ShowMenu()
{
    m_pMenu = new QMenu(this);
    m_pMenu->setFixedWidth(100);
    QAction *pLogout = m_pMenu->addAction(tr("注销"));
    SetIconfontActionIcon(pLogout, ICONFONT_Logout, "#000000", 40);
    connect(pLogout, SIGNAL(triggered()), this, SLOT(OnMenuLogoutClicked()));
    // The version check is offered only when the device capabilities allow it.
    if (CDataMgr::GetInstance()->GetDevCap().bScenaraProShow) {
        QAction *pUpdate = m_pMenu->addAction(tr("检查更新"));
        SetIconfontActionIcon(pUpdate, ICONFONT_Update, "#000000", 40);
        connect(pUpdate, SIGNAL(triggered()), this, SLOT(OnMenuCheckUpdateClicked()));
    }
    QAction *pAbout = m_pMenu->addAction(tr("关于"));
    SetIconfontActionIcon(pAbout, ICONFONT_About, "#000000", 40);
    connect(pAbout, SIGNAL(triggered()), this, SLOT(OnMenuAboutClicked()));
    // Aligns the right edges, with the menu just below the button: a button 150 wide and a menu
    // 100 wide give x = 50. The menu's width must be fixed before this.
    const QPoint tBelow = mapToGlobal(QPoint(width() - m_pMenu->width(), height()));
    m_pMenu->exec(tBelow);
    delete m_pMenu;
    // Lets the next press open a menu again and makes OpenMenu() return null.
    m_pMenu = nullptr;
}

void CUserInfoButton::OnMenuLogoutClicked()
{
    emit SignalLogout();
}

void CUserInfoButton::OnMenuCheckUpdateClicked()
{
    CDataMgr *pMgr = CDataMgr::GetInstance();
    TNetPlugInfo tPlugInfo;
    // Zeroed first so the log and the tests below read defined values even if the call fails.
    memset(&tPlugInfo, 0, sizeof(tPlugInfo));
    const int nRet = NET_GetPlugInfo(pMgr->GetLoginHandle(), &tPlugInfo);
    tPlugInfo.szUrl[sizeof(tPlugInfo.szUrl) - 1] = '\0';
    SCENARA_LOG(5, "NET_GetPlugInfo, nRet=%d, tPlugInfo.bEnable=%d, tPlugInfo.szUrl=%s\n", nRet, tPlugInfo.bEnable,
                tPlugInfo.szUrl);
    // The device's address is used only if the call succeeded, the entry is enabled and the text
    // is not empty; otherwise the default address is shown.
    const QString strAddr = nRet == 0 && tPlugInfo.bEnable && tPlugInfo.szUrl[0] != '\0'
                                ? QString::fromUtf8(tPlugInfo.szUrl)
                                : MakersDownloadUrl();
    if (CustomMsgBox::ShowMsgBox(tr("此操作会向(%1)检测版本更新，是否继续？").arg(strAddr), MSGBOX_YES | MSGBOX_NO) !=
        MSGBOX_YES) {
        return;
    }
    // The address above serves only the question. The dialog gets an empty one and receives its
    // own from the check.
    CUpgradeDlg tDlg(pMgr->m_pPreview, false, QString());
    tDlg.exec();
}

void CUserInfoButton::OnMenuAboutClicked()
{
    CAboutDlg tDlg(CDataMgr::GetInstance()->m_pPreview);
    tDlg.exec();
}

void CUserInfoButton::OnLoginFinish()
{
    UpdateUi();
}

void CUserInfoButton::OnDisconnected()
{
    UpdateUi();
}
