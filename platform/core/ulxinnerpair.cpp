// The internal pair: a listener on 127.0.0.1 only, at the first free port of
// its range, accepting exactly the socket that start-up connects to it. Any
// other local program that races for the port is turned away.
#include "core/ulxinnerpair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "ulx/ulxlog.h"

namespace {
const int kBacklog = 15;
const int kAcceptWaitMs = 1000;
const int kAcceptTries = 16;
std::atomic<PFUlxInnerProbe> g_pfProbe{nullptr};
std::atomic<u16> g_wFirstPort{ULX_INNER_FIRST_PORT};
std::atomic<u16> g_wLastPort{ULX_INNER_LAST_PORT};

sockaddr_in Loopback(u16 wPort)
{
    sockaddr_in t{};
    t.sin_family = AF_INET;
    t.sin_port = htons(wPort);
    t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return t;
}

ULX_SOCKET ListenOn(u16 wPort)
{
    ULX_SOCKET s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return ULX_INVALID_SOCKET;
    }
    // Every start leaves its pair's port in use or lingering after the quit;
    // without this, a process that starts and stops often runs out of its range.
    // A port that another socket listens on still refuses the bind.
    int nOn = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
    sockaddr_in t = Loopback(wPort);
    if (bind(s, reinterpret_cast<sockaddr *>(&t), sizeof(t)) != 0 || listen(s, kBacklog) != 0) {
        close(s);
        return ULX_INVALID_SOCKET;
    }
    return s;
}

bool SameEnd(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The accepted end whose peer is sConn, or invalid.
ULX_SOCKET AcceptOwn(ULX_SOCKET sListen, ULX_SOCKET sConn)
{
    sockaddr_in tOwn{};
    socklen_t nLen = sizeof(tOwn);
    if (getsockname(sConn, reinterpret_cast<sockaddr *>(&tOwn), &nLen) != 0) {
        return ULX_INVALID_SOCKET;
    }
    for (int i = 0; i < kAcceptTries; i++) {
        pollfd tPoll{sListen, POLLIN, 0};
        if (poll(&tPoll, 1, kAcceptWaitMs) <= 0) {
            return ULX_INVALID_SOCKET;
        }
        sockaddr_in tPeer{};
        nLen = sizeof(tPeer);
        ULX_SOCKET s = accept4(sListen, reinterpret_cast<sockaddr *>(&tPeer), &nLen, SOCK_CLOEXEC);
        if (s < 0) {
            continue;
        }
        if (SameEnd(tPeer, tOwn)) {
            return s;
        }
        close(s);
    }
    return ULX_INVALID_SOCKET;
}

void Fail(const char *szText)
{
    UlxLog(1, "%s", szText);
    printf("%s", szText);
}
}  // namespace

void UlxInnerPairSetRange(u16 wFirst, u16 wLast)
{
    g_wFirstPort = wFirst == 0 ? ULX_INNER_FIRST_PORT : wFirst;
    g_wLastPort = wLast == 0 ? ULX_INNER_LAST_PORT : wLast;
}

void UlxInnerPairSetProbe(PFUlxInnerProbe pfProbe)
{
    g_pfProbe = pfProbe;
}

BOOL UlxInnerPairOpen(ULX_SOCKET *psConn, ULX_SOCKET *psAcc)
{
    *psConn = *psAcc = ULX_INVALID_SOCKET;
    ULX_SOCKET sConn = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sConn < 0) {
        Fail("Ulx: create internal listen sock fail\n");
        Fail("Ulx: initial fail\n");
        return FALSE;
    }
    ULX_SOCKET sListen = ULX_INVALID_SOCKET;
    const u16 wLast = g_wLastPort;
    u16 wPort = g_wFirstPort;
    for (; wPort <= wLast; wPort++) {
        sListen = ListenOn(wPort);
        if (sListen != ULX_INVALID_SOCKET) {
            break;
        }
    }
    if (sListen == ULX_INVALID_SOCKET) {
        close(sConn);
        Fail("Ulx: create internal listen sock fail\n");
        Fail("Ulx: initial fail\n");
        return FALSE;
    }
    UlxLog(1, "internal listen sock %d\n", sListen);
    printf("internal listen sock %d\n", sListen);
    PFUlxInnerProbe pfProbe = g_pfProbe.load();
    if (pfProbe != nullptr) {
        pfProbe(wPort);
    }
    sockaddr_in t = Loopback(wPort);
    if (connect(sConn, reinterpret_cast<sockaddr *>(&t), sizeof(t)) != 0) {
        close(sConn);
        close(sListen);
        UlxLog(1, "Ulx: connect to internal error\n");
        UlxLog(1, "Ulx: initial fail\n");
        return FALSE;
    }
    ULX_SOCKET sAcc = AcceptOwn(sListen, sConn);
    close(sListen);
    if (sAcc == ULX_INVALID_SOCKET) {
        close(sConn);
        UlxLog(1, "Ulx: connect to internal error\n");
        UlxLog(1, "Ulx: initial fail\n");
        return FALSE;
    }
    *psConn = sConn;
    *psAcc = sAcc;
    return TRUE;
}

void UlxInnerPairClose(ULX_SOCKET *psConn, ULX_SOCKET *psAcc)
{
    if (*psConn != ULX_INVALID_SOCKET) {
        close(*psConn);
        *psConn = ULX_INVALID_SOCKET;
    }
    if (*psAcc != ULX_INVALID_SOCKET) {
        close(*psAcc);
        *psAcc = ULX_INVALID_SOCKET;
    }
}
