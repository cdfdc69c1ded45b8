// HTTPS: the peer's certificate is verified against the system store and the
// CA setting, and must name the address; the handshake has a time bound.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/http/httpapp.h"
#include "httppeer.h"
#include "netsdkerrno.h"

// Sends HTTPS requests from CHttpApp to local TLS peers and checks the code that comes back. Two
// kinds of peer take part, an `openssl s_server` child process run by CSslServer and the scripted
// CHttpPeer, and CertCases feeds the same table to both, so their verdicts must agree. The CA and
// time settings are static calls that outlast a request, so the fixture sets the CA file and time
// scale before a test and resets them after it. The last two tests use a silent peer to measure
// how long a handshake may hang.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The zeroed sin_port lets the kernel choose an unused port, which getsockname reads back. The
// socket is closed before the return, so the number is not reserved and the server has to be
// started with it at once.
unsigned short FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tSa;
    memset(&tSa, 0, sizeof(tSa));
    tSa.sin_family = AF_INET;
    tSa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof(tSa);
    bind(s, reinterpret_cast<sockaddr *>(&tSa), sizeof(tSa));
    getsockname(s, reinterpret_cast<sockaddr *>(&tSa), &nLen);
    close(s);
    return ntohs(tSa.sin_port);
}

// `openssl s_server` for one connection, answering with a fixed text.
class CSslServer {
public:
    // waitpid with WNOHANG returns 0 while the child still runs, so the loop grants it up to 250 x
    // 20 ms = 5 s to end by itself. It normally does, because `-naccept 1` ends the server after
    // one connection.
    ~CSslServer()
    {
        if (m_nPid > 0) {
            for (int i = 0; i < 250 && waitpid(m_nPid, nullptr, WNOHANG) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
    }
    // Returns true only after the server has printed ACCEPT. A client that connected earlier could
    // be refused, since nothing would be listening yet.
    bool Start(const std::string &strCert, const std::string &strKey, const std::string &strAnswer)
    {
        // s_server sends its standard input to the client, so the answer is put in a file that
        // becomes descriptor 0. The unnamed stream is closed at the end of its statement, which
        // completes the file before the child opens it.
        const std::string strAnswerFile = TestCerts().strDir + "/answer-" + std::to_string(getpid()) + ".txt";
        std::ofstream(strAnswerFile) << strAnswer;
        m_wPort = FreePort();
        int anPipe[2];
        // O_CLOEXEC keeps both pipe ends out of the child; the copy that dup2 makes as descriptor
        // 1 does not carry the flag and stays open there.
        if (pipe2(anPipe, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t tActions;
        posix_spawn_file_actions_init(&tActions);
        posix_spawn_file_actions_addopen(&tActions, 0, strAnswerFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&tActions, anPipe[1], 1);
        posix_spawn_file_actions_addopen(&tActions, 2, "/dev/null", O_WRONLY, 0);
        const std::string strAccept = "127.0.0.1:" + std::to_string(m_wPort);
        const char *apszArgv[] = {"/usr/bin/openssl", "s_server", "-accept", strAccept.c_str(), "-cert",
                                  strCert.c_str(), "-key", strKey.c_str(), "-naccept", "1", nullptr};
        const int nRet = posix_spawn(&m_nPid, apszArgv[0], &tActions, nullptr, const_cast<char **>(apszArgv), environ);
        posix_spawn_file_actions_destroy(&tActions);
        // With the parent's write end closed, a child that dies early makes read return 0, and the
        // loop ends without waiting for its time-out.
        close(anPipe[1]);
        if (nRet != 0) {
            close(anPipe[0]);
            m_nPid = -1;
            return false;
        }
        std::string strOut;
        pollfd tPfd = {anPipe[0], POLLIN, 0};
        // The marker may be split over two reads, so the output is gathered and searched as a
        // whole. The 10 s limit applies to one wait, not to the whole start.
        while (strOut.find("ACCEPT") == std::string::npos && poll(&tPfd, 1, 10000) > 0) {
            char ach[256];
            const ssize_t n = read(anPipe[0], ach, sizeof(ach));
            if (n <= 0) {
                break;
            }
            strOut.append(ach, static_cast<size_t>(n));
        }
        close(anPipe[0]);
        return strOut.find("ACCEPT") != std::string::npos;
    }
    TConnectParm Target() const
    {
        TConnectParm t;
        memset(&t, 0, sizeof(t));
        t.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
        t.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
        t.tIpAddr.wPort = htons(m_wPort);
        t.bEnableHttps = 1;
        return t;
    }

private:
    pid_t m_nPid = -1;
    unsigned short m_wPort = 0;
};

class HttpTlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CHttpApp::Init();
        CHttpApp::SetTimeScaleForTest(100);
        CHttpApp::SetCaFile(TestCerts().strCa.c_str());
    }
    void TearDown() override
    {
        CHttpApp::SetCaFile(nullptr);
        CHttpApp::SetTimeScaleForTest(100);
    }
};

// One row: the certificate and key the peer shows, the CA setting of the client, and the result
// Post must give.
struct TCertCase {
    const char *pszName;
    std::string strCert;
    std::string strKey;
    const char *pszCaSetting; // null: the system store only
    s32 nExpected;
};

// The rows hold pointers into the strings of TestCerts(), so that object has to outlive the table.
std::vector<TCertCase> CertCases()
{
    const TTestCerts &c = TestCerts();
    return {
        {"test CA named in the setting", c.strGood, c.strGoodKey, c.strCa.c_str(), NET_OK},
        {"test CA not named", c.strGood, c.strGoodKey, nullptr, ERR_NET_CREATE_SSL_FAILED},
        {"self-signed", c.strSelf, c.strSelfKey, c.strCa.c_str(), ERR_NET_CREATE_SSL_FAILED},
        {"self-signed named in the setting", c.strSelf, c.strSelfKey, c.strSelf.c_str(), NET_OK},
        {"unknown CA", c.strOtherCa, c.strOtherCaKey, c.strCa.c_str(), ERR_NET_CREATE_SSL_FAILED},
        {"wrong address in the certificate", c.strWrongName, c.strWrongNameKey, c.strCa.c_str(),
         ERR_NET_CREATE_SSL_FAILED},
    };
}

TEST_F(HttpTlsTest, CertificateTableAgainstSslServer)
{
    for (const TCertCase &t : CertCases()) {
        CSslServer tServer;
        ASSERT_TRUE(tServer.Start(t.strCert, t.strKey, HttpAnswer("ok"))) << t.pszName;
        CHttpApp::SetCaFile(t.pszCaSetting);
        std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
        CHttpApp tHttp;
        EXPECT_EQ(t.nExpected, tHttp.Post(tServer.Target(), vBuf.data(), 1024, nullptr, TRUE)) << t.pszName;
        if (t.nExpected == NET_OK) {
            EXPECT_STREQ("ok", vBuf.data()) << t.pszName;
        }
    }
}

TEST_F(HttpTlsTest, CertificateTableAgainstScriptedPeer)
{
    for (const TCertCase &t : CertCases()) {
        CHttpPeer tPeer;
        ASSERT_TRUE(tPeer.Start({{{TPeerAction::Send(HttpAnswer(StatusBody("<statuscode>201</statuscode>")))}}},
                                t.strCert, t.strKey));
        CHttpApp::SetCaFile(t.pszCaSetting);
        std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
        CHttpApp tHttp;
        // Post hands back the device's status code, so an accepted certificate gives 201 here.
        // That differs from NET_OK and shows that the answer was read and parsed.
        EXPECT_EQ(t.nExpected == NET_OK ? 201 : t.nExpected,
                  tHttp.Post(tPeer.Target(true), vBuf.data(), 1024, nullptr, TRUE))
            << t.pszName;
        tPeer.Wait();
        if (t.nExpected == NET_OK) {
            EXPECT_EQ(PostRequest(), tPeer.Received(0)) << "the request went through TLS unchanged";
        }
    }
}

TEST_F(HttpTlsTest, CaFolderSetting)
{
    // SetUp has named the CA file; it is cleared so that the folder alone can make the certificate
    // acceptable.
    CHttpApp::SetCaFile(nullptr);
    const std::string strDir = TestCerts().strDir + "/cadir-" + std::to_string(getpid());
    ASSERT_EQ(0, system(("mkdir -p " + strDir + " && cp " + TestCerts().strCa + " " + strDir + "/").c_str()));
    // The first pass names the folder and must succeed. The second clears it and must fail, which
    // shows that the folder made the difference; it also leaves no folder set for later tests, as
    // TearDown does not reset it.
    for (const char *pszDir : {strDir.c_str(), static_cast<const char *>(nullptr)}) {
        CHttpApp::SetCaDir(pszDir);
        CHttpPeer tPeer;
        ASSERT_TRUE(tPeer.Start({{{TPeerAction::Send(HttpAnswer("ok"))}}}, TestCerts().strGood, TestCerts().strGoodKey));
        std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
        CHttpApp tHttp;
        EXPECT_EQ(pszDir != nullptr ? NET_OK : ERR_NET_CREATE_SSL_FAILED,
                  tHttp.Post(tPeer.Target(true), vBuf.data(), 1024, nullptr, TRUE));
    }
}

// A peer that takes the connection and never answers the handshake.
TEST_F(HttpTlsTest, StalledHandshakeIsBounded)
{
    CHttpApp::SetTimeScaleForTest(10);  // 1 s in place of 10 s
    CHttpPeer tPeer;
    TPeerConn tConn;
    tConn.bRead = false;
    tConn.vActions = {TPeerAction::Silent()};
    // One connection for Post and one for HeartbeatPost.
    ASSERT_TRUE(tPeer.Start({tConn, tConn}));
    std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
    CHttpApp tHttp;
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(ERR_NET_CREATE_SSL_FAILED, tHttp.Post(tPeer.Target(true), vBuf.data(), 1024, nullptr, TRUE));
    long long llMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    // It waits for the time-out and then gives up instead of hanging. The upper
    // bound only tells a stall from an end: on two busy cores under the
    // sanitizers, setting up TLS alone was seen to take 9 s. The real-time case
    // checks the margin.
    EXPECT_GE(llMs, 900);
    EXPECT_LT(llMs, 60000);
    // The keep-alive of the state thread is bounded the same way.
    vBuf = RequestBuf(PostRequest(), 4096);
    t0 = Clock::now();
    EXPECT_EQ(ERR_NET_CREATE_SSL_FAILED, tHttp.HeartbeatPost(tPeer.Target(true), vBuf.data()));
    llMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_LT(llMs, 60000);
}

TEST_F(HttpTlsTest, StalledHandshakeRealTime)
{
    CHttpPeer tPeer;
    TPeerConn tConn;
    tConn.bRead = false;
    tConn.vActions = {TPeerAction::Silent()};
    ASSERT_TRUE(tPeer.Start({tConn}, "", "", false, 30));
    std::vector<char> vBuf = RequestBuf(PostRequest(), 1024);
    CHttpApp tHttp;
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(ERR_NET_CREATE_SSL_FAILED, tHttp.Post(tPeer.Target(true), vBuf.data(), 1024, nullptr, TRUE));
    const long long llMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    // At scale 100 the limit is the full 10 s: 100 ms are allowed for timer rounding below it and
    // 5 s for TLS set-up above it.
    EXPECT_GE(llMs, 9900);
    EXPECT_LT(llMs, 15000);
}

}  // namespace
