// Datagrams that reach the decoding library's RTP relay on its four local
// ports, over loopback: from the device's address and ports (RTP counted for
// sequence gaps, RTCP read for a BYE) and from a stranger, whose datagrams
// must never pass. Each record of the input is one datagram: a byte (bits 0-1
// the port, bit 2 a stranger sends it), a 16-bit length, the bytes. Every
// device datagram must come out of the relay unchanged, in order.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "decstats.h"
#include "rtprelay.h"

namespace {

const int kMaxDatagrams = 16;
const int kWaitMs = 2000;
// The largest UDP payload over IPv4.
const size_t kMaxUdp = 65507;

int LoopbackSocket(uint16_t wPort)
{
    const int nFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(wPort);
    if (nFd < 0 || bind(nFd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0) {
        if (nFd >= 0) {
            close(nFd);
        }
        return -1;
    }
    return nFd;
}

uint16_t PortOf(int nFd)
{
    sockaddr_in sa;
    socklen_t n = sizeof(sa);
    getsockname(nFd, reinterpret_cast<sockaddr *>(&sa), &n);
    return ntohs(sa.sin_port);
}

// The device's four sending sockets and a stranger's, kept for the run.
struct TPeers {
    int anDevice[4];
    int nStranger;
    uint16_t awLocal[4];
};

TPeers *MakePeers()
{
    TPeers *pt = new TPeers;
    for (int i = 0; i < 4; i++) {
        pt->anDevice[i] = LoopbackSocket(0);
        // A port the relay binds again for every input.
        const int nFd = LoopbackSocket(0);
        if (pt->anDevice[i] < 0 || nFd < 0) {
            perror("loopback socket");
            abort();
        }
        pt->awLocal[i] = PortOf(nFd);
        close(nFd);
    }
    pt->nStranger = LoopbackSocket(0);
    if (pt->nStranger < 0) {
        abort();
    }
    return pt;
}

// The loopback port of the description's line "m=<media> <port> ".
uint16_t SdpPort(const std::string &strSdp, const char *szMedia)
{
    const std::string strKey = std::string("m=") + szMedia + " ";
    const size_t n = strSdp.find(strKey);
    return n == std::string::npos ? 0 : static_cast<uint16_t>(atoi(strSdp.c_str() + n + strKey.size()));
}

void SendTo(int nFd, uint16_t wPort, const uint8_t *p, size_t n)
{
    sockaddr_in sa;
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(wPort);
    if (sendto(nFd, p, n, 0, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != static_cast<ssize_t>(n)) {
        perror("sendto");
        abort();
    }
}

// One relay for the run, as one play keeps its relay: its sequence state
// and figures go on from input to input.
struct TRelay {
    palvex::TRtpEnds tEnds;
    palvex::CDecStats tStats;
    palvex::CRtpRelay tRelay;
    int anInner[4];
};

TRelay *MakeRelay(const TPeers &tPeers)
{
    TRelay *pt = new TRelay;
    pt->tEnds.dwLocalIp = htonl(INADDR_LOOPBACK);
    pt->tEnds.dwDeviceIp = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 4; i++) {
        pt->tEnds.awLocal[i] = tPeers.awLocal[i];
        pt->tEnds.awDevice[i] = PortOf(tPeers.anDevice[i]);
    }
    if (pt->tRelay.Open(pt->tEnds) != 0) {
        fprintf(stderr, "relay did not open\n");
        abort();
    }
    // Where the relay hands the stream on: the ports its description names.
    const std::string strSdp = pt->tRelay.Sdp();
    const uint16_t awInner[2] = {SdpPort(strSdp, "video"), SdpPort(strSdp, "audio")};
    for (int i = 0; i < 4; i++) {
        pt->anInner[i] = awInner[i / 2] == 0 ? -1 : LoopbackSocket(static_cast<uint16_t>(awInner[i / 2] + i % 2));
        if (pt->anInner[i] < 0) {
            abort();
        }
    }
    if (!pt->tRelay.Start(&pt->tStats)) {
        abort();
    }
    return pt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    static TPeers *s_ptPeers = MakePeers();
    static TRelay *s_ptRelay = MakeRelay(*s_ptPeers);
    const TPeers &tPeers = *s_ptPeers;
    TRelay &tRelay = *s_ptRelay;

    static std::vector<uint8_t> s_vGot(65536);
    size_t nAt = 0;
    for (int k = 0; k < kMaxDatagrams && nAt + 3 <= n; k++) {
        const int nPort = pby[nAt] & 3;
        const bool bStranger = (pby[nAt] & 4) != 0;
        size_t nLen = static_cast<size_t>(pby[nAt + 1]) << 8 | pby[nAt + 2];
        nAt += 3;
        nLen = nLen < n - nAt ? nLen : n - nAt;
        nLen = nLen < kMaxUdp ? nLen : kMaxUdp;
        const uint8_t *pData = pby + nAt;
        nAt += nLen;
        SendTo(bStranger ? tPeers.nStranger : tPeers.anDevice[nPort], tRelay.tEnds.awLocal[nPort], pData, nLen);
        if (bStranger) {
            continue;
        }
        // The relay passes datagrams on in the order they came: the first to
        // arrive is this one, and a stranger's before it would show here.
        pollfd tPoll = {tRelay.anInner[nPort], POLLIN, 0};
        if (poll(&tPoll, 1, kWaitMs) != 1) {
            fprintf(stderr, "relay passed nothing on within %d ms\n", kWaitMs);
            abort();
        }
        const ssize_t nGot = recv(tRelay.anInner[nPort], s_vGot.data(), s_vGot.size(), 0);
        if (nGot != static_cast<ssize_t>(nLen) || (nLen > 0 && memcmp(s_vGot.data(), pData, nLen) != 0)) {
            abort();
        }
    }
    TDecStatistics tFigures;
    memset(&tFigures, 0, sizeof(tFigures));
    tRelay.tStats.Fill(0, &tFigures);
    if (tFigures.wVideoLoseRatio > 100 || tFigures.wAudioLoseRatio > 100) {
        abort();
    }
    return 0;
}
