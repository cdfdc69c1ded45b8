/*
 * Runs copies of a peer program that take or ask for one lock in a temporary folder, and checks
 * the words they print and how they end. Start launches a peer with a chosen display, Next waits
 * for its next word, and the fixture ends whatever still runs. Reading "ready" from the first peer
 * before starting the second sets the order of events, since by then the first holds the lock. The
 * last test checks the instance names alone, by changing this process's environment.
 */
#include <signal.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "singleinstance.h"
#include "testpaths.h"

namespace {

// An upper bound for a wait that goes wrong, not a delay: the waits return as soon as the event
// comes.
const int kLineWaitMs = 20000;

class CInstances : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT. The body finishes before the members are destroyed, so the
    // peers have been stopped by the time m_dir removes its folder.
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

    QProcess *Start(const QString &strMode, const QStringList &lstExtra = {}, const QString &strExe = QString(),
                    const QString &strDisplay = ":7")
    {
        auto *pProc = new QProcess;
        // Recorded before the start, so the destructor finds the process whatever happens next.
        m_vecProcs.push_back(pProc);
        // Standard output carries just the peer's words; its error output goes straight to the
        // test's own.
        pProc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment tEnv = QProcessEnvironment::systemEnvironment();
        // The display is used for the instance's name alone: the peer is a QCoreApplication and
        // needs no display server. ":7" gives ScenaraPro-x11-7.
        tEnv.insert("DISPLAY", strDisplay);
        tEnv.remove("WAYLAND_DISPLAY");
        pProc->setProcessEnvironment(tEnv);
        pProc->start(strExe.isEmpty() ? PeerPath() : strExe, QStringList{m_dir.path(), strMode} + lstExtra);
        return pProc;
    }

    // The next word the peer says, or "" when it says nothing in time.
    static QString Next(QProcess *pProc)
    {
        // Data may arrive without a full line, hence the loop. Lines already buffered are returned
        // even when the peer has ended.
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
    ASSERT_EQ(stat(QFile::encodeName(m_dir.path() + "/ScenaraPro-x11-7.sock").constData(), &tStat), 0);
    // 077 selects the bits of group and others; on Linux connecting needs write permission on the
    // socket file.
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
    // Without a third argument the peer waits up to 10000 ms, time for the first to leave its
    // event loop after it prints "quit".
    QProcess *pSecond = Start("take");
    EXPECT_EQ(Next(pSecond), "took");
    EXPECT_EQ(Next(pFirst), "quit");
    ASSERT_TRUE(pFirst->waitForFinished(kLineWaitMs));
    EXPECT_EQ(pFirst->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pFirst->exitCode(), 0);
}

TEST_F(CInstances, InstanceThatWillNotQuitIsTerminatedByItsLockPid)
{
    // "deaf" prints "quit" but keeps running, and it leaves SIGTERM at its default action.
    QProcess *pFirst = Start("deaf");
    ASSERT_EQ(Next(pFirst), "ready");
    // Waits just 300 ms for a quit that will not come, which keeps the test short.
    QProcess *pSecond = Start("take", {"300"});
    EXPECT_EQ(Next(pSecond), "took");
    ASSERT_TRUE(pFirst->waitForFinished(kLineWaitMs));
    EXPECT_EQ(pFirst->exitStatus(), QProcess::CrashExit);
    // After a crash exit on Unix, QProcess gives the signal's number as the exit code, so this
    // tells SIGTERM from SIGKILL.
    EXPECT_EQ(pFirst->exitCode(), SIGTERM);
}

TEST_F(CInstances, HolderRunningAnotherProgramIsNeverKilled)
{
    // Same lock name, other executable: not ours to end.
    const QString strOther = m_dir.path() + "/other_program";
    // QFile::copy also copies the permissions, so the copy can be run. It has the same code and
    // lock name, but another executable path.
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
    // Makes sure that the stale lock is really there, or the next start would prove nothing.
    ASSERT_TRUE(QFile::exists(m_dir.path() + "/ScenaraPro-x11-7.lock"));
    QProcess *pNext = Start("hold");
    EXPECT_EQ(Next(pNext), "ready");
    // An answer here shows that the new holder listens on the socket, despite the one the killed
    // peer left.
    QProcess *pThird = Start("raise");
    EXPECT_EQ(Next(pThird), "asked");
    EXPECT_EQ(Next(pNext), "raise");
}

TEST_F(CInstances, AnotherDisplayIsAnotherInstance)
{
    QProcess *pFirst = Start("hold");
    ASSERT_EQ(Next(pFirst), "ready");
    // The same display written with a screen number is still the first's.
    EXPECT_EQ(Next(Start("raise", {}, QString(), ":7.0")), "asked");
    EXPECT_EQ(Next(pFirst), "raise");
    // If ":8" led to the same name, this peer would find the lock held and exit with 3 without a
    // word, and Next would return "".
    QProcess *pOther = Start("hold", {}, QString(), ":8");
    EXPECT_EQ(Next(pOther), "ready");
    EXPECT_EQ(pFirst->state(), QProcess::Running);
}

TEST_F(CInstances, EndSignalsEndThroughTheEventLoopAndFreeTheLock)
{
    // The rounds share one folder and display, so each must free the lock before the next peer can
    // say "ready".
    for (int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
        QProcess *pProc = Start("hold");
        ASSERT_EQ(Next(pProc), "ready");
        ASSERT_EQ(kill(static_cast<pid_t>(pProc->processId()), nSignal), 0);
        // For SIGTERM this is "end 15". The word comes from the event loop, which then quits, so
        // the peer returns from main with 0.
        EXPECT_EQ(Next(pProc), QString("end %1").arg(nSignal));
        ASSERT_TRUE(pProc->waitForFinished(kLineWaitMs));
        EXPECT_EQ(pProc->exitStatus(), QProcess::NormalExit) << nSignal;
        EXPECT_EQ(pProc->exitCode(), 0);
        EXPECT_FALSE(QFile::exists(m_dir.path() + "/ScenaraPro-x11-7.lock")) << nSignal;
        EXPECT_FALSE(QFile::exists(m_dir.path() + "/ScenaraPro-x11-7.sock")) << nSignal;
    }
}

TEST(InstanceName, TaggedByTheDisplayWithoutItsScreen)
{
    // A null QByteArray means that the variable was unset, unlike an empty value, so both states
    // can be restored below.
    const QByteArray byteDisplay = qgetenv("DISPLAY");
    const QByteArray byteWayland = qgetenv("WAYLAND_DISPLAY");
    // DISPLAY wins over WAYLAND_DISPLAY when both are set. "localhost:10.0" loses its screen ".0",
    // and its colon becomes "_". In the path case the slashes and the colon become "_", but the
    // dot in "org.x" stays because it comes before the colon.
    const struct {
        const char *szDisplay;
        const char *szWayland;
        const char *szName;
    } atCases[] = {
        {":0", nullptr, "ScenaraPro-x11-0"},
        {":0.0", nullptr, "ScenaraPro-x11-0"},
        {":12.1", "wayland-0", "ScenaraPro-x11-12"},
        {"localhost:10.0", nullptr, "ScenaraPro-x11-localhost_10"},
        {"/tmp/launch-x/org.x:0", nullptr, "ScenaraPro-x11-_tmp_launch-x_org.x_0"},
        {nullptr, "wayland-1", "ScenaraPro-wl-wayland-1"},
        {nullptr, nullptr, "ScenaraPro"},
    };
    // A null pointer in a case means that the variable is unset.
    for (const auto &t : atCases) {
        t.szDisplay ? qputenv("DISPLAY", t.szDisplay) : qunsetenv("DISPLAY");
        t.szWayland ? qputenv("WAYLAND_DISPLAY", t.szWayland) : qunsetenv("WAYLAND_DISPLAY");
        EXPECT_EQ(InstanceNameForDisplay("ScenaraPro"), QString(t.szName)) << (t.szDisplay ? t.szDisplay : "-");
    }
    // The environment belongs to the whole process, and Start copies it for the peers, so it must
    // not keep the last case's values.
    byteDisplay.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", byteDisplay);
    byteWayland.isNull() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", byteWayland);
}
