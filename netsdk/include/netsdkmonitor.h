/*
 * The recorder's own monitors: which outputs and layouts it offers, each
 * output's layout, the channel streams bound to its windows and its
 * picture-in-picture windows. Outputs are the NET_OUTPUT_ bits of
 * netsdklive.h. The calls that take a TConnectParm (or an IPv4 address and
 * port, both in network byte order, over plain HTTP) need no login and send
 * no credential.
 */
#ifndef NETSDK_NETSDKMONITOR_H
#define NETSDK_NETSDKMONITOR_H

#include <stdint.h>

#include "netsdkconn.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_FRAME_LAYOUT_STYLE_LEN 64
#define NET_FRAME_MAX_WINDOW_NUM 256
#define NET_MAX_BIND_NUM 128
#define NET_MAX_PIP_NUM 16

/* Layout codes that are no window count. */
#define NET_LAYOUT_3_HORIZONTAL 65
#define NET_LAYOUT_1_PIP 66

/* Kinds of a picture-in-picture window. */
#define NET_PIP_VIEWER 1
#define NET_PIP_VIEWER_EPTZ 2
#define NET_PIP_PLAYREC 3
#define NET_PIP_PLAYREC_EPTZ 4
#define NET_PIP_PLAYREC_PIC 5

#pragma pack(push, 1)
typedef struct TNetFrameCap {
    uint32_t dwEchoPortType; /* the outputs present, NET_OUTPUT_ bits */
    int32_t nMaxWinNum;
    char achLayoutStyle[NET_FRAME_LAYOUT_STYLE_LEN]; /* the offered layout words, as received */
} TNetFrameCap;

typedef struct TNetFrameWindow {
    uint32_t bEnable;
    uint16_t wId;
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
} TNetFrameWindow;

typedef struct TNetFrameStyle {
    int32_t nLayoutStartX;
    int32_t nLayoutStartY;
    int32_t nLayoutWidth;
    int32_t nLayoutHeight;
    int32_t eLayoutStyle; /* 1..64 windows, NET_LAYOUT_3_HORIZONTAL, NET_LAYOUT_1_PIP; 0: none given */
    uint32_t bWriteToCfg;
    uint32_t bStreamAll;
    uint32_t bNoDestroyDec;
    uint16_t wWindowNum;
    TNetFrameWindow atWindow[NET_FRAME_MAX_WINDOW_NUM];
} TNetFrameStyle;

typedef struct TNetBindItem {
    uint16_t wGridId;
    int32_t nChnId;
    uint32_t bNotSave;
} TNetBindItem;

typedef struct TNetBindList {
    uint16_t wBindNum;
    TNetBindItem atBindItem[NET_MAX_BIND_NUM];
} TNetBindList;

typedef struct TNetPipItem {
    uint32_t bSetPip; /* zero takes the window away */
    int32_t ePipType; /* NET_PIP_; another value sends no kind */
    int32_t nTaskId;
    int32_t nChnId;
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
} TNetPipItem;

typedef struct TNetPipParam {
    uint16_t wPipNum;
    TNetPipItem atPipItem[NET_MAX_PIP_NUM];
} TNetPipParam;
#pragma pack(pop)

/* The outputs, the most windows a layout may hold and the layout words the recorder offers. */
NET_API int NET_GetFrameCapEx(TConnectParm tConnectParm, TNetFrameCap *ptCap);
NET_API int NET_GetFrameCap(uint32_t dwNvrIp, uint16_t wPort, TNetFrameCap *ptCap);
NET_API int NET_MonitorInitEx(TConnectParm tConnectParm);
NET_API int NET_MonitorInit(uint32_t dwNvrIp, uint16_t wPort);
/* An output's layout style and windows (their rectangles are not read). */
NET_API int NET_GetFrameStyleEx(TConnectParm tConnectParm, int eOutputType, TNetFrameStyle *ptStyle);
NET_API int NET_GetFrameStyle(uint32_t dwNvrIp, uint16_t wPort, int eOutputType, TNetFrameStyle *ptStyle);
/* At most NET_FRAME_MAX_WINDOW_NUM windows. */
NET_API int NET_SetFrameStyleEx(TConnectParm tConnectParm, int eOutputType, TNetFrameStyle tStyle);
NET_API int NET_SetFrameStyle(uint32_t dwNvrIp, uint16_t wPort, int eOutputType, TNetFrameStyle tStyle);
/* The channel each window of an output shows. */
NET_API int NET_GetBindListEx(TConnectParm tConnectParm, int eOutputType, TNetBindList *ptList);
NET_API int NET_GetBindList(uint32_t dwNvrIp, uint16_t wPort, int eOutputType, TNetBindList *ptList);
/* 1 to NET_MAX_BIND_NUM bindings. The recorder's service codes other than 1609 count as done; the SDK's own
 * codes are returned. */
NET_API int NET_Bind(uint32_t dwHandle, int eOutputType, TNetBindList tList);
/* Swaps the streams of two windows. */
NET_API int NET_SwitchBind(uint32_t dwHandle, int eOutputType, uint16_t wGridId1, uint16_t wGridId2);
/* The recorder's service codes other than 1610 count as done; the SDK's own codes are returned. */
NET_API int NET_Unbind(uint32_t dwHandle, int eOutputType, uint16_t wGridId, int32_t nChnId, uint32_t bNotSave);
/* At most NET_MAX_BIND_NUM bindings, none included. */
NET_API int NET_UnbindEx(uint32_t dwHandle, int eOutputType, TNetBindList tList);
/* 1 to NET_MAX_PIP_NUM windows. */
NET_API int NET_SetPip(uint32_t dwHandle, int eOutputType, TNetPipParam tParam);

#ifdef __cplusplus
}
static_assert(sizeof(TNetFrameCap) == 72, "TNetFrameCap is a 72-byte record");
static_assert(sizeof(TNetFrameWindow) == 22, "TNetFrameWindow is a 22-byte record");
static_assert(sizeof(TNetFrameStyle) == 5666, "TNetFrameStyle is a 5666-byte record");
static_assert(sizeof(TNetBindItem) == 10, "TNetBindItem is a 10-byte record");
static_assert(sizeof(TNetBindList) == 1282, "TNetBindList is a 1282-byte record");
static_assert(sizeof(TNetPipItem) == 32, "TNetPipItem is a 32-byte record");
static_assert(sizeof(TNetPipParam) == 514, "TNetPipParam is a 514-byte record");
#endif

#endif
