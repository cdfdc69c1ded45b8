// The player engine's copy of the console: its banner and help, its login
// settings call, the console modes and removing a module from the list.
#include <gtest/gtest.h>

#include <string>

#include "telclient.h"
#include "ulx/ulxcmd.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
// Exercises one running console from two sides: through a client on UlxTelPort() and by direct
// calls whose stdout is captured. The fixture starts the console once, before the first test
// connects, and the tests then share it along with the login pair, the console mode and the module
// list. So a test leaves that state as the next one needs it: TearDown empties the login pair, the
// mode test ends in mode 1, and the module test removes the entries it added.
const std::string kRule = "*===============================================================\n\r";
const std::string kBanner = kRule + "Welcome to use the telnet server.\n\r" + kRule;

int RendixCmd(void) { return 5; }

class ConsoleRendix : public testing::Test {
protected:
    static void SetUpTestSuite() { CConsoleTask::Start(); }
    // Runs after a failed ASSERT too, so a login pair set by one test cannot lock out another that
    // logs in with empty lines.
    void TearDown() override { UlxSetTeleUserPwd("", ""); }
};
}  // namespace

TEST_F(ConsoleRendix, BannerAndHelpOfThisCopy)
{
    CTelClient tClient(UlxTelPort());
    std::string strGreeting = tClient.ReadGreeting(kBanner);
    // The greeting may carry negotiation bytes, so they are stripped before the search; the raw
    // text is shown on failure.
    EXPECT_NE(std::string::npos, CTelClient::StripNegotiation(strGreeting).find(kBanner)) << strGreeting;
    tClient.Send("\r\n");
    tClient.ReadUntil("Password:");
    tClient.Send("\r\n");
    std::string strPrompt = "ulx_telnet_rendix_tests->";
    tClient.ReadUntil(strPrompt);
    tClient.Send("ulxhelp\r\n");
    std::string str = tClient.ReadUntil(strPrompt);
    // The echo ends in \r\n, while a printed \n arrives as \n\r. Offset 0 demands that the echo
    // comes first, and the match stops before the build time, which varies.
    EXPECT_EQ(0u, str.find("ulxhelp\r\n\n\r----------------------------ulxlib.lib-------------------------------\n\r"
                           "Ulx Version: ULX.MSG_COMPRESS.64Bit.20160308 Compile Time: "))
        << str;
    EXPECT_NE(std::string::npos, str.find("\n\r  UlxNodeShow       : show information about all extern nodes\n\r"));
    EXPECT_NE(std::string::npos, str.find("\n\r  UlxLogDebug       : 0 off the logdebug ,1 on the log debug\n\r"));
}

TEST_F(ConsoleRendix, LoginSettingsRefuseLongValues)
{
    CaptureStdout();
    EXPECT_FALSE(UlxSetTeleUserPwd(std::string(20, 'u').c_str(), "p"));
    EXPECT_FALSE(UlxSetTeleUserPwd("admin", std::string(20, 'p').c_str()));
    EXPECT_EQ("Ulx: telnet username is too long!\nUlx: telnet password is too long!\n", GetCapturedStdout());
    // 19 characters is the longest value accepted; the 20 above are one too many.
    EXPECT_TRUE(UlxSetTeleUserPwd(std::string(19, 'u').c_str(), std::string(19, 'p').c_str()));

    CTelClient tClient(UlxTelPort());
    tClient.ReadUntil("Username:");
    tClient.Send(std::string(19, 'u') + "\r\n");
    tClient.ReadUntil("Password:");
    tClient.Send(std::string(19, 'p') + "\r\n");
    EXPECT_EQ("\r\nulx_telnet_rendix_tests->", tClient.ReadUntil("->"));
}

TEST_F(ConsoleRendix, ModesCloseReopenAndLiftTheLocalCheck)
{
    g_tUlx.bInitd = FALSE;
    EXPECT_FALSE(UlxSetTeleMode(1));  // only while the platform is started
    g_tUlx.bInitd = TRUE;             // stands in for a started platform

    CaptureStdout();
    EXPECT_FALSE(UlxSetTeleMode(3));
    EXPECT_EQ("Unknow mode :3\n", GetCapturedStdout());

    ASSERT_TRUE(UlxSetTeleMode(0));
    // The port is asked for anew with each client, since the mode calls close and reopen the
    // console.
    EXPECT_FALSE(CTelClient(UlxTelPort()).Connected());

    ASSERT_TRUE(UlxSetTeleMode(2));
    {
        CTelClient tOther(UlxTelPort(), "127.0.0.2");
        ASSERT_TRUE(tOther.Connected());
        EXPECT_NE(std::string::npos, CTelClient::StripNegotiation(tOther.ReadGreeting(kBanner)).find(kBanner));
        // back to local clients only: the client from the other address is dropped
        ASSERT_TRUE(UlxSetTeleMode(1));
        tOther.ReadToClose();
        EXPECT_TRUE(tOther.Closed());
    }
    CTelClient tRefused(UlxTelPort(), "127.0.0.2");
    EXPECT_EQ("only localhost can telnet,closed by telnetSvr\n", tRefused.ReadToClose());
    g_tUlx.bInitd = FALSE;
}

TEST_F(ConsoleRendix, UnregisterRemovesAModuleFromTheList)
{
    // One registered command makes the module name known, so no shared object of that name has to
    // be loaded.
    ASSERT_TRUE(UlxCmdRegister("rendixtest.so", "rendixCmd", ULX_CMD(RendixCmd), ""));
    // the same module twice takes two entries; the list holds 20
    int nAdded = 0;
    CaptureStdout();
    // The bound of 25 ends the loop even if no limit applied; the 21st call is expected to fail,
    // which needs an empty list at the start.
    while (nAdded < 25 && UlxRegistModule("rendixtest.so")) {
        ++nAdded;
    }
    EXPECT_NE(std::string::npos, GetCapturedStdout().find("ahRegModule attr is full ,i :20\n"));
    EXPECT_EQ(20, nAdded);
    for (int i = 0; i < nAdded; ++i) {
        ASSERT_TRUE(UlxUnregistModule("rendixtest.so"));
    }
    ASSERT_TRUE(UlxRegistModule("rendixtest.so"));
    EXPECT_TRUE(UlxUnregistModule("rendixtest.so"));
    CaptureStdout();
    EXPECT_FALSE(UlxUnregistModule("rendixtest.so"));
    EXPECT_EQ("[ulx]cann't find module :rendixtest.so,Maby you didn't regist this mode this time before\n",
              GetCapturedStdout());
}
