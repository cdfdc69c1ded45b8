/*
 * Finds which of the host's own addresses faces a given device. IPv4 is first judged by comparing
 * address bytes; if nothing matches, a real TCP connection is opened and the source address the
 * system chose is read back. IPv6 is judged by its printed text alone. Results go out through
 * pointers, IPv4 ones in host byte order, while the socket calls and the interface list use
 * network order, hence the conversions at each border.
 */
#include "localaddr.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "clientlog.h"
#include "commonfunc.h"
#include "hostaddr.h"

namespace {
void LogHostOrder(const char *szWhat, uint32_t dwHost)
{
    SCENARA_LOG(4, "%s%u:%u:%u:%u\n", szWhat, dwHost >> 24, (dwHost >> 16) & 0xFF, (dwHost >> 8) & 0xFF,
                dwHost & 0xFF);
}
}  // namespace

int GetLocalIP(uint32_t *pdwLocal, uint32_t dwDevIp, uint16_t wPort)
{
    if (pdwLocal == nullptr) {
        return 0;
    }
    *pdwLocal = 0;
    int nFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nFd < 0) {
        return 0;
    }
    struct sockaddr_in tDev {};
    tDev.sin_family = AF_INET;
    tDev.sin_addr.s_addr = htonl(dwDevIp);
    tDev.sin_port = htons(wPort);
    struct sockaddr_in tLocal {};
    socklen_t nLen = sizeof(tLocal);
    // The order matters: the local address is settled by connect, so getsockname can report it
    // only afterwards. The socket is in blocking mode, so an unreachable device can hold the
    // caller here.
    if (connect(nFd, reinterpret_cast<struct sockaddr *>(&tDev), sizeof(tDev)) != 0 ||
        getsockname(nFd, reinterpret_cast<struct sockaddr *>(&tLocal), &nLen) != 0 ||
        tLocal.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
        close(nFd);
        return 0;
    }
    *pdwLocal = ntohl(tLocal.sin_addr.s_addr);
    LogHostOrder("GetLocalIP dev ip:", dwDevIp);
    LogHostOrder("GetLocalIP local ip:", *pdwLocal);
    close(nFd);
    return 1;
}

void GetLocalIPEx(uint32_t *pdwLocal, uint32_t dwDevIp, uint16_t wPort)
{
    if (pdwLocal == nullptr) {
        return;
    }
    // The interfaces' own addresses: the host name resolves to 127.0.1.1 on Debian.
    std::vector<uint32_t> vecHost = GetHostIPv4List();
    if (vecHost.empty()) {
        *pdwLocal = 0;
        return;
    }
    const uint32_t dwFirst = ntohl(vecHost.front());
    if (dwDevIp == 0) {
        *pdwLocal = dwFirst;
    } else {
        int nBest = 0;
        uint32_t dwBest = 0;
        for (uint32_t dwNet : vecHost) {
            uint32_t dwHost = ntohl(dwNet);
            int nSame = 0;
            while (nSame < 4 && ((dwHost >> (24 - 8 * nSame)) & 0xFF) == ((dwDevIp >> (24 - 8 * nSame)) & 0xFF)) {
                nSame++;
            }
            // Strictly greater, so the earlier address wins a tie, unlike in GetLocalIPv6.
            if (nSame > nBest) {
                nBest = nSame;
                dwBest = dwHost;
            }
        }
        if (nBest > 0) {
            *pdwLocal = dwBest;
        } else if (!GetLocalIP(pdwLocal, dwDevIp, wPort)) {
            *pdwLocal = dwFirst;
        }
    }
    LogHostOrder("GetLocalIPEx dev ip:", dwDevIp);
    LogHostOrder("GetLocalIPEx local ip:", *pdwLocal);
}

void GetLocalIPv6(const uint8_t *pDevIpv6, uint8_t *pLocalIpv6)
{
    if (pLocalIpv6 == nullptr) {
        return;
    }
    // Cleared before the other checks, so a null device address or an empty host list leaves
    // zeros.
    memset(pLocalIpv6, 0, 16);
    if (pDevIpv6 == nullptr) {
        return;
    }
    char achDev[INET6_ADDRSTRLEN] = "";
    inet_ntop_ex(ADDR_FAMILY_IPV6, pDevIpv6, achDev, sizeof(achDev));
    size_t nBest = 0;
    bool bAny = false;
    for (const struct in6_addr &tAddr : GetHostIPv6List()) {
        char achHost[INET6_ADDRSTRLEN] = "";
        inet_ntop_ex(ADDR_FAMILY_IPV6, &tAddr, achHost, sizeof(achHost));
        size_t nSame = 0;
        // Characters are compared, not bits: fe80::1 and fe80::2 share 6. The shorter text's
        // terminator ends the run.
        while (achHost[nSame] != '\0' && achHost[nSame] == achDev[nSame]) {
            nSame++;
        }
        if (!bAny || nSame >= nBest) {  // a later address wins a tie
            bAny = true;
            nBest = nSame;
            memcpy(pLocalIpv6, &tAddr, 16);
            SCENARA_LOG(4, "Local ipv6:%s\n", achHost);
        }
    }
}
