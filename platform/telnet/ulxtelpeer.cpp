// Who owns the other end of a loopback connection: the kernel's socket tables
// list every local TCP socket with its owner, so the peer's own entry (its
// local end is our remote end, and the other way round) names its user.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include "telnet/ulxtelpriv.h"

namespace {

// One end of a connection as the tables print it: the address as the bytes
// in memory, read as one hex number per 32 bits, and the port in host order.
struct TEnd {
    u32 adwAddr[4];
    u32 dwPort;
};

bool SameEnd(const TEnd &a, const TEnd &b)
{
    return a.dwPort == b.dwPort && memcmp(a.adwAddr, b.adwAddr, sizeof(a.adwAddr)) == 0;
}

// A socket address in the form of the table of its family: IPv4 in the
// IPv4 table, and as an IPv4-mapped address in the IPv6 one.
bool EndOf(const sockaddr_storage &t, bool bV6Table, TEnd *ptEnd)
{
    memset(ptEnd, 0, sizeof(*ptEnd));
    if (t.ss_family == AF_INET) {
        const sockaddr_in &t4 = reinterpret_cast<const sockaddr_in &>(t);
        ptEnd->dwPort = ntohs(t4.sin_port);
        if (!bV6Table) {
            ptEnd->adwAddr[0] = t4.sin_addr.s_addr;
            return true;
        }
        const u32 dwMapped = htonl(0xFFFF);
        ptEnd->adwAddr[2] = dwMapped;
        ptEnd->adwAddr[3] = t4.sin_addr.s_addr;
        return true;
    }
    if (t.ss_family == AF_INET6 && bV6Table) {
        const sockaddr_in6 &t6 = reinterpret_cast<const sockaddr_in6 &>(t);
        ptEnd->dwPort = ntohs(t6.sin6_port);
        memcpy(ptEnd->adwAddr, &t6.sin6_addr, sizeof(ptEnd->adwAddr));
        return true;
    }
    return false;
}

bool ParseEnd(const char *sz, bool bV6, TEnd *ptEnd)
{
    memset(ptEnd, 0, sizeof(*ptEnd));
    if (!bV6) {
        return sscanf(sz, "%8x:%4x", &ptEnd->adwAddr[0], &ptEnd->dwPort) == 2;
    }
    return sscanf(sz, "%8x%8x%8x%8x:%4x", &ptEnd->adwAddr[0], &ptEnd->adwAddr[1], &ptEnd->adwAddr[2],
                  &ptEnd->adwAddr[3], &ptEnd->dwPort) == 5;
}

// The owner of the socket whose local end is tLocal and remote end tRemote.
bool FindOwner(const char *szTable, bool bV6, const TEnd &tLocal, const TEnd &tRemote, uid_t *puid)
{
    FILE *pf = fopen(szTable, "re");
    if (pf == nullptr) {
        return false;
    }
    char achLine[512];
    bool bFound = false;
    if (fgets(achLine, sizeof(achLine), pf) != nullptr) {  // the heading
        while (!bFound && fgets(achLine, sizeof(achLine), pf) != nullptr) {
            char achLocal[64];
            char achRemote[64];
            unsigned int dwUid = 0;
            // sl local remote st tx:rx tr:when retrnsmt uid
            if (sscanf(achLine, " %*s %63s %63s %*s %*s %*s %*s %u", achLocal, achRemote, &dwUid) != 3) {
                continue;
            }
            TEnd tL;
            TEnd tR;
            if (ParseEnd(achLocal, bV6, &tL) && ParseEnd(achRemote, bV6, &tR) && SameEnd(tL, tLocal) &&
                SameEnd(tR, tRemote)) {
                *puid = static_cast<uid_t>(dwUid);
                bFound = true;
            }
        }
    }
    fclose(pf);
    return bFound;
}

}  // namespace

BOOL UlxTelPeerUid(int s, uid_t *puid)
{
    sockaddr_storage tOurs{};
    sockaddr_storage tPeer{};
    socklen_t nOurs = sizeof(tOurs);
    socklen_t nPeer = sizeof(tPeer);
    if (puid == nullptr || getsockname(s, reinterpret_cast<sockaddr *>(&tOurs), &nOurs) != 0 ||
        getpeername(s, reinterpret_cast<sockaddr *>(&tPeer), &nPeer) != 0) {
        return FALSE;
    }
    // The peer may have connected from an IPv6 socket to our IPv4 address.
    for (bool bV6 : {false, true}) {
        TEnd tPeerEnd;
        TEnd tOurEnd;
        if (EndOf(tPeer, bV6, &tPeerEnd) && EndOf(tOurs, bV6, &tOurEnd) &&
            FindOwner(bV6 ? "/proc/net/tcp6" : "/proc/net/tcp", bV6, tPeerEnd, tOurEnd, puid)) {
            return TRUE;
        }
    }
    return FALSE;
}
