// The port manager across processes, its threads and its exhaustion; the
// port search against real sockets runs in a namespace (lan_netns_test).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "clienttestenv.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "portmanager.h"
#include "portshm.h"
#include "ulx/debuglog.h"
#include "ulx/ulxlogtap.h"

namespace {
// Runs the port manager with several real processes, with no free window left, and with its
// background threads stopping. The fixture gives each test its own tag, which names the shared
// tables; peer processes get the same tag as an argument and so work on the same tables. They wait
// for each other through lines on their pipes, and once all have ended the tables must be gone
// from shared memory.
bool SegmentExists(const std::string &strName)
{
    // Linux shows POSIX shared memory as files in this folder. No separator is added, so the name
    // must begin with a slash.
    struct stat tStat;
    return stat(("/dev/shm" + strName).c_str(), &tStat) == 0;
}

class PortManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strTag = "test-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CPortShm::SetNameTagForTest(m_strTag);
    }
    void TearDown() override { CPortShm::SetNameTagForTest(""); }

    // Kept so that a test can pass it on to its child processes.
    std::string m_strTag;
};
}  // namespace

TEST_F(PortManagerTest, ProcessesStartedTogetherNeverShareABlock)
{
    EnsureQtApp();
    const QString strPeer = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).dir().filePath("portmanager_peer");
    const int nPeers = 3, nBlocks = 12;
    std::vector<std::unique_ptr<QProcess>> vecPeers;
    for (int i = 0; i < nPeers; i++) {
        vecPeers.emplace_back(new QProcess);
        vecPeers.back()->start(strPeer, {QString::fromStdString(m_strTag), QString::number(nBlocks)});
    }
    // All attached before any takes a block.
    for (auto &p : vecPeers) {
        // A peer says "ready" only after attaching. Waiting for all of them first makes them
        // compete for blocks and keeps the tables in use throughout.
        ASSERT_TRUE(p->waitForReadyRead(20000)) << qPrintable(p->errorString());
        ASSERT_EQ(p->readLine().trimmed(), "ready");
    }
    for (auto &p : vecPeers) {
        // The peers read one line and ignore what it says.
        p->write("go\n");
        p->closeWriteChannel();
    }
    std::set<int> setBlocks;
    int nTotal = 0;
    for (auto &p : vecPeers) {
        ASSERT_TRUE(p->waitForFinished(60000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        for (const QByteArray &byteLine : p->readAllStandardOutput().split('\n')) {
            // The output ends in a newline, so the split leaves an empty last piece.
            if (!byteLine.isEmpty()) {
                int nPort = byteLine.toInt();
                EXPECT_EQ((nPort - 60000) % 100, 0) << nPort;
                setBlocks.insert(nPort);
                nTotal++;
            }
        }
    }
    // 3 peers with 12 blocks each make 36. If two got the same block, the set would be smaller
    // than the total.
    EXPECT_EQ(nTotal, nPeers * nBlocks);
    EXPECT_EQ(static_cast<int>(setBlocks.size()), nTotal);  // blocks 100 apart: no two overlap
    // This process has attached no manager itself, so the last peer to stop must have removed both
    // tables.
    EXPECT_FALSE(SegmentExists(CPortShm::UsedTableName()));
    EXPECT_FALSE(SegmentExists(CPortShm::TimeTableName()));
}

TEST_F(PortManagerTest, NoWindowLeftGivesTheStartPortAndLogs)
{
    DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
    // Set up before the manager runs, so that its messages are caught.
    CUlxScreenTap tTap;
    CPortManager tManager([] { return 5000000u; });
    tManager.Init(0);
    uint16_t wPort = 0;
    EXPECT_FALSE(tManager.FindFreePorts(&wPort, 65532, 4, false));  // would end past 65535
    // With nothing free the start port is returned all the same, even twice in a row. The caller
    // sees no error; the log is the only trace.
    EXPECT_EQ(tManager.GetFreePort4(65532), 65532);
    EXPECT_EQ(tManager.GetFreePort4(65532), 65532);
    EXPECT_EQ(tManager.GetFreePort(65535), 65535);
    std::string strLog = tTap.Text();
    EXPECT_NE(strLog.find("no 4 free ports from 65532, handing out 65532"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("no free port from 65535, handing out 65535"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find("[CPortManager::GetFreePort4][L:"), std::string::npos) << strLog;
}

TEST_F(PortManagerTest, ThreadsStopAtOnceRealTime)
{
    CPortManager tManager;
    tManager.Init(1);
    tManager.UpdatePortTime(61000, 1);  // something for both threads to handle
    // Taken after the set-up, so that only Stop is timed.
    auto tBegin = std::chrono::steady_clock::now();
    tManager.Stop();
    // The threads sleep 30 and 5 seconds between rounds; Stop does not wait them out.
    EXPECT_LT(std::chrono::steady_clock::now() - tBegin, std::chrono::seconds(2));
}
