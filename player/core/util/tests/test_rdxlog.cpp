// The engine log: line layout, levels and mask, the length cut, the order of
// the outputs, the configuration's refusals and a line read back from the
// platform's log file.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ulxinit.h"
#include "logcapture.h"
#include "rdxlog.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"

namespace {
// Drives the engine's print function under many configurations and compares what reaches standard
// output, the screen and the log files. The log configuration is process-wide, so tests set it up
// themselves and the teardown undoes it. Tests that need files start the platform first, which
// also gives them a fresh directory; then they configure, print, wait until the platform's log is
// idle and read the files back.
class RdxLogTest : public testing::Test {
protected:
    void SetUp() override { g_dwUlxQuitPauseMs = 0; }
    void TearDown() override
    {
        // The engine log is switched off while the platform, which its file output depends on,
        // still runs.
        RdxUnConfigLog();
        if (IsUlxInitd()) {
            UlxQuit();
        }
        // Empty means that no directory was made, so there is nothing to remove.
        if (!m_sDir.empty()) {
            EXPECT_EQ(system(("rm -rf '" + m_sDir + "'").c_str()), 0);
        }
    }
    void StartPlatform()
    {
        ASSERT_TRUE(UlxInit(FALSE, 2520, "DEROVIZUVR_DLL", 512, 1024));
        // Lets the platform finish its own start-up lines before a test starts capturing.
        ASSERT_TRUE(UlxLogWaitIdle(5000));
        // A writable array, because mkdtemp replaces the six X in place.
        char achTmpl[] = "/tmp/rdxlog.XXXXXX";
        ASSERT_NE(mkdtemp(achTmpl), nullptr);
        // The closing slash is needed: LogFiles appends the file name directly.
        m_sDir = std::string(achTmpl) + "/";
    }
    // Everything the platform wrote into the engine's log files.
    std::string LogFiles()
    {
        // Without this wait a line still queued in the platform could be missed.
        EXPECT_TRUE(UlxLogWaitIdle(5000));
        std::string sAll;
        DIR *pDir = opendir(m_sDir.c_str());
        if (pDir == nullptr) {
            return sAll;
        }
        while (dirent *pEnt = readdir(pDir)) {
            // With start position 0, rfind can match only at the beginning, so this is a prefix
            // test that also takes names with a suffix, such as rendix.log.1.
            if (std::string(pEnt->d_name).rfind("rendix.log", 0) == 0) {
                std::ifstream in(m_sDir + pEnt->d_name);
                std::stringstream ss;
                ss << in.rdbuf();
                // readdir promises no order, so the joined text is not chronological; callers may
                // only search in it.
                sAll += ss.str();
            }
        }
        closedir(pDir);
        return sAll;
    }
    // The id is that of the calling thread, so this matches only lines printed by the same thread.
    static std::string Tid() { return "[tid:" + std::to_string(gettid()) + "] "; }
    std::string m_sDir;
};

struct TLevelCase {
    int nLevel;
    unsigned dwMask;
    const char *szPrefix;  // null: nothing is written
};

// The mask test and the prefix use the level differently. Level 3 with mask 1 passes, since 3 & 1
// is 1, but 3 is no single known level and prints as unknown. Level 4 with mask 3 gives 0 and is
// dropped, as is level 0 with whatever mask.
TEST_F(RdxLogTest, LevelPassesOnAnyCommonBitAndPrefixFollowsExactLevel)
{
    const TLevelCase atCases[] = {
        {1, 15, "[error] "}, {2, 15, "[warn] "},   {4, 15, "[info] "},    {8, 15, "[debug] "},
        {3, 1, "[unknown] "}, {16, 16, "[unknown] "}, {4, 3, nullptr},     {8, 7, nullptr},
        {0, 15, nullptr},
    };
    for (const TLevelCase &t : atCases) {
        ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, t.dwMask, nullptr, 0, 0), 0);
        std::string sOut = StdoutOf([&] { RdxPrintLog(t.nLevel, "Mod", "text %d\n", t.nLevel); });
        if (t.szPrefix == nullptr) {
            EXPECT_EQ(sOut, "") << "level " << t.nLevel << " mask " << t.dwMask;
        } else {
            EXPECT_NE(sOut.find(std::string(" Rendix->Mod") + t.szPrefix + Tid() +
                                "text " + std::to_string(t.nLevel) + "\n"),
                      std::string::npos)
                << sOut;
        }
    }
}

TEST_F(RdxLogTest, LineLayoutStartsWithNewlineAndLocalTime)
{
    ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 0, 0), 0);
    std::string sOut = StdoutOf([] { RdxPrintLog(1, "CLoopBuf", "value %s", "50%d"); });
    std::regex tLine("\n[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} Rendix->CLoopBuf\\[error\\] "
                     "\\[tid:" +
                     std::to_string(gettid()) + "\\] value 50%d");
    // regex_match must cover the whole capture, so one extra character before or after the line
    // fails.
    EXPECT_TRUE(std::regex_match(sOut, tLine)) << sOut;  // no newline added, the percent sign kept
}

TEST_F(RdxLogTest, LongTextAndModuleAreCutToTheLine)
{
    ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 0, 0), 0);
    const std::string sLong(3000, 'x');
    std::string sOut = StdoutOf([&] { RdxPrintLog(2, "Mod", "%s", sLong.c_str()); });
    // The limit of 2047 characters covers the whole line, with its leading newline, time, module
    // and thread id, not just the text.
    EXPECT_EQ(sOut.size(), 2047u);
    EXPECT_EQ(sOut.back(), 'x');
    EXPECT_NE(sOut.find(Tid() + "xxx"), std::string::npos);

    sOut = StdoutOf([&] { RdxPrintLog(2, sLong.c_str(), "tail"); });
    EXPECT_EQ(sOut.size(), 2047u);
    EXPECT_EQ(sOut.find("[warn]"), std::string::npos);  // no room left after the module

    const std::string sFits(1900, 'y');
    sOut = StdoutOf([&] { RdxPrintLog(2, "Mod", "%s", sFits.c_str()); });
    EXPECT_LT(sOut.size(), 2047u);
    // 1902 is the 1900 characters of text plus the "] " that closes the thread id. The header
    // takes some 57 characters, so the line stays below the limit and the text must arrive uncut
    // with nothing after it.
    EXPECT_EQ(sOut.substr(sOut.size() - 1902), "] " + sFits);
}

// Flags are joined with OR and carry no order, so the order seen is the log's own. RDX_LOG_OFF
// wins over each output flag set beside it.
TEST_F(RdxLogTest, OutputsInOrderConsoleStdoutFileAndOffSilencesAll)
{
    StartPlatform();
    struct TCase {
        unsigned dwFlags;
        std::vector<unsigned> tOrder;
    };
    const TCase atCases[] = {
        {RDX_LOG_STDOUT | RDX_LOG_FILE, {RDX_LOG_STDOUT, RDX_LOG_FILE}},
        {RDX_LOG_FILE | RDX_LOG_STDOUT | RDX_LOG_CONSOLE, {RDX_LOG_CONSOLE, RDX_LOG_STDOUT, RDX_LOG_FILE}},
        {RDX_LOG_CONSOLE, {RDX_LOG_CONSOLE}},
        {RDX_LOG_OFF | RDX_LOG_STDOUT | RDX_LOG_FILE, {}},
        {RDX_LOG_OFF | RDX_LOG_CONSOLE, {}},
    };
    int nCase = 0;
    for (const TCase &t : atCases) {
        ASSERT_EQ(RdxConfigLog(t.dwFlags, 15, m_sDir.c_str(), 5120, 32), 0);
        // Each case needs its own text, because the log files still hold the lines of earlier
        // cases.
        const std::string sText = "case " + std::to_string(++nCase);
        COutputOrder tOrder;
        CUlxScreenTap tScreen;
        std::string sOut = StdoutOf([&] { RdxPrintLog(4, "Order", "%s\n", sText.c_str()); });
        EXPECT_EQ(tOrder.m_tOutputs, t.tOrder) << sText;
        // Each output that was called really received the line.
        const bool bStdout = (t.dwFlags & RDX_LOG_STDOUT) && !(t.dwFlags & RDX_LOG_OFF);
        // The expectation is worked out from the flags again, independently of the order column.
        const bool bFile = (t.dwFlags & RDX_LOG_FILE) && !(t.dwFlags & RDX_LOG_OFF);
        const bool bConsole = (t.dwFlags & RDX_LOG_CONSOLE) && !(t.dwFlags & RDX_LOG_OFF);
        EXPECT_EQ(sOut.find(sText) != std::string::npos, bStdout) << sText << ": " << sOut;
        EXPECT_EQ(tScreen.Text().find(sText) != std::string::npos, bConsole) << sText;
        EXPECT_EQ(LogFiles().find(sText) != std::string::npos, bFile) << sText;
    }
}

TEST_F(RdxLogTest, LineReadBackFromThePlatformLogFile)
{
    StartPlatform();
    ASSERT_EQ(RdxConfigLog(RDX_LOG_FILE, 15, m_sDir.c_str(), 5120, 32), 0);
    RdxPrintLog(1, "Module", "text %d\n", 42);
    const std::string sFile = LogFiles();
    std::regex tLine("\n[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} Rendix->Module\\[error\\] "
                     "\\[tid:[0-9]+\\] text 42\n");
    // A search, not a full match: LogFiles returns all that the files hold.
    EXPECT_TRUE(std::regex_search(sFile, tLine)) << sFile;
    // The pattern above accepts any thread id; this ties the line to the calling thread.
    EXPECT_NE(sFile.find(Tid() + "text 42\n"), std::string::npos);
}

TEST_F(RdxLogTest, RefusedConfigurationKeepsTheOldState)
{
    StartPlatform();
    // Compared with the entire capture, so a refusal for a zero limit prints exactly this, and a
    // missing directory is refused without a word.
    const char *kZero = "dwMaxSizeKB or dwMaxFiles equal zero!\n";
    struct TCase {
        unsigned dwFlags;
        const char *szDir;
        unsigned dwMaxSizeKB, dwMaxFiles;
        int nResult;
        bool bZeroText;
    };
    const std::string sDir = m_sDir;
    const TCase atCases[] = {
        {RDX_LOG_FILE, nullptr, 5120, 32, 1, false},
        {RDX_LOG_FILE, sDir.c_str(), 5120, 0, 1, true},
        {RDX_LOG_FILE, sDir.c_str(), 0, 32, 1, true},
        {RDX_LOG_FILE | RDX_LOG_STDOUT, sDir.c_str(), 1, 1, 0, false},
        {RDX_LOG_STDOUT, nullptr, 0, 0, 0, false},  // no file: nothing else is checked
    };
    for (const TCase &t : atCases) {
        // Accepted rows leave another mask behind, so each row starts again from errors on
        // standard output.
        ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 0, 0), 0);
        // No row expects -1, so the value compared must come from the call.
        int nResult = -1;
        std::string sOut = StdoutOf([&] { nResult = RdxConfigLog(t.dwFlags, 15, t.szDir, t.dwMaxSizeKB, t.dwMaxFiles); });
        EXPECT_EQ(nResult, t.nResult) << t.dwFlags << " " << t.dwMaxSizeKB << " " << t.dwMaxFiles;
        EXPECT_EQ(sOut, t.bZeroText ? kZero : "");
        // The old state let errors through to standard output only; the new one also info lines.
        sOut = StdoutOf([] {
            RdxPrintLog(4, "Cfg", "info\n");
            RdxPrintLog(1, "Cfg", "error\n");
        });
        EXPECT_EQ(sOut.find("info") != std::string::npos, t.nResult == 0) << sOut;
        // Errors pass under both masks, and standard output is on in both states, so this holds
        // whether or not the row was refused.
        EXPECT_NE(sOut.find("error"), std::string::npos) << sOut;
    }
}

TEST_F(RdxLogTest, FileOutputNeedsThePlatform)
{
    char achTmpl[] = "/tmp/rdxlog.XXXXXX";
    ASSERT_NE(mkdtemp(achTmpl), nullptr);
    m_sDir = std::string(achTmpl) + "/";
    // The same arguments succeed once the platform runs, so its absence is the only reason for the
    // 1.
    EXPECT_EQ(RdxConfigLog(RDX_LOG_FILE, 15, m_sDir.c_str(), 5120, 32), 1);
    // Lines before any configuration, and without the platform, are dropped silently.
    std::string sOut = StdoutOf([] { RdxPrintLog(1, "Early", "before start-up\n"); });
    EXPECT_EQ(sOut, "");
}

TEST_F(RdxLogTest, UnConfigSwitchesOffAndRestoresTheMask)
{
    ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 0, 0), 0);
    RdxUnConfigLog();
    EXPECT_EQ(StdoutOf([] { RdxPrintLog(1, "Off", "error\n"); }), "");
    // Switching stdout back on without a mask change shows the restored mask: errors and warnings.
    ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, 3, nullptr, 0, 0), 0);
    std::string sOut = StdoutOf([] {
        RdxPrintLog(2, "On", "warn\n");
        RdxPrintLog(4, "On", "info\n");
    });
    EXPECT_NE(sOut.find("warn"), std::string::npos);
    EXPECT_EQ(sOut.find("info"), std::string::npos);
}

TEST_F(RdxLogTest, ThreadsLogAtOnceWithoutMixingLines)
{
    ASSERT_EQ(RdxConfigLog(RDX_LOG_STDOUT, 15, nullptr, 0, 0), 0);
    COutputOrder tOrder;  // counts every line handed to an output
    std::string sOut = StdoutOf([] {
        std::vector<std::thread> tThreads;
        for (int t = 0; t < 4; t++) {
            // The thread number is captured by value, since the loop changes t while the threads
            // run.
            tThreads.emplace_back([t] {
                for (int i = 0; i < 200; i++) {
                    RdxPrintLog(1, "Par", "thread %d line %d\n", t, i);
                }
            });
        }
        for (std::thread &th : tThreads) {
            th.join();
        }
    });
    // 4 threads with 200 lines each. The count shows that none is lost or split, and the full
    // match below that none is mixed; the order between threads is left open.
    EXPECT_EQ(tOrder.m_tLines.size(), 800u);
    std::regex tLine("\n[0-9: .-]{23} Rendix->Par\\[error\\] \\[tid:[0-9]+\\] thread [0-3] line [0-9]+\n");
    for (const std::string &sLine : tOrder.m_tLines) {
        EXPECT_TRUE(std::regex_match(sLine, tLine)) << sLine;
    }
}
}  // namespace
