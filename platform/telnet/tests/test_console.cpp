// The console through a real socket on loopback: greeting, login, prompt,
// refusal of other source addresses, client replacement, commands, ^S/^R.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/passivetcp.h"
#include "telclient.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxlogconf.h"
#include "ulx/ulxlogtap.h"

namespace {
// Drives the console of this process as a client would and mostly compares the exact bytes it
// answers. The tests share one running platform, so TearDown resets what a test may have changed.
// CTelClient consumes text up to an expected ending, so a check relies on earlier output having
// been read. Commands leave their arguments in g_vecArgs and g_vecText; reading up to the prompt
// first makes sure the command has returned before the test looks at them.
const std::string kNegotiation("\xFF\xFD\x01\xFF\xFD\x22\xFF\xFD\x21\xFF\xFB\x01\xFF\xFB\x03", 15);
const std::string kRule = "*===============================================================\n\r";
const std::string kBanner = kRule + "Welcome to use the Telnet Server.\n\r" + kRule;
const std::string kPrompt = "ulx_telnet_tests->";

std::vector<intptr_t> g_vecArgs;
std::vector<std::string> g_vecText;

// This already has the ten-argument form of a command, so it is registered as it is; TelTextLen
// needs ULX_CMD for its text parameter.
int TelRecord(intptr_t a0, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
              intptr_t a7, intptr_t a8, intptr_t a9)
{
    g_vecArgs = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9};
    return 42;
}

int TelTextLen(const char *sz)
{
    // The text is copied because the pointer need not stay valid after the command returns.
    g_vecText.push_back(sz);
    return static_cast<int>(g_vecText.back().size());
}

class Console : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CConsoleTask::Start();
        // CConsoleTask reports nothing when its start attempts run out, so a console that did not
        // come up is caught here.
        ASSERT_NE(0, UlxTelPort());
    }
    void TearDown() override
    {
        // These settings belong to the process, not to a connection. A test that fails between ^S
        // and ^R, for example, would otherwise leave the screen log stopped for the next one.
        UlxSetPrompt("");
        UlxSetTeleUserPwd("", "");
        UlxResumeScrnLog();
    }
};
}  // namespace

TEST_F(Console, GreetsWithNegotiationBannerAndUserPrompt)
{
    CTelClient tClient(UlxTelPort());
    ASSERT_TRUE(tClient.Connected());
    std::string str = tClient.ReadGreeting(kNegotiation);
    // The negotiation travels through the log, the banner directly: its
    // triples may fall anywhere among the banner's pieces, in their order.
    EXPECT_EQ(kNegotiation, CTelClient::NegotiationOf(str));
    EXPECT_EQ(kBanner + "Username:", CTelClient::StripNegotiation(str));
}

TEST_F(Console, LoginChecksTheSettingsAndTheLinesAreNotEchoedForThePassword)
{
    {
        CTelClient tClient(UlxTelPort());
        EXPECT_EQ("\r\n" + kPrompt, tClient.Login());  // two empty lines with empty settings
        UlxSetPrompt("netsdk");
        // A changed prompt shows the next time one is printed; an empty line asks for it without a
        // new connection.
        tClient.Send("\r\n");
        EXPECT_EQ("\r\nnetsdk->", tClient.ReadUntil("->"));
        UlxSetPrompt("");
    }
    ASSERT_TRUE(UlxSetTeleUserPwd("admin", "s3cret"));
    struct {
        const char *szUser;
        const char *szPassword;
        bool bIn;
    } atCase[] = {
        {"", "", false},          {"admin", "", false},    {"admin", "wrong", false}, {"other", "s3cret", false},
        {"someone", "", false},   {"admin", "s3cret", true},
    };
    // a failed login returns to the user name on the same connection
    CTelClient tClient(UlxTelPort());
    tClient.ReadUntil("Username:");
    // Each round begins with the console waiting for a user name, which a failed login leads back
    // to. The successful case must stay last, because it ends at the command prompt instead.
    for (const auto &c : atCase) {
        tClient.Send(std::string(c.szUser) + "\r\n");
        EXPECT_EQ(std::string(c.szUser) + "\r\nPassword:", tClient.ReadUntil("Password:"));
        tClient.Send(std::string(c.szPassword) + "\r\n");
        // the password is never echoed
        std::string str = tClient.ReadUntil(c.bIn ? "->" : "Username:");
        // The five failures must look alike: a wrong user with the right password gets the same
        // answer as the right user with a wrong one.
        EXPECT_EQ(c.bIn ? "\r\n" + kPrompt : "\r\nUsername:", str) << c.szUser << "/" << c.szPassword;
    }
    tClient.Send("bye\r\n");
    tClient.ReadUntil("Username:");  // bye does not reach here: the console closed the connection
    EXPECT_TRUE(tClient.Closed());
}

TEST_F(Console, OverlongLoginLineChangesNothing)
{
    CTelClient tClient(UlxTelPort());
    tClient.ReadUntil("Username:");
    tClient.Send(std::string(20, 'u') + "\r");
    // Twenty characters are already too many. The console names the length it counted and returns
    // to the user name without asking for a password.
    EXPECT_EQ(std::string(20, 'u') + "\r\nUlx:CMD NAME is too long! dwCmdlen=20\n\rUsername:",
              tClient.ReadUntil("Username:"));
}

TEST_F(Console, RefusesAClientFromAnotherLoopbackAddress)
{
    CTelClient tClient(UlxTelPort(), "127.0.0.2");
    ASSERT_TRUE(tClient.Connected());
    EXPECT_EQ("only localhost can telnet,closed by telnetSvr\n", tClient.ReadToClose());
    EXPECT_TRUE(tClient.Closed());
}

TEST_F(Console, ASecondClientReplacesTheFirst)
{
    CTelClient tFirst(UlxTelPort());
    tFirst.Login();
    CTelClient tSecond(UlxTelPort());
    // The second client has connected but not logged in yet, so the connection alone is enough to
    // push out the first.
    EXPECT_EQ("another telnet client log in\n", tFirst.ReadToClose());
    EXPECT_TRUE(tFirst.Closed());
    // the newcomer starts from the user name
    EXPECT_EQ("\r\n" + kPrompt, tSecond.Login());
}

TEST_F(Console, RunsRegisteredCommandsWithTheirArguments)
{
    ASSERT_TRUE(UlxCmdRegister("teltest.so", "telRecord", TelRecord, "records its arguments"));
    ASSERT_TRUE(UlxCmdRegister("teltest.so", "telTextLen", ULX_CMD(TelTextLen), "length of a text"));
    CTelClient tClient(UlxTelPort());
    tClient.Login();

    tClient.Send("telRecord word 0 12 'a' \"12\" -3\r\n");
    std::string str = tClient.ReadUntil(kPrompt);
    EXPECT_NE(std::string::npos, str.find("\n\rvalue=42\n\r")) << str;
    ASSERT_EQ(10u, g_vecArgs.size());
    // Index 0 is the bare word and index 4 the quoted "12"; the checks pass over both. 'a' arrives
    // as its character code, 97.
    EXPECT_EQ(0, g_vecArgs[1]);
    EXPECT_EQ(12, g_vecArgs[2]);
    EXPECT_EQ(97, g_vecArgs[3]);
    EXPECT_EQ(-3, g_vecArgs[5]);
    EXPECT_EQ(0, g_vecArgs[6]);  // missing arguments are 0

    tClient.Send("  telTextLen(\"two words\")\r\n");  // leading blanks are skipped
    str = tClient.ReadUntil(kPrompt);
    // "two words" has 3 + 1 + 5 = 9 characters: the quotes are not counted, and the blank inside
    // them does not split the argument.
    EXPECT_NE(std::string::npos, str.find("value=9")) << str;
    ASSERT_FALSE(g_vecText.empty());
    EXPECT_EQ("two words", g_vecText.back());

    struct {
        const char *szLine;
        const char *szOut;
    } atCase[] = {
        {"nosuchcommand 1 2", "function 'nosuchcommand' doesn't exist!\n\r"},
        {"telTextLen \"odd", "input error.\n\r"},
        {"telTextLen 'ab'", "input error.\n\r"},
        {"ulxrc 0 telRecord", "\n\rnot find func telRecord in module:\n\r"},
    };
    // The last case relies on the module list still being empty. Once teltest.so is registered
    // below, the same ulxrc call finds telRecord.
    for (const auto &c : atCase) {
        tClient.Send(std::string(c.szLine) + "\r\n");
        EXPECT_EQ(std::string(c.szLine) + "\r\n" + c.szOut + kPrompt, tClient.ReadUntil(kPrompt)) << c.szLine;
    }

    // a module in the list: ulxms shows it, ulxrc calls into it with arguments 3 on
    EXPECT_FALSE(UlxRegistModule("notloaded.so"));
    // As the first module in the list it gets number 0, which the ulxrc lines below use.
    ASSERT_TRUE(UlxRegistModule("teltest.so"));
    tClient.Send("ulxms\r\n");
    str = tClient.ReadUntil(kPrompt);
    EXPECT_NE(std::string::npos, str.find("MoudleName:teltest.so\t,MoudleNum:0\n\r\n\r")) << str;
    tClient.Send("ulxrc 0 telRecord 7 8\r\n");
    str = tClient.ReadUntil(kPrompt);
    EXPECT_NE(std::string::npos, str.find("value=42")) << str;
    EXPECT_EQ(7, g_vecArgs[0]);
    EXPECT_EQ(8, g_vecArgs[1]);
    tClient.Send("ulxrc 0 UlxResumeScrnLog\r\n");  // the platform's commands are in every module
    EXPECT_NE(std::string::npos, tClient.ReadUntil(kPrompt).find("value=0"));
    // Number 1 lies past the single module in the list and gets the same answer as a function that
    // is not found.
    tClient.Send("ulxrc 1 telRecord\r\n");
    EXPECT_NE(std::string::npos, tClient.ReadUntil(kPrompt).find("\n\rnot find func telRecord in module:\n\r"));

    tClient.Send("ulxhelp\r\n");
    str = tClient.ReadUntil(kPrompt);
    // A find result of 0 means that the reply starts with this text. The comparison stops before
    // the compile time, which changes with the build.
    EXPECT_EQ(0u, str.find("ulxhelp\r\nUlx Version: ULX.MSG_COMPRESS.64Bit.20160308. Compile Time: ")) << str;
    EXPECT_NE(std::string::npos, str.find("\n\rUlxNodeShow:\n\rFunction: show information about all extern nodes\n\r"));
    EXPECT_NE(std::string::npos, str.find("  ulxsetwelog Level           : whether write error log\n\r"));

    tClient.Send("bye\r\n");
    EXPECT_EQ("bye\r\n\n\r  bye......\n\r", tClient.ReadToClose());
    EXPECT_TRUE(tClient.Closed());
}

TEST_F(Console, CtrlSStopsScreenOutputUntilCtrlR)
{
    CTelClient tClient(UlxTelPort());
    tClient.Login();
    // The control character acts at once: no line end is sent, and the expected answer holds no
    // echo of it.
    tClient.Send("\x13");
    EXPECT_EQ("\n\rScreen log disabled temporarily. Use ^R to resume it if necessary.\n\r\n\r" + kPrompt,
              tClient.ReadUntil(kPrompt));
    // Ordinary lines wait for ^R; lines of UlxPrintf would still be shown.
    UlxLog(1, "while stopped\n");
    // The line must be through the log while the screen is still stopped; handled after ^R, it
    // could appear and upset the exact comparisons that follow.
    ASSERT_TRUE(UlxLogWaitIdle(2000));
    tClient.Send("\x12");
    EXPECT_EQ("\n\rScreen log resumed again.\n\r" + kPrompt, tClient.ReadUntil(kPrompt));
    UlxPrintf(TRUE, FALSE, "after resume\n");
    EXPECT_EQ("after resume\n\r", tClient.ReadUntil("after resume\n\r"));

    // console output itself: every line feed gains a carriage return; null sends nothing
    EXPECT_TRUE(UlxTelWrite("a\nb\n\n", 5));
    // Five characters go in and eight come out, as each of the three line feeds brings a carriage
    // return.
    EXPECT_EQ("a\n\rb\n\r\n\r", tClient.ReadUntil("b\n\r\n\r"));
    EXPECT_FALSE(UlxTelWrite(nullptr, 3));
    tClient.Send("bye\r\n");
    tClient.ReadToClose();
    // once the console has dropped the client, output reports that nobody got it
    for (int i = 0; i < 50 && UlxTelClientConnected(); ++i) {
        // The client can see the close before the console has updated its own state, so the test
        // allows it up to 50 x 20 ms, one second.
        UlxOsSleep(20);
    }
    EXPECT_FALSE(UlxTelWrite("lost\n", 5));
}

TEST_F(Console, LineEditingAndTheLineLimit)
{
    CTelClient tClient(UlxTelPort());
    tClient.Login();
    // backspace removes, escape bytes and telnet commands are not input
    tClient.Send(std::string("nosuchX\bY\x1b\xff\xfb\x18Z\r\n", 17));
    // The console answers a backspace with "\b \b": step back, overwrite with a blank, step back
    // again. That removes X, and Y and Z then complete the name nosuchYZ.
    EXPECT_EQ("nosuchX\b \bYZ\r\nfunction 'nosuchYZ' doesn't exist!\n\r" + kPrompt, tClient.ReadUntil(kPrompt));
    // the 101st character runs the first 100 as a line
    tClient.Send(std::string(101, 'q'));
    std::string str = tClient.ReadUntil(kPrompt);
    EXPECT_EQ(std::string(100, 'q') + "\n\rfunction '" + std::string(100, 'q') + "' doesn't exist!\n\r" + kPrompt, str);
    // A bare prompt in reply shows that the 101st character was dropped. Had it been kept, this
    // line would have run as the unknown function 'q'.
    tClient.Send("\r\n");
    EXPECT_EQ("\r\n" + kPrompt, tClient.ReadUntil(kPrompt));
}

TEST_F(Console, FallsBackToTheFirstFreePortFrom2500)
{
    // Port 0 lets the system pick a free port, and the open socket keeps it occupied, so the
    // console has to fall back.
    ULX_SOCKET sTaken = PassiveTcp(0);
    ASSERT_NE(ULX_INVALID_SOCKET, sTaken);
    sockaddr_in tAddr{};
    socklen_t nLen = sizeof(tAddr);
    getsockname(sTaken, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
    u16 wTaken = ntohs(tAddr.sin_port);
    // loopback only
    EXPECT_EQ(htonl(INADDR_LOOPBACK), tAddr.sin_addr.s_addr);

    // On a running console this moves it to another port. The other tests ask UlxTelPort afresh,
    // so they follow it.
    ASSERT_TRUE(UlxTelInit(wTaken));
    u16 wPort = UlxTelPort();
    EXPECT_GE(wPort, 2500);
    EXPECT_LE(wPort, 7999);
    {
        CTelClient tClient(wPort);
        ASSERT_TRUE(tClient.Connected()) << wPort;
        std::string str = tClient.ReadGreeting(kBanner);
        EXPECT_NE(std::string::npos, CTelClient::StripNegotiation(str).find(kBanner)) << wPort << " " << str;
    }
    close(sTaken);

    // a free requested port is used as it is
    ULX_SOCKET sProbe = PassiveTcp(0);
    getsockname(sProbe, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
    u16 wFree = ntohs(tAddr.sin_port);
    // The probe serves to learn the number of a free port and must let go of it before the console
    // can listen there.
    close(sProbe);
    ASSERT_TRUE(UlxTelInit(wFree));
    EXPECT_EQ(wFree, UlxTelPort());
    CTelClient tClient(wFree);
    EXPECT_NE(std::string::npos, CTelClient::StripNegotiation(tClient.ReadGreeting(kBanner)).find(kBanner));
}
