/*
 * Runs the login dialog: checks the input, hands it to a login thread and shows the outcome, with
 * a foldable list of devices found on the network. A click on the login button disables the dialog
 * and shows a waiting panel until the thread's result signal restores the form, closing the dialog
 * on success. The address, port and user name are remembered in the settings file, but the
 * password goes to the system keyring under a key made of those three. The device search follows
 * the list: it is started when the list is shown and stopped when it is folded or the dialog
 * hides.
 */
#include "logindlg.h"

#include <arpa/inet.h>
#include <string.h>

#include <string>

#include <QVariant>
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "clientlog.h"
#include "commonfunc.h"
#include "custommsgbox.h"
#include "datamgr.h"
#include "errcodemgr.h"
#include "iconfont.h"
#include "localcfg.h"
#include "pwdkeyring.h"
#include "searchdevhelper.h"
#include "tablewidgetipitem.h"
#include "waitdlg.h"

namespace {
const int kWidth = 1080;
// The two heights belong to the folded and the unfolded device list; SetListShown switches between
// them.
const int kHeightCollapsed = 540;
const int kHeightExpanded = 760;
const int kLabelWidth = 100;
const int kEditHeight = 32;
const char *const kLoginGroup = "Login";

QIcon PwdGlyph(int nGlyph)
{
    return QIcon(CreateIconfontPixmap("#000000", nGlyph, 26, 26, 26));
}

QString ActiveStateText(uint32_t dwState)
{
    switch (dwState) {
    case SEARCHDEV_ACTIVATED:
        return QObject::tr("已激活");
    case SEARCHDEV_NOT_ACTIVATED:
        return QObject::tr("未激活");
    case SEARCHDEV_ABNORMAL:
        return QObject::tr("异常");
    default:
        return QObject::tr("未知");
    }
}

// Gives an empty text for an absent key, where GetGroupValue would leave "null" in the value.
QString StoredLoginValue(const char *szKey)
{
    QString strValue;
    return CLocalCfgDataMgr::GetInstance()->GetGroupValue(kLoginGroup, szKey, strValue) ? strValue : QString();
}
}  // namespace

CLoginDlg::CLoginDlg(QWidget *pParent) : CBaseDlg(pParent)
{
    m_pLoginThread = new CLoginThread(this);
    // Has no parent yet; BuildForm puts it into the content layout, which adopts it, so it must be
    // created before that call.
    m_pWaitDlg = new CWaitDlg;
    m_pSearchDev = new CSearchDevHelper(this);
    // Qt can deliver a custom type such as TNetLoginErrInfo from another thread only once the type
    // is registered.
    RegisterLoginMetaTypes();
    BuildForm();

    // A lost connection leaves the login dialog open.
    disconnect(CDataMgr::GetInstance(), SIGNAL(SignalDisconnected()), this, SLOT(OnDisconnected()));
    connect(this, SIGNAL(SignalLoginSuc()), CDataMgr::GetInstance(), SLOT(OnLoginSuc()));
    connect(m_btnLogin, SIGNAL(clicked()), this, SLOT(OnBtnLoginClicked()));
    connect(m_pLoginThread, SIGNAL(SignalLoginResult(bool, int, TNetLoginErrInfo)), this,
            SLOT(OnLoginResult(bool, int, TNetLoginErrInfo)));
    connect(m_pPwdAction, SIGNAL(triggered()), this, SLOT(OnTriggered()));
    connect(m_pSearchDev, SIGNAL(SignalListChange()), this, SLOT(OnSearchDevChange()));
    connect(m_tableDev, SIGNAL(cellDoubleClicked(int, int)), this, SLOT(OnTableCellDoubleClicked(int, int)));
    connect(m_tableDev, SIGNAL(cellClicked(int, int)), this, SLOT(OnItemClicked(int, int)));
    connect(m_btnRefresh, SIGNAL(clicked()), this, SLOT(OnBtnSearchDevRefeshClicked()));

    // With this box hidden, the auto-login box alone decides whether the input and the password
    // are remembered.
    m_checkRememberPwd->hide();
    m_tableDev->hide();
    m_btnRefresh->hide();
    setFixedSize(kWidth, kHeightCollapsed);
    m_labelOpenSearchList->setText(tr("展开搜索列表"));
    // A QLabel has no clicked signal, so its mouse events are caught in eventFilter.
    m_labelOpenSearchList->installEventFilter(this);

    LoadRemembered();
    // The call below toggles, and the table was hidden above, so it unfolds the list and starts
    // the search.
    if (!CLocalCfgDataMgr::GetInstance()->IsHideSearchDev()) {
        OnLabelSearchListClicked();
    }
}

CLoginDlg::~CLoginDlg()
{
    // quit only ends a thread's event loop; wait then blocks until run has returned. Destroying a
    // QThread that is still running would abort the process.
    m_pLoginThread->quit();
    m_pLoginThread->wait();
}

// The form and the waiting panel share one layout, and the login slots show one in place of the
// other.
void CLoginDlg::BuildForm()
{
    auto *pContentLayout = new QVBoxLayout(GetContentWidget());
    pContentLayout->setContentsMargins(0, 0, 0, 0);
    m_widgetCenter = new QWidget;
    pContentLayout->addWidget(m_widgetCenter);
    pContentLayout->addWidget(m_pWaitDlg);

    m_widgetParam = new QWidget;
    m_widgetParam->setObjectName("m_widgetParam");
    auto *pParam = new QVBoxLayout(m_widgetParam);
    pParam->setSpacing(20);
    pParam->setContentsMargins(0, 20, 0, 0);

    m_labelLogo = new QLabel;
    m_labelLogo->setObjectName("m_labelLogo");
    m_labelLogo->setFixedSize(64, 64);
    m_labelLogo->setStyleSheet("border-image: url(:/image/image/scenara.png);");
    pParam->addWidget(m_labelLogo, 0, Qt::AlignHCenter);

    // Label and edit are references to member pointers, so each call fills two members and adds
    // their row to the form.
    auto fnRow = [&](QLabel *&pLabel, const QString &strLabel, QLineEdit *&pEdit, const char *szName) {
        auto *pRow = new QHBoxLayout;
        pLabel = new QLabel(strLabel);
        pLabel->setFixedWidth(kLabelWidth);
        pEdit = new QLineEdit;
        pEdit->setObjectName(szName);
        pEdit->setFixedHeight(kEditHeight);
        pEdit->setMinimumWidth(280);
        pRow->addWidget(pLabel);
        pRow->addWidget(pEdit);
        pParam->addLayout(pRow);
    };
    fnRow(m_labelIP, tr("IP地址"), m_editIP, "m_editIP");
    fnRow(m_labelPort, tr("端  口"), m_editPort, "m_editPort");
    fnRow(m_labelUser, tr("用户名"), m_editUser, "m_editUser");
    fnRow(m_labelPwd, tr("密  码"), m_editPwd, "m_editPwd");
    // A validator still lets the field stay empty, which is why OnBtnLoginClicked tests for that
    // itself.
    m_editPort->setValidator(new QIntValidator(1, 65535, m_editPort));
    m_editUser->setMaxLength(32);
    // Together with the lower limit in OnBtnLoginClicked this allows 8 to 16 characters.
    m_editPwd->setMaxLength(16);
    m_editPwd->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_editPwd->setEchoMode(QLineEdit::Password);
    m_pPwdAction = new QAction(m_editPwd);
    m_pPwdAction->setIcon(PwdGlyph(ICONFONT_PwdHidden));
    m_editPwd->addAction(m_pPwdAction, QLineEdit::TrailingPosition);

    auto *pCheckRow = new QHBoxLayout;
    m_labelEmpty = new QLabel;
    m_labelEmpty->setFixedWidth(kLabelWidth);
    m_checkAutoLogin = new QCheckBox(tr("自动登录"));
    m_checkAutoLogin->setObjectName("m_checkAutoLogin");
    m_checkRememberPwd = new QCheckBox(tr("记住密码"));
    m_labelKeyringNote = new QLabel(tr("未找到系统密钥环, 密码不会被记住."));
    m_labelKeyringNote->setObjectName("m_labelKeyringNote");
    m_labelKeyringNote->setStyleSheet("color: #D9534F;");
    // Shown only after reading from or writing to the keyring has failed.
    m_labelKeyringNote->hide();
    pCheckRow->addWidget(m_labelEmpty);
    pCheckRow->addWidget(m_checkAutoLogin);
    pCheckRow->addWidget(m_checkRememberPwd);
    pCheckRow->addWidget(m_labelKeyringNote);
    pCheckRow->addStretch();
    pParam->addLayout(pCheckRow);

    m_btnLogin = new QPushButton(tr("登录"));
    m_btnLogin->setObjectName("m_btnLogin");
    m_btnLogin->setMinimumHeight(38);
    pParam->addWidget(m_btnLogin);
    m_labelOpenSearchList = new QLabel;
    m_labelOpenSearchList->setObjectName("m_labelOpenSearchList");
    m_labelOpenSearchList->setStyleSheet("color: #3D77DA;");
    m_labelOpenSearchList->setCursor(Qt::PointingHandCursor);
    pParam->addWidget(m_labelOpenSearchList, 0, Qt::AlignHCenter);

    auto *pCenter = new QVBoxLayout(m_widgetCenter);
    pCenter->setContentsMargins(20, 0, 20, 10);
    auto *pParamRow = new QHBoxLayout;
    pParamRow->addStretch();
    pParamRow->addWidget(m_widgetParam);
    pParamRow->addStretch();
    pCenter->addLayout(pParamRow);
    auto *pRefreshRow = new QHBoxLayout;
    pRefreshRow->addStretch();
    m_btnRefresh = new QPushButton(tr("刷新"));
    m_btnRefresh->setObjectName("m_btnRefresh");
    pRefreshRow->addWidget(m_btnRefresh);
    pCenter->addLayout(pRefreshRow);

    m_tableDev = new QTableWidget(0, 5);
    m_tableDev->setObjectName("m_tableDev");
    m_tableDev->setHorizontalHeaderLabels({tr("IP地址"), tr("设备名称"), tr("设备型号"), tr("激活状态"), tr("软件版本")});
    m_tableDev->setColumnWidth(0, 200);
    m_tableDev->setColumnWidth(1, 220);
    m_tableDev->setColumnWidth(2, 210);
    m_tableDev->setColumnWidth(4, 100);
    // Addresses ascending (the header's own default order is descending).
    m_tableDev->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_tableDev->setSortingEnabled(true);
    m_tableDev->setShowGrid(false);
    m_tableDev->setFocusPolicy(Qt::NoFocus);
    m_tableDev->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableDev->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableDev->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableDev->horizontalHeader()->setStretchLastSection(true);
    m_tableDev->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_tableDev->verticalHeader()->hide();
    // The stretch factor gives the table the extra height of the unfolded dialog.
    pCenter->addWidget(m_tableDev, 1);
}

void CLoginDlg::LoadRemembered()
{
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    // Passwords are never kept in the settings file; one left there by an
    // older version is removed.
    QString strOld;
    // An absent key fails the first test, so the file is written only when there is a text to
    // remove.
    if (pCfg->GetGroupValue(kLoginGroup, "pwd", strOld) && !strOld.isEmpty()) {
        pCfg->SetGroupValue(kLoginGroup, "pwd", "");
    }
    // Without auto login the fields stay empty and the keyring is not asked.
    if (!pCfg->IsAutoLogin()) {
        return;
    }
    QString strValue;
    if (pCfg->GetGroupValue(kLoginGroup, "ip", strValue)) {
        m_editIP->setText(strValue);
    }
    if (pCfg->GetGroupValue(kLoginGroup, "port", strValue)) {
        m_editPort->setText(strValue);
    }
    if (pCfg->GetGroupValue(kLoginGroup, "user", strValue)) {
        m_editUser->setText(strValue);
    }
    m_checkAutoLogin->setChecked(true);
    QString strPwd;
    // The key is built from the edits, so they must be filled before this point. It has to equal
    // the key Remember wrote, or the password is not found.
    const EKeyringResult eResult =
        CPwdKeyring::Read(CPwdKeyring::EntryKey(m_editIP->text(), m_editPort->text(), m_editUser->text()), strPwd);
    if (eResult == KEYRING_OK) {
        m_editPwd->setText(strPwd);
        m_bPwdRemembered = true;
    }
    // Only an unavailable keyring brings up the note; with other failures the password field just
    // stays empty.
    ShowKeyringNote(eResult == KEYRING_UNAVAILABLE);
}

// Stores or erases the remembered login according to the auto-login box, keeping the settings file
// and the keyring in step so that no entry of an earlier login is left behind.
void CLoginDlg::Remember(const QString &strIp, const QString &strPort, const QString &strUser, const QString &strPwd)
{
    CLocalCfgDataMgr *pCfg = CLocalCfgDataMgr::GetInstance();
    // Read before the writes below replace the stored values; afterwards the earlier keyring entry
    // could no longer be named.
    const QString strOldKey =
        CPwdKeyring::EntryKey(StoredLoginValue("ip"), StoredLoginValue("port"), StoredLoginValue("user"));
    const QString strNewKey = CPwdKeyring::EntryKey(strIp, strPort, strUser);
    // A stored port alone does not count as an earlier login. This avoids removing an entry for a
    // login that was never stored.
    const bool bHadOld = !StoredLoginValue("ip").isEmpty() || !StoredLoginValue("user").isEmpty();
    if (m_checkAutoLogin->isChecked()) {
        pCfg->SetGroupValue(kLoginGroup, "ip", strIp);
        pCfg->SetGroupValue(kLoginGroup, "port", strPort);
        pCfg->SetGroupValue(kLoginGroup, "user", strUser);
        pCfg->SetGroupValue(kLoginGroup, "pwd", "");
        pCfg->SetGroupValue(kLoginGroup, "autologin", "true");
        // If the user changes from "a" to "b", the entry for "a" is dropped. With an unchanged key
        // there is nothing to remove, as the write below is for the same entry.
        if (bHadOld && strOldKey != strNewKey) {
            CPwdKeyring::Remove(strOldKey);
        }
        // Here every result other than KEYRING_OK shows the note, since the password was not
        // stored.
        ShowKeyringNote(CPwdKeyring::Write(strNewKey, strPwd) != KEYRING_OK);
        return;
    }
    // The keys are blanked and not deleted, so later reads find an empty text.
    for (const char *szKey : {"ip", "port", "user", "pwd"}) {
        pCfg->SetGroupValue(kLoginGroup, szKey, "");
    }
    pCfg->SetGroupValue(kLoginGroup, "autologin", "false");
    if (bHadOld) {
        CPwdKeyring::Remove(strOldKey);
    }
    // The present input may have an entry of its own under another key; it is removed too, so
    // unticking the box forgets both logins.
    if (strOldKey != strNewKey) {
        CPwdKeyring::Remove(strNewKey);
    }
}

void CLoginDlg::ShowKeyringNote(bool bShow)
{
    m_labelKeyringNote->setVisible(bShow);
}

// Address and port are kept in either case; with auto login on, the user name and password stay as
// well.
void CLoginDlg::ResetInput()
{
    if (!CLocalCfgDataMgr::GetInstance()->IsAutoLogin()) {
        m_editUser->clear();
        m_editPwd->clear();
    }
}

// Hides the password again if it was shown, and returns the echo mode from before the call.
int CLoginDlg::ResetPwdEcho()
{
    const int nOld = m_editPwd->echoMode();
    if (m_editPwd->echoMode() == QLineEdit::Normal) {
        m_editPwd->setEchoMode(QLineEdit::Password);
        m_pPwdAction->setIcon(PwdGlyph(ICONFONT_PwdHidden));
    }
    return nOld;
}

void CLoginDlg::OnBtnLoginClicked()
{
    const QString strIp = m_editIP->text();
    const QString strPort = m_editPort->text();
    const QString strUser = m_editUser->text();
    const QString strPwd = m_editPwd->text();
    QString strError;
    // The checks form one chain, so only the first problem is reported. The field order is that of
    // the form, and the address format comes last.
    if (strIp.isEmpty()) {
        strError = tr("IP地址不能为空!");
    } else if (strPort.isEmpty()) {
        strError = tr("端口不能为空!");
    } else if (strUser.isEmpty()) {
        strError = tr("用户名不能为空!");
    } else if (strPwd.trimmed().isEmpty()) {
        strError = tr("密码不能为空!");
    } else if (strPwd.length() < 8) {
        strError = tr("密码长度不能小于8!");
    } else if (!IpValidCheck(strIp.toLatin1().constData())) {
        strError = tr("IP地址格式不正确!");
    }
    if (!strError.isEmpty()) {
        CustomMsgBox::ShowMsgBox(strError, MSGBOX_OK);
        return;
    }

    TNetLoginInfo tInfo;
    // Zeroing leaves eIpVersion at 0 for IPv4 and the unused address field empty.
    memset(&tInfo, 0, sizeof(tInfo));
    // A colon occurs in IPv6 text but not in dotted IPv4, so it decides between the two.
    if (strIp.contains(':')) {
        tInfo.eIpVersion = 1;
        inet_pton_ex(ADDR_FAMILY_IPV6, strIp.toLatin1().constData(), tInfo.abyIPv6);
    } else {
        // inet_addr already returns network byte order, so no htonl is needed; the port below does
        // need its conversion.
        tInfo.dwIPv4 = inet_addr(strIp.toLatin1().constData());
    }
    tInfo.wPort = htons(static_cast<uint16_t>(strPort.toUInt()));
    // The edits limit characters while the buffers count bytes, and a Chinese character takes
    // three bytes in UTF-8. Hence the buffer size is passed along.
    StrCopyN(tInfo.szUserName, sizeof(tInfo.szUserName), strUser.toUtf8().constData());
    StrCopyN(tInfo.szPassword, sizeof(tInfo.szPassword), strPwd.toUtf8().constData());

    // Going through a number drops leading zeros, so "080" is stored and keyed as "80". This runs
    // before the outcome is known, so the input of a failed attempt is remembered too.
    Remember(strIp, QString::number(strPort.toUInt()), strUser, strPwd);

    m_pLoginThread->SetLoginInfo(tInfo);
    // Wiped only after the handover, or the thread would be given an empty password.
    memset(tInfo.szPassword, 0, sizeof(tInfo.szPassword));
    m_pLoginThread->start(QThread::InheritPriority);
    // Blocks a second click while the thread runs. OnLoginResult enables the dialog again on both
    // of its paths.
    setEnabled(false);
    m_pWaitDlg->SetText(tr("登录中,请稍后..."));
    m_pWaitDlg->Start();
    m_widgetCenter->hide();
}

// Ends what OnBtnLoginClicked began: it puts the form back in place of the waiting panel, then
// closes the dialog or explains the failure.
void CLoginDlg::OnLoginResult(bool bSupport, int nRet, TNetLoginErrInfo tLoginErrInfo)
{
    SCENARA_LOG(4, "bSupport=%d, nRet=%d, tLoginErrInfo.nLoginRetryTimes=%d,tLoginErrInfo.nLoginLockedTime=%d\n",
                bSupport, nRet, tLoginErrInfo.nLoginRetryTimes, tLoginErrInfo.nLoginLockedTime);
    // A session that already exists counts as success.
    if (nRet == 0 || nRet == ERR_NET_ALREADY_LOGIN) {
        // Emitted before accept, so the data manager is told of the login before the dialog
        // closes.
        emit SignalLoginSuc();
        setEnabled(true);
        m_pWaitDlg->Stop();
        m_widgetCenter->show();
        accept();
        return;
    }
    // The form is restored before the message appears, so the user can correct the input right
    // after it.
    setEnabled(true);
    m_pWaitDlg->Stop();
    m_widgetCenter->show();
    QString strText;
    // The most specific reason wins: a running lock first, then the attempts left, then the code.
    // A locked time of 30 gives the text with 30 minutes, whatever the retry count says.
    if (tLoginErrInfo.nLoginLockedTime > 0) {
        strText = tr("设备已被锁定, 请%1分钟后再试.").arg(tLoginErrInfo.nLoginLockedTime);
    } else if (tLoginErrInfo.nLoginRetryTimes > 0) {
        strText = tr("用户名或密码不正确, %1次后锁定.").arg(tLoginErrInfo.nLoginRetryTimes);
    } else if (nRet == 202 || nRet == 203 || nRet == 204 || nRet == 205 || nRet == 1201) {
        // These codes get the plain text because neither counter above had a number to show.
        strText = tr("用户名或密码不正确.");
    } else {
        strText = QString::fromUtf8(CErrCodeMgr::ErrCodeToString(nRet, "CLoginDlg::OnLoginResult", __LINE__));
    }
    CustomMsgBox::ShowMsgBox(strText, MSGBOX_OK);
}

void CLoginDlg::OnTriggered()
{
    if (m_editPwd->echoMode() == QLineEdit::Password) {
        m_editPwd->setEchoMode(QLineEdit::Normal);
        m_pPwdAction->setIcon(PwdGlyph(ICONFONT_PwdShown));
    } else {
        m_editPwd->setEchoMode(QLineEdit::Password);
        m_pPwdAction->setIcon(PwdGlyph(ICONFONT_PwdHidden));
    }
}

void CLoginDlg::SetListShown(bool bShown)
{
    // The setting says hidden while the parameter says shown, so the value is inverted. Storing it
    // makes the next dialog open with the list in the same state.
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SYSTEM_HIDESEARCHDEV, bShown ? "false" : "true");
    m_tableDev->setVisible(bShown);
    m_btnRefresh->setVisible(bShown);
    // The new size also triggers resizeEvent, which centres the dialog again.
    setFixedSize(kWidth, bShown ? kHeightExpanded : kHeightCollapsed);
    m_labelOpenSearchList->setText(bShown ? tr("收起搜索列表") : tr("展开搜索列表"));
    if (bShown) {
        m_pSearchDev->Start();
    } else {
        m_pSearchDev->Stop();
    }
}

void CLoginDlg::OnLabelSearchListClicked()
{
    // isHidden reports the table's own state even while the dialog is not on screen, as in the
    // constructor; isVisible would be false there either way.
    SetListShown(m_tableDev->isHidden());
}

// Rebuilds the whole table from the helper's list on each change, then restores the selection by
// address.
void CLoginDlg::OnSearchDevChange()
{
    // With sorting on, setting the first cell could move the new row at once, and the other cells
    // would land in a different row.
    m_tableDev->setSortingEnabled(false);
    m_tableDev->clearContents();
    m_tableDev->setRowCount(0);
    const QMap<QString, TSearchDevInfo> mapDevList = m_pSearchDev->GetDevList();
    SCENARA_LOG(4, "start, mapDevList.count()=%d\n", mapDevList.count());
    for (auto i = mapDevList.constBegin(); i != mapDevList.constEnd(); ++i) {
        const TSearchDevInfo &tDev = i.value();
        const bool bIpv6 = tDev.tIpAddr.eIpVersion == 1;
        QString strIp;
        if (bIpv6) {
            char achIp[64] = {0};
            // If the conversion fails, the address stays empty but the device still gets its row.
            if (inet_ntop_ex(ADDR_FAMILY_IPV6, tDev.tIpAddr.abyIPv6, achIp, sizeof(achIp)) != nullptr) {
                strIp = QString::fromLatin1(achIp);
            }
        } else {
            std::string strV4;
            IpV4ToString(strV4, tDev.tIpAddr.dwIPv4);
            strIp = QString::fromLatin1(strV4.c_str());
        }
        const int nRow = m_tableDev->rowCount();
        m_tableDev->insertRow(nRow);
        m_tableDev->setItem(nRow, 0, new CTableWidgetIPItem(strIp, !bIpv6));
        m_tableDev->setItem(nRow, 1, new QTableWidgetItem(QString::fromUtf8(tDev.szDevName)));
        m_tableDev->setItem(nRow, 2, new QTableWidgetItem(QString::fromUtf8(tDev.szDevModel)));
        m_tableDev->setItem(nRow, 3, new QTableWidgetItem(ActiveStateText(tDev.dwActiveState)));
        m_tableDev->setItem(nRow, 4, new QTableWidgetItem(QString::fromUtf8(tDev.szSoftVer)));
        // Clearing the rows dropped the selection. The clicked address is compared because row
        // numbers change between rebuilds.
        if (strIp == m_strClickedIp) {
            m_tableDev->selectRow(nRow);
        }
        SCENARA_LOG(3, "i.value().szDevName=%s, szIp=%s\n", tDev.szDevName, strIp.toLatin1().constData());
    }
    // Switching sorting back on sorts at once, by the column and direction the header shows.
    m_tableDev->setSortingEnabled(true);
    SCENARA_LOG(3, "end, mapDevList.count()=%d\n", mapDevList.count());
}

void CLoginDlg::OnItemClicked(int nRow, int)
{
    QTableWidgetItem *pItem = m_tableDev->item(nRow, 0);
    if (pItem != nullptr) {
        // Remembered as an address so that OnSearchDevChange can find the row again after a
        // rebuild.
        m_strClickedIp = pItem->data(IPITEM_ROLE_ADDR).toString();
    }
}

void CLoginDlg::OnTableCellDoubleClicked(int nRow, int)
{
    QTableWidgetItem *pItem = m_tableDev->item(nRow, 0);
    if (pItem == nullptr) {
        return;
    }
    const QString strIp = pItem->data(IPITEM_ROLE_ADDR).toString();
    const uint16_t wPort = static_cast<uint16_t>(pItem->data(IPITEM_ROLE_PORT).toUInt());
    SCENARA_LOG(4, "strIp=%s, wPort=%u\n", strIp.toLatin1().constData(), wPort);
    m_editIP->setText(strIp);
    m_editPort->setText(QString::number(wPort));
    // User name and password belong to the device entered before, so they are not carried over to
    // the chosen one.
    m_editUser->clear();
    m_editPwd->clear();
}

void CLoginDlg::OnBtnSearchDevRefeshClicked()
{
    m_pSearchDev->Start();
}

bool CLoginDlg::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // Reacts to the release and not the press, and returns true so that the label does not handle
    // the event as well.
    if (pWatched == m_labelOpenSearchList && pEvent->type() == QEvent::MouseButtonRelease) {
        OnLabelSearchListClicked();
        return true;
    }
    return CBaseDlg::eventFilter(pWatched, pEvent);
}

void CLoginDlg::showEvent(QShowEvent *pEvent)
{
    CBaseDlg::showEvent(pEvent);
    // Picks the search up again after hideEvent stopped it, but only while the list is unfolded.
    if (!m_tableDev->isHidden()) {
        m_pSearchDev->Start();
    }
}

void CLoginDlg::hideEvent(QHideEvent *pEvent)
{
    CBaseDlg::hideEvent(pEvent);
    // Called whether or not the list is unfolded, so no search goes on behind a hidden dialog.
    m_pSearchDev->Stop();
}

void CLoginDlg::resizeEvent(QResizeEvent *pEvent)
{
    CBaseDlg::resizeEvent(pEvent);
    if (QScreen *pScreen = screen()) {
        const QRect tDesk = pScreen->availableGeometry();
        // On a screen with 1920 usable pixels in width, the 1080 wide dialog starts at (1920 -
        // 1080) / 2 = 420. Adding tDesk.x() and tDesk.y() keeps it on its own screen when that one
        // does not begin at 0.
        move(tDesk.x() + (tDesk.width() - width()) / 2, tDesk.y() + (tDesk.height() - height()) / 2);
    }
}
