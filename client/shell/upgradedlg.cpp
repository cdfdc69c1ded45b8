/*
 * Takes the user from a version check through the download to the start of the installer. A manual
 * check runs in a CCheckUpgradeThread, a background one goes straight to update.ini, and both meet
 * in CheckVersion. The OK button then starts two downloads that join in OnExeDownloadDone, which
 * ends the client once the installer has started. SetState records each step and refreshes the
 * form. One single-shot timer limits check and download alike: OnHasNewVersion, OnDownloadDone and
 * OnExeDownloadDone go on only while it runs.
 */
#include "upgradedlg.h"

#include <QVariant>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTextCodec>
#include <QTextEdit>
#include <QVBoxLayout>

#include "checkupgradethread.h"
#include "clientlog.h"
#include "clientversion.h"
#include "httpdownloader.h"
#include "installersig.h"
#include "localcfg.h"
#include "waitdlg.h"

namespace {
// The name on the server, appended to the download address; the local copy is called Setup.exe.
const char *const kInstallerName = "ScenaraProSetup.exe";
}  // namespace

CUpgradeDlg::CUpgradeDlg(QWidget *pParent, bool bAuto, QString strDownUrl)
    : CBaseDlg(pParent), m_strDownUrl(strDownUrl), m_bAuto(bAuto)
{
    // The names are appended without a separator, so the directory path has to end with one.
    const QString strDir = CLocalCfgDataMgr::GetCfgDirPath();
    m_strLocalIni = QString("%1update.ini").arg(strDir);
    m_strLocalExe = QString("%1Setup.exe").arg(strDir);
    m_strLocalSig = QString("%1Setup.exe.sig").arg(strDir);
    m_pIniDownloader = new CHttpDownloader(this);
    m_pExeDownloader = new CHttpDownloader(this);
    m_pSigDownloader = new CHttpDownloader(this);
    // Created without a parent and before BuildForm, whose layout adopts it.
    m_pWaitDlg = new CWaitDlg;
    m_tTimer.setSingleShot(true);
    // Has to come before SetState and the connects below, which use the labels and buttons it
    // creates.
    BuildForm();
    SetTitle(tr("检查更新"));
    if (m_bAuto) {
        // The timer must be running before OnDownloadDone is called, since that slot does nothing
        // when it is inactive.
        m_tTimer.start(UpgradeTimes().nCheckMs);
        // The background check has the description already.
        QTimer::singleShot(200, this, SLOT(OnDownloadDone()));
    } else {
        m_pWaitDlg->SetText(tr("正在检查更新..."));
        m_pWaitDlg->Start();
        SetState(UPGRADE_CHECKING);
        QTimer::singleShot(UpgradeTimes().nInitDelayMs, this, SLOT(OnInitUi()));
    }
    connect(m_btnOk, SIGNAL(clicked()), this, SLOT(OnBtnOkClicked()));
    connect(m_btnCancel, SIGNAL(clicked()), this, SLOT(OnBtnCloseClicked()));
    connect(m_btnIgnore, SIGNAL(clicked()), this, SLOT(OnBtnIgnoreClicked()));
    connect(&m_tTimer, SIGNAL(timeout()), this, SLOT(OnTimerOut()));
    connect(m_pIniDownloader, SIGNAL(SignalHttpError(int)), this, SLOT(OnHttpError(int)));
    connect(m_pIniDownloader, SIGNAL(SignalDownloadProgress(qint64, qint64)), this,
            SLOT(OnDownloadProgress(qint64, qint64)));
    connect(m_pIniDownloader, SIGNAL(SignalDownloadDone()), this, SLOT(OnDownloadDone()));
    connect(m_pExeDownloader, SIGNAL(SignalHttpError(int)), this, SLOT(OnExeHttpError(int)));
    connect(m_pExeDownloader, SIGNAL(SignalDownloadProgress(qint64, qint64)), this,
            SLOT(OnExeDownloadProgress(qint64, qint64)));
    connect(m_pExeDownloader, SIGNAL(SignalDownloadDone()), this, SLOT(OnExeDownloadDone()));
    // A missing signature leaves the installer unverified (checked when both ended).
    connect(m_pSigDownloader, &CHttpDownloader::SignalHttpError, this, [this](int) {
        QFile::remove(m_strLocalSig);
        m_bSigDone = true;
        OnExeDownloadDone();
    });
    // The flag is set before the call because OnExeDownloadDone recognises only the installer's
    // downloader by its sender. Whichever file ends last gets past the test there.
    connect(m_pSigDownloader, &CHttpDownloader::SignalDownloadDone, this, [this]() {
        m_bSigDone = true;
        OnExeDownloadDone();
    });
}

CUpgradeDlg::~CUpgradeDlg()
{
    qDebug() << "CUpgradeDlg::~CUpgradeDlg";
}

// Creates the widgets for all states at once; UpdateUi later picks which are visible. They are
// made without a parent and get one when their layout is attached to the content widget.
void CUpgradeDlg::BuildForm()
{
    QWidget *pContent = GetContentWidget();
    pContent->setFixedWidth(400);
    auto *pLayout = new QVBoxLayout(pContent);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->setSpacing(6);
    // The dialog takes the size its form asks for in each state.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    auto *pHead = new QHBoxLayout;
    m_labelLogo = new QLabel;
    m_labelLogo->setFixedSize(64, 64);
    m_labelLogo->setStyleSheet("border-image: url(:/image/image/scenara.png);");
    auto *pTexts = new QVBoxLayout;
    m_labelTitle = new QLabel;
    m_labelTitle->setObjectName("m_labelTitle");
    m_labelTitle->setWordWrap(true);
    m_labelVer = new QLabel;
    m_labelVer->setObjectName("m_labelVer");
    pTexts->addWidget(m_labelTitle);
    pTexts->addWidget(m_labelVer);
    pHead->addWidget(m_labelLogo);
    pHead->addLayout(pTexts, 1);
    pLayout->addLayout(pHead);

    m_textEditReleaseNote = new QTextEdit;
    m_textEditReleaseNote->setObjectName("m_textEditReleaseNote");
    m_textEditReleaseNote->setReadOnly(true);
    m_textEditReleaseNote->setMaximumHeight(100);
    pLayout->addWidget(m_textEditReleaseNote);
    pLayout->addWidget(m_pWaitDlg);
    pLayout->addStretch();

    auto *pButtons = new QHBoxLayout;
    pButtons->setSpacing(6);
    pButtons->addStretch();
    // The OK and cancel buttons get their texts from UpdateUi, as these depend on the state.
    m_btnOk = new QPushButton;
    m_btnOk->setObjectName("m_btnOk");
    m_btnCancel = new QPushButton;
    m_btnCancel->setObjectName("m_btnCancel");
    m_btnIgnore = new QPushButton(tr("忽略此版本"));
    m_btnIgnore->setObjectName("m_btnIgnore");
    pButtons->addWidget(m_btnOk);
    pButtons->addWidget(m_btnCancel);
    pButtons->addWidget(m_btnIgnore);
    pLayout->addLayout(pButtons);
}

void CUpgradeDlg::SetState(int nState)
{
    m_nState = nState;
    UpdateUi();
}

// Derives the whole form from m_nState and m_bAuto. The general rules come first and the switch
// then sets the state's own texts, so the order matters: the cancel button is first given its
// default text and the new-version case replaces it.
void CUpgradeDlg::UpdateUi()
{
    const bool bBusy = m_nState == UPGRADE_CHECKING || m_nState == UPGRADE_DOWNLOADING;
    m_labelLogo->setVisible(!bBusy);
    m_labelTitle->setVisible(!bBusy);
    m_btnCancel->setText(bBusy ? tr("取消") : tr("确认"));
    const bool bNew = m_nState == UPGRADE_NEW_VERSION;
    m_labelVer->setVisible(bNew);
    m_btnOk->setVisible(bNew);
    // Ignoring a version is offered only by the background check, not when the user asked for the
    // check.
    m_btnIgnore->setVisible(bNew && m_bAuto);
    m_textEditReleaseNote->setVisible(bNew && !m_textEditReleaseNote->toPlainText().isEmpty());
    switch (m_nState) {
    // A failed check shows the same text as an up-to-date client; State() still tells the two
    // apart.
    case UPGRADE_UP_TO_DATE:
    case UPGRADE_CHECK_FAILED:
        m_labelTitle->setText(tr("当前已是最新版本"));
        break;
    case UPGRADE_DOWNLOAD_FAILED:
        m_labelTitle->setText(tr("下载失败，请稍后再试"));
        break;
    case UPGRADE_TIMEOUT:
        m_labelTitle->setText(tr("检测超时，请稍后再试"));
        break;
    case UPGRADE_START_FAILED:
        m_labelTitle->setText(tr("升级失败，请稍后再试"));
        break;
    case UPGRADE_NEW_VERSION:
        m_labelTitle->setText(tr("检测到有新版本的%1").arg("Scenara Pro"));
        m_btnOk->setText(tr("立即更新"));
        m_btnCancel->setText(tr("稍后再说"));
        break;
    default:
        break;
    }
}

void CUpgradeDlg::OnInitUi()
{
    // The thread object is created and connected once, so a second call cannot deliver its signals
    // twice.
    if (m_pCheckThread == nullptr) {
        m_pCheckThread = new CCheckUpgradeThread(this);
        connect(m_pCheckThread, SIGNAL(SignalHasNewVersion(QString, QString)), this,
                SLOT(OnHasNewVersion(QString, QString)));
        connect(m_pCheckThread, SIGNAL(SignalNoNewVersion()), this, SLOT(OnNoNewVersion()));
    }
    if (!m_pCheckThread->isRunning()) {
        m_pCheckThread->start(QThread::InheritPriority);
    }
    // The limit counts from here, not from the opening of the dialog, so the initial delay does
    // not use it up.
    m_tTimer.start(UpgradeTimes().nCheckMs);
}

void CUpgradeDlg::OnHasNewVersion(QString strVer, QString strDownUrl)
{
    (void)strVer;
    // Kept as the base address for OnBtnOkClicked. The version argument is not used, because
    // CheckVersion reads the version from update.ini.
    m_strDownUrl = strDownUrl;
    m_pWaitDlg->Stop();
    // An inactive timer means the check has timed out or the dialog was closed, so the answer is
    // not shown.
    if (m_tTimer.isActive()) {
        m_tTimer.stop();
        CheckVersion();
    }
}

void CUpgradeDlg::OnDownloadDone()
{
    m_pWaitDlg->Stop();
    if (m_tTimer.isActive()) {
        m_tTimer.stop();
        CheckVersion();
    }
}

void CUpgradeDlg::OnNoNewVersion()
{
    // A check that answers after the time limit is not shown.
    if (m_nState != UPGRADE_CHECKING) {
        return;
    }
    m_pWaitDlg->Stop();
    m_tTimer.stop();
    SetState(UPGRADE_UP_TO_DATE);
}

void CUpgradeDlg::OnHttpError(int nCode)
{
    SCENARA_LOG(2, "nCode=%d\n", nCode);
    m_tTimer.stop();
    m_pWaitDlg->Stop();
    SetState(UPGRADE_CHECK_FAILED);
}

void CUpgradeDlg::OnDownloadProgress(qint64, qint64) {}

void CUpgradeDlg::OnTimerOut()
{
    m_tTimer.stop();
    m_pWaitDlg->Stop();
    // Cuts every connection from the downloaders to this dialog, the signature lambdas included,
    // so a transfer that ends later cannot replace the timeout state.
    for (CHttpDownloader *p : {m_pIniDownloader, m_pExeDownloader, m_pSigDownloader}) {
        disconnect(p, nullptr, this, nullptr);
    }
    SetState(UPGRADE_TIMEOUT);
}

// Compares the client's own version with the one in update.ini. The text "null" counts as no
// version and leads to the up-to-date state, as does a version that is not newer. The version
// label is filled before SetState, which makes it visible.
void CUpgradeDlg::CheckVersion()
{
    const QString strVer = UpdateIniValue(m_strLocalIni, "FILE_VER/FILE_VER");
    SCENARA_LOG(4, "cur version:%s, server version:%s\n", SCENARA_CLIENT_VERSION, strVer.toUtf8().constData());
    if (strVer != "null" && IsNewerVersion(SCENARA_CLIENT_VERSION, strVer)) {
        m_labelVer->setText(tr("版本号:%1").arg(strVer));
        LoadReleaseNote();
        SetState(UPGRADE_NEW_VERSION);
    } else {
        SetState(UPGRADE_UP_TO_DATE);
    }
    m_labelTitle->show();
    m_labelLogo->show();
}

void CUpgradeDlg::LoadReleaseNote()
{
    const QString strNote = UpdateIniValue(m_strLocalIni, "Log/Log_cn");
    m_textEditReleaseNote->setPlainText(tr("更新日志:\n%1").arg(strNote));
    m_textEditReleaseNote->setVisible(!strNote.isEmpty());
}

void CUpgradeDlg::OnBtnOkClicked()
{
    m_pWaitDlg->SetText(tr("正在下载升级包..."));
    m_pWaitDlg->Start();
    // The state and both flags are set before the downloads start, because OnExeDownloadDone tests
    // them. Clearing the flags keeps an earlier attempt from counting as half of this one.
    SetState(UPGRADE_DOWNLOADING);
    m_bExeDone = false;
    m_bSigDone = false;
    // A signature left from an earlier download must not be paired with the new installer.
    QFile::remove(m_strLocalSig);
    const QString strExeUrl = QString("%1/%2").arg(m_strDownUrl, kInstallerName);
    // The signature is requested only when the installer's download was accepted. The timer starts
    // after both, so if the second is refused, the end of the first finds it inactive and is
    // ignored.
    if (m_pExeDownloader->Download(strExeUrl, m_strLocalExe) &&
        m_pSigDownloader->Download(strExeUrl + ".sig", m_strLocalSig)) {
        m_tTimer.start(UpgradeTimes().nDownloadMs);
        return;
    }
    m_pWaitDlg->Stop();
    SetState(UPGRADE_DOWNLOAD_FAILED);
}

void CUpgradeDlg::OnExeDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // Without a known total there is no percentage, and the previous text stays.
    if (bytesTotal <= 0) {
        return;
    }
    const double dPercent = static_cast<double>(bytesReceived) / static_cast<double>(bytesTotal) * 100.0;
    // Only %1 is a placeholder, the second percent sign is printed: 50 of 200 bytes gives
    // "(25.00%)".
    m_pWaitDlg->SetText(tr("正在下载升级包...(%1%)").arg(QString::number(dPercent, 'f', 2)));
}

void CUpgradeDlg::OnExeHttpError(int nCode)
{
    SCENARA_LOG(2, "nCode=%d\n", nCode);
    // Stopping the timer also keeps a signature that arrives afterwards from going on to the
    // installer.
    m_tTimer.stop();
    m_pWaitDlg->Stop();
    SetState(UPGRADE_DOWNLOAD_FAILED);
}

// The meeting point of both downloads, called once for each file. The first call normally returns
// at the test below and the second one goes on.
void CUpgradeDlg::OnExeDownloadDone()
{
    if (sender() == m_pExeDownloader) {
        m_bExeDone = true;
    }
    // Both files are needed, and only while the download is still wanted.
    if (!m_bExeDone || !m_bSigDone || !m_tTimer.isActive() || m_nState != UPGRADE_DOWNLOADING) {
        return;
    }
    // Stopped before the event loop below, so no timeout can fire in it and a repeated call
    // returns early.
    m_tTimer.stop();
    m_pWaitDlg->SetText(tr("下载完成,即将启动安装程序..."));
    QElapsedTimer tShown;
    tShown.start();
    // Keeps the message on screen for at least a second while the window goes on repainting.
    while (tShown.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    // The order is essential: the short circuit lets StartInstaller run only after the signature
    // has verified. Either failure ends in the same state and leaves the client running.
    if (!VerifyInstallerSignature(m_strLocalExe, m_strLocalSig, UpgradePublicKeyPath()) || !StartInstaller()) {
        m_pWaitDlg->Stop();
        SetState(UPGRADE_START_FAILED);
        return;
    }
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SYSTEM_BACKGROUND, "true");
    QCoreApplication::exit(0);
}

bool CUpgradeDlg::StartInstaller()
{
    QFile tExe(m_strLocalExe);
    // This replaces the file's permissions, and the execute right is needed for the start. A
    // missing file fails here too.
    if (!tExe.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return false;
    }
    // Detached, so the installer outlives the client, which exits right after. The result tells
    // only that the process started, not that the installation succeeded.
    const bool bStarted = QProcess::startDetached(m_strLocalExe, {});
    SCENARA_LOG(2, "installer %s\n", bStarted ? "started" : "not started");
    return bStarted;
}

void CUpgradeDlg::OnBtnIgnoreClicked()
{
    // Stores the offered version, read again from update.ini, before the dialog closes.
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SYSTEM_IGNOREVER,
                                              UpdateIniValue(m_strLocalIni, "FILE_VER/FILE_VER"));
    m_tTimer.stop();
    reject();
}

void CUpgradeDlg::OnBtnCloseClicked()
{
    // With the timer stopped, a download that still completes does not start the installer.
    m_tTimer.stop();
    reject();
}
