// Start-up: module registration, marker files, counting.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "appbase.h"
#include "appbaseinit.h"
#include "apptesthelp.h"
#include "ulx/debuglog.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"

namespace {
// Checks start-up and shut-down through the state they leave behind: the debug log's module
// record, the call counter and the printed text. Each test gets its own temporary directory, named
// to AppBaseInit through an environment variable, so marker files are present only where a test
// creates them. The debug log and the counter outlive a single test, so both are reset before and
// after each one; a registration left over would make the next test's be refused.
class AppBaseStart : public testing::Test {
protected:
    void SetUp() override
    {
        DebugLogResetForTest();
        AppBaseResetForTest();
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char ach[] = "/tmp/appmarkerXXXXXX";
        ASSERT_NE(mkdtemp(ach), nullptr);
        m_strDir = ach;
        setenv(APP_MARKER_DIR_ENV, m_strDir.c_str(), 1);
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so both possible markers go first. Unlinking one
        // that was not created just fails, and the result is ignored.
        unlink((m_strDir + "/_appdbg").c_str());
        unlink((m_strDir + "/_appbasedbg").c_str());
        rmdir(m_strDir.c_str());
        unsetenv(APP_MARKER_DIR_ENV);
        DebugLogResetForTest();
        AppBaseResetForTest();
    }
    void Touch(const char *szName)
    {
        // Opening for output creates the file and the destructor closes it; it stays empty, so
        // only its existence counts.
        std::ofstream f(m_strDir + "/" + szName);
    }
    std::string m_strDir;
};
}  // namespace

TEST_F(AppBaseStart, FirstCallRegistersModuleQuietWithoutMarker)
{
    EXPECT_EQ(AppBaseInit(), 0u);
    const TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_APPBASE);
    EXPECT_EQ(pt->dwRegistered, 1u);
    EXPECT_STREQ(pt->achName, "appbase");
    EXPECT_STREQ(pt->achFileTag, "app");
    EXPECT_EQ(pt->dwForward, 1u);
    EXPECT_EQ(pt->dwStdout, 1u);
    EXPECT_EQ(pt->nForwardLevel, 0);
    EXPECT_EQ(pt->nStdoutLevel, 0);
    EXPECT_EQ(pt->nRecordLevel, 1);
    EXPECT_EQ(pt->dwSize, 0x40000u);
    EXPECT_EQ(AppBaseInitTimes(), 1u);
}

TEST_F(AppBaseStart, EitherMarkerRaisesLevelsAndWarns)
{
    for (const char *szMarker : {"_appdbg", "_appbasedbg"}) {
        SCOPED_TRACE(szMarker);
        DebugLogResetForTest();
        AppBaseResetForTest();
        Touch(szMarker);
        CUlxScreenTap tScreen;  // the warning is forwarded to the console screen as well
        testing::internal::CaptureStdout();
        EXPECT_EQ(AppBaseInit(), 0u);
        std::string strOut = testing::internal::GetCapturedStdout() + tScreen.Text();
        const TDebugLogModule *pt = DebugLogModule(DEBUGLOG_MOD_APPBASE);
        EXPECT_EQ(pt->nForwardLevel, 5);
        EXPECT_EQ(pt->nStdoutLevel, 5);
        std::string strExpected = "[AB ERR] AppBaseInit: file {" + m_strDir + "/_appdbg} or {" + m_strDir +
                                  "/_appbasedbg} exist, if not debuging, delete it\n";
        EXPECT_NE(strOut.find(strExpected), std::string::npos) << strOut;
        // Removed here so that the second pass sees its own marker alone.
        unlink((m_strDir + "/" + szMarker).c_str());
    }
}

TEST_F(AppBaseStart, LaterCallsOnlyCountAndUninitCountsDown)
{
    ASSERT_EQ(AppBaseInit(), 0u);
    // The pointer leads to the live record. If a later AppBaseInit set the levels again, the 3
    // would go back to 0.
    DebugLogModule(DEBUGLOG_MOD_APPBASE)->nForwardLevel = 3;  // an operator's change survives later calls
    EXPECT_EQ(AppBaseInit(), 0u);
    EXPECT_EQ(AppBaseInitTimes(), 2u);
    EXPECT_EQ(DebugLogModule(DEBUGLOG_MOD_APPBASE)->nForwardLevel, 3);
    {
        CAppLogCapture tLog;
        // Three calls against a count of two: the first leaves 1, the second reaches 0 and does
        // the real work, the third is refused and must not wrap the counter below 0.
        AppBaseUninit();
        AppBaseUninit();
        AppBaseUninit();
        std::string s = tLog.Text();
        EXPECT_NE(s.find("[AB INF] AppBaseUninit: dwInitTimes 1\n"), std::string::npos) << s;
        EXPECT_NE(s.find("[AB INF] AppBaseUninit: do uninit things\n"), std::string::npos) << s;
        EXPECT_NE(s.find("[AB ERR] AppBaseUninit: dwInitTimes 0, no need uninit\n"), std::string::npos) << s;
    }
    EXPECT_EQ(AppBaseInitTimes(), 0u);
    // Starting again does not register twice (the debug-log module would refuse).
    EXPECT_EQ(AppBaseInit(), 0u);
    EXPECT_EQ(AppBaseInitTimes(), 1u);
}

TEST_F(AppBaseStart, RefusedRegistrationIsNotCounted)
{
    // DebugLogRegist reports success as 1, unlike the App calls, which return 0.
    ASSERT_EQ(DebugLogRegist(DEBUGLOG_MOD_APPBASE, "other", "other"), 1);  // taken by someone else
    ASSERT_EQ(DebugLogRegist(DEBUGLOG_MOD_NVRLOG, "[NVRLOG]", "nvrlog"), 1);
    DebugLogModule(DEBUGLOG_MOD_NVRLOG)->dwStdout = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(AppBaseInit(), 101u);
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut.find("[AppBase] AppBaseInit: DebugLogRegist failed\n"), std::string::npos) << strOut;
    EXPECT_EQ(AppBaseInitTimes(), 0u);
}

TEST_F(AppBaseStart, UlxInitStartsThePlatformOnceAndLogsARefusal)
{
    AppBaseUlxInit(0, 0, "apptest", 16, 64);
    EXPECT_TRUE(IsUlxInitd());
    {
        CAppLogCapture tLog;
        // Port 2400 differs from the first call's 0, so the logged arguments must come from this
        // refused call.
        AppBaseUlxInit(0, 2400, "apptest", 16, 64);  // already started: the platform refuses
        EXPECT_NE(tLog.Text().find("[AB ERR] AppBaseUlxInit: UlxInit fail, bTelNetEnable 0, wTelnetPort 2400, "
                                   "szModuleName apptest, dwMaxNodeNum 16, dwMaxDispatchMsg 64\n"),
                  std::string::npos);
    }
    // The fixture does not stop the platform, so the test does.
    UlxQuit();
    EXPECT_FALSE(IsUlxInitd());
}
