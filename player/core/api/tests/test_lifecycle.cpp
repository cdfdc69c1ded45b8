// The engine's counted start-up and clean-up: what the first start brings up,
// in which order, what the last clean-up takes down, and the log and console
// settings around them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/api/rdxsettings.h"
#include "core/api/rdxsubmod.h"
#include "core/ulxinit.h"
#include "log/ulxlogeng.h"
#include "logcapture.h"
#include "rdxplay.h"
#include "telclient.h"
#include "testproxy.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"

namespace {
// Indexed by the RDX_SUB_ number, since the functions below take a name by the module's number. A
// changed numbering makes the records name the wrong module.
const char *const kSubNames[RDX_SUB_COUNT] = {"VXVD", "VXVP", "VXAD", "VXAP", "VXAC", "VXAE", "FILE", "OSD", "VXVE"};
std::vector<std::string> s_tSubCalls;
// 0 lets the module count as started; 3013 and 1 are used below as failures.
int s_anSubResult[RDX_SUB_COUNT];

// The table's function pointers take no argument, so the module number is compiled in, which gives
// each module its own function.
template <int N>
int SubStart()
{
    s_tSubCalls.push_back(std::string("start ") + kSubNames[N]);
    return s_anSubResult[N];
}

template <int N>
void SubStop()
{
    s_tSubCalls.push_back(std::string("stop ") + kSubNames[N]);
}

template <int N>
void Install()
{
    RdxSubModules()[N].pfStart = SubStart<N>;
    RdxSubModules()[N].pfStop = SubStop<N>;
}

int Count(const std::string &s)
{
    int n = 0;
    for (const std::string &t : s_tSubCalls) {
        n += t == s ? 1 : 0;
    }
    return n;
}

bool Logged(const COutputOrder &t, const std::string &s)
{
    for (const std::string &sLine : t.m_tLines) {
        if (sLine.find(s) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class EngineLife : public testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        // The console output: every line reaches the tap, none is printed while the platform is down.
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        s_tSubCalls.clear();
        for (int &n : s_anSubResult) {
            n = 0;
        }
        // The module number must be a compile-time constant, so the calls are written out and not
        // looped. A module added to the table needs its own call here, or its real start function
        // would run.
        Install<0>();
        Install<1>();
        Install<2>();
        Install<3>();
        Install<4>();
        Install<5>();
        Install<6>();
        Install<7>();
        Install<8>();
    }
    // Puts the module table back but runs no clean-up, so each test has to bring its own start-ups
    // down to zero.
    void TearDown() override { RdxSubModulesReset(); }
};
}  // namespace

TEST_F(EngineLife, FirstStartAndLastCleanupRunTheModulesInTheirOrders)
{
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_TRUE(IsUlxInitd());
    EXPECT_TRUE(RdxOwnsPlatform());
    const std::vector<std::string> tStart = {"start VXVD", "start VXVP", "start VXAD", "start VXAP", "start VXAC",
                                             "start VXAE", "start FILE", "start OSD",  "start VXVE"};
    EXPECT_EQ(tStart, s_tSubCalls);
    s_tSubCalls.clear();
    PLAYVX_Cleanup();
    // The stop order is not the start order reversed: FILE, started seventh, stops first, and OSD,
    // started eighth, stops last.
    const std::vector<std::string> tStop = {"stop FILE", "stop VXVE", "stop VXAC", "stop VXAE", "stop VXAP",
                                            "stop VXAD", "stop VXVP", "stop VXVD", "stop OSD"};
    EXPECT_EQ(tStop, s_tSubCalls);
    EXPECT_FALSE(IsUlxInitd());
    EXPECT_FALSE(RdxOwnsPlatform());
}

TEST_F(EngineLife, PlayersStartOnlyBehindTheirDecoders)
{
    s_anSubResult[RDX_SUB_VXAD] = 3013;  // already started elsewhere
    s_anSubResult[RDX_SUB_VXVD] = 1;
    // A module that fails does not fail the start-up. VXAD and VXVD are tried and fail, so VXAP
    // and VXVP are skipped, while VXAC still starts.
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_EQ(1, Count("start VXAD"));
    EXPECT_EQ(0, Count("start VXAP"));
    EXPECT_EQ(1, Count("start VXVD"));
    EXPECT_EQ(0, Count("start VXVP"));
    EXPECT_EQ(1, Count("start VXAC"));
    PLAYVX_Cleanup();
}

// S start-up, C clean-up, R register a port, U unregister it.
TEST_F(EngineLife, CountedStartsAndCleanups)
{
    struct TCase {
        const char *szSteps;
        int nStarts;
        int nStops;
        int nCountAfter;
    } const atCase[] = {
        {"SSC", 1, 0, 1},     // the second start only counts
        {"SSCC", 1, 1, 0},    // the second clean-up stops everything
        {"SRC", 1, 0, 0},     // a port still open keeps the engine up
        {"SRCUSC", 2, 1, 0},  // a later pair without ports does the full clean-up
        {"C", 0, 0, 0},       // an unmatched clean-up changes nothing
        {"CS", 1, 0, 1},      // and the next start-up really starts
        {"CSC", 1, 1, 0},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.szSteps);
        s_tSubCalls.clear();
        CTestProxy tProxy;
        // For SRCUSC: S starts the modules, R opens a port, C lowers the count to 0 but stops
        // nothing, U closes the port, S starts the modules again and C stops them, which gives 2
        // starts, 1 stop and a count of 0.
        for (const char *p = t.szSteps; *p != '\0'; p++) {
            switch (*p) {
            case 'S':
                EXPECT_EQ(1, PLAYVX_Startup());
                break;
            case 'C':
                PLAYVX_Cleanup();
                break;
            case 'R':
                EXPECT_EQ(0, PlayPortRegister(&tProxy));
                break;
            case 'U':
                PlayPortUnregister(&tProxy);
                break;
            }
        }
        // VXVD stands for all the modules here; their full orders have their own test.
        EXPECT_EQ(t.nStarts, Count("start VXVD"));
        EXPECT_EQ(t.nStops, Count("stop VXVD"));
        EXPECT_EQ(t.nCountAfter, RdxStartupCount());
        while (RdxStartupCount() > 0) {
            PLAYVX_Cleanup();
        }
        // After SRC the count is 0 but the engine is still up, and closing the port alone does not
        // stop it, so one more start and clean-up must. The port has to go in any case, because
        // tProxy ends with this round.
        if (RdxPortCount() > 0) {
            PlayPortUnregister(&tProxy);
            PLAYVX_Startup();
            PLAYVX_Cleanup();
        }
        EXPECT_FALSE(IsUlxInitd());
    }
}

TEST_F(EngineLife, UnmatchedCleanupIsLoggedAndIgnored)
{
    COutputOrder tLog;
    PLAYVX_Cleanup();
    EXPECT_EQ(0, RdxStartupCount());
    EXPECT_TRUE(Logged(tLog, "PLAYVX_Cleanup without PLAYVX_Startup"));
    EXPECT_TRUE(s_tSubCalls.empty());
}

TEST_F(EngineLife, PlatformStartedByOthersIsLeftAlone)
{
    ASSERT_TRUE(UlxInit(FALSE, 0, "OTHER", 512, 1024));
    ASSERT_TRUE(UlxSetPrompt("other"));
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_FALSE(RdxOwnsPlatform());
    PLAYVX_Cleanup();
    EXPECT_TRUE(IsUlxInitd());
    EXPECT_EQ(1, Count("stop VXVD"));
    // The platform belongs to whoever started it, here the test, so the engine's last clean-up
    // stopped its modules but left this step.
    UlxQuit();
}

TEST_F(EngineLife, LogConfiguredBeforeStartupIsOpenedAgainWithThirtyTwoFiles)
{
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a literal pointer.
    char achDir[] = "/tmp/rdxlogcfg.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(achDir));
    const std::string sDir = std::string(achDir) + "/";
    ASSERT_EQ(1, PLAYVX_SetLogConfig(RDX_LOG_FILE, 15, sDir.c_str(), 3));
    // Setting up a file log brings the platform up before the first start-up. The engine still
    // treats that platform as its own: the clean-up below takes it down, unlike one started by
    // others.
    EXPECT_TRUE(IsUlxInitd());
    EXPECT_EQ(3u, UlxLogObj().tRunLog.MaxFiles());
    EXPECT_EQ(sDir, UlxLogObj().tRunLog.Dir());
    EXPECT_EQ(0u, std::string(UlxLogObj().tRunLog.Prefix()).find("rendix.log"));
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_EQ(32u, UlxLogObj().tRunLog.MaxFiles());
    EXPECT_EQ(sDir, UlxLogObj().tRunLog.Dir());
    PLAYVX_Cleanup();
    EXPECT_FALSE(IsUlxInitd());
    EXPECT_EQ(0, system(("rm -rf '" + sDir + "'").c_str()));
}

TEST_F(EngineLife, LogConfigurationRefusedWithoutADirectory)
{
    EXPECT_EQ(0, PLAYVX_SetLogConfig(RDX_LOG_FILE, 15, nullptr, 0));
    EXPECT_EQ(1, PLAYVX_SetLogConfig(RDX_LOG_CONSOLE, 15, nullptr, 0));
    UlxQuit();
}

TEST_F(EngineLife, ConsoleParameters)
{
    COutputOrder tLog;
    EXPECT_EQ(0, PLAYVX_SetUlxParameter(3, "admin", "pw"));
    EXPECT_TRUE(Logged(tLog, "PLAYVX_SetUlxParameter set invalid dwTelMode:3"));
    EXPECT_EQ(0, PLAYVX_SetUlxParameter(1, "admin", "pw"));  // no platform yet
    EXPECT_TRUE(Logged(tLog, "UlxSetTeleMode :1 fail "));
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_EQ(1, PLAYVX_SetUlxParameter(2, "admin", "Secret-1"));
    EXPECT_EQ(1, PLAYVX_SetUlxParameter(1, "admin", "Secret-1"));
    EXPECT_EQ(1, PLAYVX_SetUlxParameter(0, "admin", "Secret-1"));
    PLAYVX_Cleanup();
    for (const std::string &s : tLog.m_tLines) {
        EXPECT_EQ(std::string::npos, s.find("Secret-1")) << s;
    }
}

TEST_F(EngineLife, VersionAndItsLogLines)
{
    COutputOrder tLog;
    EXPECT_EQ(0x010210C5, PLAYVX_GetVersion());
    EXPECT_TRUE(Logged(tLog, "<rendix> Single dynamic library\n"));
    EXPECT_TRUE(Logged(tLog, "<GetVersionExW> my svn id:"));
}

// The console that the first start opens takes the deployment's login and shows the engine's prompt.
TEST_F(EngineLife, ConsoleLoginFromTheSettings)
{
    // Must come before the start-up, because that is when the console opens and takes the login.
    RdxSetConsoleLogin("admin", "Pw-from-deploy");
    ASSERT_EQ(1, PLAYVX_Startup());
    ASSERT_NE(0, UlxTelPort());
    CTelClient tClient(UlxTelPort());
    ASSERT_TRUE(tClient.Connected());
    tClient.ReadUntil("Username:");
    tClient.Send("admin\r\n");
    tClient.ReadUntil("Password:");
    tClient.Send("Pw-from-deploy\r\n");
    EXPECT_EQ("\r\nDEROVIZUVR_DLL->", tClient.ReadUntil("->"));
    PLAYVX_Cleanup();
}

TEST(EngineDecPrint, ThresholdGatesTheLevels)
{
    g_dwUlxQuitPauseMs = 0;
    ASSERT_TRUE(UlxInit(FALSE, 0, "DECPRINT", 512, 1024));
    ASSERT_TRUE(UlxLogWaitIdle(5000));
    CUlxScreenTap tTap;
    // Throws away what was captured so far: Text hands the text out once, so the comparison below
    // holds later output alone.
    tTap.Text();
    RdxDecPrint(0, "zero %d\n", 0);
    RdxDecPrint(1, "one\n");
    // Just the low byte is the level: 0x100 has low byte 0 and passes threshold 0, although 256 as
    // a whole number would not.
    RdxDecPrint(0x100, "low byte %s\n", "0");
    RdxDecPrint(0, "%s", "");
    EXPECT_EQ("[RdxDec]-zero 0\n[RdxDec]-low byte 0\n", tTap.Text());
    RdxSetDecPrintLevel(1);
    RdxDecPrint(1, "one\n");
    RdxDecPrint(2, "two\n");
    EXPECT_EQ("[RdxDec]-one\n", tTap.Text());
    // The threshold outlives this test, so it goes back to 0 for the tests that follow.
    RdxSetDecPrintLevel(0);
    UlxQuit();
}
