/*
 * The recorder's monitor outputs: the display settings of its VGA, HDMI and
 * CVBS ports and which output its output setting names (both readable
 * without a login), and the encoding of the zero channel, the stream the
 * recorder encodes from one of its outputs. Records are packed to 1 byte.
 * Addresses and ports are in network byte order.
 */
#ifndef NETSDK_NETSDKOUTPUT_H
#define NETSDK_NETSDKOUTPUT_H

#include <stdint.h>

#include "netsdkconn.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_ZEROCHN_MAX_RES_NUM 32
#define NET_ECHO_MAX_PORT_NUM 4
#define NET_ECHO_MAX_FRAMERATE_CAP_NUM 16

/* Zero-channel frame rates (dwFrameRate holds one, dwFrameRateCap any). */
#define NET_ZEROCHN_FPS_1 0x1
#define NET_ZEROCHN_FPS_5 0x2
#define NET_ZEROCHN_FPS_6 0x4
#define NET_ZEROCHN_FPS_8 0x8
#define NET_ZEROCHN_FPS_10 0x10
#define NET_ZEROCHN_FPS_15 0x20
#define NET_ZEROCHN_FPS_20 0x40
#define NET_ZEROCHN_FPS_25 0x80
#define NET_ZEROCHN_FPS_30 0x100
/* Zero-channel bit rates. */
#define NET_ZEROCHN_BITRATE_256K 0x1
#define NET_ZEROCHN_BITRATE_512K 0x2
#define NET_ZEROCHN_BITRATE_1M 0x4
#define NET_ZEROCHN_BITRATE_2M 0x8
#define NET_ZEROCHN_BITRATE_4M 0x10
/* The output the zero channel encodes. */
#define NET_ZEROCHN_VIDSRC_HDMI 0x1
#define NET_ZEROCHN_VIDSRC_VGA 0x2
#define NET_ZEROCHN_VIDSRC_HDMI2 0x4
/* Zero-channel encodings. */
#define NET_ZEROCHN_ENC_H264 0x1
#define NET_ZEROCHN_ENC_H265 0x2
#define NET_ZEROCHN_ENC_MPEG4 0x4
#define NET_ZEROCHN_ENC_MJPEG 0x8
#define NET_ZEROCHN_ENC_SVAC 0x10

/* Port resolutions (one bit each) and refresh rates. */
#define NET_ECHO_RES_1024X768 0x1
#define NET_ECHO_RES_1280X720 0x2
#define NET_ECHO_RES_1280X800 0x4
#define NET_ECHO_RES_1280X960 0x8
#define NET_ECHO_RES_1280X1024 0x10
#define NET_ECHO_RES_1366X768 0x20
#define NET_ECHO_RES_1440X900 0x40
#define NET_ECHO_RES_1600X1200 0x80
#define NET_ECHO_RES_1680X1050 0x100
#define NET_ECHO_RES_1920X1080 0x200
#define NET_ECHO_RES_3840X2160 0x400
#define NET_ECHO_REFRESH_30HZ 0x1
#define NET_ECHO_REFRESH_50HZ 0x2
#define NET_ECHO_REFRESH_60HZ 0x4

/* Output types. */
#define NET_OUTPUT_HDMI1 1
#define NET_OUTPUT_HDMI2 2
#define NET_OUTPUT_VGA1 4

#pragma pack(push, 1)
typedef struct TNetZeroChnRes {
    uint16_t wWidth;
    uint16_t wHeight;
} TNetZeroChnRes;

typedef struct TNetZeroChnEncParam {
    uint32_t bEnable;
    uint16_t wResNum; /* getter only: entries used in atRes */
    TNetZeroChnRes atRes[NET_ZEROCHN_MAX_RES_NUM];
    int16_t wEncWidth;
    int16_t wEncHeight;
    uint32_t dwFrameRateCap; /* getter only */
    uint32_t dwFrameRate;
    uint32_t dwBitRateCap; /* getter only */
    uint32_t dwBitRate;
    uint32_t dwVidSrcCap; /* getter only */
    uint32_t dwVidSrc;
    uint32_t dwEncTypeCap; /* getter only */
    uint32_t dwEncType;
} TNetZeroChnEncParam;

typedef struct TNetEchoFrameRateCap {
    uint32_t dwResolution;     /* one resolution bit */
    uint32_t dwRefreshRateCap; /* refresh rates offered at that resolution */
} TNetEchoFrameRateCap;

typedef struct TNetEchoPortParam {
    uint16_t wId;
    uint32_t bEnable;
    uint32_t dwResolution;
    uint32_t dwResolutionCap; /* getter only: the resolutions of atFrameRateCap */
    uint32_t dwRefreshRate;
    uint16_t wFrameRateCapNum; /* getter only */
    TNetEchoFrameRateCap atFrameRateCap[NET_ECHO_MAX_FRAMERATE_CAP_NUM];
} TNetEchoPortParam;

typedef struct TNetEchoPortParamList {
    uint32_t bWriteToCfg; /* setter only: the recorder also stores the values */
    uint16_t wPortNum;    /* 1 to NET_ECHO_MAX_PORT_NUM for a setter */
    TNetEchoPortParam atPort[NET_ECHO_MAX_PORT_NUM];
} TNetEchoPortParamList;
#pragma pack(pop)

#ifdef __cplusplus
#define NETSDK_OUTPUT_SIZE(T, N) static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#else
#define NETSDK_OUTPUT_SIZE(T, N) _Static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#endif
NETSDK_OUTPUT_SIZE(TNetZeroChnEncParam, 170);
NETSDK_OUTPUT_SIZE(TNetEchoFrameRateCap, 8);
NETSDK_OUTPUT_SIZE(TNetEchoPortParam, 148);
NETSDK_OUTPUT_SIZE(TNetEchoPortParamList, 598);
#undef NETSDK_OUTPUT_SIZE

NET_API int NET_GetSysZeroChnEncParam(uint32_t dwHandle, TNetZeroChnEncParam *ptParam);
/* The offers (Cap fields, wResNum and atRes) are not sent. */
NET_API int NET_SetSysZeroChnEncParam(uint32_t dwHandle, TNetZeroChnEncParam tParam);

/* The port settings without a login: no credential is sent, and one redirect is followed. */
NET_API int NET_GetDisplayPortVgaParamEx(TConnectParm tConnectParm, TNetEchoPortParamList *ptList);
NET_API int NET_GetDisplayPortHdmiParamEx(TConnectParm tConnectParm, TNetEchoPortParamList *ptList);
NET_API int NET_GetDisplayPortCvbsParamEx(TConnectParm tConnectParm, TNetEchoPortParamList *ptList);
/* The same over plain HTTP to an IPv4 address. */
NET_API int NET_GetDisplayPortVgaParam(uint32_t dwNvrIp, uint16_t wPort, TNetEchoPortParamList *ptList);
NET_API int NET_GetDisplayPortHdmiParam(uint32_t dwNvrIp, uint16_t wPort, TNetEchoPortParamList *ptList);
NET_API int NET_GetDisplayPortCvbsParam(uint32_t dwNvrIp, uint16_t wPort, TNetEchoPortParamList *ptList);
/* wPortNum 0 or above NET_ECHO_MAX_PORT_NUM: ERR_NET_INVALID_PARAM, nothing sent. */
NET_API int NET_SetDisplayPortVgaParam(uint32_t dwHandle, TNetEchoPortParamList tList);
NET_API int NET_SetDisplayPortHdmiParam(uint32_t dwHandle, TNetEchoPortParamList tList);
NET_API int NET_SetDisplayPortCvbsParam(uint32_t dwHandle, TNetEchoPortParamList tList);

/* The output type (NET_OUTPUT_) without a login; an answer naming no known output leaves *peOutputType. */
NET_API int NET_GetOutputTypeEx(TConnectParm tConnectParm, uint32_t *peOutputType);
NET_API int NET_GetOutputType(uint32_t dwNvrIp, uint16_t wPort, uint32_t *peOutputType);
NET_API int NET_SetOutputType(uint32_t dwHandle, uint32_t bWriteToCfg, uint32_t eOutputType);

#ifdef __cplusplus
}
#endif

#endif
