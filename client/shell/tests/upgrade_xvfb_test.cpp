// The client's upgrade check against the demo recorder and download servers
// on 127.0.0.1, the upgrade dialog's states (screenshots kept), the signed
// installer started by a dialog in a child process, the user menu and the
// about dialog, all as real windows under Xvfb.
#include <string.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "aboutdlg.h"
#include "checkupgradethread.h"
#include "clientlogin.h"
#include "clienttestenv.h"
#include "clientversion.h"
#include "datamgr.h"
#include "httpdownloader.h"
#include "installersig.h"
#include "localcfg.h"
#include "loginenv.h"
#include "recsim_suite.h"
#include "testpaths.h"
#include "uicatchers.h"
#include "upgradedlg.h"
#include "upgradepeer.h"
#include "userinfobutton.h"

namespace {

QJsonObject Route(const QString &strFile, int nStatus = 200, const QString &strType = "application/octet-stream")
{
    return QJsonObject{{"file", strFile}, {"status", nStatus}, {"type", strType}};
}

QByteArray ReadFileBytes(const QString &strPath)
{
    QFile tFile(strPath);
    return tFile.open(QIODevice::ReadOnly) ? tFile.readAll() : QByteArray();
}

void WriteFileBytes(const QString &strPath, const QByteArray &byte)
{
    QFile tFile(strPath);
    tFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    tFile.write(byte);
}

TEST(UpgradeVersionTest, NewerOnlyWhenTheFirstDifferentNumberIsHigher)
{
    struct TCase {
        const char *szOther;
        bool bNewer;
    };
    const TCase atCases[] = {
        {"8.1.8.0", true},        {"8.1.6.999999", false}, {"8.1.7.842800", false}, {"9", true},
        {"8.1.7.842801", true},   {"8.2", true},           {"8", false},            {"", false},
        {"7.99.99.999999", false}, {"8.1.7.842799", false},
    };
    for (const TCase &t : atCases) {
        EXPECT_EQ(t.bNewer, IsNewerVersion(SCENARA_CLIENT_VERSION, t.szOther)) << t.szOther;
    }
}

// Runs one download to its end: 200 for success, else the error's status (0
// below HTTP), -1 when no signal came, -2 when it did not start.
int RunDownload(CHttpDownloader &tDown, const QString &strUrl, const QString &strFile)
{
    QSignalSpy tDone(&tDown, SIGNAL(SignalDownloadDone()));
    QSignalSpy tError(&tDown, SIGNAL(SignalHttpError(int)));
    if (!tDown.Download(strUrl, strFile)) {
        return -2;
    }
    for (int i = 0; i < 200 && tDone.isEmpty() && tError.isEmpty(); i++) {
        QTest::qWait(50);
    }
    if (!tDone.isEmpty()) {
        return 200;
    }
    return tError.isEmpty() ? -1 : tError.at(0).at(0).toInt();
}

// Qt sends a GET again when the peer's close is seen before its answer was
// read (the answer and the close of a length-less reply can come together),
// so one path asked twice in a row counts once.
QStringList WithoutResends(const QStringList &listRequests)
{
    QStringList listOnce;
    for (const QString &strPath : listRequests) {
        if (listOnce.isEmpty() || listOnce.last() != strPath) {
            listOnce << strPath;
        }
    }
    return listOnce;
}

class HttpDownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartLoginEnv(); }
};

TEST_F(HttpDownloaderTest, RedirectsTypesAndLengths)
{
    CUpgradePeer tPeer;
    ASSERT_TRUE(tPeer.IsUp());
    const QString strData = tPeer.PutFile("data.bin", QByteArray(70000, 'x') + "end");
    const QString strPage = tPeer.PutFile("page.html", "<html>not a file</html>");
    tPeer.SetRoutes({{"/moved", QJsonObject{{"status", 302}, {"location", tPeer.BaseUrl() + "/data.bin"}}},
                     {"/moved-again", QJsonObject{{"status", 301}, {"location", "/moved"}}},
                     {"/data.bin", Route(strData)},
                     {"/page", Route(strPage, 200, "text/html")},
                     {"/nolength", QJsonObject{{"file", strData}, {"nolength", true}}},
                     {"/forbidden", Route(strData, 403)}});
    QTemporaryDir tOut;
    const QString strFile = tOut.path() + "/out";
    struct TCase {
        const char *szPath;
        int nResult;
        QByteArray byteWritten;
        QStringList listRequests;
    };
    const QByteArray byteData = ReadFileBytes(strData);
    const TCase atCases[] = {
        {"/data.bin", 200, byteData, {"/data.bin"}},
        {"/moved", 200, byteData, {"/moved", "/data.bin"}},
        {"/moved-again", 200, byteData, {"/moved-again", "/moved", "/data.bin"}},
        {"/page", 200, QByteArray(), {"/page"}},
        {"/nolength", 200, QByteArray(), {"/nolength"}},
        {"/forbidden", 403, QByteArray(), {"/forbidden"}},
        {"/missing", 404, QByteArray(), {"/missing"}},
    };
    for (const TCase &t : atCases) {
        SCOPED_TRACE(t.szPath);
        const int nBefore = tPeer.Requests().size();
        WriteFileBytes(strFile, "old content");
        CHttpDownloader tDown;
        EXPECT_EQ(t.nResult, RunDownload(tDown, tPeer.BaseUrl() + t.szPath, strFile));
        EXPECT_EQ(t.byteWritten.size(), ReadFileBytes(strFile).size());
        EXPECT_TRUE(ReadFileBytes(strFile) == t.byteWritten);
        EXPECT_EQ(t.listRequests, WithoutResends(tPeer.Requests().mid(nBefore)));
    }
    // A file that cannot be written refuses the download at once.
    CHttpDownloader tDown;
    EXPECT_FALSE(tDown.Download(tPeer.BaseUrl() + "/data.bin", tOut.path() + "/no/such/dir/out"));
}

TEST_F(HttpDownloaderTest, TlsTrustsOnlyKnownAuthorities)
{
    // The certificate of the trusted test CA (the SDK's trust setting names it).
    CUpgradePeer tTrusted(LoginCertDir() + "/server.pem", LoginCertDir() + "/server.key");
    // A self-signed certificate that nobody trusts.
    QTemporaryDir tDir;
    ASSERT_EQ(0, RunCommand(QString("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                                    "-addext subjectAltName=IP:127.0.0.1 -keyout '%1/k.pem' -out '%1/c.pem' "
                                    "2>/dev/null")
                                .arg(tDir.path())));
    CUpgradePeer tUntrusted(tDir.path() + "/c.pem", tDir.path() + "/k.pem");
    ASSERT_TRUE(tTrusted.IsUp());
    ASSERT_TRUE(tUntrusted.IsUp());
    for (CUpgradePeer *pPeer : {&tTrusted, &tUntrusted}) {
        pPeer->SetRoutes({{"/scenarapro_update.ini", Route(pPeer->PutFile("u.ini", UpdateIniGbk("8.1.8.0", "x")))}});
    }
    CHttpDownloader tDown;
    EXPECT_EQ(200, RunDownload(tDown, tTrusted.BaseUrl() + "/scenarapro_update.ini", tDir.path() + "/a.ini"));
    EXPECT_FALSE(ReadFileBytes(tDir.path() + "/a.ini").isEmpty());
    EXPECT_EQ(0, RunDownload(tDown, tUntrusted.BaseUrl() + "/scenarapro_update.ini", tDir.path() + "/b.ini"));
    EXPECT_TRUE(ReadFileBytes(tDir.path() + "/b.ini").isEmpty());
    EXPECT_TRUE(tUntrusted.Requests().isEmpty());
}

// The recorder advertises (or not) a package address; the makers' address
// is a second server.
class UpgradeCheckTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        StartLoginEnv();
        StartRecorder();
    }
    void SetUp() override
    {
        ASSERT_TRUE(RecorderReady());
        ASSERT_TRUE(m_tPackage.IsUp() && m_tMakers.IsUp());
        ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &m_dwHandle));
        SetMakersDownloadUrl(m_tMakers.BaseUrl() + "/client");
        UpgradeTimes() = TUpgradeTimes();
        QFile::remove(CCheckUpgradeThread::LocalIniPath());
    }
    void TearDown() override { NET_Logout(m_dwHandle); }

    void Advertise(bool bEnable, const QString &strUrl)
    {
        ASSERT_TRUE(s_pRec->SetState(
            {{"system", {{"plug", {{"support", true}, {"enable", bEnable}, {"url", strUrl.toStdString()}}}}}}));
    }
    // Runs the thread to its end: the new version's text and address, or "".
    QStringList RunCheck()
    {
        CCheckUpgradeThread tThread;
        QSignalSpy tNew(&tThread, SIGNAL(SignalHasNewVersion(QString, QString)));
        QSignalSpy tNone(&tThread, SIGNAL(SignalNoNewVersion()));
        tThread.start();
        // Beyond the thread's own 30 s limit, so a busy machine does not end the wait first.
        QElapsedTimer tWait;
        tWait.start();
        while (!tThread.isFinished() && tWait.elapsed() < 60000) {
            QTest::qWait(50);
        }
        EXPECT_TRUE(tThread.isFinished());
        QTest::qWait(50);
        if (!tNew.isEmpty()) {
            EXPECT_TRUE(tNone.isEmpty());
            return {tNew.at(0).at(0).toString(), tNew.at(0).at(1).toString()};
        }
        EXPECT_EQ(1, tNone.count());
        return {};
    }
    int RecorderIniRequests()
    {
        int n = 0;
        for (const auto &tReq : s_pRec->Requests()) {
            n += tReq.value("path", std::string()).find("scenarapro_update.ini") != std::string::npos;
        }
        return n;
    }

    CUpgradePeer m_tPackage;
    CUpgradePeer m_tMakers;
    uint32_t m_dwHandle = 0;
};

TEST_F(UpgradeCheckTest, AdvertisedPackageIsAskedFirst)
{
    m_tPackage.SetRoutes({{"/pkg/scenarapro_update.ini",
                           Route(m_tPackage.PutFile("u.ini", UpdateIniGbk("8.1.8.0", "修复若干问题")))}});
    Advertise(true, m_tPackage.BaseUrl() + "/pkg");
    EXPECT_EQ((QStringList{"8.1.8.0", m_tPackage.BaseUrl() + "/pkg"}), RunCheck());
    EXPECT_EQ(0, RecorderIniRequests());
    EXPECT_TRUE(m_tMakers.Requests().isEmpty());
}

TEST_F(UpgradeCheckTest, MissingPackageFallsBackToTheRecorderButNeverToTheMakers)
{
    m_tMakers.SetRoutes({{"/client/scenarapro_update.ini",
                          Route(m_tMakers.PutFile("u.ini", UpdateIniGbk("9.0.0.0", "")))}});
    Advertise(true, m_tPackage.BaseUrl() + "/pkg");
    EXPECT_TRUE(RunCheck().isEmpty());
    EXPECT_EQ(QStringList{"/pkg/scenarapro_update.ini"}, m_tPackage.Requests());
    EXPECT_EQ(1, RecorderIniRequests());
    EXPECT_TRUE(m_tMakers.Requests().isEmpty());
}

TEST_F(UpgradeCheckTest, WithoutPackageTheRecorderThenTheMakers)
{
    m_tMakers.SetRoutes({{"/client/scenarapro_update.ini",
                          Route(m_tMakers.PutFile("u.ini", UpdateIniGbk("8.1.7.842800", "")))}});
    Advertise(false, m_tPackage.BaseUrl() + "/pkg");
    EXPECT_TRUE(RunCheck().isEmpty());  // the same version is not newer
    EXPECT_EQ(1, RecorderIniRequests());
    EXPECT_EQ(QStringList{"/client/scenarapro_update.ini"}, m_tMakers.Requests());
    EXPECT_TRUE(m_tPackage.Requests().isEmpty());

    m_tMakers.SetRoutes({{"/client/scenarapro_update.ini",
                          Route(m_tMakers.PutFile("u.ini", UpdateIniGbk("8.1.8.0", "")))}});
    EXPECT_EQ((QStringList{"8.1.8.0", m_tMakers.BaseUrl() + "/client"}), RunCheck());
}

TEST_F(UpgradeCheckTest, TheSearchEndsAtItsTimeLimit)
{
    UpgradeTimes().nThreadMs = 500;
    m_tPackage.SetRoutes({{"/pkg/scenarapro_update.ini",
                           QJsonObject{{"file", m_tPackage.PutFile("u.ini", UpdateIniGbk("9.0.0.0", ""))},
                                       {"delay", 5}}}});
    Advertise(true, m_tPackage.BaseUrl() + "/pkg");
    EXPECT_TRUE(RunCheck().isEmpty());
}

bool WaitState(CUpgradeDlg &tDlg, int nState)
{
    for (int i = 0; i < 400 && tDlg.State() != nState; i++) {
        QTest::qWait(25);
    }
    return tDlg.State() == nState;
}

void Shot(CUpgradeDlg &tDlg, const char *szName)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    KeepShot(&tDlg, szName);
}

QString Title(CUpgradeDlg &tDlg)
{
    return tDlg.findChild<QLabel *>("m_labelTitle")->text();
}

TEST_F(UpgradeCheckTest, TheSearchEndsAfterThirtySecondsRealTime)
{
    m_tPackage.SetRoutes({{"/pkg/scenarapro_update.ini",
                           QJsonObject{{"file", m_tPackage.PutFile("u.ini", UpdateIniGbk("9.0.0.0", ""))},
                                       {"delay", 90}}}});
    Advertise(true, m_tPackage.BaseUrl() + "/pkg");
    QElapsedTimer tTimer;
    tTimer.start();
    EXPECT_TRUE(RunCheck().isEmpty());
    EXPECT_GE(tTimer.elapsed(), 29500);
    EXPECT_LT(tTimer.elapsed(), 60000);
}

TEST_F(UpgradeCheckTest, MenuCheckAsksFirstNamingTheAddress)
{
    struct TCase {
        bool bAdvertised;
        QString strShown;
    };
    const TCase atCases[] = {
        {true, m_tPackage.BaseUrl() + "/pkg"},
        {false, m_tMakers.BaseUrl() + "/client"},
    };
    for (const TCase &t : atCases) {
        SCOPED_TRACE(t.bAdvertised);
        Advertise(t.bAdvertised, m_tPackage.BaseUrl() + "/pkg");
        CUserInfoButton tButton;
        QStringList listBoxes;
        CModalAnswerer tAnswer([&](QWidget *pBox) {
            for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
                if (pLabel->wordWrap()) {
                    listBoxes.append(pLabel->text());
                }
            }
            static_cast<QDialog *>(pBox)->done(0x10000);  // No
        });
        tButton.OnMenuCheckUpdateClicked();
        // One question, and no check after a No.
        EXPECT_EQ(QStringList{QString("此操作会向(%1)检测版本更新，是否继续？").arg(t.strShown)}, listBoxes);
        EXPECT_TRUE(m_tPackage.Requests().isEmpty());
        EXPECT_TRUE(m_tMakers.Requests().isEmpty());
    }
}

// The dialog in its states; each kept as a screenshot.
class UpgradeDlgTest : public UpgradeCheckTest {
protected:
    void Prepare(const QString &strVer)
    {
        WriteFileBytes(CCheckUpgradeThread::LocalIniPath(), UpdateIniGbk(strVer, "1. 修复录像回放问题\n"));
    }
};

TEST_F(UpgradeDlgTest, AutoModeOffersTheNewVersionAndIgnoreRemembersIt)
{
    Prepare("8.1.8.0");
    CUpgradeDlg tDlg(nullptr, true, m_tPackage.BaseUrl());
    tDlg.show();
    ASSERT_TRUE(WaitState(tDlg, UPGRADE_NEW_VERSION));
    EXPECT_EQ("检测到有新版本的Scenara Pro", Title(tDlg));
    EXPECT_EQ("版本号:8.1.8.0", tDlg.findChild<QLabel *>("m_labelVer")->text());
    EXPECT_TRUE(tDlg.findChild<QTextEdit *>("m_textEditReleaseNote")->toPlainText().startsWith("更新日志:\n1."));
    EXPECT_TRUE(tDlg.findChild<QPushButton *>("m_btnIgnore")->isVisible());
    EXPECT_EQ("立即更新", tDlg.findChild<QPushButton *>("m_btnOk")->text());
    EXPECT_EQ("稍后再说", tDlg.findChild<QPushButton *>("m_btnCancel")->text());
    Shot(tDlg, "upgrade-state7-new-version.png");
    QTest::mouseClick(tDlg.findChild<QPushButton *>("m_btnIgnore"), Qt::LeftButton);
    EXPECT_EQ(QDialog::Rejected, tDlg.result());
    EXPECT_EQ("8.1.8.0", IniGet("System", "ignorever"));
}

TEST_F(UpgradeDlgTest, UpToDateDownloadFailedAndTimeout)
{
    Prepare("8.1.7.842800");
    {
        CUpgradeDlg tDlg(nullptr, true, m_tPackage.BaseUrl());
        tDlg.show();
        ASSERT_TRUE(WaitState(tDlg, UPGRADE_UP_TO_DATE));
        EXPECT_EQ("当前已是最新版本", Title(tDlg));
        EXPECT_FALSE(tDlg.findChild<QPushButton *>("m_btnOk")->isVisible());
        EXPECT_EQ("确认", tDlg.findChild<QPushButton *>("m_btnCancel")->text());
        Shot(tDlg, "upgrade-state1-up-to-date.png");
    }
    Prepare("8.1.8.0");
    {
        // The installer is not there.
        CUpgradeDlg tDlg(nullptr, true, m_tPackage.BaseUrl() + "/pkg");
        tDlg.show();
        ASSERT_TRUE(WaitState(tDlg, UPGRADE_NEW_VERSION));
        QTest::mouseClick(tDlg.findChild<QPushButton *>("m_btnOk"), Qt::LeftButton);
        ASSERT_TRUE(WaitState(tDlg, UPGRADE_DOWNLOAD_FAILED));
        EXPECT_EQ("下载失败，请稍后再试", Title(tDlg));
        Shot(tDlg, "upgrade-state3-download-failed.png");
    }
    {
        // A manual check whose sources answer after the dialog gave up.
        UpgradeTimes().nInitDelayMs = 10;
        UpgradeTimes().nCheckMs = 300;
        m_tPackage.SetRoutes({{"/slow/scenarapro_update.ini",
                               QJsonObject{{"file", m_tPackage.PutFile("u.ini", UpdateIniGbk("9.0.0.0", ""))},
                                           {"delay", 2}}}});
        Advertise(true, m_tPackage.BaseUrl() + "/slow");
        CUpgradeDlg tDlg(nullptr, false, QString());
        tDlg.show();
        EXPECT_EQ(UPGRADE_CHECKING, tDlg.State());
        ASSERT_TRUE(WaitState(tDlg, UPGRADE_TIMEOUT));
        EXPECT_EQ("检测超时，请稍后再试", Title(tDlg));
        Shot(tDlg, "upgrade-state5-timeout.png");
        // The late answer changes nothing.
        QTest::qWait(2500);
        EXPECT_EQ(UPGRADE_TIMEOUT, tDlg.State());
    }
}

// The installer, its signature and the keys: a script that leaves a marker.
class InstallerTest : public UpgradeCheckTest {
protected:
    void SetUp() override
    {
        UpgradeCheckTest::SetUp();
        const QString strDir = m_tKeys.path();
        ASSERT_EQ(0, RunCommand(QString("openssl genpkey -algorithm ed25519 -out '%1/key.pem' && "
                                        "openssl pkey -in '%1/key.pem' -pubout -out '%1/pub.pem' && "
                                        "openssl genpkey -algorithm ed25519 -out '%1/other.pem'")
                                    .arg(strDir)));
        m_strMarker = strDir + "/installer-ran";
        m_strInstaller = m_tPackage.PutFile("ScenaraProSetup.exe",
                                            QString("#!/bin/sh\ntouch '%1'\n").arg(m_strMarker).toUtf8());
        IniSet("Upgrade", "pubkey", strDir + "/pub.pem");
        IniSet("System", "background", "false");
        WriteFileBytes(CCheckUpgradeThread::LocalIniPath(), UpdateIniGbk("8.1.8.0", ""));
    }
    void TearDown() override
    {
        IniSet("Upgrade", "pubkey", "");
        UpgradeCheckTest::TearDown();
    }
    // Signs the installer as it stands with a key file into the served .sig.
    QString Sign(const QString &strKey)
    {
        const QString strSig = m_strInstaller + ".sig";
        EXPECT_EQ(0, RunCommand(QString("openssl pkeyutl -sign -rawin -inkey '%1' -in '%2' -out '%3'")
                                    .arg(strKey, m_strInstaller, strSig)));
        return strSig;
    }
    // The dialog in its own process: its exit status.
    int RunDialogProcess()
    {
        QProcess tApp;
        tApp.setProcessChannelMode(QProcess::ForwardedChannels);
        tApp.start(QString::fromStdString(BinaryPath("client/shell/tests/upgrade_install_app")),
                   {m_tPackage.BaseUrl()});
        EXPECT_TRUE(tApp.waitForFinished(90000));
        return tApp.exitStatus() == QProcess::NormalExit ? tApp.exitCode() : -1;
    }

    QTemporaryDir m_tKeys;
    QString m_strMarker;
    QString m_strInstaller;
};

TEST_F(InstallerTest, OnlyACorrectlySignedInstallerIsStarted)
{
    const QString strPub = m_tKeys.path() + "/pub.pem";
    struct TCase {
        const char *szWhat;
        std::function<void()> fnPrepare;
        bool bStarts;
    };
    const TCase atCases[] = {
        {"unsigned", [&] { QFile::remove(m_strInstaller + ".sig"); }, false},
        {"another key", [&] { Sign(m_tKeys.path() + "/other.pem"); }, false},
        {"tampered",
         [&] {
             Sign(m_tKeys.path() + "/key.pem");
             QFile tFile(m_strInstaller);
             tFile.open(QIODevice::Append);
             tFile.write("rm -rf \"$HOME\"\n");
         },
         false},
        {"signed", [&] { Sign(m_tKeys.path() + "/key.pem"); }, true},
    };
    for (const TCase &t : atCases) {
        SCOPED_TRACE(t.szWhat);
        m_tPackage.PutFile("ScenaraProSetup.exe", QString("#!/bin/sh\ntouch '%1'\n").arg(m_strMarker).toUtf8());
        t.fnPrepare();
        QJsonObject tRoutes{{"/ScenaraProSetup.exe", Route(m_strInstaller)}};
        if (QFile::exists(m_strInstaller + ".sig")) {
            tRoutes.insert("/ScenaraProSetup.exe.sig", Route(m_strInstaller + ".sig"));
        }
        m_tPackage.SetRoutes(tRoutes);
        // The outside tool's verdict agrees with the client's.
        const int nOpenssl =
            RunCommand(QString("openssl pkeyutl -verify -pubin -inkey '%1' -rawin -in '%2' -sigfile '%3' >/dev/null "
                               "2>&1")
                           .arg(strPub, m_strInstaller, m_strInstaller + ".sig"));
        EXPECT_EQ(t.bStarts, nOpenssl == 0);
        EXPECT_EQ(t.bStarts, VerifyInstallerSignature(m_strInstaller, m_strInstaller + ".sig", strPub));

        EXPECT_EQ(t.bStarts ? 0 : 100 + UPGRADE_START_FAILED, RunDialogProcess());
        for (int i = 0; i < 100 && t.bStarts && !QFile::exists(m_strMarker); i++) {
            QTest::qWait(50);
        }
        EXPECT_EQ(t.bStarts, QFile::exists(m_strMarker));
        EXPECT_EQ(t.bStarts ? "true" : "false", IniGet("System", "background"));
        QFile::remove(m_strMarker);
    }
    // The key in the resources is the default.
    IniSet("Upgrade", "pubkey", "");
    EXPECT_EQ(":/keys/keys/upgrade_pub.pem", UpgradePublicKeyPath());
    EXPECT_FALSE(ReadFileBytes(UpgradePublicKeyPath()).isEmpty());
}

TEST_F(InstallerTest, AnUnverifiedInstallerLeavesTheDialogInStateSix)
{
    Sign(m_tKeys.path() + "/other.pem");
    m_tPackage.SetRoutes({{"/ScenaraProSetup.exe", Route(m_strInstaller)},
                          {"/ScenaraProSetup.exe.sig", Route(m_strInstaller + ".sig")}});
    CUpgradeDlg tDlg(nullptr, true, m_tPackage.BaseUrl());
    tDlg.show();
    ASSERT_TRUE(WaitState(tDlg, UPGRADE_NEW_VERSION));
    QTest::mouseClick(tDlg.findChild<QPushButton *>("m_btnOk"), Qt::LeftButton);
    ASSERT_TRUE(WaitState(tDlg, UPGRADE_START_FAILED));
    EXPECT_EQ("升级失败，请稍后再试", tDlg.findChild<QLabel *>("m_labelTitle")->text());
    Shot(tDlg, "upgrade-state6-not-started.png");
    EXPECT_FALSE(QFile::exists(m_strMarker));
    EXPECT_EQ("false", IniGet("System", "background"));
}

class UserMenuTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        StartLoginEnv();
        StartRecorder();
    }
    void SetUp() override { ASSERT_TRUE(RecorderReady()); }
};

// The action texts of the menu that opens, after fnWhileOpen ran on it.
QStringList MenuTexts(CUserInfoButton &tButton, const std::function<void(QMenu *)> &fnWhileOpen)
{
    QStringList listTexts;
    QTimer::singleShot(300, [&]() {
        QMenu *pMenu = tButton.OpenMenu();
        if (pMenu == nullptr) {
            return;
        }
        for (QAction *pAction : pMenu->actions()) {
            listTexts.append(pAction->text());
        }
        fnWhileOpen(pMenu);
        if (tButton.OpenMenu() != nullptr) {
            tButton.OpenMenu()->close();
        }
    });
    tButton.OnBtnOperateClicked();
    return listTexts;
}

TEST_F(UserMenuTest, MenuEntriesAndAClickOnTheOpenMenuDoesNotReopenIt)
{
    uint32_t dwHandle = 0;
    ASSERT_EQ(0, ClientLogin(s_pRec->Port(), &dwHandle));
    QWidget tBar;
    tBar.setStyleSheet("background: #232740; color: #FFFFFF;");
    auto *pButton = new CUserInfoButton(&tBar);
    tBar.resize(400, 60);
    pButton->setGeometry(240, 5, 150, 46);
    tBar.move(300, 40);
    tBar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tBar));
    pButton->OnLoginFinish();
    EXPECT_EQ("admin", pButton->findChild<QLabel *>("m_labelUserName")->text());

    for (uint32_t bShow : {1u, 0u}) {
        SCOPED_TRACE(bShow);
        TNetNvrCap tCap = CDataMgr::GetInstance()->GetDevCap();
        tCap.bScenaraProShow = bShow;
        CDataMgr::GetInstance()->SetDevCap(&tCap);
        const QStringList listTexts = MenuTexts(*pButton, [&](QMenu *pMenu) {
            if (bShow) {
                QTest::qWait(200);
                RunCommand(QString("import -window root -crop 500x260+250+30 '%1'")
                               .arg(ArtefactPath("user-menu-open.png")));
                EXPECT_TRUE(pMenu->isVisible());
            }
        });
        EXPECT_EQ(bShow ? QStringList({"注销", "检查更新", "关于"}) : QStringList({"注销", "关于"}), listTexts);
        QTest::qWait(250);
    }

    // A real click on the user button while the menu is open closes it.
    QTimer::singleShot(300, [&]() {
        const QPoint tAt = pButton->mapToGlobal(pButton->rect().center());
        RunCommand(QString("xdotool mousemove %1 %2 click 1").arg(tAt.x()).arg(tAt.y()));
    });
    // A menu that came back would block here: close it after a while.
    int nReopened = 0;
    QTimer tGuard;
    QObject::connect(&tGuard, &QTimer::timeout, [&]() {
        if (QApplication::activePopupWidget() != nullptr) {
            nReopened++;
            QApplication::activePopupWidget()->close();
        }
    });
    pButton->OnBtnOperateClicked();
    tGuard.start(700);
    QTest::qWait(1500);
    tGuard.stop();
    EXPECT_EQ(0, nReopened);
    EXPECT_EQ(nullptr, pButton->OpenMenu());
    NET_Logout(dwHandle);
}

TEST_F(UserMenuTest, AboutDialogTextsAndLicenceFolder)
{
    CUrlCatcher tDesktop("file");
    CAboutDlg tDlg;
    tDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
    EXPECT_EQ("Scenara Pro 8.1.7.842800(2023-07-15)\n", tDlg.findChild<QLabel *>("m_labelNote")->text());
    EXPECT_EQ("开源软件许可证", tDlg.findChild<QLabel *>("m_labelOpenSrc")->text());
    KeepShot(&tDlg, "about-dialog.png");
    QTest::mouseClick(tDlg.findChild<QLabel *>("m_labelOpenSrc"), Qt::LeftButton);
    ASSERT_EQ(1, tDesktop.m_listUrls.size());
    EXPECT_EQ(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/Open Source Software Licenses/"),
              tDesktop.m_listUrls[0]);
    QTest::mouseClick(tDlg.findChild<QPushButton *>("m_btnOk"), Qt::LeftButton);
    EXPECT_FALSE(tDlg.isVisible());
}

}  // namespace
