/*
 * Start writes the connection scripts as JSON into a fresh temporary folder, spawns a Python child
 * on them and learns the child's port from its standard output. Target turns that port into the
 * address the client under test connects to, so it needs a successful Start first. Received and
 * Accepted look at the conn-N.bin files in the same folder; read them after Wait, because until
 * the child has ended it may still be writing. The free functions build the requests, answers and
 * certificates that the tests feed to both sides.
 */
#include "httppeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include "testpaths.h"

extern char **environ;

namespace {

std::string JsonText(const std::string &s)
{
    std::string strOut = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            strOut += '\\';
            strOut += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Six characters of escape and the terminator need 7 bytes.
            char ach[8];
            snprintf(ach, sizeof(ach), "\\u%04x", c);
            strOut += ach;
        } else {
            strOut += static_cast<char>(c);
        }
    }
    return strOut + "\"";
}

std::string MakeTempDir()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char achDir[] = "/tmp/httppeer-XXXXXX";
    const char *pszDir = mkdtemp(achDir);
    return pszDir != nullptr ? pszDir : "/tmp";
}

// A file that cannot be opened reads as an empty string, the same as a file without content.
std::string ReadFile(const std::string &strPath)
{
    std::ifstream tIn(strPath, std::ios::binary);
    std::stringstream tSs;
    tSs << tIn.rdbuf();
    return tSs.str();
}

bool Run(const std::string &strCmd)
{
    return system((strCmd + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

CHttpPeer::~CHttpPeer()
{
    // The child has to be gone before its folder is removed, as it reads its script and writes its
    // captures there.
    Wait();
    if (!m_strDir.empty()) {
        Run("rm -rf " + m_strDir);
    }
}

bool CHttpPeer::Start(const std::vector<TPeerConn> &vConns, const std::string &strCert, const std::string &strKey,
                      bool bIpv6, int nLimitSec)
{
    m_bIpv6 = bIpv6;
    m_strDir = MakeTempDir();
    std::string strJson = "{\"limit\": " + std::to_string(nLimitSec) + ", \"family\": " +
                          JsonText(bIpv6 ? "v6" : "v4") + ", \"rcvbuf\": " + std::to_string(m_nRecvBuf) +
                          ", \"tls\": ";
    // Without a certificate the whole "tls" entry is null, and the key path is ignored.
    strJson += strCert.empty() ? "null" : "{\"cert\": " + JsonText(strCert) + ", \"key\": " + JsonText(strKey) + "}";
    strJson += ", \"connections\": [";
    for (size_t i = 0; i < vConns.size(); ++i) {
        const TPeerConn &t = vConns[i];
        strJson += std::string(i ? ", " : "") + "{\"read\": " + (t.bRead ? "true" : "false") +
                   ", \"tls\": " + (t.bTls ? "true" : "false") +
                   ", \"read_after_ms\": " + std::to_string(t.nReadAfterMs) + ", \"actions\": [";
        for (size_t j = 0; j < t.vActions.size(); ++j) {
            const TPeerAction &a = t.vActions[j];
            strJson += j ? ", " : "";
            switch (a.eKind) {
            case TPeerAction::kSend: strJson += "{\"send\": " + JsonText(a.strText) + "}"; break;
            case TPeerAction::kPattern: strJson += "{\"pattern\": " + std::to_string(a.nValue) + "}"; break;
            case TPeerAction::kSleep: strJson += "{\"sleep\": " + std::to_string(a.nValue) + "}"; break;
            case TPeerAction::kSilent: strJson += "{\"silent\": true}"; break;
            }
        }
        strJson += "]}";
    }
    strJson += "]}";
    const std::string strScript = m_strDir + "/script.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child is spawned to read it.
    std::ofstream(strScript) << strJson;

    int anPipe[2];
    // O_CLOEXEC keeps both original pipe ends out of the child. The copy that dup2 puts on
    // descriptor 1 does not inherit the flag, so the child's standard output stays connected.
    if (pipe2(anPipe, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t tActions;
    posix_spawn_file_actions_init(&tActions);
    posix_spawn_file_actions_adddup2(&tActions, anPipe[1], 1);
    const std::string strPeer = SourcePath("netsdk/core/http/tests/httppeer.py");
    const char *apszArgv[] = {"/usr/bin/python3", strPeer.c_str(), strScript.c_str(), m_strDir.c_str(), nullptr};
    pid_t nPid = -1;
    const int nRet = posix_spawn(&nPid, apszArgv[0], &tActions, nullptr, const_cast<char **>(apszArgv), environ);
    posix_spawn_file_actions_destroy(&tActions);
    // The parent must drop its own write end. Otherwise a child that dies before printing would
    // give no end of file, and the loop below would sit out its full 10 s poll.
    close(anPipe[1]);
    if (nRet != 0) {
        close(anPipe[0]);
        return false;
    }
    // Stored before the port is known, so that a child which never reports one is still reaped by
    // Wait or the destructor.
    m_nPid = nPid;
    std::string strLine;
    pollfd tPfd = {anPipe[0], POLLIN, 0};
    // The line may arrive in pieces, so reading goes on until a newline. The 10 s apply to each
    // poll, not to the loop as a whole; a time-out, an error or end of file leaves the line as it
    // is for the check below.
    while (strLine.find('\n') == std::string::npos && poll(&tPfd, 1, 10000) > 0) {
        char ach[64];
        const ssize_t n = read(anPipe[0], ach, sizeof(ach));
        if (n <= 0) {
            break;
        }
        strLine.append(ach, static_cast<size_t>(n));
    }
    close(anPipe[0]);
    unsigned nPort = 0;
    if (sscanf(strLine.c_str(), "PORT %u", &nPort) != 1) {
        return false;
    }
    m_wPort = static_cast<unsigned short>(nPort);
    return true;
}

void CHttpPeer::Wait()
{
    // Makes a second call harmless, such as the destructor's after a test's own Wait. It also
    // keeps -1 away from kill, which would signal every process the user may signal.
    if (m_nPid <= 0) {
        return;
    }
    // The peer ends by itself; a stuck one is ended after a bound.
    for (int i = 0; i < 300; ++i) {
        // 300 rounds with 20 ms of sleep give the child about 6 s to end, so a script that may run
        // longer than that after the call gets cut off.
        int nStatus = 0;
        if (waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid) {
            m_nPid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(m_nPid, SIGKILL);
    // Blocks only briefly, since SIGKILL cannot be caught; without it the child would remain as a
    // zombie.
    waitpid(m_nPid, nullptr, 0);
    m_nPid = -1;
}

std::string CHttpPeer::Received(int n)
{
    return ReadFile(m_strDir + "/conn-" + std::to_string(n) + ".bin");
}

// Tests for the file itself, because Received returns the same empty string for a connection that
// sent nothing and for one that never came.
bool CHttpPeer::Accepted(int n)
{
    return access((m_strDir + "/conn-" + std::to_string(n) + ".bin").c_str(), F_OK) == 0;
}

TConnectParm CHttpPeer::Target(bool bHttps) const
{
    TConnectParm t;
    memset(&t, 0, sizeof(t));
    // Port and IPv4 address are held in network byte order. The port is kept after the peer ends,
    // so a test can aim at it again once nobody listens.
    t.tIpAddr.wPort = htons(m_wPort);
    if (m_bIpv6) {
        t.tIpAddr.eIpVersion = NET_IP_VERSION_V6;
        inet_pton(AF_INET6, "::1", t.tIpAddr.abyIPv6);
    } else {
        t.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
        t.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    }
    t.bEnableHttps = bHttps ? 1 : 0;
    return t;
}

std::string HttpAnswer(const std::string &strBody, const std::string &strStatus)
{
    // The length counts the bytes of the body alone: "ok" gives Content-Length: 2.
    return "HTTP/1.1 " + strStatus + "\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}

std::string StatusBody(const std::string &strInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<responsestatus>" + strInner + "</responsestatus>\n";
}

// The static is initialised by one call of the lambda, so the helper script runs twice per process
// however many tests ask for certificates.
const TTestCerts &TestCerts()
{
    static const TTestCerts s_tCerts = [] {
        TTestCerts t;
        t.strDir = MakeTempDir();
        const std::string d = t.strDir + "/";
        // A second run of the helper in another folder gives a CA that nobody trusts.
        Run("sh " + SourcePath("tools/recsim/make-certs.sh") + " " + d + "certs");
        Run("sh " + SourcePath("tools/recsim/make-certs.sh") + " " + d + "other");
        t.strCa = d + "certs/ca.pem";
        t.strGood = d + "certs/server.pem";
        t.strGoodKey = d + "certs/server.key";
        t.strWrongName = d + "certs/wrongname.pem";
        t.strWrongNameKey = d + "certs/wrongname.key";
        t.strSelf = d + "certs/selfsigned.pem";
        t.strSelfKey = d + "certs/selfsigned.key";
        t.strOtherCa = d + "other/server.pem";
        t.strOtherCaKey = d + "other/server.key";
        // The certificates object may be gone when this runs: keep the folder's name apart.
        static const std::string *s_pstrDir = new std::string(t.strDir);
        // atexit takes a plain function pointer, so the lambda cannot capture the name and reaches
        // it through the static pointer. That string is never deleted and therefore outlives
        // static destruction.
        std::atexit([] { Run("rm -rf " + *s_pstrDir); });
        return t;
    }();
    return s_tCerts;
}

std::vector<char> RequestBuf(const std::string &strRequest, int nSize)
{
    std::vector<char> v(static_cast<size_t>(nSize), '\0');
    // Longer text is cut to leave the last byte as terminator: with nSize 16, a request of 100
    // bytes is copied up to byte 15. nSize must be at least 1, or size() - 1 would wrap.
    memcpy(v.data(), strRequest.data(), strRequest.size() < v.size() ? strRequest.size() : v.size() - 1);
    return v;
}

// The default body is 27 bytes long, so the head then says Content-Length:27, without a blank
// after the colon.
std::string PostRequest(const std::string &strBody)
{
    return "POST /nvrcgi/system/GetState HTTP/1.1\r\nContent-Length:" + std::to_string(strBody.size()) +
           "\r\nHost:127.0.0.1\r\n\r\n" + strBody;
}
