// A login at the suite's demo recorder as the client makes it, for the
// tests that hand the decoding SDK what the network SDK gave.
#ifndef TESTS_PALVEX_RECORDER_PALVEXNETLOGIN_H
#define TESTS_PALVEX_RECORDER_PALVEXNETLOGIN_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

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

#endif
