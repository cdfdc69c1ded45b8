// The shared port tables: private segments, removal with the last user, and
// tables left by dead processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "portshm.h"

namespace {
// Linux shows shared memory objects as files under /dev/shm, and the names already begin with a
// slash. The permission bits go to pnMode, which stays untouched when the segment is absent.
bool SegmentExists(const std::string &strName, mode_t *pnMode = nullptr)
{
    struct stat tStat;
    if (stat(("/dev/shm" + strName).c_str(), &tStat) != 0) {
        return false;
    }
    if (pnMode != nullptr) {
        *pnMode = tStat.st_mode & 0777;
    }
    return true;
}

// Tables of their own for each test, apart from a client's.
class PortShmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test runs apart, the test name the tests within one. A
        // forked child inherits the tag and so attaches to the same tables.
        CPortShm::SetNameTagForTest("test-" + std::to_string(getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        // Clears what a failed test left behind. The names depend on the tag, so this must come
        // before the tag is reset.
        shm_unlink(CPortShm::UsedTableName().c_str());
        shm_unlink(CPortShm::TimeTableName().c_str());
        CPortShm::SetNameTagForTest("");
    }

    // A child that attaches, marks port 60000 and then dies, by the given end.
    void ChildDiesAttached(bool bHoldingLock)
    {
        pid_t nPid = fork();
        ASSERT_GE(nPid, 0);
        if (nPid == 0) {
            CPortShm tShm;
            if (!tShm.Attach()) {
                // An exit with 2 or 3 is not an end by SIGKILL, so the parent's check below fails
                // and prints the status.
                _exit(2);
            }
            tShm.Lock();
            // Port n has its slot at index n - 1, so 65535 slots cover ports 1 to 65535.
            tShm.UsedTable()[60000 - 1] = 1;
            tShm.TimeTable()[60000 - 1] = 1234;
            if (!bHoldingLock) {
                tShm.Unlock();
            }
            // SIGKILL cannot be caught, so neither Detach nor a destructor runs and the marks stay
            // in the segment.
            raise(SIGKILL);  // killed while attached
            _exit(3);
        }
        int nStatus = 0;
        ASSERT_EQ(waitpid(nPid, &nStatus, 0), nPid);
        ASSERT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL) << nStatus;
        // Without this the callers might attach to a new table, and its zeros would prove nothing.
        ASSERT_TRUE(SegmentExists(CPortShm::UsedTableName()));
    }
};
}  // namespace

TEST_F(PortShmTest, PrivateSegmentsSharedUntilTheLastDetach)
{
    ASSERT_FALSE(SegmentExists(CPortShm::UsedTableName()));
    CPortShm tFirst;
    ASSERT_TRUE(tFirst.Attach());
    mode_t nMode = 0;
    ASSERT_TRUE(SegmentExists(CPortShm::UsedTableName(), &nMode));
    EXPECT_EQ(nMode, 0600u);
    ASSERT_TRUE(SegmentExists(CPortShm::TimeTableName(), &nMode));
    EXPECT_EQ(nMode, 0600u);
    struct stat tStat;
    ASSERT_EQ(stat(("/dev/shm" + CPortShm::TimeTableName()).c_str(), &tStat), 0);
    // One 4-byte time for each port, 262140 bytes in all; the slot of port 65535 is the last.
    EXPECT_EQ(tStat.st_size, 65535 * 4);
    EXPECT_NE(CPortShm::UsedTableName().find("/vexanor_portmanager." + std::to_string(geteuid())), std::string::npos);

    // A second object in the same process acts as another user of the tables.
    CPortShm tSecond;
    ASSERT_TRUE(tSecond.Attach());
    tFirst.Lock();
    tFirst.UsedTable()[65535 - 1] = 1;
    tFirst.TimeTable()[65535 - 1] = 0xFEEDu;
    tFirst.Unlock();
    EXPECT_EQ(tSecond.UsedTable()[65535 - 1], 1);
    EXPECT_EQ(tSecond.TimeTable()[65535 - 1], 0xFEEDu);

    // One of two users leaves: the segments and the mark must survive until the other detaches
    // too.
    tFirst.Detach();
    EXPECT_TRUE(SegmentExists(CPortShm::UsedTableName()));
    EXPECT_EQ(tSecond.UsedTable()[65535 - 1], 1);
    tSecond.Detach();
    EXPECT_FALSE(SegmentExists(CPortShm::UsedTableName()));
    EXPECT_FALSE(SegmentExists(CPortShm::TimeTableName()));

    // The next user starts from clean tables.
    CPortShm tThird;
    ASSERT_TRUE(tThird.Attach());
    // This slot was set to 1 above, so a zero shows that the old contents are gone.
    EXPECT_EQ(tThird.UsedTable()[65535 - 1], 0);
    EXPECT_EQ(tThird.TimeTable()[65535 - 1], 0u);
}

TEST_F(PortShmTest, TablesOfADeadProcessAreReset)
{
    ChildDiesAttached(false);
    CPortShm tShm;
    ASSERT_TRUE(tShm.Attach());
    EXPECT_EQ(tShm.UsedTable()[60000 - 1], 0);
    EXPECT_EQ(tShm.TimeTable()[60000 - 1], 0u);
    // The segments vanish with this detach, so the killed child no longer counts as a user.
    tShm.Detach();
    EXPECT_FALSE(SegmentExists(CPortShm::UsedTableName()));
}

// The child dies between Lock and Unlock; a lock that still honoured its dead owner would block
// this test for good.
TEST_F(PortShmTest, LockOfADeadHolderIsTakenOver)
{
    ChildDiesAttached(true);
    CPortShm tShm;
    ASSERT_TRUE(tShm.Attach());
    tShm.Lock();
    EXPECT_EQ(tShm.UsedTable()[60000 - 1], 0);
    tShm.Unlock();
}

// The counterpart of the reset: a new Attach must not wipe the tables while another user is alive.
TEST_F(PortShmTest, LiveUsersKeepTheirMarks)
{
    CPortShm tFirst;
    ASSERT_TRUE(tFirst.Attach());
    tFirst.Lock();
    tFirst.UsedTable()[60000 - 1] = 1;
    tFirst.Unlock();
    CPortShm tSecond;
    ASSERT_TRUE(tSecond.Attach());
    EXPECT_EQ(tSecond.UsedTable()[60000 - 1], 1);
}

TEST_F(PortShmTest, SegmentOpenToOthersIsNotTrusted)
{
    int nFd = shm_open(CPortShm::UsedTableName().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(nFd, 0);
    // The mode is set afterwards because shm_open applies the umask, which could strip the bits
    // for group and others.
    ASSERT_EQ(fchmod(nFd, 0666), 0);
    close(nFd);
    CPortShm tShm;
    // Attach has to refuse the segment that exists already, and must leave the object without
    // tables.
    EXPECT_FALSE(tShm.Attach());
    EXPECT_FALSE(tShm.IsAttached());
    EXPECT_EQ(tShm.UsedTable(), nullptr);
    tShm.Lock();  // harmless without tables
    tShm.Unlock();
}
