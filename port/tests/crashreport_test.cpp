/*
 * Forks a small victim program that ends itself by a chosen signal, then checks its wait status
 * and the report file it leaves in a temporary folder. The fixture makes a new folder for each
 * test, RunVictim starts the program and waits for its end, and Reports and ReadAll fetch what was
 * written. A report's name is turned back into a time, which must lie between clock readings taken
 * around the run. The name formatter and the lock call without an install are tested directly in
 * this process.
 */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashreport.h"
#include "testpaths.h"

namespace fs = std::filesystem;

namespace {

// One naming case: a UTC time, the zone's offset in seconds (positive to the east) and the file
// name expected for them.
struct TCrashName {
    time_t tUtc;
    long lOffset;
    const char *szName;
};

class CCrashDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/crashreport.XXXXXX";
        // mkdtemp replaces the X's in place, so the template is a writable array and is copied to
        // m_strDir afterwards.
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_strDir = szTemplate;
    }
    void TearDown() override { fs::remove_all(m_strDir); }

    // Runs the victim; returns its wait status.
    int RunVictim(const std::string &strFolder, const char *szMode)
    {
        const std::string strExe = BinaryPath("port/tests/crash_victim");
        const pid_t pid = fork();
        if (pid == 0) {
            execl(strExe.c_str(), strExe.c_str(), strFolder.c_str(), szMode, (char *)nullptr);
            // Reached when execl fails. _exit keeps the forked copy from running the test
            // program's exit handlers, and 127 reads as a normal exit, so the WIFSIGNALED checks
            // fail instead of taking it for a crash.
            _exit(127);
        }
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        return nStatus;
    }

    // Lists whatever the folder holds, not just .dmp files, so a stray file of another kind also
    // breaks the counts the tests expect.
    std::vector<fs::path> Reports() const
    {
        std::vector<fs::path> vec;
        for (const auto &entry : fs::directory_iterator(m_strDir)) {
            vec.push_back(entry.path());
        }
        return vec;
    }

    static std::string ReadAll(const fs::path &path)
    {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string m_strDir;
};

// Local wall time from the name, to compare with the time around the crash.
time_t LocalFromName(const std::string &strName)
{
    struct tm tLocal {};
    int nYear, nMonth;
    // The result counts the six numbers and says nothing about the ".dmp" after them; the caller's
    // regex covers that part.
    if (sscanf(strName.c_str(), "%d.%d.%d_%d.%d.%d.dmp", &nYear, &nMonth, &tLocal.tm_mday, &tLocal.tm_hour,
               &tLocal.tm_min, &tLocal.tm_sec) != 6) {
        // -1 lies far below the caller's lower bound, so an unreadable name fails there.
        return -1;
    }
    // struct tm counts years from 1900 and months from 0: 2023.7 becomes 123 and 6.
    tLocal.tm_year = nYear - 1900;
    tLocal.tm_mon = nMonth - 1;
    // Lets mktime decide whether daylight saving applies; 0 would put a summer time off by an hour
    // in zones that have it.
    tLocal.tm_isdst = -1;
    return mktime(&tLocal);
}

} // namespace

TEST(CrashReportName, LocalTimeWithoutLeadingZeros)
{
    // The third case is 01:00 UTC on 1 January 2024; five hours west that is 20:00 the day before,
    // so day, month and year all step back. The last is one second before the epoch, where the day
    // must be rounded down to -1 and not toward zero.
    const TCrashName kCases[] = {
        {1689411903, 0, "2023.7.15_9.5.3.dmp"},            // 2023-07-15 09:05:03 UTC
        {1689411903, 8 * 3600, "2023.7.15_17.5.3.dmp"},    // east of UTC
        {1704070800, -5 * 3600, "2023.12.31_20.0.0.dmp"},  // west, back over the new year
        {1709251199, 0, "2024.2.29_23.59.59.dmp"},         // leap day
        {951868800, 0, "2000.3.1_0.0.0.dmp"},              // after a 400-year leap day
        {0, 0, "1970.1.1_0.0.0.dmp"},
        {-1, 0, "1969.12.31_23.59.59.dmp"},
    };
    for (const auto &c : kCases) {
        char szBuf[64];
        // The string is built from the returned length, so a wrong count fails as well as wrong
        // text.
        const size_t n = CrashReportName(c.tUtc, c.lOffset, szBuf, sizeof(szBuf));
        EXPECT_EQ(std::string(szBuf, n), c.szName) << c.tUtc << " " << c.lOffset;
    }
}

TEST(CrashReportName, TooSmallBufferGivesNothing)
{
    char szBuf[19];
    EXPECT_EQ(CrashReportName(1689411903, 0, szBuf, sizeof(szBuf)), 0u);  // needs 20 with the NUL
    // The exact fit: 19 characters, and the NUL in the twentieth byte is not counted in the
    // result.
    char szFits[20];
    EXPECT_EQ(CrashReportName(1689411903, 0, szFits, sizeof(szFits)), 19u);
}

TEST_F(CCrashDir, EachFatalSignalLeavesOneReportAndEndsTheProcessByIt)
{
    // The "segv" row can name the address because the victim writes through a null pointer. "fpe",
    // "bus" and "ill" are sent with kill, so those rows check just the signal's name.
    const struct {
        const char *szMode;
        int nSig;
        const char *szText;
    } kCases[] = {
        {"segv", SIGSEGV, "signal 11 (SIGSEGV) code 1\naddress 0x0000000000000000"},
        {"abort", SIGABRT, "(SIGABRT)"},
        {"fpe", SIGFPE, "(SIGFPE)"},
        {"bus", SIGBUS, "(SIGBUS)"},
        {"ill", SIGILL, "(SIGILL)"},
        {"thread", SIGSEGV, "(SIGSEGV) code 1"},
    };
    const std::regex reName(R"(\d{4}\.\d{1,2}\.\d{1,2}_\d{1,2}\.\d{1,2}\.\d{1,2}\.dmp)");
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.szMode);
        const time_t tBefore = time(nullptr);
        const int nStatus = RunVictim(m_strDir, c.szMode);
        const time_t tAfter = time(nullptr);
        ASSERT_TRUE(WIFSIGNALED(nStatus)) << nStatus;
        EXPECT_EQ(WTERMSIG(nStatus), c.nSig);
        const auto vecReports = Reports();
        ASSERT_EQ(vecReports.size(), 1u);
        const std::string strName = vecReports[0].filename().string();
        EXPECT_TRUE(std::regex_match(strName, reName)) << strName;
        const time_t tNamed = LocalFromName(strName);
        // One second of slack at each end, since the name holds whole seconds and the victim reads
        // the clock by itself.
        EXPECT_GE(tNamed, tBefore - 1) << strName;
        EXPECT_LE(tNamed, tAfter + 1) << strName;
        const std::string strReport = ReadAll(vecReports[0]);
        EXPECT_NE(strReport.find(c.szText), std::string::npos) << strReport.substr(0, 300);
        // rip is an x86-64 register, so this check ties the test to that architecture.
        for (const char *szPart : {"\nregisters\n rip=0x", "\nbacktrace\n#0 0x", "\nmaps\n"}) {
            EXPECT_NE(strReport.find(szPart), std::string::npos) << szPart;
        }
        // The maps are copied whole: the victim's own mapping is among them.
        EXPECT_NE(strReport.find("crash_victim\n"), std::string::npos);
        // All cases share one folder, and the next one again expects exactly one report.
        fs::remove(vecReports[0]);
    }
}

// The victim writes one byte once its handlers are installed and then sleeps in pause. Reading
// that byte first matters: a signal sent earlier could end the process before it is able to write
// a report.
TEST_F(CCrashDir, SentSignalNamesTheSender)
{
    const std::string strExe = BinaryPath("port/tests/crash_victim");
    int anPipe[2];
    ASSERT_EQ(pipe(anPipe), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(anPipe[1], STDOUT_FILENO);
        close(anPipe[0]);
        execl(strExe.c_str(), strExe.c_str(), m_strDir.c_str(), "wait", (char *)nullptr);
        _exit(127);
    }
    // With the parent's write end closed, the read below returns 0 instead of blocking if the
    // victim dies before it writes.
    close(anPipe[1]);
    char cReady = 0;
    ASSERT_EQ(read(anPipe[0], &cReady, 1), 1);  // the handlers are in place
    close(anPipe[0]);
    kill(pid, SIGSEGV);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    ASSERT_TRUE(WIFSIGNALED(nStatus));
    EXPECT_EQ(WTERMSIG(nStatus), SIGSEGV);
    const auto vecReports = Reports();
    ASSERT_EQ(vecReports.size(), 1u);
    // Code 0 is SI_USER, a signal sent with kill, and the sender is this test process.
    EXPECT_NE(ReadAll(vecReports[0]).find("code 0\naddress"), std::string::npos);
    EXPECT_NE(ReadAll(vecReports[0]).find("sent by pid " + std::to_string(getpid())), std::string::npos);
}

// The install must still succeed for a missing folder: otherwise the victim exits with 2 and the
// WIFSIGNALED check fails.
TEST_F(CCrashDir, MissingFolderWritesNothingAndStillEnds)
{
    const std::string strMissing = m_strDir + "/ScenaraPro";
    const int nStatus = RunVictim(strMissing, "segv");
    ASSERT_TRUE(WIFSIGNALED(nStatus));
    EXPECT_EQ(WTERMSIG(nStatus), SIGSEGV);
    EXPECT_FALSE(fs::exists(strMissing));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CCrashDir, LockTakesTheHandlersBackFromALibrary)
{
    // Without the lock the library's handler wins (exit 3, no report).
    int nStatus = RunVictim(m_strDir, "taken");
    // 3 is the exit code of the victim's OtherHandler, which replaced the report handler.
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 3);
    EXPECT_TRUE(Reports().empty());
    // Here the victim calls LockExceptionFilter after the replacement and exits with 4 unless it
    // returns 1. The first run left no file, so the one report counted below is from this run.
    nStatus = RunVictim(m_strDir, "relock");
    ASSERT_TRUE(WIFSIGNALED(nStatus));
    EXPECT_EQ(Reports().size(), 1u);
}

// Holds as long as nothing in this process has installed the filter; the victim installs it in its
// own.
TEST(CrashReportLock, WithoutInstallLocksNothing)
{
    EXPECT_EQ(LockExceptionFilter(), 0);
}

// addr2line, not our code, turns the reported module offset of the faulting
// instruction back into the function that crashed.
TEST_F(CCrashDir, Addr2lineResolvesTheFaultingFrame)
{
    const int nStatus = RunVictim(m_strDir, "segv");
    ASSERT_TRUE(WIFSIGNALED(nStatus));
    const auto vecReports = Reports();
    ASSERT_EQ(vecReports.size(), 1u);
    const std::string strReport = ReadAll(vecReports[0]);
    std::smatch m;
    // Takes frame #0 below the "pc" line: group 1 is the module's path, group 2 the offset within
    // it.
    ASSERT_TRUE(std::regex_search(strReport, m, std::regex(R"(\npc\n#0 0x[0-9a-f]+ (/\S+)\+(0x[0-9a-f]+)\n)")))
        << strReport.substr(0, 1200);
    EXPECT_EQ(fs::path(m[1].str()).filename(), "crash_victim");
    // -f prints the function's name on a line of its own before the source position, and -C
    // demangles it, hence the "()" in the expected text.
    const std::string strCmd = "addr2line -f -C -e '" + m[1].str() + "' " + m[2].str();
    FILE *pPipe = popen(strCmd.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    char szLine[512] = {};
    const bool bRead = fgets(szLine, sizeof(szLine), pPipe) != nullptr;
    pclose(pPipe);
    ASSERT_TRUE(bRead);
    // The victim marks this function noinline, so the fault is not attributed to main.
    EXPECT_EQ(std::string(szLine), "CrashInNamedFunction()\n") << strCmd;
}
