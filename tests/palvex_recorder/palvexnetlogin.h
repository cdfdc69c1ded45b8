// A login at the suite's demo recorder as the client makes it, for the
// tests that hand the decoding SDK what the network SDK gave, and a camera's
// playback task sending RTP to local ports.
#ifndef TESTS_PALVEX_RECORDER_PALVEXNETLOGIN_H
#define TESTS_PALVEX_RECORDER_PALVEXNETLOGIN_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "netsdk.h"
#include "netsdkplayback.h"
#include "palvex.h"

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

// A camera's playback task of channel 1's recording 1, from 08:00:00 to
// pszEnd, sent by RTP to wLocal .. wLocal + 3 on this machine.
inline int CameraPlaybackTask(uint32_t dwLogin, uint16_t wLocal, const char *pszEnd, int32_t *pnTask,
                              TNetPlaybackTaskInfo *ptInfo)
{
    TNetPlaybackTaskParam tTask;
    memset(&tTask, 0, sizeof(tTask));
    tTask.nChnNum = 1;
    TNetPlaybackChnParam &tChn = tTask.atChn[0];
    tChn.nChnId = 1;
    tChn.dwRecFileId = 1;
    snprintf(tChn.szStartTime, sizeof(tChn.szStartTime), "2023-07-03T08:00:00");
    snprintf(tChn.szResStartTime, sizeof(tChn.szResStartTime), "2023-07-03T08:00:00");
    snprintf(tChn.szResEndTime, sizeof(tChn.szResEndTime), "%s", pszEnd);
    tChn.dwDstIpv4 = htonl(INADDR_LOOPBACK);
    tChn.nVideoNum = 1;
    tChn.atVideo[0] = {wLocal, static_cast<uint16_t>(wLocal + 1), 96};
    tChn.nAudioNum = 1;
    tChn.atAudio[0] = {static_cast<uint16_t>(wLocal + 2), static_cast<uint16_t>(wLocal + 3), 8};
    memset(ptInfo, 0, sizeof(*ptInfo));
    return NET_CreatePlaybackTaskEx(dwLogin, 6, 0, tTask, pnTask, ptInfo);
}

// The decoding SDK's addresses for that task as the client fills them: our
// ports and the camera's address and source ports, so that nobody else's
// datagrams count.
inline TDecRtpAddr CameraRtpAddr(uint16_t wLocal, const TNetPlaybackTaskInfo &tInfo)
{
    const TNetPlaybackChnInfo &tSrc = tInfo.atChn[0];
    TDecRtpAddr t;
    memset(&t, 0, sizeof(t));
    t.dwLocalIp = htonl(INADDR_LOOPBACK);
    t.wLocalVideoRtpPort = wLocal;
    t.wLocalVideoRtcpPort = static_cast<uint16_t>(wLocal + 1);
    t.wLocalAudioRtpPort = static_cast<uint16_t>(wLocal + 2);
    t.wLocalAudioRtcpPort = static_cast<uint16_t>(wLocal + 3);
    t.dwDeviceIp = htonl(INADDR_LOOPBACK);
    t.wDeviceVideoRtpPort = tSrc.atVideo[0].wSrcRtpPort;
    t.wDeviceVideoRtcpPort = tSrc.atVideo[0].wSrcRtcpPort;
    t.wDeviceAudioRtpPort = tSrc.atAudio[0].wSrcRtpPort;
    t.wDeviceAudioRtcpPort = tSrc.atAudio[0].wSrcRtcpPort;
    return t;
}

#endif
