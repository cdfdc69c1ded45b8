// The start-up's single-instance rule against a real first instance.
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "clienttestenv.h"
#include "custommsgbox.h"
#include "instancegate.h"
#include "localcfg.h"
#include "singleinstance.h"
#include "testpaths.h"
#include "uicatchers.h"

namespace {

// Runs the start-up check against a separate process that was started first on the same lock
// folder. The fixture waits for that process to say "ready" before a test makes its own
// CSingleInstance, so the order of the two is fixed. The background setting then selects the
// outcome, and the words the first process prints, "raise" or "quit", show what it was asked to
// do.
const int kPeerWaitMs = 20000;

class CGate : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureQtApp();
        m_first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_first.start(QString::fromStdString(BinaryPath("port/tests/instance_peer")), {m_lockDir.path(), "hold"});
        ASSERT_EQ(Said(), "ready");
    }
    void TearDown() override
    {
        // The raise test leaves the first process running, so it is ended here.
        if (m_first.state() != QProcess::NotRunning) {
            m_first.kill();
            m_first.waitForFinished(kPeerWaitMs);
        }
    }
    QString Said()
    {
        // Waits for a whole line, since output can arrive in pieces; silence or an early exit
        // gives an empty string.
        while (!m_first.canReadLine()) {
            if (!m_first.waitForReadyRead(kPeerWaitMs)) {
                return QString();
            }
        }
        return QString::fromUtf8(m_first.readLine()).trimmed();
    }

    // Members are destroyed in reverse order, so the process goes before its lock folder.
    CScopedDocuments m_docs;
    QTemporaryDir m_lockDir;
    QProcess m_first;
};

} // namespace

TEST_F(CGate, VisibleFirstInstanceIsRaisedAndTheUserTold)
{
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SYSTEM_BACKGROUND, "false");
    QStringList lstTexts;
    CModalAnswerer answerer([&](QWidget *pBox) {
        for (QLabel *pLabel : pBox->findChildren<QLabel *>()) {
            lstTexts << pLabel->text();
        }
        static_cast<CustomMsgBox *>(pBox)->OnBtnOkClicked();
    });
    CSingleInstance instance("ScenaraPro", m_lockDir.path());
    EXPECT_EQ(CheckOtherInstance(instance), MSGBOX_OK);
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_TRUE(lstTexts.contains("Scenara Pro正在运行,请勿重复开启!")) << lstTexts.join('|').toStdString();
    EXPECT_FALSE(instance.IsOwner());
    EXPECT_EQ(Said(), "raise");
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

TEST_F(CGate, HiddenFirstInstanceGivesWay)
{
    CLocalCfgDataMgr::GetInstance()->SetValue(LOCALCFG_SYSTEM_BACKGROUND, "true");
    // No box is expected; closing a stray one lets the count below fail instead of blocking the
    // test.
    CModalAnswerer answerer([](QWidget *pBox) { static_cast<QDialog *>(pBox)->reject(); });
    CSingleInstance instance("ScenaraPro", m_lockDir.path());
    EXPECT_EQ(CheckOtherInstance(instance), -1);
    EXPECT_EQ(answerer.Answered(), 0);
    EXPECT_TRUE(instance.IsOwner());
    EXPECT_EQ(Said(), "quit");
    ASSERT_TRUE(m_first.waitForFinished(kPeerWaitMs));
    EXPECT_EQ(m_first.exitStatus(), QProcess::NormalExit);
}
