// The HTTP client's answer path: each input is a peer's answer to one request
// of one request operation, received over a real loopback connection in
// pieces. The first byte picks the operation, the second the piece size.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/http/httpapp.h"
#include "netsdkerrno.h"

namespace {

const int kBufLen = 4096;

// A peer that takes one connection per answer: reads the request, sends the
// answer in pieces, ends its side and waits for the client to leave.
class CPeer {
public:
    CPeer()
    {
        m_hListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in tAddr{};
        tAddr.sin_family = AF_INET;
        tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_hListen < 0 || bind(m_hListen, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)) != 0 ||
            listen(m_hListen, 16) != 0) {
            abort();
        }
        socklen_t nLen = sizeof(tAddr);
        getsockname(m_hListen, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
        m_wPort = tAddr.sin_port;
        std::thread(&CPeer::Serve, this).detach();
    }

    TConnectParm Target() const
    {
        TConnectParm t;
        memset(&t, 0, sizeof(t));
        t.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
        t.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
        t.tIpAddr.wPort = m_wPort;
        return t;
    }

    // The next connection gets this answer.
    void Load(const uint8_t *pby, size_t n, size_t nPiece)
    {
        std::lock_guard<std::mutex> g(m_tLock);
        m_strAnswer.assign(reinterpret_cast<const char *>(pby), n);
        m_nPiece = nPiece;
    }

private:
    void Serve()
    {
        for (;;) {
            const int h = accept4(m_hListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (h < 0) {
                continue;
            }
            std::string strAnswer;
            size_t nPiece;
            {
                std::lock_guard<std::mutex> g(m_tLock);
                strAnswer = m_strAnswer;
                nPiece = m_nPiece;
            }
            ReadRequest(h);
            for (size_t n = 0; n < strAnswer.size(); n += nPiece) {
                const size_t nLen = strAnswer.size() - n < nPiece ? strAnswer.size() - n : nPiece;
                if (send(h, strAnswer.data() + n, nLen, MSG_NOSIGNAL) < 0) {
                    break;
                }
            }
            shutdown(h, SHUT_WR);
            char ach[4096];
            while (recv(h, ach, sizeof(ach), 0) > 0) {
            }
            close(h);
        }
    }

    // Up to the blank line and the announced body (every request the client sends has one).
    static void ReadRequest(int h)
    {
        std::string str;
        char ach[4096];
        for (;;) {
            const size_t nEnd = str.find("\r\n\r\n");
            if (nEnd != std::string::npos) {
                const size_t nCl = str.find("Content-Length:");
                const size_t nBody = nCl != std::string::npos && nCl < nEnd ? strtoul(str.c_str() + nCl + 15, nullptr, 10) : 0;
                if (str.size() >= nEnd + 4 + nBody) {
                    return;
                }
            }
            const ssize_t n = recv(h, ach, sizeof(ach), 0);
            if (n <= 0) {
                return;
            }
            str.append(ach, static_cast<size_t>(n));
        }
    }

    int m_hListen = -1;
    uint16_t m_wPort = 0;
    std::mutex m_tLock;
    std::string m_strAnswer;
    size_t m_nPiece = 1;
};

const char kRequest[] = "POST /nvrcgi/system/GetDevInfo HTTP/1.1\r\nContent-Length:13\r\nHost:127.0.0.1\r\n\r\n<contentroot>";
const char kGet[] = "GET /download/rec.mp4 HTTP/1.1\r\nContent-Length:0\r\n\r\n";

long long g_llGot = 0;

void OnPiece(u32, s32 nRet, uintptr_t, void *pData, u32 dwLen, u32)
{
    const TNetDownloadData *pt = static_cast<const TNetDownloadData *>(pData);
    if (nRet != NET_OK || dwLen != sizeof(*pt) || pt->eState != DOWNLOADSTATE_DATA) {
        abort();
    }
    g_llGot += pt->nDataLen;
}

bool KnownCode(s32 n)
{
    switch (n) {
    case NET_OK:
    case 7:
    case 9:
    case 302:
    case ERR_NET_PARSE_FAILED:
    case ERR_NET_CONNECT_CLOSED:
    case ERR_NET_RECV_FAILED:
    case ERR_NET_RECV_TIMEOUT:
    case ERR_NET_RECV_OUT_MEM:
        return true;
    default:
        return n > 200;  // a device's code from the status block
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    static CPeer *s_pPeer = [] {
        CHttpApp::Init();
        // Every wait short: an answer that stops early ends in a time-out, not a stall.
        CHttpApp::SetTimeScaleForTest(1);
        return new CPeer();
    }();
    if (n < 2) {
        return 0;
    }
    const uint8_t byOp = pby[0] % 6;
    const size_t nPiece = 1 + pby[1] % 97 * (pby[1] >= 128 ? 64 : 1);
    s_pPeer->Load(pby + 2, n - 2, nPiece);
    std::vector<char> vBuf(kBufLen, '\0');
    memcpy(vBuf.data(), kRequest, sizeof(kRequest) - 1);
    CHttpApp tHttp;
    TNetLoginErrInfo tErr;
    int nBodyLen = -1;
    s32 nRet = 0;
    switch (byOp) {
    case 0: nRet = tHttp.Post(s_pPeer->Target(), vBuf.data(), kBufLen, nullptr, TRUE); break;
    case 1: nRet = tHttp.Post(s_pPeer->Target(), vBuf.data(), kBufLen, &tErr, TRUE); break;
    case 2: nRet = tHttp.Post(s_pPeer->Target(), vBuf.data(), kBufLen, nullptr, FALSE); break;
    case 3: nRet = tHttp.PostData(s_pPeer->Target(), vBuf.data(), kBufLen, &nBodyLen); break;
    case 4: nRet = tHttp.HeartbeatPost(s_pPeer->Target(), vBuf.data()); break;
    case 5:
        g_llGot = 0;
        nRet = tHttp.Get(s_pPeer->Target(), kGet, 0, OnPiece, 1, 3, 0);
        // Nothing beyond what was sent reaches the callback.
        if (g_llGot > static_cast<long long>(n - 2)) {
            abort();
        }
        break;
    }
    // The binary and keep-alive variants hand the status block's code back as it stands.
    const bool bAnyCode = byOp == 3 || byOp == 4;
    if ((!bAnyCode && !KnownCode(nRet)) || vBuf[kBufLen - 1] != '\0') {
        abort();
    }
    if (byOp == 3 && nRet == NET_OK && (nBodyLen < 0 || nBodyLen >= kBufLen)) {
        abort();
    }
    return 0;
}
