// Socket helpers: create, bind, UDP receive with the datagram's destination,
// UDP send, multicast membership and TCP connect with a time-out.
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "appbaselog.h"
#include "appmemblock.h"
#include "appsocket.h"
#include "ulx/ulxos.h"

namespace {
// Large enough for the IPv6 packet information as well (the IPv4 one needs 32 bytes).
const size_t kControlLen = 64;
// Destination port for the route lookup in AppSocketCalLocalAddr, kept in host byte order. Nothing
// needs to listen there, because connecting a UDP socket sends no datagram.
const uint16_t kRoutePort = 14870;

// wPortNet is stored as it comes, so it must already be in network byte order, and so must the
// ports given to the public calls below. For port 5060 (0x13C4) a little-endian machine passes
// 0xC413.
sockaddr_in V4Sockaddr(const TAppNetAddr *ptAddr, uint16_t wPortNet)
{
    sockaddr_in t;
    memset(&t, 0, sizeof(t));
    t.sin_family = AF_INET;
    t.sin_port = wPortNet;
    memcpy(&t.sin_addr, ptAddr->abyAddr, 4);
    return t;
}

sockaddr_in6 V6Sockaddr(const TAppNetAddr *ptAddr, uint16_t wPortNet)
{
    sockaddr_in6 t;
    memset(&t, 0, sizeof(t));
    t.sin6_family = AF_INET6;
    t.sin6_port = wPortNet;
    memcpy(&t.sin6_addr, ptAddr->abyAddr, 16);
    return t;
}

// The structure is cleared first, so after an IPv4 address the rest of abyAddr is zero. pvBytes
// must hold 4 bytes for APP_IP_V4; with another type 16 bytes are read.
void SetAddr(TAppNetAddr *ptAddr, uint32_t dwType, const void *pvBytes)
{
    memset(ptAddr, 0, sizeof(*ptAddr));
    ptAddr->dwIpType = dwType;
    memcpy(ptAddr->abyAddr, pvBytes, dwType == APP_IP_V4 ? 4 : 16);
}

// 1 when ready, 0 on time-out, -1 on error; dwTimeoutMs 0 waits without limit.
int WaitReady(int hSocket, short nEvents, uint32_t dwTimeoutMs)
{
    pollfd t{hSocket, nEvents, 0};
    int nRet;
    do {
        // poll takes a signed int and waits without end on a negative one, so 0 becomes -1 and
        // larger values are capped: 3000000000 waits 2147483647 ms instead of turning negative.
        // After an interrupting signal the full time-out starts again.
        nRet = poll(&t, 1, dwTimeoutMs == 0 ? -1 : static_cast<int>(dwTimeoutMs > INT32_MAX ? INT32_MAX : dwTimeoutMs));
    } while (nRet < 0 && errno == EINTR);
    // A 1 can also mean POLLERR or POLLHUP, so the caller still has to check the socket call that
    // follows.
    return nRet < 0 ? -1 : (nRet == 0 ? 0 : 1);
}

bool IsUdp(const TAppSocket *ptSock)
{
    return ptSock != nullptr && ptSock->eSockType == APP_SOCK_UDP;
}

// The destination address from the packet information of a received datagram.
void DestinationOf(msghdr *ptMsg, bool bV6, TAppNetAddr *ptDst)
{
    // Preset to the zero address of the wanted family, which remains when the datagram carries no
    // matching packet information.
    uint8_t abyZero[16] = {};
    SetAddr(ptDst, bV6 ? APP_IP_V6 : APP_IP_V4, abyZero);
    for (cmsghdr *pt = CMSG_FIRSTHDR(ptMsg); pt != nullptr; pt = CMSG_NXTHDR(ptMsg, pt)) {
        if (!bV6 && pt->cmsg_level == IPPROTO_IP && pt->cmsg_type == IP_PKTINFO) {
            in_pktinfo tInfo;
            memcpy(&tInfo, CMSG_DATA(pt), sizeof(tInfo));
            SetAddr(ptDst, APP_IP_V4, &tInfo.ipi_addr);
        } else if (bV6 && pt->cmsg_level == IPPROTO_IPV6 && pt->cmsg_type == IPV6_PKTINFO) {
            in6_pktinfo tInfo;
            memcpy(&tInfo, CMSG_DATA(pt), sizeof(tInfo));
            SetAddr(ptDst, APP_IP_V6, &tInfo.ipi6_addr);
        }
    }
}

// Shared body of both public receive calls. Returns the byte count, 0 for an empty datagram, -2 on
// a time-out and -1 on other failures. *pdwBufLen is the capacity on entry and the received length
// on success, so a caller that loops must set it again before each call. recvmsg cuts a longer
// datagram to the buffer and drops the rest.
int32_t UdpRecv(bool bV6, TAppSocket *ptSock, uint8_t *pbyBuf, uint32_t *pdwBufLen, uint32_t dwTimeoutMs,
                TAppNetAddr *ptDstAddr, uint16_t *pwDstPort, TAppNetAddr *ptSrcAddr, uint16_t *pwSrcPort)
{
    const char *szFunc = bV6 ? "AppSocketUDPRecvV6" : "AppSocketUDPRecv";
    if (!IsUdp(ptSock) || pbyBuf == nullptr || pdwBufLen == nullptr) {
        return -1;
    }
    // Switched on at each call, so the socket needs no earlier set-up. Without this option no
    // packet information is delivered and DestinationOf would report the zero address.
    int nOn = 1;
    if (bV6) {
        APP_LOG(APP_LOG_DBG, "[AB DBG] %s: hSocket %d\n", szFunc, ptSock->hSocket);
        if (setsockopt(ptSock->hSocket, IPPROTO_IPV6, IPV6_RECVPKTINFO, &nOn, sizeof(nOn)) != 0) {
            int nErr = errno;
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt IPV6_PKTINFO failed %d %s\n", szFunc, nErr, strerror(nErr));
            return -1;
        }
    } else {
        int nRet = setsockopt(ptSock->hSocket, IPPROTO_IP, IP_PKTINFO, &nOn, sizeof(nOn));
        if (nRet != 0) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt  IP_PKTINFO nError %d(%d)\n", szFunc, nRet,
                    UlxOsSockLastError());
            return -1;
        }
    }
    // With dwTimeoutMs 0 the wait is left to recvmsg, which blocks without limit on a blocking
    // socket.
    if (dwTimeoutMs != 0) {
        int nReady = WaitReady(ptSock->hSocket, POLLIN, dwTimeoutMs);
        if (nReady <= 0) {
            return nReady == 0 ? -2 : -1;
        }
    }
    sockaddr_storage tSrc;
    memset(&tSrc, 0, sizeof(tSrc));
    // CMSG_FIRSTHDR treats the start of this buffer as a cmsghdr, so the byte array needs that
    // alignment.
    alignas(cmsghdr) uint8_t abyControl[kControlLen];
    iovec tIov{pbyBuf, *pdwBufLen};
    msghdr tMsg;
    memset(&tMsg, 0, sizeof(tMsg));
    tMsg.msg_name = &tSrc;
    tMsg.msg_namelen = bV6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    tMsg.msg_iov = &tIov;
    tMsg.msg_iovlen = 1;
    tMsg.msg_control = abyControl;
    tMsg.msg_controllen = sizeof(abyControl);
    ssize_t nRecv = recvmsg(ptSock->hSocket, &tMsg, 0);
    if (nRecv < 0) {
        int nErr = errno;
        if (bV6) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: recvmsg failed %d %s\n", szFunc, nErr, strerror(nErr));
        } else {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: lpfnWSARecvMsg failed %d\n", szFunc, UlxOsSockErrFromErrno(nErr));
        }
        return -1;
    }
    *pdwBufLen = static_cast<uint32_t>(nRecv);
    // The source port is copied in network byte order, so it can go unchanged into
    // AppSocketUDPSend for an answer.
    if (ptSrcAddr != nullptr || pwSrcPort != nullptr) {
        TAppNetAddr tAddr;
        uint16_t wPort;
        if (bV6) {
            const sockaddr_in6 *pt = reinterpret_cast<const sockaddr_in6 *>(&tSrc);
            SetAddr(&tAddr, APP_IP_V6, &pt->sin6_addr);
            wPort = pt->sin6_port;
        } else {
            const sockaddr_in *pt = reinterpret_cast<const sockaddr_in *>(&tSrc);
            SetAddr(&tAddr, APP_IP_V4, &pt->sin_addr);
            wPort = pt->sin_port;
        }
        if (ptSrcAddr != nullptr) {
            *ptSrcAddr = tAddr;
        }
        if (pwSrcPort != nullptr) {
            *pwSrcPort = wPort;
        }
    }
    if (ptDstAddr != nullptr) {
        DestinationOf(&tMsg, bV6, ptDstAddr);
    }
    // Packet information holds no port, so the one remembered by AppSocketBind is reported. It is
    // 0 when the socket was not bound through that call.
    if (pwDstPort != nullptr) {
        *pwDstPort = ptSock->wPort;
    }
    return static_cast<int32_t>(nRecv);
}

// The index of the interface that holds the IPv6 address, 0 when none does.
unsigned InterfaceIndexOf(const TAppNetAddr *ptAddr)
{
    ifaddrs *ptList = nullptr;
    if (getifaddrs(&ptList) != 0) {
        return 0;
    }
    unsigned nIndex = 0;
    // The first non-zero index ends the walk. ifa_addr can be null for an interface without an
    // address, so it is tested before the family is read.
    for (ifaddrs *pt = ptList; pt != nullptr && nIndex == 0; pt = pt->ifa_next) {
        if (pt->ifa_addr != nullptr && pt->ifa_addr->sa_family == AF_INET6 &&
            memcmp(&reinterpret_cast<sockaddr_in6 *>(pt->ifa_addr)->sin6_addr, ptAddr->abyAddr, 16) == 0) {
            nIndex = if_nametoindex(pt->ifa_name);
        }
    }
    freeifaddrs(ptList);
    return nIndex;
}

// ptIf names the interface by its IPv4 address. IP_MULTICAST_IF steers the datagrams sent to
// groups, while imr_interface steers the membership, so one address serves both. Without ptIf, or
// when the first option fails, INADDR_ANY leaves the choice for the membership to the system.
uint32_t JoinV4(TAppSocket *ptSock, const TAppNetAddr *ptGroup, const TAppNetAddr *ptIf, int32_t bLoop)
{
    static const char *const kszFunc = "AppSocketUDPJoinMulticastGroup";
    ip_mreq tReq;
    memset(&tReq, 0, sizeof(tReq));
    memcpy(&tReq.imr_multiaddr, ptGroup->abyAddr, 4);
    tReq.imr_interface.s_addr = htonl(INADDR_ANY);
    if (ptIf != nullptr) {
        in_addr tIf;
        memcpy(&tIf, ptIf->abyAddr, 4);
        if (setsockopt(ptSock->hSocket, IPPROTO_IP, IP_MULTICAST_IF, &tIf, sizeof(tIf)) != 0) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt IP_MULTICAST_IF failed %d\n", kszFunc, UlxOsSockLastError());
        } else {
            tReq.imr_interface = tIf;
        }
    }
    if (setsockopt(ptSock->hSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &tReq, sizeof(tReq)) != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt IP_ADD_MEMBERSHIP failed %d\n", kszFunc, UlxOsSockLastError());
        return APP_ERR_FAILED;
    }
    // On Linux this option belongs to the sending socket: 0 keeps group datagrams sent here from
    // being delivered on this host. A failure is returned although the membership already exists;
    // it lasts until the socket is closed.
    int nLoop = bLoop;
    if (setsockopt(ptSock->hSocket, IPPROTO_IP, IP_MULTICAST_LOOP, &nLoop, sizeof(nLoop)) != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt IP_MULTICAST_LOOP failed %d\n", kszFunc, UlxOsSockLastError());
        return APP_ERR_FAILED;
    }
    return APP_OK;
}

uint32_t JoinV6(TAppSocket *ptSock, const TAppNetAddr *ptGroup, const TAppNetAddr *ptIf, int32_t bLoop)
{
    static const char *const kszFunc = "_AppSocketUDPJoinMulticastGroupIpv6";
    if (ptIf != nullptr) {
        // IPv6 selects the outgoing interface by index, not by address, hence the lookup. Index 0
        // means that no interface holds the address, and setsockopt is then skipped. A failure is
        // logged and does not stop the join.
        unsigned nIndex = InterfaceIndexOf(ptIf);
        if (nIndex == 0 ||
            setsockopt(ptSock->hSocket, IPPROTO_IPV6, IPV6_MULTICAST_IF, &nIndex, sizeof(nIndex)) != 0) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt IPV6_MULTICAST_IF failed %d\n", kszFunc,
                    UlxOsSockLastError());
        }
    }
    ipv6_mreq tReq;
    memset(&tReq, 0, sizeof(tReq));
    memcpy(&tReq.ipv6mr_multiaddr, ptGroup->abyAddr, 16);
    if (setsockopt(ptSock->hSocket, IPPROTO_IPV6, IPV6_JOIN_GROUP, &tReq, sizeof(tReq)) != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt IP_ADD_MEMBERSHIP failed %d\n", kszFunc, UlxOsSockLastError());
        return APP_ERR_FAILED;
    }
    int nLoop = bLoop;
    if (setsockopt(ptSock->hSocket, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &nLoop, sizeof(nLoop)) != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt IP_MULTICAST_LOOP failed %d\n", kszFunc, UlxOsSockLastError());
        return APP_ERR_FAILED;
    }
    return APP_OK;
}

// Steps of the connect after the socket exists; false (logged) on a failure.
bool ConnectWithin(TAppSocket *ptSock, const TAppNetAddr *ptDstAddr, uint16_t wDstPort, uint32_t dwTimeoutMs)
{
    static const char *const kszFunc = "AppSocketTCPConnect";
    int h = ptSock->hSocket;
    // Non-blocking mode makes connect return at once, so that WaitReady can do the waiting with a
    // time-out. Blocking mode comes back only on success; after a failure AppSocketTCPConnect
    // destroys the socket anyway.
    if (!UlxOsSockSetNonBlocking(h, TRUE)) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: ioctlsocket FIONBIO failed %d\n", kszFunc, UlxOsSockLastError());
        return false;
    }
    sockaddr_in tDst = V4Sockaddr(ptDstAddr, wDstPort);
    if (connect(h, reinterpret_cast<sockaddr *>(&tDst), sizeof(tDst)) != 0) {
        if (errno != EINPROGRESS && errno != EWOULDBLOCK) {
            // The error is known now; the socket would not report it again.
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: connect failed %d\n", kszFunc, UlxOsSockLastError());
            return false;
        }
        // Catches both the time-out and a failing poll. With dwTimeoutMs 0 there is no limit here,
        // and the system's own connect time-out ends the attempt.
        if (WaitReady(h, POLLIN | POLLOUT | POLLPRI, dwTimeoutMs) <= 0) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: connect timeout %d\n", kszFunc, UlxOsSockLastError());
            return false;
        }
        // Ready does not mean connected, since a refused connection wakes poll too. SO_ERROR holds
        // the outcome, 0 for success, and reading it clears it.
        int nError = 0;
        socklen_t nLen = sizeof(nError);
        if (getsockopt(h, SOL_SOCKET, SO_ERROR, &nError, &nLen) != 0) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: getsockopt SO_ERROR %d\n", kszFunc, UlxOsSockLastError());
            return false;
        }
        if (nError != 0) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Socket Error %d\n", kszFunc, UlxOsSockErrFromErrno(nError));
            return false;
        }
    }
    if (!UlxOsSockSetNonBlocking(h, FALSE)) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: ioctlsocket Set Socket NonBlock Failed %d\n", kszFunc,
                UlxOsSockLastError());
        return false;
    }
    return true;
}
}  // namespace

int32_t AppSocketStartUp(void)
{
    return 0;  // nothing to start on this system
}

int32_t AppSocketClearUp(void)
{
    return 0;
}

// Bad arguments and a failed allocation give null. When socket() fails, the object is still
// returned with a negative hSocket, so callers must test that as well, as AppSocketTCPConnect
// does. The caller owns the object and ends it with AppSocketDestroy.
TAppSocket *AppSocketCreate(HAppMemPool hMemPool, int32_t eSockType, int32_t eIpVersion)
{
    if (eSockType != APP_SOCK_UDP && eSockType != APP_SOCK_TCP) {
        return nullptr;
    }
    if (eIpVersion != APP_IP_V4 && eIpVersion != APP_IP_V6) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Invalid Socket version %d\n", __func__, eIpVersion);
        return nullptr;
    }
    TAppSocket *ptSock = static_cast<TAppSocket *>(APP_MALLOC(hMemPool, sizeof(TAppSocket)));
    if (ptSock == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppMemPoolMalloc failed\n", __func__);
        return nullptr;
    }
    ptSock->eSockType = eSockType;
    ptSock->wPort = 0;
    bool bUdp = eSockType == APP_SOCK_UDP;
    if (eIpVersion == APP_IP_V4) {
        // SOCK_CLOEXEC keeps the descriptor from being inherited by programs started with exec.
        ptSock->hSocket = socket(AF_INET, (bUdp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC,
                                 bUdp ? IPPROTO_UDP : IPPROTO_TCP);
    } else {
        ptSock->hSocket = socket(AF_INET6, (bUdp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, bUdp ? IPPROTO_UDP : 0);
        APP_LOG(APP_LOG_INF, "[AB INF] %s: hSocket %d\n", "_AppSocketCreateV6", ptSock->hSocket);
    }
    return ptSock;
}

void AppSocketDestroy(TAppSocket *ptSock)
{
    if (ptSock == nullptr) {
        return;
    }
    // A negative hSocket stems from a failed socket(): there is nothing to close, but the memory
    // must still be given back. Descriptor 0 is valid and is closed.
    if (ptSock->hSocket >= 0) {
        close(ptSock->hSocket);
    }
    APP_FREE(ptSock);
}

// Binds IPv4 addresses only; another type gives APP_ERR_FAILED. wPort is in network byte order and
// is kept in the object, because the receive calls report it as the destination port.
uint32_t AppSocketBind(TAppSocket *ptSock, const TAppNetAddr *ptAddr, uint16_t wPort, int32_t bReuseAddr)
{
    if (ptSock == nullptr || ptAddr == nullptr) {
        return APP_ERR_INVALID;
    }
    if (ptAddr->dwIpType != APP_IP_V4) {
        return APP_ERR_FAILED;
    }
    // Has to precede bind, which is where SO_REUSEADDR takes effect. Only the value 1 switches it
    // on, not any other non-zero value.
    if (bReuseAddr == 1) {
        int nOn = 1;
        int nRet = setsockopt(ptSock->hSocket, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
        if (nRet != 0) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt  SO_REUSEADDR nError %d(%d)\n", __func__, nRet,
                    UlxOsSockLastError());
            return APP_ERR_FAILED;
        }
    }
    ptSock->wPort = wPort;
    sockaddr_in t = V4Sockaddr(ptAddr, wPort);
    int nRet = bind(ptSock->hSocket, reinterpret_cast<sockaddr *>(&t), sizeof(t));
    if (nRet != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: bind nError %d(%d)\n", __func__, nRet, UlxOsSockLastError());
        return APP_ERR_FAILED;
    }
    return APP_OK;
}

// The caller must pick this call or AppSocketUDPRecvV6 by the family the socket was created with.
// The family is not checked here, yet it decides the option that is set and the layout in which
// the source address is read.
int32_t AppSocketUDPRecv(TAppSocket *ptSock, uint8_t *pbyBuf, uint32_t *pdwBufLen, uint32_t dwTimeoutMs,
                         TAppNetAddr *ptDstAddr, uint16_t *pwDstPort, TAppNetAddr *ptSrcAddr, uint16_t *pwSrcPort)
{
    return UdpRecv(false, ptSock, pbyBuf, pdwBufLen, dwTimeoutMs, ptDstAddr, pwDstPort, ptSrcAddr, pwSrcPort);
}

int32_t AppSocketUDPRecvV6(TAppSocket *ptSock, uint8_t *pbyBuf, uint32_t *pdwBufLen, uint32_t dwTimeoutMs,
                           TAppNetAddr *ptDstAddr, uint16_t *pwDstPort, TAppNetAddr *ptSrcAddr, uint16_t *pwSrcPort)
{
    return UdpRecv(true, ptSock, pbyBuf, pdwBufLen, dwTimeoutMs, ptDstAddr, pwDstPort, ptSrcAddr, pwSrcPort);
}

// Returns the bytes sent, -2 when the socket does not become writable in time and -1 on other
// failures. The family comes from ptDstAddr and has to suit the socket. With dwTimeoutMs 0 the
// wait is skipped.
int32_t AppSocketUDPSend(TAppSocket *ptSock, const uint8_t *pbyData, uint32_t dwLen, uint32_t dwTimeoutMs,
                         const TAppNetAddr *ptDstAddr, uint16_t wDstPort)
{
    if (!IsUdp(ptSock) || pbyData == nullptr || ptDstAddr == nullptr) {
        return -1;
    }
    // Has room for either family; nDstLen tells sendto how much of it is filled.
    sockaddr_storage tDst;
    socklen_t nDstLen;
    const char *szFunc;
    if (ptDstAddr->dwIpType == APP_IP_V4) {
        sockaddr_in t = V4Sockaddr(ptDstAddr, wDstPort);
        memcpy(&tDst, &t, sizeof(t));
        nDstLen = sizeof(t);
        szFunc = "_AppSocketUDPSend";
    } else if (ptDstAddr->dwIpType == APP_IP_V6) {
        sockaddr_in6 t = V6Sockaddr(ptDstAddr, wDstPort);
        memcpy(&tDst, &t, sizeof(t));
        nDstLen = sizeof(t);
        szFunc = "_AppSocketUDPSendV6";
    } else {
        return -1;
    }
    if (dwTimeoutMs != 0) {
        int nReady = WaitReady(ptSock->hSocket, POLLOUT, dwTimeoutMs);
        if (nReady <= 0) {
            return nReady == 0 ? -2 : -1;
        }
    }
    ssize_t nSent = sendto(ptSock->hSocket, pbyData, dwLen, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&tDst), nDstLen);
    if (nSent <= 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: sendto failed %d\n", szFunc, nSent == 0 ? 0 : UlxOsSockLastError());
        return -1;
    }
    return static_cast<int32_t>(nSent);
}

uint32_t AppSocketUDPJoinMulticastGroup(TAppSocket *ptSock, const TAppNetAddr *ptGroupAddr,
                                        const TAppNetAddr *ptIfAddr, void *pvUnused, int32_t bLoop)
{
    (void)pvUnused;
    // Group and interface must share a family, because JoinV4 and JoinV6 copy 4 or 16 bytes from
    // both without looking at the type again.
    if (ptGroupAddr == nullptr || !IsUdp(ptSock) ||
        (ptGroupAddr->dwIpType != APP_IP_V4 && ptGroupAddr->dwIpType != APP_IP_V6) ||
        (ptIfAddr != nullptr && ptIfAddr->dwIpType != ptGroupAddr->dwIpType)) {
        return APP_ERR_INVALID;
    }
    return ptGroupAddr->dwIpType == APP_IP_V4 ? JoinV4(ptSock, ptGroupAddr, ptIfAddr, bLoop)
                                              : JoinV6(ptSock, ptGroupAddr, ptIfAddr, bLoop);
}

// Returns a connected IPv4 socket in blocking mode, owned by the caller, or null with everything
// released. ptLocalAddr is optional and receives the address without the port; it stays untouched
// when getsockname fails.
TAppSocket *AppSocketTCPConnect(HAppMemPool hMemPool, const TAppNetAddr *ptDstAddr, uint16_t wDstPort,
                                uint32_t dwTimeoutMs, TAppNetAddr *ptLocalAddr)
{
    if (ptDstAddr == nullptr || ptDstAddr->dwIpType != APP_IP_V4) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: Invalid Socket version %d\n", __func__,
                ptDstAddr != nullptr ? static_cast<int>(ptDstAddr->dwIpType) : -1);
        return nullptr;
    }
    TAppSocket *ptSock = AppSocketCreate(hMemPool, APP_SOCK_TCP, APP_IP_V4);
    if (ptSock == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: _AppSocketCreate failed\n", __func__);
        return nullptr;
    }
    if (ptSock->hSocket < 0 || !ConnectWithin(ptSock, ptDstAddr, wDstPort, dwTimeoutMs)) {
        AppSocketDestroy(ptSock);
        return nullptr;
    }
    // TCP_NODELAY sends small writes without collecting them, and SO_KEEPALIVE lets a silent
    // connection notice a vanished peer. Neither is essential, so a failure is logged and the
    // connection is kept.
    int nOn = 1;
    if (setsockopt(ptSock->hSocket, IPPROTO_TCP, TCP_NODELAY, &nOn, sizeof(nOn)) != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt TCP_NODELAY fail %d\n", __func__, UlxOsSockLastError());
    }
    if (setsockopt(ptSock->hSocket, SOL_SOCKET, SO_KEEPALIVE, &nOn, sizeof(nOn)) != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: setsockopt SO_KEEPALIVE fail %d\n", __func__, UlxOsSockLastError());
    }
    if (ptLocalAddr != nullptr) {
        sockaddr_in tLocal;
        socklen_t nLen = sizeof(tLocal);
        if (getsockname(ptSock->hSocket, reinterpret_cast<sockaddr *>(&tLocal), &nLen) == 0) {
            SetAddr(ptLocalAddr, APP_IP_V4, &tLocal.sin_addr);
        }
    }
    return ptSock;
}

int32_t AppSocketTCPRecv(TAppSocket *ptSock, uint8_t *pbyBuf, uint32_t *pdwBufLen, uint32_t dwTimeoutMs)
{
    (void)pdwBufLen;
    (void)dwTimeoutMs;
    return (ptSock != nullptr && pbyBuf != nullptr) ? 0 : -1;
}

// Finds the local IPv4 address that the system would use towards ptDstAddr. Connecting a UDP
// socket only chooses the route and fixes the source address, which getsockname then reads. IPv6
// gives APP_ERR_FAILED, and ptLocalAddr is written only on success.
uint32_t AppSocketCalLocalAddr(const TAppNetAddr *ptDstAddr, TAppNetAddr *ptLocalAddr)
{
    static const char *const kszFunc = "_AppSocketCalLocalAddr";
    if (ptDstAddr == nullptr || ptLocalAddr == nullptr ||
        (ptDstAddr->dwIpType != APP_IP_V4 && ptDstAddr->dwIpType != APP_IP_V6)) {
        return APP_ERR_INVALID;
    }
    if (ptDstAddr->dwIpType == APP_IP_V6) {
        return APP_ERR_FAILED;
    }
    int h = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (h < 0) {
        return APP_ERR_FAILED;
    }
    // Assumes failure until the address has been read; the three branches then meet at the one
    // close.
    uint32_t dwRet = APP_ERR_FAILED;
    sockaddr_in tDst = V4Sockaddr(ptDstAddr, htons(kRoutePort));
    sockaddr_in tLocal;
    socklen_t nLen = sizeof(tLocal);
    if (connect(h, reinterpret_cast<sockaddr *>(&tDst), sizeof(tDst)) != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: connect failed\n", kszFunc);
    } else if (getsockname(h, reinterpret_cast<sockaddr *>(&tLocal), &nLen) != 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: getsockname failed\n", kszFunc);
    } else {
        SetAddr(ptLocalAddr, APP_IP_V4, &tLocal.sin_addr);
        dwRet = APP_OK;
    }
    close(h);
    return dwRet;
}

// Asks no outside host: the result is the local address towards ptDstAddr, with wLocalPort handed
// back unchanged.
uint32_t AppSocketCalNATAddr(const TAppNetAddr *ptDstAddr, void *pvUnused, uint16_t wLocalPort,
                             TAppNetAddr *ptNatAddr, uint16_t *pwNatPort)
{
    (void)pvUnused;
    if (AppSocketCalLocalAddr(ptDstAddr, ptNatAddr) != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppSocketCalLocalAddr failed.\n", __func__);
        return APP_ERR_FAILED;
    }
    if (pwNatPort != nullptr) {
        *pwNatPort = wLocalPort;
    }
    return APP_OK;
}

// Orders two IPv4 addresses as -1, 0 or 1. The value 1 also reports null, differing types and
// non-IPv4 types, so it proves an order only when the caller has excluded these, as
// AppSocketIsIPInRange does.
int32_t AppSocketIPCmp(const TAppNetAddr *ptA, const TAppNetAddr *ptB)
{
    if (ptA == nullptr || ptB == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: invalid ptA %p, ptB %p\n", __func__, static_cast<const void *>(ptA),
                static_cast<const void *>(ptB));
        return 1;
    }
    if (ptA->dwIpType != ptB->dwIpType) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: eIpVersion not equal, %d, %d\n", __func__, static_cast<int>(ptA->dwIpType),
                static_cast<int>(ptB->dwIpType));
        return 1;
    }
    if (ptA->dwIpType != APP_IP_V4) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: unknown eIpVersion %d\n", __func__, static_cast<int>(ptA->dwIpType));
        return 1;
    }
    // The bytes are stored most significant first, so memcmp yields the numeric order: when two
    // addresses first differ in the third byte, that byte decides, whatever the fourth holds.
    int n = memcmp(ptA->abyAddr, ptB->abyAddr, 4);
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

// Both ends belong to the range, and a range whose begin lies above its end contains nothing.
// *pbInRange is written only when APP_OK is returned, so the result code has to be looked at
// first.
uint32_t AppSocketIsIPInRange(const TAppNetAddr *ptTheIP, const TAppNetAddr *ptRangeBeg,
                              const TAppNetAddr *ptRangeEnd, int32_t *pbInRange)
{
    if (ptTheIP == nullptr || ptRangeBeg == nullptr || ptRangeEnd == nullptr || pbInRange == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: invalid arg, ptTheIP %p, ptRangeBeg %p, ptRangeEnd %p, or pbInRange %p\n",
                __func__, static_cast<const void *>(ptTheIP), static_cast<const void *>(ptRangeBeg),
                static_cast<const void *>(ptRangeEnd), static_cast<void *>(pbInRange));
        return APP_ERR_INVALID;
    }
    if (ptTheIP->dwIpType != ptRangeBeg->dwIpType || ptTheIP->dwIpType != ptRangeEnd->dwIpType) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: ip version not match, %d, %d, %d\n", __func__,
                static_cast<int>(ptTheIP->dwIpType), static_cast<int>(ptRangeBeg->dwIpType),
                static_cast<int>(ptRangeEnd->dwIpType));
        return APP_ERR_INVALID;
    }
    if (ptTheIP->dwIpType == APP_IP_V6) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: not handle ipv6 now\n", __func__);
        return APP_ERR_AF_UNHANDLED;
    }
    if (ptTheIP->dwIpType != APP_IP_V4) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: unknown ip version %d\n", __func__, static_cast<int>(ptTheIP->dwIpType));
        return APP_ERR_AF_UNHANDLED;
    }
    *pbInRange = (AppSocketIPCmp(ptTheIP, ptRangeBeg) >= 0 && AppSocketIPCmp(ptTheIP, ptRangeEnd) <= 0) ? 1 : 0;
    return APP_OK;
}
