// Rotating log files on real files in a temporary directory; file times are
// set with touch so that the oldest and newest decisions are known.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fakewall.h"
#include "log/ulxxlogfile.h"
#include "logtap.h"

namespace {

// Each test gets a fresh temporary directory and a fixed wall clock, which makes the time part of
// new file names predictable.
class XLogFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array.
        char achTmpl[] = "/tmp/ulxlogfile.XXXXXX";
        ASSERT_NE(mkdtemp(achTmpl), nullptr);
        // The trailing slash lets the tests append file names directly.
        m_sDir = std::string(achTmpl) + "/";
        g_tWall = 1689321903;
        UlxOsSetWallSource(FakeWall, nullptr);
    }
    void TearDown() override
    {
        // The wall source is global, so it is reset here to keep the fixed time out of later
        // tests.
        UlxOsSetWallSource(nullptr, nullptr);
        Run("rm -rf '" + m_sDir + "'");
    }
    // A failed ASSERT here returns only from Run; the calling test is marked as failed but carries
    // on.
    static void Run(const std::string &s) { ASSERT_EQ(system(s.c_str()), 0) << s; }
    // A file with content and a modification time.
    void Make(const std::string &sName, const std::string &sText, const char *szWhen)
    {
        // The temporary stream is flushed and closed at the end of this statement. That must come
        // before touch, since a later write would replace the modification time.
        std::ofstream(m_sDir + sName) << sText;
        Run("touch -d '" + std::string(szWhen) + "' '" + m_sDir + sName + "'");
    }
    std::set<std::string> List()
    {
        std::set<std::string> t;
        // The -A option includes names starting with a dot, which the rotation test relies on for
        // its hidden file.
        std::string s = ShellOutput("ls -A '" + m_sDir + "'");
        std::istringstream in(s);
        for (std::string sLine; std::getline(in, sLine);) {
            t.insert(sLine);
        }
        return t;
    }
    // "log-" names the family as "log--<exe>".
    std::string Family() const { return std::string("log--") + UlxExeBaseName(); }
    // Builds the time part expected in a new file's name from the same g_tWall the fake clock
    // uses, in local time. tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::string TimePart() const
    {
        struct tm t;
        localtime_r(&g_tWall, &t);
        char ach[64];
        snprintf(ach, sizeof(ach), "-%04d-%02d-%02d-%02d-%02d-%02d-", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
        return ach;
    }
    std::string m_sDir;
};
}  // namespace

TEST_F(XLogFileTest, NamePatternAndParameters)
{
    CUlxXLogFile tFile;
    // These are the defaults that hold before SetParam is called.
    EXPECT_STREQ(tFile.Dir(), "./ulxlog/");
    EXPECT_EQ(std::string(tFile.Prefix()), std::string("ulxlog_-") + UlxExeBaseName());
    EXPECT_EQ(tFile.MaxSizeKB(), 1024u);
    EXPECT_EQ(tFile.MaxFiles(), 10u);
    EXPECT_STREQ(tFile.Suffix(), ".errlog");

    // The last two arguments are the size limit in KB and the maximum number of files.
    tFile.SetParam(ULX_LOGFILE_TYPE_RUN, "log-", m_sDir.c_str(), 1, 3);
    tFile.WriteLogFile("first\n");
    const std::string sName = Family() + TimePart() + "1.runlog";
    EXPECT_EQ(List(), std::set<std::string>{sName});
    EXPECT_EQ(ReadFile(m_sDir + sName), "first\n");
    EXPECT_EQ(tFile.CurPath(), m_sDir + sName);

    char achPath[ULX_LOGFILE_PATH_LEN];
    // The write above used rolling number 1, so with a maximum of 3 these calls yield 2, 3 and 1
    // again. The clock stands still, so only the number changes.
    tFile.MakeNewFileName(achPath);
    tFile.MakeNewFileName(achPath);
    tFile.MakeNewFileName(achPath);  // the rolling number wraps after the maximum
    EXPECT_EQ(std::string(achPath), m_sDir + Family() + TimePart() + "1.runlog");

    CUlxXLogFile tOther;
    // A type the class does not know falls back to the plain ".log" suffix.
    tOther.SetParam(7, "x", m_sDir.c_str(), 1, 3);
    EXPECT_STREQ(tOther.Suffix(), ".log");
}

TEST_F(XLogFileTest, DirectoryNormalisedAndCreatedLevelByLevel)
{
    CUlxXLogFile tFile;
    // Backslashes become slashes and a missing final slash is added; "d/" below already has one
    // and gets no second.
    tFile.SetParam(ULX_LOGFILE_TYPE_ERR, "n", "a\\b\\c", 1, 1);
    EXPECT_STREQ(tFile.Dir(), "a/b/c/");
    tFile.SetParam(ULX_LOGFILE_TYPE_ERR, "n", "d/", 1, 1);
    EXPECT_STREQ(tFile.Dir(), "d/");
    const std::string s199(199, 'z');
    tFile.SetParam(ULX_LOGFILE_TYPE_ERR, "n", s199.c_str(), 1, 1);
    // At this length the final slash takes the place of the last character: 199 in, 199 out, one
    // 'z' lost.
    EXPECT_EQ(std::string(tFile.Dir()), std::string(198, 'z') + "/");

    std::string sWin = m_sDir + "one\\two\\three";
    tFile.SetParam(ULX_LOGFILE_TYPE_ERR, "n", sWin.c_str(), 1, 1);
    EXPECT_EQ(std::string(tFile.Dir()), m_sDir + "one/two/three/");
    // None of the three levels exists yet, so MakeDir has to create each parent before its child.
    EXPECT_TRUE(tFile.MakeDir());
    struct stat st;
    EXPECT_EQ(stat((m_sDir + "one/two/three").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(tFile.MakeDir());  // already there

    // A level that is a file cannot become a directory.
    std::ofstream(m_sDir + "blocker") << "x";
    tFile.SetParam(ULX_LOGFILE_TYPE_ERR, "n", (m_sDir + "blocker/sub").c_str(), 1, 1);
    std::string sOut = StdoutOf([&] { EXPECT_FALSE(tFile.MakeDir()); });
    EXPECT_EQ(sOut, "make dir[" + m_sDir + "blocker/sub/] fail\n");
}

TEST_F(XLogFileTest, RotationKeepsTheLimitAndSparesOtherFiles)
{
    const std::string sFam = Family();
    Make(sFam + "-2020-01-01-00-00-00-1.runlog", "old\n", "2020-01-01 00:00:00");
    Make(sFam + "-2020-01-02-00-00-00-2.runlog", "mid\n", "2020-01-02 00:00:00");
    // 1024 bytes is exactly the 1 KB limit set below, which already counts as full.
    Make(sFam + "-2020-01-03-00-00-00-3.runlog", std::string(1024, 'f'), "2020-01-03 00:00:00");
    // Older than all, but not of the family: never counted or deleted.
    Make(sFam + "-2019-01-01-00-00-00-1.errlog", "e\n", "2019-01-01 00:00:00");
    Make(sFam + "-2019-01-01-00-00-00-1.runlog.bak", "b\n", "2019-01-01 00:00:00");
    Make("other-2019-01-01-00-00-00-1.runlog", "o\n", "2019-01-01 00:00:00");
    Make("." + sFam + "-hidden.runlog", "h\n", "2019-01-01 00:00:00");

    CUlxXLogFile tFile;
    tFile.SetParam(ULX_LOGFILE_TYPE_RUN, "log-", m_sDir.c_str(), 1, 3);
    // Only the three ".runlog" files of the family count; a different suffix, an extra ending,
    // another prefix or a leading dot each exclude a file.
    EXPECT_EQ(tFile.GetFileNum(), 3u);
    char achPath[ULX_LOGFILE_PATH_LEN];
    tFile.GetEarlyFile(achPath);
    EXPECT_EQ(std::string(achPath), m_sDir + sFam + "-2020-01-01-00-00-00-1.runlog");
    tFile.GetLatestFile(achPath);
    EXPECT_EQ(std::string(achPath), m_sDir + sFam + "-2020-01-03-00-00-00-3.runlog");

    // The newest file is full (1 KB): the oldest goes and a new one starts.
    tFile.WriteLogFile("new\n");
    // The new file gets number 1 although number 3 is on disk: numbering starts afresh with each
    // object.
    const std::string sNew = sFam + TimePart() + "1.runlog";
    std::set<std::string> tExpect = {sFam + "-2020-01-02-00-00-00-2.runlog",
                                     sFam + "-2020-01-03-00-00-00-3.runlog",
                                     sNew,
                                     sFam + "-2019-01-01-00-00-00-1.errlog",
                                     sFam + "-2019-01-01-00-00-00-1.runlog.bak",
                                     "other-2019-01-01-00-00-00-1.runlog",
                                     "." + sFam + "-hidden.runlog"};
    EXPECT_EQ(List(), tExpect);
    EXPECT_EQ(ReadFile(m_sDir + sNew), "new\n");
    // Three files, less the oldest, plus the new one, is again the maximum of three.
    EXPECT_EQ(tFile.GetFileNum(), 3u);
}

// A file that cannot be deleted still counts as removed, so rotation ends.
TEST_F(XLogFileTest, UndeletableOldestFileCountsAsRemoved)
{
    const std::string sFam = Family();
    const std::string sLocked = sFam + "-2020-01-01-00-00-00-1.runlog";
    Make(sLocked, "a\n", "2020-01-01 00:00:00");
    Make(sFam + "-2020-01-02-00-00-00-2.runlog", "b\n", "2020-01-02 00:00:00");
    Make(sFam + "-2020-01-03-00-00-00-3.runlog", std::string(1024, 'f'), "2020-01-03 00:00:00");
    if (!Immutable(m_sDir + sLocked, true)) {
        GTEST_SKIP() << "files cannot be made undeletable here";
    }
    CUlxXLogFile tFile;
    tFile.SetParam(ULX_LOGFILE_TYPE_RUN, "log-", m_sDir.c_str(), 1, 3);
    std::string sOut = StdoutOf([&] { tFile.WriteLogFile("new\n"); });
    // The lock is lifted before the checks, so that TearDown can delete the directory whatever
    // their result.
    Immutable(m_sDir + sLocked, false);
    EXPECT_EQ(sOut, "remove file[" + m_sDir + sLocked + "] fail\n");
    // All three old files remain beside the new one. The total exceeds the maximum of 3, because
    // the failed removal was counted as done.
    EXPECT_EQ(List().size(), 4u);  // nothing else was deleted for it
}

TEST_F(XLogFileTest, RestartContinuesTheNewestFile)
{
    const std::string sFam = Family();
    Make(sFam + "-2020-01-01-00-00-00-1.errlog", "a\n", "2020-01-01 00:00:00");
    // The newest file carries the middle number, so choosing by the highest rolling number would
    // pick the wrong one.
    Make(sFam + "-2020-01-05-00-00-00-2.errlog", "b\n", "2020-01-05 00:00:00");
    Make(sFam + "-2020-01-03-00-00-00-3.errlog", "c\n", "2020-01-03 00:00:00");
    CUlxXLogFile tFile;
    tFile.SetParam(ULX_LOGFILE_TYPE_ERR, "log-", m_sDir.c_str(), 1, 3);
    tFile.WriteLogFile("more\n");
    EXPECT_EQ(ReadFile(m_sDir + sFam + "-2020-01-05-00-00-00-2.errlog"), "b\nmore\n");
    // The size includes what was there before the restart: 2 bytes of "b\n" plus 5 of "more\n".
    EXPECT_EQ(tFile.CurSize(), 7u);
    EXPECT_EQ(List().size(), 3u);
}

TEST_F(XLogFileTest, FileDeletedFromOutsideIsRecreated)
{
    CUlxXLogFile tFile;
    tFile.SetParam(ULX_LOGFILE_TYPE_RUN, "log-", m_sDir.c_str(), 1, 3);
    tFile.WriteLogFile("one\n");
    std::string sPath = tFile.CurPath();
    // The file vanishes behind the object's back, while its path and size are still remembered
    // from the first write.
    ASSERT_EQ(unlink(sPath.c_str()), 0);
    tFile.WriteLogFile("two\n");
    EXPECT_EQ(std::string(tFile.CurPath()), sPath);
    EXPECT_EQ(ReadFile(sPath), "two\n");
    // The size restarts with the recreated file: 4 bytes, not the 8 written in total.
    EXPECT_EQ(tFile.CurSize(), 4u);
}

TEST_F(XLogFileTest, SizeTestedBeforeTheWriteAndClose)
{
    CUlxXLogFile tFile;
    tFile.SetParam(ULX_LOGFILE_TYPE_RUN, "log-", m_sDir.c_str(), 1, 2);
    const std::string s1000(1000, 'x');
    tFile.WriteLogFile(s1000.c_str());
    // Before this write the size is 1000, below 1024, so there is no rotation yet and the file
    // grows to 2000.
    tFile.WriteLogFile(s1000.c_str());  // goes over the limit: still written
    EXPECT_EQ(tFile.CurSize(), 2000u);
    EXPECT_EQ(List().size(), 1u);
    // One second later the next file gets a different time part in its name.
    g_tWall += 1;
    tFile.WriteLogFile("next\n");
    EXPECT_EQ(List().size(), 2u);
    // 2000 is past the limit, so this write opened a second file holding only the 5 bytes of
    // "next\n".
    EXPECT_EQ(tFile.CurSize(), 5u);

    tFile.Close();
    EXPECT_STREQ(tFile.Dir(), "");
    EXPECT_STREQ(tFile.CurPath(), "");
    // Close empties the directory, so a later write drops its text and only prints a message;
    // SetParam would have to supply a directory again.
    EXPECT_EQ(StdoutOf([&] { tFile.WriteLogFile("lost\n"); }), "ULX: WriteLogFile log dir is null\n");
}
