/* Records of the live-media calls: stream addresses, talk and the output volume. */
#ifndef NETSDK_NETSDKLIVE_H
#define NETSDK_NETSDKLIVE_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_RTSP_ENC_NUM 4
#define NET_RTSP_URL_LEN 257

/* Transport codes of a live stream request. */
#define NET_RTSP_TRANS_UDP_UNICAST 1
#define NET_RTSP_TRANS_UDP_MULTICAST 2
#define NET_RTSP_TRANS_TCP 3
#define NET_RTSP_TRANS_HTTP 4

/* Call modes of a talk request. */
#define NET_CALLMODE_LOCAL_CHN 1
#define NET_CALLMODE_LOCAL_ALL 2
#define NET_CALLMODE_REMOTE_CHN 3
#define NET_CALLMODE_REMOTE_ALL 4

#pragma pack(push, 1)
typedef struct TNetRtspRealStreamParam {
    s32 nChnId;
    u32 eTransType;
    s32 nVideoEncNum;
    s32 anVideoEncId[NET_MAX_RTSP_ENC_NUM];
    s32 nAudioSrcNum;
    s32 anAudioSrcId[NET_MAX_RTSP_ENC_NUM];
} TNetRtspRealStreamParam;

typedef struct TNetRtspRealStreamUrl {
    char szRtspUrl[NET_RTSP_URL_LEN];
    u32 dwPort;
} TNetRtspRealStreamUrl;

typedef struct TNetCallParam {
    u32 eCallMode;
    u32 eCallType;
    s32 nChnId;
    u32 eEncType;
    u32 eSampleRate;
    u32 eTransType;
    u32 ePackType;
    u32 dwRemoteIp; /* network byte order */
    u16 wRemoteRtpPort;
    u16 wRemoteRtcpPort;
} TNetCallParam;

typedef struct TNetCallOutParam {
    s32 nCallId;
    u16 wRecvRtpPort;
    u16 wRecvRtcpPort;
} TNetCallOutParam;

typedef struct TNetVolume {
    u32 bMute; /* non-zero: muted */
    s32 nVolume;
} TNetVolume;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetRtspRealStreamParam) == 48, "TNetRtspRealStreamParam is a 48-byte record");
static_assert(sizeof(TNetRtspRealStreamUrl) == 261, "TNetRtspRealStreamUrl is a 261-byte record");
static_assert(sizeof(TNetCallParam) == 36, "TNetCallParam is a 36-byte record");
static_assert(sizeof(TNetCallOutParam) == 8, "TNetCallOutParam is an 8-byte record");
static_assert(sizeof(TNetVolume) == 8, "TNetVolume is an 8-byte record");
#endif

#endif
