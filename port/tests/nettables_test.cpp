// The in-use test of local ports against sockets this process holds.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "nettables.h"

namespace {
// A socket bound to an ephemeral loopback port; its port, or 0.
uint16_t BindLoopback(int nFamily, int nType, int *pnFd)
{
    *pnFd = socket(nFamily, nType, 0);
    if (*pnFd < 0) {
        return 0;
    }
    struct sockaddr_storage tAddr {};
    socklen_t nLen;
    if (nFamily == AF_INET) {
        auto *p = reinterpret_cast<struct sockaddr_in *>(&tAddr);
        p->sin_family = AF_INET;
        p->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        nLen = sizeof(*p);
    } else {
        auto *p = reinterpret_cast<struct sockaddr_in6 *>(&tAddr);
        p->sin6_family = AF_INET6;
        p->sin6_addr = in6addr_loopback;
        nLen = sizeof(*p);
    }
    if (bind(*pnFd, reinterpret_cast<struct sockaddr *>(&tAddr), nLen) != 0 ||
        (nType == SOCK_STREAM && listen(*pnFd, 1) != 0) ||
        getsockname(*pnFd, reinterpret_cast<struct sockaddr *>(&tAddr), &nLen) != 0) {
        return 0;
    }
    return ntohs(nFamily == AF_INET ? reinterpret_cast<struct sockaddr_in *>(&tAddr)->sin_port
                                    : reinterpret_cast<struct sockaddr_in6 *>(&tAddr)->sin6_port);
}
// True when some socket of another process holds the port in any of the four
// tables: binding it there fails.
bool HeldElsewhere(uint16_t wPort)
{
    for (int nFamily : {AF_INET, AF_INET6}) {
        for (int nType : {SOCK_STREAM, SOCK_DGRAM}) {
            const int nFd = socket(nFamily, nType, 0);
            if (nFd < 0) {
                continue;
            }
            struct sockaddr_storage tAddr {};
            socklen_t nLen;
            if (nFamily == AF_INET) {
                auto *p = reinterpret_cast<struct sockaddr_in *>(&tAddr);
                p->sin_family = AF_INET;
                p->sin_port = htons(wPort);
                nLen = sizeof(*p);
            } else {
                auto *p = reinterpret_cast<struct sockaddr_in6 *>(&tAddr);
                p->sin6_family = AF_INET6;
                p->sin6_port = htons(wPort);
                nLen = sizeof(*p);
            }
            const bool bHeld = bind(nFd, reinterpret_cast<struct sockaddr *>(&tAddr), nLen) != 0;
            close(nFd);
            if (bHeld) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

TEST(NetTablesTest, SeesTcpAndUdpOfBothFamilies)
{
    struct TKind {
        int nFamily;
        int nType;
        const char *szName;
    };
    for (const TKind &t : {TKind{AF_INET, SOCK_STREAM, "tcp"}, TKind{AF_INET6, SOCK_STREAM, "tcp6"},
                           TKind{AF_INET, SOCK_DGRAM, "udp"}, TKind{AF_INET6, SOCK_DGRAM, "udp6"}}) {
        // Tests running beside this one may take the same number in another
        // table; such a port is tried again with a new one (a few times).
        bool bFreed = false;
        for (int nTry = 0; nTry < 5 && !bFreed; nTry++) {
            int nFd = -1;
            const uint16_t wPort = BindLoopback(t.nFamily, t.nType, &nFd);
            ASSERT_NE(wPort, 0) << t.szName;
            EXPECT_TRUE(IsLocalPortInUse(wPort)) << t.szName << " " << wPort;
            close(nFd);
            bFreed = !IsLocalPortInUse(wPort);
            if (!bFreed && !HeldElsewhere(wPort)) {
                ADD_FAILURE() << t.szName << " " << wPort << " reads in use after its only socket closed";
                break;
            }
        }
        EXPECT_TRUE(bFreed) << t.szName;
    }
}
