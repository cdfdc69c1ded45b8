// A login at the suite's demo recorder as the client makes it, for the
// tests that hand the decoding SDK what the network SDK gave, and the local
// ports a camera sends RTP to.
#ifndef TESTS_PALVEX_RECORDER_PALVEXNETLOGIN_H
#define TESTS_PALVEX_RECORDER_PALVEXNETLOGIN_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "netsdk.h"

inline uint32_t PalvexNetLogin(uint16_t wPort)
{
    TNetLoginInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    tInfo.dwIPv4 = htonl(INADDR_LOOPBACK);
    tInfo.wPort = htons(wPort);
    strcpy(tInfo.szUserName, "admin");
    strcpy(tInfo.szPassword, "Demo@1234");
    tInfo.eLanguage = 4;
    uint32_t dwHandle = 0;
    EXPECT_EQ(NET_OK, NET_LoginEx(tInfo, &dwHandle, nullptr));
    return dwHandle;
}

// Four free UDP ports in a row on 127.0.0.1, the first one even.
inline uint16_t FreeUdpQuad()
{
    for (int nBase = 44000 + getpid() % 2000 * 4; nBase < 65000; nBase += 4) {
        bool bFree = true;
        for (int i = 0; i < 4 && bFree; ++i) {
            const int nFd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in sa = {};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sa.sin_port = htons(static_cast<uint16_t>(nBase + i));
            bFree = bind(nFd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0;
            close(nFd);
        }
        if (bFree) {
            return static_cast<uint16_t>(nBase);
        }
    }
    return 0;
}

#endif
