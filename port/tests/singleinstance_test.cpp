#include <signal.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "testpaths.h"

namespace {

const int kLineWaitMs = 20000;

class CInstances : public ::testing::Test {
protected:
    ~CInstances() override
    {
        for (QProcess *pProc : m_vecProcs) {
            if (pProc->state() != QProcess::NotRunning) {
                pProc->kill();
                pProc->waitForFinished(kLineWaitMs);
            }
            delete pProc;
        }
    }

    QProcess *Start(const QString &strMode, const QStringList &lstExtra = {}, const QString &strExe = QString())
    {
        auto *pProc = new QProcess;
        m_vecProcs.push_back(pProc);
        pProc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pProc->start(strExe.isEmpty() ? PeerPath() : strExe, QStringList{m_dir.path(), strMode} + lstExtra);
        return pProc;
    }

    // The next word the peer says, or "" when it says nothing in time.
    static QString Next(QProcess *pProc)
    {
        while (!pProc->canReadLine()) {
            if (!pProc->waitForReadyRead(kLineWaitMs)) {
                return QString();
            }
        }
        return QString::fromUtf8(pProc->readLine()).trimmed();
    }

    static QString PeerPath() { return QString::fromStdString(BinaryPath("port/tests/instance_peer")); }

    QTemporaryDir m_dir;
    std::vector<QProcess *> m_vecProcs;
};

} // namespace

TEST_F(CInstances, SecondStartAsksTheFirstToRaiseAndLeavesItRunning)
{
    QProcess *pFirst = Start("hold");
    ASSERT_EQ(Next(pFirst), "ready");
    // Only this user may connect to the socket.
    struct stat tStat;
    ASSERT_EQ(stat(QFile::encodeName(m_dir.path() + "/ScenaraPro.sock").constData(), &tStat), 0);
    EXPECT_EQ(tStat.st_mode & 077, 0u);

    QProcess *pSecond = Start("raise");
    EXPECT_EQ(Next(pSecond), "asked");
    EXPECT_TRUE(pSecond->waitForFinished(kLineWaitMs));
    EXPECT_EQ(Next(pFirst), "raise");
    EXPECT_EQ(pFirst->state(), QProcess::Running);
}

TEST_F(CInstances, TakeOverAsksTheFirstToQuitAndGetsTheLock)
{
    QProcess *pFirst = Start("hold");
    ASSERT_EQ(Next(pFirst), "ready");
    QProcess *pSecond = Start("take");
    EXPECT_EQ(Next(pSecond), "took");
    EXPECT_EQ(Next(pFirst), "quit");
    ASSERT_TRUE(pFirst->waitForFinished(kLineWaitMs));
    EXPECT_EQ(pFirst->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pFirst->exitCode(), 0);
}

TEST_F(CInstances, InstanceThatWillNotQuitIsTerminatedByItsLockPid)
{
    QProcess *pFirst = Start("deaf");
    ASSERT_EQ(Next(pFirst), "ready");
    QProcess *pSecond = Start("take", {"300"});
    EXPECT_EQ(Next(pSecond), "took");
    ASSERT_TRUE(pFirst->waitForFinished(kLineWaitMs));
    EXPECT_EQ(pFirst->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(pFirst->exitCode(), SIGTERM);
}

TEST_F(CInstances, HolderRunningAnotherProgramIsNeverKilled)
{
    // Same lock name, other executable: not ours to end.
    const QString strOther = m_dir.path() + "/other_program";
    ASSERT_TRUE(QFile::copy(PeerPath(), strOther));
    QProcess *pFirst = Start("deaf", {}, strOther);
    ASSERT_EQ(Next(pFirst), "ready");
    QProcess *pSecond = Start("take", {"300"});
    EXPECT_EQ(Next(pSecond), "refused");
    EXPECT_TRUE(pSecond->waitForFinished(kLineWaitMs));
    EXPECT_EQ(pFirst->state(), QProcess::Running);
}

TEST_F(CInstances, CrashedInstanceDoesNotBlockTheNextStart)
{
    QProcess *pFirst = Start("hold");
    ASSERT_EQ(Next(pFirst), "ready");
    pFirst->kill();  // SIGKILL: lock file and socket stay behind
    ASSERT_TRUE(pFirst->waitForFinished(kLineWaitMs));
    ASSERT_TRUE(QFile::exists(m_dir.path() + "/ScenaraPro.lock"));
    QProcess *pNext = Start("hold");
    EXPECT_EQ(Next(pNext), "ready");
    QProcess *pThird = Start("raise");
    EXPECT_EQ(Next(pThird), "asked");
    EXPECT_EQ(Next(pNext), "raise");
}
