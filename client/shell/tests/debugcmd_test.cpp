// The client's debug commands: what they print on the console screen, the
// levels they set, their entries in the command table, and a real telnet
// session on the console, driven in tmux.
#include <unistd.h>

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "clienttestenv.h"
#include "debugcmd.h"
#include "preview.h"
#include "previewplaypane.h"
#include "ulx/debuglog.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlogtap.h"
#include "ulx/ulxtelnet.h"

namespace {

// Checks the debug commands at three depths: called directly with their output caught by a screen
// tap, called through the command table, and typed into a telnet session held in a tmux pane. The
// level tests reach the log modules by reference, so they can preset a field, run a command and
// read the same field back. Those modules belong to the whole process, so the two level tests
// reset them before they set anything. The telnet test starts the console inside the test process,
// drives it from outside and shuts it down at the end.
TDebugLogModule &Module(int n)
{
    return *DebugLogModule(n);
}

TEST(DebugCmd, HelpListsTheCommands)
{
    CUlxScreenTap tTap;
    scenarahelp();
    EXPECT_EQ("\n------------------ scenara 调试命令 ------------------\n"
              "* 1.scenarahelp           ------- 显示调试信息\n"
              "* 2.scenaraver            ------- 版本信息\n"
              "* 3.scenarasetsl          ------- 设置屏幕打印等级. 参数:u8 byLevel\n"
              "* 4.scenarasetfl          ------- 设置文件打印等级. 参数:u8 byLevel\n"
              "*   byLevel: 0-关闭打印 1-只打印至文件 2-打印错误信息 3-打印重要信息 4-打印调试信息 "
              "5-打印临时信息 6-打印全部\n"
              "* 5.previewinfo           ------- 显示实时浏览信息\n",
              tTap.Text());
    scenaraver();
    // regex_match needs the whole text to fit, so this read must hold only what scenaraver
    // printed: the help text has to be gone from the tap after the first Text() call. The day is
    // matched as a space or digit and then a digit, since a build date pads a one-digit day with a
    // space.
    const std::string strVer = tTap.Text();
    // The date is the module's own build date, which a cached object keeps, so
    // only its form is checked.
    EXPECT_TRUE(std::regex_match(strVer, std::regex("\ncompile time: [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} "
                                                    "[0-9]{2}:[0-9]{2}:[0-9]{2} ver:8\\.1\\.7\\.842800\\(2023-07-15\\)\n")))
        << strVer;
}

// The help lists levels 0 to 6 for both; the screen level takes 7 as well.
TEST(DebugCmd, LevelCommandsCheckTheirRange)
{
    // Levels set by earlier tests would otherwise carry over into this one.
    DebugLogResetForTest();
    DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
    const struct {
        void (*pfCmd)(uint8_t);
        uint8_t byLevel;
        bool bAccepted;
        // The pointer to member picks the field a case looks at, so one loop serves both the
        // screen and the file command.
        int TDebugLogModule::*pnField;
    } atCase[] = {
        {scenarasetsl, 7, true, &TDebugLogModule::nForwardLevel},
        {scenarasetsl, 0, true, &TDebugLogModule::nForwardLevel},
        {scenarasetsl, 8, false, &TDebugLogModule::nForwardLevel},
        {scenarasetsl, 255, false, &TDebugLogModule::nForwardLevel},
        {scenarasetfl, 6, true, &TDebugLogModule::nRecordLevel},
        {scenarasetfl, 7, false, &TDebugLogModule::nRecordLevel},
    };
    for (const auto &t : atCase) {
        // No case passes 3, so a 3 read back means the level was refused, and any other value
        // means it was written.
        Module(DEBUGLOG_MOD_SCENARA).*t.pnField = 3;
        Module(DEBUGLOG_MOD_SCENARA).dwForward = 0;
        // A tap made anew for each case holds the output of that case alone.
        CUlxScreenTap tTap;
        t.pfCmd(t.byLevel);
        const std::string strShown = tTap.Text();
        if (t.bAccepted) {
            // The cast makes a failure print the level as a number; a uint8_t would be streamed as
            // a character.
            EXPECT_EQ(t.byLevel, Module(DEBUGLOG_MOD_SCENARA).*t.pnField) << int(t.byLevel);
            EXPECT_EQ("", strShown);
        } else {
            EXPECT_EQ(3, Module(DEBUGLOG_MOD_SCENARA).*t.pnField) << int(t.byLevel);
            EXPECT_EQ("Parameter Error!\n", strShown);
        }
    }
    // The last case of the loop cleared dwForward and then had its file level refused, so the 1
    // read below comes from this call: setting a screen level also turns forwarding on.
    scenarasetsl(5);
    EXPECT_EQ(1u, Module(DEBUGLOG_MOD_SCENARA).dwForward);
}

TEST(DebugCmd, LevelSettersNameOneModuleOrAll)
{
    DebugLogResetForTest();
    // For the print level, module 0 stands for all of them: the sample below takes both ends, 0
    // and 255, and some between. The third argument ends up in dwForward.
    DebugLogMoudlePrintLevelOn(0, 4, 1);
    for (int n : {0, 1, 32, 177, 255}) {
        EXPECT_EQ(4, Module(n).nForwardLevel) << n;
        EXPECT_EQ(1u, Module(n).dwForward) << n;
    }
    DebugLogMoudlePrintLevelOn(32, 6, 0);
    EXPECT_EQ(6, Module(32).nForwardLevel);
    EXPECT_EQ(0u, Module(32).dwForward);
    // The neighbour keeps the 4 from the call for all modules, so naming 32 touched 32 alone.
    EXPECT_EQ(4, Module(33).nForwardLevel);

    // The file level setter has no such wildcard: 0 is a module like the others here, and module 1
    // stays at 0.
    DebugLogMoudleFileLevelSet(0, 5);
    EXPECT_EQ(5, Module(0).nRecordLevel);
    EXPECT_EQ(0, Module(1).nRecordLevel);
    DebugLogMoudleFileLevelSet(177, 2);
    EXPECT_EQ(2, Module(177).nRecordLevel);

    // 256 is one past the last module that can be set. Both calls must change nothing: 255 keeps
    // its 4, and the entry read for 256 stays at zero.
    DebugLogMoudlePrintLevelOn(256, 1, 1);
    DebugLogMoudleFileLevelSet(256, 1);
    EXPECT_EQ(4, Module(255).nForwardLevel);
    EXPECT_EQ(0, Module(256).nForwardLevel);
    EXPECT_EQ(0, Module(256).nRecordLevel);
}

// The console finds the commands in the table under the program's name, and
// only there: nothing is looked up as a symbol.
TEST(DebugCmd, CommandsAreInTheTableUnderTheProgramName)
{
    EnsureQtApp();
    ScenaraRegistDebugCmds();
    // Registering twice must do no harm: each name still has to be found afterwards.
    ScenaraRegistDebugCmds();
    for (const char *sz : {"scenarahelp", "scenaraver", "scenarasetsl", "scenarasetfl", "previewinfo"}) {
        EXPECT_NE(nullptr, UlxCmdFind(SCENARA_MODULE_NAME, sz)) << sz;
    }
    // This function is linked into the program, as the test above calls it directly, yet it has no
    // table entry and so must not be found.
    EXPECT_EQ(nullptr, UlxCmdFind(SCENARA_MODULE_NAME, "DebugLogMoudlePrintLevelOn"));

    DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
    // A table entry is called with ten arguments, however few the command uses. The 6 comes first
    // and arrives as the level; the zeros fill the rest.
    UlxCmdFind(SCENARA_MODULE_NAME, "scenarasetsl")(6, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(6, Module(DEBUGLOG_MOD_SCENARA).nForwardLevel);

    // Without a live view there is nothing to show; with one, its play pane
    // dumps its windows and its data check.
    CUlxScreenTap tTap;
    previewinfo();
    EXPECT_EQ("", tTap.Text());
    // No handle is passed to the command: it finds the live view by itself, so the object must
    // still exist when previewinfo runs.
    CPreview tPreview;
    UlxCmdFind(SCENARA_MODULE_NAME, "previewinfo")(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const std::string strDump = tTap.Text();
    EXPECT_NE(std::string::npos, strDump.find("[CPreviewPlayPane::PrintInfo][L:")) << strDump;
    EXPECT_NE(std::string::npos, strDump.find("grid:0 chnid:0, bitstreamId:0, volume:50, audiotype:2, playing:0, "
                                              "pause:0, record:0, digitalzoom:0, reconnectcount=0\n"))
        << strDump;
    EXPECT_NE(std::string::npos, strDump.find("checkdecinfo timer is Active:1, interval:5000\n")) << strDump;
}

// Returns what the command printed and drops its exit status, so a failed command shows only
// through its missing text.
std::string Shell(const std::string &strCmd)
{
    QString str;
    RunCommand(QString::fromStdString(strCmd), &str);
    return str.toStdString();
}

// Holds one terminal on a tmux server of its own. The process id in the socket name keeps parallel
// runs and a user's own tmux apart, and each call finds the server again by that name. The
// destructor ends the server with all it runs, also when a failed ASSERT leaves the test early.
class CTmux {
public:
    CTmux() : m_strTmux("tmux -L scenaracmd" + std::to_string(getpid())) {}
    ~CTmux() { Shell(m_strTmux + " kill-server 2>/dev/null"); }

    bool Start(const std::string &strCmd)
    {
        // The pane outlives the command, so the last screen can still be read.
        return system((m_strTmux + " -f /dev/null new-session -d -x 160 -y 60 '" + strCmd + "; sleep 30'").c_str()) ==
               0;
    }
    // The keys pass through a shell first. Quoted words arrive as one string with their space
    // kept, while Enter outside the quotes is taken as the key.
    void Keys(const std::string &strKeys) { Shell(m_strTmux + " send-keys " + strKeys); }
    // Reads up to 500 lines of history too and joins wrapped lines, so text that has scrolled away
    // is still found. It also means that a search can hit the output of an earlier command.
    std::string Screen() { return Shell(m_strTmux + " capture-pane -p -J -S -500 2>/dev/null"); }

    // The screen once it shows strText, or the last screen after 30 s.
    std::string WaitFor(const std::string &strText)
    {
        // A timeout is not reported, so a caller that depends on the text has to search the result
        // again. The steady clock keeps the limit right if the system time is changed.
        auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

TEST(DebugCmdConsole, TelnetSessionRunsTheCommands)
{
    // A missing tool skips the test before the console is started, so nothing is left to shut
    // down.
    if (system("command -v tmux >/dev/null 2>&1 && command -v telnet >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "tmux or telnet missing (scripts/install-deps)";
    }
    EnsureQtApp();
    DebugLogRegist(DEBUGLOG_MOD_SCENARA, "scenara", "scenaralog");
    ScenaraStartDebugConsole();
    const u16 wPort = UlxTelPort();
    ASSERT_NE(0, wPort);
    // Loopback only.
    const std::string strListen = Shell("ss -Hltn");
    // The space after the port ends the number: without it, port 2323 would also match a listener
    // on 23230.
    EXPECT_NE(std::string::npos, strListen.find("127.0.0.1:" + std::to_string(wPort) + " ")) << strListen;
    EXPECT_EQ(std::string::npos, strListen.find("0.0.0.0:" + std::to_string(wPort) + " ")) << strListen;

    CTmux tTmux;
    ASSERT_TRUE(tTmux.Start("telnet 127.0.0.1 " + std::to_string(wPort)));
    std::string str = tTmux.WaitFor("Username:");
    // Each Enter waits for its prompt, so that the two empty answers do not run ahead of the
    // questions.
    tTmux.Keys("Enter");
    tTmux.WaitFor("Password:");
    tTmux.Keys("Enter");
    str = tTmux.WaitFor("->");
    ASSERT_NE(std::string::npos, str.find("->")) << str;

    tTmux.Keys("scenarahelp Enter");
    // This is the last line of the help, so the first one is on the screen by then. The searched
    // parts stop before the Chinese text and do not depend on how the pane shows it.
    str = tTmux.WaitFor("previewinfo           ------- ");
    EXPECT_NE(std::string::npos, str.find("* 1.scenarahelp           ------- ")) << str;
    EXPECT_NE(std::string::npos, str.find("* 5.previewinfo           ------- ")) << str;

    tTmux.Keys("scenaraver Enter");
    str = tTmux.WaitFor("ver:8.1.7.842800(2023-07-15)");
    EXPECT_NE(std::string::npos, str.find("ver:8.1.7.842800(2023-07-15)")) << str;

    tTmux.Keys("'scenarasetfl 7' Enter");
    str = tTmux.WaitFor("Parameter Error!");
    EXPECT_NE(std::string::npos, str.find("Parameter Error!")) << str;

    tTmux.Keys("'scenarasetsl 7' Enter");
    tTmux.Keys("scenaraver Enter");
    // An accepted level prints nothing, and the version text is already on the screen from before,
    // so WaitFor would return at once. A fixed pause gives both commands time to run.
    QTest::qWait(500);
    str = tTmux.Screen();
    // Only the file-level command was refused.
    size_t nFirst = str.find("Parameter Error!");
    // The search starts one past the first hit, so it finds only a second refusal, which would
    // belong to the screen level command.
    EXPECT_EQ(std::string::npos, str.find("Parameter Error!", nFirst + 1)) << str;
    // The console runs in this process, so the level typed over telnet can be read straight from
    // memory.
    EXPECT_EQ(7, Module(DEBUGLOG_MOD_SCENARA).nForwardLevel);

    QFile tScreen(ArtefactPath("scenara-console.txt"));
    // The saved screen is only a record for the reader; failing to write it does not fail the
    // test.
    if (tScreen.open(QIODevice::WriteOnly)) {
        tScreen.write(str.c_str(), static_cast<qint64>(str.size()));
    }
    tTmux.Keys("bye Enter");
    // Telnet prints this when the other end closes, so the session is over before the console is
    // shut down.
    tTmux.WaitFor("Connection closed by foreign host.");
    UlxQuit();
}

}  // namespace
