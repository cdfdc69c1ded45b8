/*
 * Runs a Python script as a child process and turns what it prints into events that a test can
 * wait for, beside a recorder for a stack's callback events. Spawn wires the pipes, a reader
 * thread splits the child's output into lines, and each line becomes either the port number or a
 * stored JSON event. Both recorders append under a mutex and wake waiters, which rescan the whole
 * history, so an event that came before the wait still counts. Start has to succeed before Port
 * gives a usable number.
 */
#include "lwspeer_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include "testpaths.h"

namespace {
const char *const kPython = "/usr/bin/python3";

// Returns the child's pid, or -1 when a pipe or the fork fails. A null pnStdin or pnStdout leaves
// that stream inherited from the parent.
int Spawn(const std::vector<std::string> &vArgs, int *pnStdin, int *pnStdout)
{
    int anIn[2] = {-1, -1};
    int anOut[2] = {-1, -1};
    if ((pnStdin != nullptr && pipe(anIn) != 0) || (pnStdout != nullptr && pipe(anOut) != 0)) {
        return -1;
    }
    std::vector<std::string> vAll = {kPython, SourcePath("netsdk/core/lws/tests/lwspeer.py")};
    vAll.insert(vAll.end(), vArgs.begin(), vArgs.end());
    int nPid = fork();
    if (nPid == 0) {
        if (pnStdin != nullptr) {
            dup2(anIn[0], 0);
            // Without this the child would hold the write end of its own stdin and would not see
            // end of file when the parent closes its side.
            close(anIn[1]);
        }
        if (pnStdout != nullptr) {
            dup2(anOut[1], 1);
            close(anOut[0]);
        }
        std::vector<char *> vArgv;
        for (auto &s : vAll) {
            vArgv.push_back(const_cast<char *>(s.c_str()));
        }
        vArgv.push_back(nullptr);
        execv(kPython, vArgv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    if (pnStdin != nullptr) {
        close(anIn[0]);
        *pnStdin = anIn[1];
    }
    if (pnStdout != nullptr) {
        // The parent's copy of the write end has to go, or ReadLoop's read would not reach end of
        // file after the child exits.
        close(anOut[1]);
        *pnStdout = anOut[0];
    }
    return nPid;
}
}  // namespace

// The order matters: closing stdin asks the child to end, its exit ends the reader's input, and
// the descriptor is closed after the join so that it does not vanish under a running read.
CLwsPeer::~CLwsPeer()
{
    if (m_nStdin >= 0) {
        close(m_nStdin);  // the peer ends when its input closes
    }
    if (m_nPid > 0) {
        // WNOHANG gives 0 while the child still runs. The polls are 100 ms apart; a child that
        // survives 31 of them, about 3.1 s, is killed, and the remaining 19 rounds are there to
        // reap it.
        for (int i = 0; i < 50 && waitpid(m_nPid, nullptr, WNOHANG) == 0; i++) {
            usleep(100000);
            if (i == 30) {
                kill(m_nPid, SIGKILL);
            }
        }
    }
    if (m_tReader.joinable()) {
        m_tReader.join();
    }
    if (m_nStdout >= 0) {
        close(m_nStdout);
    }
}

bool CLwsPeer::Start(const std::vector<std::string> &vArgs, int nLifetimeSec)
{
    std::vector<std::string> vAll = vArgs;
    vAll.push_back("--lifetime");
    vAll.push_back(std::to_string(nLifetimeSec));
    m_nPid = Spawn(vAll, &m_nStdin, &m_nStdout);
    if (m_nPid < 0) {
        return false;
    }
    // The thread reads m_nStdout, so it can start only after Spawn has filled it in.
    m_tReader = std::thread(&CLwsPeer::ReadLoop, this);
    std::unique_lock<std::mutex> tLock(m_mtx);
    // Port 0 stands for "not announced yet". A child that dies early or stays silent costs the
    // full 10 s and then gives false.
    m_cv.wait_for(tLock, std::chrono::seconds(10), [this] { return m_wPort != 0; });
    return m_wPort != 0;
}

void CLwsPeer::ReadLoop()
{
    std::string strBuf;
    char achChunk[4096];
    ssize_t n;
    while ((n = read(m_nStdout, achChunk, sizeof(achChunk))) > 0) {
        strBuf.append(achChunk, static_cast<size_t>(n));
        size_t nPos;
        // A read may stop in mid-line or bring several lines. "PORT 40" followed by "123\n" stays
        // buffered until the newline and then gives port 40123.
        while ((nPos = strBuf.find('\n')) != std::string::npos) {
            std::string strLine = strBuf.substr(0, nPos);
            strBuf.erase(0, nPos + 1);
            std::lock_guard<std::mutex> tGuard(m_mtx);
            // rfind with position 0 matches at the start alone, so it is a prefix test; the number
            // begins after those 5 characters.
            if (strLine.rfind("PORT ", 0) == 0) {
                m_wPort = static_cast<uint16_t>(atoi(strLine.c_str() + 5));
            } else {
                // Parsing with exceptions off, because one that left the thread function would
                // terminate the process.
                m_vEvents.push_back(nlohmann::json::parse(strLine, nullptr, false));
            }
            m_cv.notify_all();
        }
    }
}

// pred runs with m_mtx held, so it must not call Events or another wait on the same peer.
bool CLwsPeer::WaitFor(const std::function<bool(const nlohmann::json &)> &pred, int nTimeoutMs)
{
    std::unique_lock<std::mutex> tLock(m_mtx);
    return m_cv.wait_for(tLock, std::chrono::milliseconds(nTimeoutMs), [&] {
        for (const auto &j : m_vEvents) {
            if (pred(j)) {
                return true;
            }
        }
        return false;
    });
}

bool CLwsPeer::WaitEvent(const std::string &strEv, const std::string &strPath, int nTimeoutMs)
{
    // A key that is absent reads as an empty string, so events without a path simply do not match
    // a real one.
    return WaitFor([&](const nlohmann::json &j) { return j.value("ev", "") == strEv && j.value("path", "") == strPath; },
                   nTimeoutMs);
}

bool CLwsPeer::WaitCount(const std::string &strEv, size_t nCount, int nTimeoutMs)
{
    std::unique_lock<std::mutex> tLock(m_mtx);
    return m_cv.wait_for(tLock, std::chrono::milliseconds(nTimeoutMs), [&] {
        size_t n = 0;
        for (const auto &j : m_vEvents) {
            n += j.value("ev", "") == strEv ? 1 : 0;
        }
        // Counts are cumulative and nothing is consumed: to wait for a second event of a kind, ask
        // for 2.
        return n >= nCount;
    });
}

std::vector<nlohmann::json> CLwsPeer::Events(const std::string &strEv)
{
    std::lock_guard<std::mutex> tGuard(m_mtx);
    std::vector<nlohmann::json> v;
    for (const auto &j : m_vEvents) {
        if (strEv.empty() || j.value("ev", "") == strEv) {
            v.push_back(j);
        }
    }
    return v;
}

// The result is the raw waitpid status, not the exit code: a script that exits with 1 gives 256 on
// Linux. It is -1 when no child was started.
int CLwsPeer::RunScript(const std::vector<std::string> &vArgs)
{
    int nPid = Spawn(vArgs, nullptr, nullptr);
    int nStatus = -1;
    if (nPid > 0) {
        waitpid(nPid, &nStatus, 0);
    }
    return nStatus;
}

// Static so that it fits a plain function pointer; the recorder arrives through pvUser and must
// outlive the stack. The data is copied by length, which keeps zero bytes inside binary messages.
int32_t CLwsEvents::Callback(HLwsHelperClient, int32_t nConnID, int32_t eEvent, const void *pData, uint32_t dwLen,
                             void *pvUser, int32_t bBinary)
{
    CLwsEvents *pt = static_cast<CLwsEvents *>(pvUser);
    std::lock_guard<std::mutex> tGuard(pt->m_mtx);
    pt->m_vEvents.push_back(
        {nConnID, eEvent, pData != nullptr ? std::string(static_cast<const char *>(pData), dwLen) : "", bBinary});
    pt->m_cv.notify_all();
    return 0;
}

bool CLwsEvents::WaitCount(int32_t eEvent, size_t nCount, int nTimeoutMs)
{
    std::unique_lock<std::mutex> tLock(m_mtx);
    return m_cv.wait_for(tLock, std::chrono::milliseconds(nTimeoutMs), [&] {
        size_t n = 0;
        for (const auto &t : m_vEvents) {
            n += t.eEvent == eEvent ? 1 : 0;
        }
        return n >= nCount;
    });
}

// A snapshot without waiting: 0 means none so far, so tests let time pass before they rely on it.
size_t CLwsEvents::Count(int32_t eEvent)
{
    std::lock_guard<std::mutex> tGuard(m_mtx);
    size_t n = 0;
    for (const auto &t : m_vEvents) {
        n += t.eEvent == eEvent ? 1 : 0;
    }
    return n;
}

std::vector<TLwsEvent> CLwsEvents::All()
{
    std::lock_guard<std::mutex> tGuard(m_mtx);
    return m_vEvents;
}

TLwsHelperClientParam LwsTestParam(CLwsEvents *ptEvents, bool bSsl, const char *szCa, bool bAllowSelfSigned)
{
    TLwsHelperClientParam t;
    // Clears the unused protocol entries too, so their names are empty and their callbacks null.
    memset(&t, 0, sizeof(t));
    t.nProtoNum = 1;
    snprintf(t.atProtos[0].achProtoName, sizeof(t.atProtos[0].achProtoName), "tessel-cgi");
    t.atProtos[0].pfMsgCB = CLwsEvents::Callback;
    t.atProtos[0].pvUser = ptEvents;
    t.tSSLInf.bUseSSL = bSsl ? 1 : 0;
    t.tSSLInf.szCaFilePath = szCa;
    t.tSSLInf.bAllowSelfSignedCert = bAllowSelfSigned ? 1 : 0;
    return t;
}

TLwsHelperMsg *LwsTestMsg(HLwsHelperClient hInst, const std::string &strText)
{
    // The text starts after the headroom, while the size handed over below counts the text alone.
    uint8_t *pby = static_cast<uint8_t *>(malloc(LWS_HELPER_MSG_HEADROOM + strText.size() + 1));
    memcpy(pby + LWS_HELPER_MSG_HEADROOM, strText.data(), strText.size());
    TLwsHelperMsg *pt = LwsHelperClientCreateMsgToSend(hInst, LWS_HELPER_MSG_TEXT, pby,
                                                       static_cast<uint32_t>(strText.size()), free);
    // No message took the buffer over, so it is released here.
    if (pt == nullptr) {
        free(pby);
    }
    return pt;
}

uint16_t LwsFreePort()
{
    int nFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in tAddr is still 0, which lets the kernel pick a free one; getsockname then reads
    // it back. The socket never listens.
    bind(nFd, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr));
    socklen_t nLen = sizeof(tAddr);
    getsockname(nFd, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
    close(nFd);
    return ntohs(tAddr.sin_port);
}
