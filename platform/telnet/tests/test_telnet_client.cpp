// One interactive session with the system's telnet client, driven in a
// detached tmux session: log in, ask for the help, leave.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "telclient.h"
#include "tmuxsession.h"

// Types into a real telnet client through tmux and polls its screen for the next expected text.
// The steps must keep this order, as each key is sent only after the prompt it answers was
// awaited. WaitFor also returns when its time runs out, so its result is checked each time.
TEST(ConsoleTelnetClient, LogsInAndShowsTheHelp)
{
    // Non-zero when either program is missing, which skips the test instead of failing it.
    if (system("command -v tmux >/dev/null 2>&1 && command -v telnet >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "tmux or telnet missing (scripts/install-deps)";
    }
    CConsoleTask::Start();
    ASSERT_NE(0, UlxTelPort());
    CTmux tTmux;
    ASSERT_TRUE(tTmux.Start("telnet 127.0.0.1 " + std::to_string(UlxTelPort())));

    std::string str = tTmux.WaitFor("Username:");
    ASSERT_NE(std::string::npos, str.find("Welcome to use the Telnet Server.")) << str;
    tTmux.Keys("Enter");
    str = tTmux.WaitFor("Password:");
    ASSERT_NE(std::string::npos, str.find("Password:")) << str;
    tTmux.Keys("Enter");
    str = tTmux.WaitFor("ulx_telnet_tests->");
    ASSERT_NE(std::string::npos, str.find("ulx_telnet_tests->")) << str;

    tTmux.Keys("ulxhelp Enter");
    // This text belongs to the last help entry, so the lines checked below are already printed
    // when it appears.
    str = tTmux.WaitFor("whether write error log");
    EXPECT_NE(std::string::npos, str.find("Ulx Version: ULX.MSG_COMPRESS.64Bit.20160308.")) << str;
    EXPECT_NE(std::string::npos, str.find("UlxNodeShow:")) << str;
    EXPECT_NE(std::string::npos, str.find("  ulxms             : Show All regist Moudle in Ulx")) << str;

    tTmux.Keys("UlxNoSuchThing Enter");
    str = tTmux.WaitFor("function 'UlxNoSuchThing' doesn't exist!");
    EXPECT_NE(std::string::npos, str.find("function 'UlxNoSuchThing' doesn't exist!")) << str;

    tTmux.Keys("bye Enter");
    // This line comes from the telnet client, once the console has closed the connection.
    str = tTmux.WaitFor("Connection closed by foreign host.");
    EXPECT_NE(std::string::npos, str.find("  bye......")) << str;
    EXPECT_NE(std::string::npos, str.find("Connection closed by foreign host.")) << str;
}
