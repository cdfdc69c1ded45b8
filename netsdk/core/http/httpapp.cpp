// The HTTP client's object, its socket building blocks and the process-wide start-up.
#include "core/http/httpapp.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "core/http/httpapp_int.h"
#include "core/http/httptls.h"
#include "ulx/debuglog.h"
#include "ulx/ulxos.h"

namespace {

// Provides the socket layer of the HTTP client: opening a descriptor, connecting within a time
// limit, moving bytes and closing. A request first stores its target in m_tConnectParm, then runs
// CreateSocket, Connect and, for HTTPS, CreateSSL; Send and Recv pick plain TCP or TLS from the
// same record. When a transfer fails they leave a socket error code in m_nLastErr, which the
// request code turns into its result. The time-out percentage is shared by all objects of the
// process, hence the atomic.
std::atomic<int> g_nTimeScalePercent{100};

// Connect uses this to refuse the unspecified IPv6 address "::" as a target.
bool AllZero(const u8 *pbyAddr, size_t nLen)
{
    for (size_t i = 0; i < nLen; ++i) {
        if (pbyAddr[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The product is formed in 64 bits so that a long time-out cannot overflow, then truncated. The
// result is at least 1: 50 ms at 1 percent gives 0 and becomes 1, since 0 would mean "no time-out"
// to SO_RCVTIMEO and "do not wait" to poll.
int HttpScaledMs(int nMs)
{
    const long long llMs = static_cast<long long>(nMs) * g_nTimeScalePercent.load() / 100;
    return llMs < 1 ? 1 : static_cast<int>(llMs);
}

// Uses the monotonic clock, so setting the system time does not move a deadline. Only differences
// between two readings mean anything.
long long HttpNowMs()
{
    timespec tNow;
    clock_gettime(CLOCK_MONOTONIC, &tNow);
    return static_cast<long long>(tNow.tv_sec) * 1000 + tNow.tv_nsec / 1000000;
}

// Splits the value because tv_usec must stay below one million: 1500 ms becomes 1 s and 500000 us.
// The value is taken as already scaled; 0 would switch the time-out off.
bool HttpSetRecvTimeout(int hSocket, int nMs)
{
    timeval tTv;
    tTv.tv_sec = nMs / 1000;
    tTv.tv_usec = (nMs % 1000) * 1000;
    return setsockopt(hSocket, SOL_SOCKET, SO_RCVTIMEO, &tTv, sizeof(tTv)) == 0;
}

void CHttpApp::SetTimeScaleForTest(int nPercent)
{
    // Zero or a negative percentage restores the normal 100.
    g_nTimeScalePercent.store(nPercent > 0 ? nPercent : 100);
}

// The descriptor starts at -1 because 0 is a valid one; CreateSocket and Close both test for >= 0.
CHttpApp::CHttpApp() : m_nHttpStatus(-1), m_ptSsl(nullptr), m_ptSslCtx(nullptr), m_hSocket(-1), m_nLastErr(0)
{
    memset(&m_tConnectParm, 0, sizeof(m_tConnectParm));
    memset(&m_tRedirectParm, 0, sizeof(m_tRedirectParm));
}

bool CHttpApp::Init()
{
    // Sockets need no start-up here; the TLS library does.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    OPENSSL_init_ssl(0, nullptr);
    HttpTlsInitSettings();
    return true;
}

void CHttpApp::Release()
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Release] begin.\n");
    HttpTlsReleaseStore();
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Release] end.\n");
}

bool CHttpApp::CreateSocket()
{
    DebugLogPrint(DEBUGLOG_MOD_NETSDK, 5, "[CHttpApp::CreateSocket] eIpVersion=%d, bEnableHttps=%d, dwIPv4=%u, wPort=%d\n",
                  static_cast<int>(m_tConnectParm.tIpAddr.eIpVersion), static_cast<int>(m_tConnectParm.bEnableHttps),
                  m_tConnectParm.tIpAddr.dwIPv4, static_cast<int>(m_tConnectParm.tIpAddr.wPort));
    // One connection at a time: overwriting an open descriptor would leak it. Close has to come
    // first.
    if (m_hSocket >= 0) {
        return false;
    }
    // Any version other than V4 gets an IPv6 socket here; Connect then refuses values that are
    // neither.
    const int nFamily = m_tConnectParm.tIpAddr.eIpVersion == NET_IP_VERSION_V4 ? AF_INET : AF_INET6;
    m_hSocket = socket(nFamily, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_hSocket < 0) {
        return false;
    }
    // A request may leave in several writes (the TLS handshake's last flight
    // and then the request, a form's parts): none may wait for the peer's
    // delayed acknowledgement of the one before. Best effort.
    const int nOne = 1;
    setsockopt(m_hSocket, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
    return true;
}

// Connects in non-blocking mode so that the wait is bounded by HTTP_CONNECT_TIMEOUT_MS, then
// returns the socket to blocking mode. On false the descriptor stays open, and the caller has to
// call Close, as Open does.
bool CHttpApp::Connect()
{
    const TNetIpAddr &tAddr = m_tConnectParm.tIpAddr;
    // Open does not look at CreateSocket's result, so a missing descriptor is caught here.
    if (m_hSocket < 0 || tAddr.wPort == 0) {
        return false;
    }
    // Large enough and suitably aligned for either address family.
    sockaddr_storage tSa;
    memset(&tSa, 0, sizeof(tSa));
    socklen_t nSaLen = 0;
    if (tAddr.eIpVersion == NET_IP_VERSION_V4) {
        if (tAddr.dwIPv4 == 0) {
            return false;
        }
        sockaddr_in *ptIn = reinterpret_cast<sockaddr_in *>(&tSa);
        ptIn->sin_family = AF_INET;
        // Port and address are already in network byte order; another htons on a little-endian
        // machine would turn port 80 into 20480.
        ptIn->sin_port = tAddr.wPort;
        ptIn->sin_addr.s_addr = tAddr.dwIPv4;
        nSaLen = sizeof(sockaddr_in);
    } else if (tAddr.eIpVersion == NET_IP_VERSION_V6) {
        if (AllZero(tAddr.abyIPv6, sizeof(tAddr.abyIPv6))) {
            return false;
        }
        sockaddr_in6 *ptIn6 = reinterpret_cast<sockaddr_in6 *>(&tSa);
        ptIn6->sin6_family = AF_INET6;
        ptIn6->sin6_port = tAddr.wPort;
        memcpy(&ptIn6->sin6_addr, tAddr.abyIPv6, sizeof(tAddr.abyIPv6));
        nSaLen = sizeof(sockaddr_in6);
    } else {
        return false;
    }

    if (!UlxOsSockSetNonBlocking(m_hSocket, TRUE)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Connect] ioctlsocket FIONBIO:1 failed, nRet=%d\n",
                      UlxOsSockLastError());
        return false;
    }
    bool bOk = false;
    int nRet = connect(m_hSocket, reinterpret_cast<sockaddr *>(&tSa), nSaLen);
    if (nRet == 0) {
        bOk = true;
    } else if (errno != EINPROGRESS) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Connect] connect WSAGetLastError nRet=%d\n",
                      UlxOsSockLastError());
        return false;
    } else {
        // poll, not select: descriptors above FD_SETSIZE are legal here.
        pollfd tPfd = {m_hSocket, POLLOUT, 0};
        // A signal that interrupts the wait does not count as a failed connect.
        do {
            nRet = poll(&tPfd, 1, HttpScaledMs(HTTP_CONNECT_TIMEOUT_MS));
        } while (nRet < 0 && errno == EINTR);
        if (nRet <= 0) {
            DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Connect] select failed, nRet=%d\n",
                          nRet == 0 ? ULX_WSAETIMEDOUT : UlxOsSockLastError());
        } else {
            // poll also reports the socket ready when the connect was refused, so only SO_ERROR
            // tells success (0) from failure.
            int nOptVal = 0;
            socklen_t nOptLen = sizeof(nOptVal);
            if (getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &nOptVal, &nOptLen) != 0) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Connect] getsockopt failed, nRet=%d\n",
                              UlxOsSockLastError());
            } else if (nOptVal != 0) {
                DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Connect] socket error, nOptVal=%d\n",
                              UlxOsSockErrFromErrno(nOptVal));
            } else {
                bOk = true;
            }
        }
    }
    // Also done after a failed wait; bOk keeps the outcome. Later transfers rely on blocking mode,
    // where the send and receive time-outs apply.
    if (!UlxOsSockSetNonBlocking(m_hSocket, FALSE)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[CHttpApp::Connect] ioctlsocket FIONBIO:0 failed, nRet=%d\n",
                      UlxOsSockLastError());
        return false;
    }
    return bOk;
}

// May send fewer bytes than asked; SendPart calls again with the rest. m_nLastErr is meaningful
// only after a failed transfer, as success does not clear it.
int CHttpApp::Send(const void *pData, int nLen)
{
    if (pData == nullptr || nLen < 0) {
        return -1;
    }
    int nRet;
    if (m_tConnectParm.bEnableHttps) {
        nRet = HttpTlsWrite(m_ptSsl, pData, nLen, &m_nLastErr);
    } else {
        do {
            // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise
            // SIGPIPE, which by default ends the process.
            nRet = static_cast<int>(send(m_hSocket, pData, static_cast<size_t>(nLen), MSG_NOSIGNAL));
        } while (nRet < 0 && errno == EINTR);
        if (nRet < 0) {
            m_nLastErr = UlxOsSockLastError();
        }
    }
    return nRet;
}

// Returns the bytes read, 0 when the peer has closed, or a negative value on failure. A zero
// length is refused because its result of 0 would look like a close.
int CHttpApp::Recv(void *pData, int nLen)
{
    if (pData == nullptr || nLen <= 0) {
        return -1;
    }
    if (m_tConnectParm.bEnableHttps) {
        return HttpTlsRead(m_ptSsl, pData, nLen, &m_nLastErr);
    }
    int nRet;
    do {
        nRet = static_cast<int>(recv(m_hSocket, pData, static_cast<size_t>(nLen), 0));
    } while (nRet < 0 && errno == EINTR);
    if (nRet < 0) {
        // A receive time-out shows as "would block" on a blocking socket.
        m_nLastErr = (errno == EAGAIN || errno == EWOULDBLOCK) ? ULX_WSAETIMEDOUT : UlxOsSockLastError();
    }
    return nRet;
}

// Can be called at any stage and more than once, since each member is released only if set and
// then reset. The TLS shutdown comes first because it still needs the open socket. The class
// declares no destructor, so whoever opens a connection must end with this call.
bool CHttpApp::Close()
{
    if (m_ptSsl != nullptr) {
        HttpTlsShutdown(m_ptSsl);
        SSL_free(m_ptSsl);
        m_ptSsl = nullptr;
    }
    if (m_ptSslCtx != nullptr) {
        SSL_CTX_free(m_ptSslCtx);
        m_ptSslCtx = nullptr;
    }
    if (m_hSocket >= 0) {
        close(m_hSocket);
        m_hSocket = -1;
    }
    return true;
}
