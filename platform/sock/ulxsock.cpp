// Socket helpers of the console and the node protocol.
#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "ulx/ulxbase.h"
#include "ulx/ulxlog.h"

namespace {
// Sends and receives on sockets, with BOOL results. Both builds of SockSend go through SendAll,
// which loops until the whole buffer is out or a run of failures uses up the retries. SockRecv
// hands back whatever one recv delivers, so a caller that needs a full message must loop itself.
std::atomic<bool> g_bSockStarted{false};
const u32 kSendTries = 3;
const u32 kSendRetryMs = 50;

BOOL SendAll(ULX_SOCKET s, const void *pBuf, u32 dwLen, bool bRetryAll)
{
    if (s == ULX_INVALID_SOCKET || pBuf == nullptr) {
        return FALSE;
    }
    const char *p = static_cast<const char *>(pBuf);
    u32 dwLeft = dwLen;
    u32 dwTries = 0;
    while (dwLeft > 0) {
        ssize_t n = send(s, p, dwLeft, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            dwLeft -= static_cast<u32>(n);
            dwTries = 0;
            continue;
        }
        // A send that returns 0 leaves no error code behind, so it is counted as would-block and
        // may be retried.
        int nErr = n == 0 ? ULX_WSAEWOULDBLOCK : UlxOsSockLastError();
        bool bRetry = bRetryAll || nErr == ULX_WSAEWOULDBLOCK || nErr == ULX_WSAENOBUFS || nErr == ULX_WSAEINTR;
        // The count covers failures in a row: the fourth gives up, after three pauses of 50 ms.
        // Bytes sent before that stay sent, so FALSE can mean a partly delivered buffer.
        if (bRetry && ++dwTries <= kSendTries) {
            UlxOsSleep(kSendRetryMs);
            continue;
        }
        UlxPrintf(TRUE, FALSE, "Ulx: SockSend error : %d\n", nErr);
        return FALSE;
    }
    return TRUE;
}
}  // namespace

BOOL SockInit(void)
{
    g_bSockStarted = true;
    return TRUE;
}

#ifdef ULX_VARIANT_RENDIX
BOOL SockSend(ULX_SOCKET s, const void *pBuf, u32 dwLen, BOOL bStopOnError)
{
    return SendAll(s, pBuf, dwLen, bStopOnError == FALSE);
}
#else
BOOL SockSend(ULX_SOCKET s, const void *pBuf, u32 dwLen)
{
    return SendAll(s, pBuf, dwLen, false);
}
#endif

BOOL SockRecv(ULX_SOCKET s, void *pBuf, u32 dwLen, u32 *pdwRecv)
{
    if (s == ULX_INVALID_SOCKET || pBuf == nullptr) {
        return FALSE;
    }
    // A recv of zero bytes can return 0, which the code below would take for a closed peer.
    if (dwLen == 0) {
        if (pdwRecv != nullptr) {
            *pdwRecv = 0;
        }
        return TRUE;
    }
    ssize_t n;
    do {
        n = recv(s, pBuf, dwLen, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        if (pdwRecv != nullptr) {
            *pdwRecv = static_cast<u32>(n);
        }
        return TRUE;
    }
    UlxPrintf(TRUE, FALSE, "Ulx: sock receive error, errno %d\n", n == 0 ? 0 : UlxOsSockLastError());
    return FALSE;
}

BOOL SockClose(ULX_SOCKET s)
{
    if (s == ULX_INVALID_SOCKET) {
        return FALSE;
    }
    return close(s) == 0 ? TRUE : FALSE;
}
