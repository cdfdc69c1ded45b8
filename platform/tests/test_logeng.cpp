// The log engine on a started platform: the queue's drop rule and stop
// request, over-long lines, module-line layout, files and UlxLogShow.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakewall.h"
#include "core/ulxglobal.h"
#include "core/ulxinit.h"
#include "log/ulxlogeng.h"
#include "logtap.h"
#include "ulx/ulxcore.h"

namespace {
// Drives the log engine on a platform that is started and stopped around each test. A print call
// on the test thread queues a record, the log task delivers it to the screen tap, standard output,
// callback or files, and the tests compare those outputs with the log object's counters. Delivery
// is asynchronous, so a test waits with UlxLogWaitIdle or reads through the tap's Text() before it
// judges a result. The tests also rely on Text() handing out only what came since the previous
// call.
class LogEngTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        g_dwUlxTaskWaitMs = 2000;
        // A fatal failure here makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(UlxInit(FALSE, 2400, nullptr, 512, 1024));
    }
    void TearDown() override
    {
        UlxQuit();
        UlxOsSetWallSource(nullptr, nullptr);
    }
    static CUlxLog &Log() { return UlxLogObj(); }
};

// A screen that holds the log task on its first text until released.
class CBlockingScreen {
public:
    // Registered in the constructor body, when the mutex, condition and flags are already
    // initialised, because the log task may call OnText at once.
    CBlockingScreen() { UlxLogSetScreenTap(OnText, this, FALSE); }
    ~CBlockingScreen()
    {
        // Released first, so that a test leaving early does not keep the log task blocked in
        // OnText. m_bOpen stays true, and later texts pass without a stop.
        Release();
        UlxLogSetScreenTap(nullptr, nullptr, FALSE);
    }
    void WaitHeld()
    {
        std::unique_lock<std::mutex> g(m_tLock);
        // The predicate also covers a task that got there before this call. There is no time-out,
        // so a screen line must be queued first.
        m_tCond.wait(g, [this] { return m_bHeld; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> g(m_tLock);
        m_bOpen = true;
        m_tCond.notify_all();
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> g(m_tLock);
        return m_sText;
    }

private:
    static void OnText(const char *sz, u32 dwLen, void *pCtx)
    {
        CBlockingScreen *p = static_cast<CBlockingScreen *>(pCtx);
        std::unique_lock<std::mutex> g(p->m_tLock);
        p->m_sText.append(sz, dwLen);
        p->m_bHeld = true;
        p->m_tCond.notify_all();
        // Waiting gives up the mutex, which lets Text() and Release() in while the task is held.
        // The text is appended before that, so the held line is already visible.
        p->m_tCond.wait(g, [p] { return p->m_bOpen; });
    }
    std::mutex m_tLock;
    std::condition_variable m_tCond;
    bool m_bHeld = false;
    bool m_bOpen = false;
    std::string m_sText;
};


// Gives the id of the calling thread, so it must run on the thread that logged the line. Short ids
// are padded to six places: 1234 becomes "[  1234]", while seven digits simply widen the field.
std::string TidPart()
{
    char ach[32];
    snprintf(ach, sizeof(ach), "[%6lu]", static_cast<unsigned long>(UlxOsCurrentThreadId()));
    return ach;
}
}  // namespace

TEST_F(LogEngTest, DropRuleAtTheQueueDepthAndStopThroughAFullQueue)
{
    CBlockingScreen tScreen;
    UlxPrintf(TRUE, FALSE, "hold\n");
    tScreen.WaitHeld();  // the task sits on this line: everything after it waits
    // Taken while the task is held, so "hold" is already in the income count. It also counts as
    // processed by now, which means that nothing is waiting when the fill begins.
    const u32 dwIn0 = Log().msgIncome, dwDropped0 = Log().msgDropped;
    EXPECT_EQ(Log().msgProcessed.load(), dwIn0);

    // 2037 lines may wait for the held task, 11 short of the depth of 2048 that UlxLogShow
    // reports. The next one is refused and raises msgDropped instead of msgIncome.
    for (int i = 0; i < 2037; i++) {
        UlxPrintf(TRUE, FALSE, "line %d\n", i);
    }
    EXPECT_EQ(Log().msgIncome, dwIn0 + 2037);
    EXPECT_EQ(Log().msgDropped, dwDropped0);
    UlxPrintf(TRUE, FALSE, "one too many\n");
    EXPECT_EQ(Log().msgIncome, dwIn0 + 2037);
    EXPECT_EQ(Log().msgDropped, dwDropped0 + 1);

    // The stop request still gets in, and a line after it is dropped.
    UlxLogStop();
    EXPECT_EQ(Log().dwState, static_cast<u32>(ULX_LOG_STATE_STOPPING));
    UlxPrintf(TRUE, FALSE, "after stop\n");
    // 2037 lines plus one for the stop request, which is counted as income like a line. The text
    // after it adds nothing.
    EXPECT_EQ(Log().msgIncome, dwIn0 + 2038);
    // The task must be let go before the wait below: it has to deliver the waiting lines before it
    // reaches the stop request.
    tScreen.Release();
    ASSERT_TRUE(UlxLogWaitStopped(5000));
    std::string sShown = tScreen.Text();
    // Numbering starts at 0, so this is the last of the 2037 accepted lines. Finding it shows that
    // stopping drains the queue first.
    EXPECT_NE(sShown.find("line 2036\n"), std::string::npos);
    EXPECT_EQ(sShown.find("one too many"), std::string::npos);
    EXPECT_EQ(sShown.find("after stop"), std::string::npos);

    // Stopped: a line goes straight to the screen; the log starts again.
    {
        CUlxScreenTap tTap;
        UlxPrintf(TRUE, FALSE, "while stopped\n");
        EXPECT_EQ(tTap.Text(), "while stopped\n");
    }
    ASSERT_TRUE(UlxLogStart());
    CUlxScreenTap tTap;
    UlxPrintf(TRUE, FALSE, "running again\n");
    EXPECT_EQ(tTap.Text(), "running again\n");
}

TEST_F(LogEngTest, OverlongPrintfQueuesTheNoticeThenTheCut)
{
    CUlxScreenTap tTap;
    const std::string s7000(7000, 'a');
    std::string sStdout = StdoutOf([&] { UlxPrintf(TRUE, FALSE, "%s", s7000.c_str()); });
    EXPECT_EQ(sStdout, "Ulx: msg's length is over MAX_LOG_MSG_LEN in UlxPrintf().\n");
    // The notice comes as a line of its own, followed by the first 5999 of the 7000 characters.
    // The cut text gets no line feed.
    EXPECT_EQ(tTap.Text(),
              "Ulx: msg's length :7000 is over MAX_LOG_MSG_LEN in UlxPrintf().the msg was truncated\n" +
                  std::string(5999, 'a'));
    // UlxTrcPrintf drops it instead.
    sStdout = StdoutOf([&] { UlxTrcPrintf(TRUE, FALSE, "%s", s7000.c_str()); });
    EXPECT_EQ(sStdout, "Ulx: msg's length is over MAX_LOG_MSG_LEN in UlxTrcPrintf().\n");
    EXPECT_EQ(tTap.Text(), "");
    sStdout = StdoutOf([&] { UlxPrintf(TRUE, FALSE, "%s", ""); });
    // An empty result takes the same path as a formatting failure. Only the start is compared,
    // because the errno value that follows is not fixed.
    EXPECT_EQ(sStdout.rfind("Ulx: VSNPRINTF() failed in UlxPrintf().,errno :", 0), 0u) << sStdout;
}

TEST_F(LogEngTest, NothingQueuedWhenNoOutputWouldTakeTheLine)
{
    // An unchanged income count is the proof used throughout: a refused line is turned away before
    // the queue, not discarded later by the task.
    const u32 dwIn = Log().msgIncome;
    UlxPrintf(FALSE, TRUE, "no client\n");
    EXPECT_EQ(Log().msgIncome, dwIn);
    {
        CUlxScreenTap tClient(true);  // a client, but the files are not open
        UlxPrintf(FALSE, TRUE, "no files\n");
        EXPECT_EQ(Log().msgIncome, dwIn);
    }
    UlxTrcPrintf(FALSE, FALSE, "no flags\n");
    UlxLogText("text", 4, FALSE, FALSE);
    g_tUlxLogSet.byGlobalScrnLevel = 0;
    g_tUlxLogSet.byGlobalFileLevel = 0;
    UlxLog(1, "above both levels\n");
    // With both levels back at 11, the zero levels can no longer account for the refusal of the
    // module line below.
    g_tUlxLogSet.byGlobalScrnLevel = 11;
    g_tUlxLogSet.byGlobalFileLevel = 11;
    UlxLogModule("NOBODY", "f", "f.cpp", 1, 1, "not admitted\n");
    EXPECT_EQ(Log().msgIncome, dwIn);

    // With a client and open files the file flag stays and the run log gets it.
    char achDir[] = "/tmp/ulxlogeng.XXXXXX";
    // mkdtemp writes the final name into its argument, so the template has to be a writable array.
    ASSERT_NE(mkdtemp(achDir), nullptr);
    ASSERT_TRUE(UlxOpenLogFile(achDir, nullptr, 1024, 3));
    {
        CUlxScreenTap tClient(true);
        UlxPrintf(FALSE, TRUE, "to the run log\n");
        // Called for its wait, not its text: the record must have reached the file before ReadFile
        // looks, and the client stays connected until then.
        tClient.Text();
    }
    EXPECT_EQ(ReadFile(Log().tRunLog.CurPath()), "to the run log\n");
    std::string sCmd = std::string("rm -rf ") + achDir;
    EXPECT_EQ(system(sCmd.c_str()), 0);
}

TEST_F(LogEngTest, ModuleLineFormatOnScreenAndInTheRunLog)
{
    g_tWall = 1689321903;
    UlxOsSetWallSource(FakeWall, nullptr);
    struct tm t;
    // The expected time is built with the local time zone, so the test holds in any zone. tm_mon
    // counts from 0, so 6 prints as 07.
    localtime_r(&g_tWall, &t);
    char achTime[64];
    snprintf(achTime, sizeof(achTime), "[%04d-%02d-%02d %02d:%02d:%02d]", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);

    char achDir[] = "/tmp/ulxlogeng.XXXXXX";
    ASSERT_NE(mkdtemp(achDir), nullptr);
    std::string sDir = std::string(achDir) + "/a/b/c";  // three missing levels
    ASSERT_TRUE(UlxOpenLogFile(sDir.c_str(), nullptr, 1024, 3));
    UlxLogModuleByNum(nullptr, 0, 6, "started %d\n", 7);  // "ULX", file channel at 6
    UlxLogModuleByNum(nullptr, 0, 7, "too verbose\n");
    UlxLogModuleByNum(nullptr, 0, 3, "an error");
    ASSERT_TRUE(UlxLogWaitIdle(5000));
    // The line feed of the message is taken off, two spaces go on either side and one line feed
    // ends the line. The thread id is the caller's, although the log task does the writing.
    const std::string sLine6 = std::string(achTime) + "[  INFO][ULX]" + TidPart() + "  started 7  \n";
    const std::string sLine3 = std::string(achTime) + "[ ERROR][ULX]" + TidPart() + "  an error  \n";
    EXPECT_EQ(ReadFile(Log().tRunLog.CurPath()), sLine6 + sLine3);
    // Of the two lines that reach the run log, only the level 3 one is also copied to the error
    // log.
    EXPECT_EQ(ReadFile(Log().tErrLog.CurPath()), sLine3);
    const std::string sRunPath = Log().tRunLog.CurPath();
    EXPECT_EQ(sRunPath.rfind(sDir + "/log--" + UlxExeBaseName() + "-", 0), 0u) << sRunPath;
    EXPECT_EQ(sRunPath.substr(sRunPath.size() - 9), "-1.runlog");

    // Screen: exactly one line feed, with or without one in the message.
    UlxSetLogModConf(ULX_LOG_ALL_MODULE, 8, ULX_LOG_CHN_SCRN);
    CUlxScreenTap tTap;
    UlxLogModule("MOD", "Func", "dir/file.cpp", 42, 5, "with lf\n");
    UlxLogModule("MOD", "Func", "dir/file.cpp", 42, 5, "without lf");
    EXPECT_EQ(tTap.Text(), std::string(achTime) + "[NOTICE][MOD]" + TidPart() + "  with lf  \n" + achTime +
                               "[NOTICE][MOD]" + TidPart() + "  without lf  \n");
    // Compile information, no time, and the time with milliseconds.
    ulxsetlogcompileinfo(1);
    ulxsetlogtimelev(0);
    // Empties the tap, so that whatever the setters above put on the screen is not compared with
    // the next line.
    tTap.Text();
    UlxLogModule("MOD", "Func", "dir\\file.cpp", 42, 5, "info");
    EXPECT_EQ(tTap.Text(), "[NOTICE][MOD]" + TidPart() + "  info   file.cpp:42 Func()\n");
    ulxsetlogcompileinfo(0);
    ulxsetlogtimelev(255);
    tTap.Text();
    UlxLogModule("MOD", "Func", "f.cpp", 1, 5, "ms");
    std::string sMs = tTap.Text();
    // achTime has 21 characters. The first 20 must match, then the closing bracket gives way to
    // '-' at index 20, three digits follow and ']' stands at index 24. The digits themselves are
    // not compared.
    EXPECT_EQ(sMs.substr(0, strlen(achTime) - 1), std::string(achTime, strlen(achTime) - 1));
    EXPECT_EQ(sMs[strlen(achTime) - 1], '-');
    EXPECT_EQ(sMs[strlen(achTime) + 3], ']');
    ulxsetlogtimelev(1);

    // The configuration's own messages, as module "ulx" at level 3.
    UlxSetLogModConf(ULX_LOG_ALL_MODULE, 3, ULX_LOG_CHN_SCRN);
    tTap.Text();
    EXPECT_FALSE(UlxSetModuleLogLev(0, 6, "ULX"));
    // Number 9 has no name yet, so a null name is refused. Number 0 above is refused because it is
    // already registered.
    EXPECT_FALSE(UlxSetModuleLogLev(9, 6, nullptr));
    EXPECT_EQ(tTap.Text(), std::string(achTime) + "[ ERROR][ulx]" + TidPart() + "  Log Module[0] already set  \n" +
                               achTime + "[ ERROR][ulx]" + TidPart() + "  null szModName  \n");
    std::string sCmd = std::string("rm -rf ") + achDir;
    EXPECT_EQ(system(sCmd.c_str()), 0);
}

namespace {
// Filled by the callback without a lock, so it may be read only after UlxLogWaitIdle has returned.
std::string g_sCallback;
void OnEngineLine(const char *sz) { g_sCallback += sz; }
}  // namespace

TEST_F(LogEngTest, CallbackAndStandardOutputChannels)
{
    UlxSetLogModConf(ULX_LOG_ALL_MODULE, 4, ULX_LOG_CHN_CALLBACK | ULX_LOG_CHN_STDOUT);
    UlxSetLogModCallback(ULX_LOG_ALL_MODULE, OnEngineLine);
    ulxsetlogtimelev(0);
    std::string sOut = StdoutOf([] {
        UlxLogModule("CB", "f", "f.cpp", 1, 4, "both");
        UlxLogModule("CB", "f", "f.cpp", 1, 5, "neither");
        // The wait belongs inside the captured call: the log task writes to standard output, and a
        // line delivered after the capture ends would be missed.
        UlxLogWaitIdle(5000);
    });
    const std::string sLine = "[  WARN][CB]" + TidPart() + "  both  \n";
    EXPECT_EQ(sOut, sLine);
    EXPECT_EQ(g_sCallback, sLine);
    ulxsetlogtimelev(1);
}

TEST_F(LogEngTest, ShowTheLogState)
{
    CUlxScreenTap tTap;
    UlxLogShow();
    std::string s = tTap.Text();
    EXPECT_EQ(s.rfind("g_bUlxPrint2Socket :0\n------------------------\nmsgIncome=", 0), 0u) << s;
    EXPECT_NE(s.find(", maxMsgWaiting=2048, logFileOpen=0, scrnLogEnable=1, longMsgTrcEnable=0, "
                     "globalScrnLogLevel=11, globFileLogLevel=11, scrnLogNum["),
              std::string::npos)
        << s;
    EXPECT_EQ(s.substr(s.size() - 2), "\n\n");

    ASSERT_TRUE(UlxOpenLogFile("/tmp/ulxlogshow", "x", 10, 2));
    UlxLogShow();
    s = tTap.Text();
    // The directory is shown with a slash that the caller did not give. The pieces run together
    // without a separator, as in "maxFileNum=2runlog:", and the comparison expects exactly that.
    EXPECT_NE(s.find("logFileOpen=1, errlog: logFileDir=\"/tmp/ulxlogshow/\", maxFileSize=10, maxFileNum=2runlog: "
                     "logFileDir=\"/tmp/ulxlogshow/\", maxFileSize=10, maxFileNum=2scrnLogEnable=1"),
              std::string::npos)
        << s;
    EXPECT_EQ(system("rm -rf /tmp/ulxlogshow"), 0);
}

TEST_F(LogEngTest, PlainLinesFollowTheirLevelsAndTheScreenSwitch)
{
    CUlxScreenTap tTap;
    UlxLog(1, "level one\n");
    UlxLog(12, "level twelve\n");  // above the global screen and file levels
    // Without this wait, "level one" could still be queued when the screen is switched off, and
    // would then be hidden too.
    ASSERT_TRUE(UlxLogWaitIdle(5000));
    UlxStopScrnLog();
    UlxLog(1, "hidden\n");             // type 0 obeys the switch
    UlxPrintf(TRUE, FALSE, "shown\n");  // type 1 does not
    UlxTrcPrintf(TRUE, FALSE, "trace\n");
    UlxLogText("text\n", 5, TRUE, FALSE);
    ASSERT_TRUE(UlxLogWaitIdle(5000));  // the switch counts when the task delivers
    UlxResumeScrnLog();
    UlxTrcPrintf(TRUE, FALSE, "trace %d\n", 2);
    UlxLogText("text 2\n", 7, TRUE, FALSE);
    EXPECT_EQ(tTap.Text(), "level one\nshown\ntrace 2\ntext 2\n");
}

namespace {
// A screen that holds its first line until let go and is slow now and
// then after, so that producers outrun it and lines are shed.
struct TSlowScreen {
    std::mutex tLock;
    std::string sText;
    u32 dwLines = 0;
    std::atomic<bool> bGo{false};
    static void OnText(const char *sz, u32 dwLen, void *pCtx)
    {
        TSlowScreen *p = static_cast<TSlowScreen *>(pCtx);
        // The hold is bounded: 20000 sleeps of 1 ms are about 20 seconds, after which the task
        // goes on even if bGo was never set.
        for (int i = 0; i < 20000 && !p->bGo; i++) {
            UlxOsSleep(1);
        }
        std::lock_guard<std::mutex> g(p->tLock);
        p->sText.append(sz, dwLen);
        if (++p->dwLines % 300 == 0) {
            UlxOsSleep(1);
        }
    }
};
}  // namespace

// Producers outrunning the task: every line either arrives whole, in its
// producer's order, or is counted as dropped.
TEST_F(LogEngTest, ShedLinesAreCountedAndTheRestArriveWholeInOrder)
{
    TSlowScreen tScreen;
    // Earlier lines must be through before the tap is set and the counters are read, or they would
    // appear in the text and upset the sums.
    ASSERT_TRUE(UlxLogWaitIdle(5000));
    UlxLogSetScreenTap(TSlowScreen::OnText, &tScreen, FALSE);
    const u32 dwIn0 = Log().msgIncome, dwDropped0 = Log().msgDropped, dwShown0 = Log().scrnLogNum;
    const int kThreads = 4;
    const int kLines = 20000;
    std::vector<std::thread> vThreads;
    for (int t = 0; t < kThreads; t++) {
        vThreads.emplace_back([t, &tScreen] {
            for (int i = 0; i < kLines; i++) {
                UlxPrintf(TRUE, FALSE, "producer %d line %d: some text of a usual length\n", t, i);
                // Well past the queue's depth while the screen holds the first line.
                if (t == 0 && i == 3000) {
                    tScreen.bGo = true;
                }
            }
        });
    }
    for (std::thread &t : vThreads) {
        t.join();
    }
    tScreen.bGo = true;
    ASSERT_TRUE(UlxLogWaitIdle(20000));
    // Removed before sText is read without its lock, and before tScreen goes out of scope.
    UlxLogSetScreenTap(nullptr, nullptr, FALSE);

    const u32 dwIn = Log().msgIncome - dwIn0;
    const u32 dwDropped = Log().msgDropped - dwDropped0;
    // Each of the 80000 calls must end up in exactly one of the two counters.
    EXPECT_EQ(dwIn + dwDropped, static_cast<u32>(kThreads * kLines));
    EXPECT_EQ(Log().scrnLogNum - dwShown0, dwIn);
    std::istringstream tIn(tScreen.sText);
    std::string sLine;
    int anNext[kThreads] = {};
    u32 dwSeen = 0;
    int nBad = 0;
    while (std::getline(tIn, sLine) && nBad < 5) {
        int t = -1, i = -1, nEnd = 0;
        // %n stores the length matched and is not part of sscanf's count, so 2 is a full match.
        // Comparing it with the line size rejects trailing remains. The range checks on t come
        // before anNext[t] is read.
        if (sscanf(sLine.c_str(), "producer %d line %d: some text of a usual length%n", &t, &i, &nEnd) != 2 ||
            nEnd != static_cast<int>(sLine.size()) || t < 0 || t >= kThreads || i < anNext[t]) {
            ADD_FAILURE() << "line " << dwSeen << ": \"" << sLine << "\"";
            nBad++;
            continue;
        }
        anNext[t] = i + 1;
        dwSeen++;
    }
    EXPECT_EQ(dwSeen, dwIn);
    // Producer 0 alone makes 3001 calls before it opens the screen. Less the one held line and the
    // 2037 that may wait, at least 963 were dropped.
    EXPECT_GE(dwDropped, 3000u - 2037u);
}
