/*
 * The recorder's own monitors: which outputs and layouts it offers, each
 * output's layout, the channel streams bound to its windows, its
 * picture-in-picture windows, decoding and display, and the pictures the
 * recorder takes itself. Outputs are the NET_OUTPUT_ bits of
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

/* Decoding modes of a window. */
#define NET_DECMODE_REALTIME 0
#define NET_DECMODE_BALANCED 1
#define NET_DECMODE_SMOOTH 2

/* Display modes of an output; the first four are presets. */
#define NET_DISMODE_STANDARD 0
#define NET_DISMODE_BRIGHT 1
#define NET_DISMODE_SOFT 2
#define NET_DISMODE_FRESH 3
#define NET_DISMODE_CUSTOM 4
#define NET_DISMODE_NUM 5

/* Decoder states of a window. */
#define NET_DECSTATE_NORMAL 0
#define NET_DECSTATE_DEC_CAP_OVER 1
#define NET_DECSTATE_ZOOM_CAP_OVER 2
#define NET_DECSTATE_STREAM_PRE_FAILED 3
#define NET_MAX_DEC_STATE_NUM 256

/* Snapshots taken by the recorder. */
#define NET_SNAPEVT_MANUAL 1
#define NET_PICTYPE_FACE_ORIG 1
#define NET_PICTYPE_FACE_PART 2
#define NET_PICTYPE_CAR_ORIG 4
#define NET_PICTYPE_CAR_NO 8
#define NET_PICTYPE_REC_THUMBNAIL 16
#define NET_PICTYPE_REC_CLIP_THUMBNAIL 32
#define NET_PICTYPE_MANUAL_SNAP 64
#define NET_PICTYPE_EVENT_REC 128
#define NET_PICTYPE_EVENT_REC_THUMBNAIL 256
#define NET_SNAP_EVENT_NAME_LEN 49
#define NET_SNAP_DESC_LEN 129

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

typedef struct TNetDigitalZoom {
    uint16_t wGridId;
    uint32_t bTelezoom; /* zero ends the zoom */
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
} TNetDigitalZoom;

typedef struct TNetDecMode {
    uint16_t wGridId;
    uint32_t eDecMode; /* NET_DECMODE_ */
} TNetDecMode;

typedef struct TNetVideoStreamInfo {
    int32_t nFrameRate;
    int32_t nBitRate;
    uint32_t eVidEncType; /* NET_VIDENC_ of netsdkchnset.h */
    uint16_t wWidth;
    uint16_t wHeight;
} TNetVideoStreamInfo;

typedef struct TNetDisModeParam {
    uint32_t eDisModeType; /* NET_DISMODE_ */
    int32_t nBrightness;
    int32_t nContrast;
    int32_t nSaturation;
    int32_t nHue;
} TNetDisModeParam;

typedef struct TNetDisMode {
    uint32_t eDisModeType; /* the current mode */
    TNetDisModeParam atDisModeParam[NET_DISMODE_NUM]; /* entry i: mode i (the presets' defaults, the custom values) */
} TNetDisMode;

typedef struct TNetDecWinRange {
    uint16_t wWinIdStart;
    uint16_t wWinIdEnd;
} TNetDecWinRange;

typedef struct TNetDecStateList {
    int32_t nNum;
    uint32_t aeDecState[NET_MAX_DEC_STATE_NUM]; /* NET_DECSTATE_ */
} TNetDecStateList;

typedef struct TNetSnapResult {
    uint64_t qwFileId;
    int32_t nErrCode; /* 0: taken; else the recorder's code */
} TNetSnapResult;

typedef struct TNetChnSnapParam {
    int32_t nChnId;
    uint32_t eSnapEvt; /* NET_SNAPEVT_MANUAL, or none */
    int32_t nSnapNum;
} TNetChnSnapParam;

typedef struct TNetSnapCfg {
    int32_t nTimerInterval;
    int32_t nSnapNum;
} TNetSnapCfg;

typedef struct TNetSeriesSnapParam {
    int32_t nChnId;
    int32_t nEncId;
    uint32_t ePicType; /* NET_PICTYPE_ */
    char szEventName[NET_SNAP_EVENT_NAME_LEN]; /* of a manual snapshot */
    char szDesc[NET_SNAP_DESC_LEN];
} TNetSeriesSnapParam;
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

/* Zooms into a rectangle of one window, or ends the zoom. */
NET_API int NET_DigitalZoom(uint32_t dwHandle, int eOutputType, TNetDigitalZoom tZoom);
/* A window's decoding mode; the record is not cleared, a mode word the SDK does not know leaves eDecMode. */
NET_API int NET_GetDecMode(uint32_t dwHandle, int eOutputType, TNetDecMode *ptMode);
/* A mode outside NET_DECMODE_ gives ERR_NET_SEND_OUT_MEM and sends nothing. */
NET_API int NET_SetDecMode(uint32_t dwHandle, int eOutputType, TNetDecMode tMode);
/* A window's decoding statistics; the record is not cleared. */
NET_API int NET_GetVideoStreamInfo(uint32_t dwHandle, int eOutputType, uint16_t wGridId, TNetVideoStreamInfo *ptInfo);
/* The display modes of VGA, HDMI 1 and 2 and BT1120. */
NET_API int NET_GetDisMode(uint32_t dwHandle, int eOutputType, TNetDisMode *ptMode);
/* The values go only with the custom mode. */
NET_API int NET_SetDisMode(uint32_t dwHandle, int eOutputType, TNetDisModeParam tParam);
NET_API int NET_GetDecState(uint32_t dwHandle, int eOutputType, TNetDecWinRange tRange, TNetDecStateList *ptList);

/* A picture of one window; the result is the recorder's code for it (0: taken). */
NET_API int NET_Snap(uint32_t dwHandle, uint32_t eOutputType, uint16_t wGridId);
/* Pictures of a channel into the caller's array: *pnNum holds its capacity and gets the number of pictures. */
NET_API int NET_ChnSnap(uint32_t dwHandle, TNetChnSnapParam tParam, TNetSnapResult *ptResults, int32_t *pnNum);
/* The record is not cleared. */
NET_API int NET_GetSnapCfg(uint32_t dwHandle, TNetSnapCfg *ptCfg);
NET_API int NET_SetSnapCfg(uint32_t dwHandle, TNetSnapCfg tCfg);
/* A series of pictures of a channel encoder; *pnId gets the series' id. */
NET_API int NET_SeriesSnap(uint32_t dwHandle, TNetSeriesSnapParam tParam, int32_t *pnId);

#ifdef __cplusplus
}
static_assert(sizeof(TNetFrameCap) == 72, "TNetFrameCap is a 72-byte record");
static_assert(sizeof(TNetFrameWindow) == 22, "TNetFrameWindow is a 22-byte record");
static_assert(sizeof(TNetFrameStyle) == 5666, "TNetFrameStyle is a 5666-byte record");
static_assert(sizeof(TNetBindItem) == 10, "TNetBindItem is a 10-byte record");
static_assert(sizeof(TNetBindList) == 1282, "TNetBindList is a 1282-byte record");
static_assert(sizeof(TNetPipItem) == 32, "TNetPipItem is a 32-byte record");
static_assert(sizeof(TNetPipParam) == 514, "TNetPipParam is a 514-byte record");
static_assert(sizeof(TNetDigitalZoom) == 22, "TNetDigitalZoom is a 22-byte record");
static_assert(sizeof(TNetDecMode) == 6, "TNetDecMode is a 6-byte record");
static_assert(sizeof(TNetVideoStreamInfo) == 16, "TNetVideoStreamInfo is a 16-byte record");
static_assert(sizeof(TNetDisModeParam) == 20, "TNetDisModeParam is a 20-byte record");
static_assert(sizeof(TNetDisMode) == 104, "TNetDisMode is a 104-byte record");
static_assert(sizeof(TNetDecWinRange) == 4, "TNetDecWinRange is a 4-byte record");
static_assert(sizeof(TNetDecStateList) == 1028, "TNetDecStateList is a 1028-byte record");
static_assert(sizeof(TNetSnapResult) == 12, "TNetSnapResult is a 12-byte record");
static_assert(sizeof(TNetChnSnapParam) == 12, "TNetChnSnapParam is a 12-byte record");
static_assert(sizeof(TNetSnapCfg) == 8, "TNetSnapCfg is an 8-byte record");
static_assert(sizeof(TNetSeriesSnapParam) == 190, "TNetSeriesSnapParam is a 190-byte record");
#endif

#endif
