// The older log revision built into the player engine's copy: its levels and
// registry, screen and file choice, drop margin, commands and rotation that
// passes over a file it cannot delete.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "fakewall.h"
#include "core/ulxinit.h"
#include "log/ulxlogeng.h"
#include "logtap.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxcore.h"

namespace {

// Checks the log engine as it behaves when UlxInit is given 2520 and a module name, where levels,
// line layout and drop margin differ from those in the LogEngTest cases. The fixture fixes the
// wall clock and makes a private directory but leaves the start to each test, as one captures the
// start-up output and the rotation test needs no platform at all. Expected lines are put together
// from the time text built here, which reads g_tWall and so must be called after SetUp has set it.
// Text() or UlxLogWaitIdle comes before files and counters are compared, because the log task does
// the writing.
std::string TimePart()
{
    struct tm t;
    localtime_r(&g_tWall, &t);
    char ach[64];
    snprintf(ach, sizeof(ach), "[%04d-%02d-%02d %02d:%02d:%02d]", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    return ach;
}

class RendixLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        g_tWall = 1689321903;
        UlxOsSetWallSource(FakeWall, nullptr);
        char achTmpl[] = "/tmp/ulxrendix.XXXXXX";
        ASSERT_NE(mkdtemp(achTmpl), nullptr);
        // The trailing slash lets the tests append file names directly and compare the start of
        // the log paths.
        m_sDir = std::string(achTmpl) + "/";
    }
    void TearDown() override
    {
        // Comes before the directory is deleted, so that the log files are no longer in use. It
        // also runs when the test never started the platform, or has already quit it as
        // CommandAnswers does.
        UlxQuit();
        UlxOsSetWallSource(nullptr, nullptr);
        EXPECT_EQ(system(("rm -rf '" + m_sDir + "'").c_str()), 0);
    }
    // Start-up's own lines are queued too (this revision's UlxLog has no
    // start check): let them pass before a test looks at the outputs.
    static void Start()
    {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(UlxInit(FALSE, 2520, "DEROVIZUVR_DLL", 512, 1024));
        ASSERT_TRUE(UlxLogWaitIdle(5000));
    }
    void StartWithFiles()
    {
        Start();
        ASSERT_TRUE(UlxOpenLogFile(m_sDir.c_str(), nullptr, 1024, 3));
    }
    static CUlxLog &Log() { return UlxLogObj(); }
    std::string m_sDir;
};
}  // namespace

TEST_F(RendixLogTest, LevelsAndRegistryAtStart)
{
    std::string sOut = StdoutOf([this] { StartWithFiles(); });
    EXPECT_NE(sOut.find("[UlxInit]init log module success\n"), std::string::npos) << sOut;
    // Names are compared letter by letter, odd spellings included. Numbers above 9 give the text
    // "null", not a null pointer.
    EXPECT_STREQ(UlxLogLevelName(0), "NOlOG");
    EXPECT_STREQ(UlxLogLevelName(3), "CRITICAL");
    EXPECT_STREQ(UlxLogLevelName(8), "TRIVAL_VALL");
    EXPECT_STREQ(UlxLogLevelName(9), "ALL");
    EXPECT_STREQ(UlxLogLevelName(10), "null");
    EXPECT_STREQ(UlxLogModNameByNum(2), "ULXPROT");
    EXPECT_EQ(UlxLogModuleLevel(2), 3);
    // A module number that was never registered reports level 8 instead of an error.
    EXPECT_EQ(UlxLogModuleLevel(200), 8);  // no entry
    EXPECT_EQ(g_tUlxLogSet.byGlobalScrnLevel, 20);
    EXPECT_EQ(g_tUlxLogSet.byGlobalFileLevel, 20);
    EXPECT_EQ(g_tUlxLogSet.byRunLogLevel, 5);
    EXPECT_EQ(g_tUlxLogSet.byPrefix, 0);
}

TEST_F(RendixLogTest, ScreenAndFilesOfModuleLines)
{
    StartWithFiles();
    CUlxScreenTap tTap;
    const std::string sTime = TimePart();
    UlxLogModuleByNum(nullptr, 0, 3, "critical %d\n", 3);  // run log only
    UlxLogModuleByNum(nullptr, 0, 1, "error\n");           // screen, error log and run log
    UlxLogModuleByNum(nullptr, 0, 6, "frequent\n");        // above the run-log level
    UlxLogModuleByNum(nullptr, 99, 8, "trivial\n");        // never to a file
    // Only the level 1 line gets to the screen. Reading the tap first also waits for the task, so
    // the file comparisons below see finished records.
    EXPECT_EQ(tTap.Text(), sTime + "[ULX-ERROR]error\n");
    EXPECT_EQ(ReadFile(Log().tRunLog.CurPath()), sTime + "[ULX-CRITICAL]critical 3\n" + sTime + "[ULX-ERROR]error\n");
    EXPECT_EQ(ReadFile(Log().tErrLog.CurPath()), sTime + "[ULX-ERROR]error\n");
    const std::string sRun = Log().tRunLog.CurPath();
    EXPECT_EQ(sRun.rfind(m_sDir + "log_-" + UlxExeBaseName() + "-", 0), 0u) << sRun;

    // Prefix and compile information change the layout.
    ulxsetlogprefix(1);
    ulxsetlogcompileinfo(1);
    tTap.Text();
    TUlxLogLocation tLoc = {"src/dir/file.cpp", 12, "Func"};
    UlxLogModuleByNum(&tLoc, 1, 1, "with info\n");
    char achTid[32];
    snprintf(achTid, sizeof(achTid), "[tid-%lu]: ", static_cast<unsigned long>(UlxOsCurrentThreadId()));
    // The line feed of the message moves behind the compile information, and the path is cut to
    // its last part with one backslash before it.
    EXPECT_EQ(tTap.Text(), sTime + "[ULXEXT-ERROR]" + achTid + "with info\\file.cpp(12) Func()\n");
    ulxsetlogprefix(0);
    ulxsetlogcompileinfo(0);

    // The switches: no run log, and no error log.
    ulxsetwrlog(0);
    ulxsetwelog(0);
    UlxLogModuleByNum(nullptr, 0, 1, "nowhere\n");
    // Waits for the line to pass through the task; without that, its absence from the files would
    // prove nothing.
    tTap.Text();
    EXPECT_EQ(ReadFile(Log().tRunLog.CurPath()).find("nowhere"), std::string::npos);
    EXPECT_EQ(ReadFile(Log().tErrLog.CurPath()).find("nowhere"), std::string::npos);
    // Back to 5, the run-log level that the engine starts with.
    ulxsetwrlog(5);
    ulxsetwelog(1);
    tTap.Text();

    // Closing the files stops the file records; the screen goes on.
    UlxCloseLogFile();
    EXPECT_EQ(Log().logFileOpen, 0u);
    EXPECT_STREQ(Log().tRunLog.Dir(), "");
    UlxLogModuleByNum(nullptr, 0, 1, "closed\n");
    EXPECT_EQ(tTap.Text(), sTime + "[ULX-ERROR]closed\n");
}

TEST_F(RendixLogTest, RegistryRenamesAndRefuses)
{
    StartWithFiles();
    CUlxScreenTap tTap;
    // Setting a number that is already registered succeeds here and replaces both name and level.
    EXPECT_EQ(ulxsetmodloglev(0, 5, "RENAMED"), TRUE);
    EXPECT_STREQ(UlxLogModNameByNum(0), "RENAMED");
    EXPECT_EQ(UlxLogModuleLevel(0), 5);
    // A null name means "keep the present one", so it works for number 1 but is refused for 77,
    // which has none to keep.
    EXPECT_EQ(ulxsetmodloglev(77, 2, nullptr), FALSE);
    EXPECT_STREQ(UlxLogModNameByNum(77), "null");
    EXPECT_EQ(ulxsetmodloglev(1, 4, nullptr), TRUE);  // level only
    EXPECT_STREQ(UlxLogModNameByNum(1), "ULXEXT");
    EXPECT_EQ(UlxLogModuleLevel(1), 4);
    const std::string s31(31, 'n');
    EXPECT_EQ(ulxsetmodloglev(78, 2, s31.c_str()), TRUE);
    // Names are cut to 30 characters: of the 31 given, the last is lost and the call still
    // succeeds.
    EXPECT_EQ(std::string(UlxLogModNameByNum(78)), s31.substr(0, 30));
    // The refusal is a level-1 line (screen); the rename a level-4 one (run log).
    std::string sScreen = tTap.Text();
    EXPECT_NE(sScreen.find("szModName is null but this log module[77] not set ever\n"), std::string::npos) << sScreen;
    EXPECT_NE(ReadFile(Log().tRunLog.CurPath()).find("Log Module[0-ULX] already set, module name changed as RENAMED\n"),
              std::string::npos);
}

TEST_F(RendixLogTest, CommandAnswers)
{
    Start();
    EXPECT_EQ(ScreenOf([] { ulxsetwelog(0); }), "\n--set ok, won't write error log\n");
    // Any value other than 0 switches the error log on; 7 stands for such a value here.
    EXPECT_EQ(ScreenOf([] { ulxsetwelog(7); }), "\n--set ok, will write error log\n");
    EXPECT_EQ(ScreenOf([] { ulxsetwrlog(4); }), "\n--set ok, write run log level 4-EVENT\n");
    EXPECT_EQ(ScreenOf([] { ulxsetlogtimelevel(0); }), "\n--set log print level as 0 ok\n");
    std::string sConf = ScreenOf([] { ulxshowlogconf(); });
    // Comparing from position 0 pins the start of the answer, including the rule of 80 dashes.
    EXPECT_EQ(sConf.rfind("\n" + std::string(80, '-') + "\nglobal log print level        : ERROR\n", 0), 0u)
        << sConf;
    EXPECT_NE(sConf.find("write run log level           : 4-EVENT\n"), std::string::npos);
    EXPECT_NE(sConf.find("  8 -- TRIVAL_VALL\n  9 -- ALL       \n"), std::string::npos) << sConf;
    std::string sShow = ScreenOf([] { UlxLogShow(); });
    EXPECT_EQ(sShow.rfind("------------------------\nmsgIncome=", 0), 0u) << sShow;
    // The older names only.
    EXPECT_NE(UlxCmdFind("ulx", "ulxsetloglevel"), nullptr);
    EXPECT_NE(UlxCmdFind("ulx", "ulxshowlogconf"), nullptr);
    EXPECT_EQ(UlxCmdFind("ulx", "ulxsetloglev"), nullptr);
    EXPECT_EQ(UlxCmdFind("ulx", "ulxsetglblogprintlev"), nullptr);
    // The level command acts before the platform is started as well.
    UlxQuit();
    // The second argument sets the file level and the third the screen level.
    ulxsetloglevel(0, 3, 4);
    EXPECT_EQ(g_tUlxLogSet.byGlobalFileLevel, 3);
    EXPECT_EQ(g_tUlxLogSet.byGlobalScrnLevel, 4);
}

TEST_F(RendixLogTest, PrintfOfSixThousandCharactersIsRefused)
{
    Start();
    CUlxScreenTap tTap;
    const u32 dwIn = Log().msgIncome;
    const std::string s6000(6000, 'x');
    EXPECT_EQ(StdoutOf([&] { UlxPrintf(TRUE, FALSE, "%s", s6000.c_str()); }), "UlxPrintf _vsnprintf fail, len=6000\n");
    EXPECT_EQ(Log().msgIncome, dwIn);
    // Dropping one character gives 5999, the longest text that passes. At 6000 the whole line is
    // refused, with a message on standard output and no truncated copy in the queue.
    UlxPrintf(TRUE, FALSE, "%s", s6000.substr(1).c_str());
    EXPECT_EQ(tTap.Text().size(), 5999u);
}

namespace {
// Holds the log task on its first screen text until released.
struct TGate {
    std::mutex tLock;
    std::condition_variable tCond;
    bool bHeld = false;
    bool bOpen = false;
};
void Hold(const char *, u32, void *pCtx)
{
    TGate *p = static_cast<TGate *>(pCtx);
    std::unique_lock<std::mutex> g(p->tLock);
    p->bHeld = true;
    p->tCond.notify_all();
    // The wait releases the mutex, so the test can see bHeld and later set bOpen. Once open, the
    // remaining lines pass without stopping.
    p->tCond.wait(g, [p] { return p->bOpen; });
}
}  // namespace

TEST_F(RendixLogTest, DropMarginLetsAtMost1998Wait)
{
    Start();
    TGate tGate;
    UlxLogSetScreenTap(Hold, &tGate, FALSE);
    UlxPrintf(TRUE, FALSE, "hold\n");
    {
        std::unique_lock<std::mutex> g(tGate.tLock);
        tGate.tCond.wait(g, [&] { return tGate.bHeld; });
    }
    const u32 dwIn0 = Log().msgIncome, dwDropped0 = Log().msgDropped;
    // "hold" has left the queue by now, so exactly these 1998 lines are waiting. The 1999th is
    // counted as dropped, where the LogEngTest engine would take 2037.
    for (int i = 0; i < 1998; i++) {
        UlxPrintf(TRUE, FALSE, "line\n");
    }
    EXPECT_EQ(Log().msgIncome, dwIn0 + 1998);
    EXPECT_EQ(Log().msgDropped, dwDropped0);
    UlxPrintf(TRUE, FALSE, "dropped\n");
    EXPECT_EQ(Log().msgIncome, dwIn0 + 1998);
    EXPECT_EQ(Log().msgDropped, dwDropped0 + 1);
    {
        // The scope ends the lock before the idle wait, since Hold needs the mutex to return from
        // its own wait.
        std::lock_guard<std::mutex> g(tGate.tLock);
        tGate.bOpen = true;
        tGate.tCond.notify_all();
    }
    EXPECT_TRUE(UlxLogWaitIdle(5000));
    // The tap points at tGate, a local, and must be gone before the test returns.
    UlxLogSetScreenTap(nullptr, nullptr, FALSE);
}

TEST_F(RendixLogTest, RotationPassesOverAFileItCannotDelete)
{
    const std::string sFam = std::string("log_-") + UlxExeBaseName();
    auto Make = [&](const std::string &sName, size_t nSize, const char *szWhen) {
        FILE *p = fopen((m_sDir + sName).c_str(), "w");
        ASSERT_NE(p, nullptr);
        fputs(std::string(nSize, 'x').c_str(), p);
        // Closed before touch runs, because flushing the buffered text later would replace the
        // modification time just set.
        fclose(p);
        ASSERT_EQ(system(("touch -d '" + std::string(szWhen) + "' '" + m_sDir + sName + "'").c_str()), 0);
    };
    const std::string sLocked = sFam + "-2020-01-01-00-00-00-1.runlog";
    Make(sLocked, 4, "2020-01-01 00:00:00");
    Make(sFam + "-2020-01-02-00-00-00-2.runlog", 4, "2020-01-02 00:00:00");
    // At 1024 bytes the newest file is full for the size limit of 1 given to SetParam, so the next
    // write has to open a new file and make room among the three allowed.
    Make(sFam + "-2020-01-03-00-00-00-3.runlog", 1024, "2020-01-03 00:00:00");
    if (!Immutable(m_sDir + sLocked, true)) {
        GTEST_SKIP() << "files cannot be made undeletable here";
    }
    CUlxXLogFile tFile;
    tFile.SetParam(ULX_LOGFILE_TYPE_RUN, "log_", m_sDir.c_str(), 1, 3);
    std::string sOut = StdoutOf([&] { tFile.WriteLogFile("new\n"); });
    // Cleared before any check, so that TearDown can delete the directory whatever the outcome.
    Immutable(m_sDir + sLocked, false);
    EXPECT_EQ(sOut, "remove file[" + m_sDir + sLocked + "] fail\n");
    std::string sList = ShellOutput("ls '" + m_sDir + "'");
    EXPECT_NE(sList.find(sLocked), std::string::npos);
    EXPECT_EQ(sList.find("-2020-01-02-"), std::string::npos) << sList;
    EXPECT_NE(sList.find("-2020-01-03-"), std::string::npos);
    // The locked file, the third one and the new one remain. The second was deleted in place of
    // the oldest, so the limit of 3 still holds.
    EXPECT_EQ(tFile.GetFileNum(), 3u);
}
