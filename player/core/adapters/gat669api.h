/* What the engine expects of a GA/T 669 decoder library and of the OSD hook
 * library: the entry points it looks up by name, with C linkage. Results of
 * the GAT669_ calls are 1 for success. A library that lacks an entry point
 * simply makes the matching port operation fail. */
#ifndef RENDIX_CORE_ADAPTERS_GAT669API_H
#define RENDIX_CORE_ADAPTERS_GAT669API_H

#include <stdint.h>

#include "rdxwindow.h"

/* What the decoded-data callback gets beside the data. */
typedef struct TGat669FrameInfo {
    int32_t nKind; /* 0 audio; 1 RGB32, 2 the library's YUV, 3 I420 pictures */
    /* video: key-frame flag, frame rate, width, height, timestamp (ms);
     * audio: sample rate, bits a sample, channels, -, - */
    int32_t anValue[5];
} TGat669FrameInfo;

typedef void (*PFGat669DecCallBack)(int nPort, const unsigned char *pBuf, int nSize, const TGat669FrameInfo *pInfo,
                                    void *pUser);

/* X(name, result, arguments), in the order the engine looks them up. */
#define GAT669_ENTRY_POINTS(X)                                                                 \
    X(GAT669_Init, int, (void))                                                                \
    X(GAT669_Clear, int, (void))                                                               \
    X(GAT669_OpenStream, int, (int nPort, void *pHead, int nHeadLen, int nBufferLen))          \
    X(GAT669_Play, int, (int nPort, RDX_HWND hWnd))                                            \
    X(GAT669_ChangePlayWnd, int, (int nPort, RDX_HWND hWnd))                                   \
    X(GAT669_InputVideoData, int, (int nPort, const unsigned char *pData, int nLen))           \
    X(GAT669_InputAudioData, int, (int nPort, const unsigned char *pData, int nLen))           \
    X(GAT669_CloseStream, int, (int nPort))                                                    \
    X(GAT669_SetDecCallBack, int, (int nPort, PFGat669DecCallBack pfCallBack, void *pUser))    \
    X(GAT669_GetSdkVersion, int, (void))                                                       \
    X(GAT669_GetLastError, int, (char *szText, int nCapacity))                                 \
    X(GAT669_StartDataRecord, int, (int nPort, const char *szPath))                            \
    X(GAT669_StopDataRecord, int, (int nPort))                                                 \
    X(GAT669_OpenFile, int, (int nPort, const char *szPath))                                   \
    X(GAT669_CloseFile, int, (int nPort))                                                      \
    X(GAT669_Pause, int, (int nPort, int nPause))                                              \
    X(GAT669_ReplaySpeed, int, (int nPort, int nSpeed))                                        \
    X(GAT669_OneByOne, int, (int nPort))                                                       \
    X(GAT669_OneByOneBegin, int, (int nPort))                                                  \
    X(GAT669_OneByOneEnd, int, (int nPort))                                                    \
    X(GAT669_GetRecordTime, int, (int nPort)) /* seconds */                                   \
    X(GAT669_SetReplayPos, int, (int nPort, int nSeconds))                                     \
    X(GAT669_GetReplayPos, int, (int nPort)) /* seconds */                                    \
    X(GAT669_Stop, int, (int nPort))                                                           \
    X(GAT669_SnapShot, int, (int nPort, const char *szPath, int nType))                        \
    X(GAT669_SetAudioMute, int, (int nPort, int nMute))                                        \
    X(GAT669_SetAudioVolume, int, (int nPort, int nVolume))                                    \
    X(GAT669_SetStreamOpenMode, int, (int nPort, int nMode))                                   \
    X(GAT669_ReSetBuffer, int, (int nPort))                                                    \
    X(GAT669_SetZoomWnd, int, (int nPort, RDX_HWND hWnd, RDX_RECT *pSource, int nRegion, int nEnable)) \
    X(GAT669_GetBuffValue, int, (int nPort))

/* The OSD hook library, librdxgathook.so in the engine's folder; results 0
 * for success. pParam is a PLAYVX_OSD_PARAM, pConfig a VX_OSD_MODECONFIG. */
#define GAT669_HOOK_ENTRY_POINTS(X)                                                            \
    X(HAPI_SetOsdParam, int, (int nPort, RDX_HWND hWnd, void *pParam, int nOsdOn))             \
    X(HAPI_GetOsdParam, int, (void *p1, void *p2, void *p3, void *p4, void *p5))               \
    X(HAPI_SetOsdParamEx, int, (int nPort, RDX_HWND hWnd, void *pConfig))

#endif
