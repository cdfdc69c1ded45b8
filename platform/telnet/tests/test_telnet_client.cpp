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

namespace {
std::string Run(const std::string &strCmd)
{
    std::string strOut;
    FILE *p = popen(strCmd.c_str(), "r");
    if (p == nullptr) {
        return strOut;
    }
    char ach[4096];
    size_t n;
    while ((n = fread(ach, 1, sizeof(ach), p)) > 0) {
        strOut.append(ach, n);
    }
    pclose(p);
    return strOut;
}

class CTmux {
public:
    CTmux() : m_strTmux("tmux -L ulxtel" + std::to_string(getpid())) {}
    ~CTmux() { Run(m_strTmux + " kill-server 2>/dev/null"); }

    bool Start(const std::string &strCmd)
    {
        // The pane outlives the command, so the last screen can still be read.
        return system((m_strTmux + " -f /dev/null new-session -d -x 160 -y 60 '" + strCmd + "; sleep 30'").c_str()) ==
               0;
    }
    void Keys(const std::string &strKeys) { Run(m_strTmux + " send-keys " + strKeys); }
    std::string Screen() { return Run(m_strTmux + " capture-pane -p -J -S -500 2>/dev/null"); }

    // The screen once it shows strText, or the last screen after 10 s.
    std::string WaitFor(const std::string &strText)
    {
        auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string str;
        while (std::chrono::steady_clock::now() < tDeadline) {
            str = Screen();
            if (str.find(strText) != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return str;
    }

private:
    std::string m_strTmux;
};
}  // namespace

TEST(ConsoleTelnetClient, LogsInAndShowsTheHelp)
{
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
    str = tTmux.WaitFor("whether write error log");
    EXPECT_NE(std::string::npos, str.find("Ulx Version: ULX.MSG_COMPRESS.64Bit.20160308.")) << str;
    EXPECT_NE(std::string::npos, str.find("UlxNodeShow:")) << str;
    EXPECT_NE(std::string::npos, str.find("  ulxms             : Show All regist Moudle in Ulx")) << str;

    tTmux.Keys("UlxNoSuchThing Enter");
    str = tTmux.WaitFor("function 'UlxNoSuchThing' doesn't exist!");
    EXPECT_NE(std::string::npos, str.find("function 'UlxNoSuchThing' doesn't exist!")) << str;

    tTmux.Keys("bye Enter");
    str = tTmux.WaitFor("Connection closed by foreign host.");
    EXPECT_NE(std::string::npos, str.find("  bye......")) << str;
    EXPECT_NE(std::string::npos, str.find("Connection closed by foreign host.")) << str;
}
