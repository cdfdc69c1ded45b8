// The HTTP client's answer path: each input is a peer's answer to one request
// of one request operation, received over a real loopback connection in
// pieces. The first byte picks the operation, the second the piece size.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "answerpeer.h"
#include "core/http/httpapp.h"
#include "netsdkerrno.h"

namespace {

const int kBufLen = 4096;

TConnectParm Target(const CAnswerPeer &tPeer)
{
    TConnectParm t;
    memset(&t, 0, sizeof(t));
    t.tIpAddr.eIpVersion = NET_IP_VERSION_V4;
    t.tIpAddr.dwIPv4 = htonl(INADDR_LOOPBACK);
    t.tIpAddr.wPort = htons(tPeer.Port());
    return t;
}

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
    static CAnswerPeer *s_pPeer = [] {
        CHttpApp::Init();
        // Every wait short: an answer that stops early ends in a time-out, not a stall.
        CHttpApp::SetTimeScaleForTest(1);
        return new CAnswerPeer();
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
    case 0: nRet = tHttp.Post(Target(*s_pPeer), vBuf.data(), kBufLen, nullptr, TRUE); break;
    case 1: nRet = tHttp.Post(Target(*s_pPeer), vBuf.data(), kBufLen, &tErr, TRUE); break;
    case 2: nRet = tHttp.Post(Target(*s_pPeer), vBuf.data(), kBufLen, nullptr, FALSE); break;
    case 3: nRet = tHttp.PostData(Target(*s_pPeer), vBuf.data(), kBufLen, &nBodyLen); break;
    case 4: nRet = tHttp.HeartbeatPost(Target(*s_pPeer), vBuf.data()); break;
    case 5:
        g_llGot = 0;
        nRet = tHttp.Get(Target(*s_pPeer), kGet, 0, OnPiece, 1, 3, 0);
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
