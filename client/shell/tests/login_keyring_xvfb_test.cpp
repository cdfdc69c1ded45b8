// The remembered login with a real keyring: gnome-keyring's secret service,
// unlocked with a test password, on the test's private session bus. The
// entry is checked independently with secret-tool.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "clienttestenv.h"
#include "datamgr.h"
#include "loginenv.h"
#include "logindlg.h"
#include "pwdkeyring.h"
#include "recsim_suite.h"

namespace {

// Logs in through the real dialog with auto-login ticked and follows where the password goes: into
// the secret service and not into the ini file. The suite starts the login environment, the
// recorder and a keyring daemon, then polls the bus until the daemon's service has a name there.
// The ini file is reset before each case but the keyring is not, so each case removes the entry it
// made. The second case leaves the dialog out and calls CPwdKeyring directly.
class LoginKeyringTest : public CRecSimSuite<> {
protected:
    static void SetUpTestSuite()
    {
        StartLoginEnv();
        StartRecorder();
        s_pHome = new QTemporaryDir;
        s_pKeyring = new QProcess;
        // Read after StartLoginEnv, so the daemon inherits the environment as it stands by then.
        QProcessEnvironment tEnv = QProcessEnvironment::systemEnvironment();
        // The three directories point into a temporary home, so the daemon keeps its keyring files
        // there and away from those of the user running the test.
        tEnv.insert("XDG_DATA_HOME", s_pHome->path() + "/data");
        tEnv.insert("XDG_RUNTIME_DIR", s_pHome->path());
        tEnv.insert("HOME", s_pHome->path());
        s_pKeyring->setProcessEnvironment(tEnv);
        // In the foreground the daemon stays this process's child, so terminate() reaches it
        // later. With --unlock it reads the password from standard input.
        s_pKeyring->start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        s_pKeyring->waitForStarted(10000);
        s_pKeyring->write("keyring-test-password");
        // The end of input marks the end of the password; without it the daemon would go on
        // waiting.
        s_pKeyring->closeWriteChannel();
        // Ready once the secret service's name is on the bus.
        QElapsedTimer tTimer;
        tTimer.start();
        // Gives up after 20 seconds with s_bKeyring still false, and SetUp then fails each case
        // with a clear message.
        while (tTimer.elapsed() < 20000) {
            QString strOut;
            // The question goes to the bus itself, so asking does not start a secret service by
            // activation.
            RunCommand("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                       "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null",
                       &strOut);
            if (strOut.contains("boolean true")) {
                s_bKeyring = true;
                break;
            }
            QTest::qWait(100);
        }
    }
    static void TearDownTestSuite()
    {
        s_pKeyring->terminate();
        // The daemon should have ended before its home directory is deleted below.
        s_pKeyring->waitForFinished(5000);
        delete s_pKeyring;
        delete s_pHome;
        StopRecorder();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the case's body from running.
        ASSERT_TRUE(s_bKeyring) << "the keyring daemon did not come up";
        ASSERT_TRUE(RecorderReady());
        for (const char *szKey : {"ip", "port", "user", "pwd"}) {
            IniSet("Login", szKey, "");
        }
        IniSet("Login", "autologin", "false");
        IniSet("System", "hidesearchdev", "true");
    }

    static QString Port() { return QString::number(s_pRec->Port()); }
    // secret-tool's view of the client's entries.
    static QString SecretSearch()
    {
        QString strOut;
        // Both output streams are kept, because the checks look for the attributes as well as the
        // secret, whichever stream carries them.
        RunCommand("secret-tool search --all server ScenaraPro 2>&1", &strOut);
        return strOut;
    }

    static inline QTemporaryDir *s_pHome = nullptr;
    static inline QProcess *s_pKeyring = nullptr;
    static inline bool s_bKeyring = false;
};

// Follows one entry through its life: stored by a ticked login, read by a new dialog, removed by
// an unticked login.
TEST_F(LoginKeyringTest, CheckedAutoLoginKeepsThePasswordInTheKeyringOnly)
{
    const QString strKey = "127.0.0.1:" + Port() + "/admin";
    {
        // This dialog is destroyed before the next is built, so what the second one shows must
        // come from the ini file and the keyring.
        CLoginDlg tDlg;
        tDlg.show();
        FillLogin(tDlg, "127.0.0.1", Port().toLatin1().constData(), "admin", "Demo@1234");
        tDlg.findChild<QCheckBox *>("m_checkAutoLogin")->setChecked(true);
        EXPECT_TRUE(ClickLogin(tDlg).isEmpty());
        EXPECT_EQ(QDialog::Accepted, tDlg.result());
        NET_Logout(CDataMgr::GetInstance()->GetLoginHandle());
    }
    EXPECT_EQ("127.0.0.1", IniGet("Login", "ip"));
    EXPECT_EQ(Port(), IniGet("Login", "port"));
    EXPECT_EQ("admin", IniGet("Login", "user"));
    EXPECT_EQ("true", IniGet("Login", "autologin"));
    // The key is empty although the login was remembered; the secret itself is looked for in the
    // keyring below.
    EXPECT_EQ("", IniGet("Login", "pwd"));
    const QString strFound = SecretSearch();
    EXPECT_TRUE(strFound.contains("attribute.user = " + strKey)) << strFound.toStdString();
    EXPECT_TRUE(strFound.contains("secret = Demo@1234")) << strFound.toStdString();

    // A new dialog fills all four fields and tells its owner.
    {
        CLoginDlg tDlg;
        tDlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tDlg));
        EXPECT_EQ("127.0.0.1", FieldText(tDlg, "m_editIP"));
        EXPECT_EQ(Port(), FieldText(tDlg, "m_editPort"));
        EXPECT_EQ("admin", FieldText(tDlg, "m_editUser"));
        EXPECT_EQ("Demo@1234", FieldText(tDlg, "m_editPwd"));
        EXPECT_TRUE(tDlg.IsPwdRemembered());
        EXPECT_FALSE(tDlg.findChild<QLabel *>("m_labelKeyringNote")->isVisible());

        // Unchecked, the next login forgets the values and the entry.
        tDlg.findChild<QCheckBox *>("m_checkAutoLogin")->setChecked(false);
        // Nothing is typed here, so the login succeeds with the password the dialog read from the
        // keyring.
        EXPECT_TRUE(ClickLogin(tDlg).isEmpty());
        NET_Logout(CDataMgr::GetInstance()->GetLoginHandle());
    }
    for (const char *szKey : {"ip", "port", "user", "pwd"}) {
        EXPECT_EQ("", IniGet("Login", szKey)) << szKey;
    }
    EXPECT_EQ("false", IniGet("Login", "autologin"));
    // Looks for this login's key instead of expecting an empty answer, so other entries would not
    // matter.
    EXPECT_FALSE(SecretSearch().contains(strKey)) << SecretSearch().toStdString();
}

TEST_F(LoginKeyringTest, KeyringCallsRoundTripAnyPassword)
{
    // The address brings colons of its own and the user name an accent, so neither may upset the
    // key.
    const QString strKey = CPwdKeyring::EntryKey("fe80::1", "443", "opérateur");
    const QString strPwd = QString::fromUtf8("pässwörd ∆ 12");
    ASSERT_EQ(KEYRING_OK, CPwdKeyring::Write(strKey, strPwd));
    QString strRead;
    EXPECT_EQ(KEYRING_OK, CPwdKeyring::Read(strKey, strRead));
    EXPECT_EQ(strPwd, strRead);
    EXPECT_EQ(KEYRING_OK, CPwdKeyring::Remove(strKey));
    EXPECT_EQ(KEYRING_NOT_FOUND, CPwdKeyring::Read(strKey, strRead));
    // strRead still held the password from the read before, so this shows that a failed read
    // empties it.
    EXPECT_EQ("", strRead);
    // Removing an entry that is already gone counts as success, so callers need not look first.
    EXPECT_EQ(KEYRING_OK, CPwdKeyring::Remove(strKey));
}

}  // namespace
