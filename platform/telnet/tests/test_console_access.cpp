// Who may read the console: the log's screen lines reach a client only after
// its login, and a local peer of another user is refused at once.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>

#include <string>

#include "telclient.h"
#include "telnet/ulxtelpriv.h"
#include "ulx/ulxlog.h"

namespace {

class ConsoleAccess : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CConsoleTask::Start();
        ASSERT_NE(0, UlxTelPort());
    }
    void TearDown() override { UlxSetTeleUserPwd("", ""); }
};

// A screen line of the log, queued and given time to go out.
void ScreenLine(const char *szText)
{
    UlxPrintf(TRUE, FALSE, "%s\n", szText);
    UlxLogWaitIdle(2000);
}

// What a connection made as another user receives until the console closes
// it (bounded); "" when the switch of user failed.
std::string ReceivedAs(uid_t uid, gid_t gid, u16 wPort)
{
    int anPipe[2];
    if (pipe(anPipe) != 0) {
        return "";
    }
    pid_t nPid = fork();
    if (nPid == 0) {
        close(anPipe[0]);
        if (setgid(gid) != 0 || setuid(uid) != 0) {
            _exit(2);
        }
        CTelClient tClient(wPort);
        std::string str = tClient.Connected() ? tClient.ReadToClose(5000) : std::string("not connected");
        if (!tClient.Closed()) {
            str += "[still open]";
        }
        ssize_t n = write(anPipe[1], str.data(), str.size());
        _exit(n == static_cast<ssize_t>(str.size()) ? 0 : 3);
    }
    close(anPipe[1]);
    std::string str;
    char ach[4096];
    ssize_t n;
    while ((n = read(anPipe[0], ach, sizeof(ach))) > 0) {
        str.append(ach, static_cast<size_t>(n));
    }
    close(anPipe[0]);
    int nStatus = 0;
    waitpid(nPid, &nStatus, 0);
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0 ? str : "";
}

}  // namespace

TEST_F(ConsoleAccess, NothingOfTheLogReachesAClientBeforeItsLogin)
{
    ASSERT_TRUE(UlxSetTeleUserPwd("admin", "s3cret"));
    CTelClient tClient(UlxTelPort());
    ASSERT_TRUE(tClient.Connected());
    tClient.ReadGreeting("Username:");
    ScreenLine("line-at-username");
    EXPECT_EQ("", tClient.ReadUntil("line-at-username", 300));
    tClient.Send("admin\r\n");
    EXPECT_EQ("admin\r\nPassword:", tClient.ReadUntil("Password:"));
    ScreenLine("line-at-password");
    tClient.Send("wrong\r\n");
    EXPECT_EQ("\r\nUsername:", tClient.ReadUntil("Username:"));
    ScreenLine("line-after-a-failed-login");
    tClient.Send("admin\r\n");
    tClient.ReadUntil("Password:");
    tClient.Send("s3cret\r\n");
    EXPECT_EQ("\r\nulx_telnet_tests->", tClient.ReadUntil("->"));
    // Logged in: the screen is this client's from now on, and nothing held
    // back from before comes after.
    ScreenLine("line-when-logged-in");
    std::string str = tClient.ReadUntil("line-when-logged-in\n\r");
    EXPECT_EQ("line-when-logged-in\n\r", str);
    EXPECT_EQ(std::string::npos, str.find("line-at"));
}

TEST_F(ConsoleAccess, ALocalPeerOfAnotherUserIsRefusedAndDisturbsNobody)
{
    // The owner's own connection, logged in; the kernel's tables name its user.
    CTelClient tOwner(UlxTelPort());
    ASSERT_TRUE(tOwner.Connected());
    EXPECT_EQ("\r\nulx_telnet_tests->", tOwner.Login());
    if (geteuid() != 0) {
        GTEST_SKIP() << "switching to another user needs root";
    }
    const passwd *ptNobody = getpwnam("nobody");
    ASSERT_NE(nullptr, ptNobody);
    std::string str = ReceivedAs(ptNobody->pw_uid, ptNobody->pw_gid, UlxTelPort());
    EXPECT_EQ("only the program's own user can telnet,closed by telnetSvr\n", str);
    // The owner's session goes on.
    tOwner.Send("\r\n");
    EXPECT_EQ("\r\nulx_telnet_tests->", tOwner.ReadUntil("->"));
}

TEST_F(ConsoleAccess, TheOwnerOfAPeerIsFoundInEitherTable)
{
    // An IPv4 and an IPv6 (mapped) client of an IPv4 listener on loopback.
    ULX_SOCKET sListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(sListen, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)));
    ASSERT_EQ(0, listen(sListen, 4));
    socklen_t nLen = sizeof(tAddr);
    getsockname(sListen, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
    for (int nFamily : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(nFamily == AF_INET ? "IPv4" : "IPv6");
        int sClient = socket(nFamily, SOCK_STREAM, 0);
        int nConnect;
        if (nFamily == AF_INET) {
            nConnect = connect(sClient, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr));
        } else {
            sockaddr_in6 t6{};
            t6.sin6_family = AF_INET6;
            t6.sin6_port = tAddr.sin_port;
            inet_pton(AF_INET6, "::ffff:127.0.0.1", &t6.sin6_addr);
            nConnect = connect(sClient, reinterpret_cast<sockaddr *>(&t6), sizeof(t6));
        }
        ASSERT_EQ(0, nConnect);
        int sAccepted = accept(sListen, nullptr, nullptr);
        ASSERT_GE(sAccepted, 0);
        uid_t uid = 12345;
        EXPECT_TRUE(UlxTelPeerUid(sAccepted, &uid));
        EXPECT_EQ(geteuid(), uid);
        close(sAccepted);
        close(sClient);
    }
    close(sListen);
    uid_t uid = 0;
    EXPECT_FALSE(UlxTelPeerUid(sListen, &uid));  // closed: no peer at all
}
