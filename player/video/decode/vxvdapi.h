/* The video decode module's flat calls on its 256 decode ports, for the
 * engine's own callers (the device proxy); results are 0 or a code. */
#ifndef RENDIX_VIDEO_DECODE_VXVDAPI_H
#define RENDIX_VIDEO_DECODE_VXVDAPI_H

#include <stdint.h>

#include "rdxexport.h"
#include "video/decode/vdstream.h"

#define VXVD_VERSION 0x01020000

int VXVD_GetVersionEx(int *pnLen, char *pBuf);
int VXVD_Startup(void);
int VXVD_Cleanup(void);
int VXVD_Create(int nKindSetting, int *pnPort);
int VXVD_Open(int nPort, uint32_t dwBufSize);
int VXVD_Close(int nPort);
int VXVD_Delete(int nPort);
int VXVD_StartVideoDec(int nPort);
int VXVD_StopVideoDec(int nPort);
int VXVD_PauseVideoDec(int nPort);
int VXVD_ResumeVideoDec(int nPort);
int VXVD_EnableHwAcceleration(int nPort, int nSetting);
int VXVD_SetRenderMode(int nPort, int nMode);
int VXVD_SetStreamMode(int nPort, int nMode);
int VXVD_SetDecoderMode(int nDecoderMode, int nPort);
int VXVD_GetDecodeFrameType(int nPort, int *pnType);
int VXVD_SetDecodeFrameType(int nPort, int nType);
int VXVD_SetOutputMode(int nPort, int nMode, void *hWnd);
int VXVD_GetDecodeDelay(int nPort, int *pnMs);
int VXVD_SetTSSampleRate(int nPort, uint32_t dwRate);
int VXVD_SetModuConfig(int nPort, const TVDModuConfig *pt, int nFlags, int nEnable);
int VXVD_GetModuConfig(int nPort, TVDModuConfig *pt, int *pnFlags);
int VXVD_SetModuRegion(int nPort);
int VXVD_VerticalSyncEnable(int nPort, int nValue);
int VXVD_GetVerticalSync(int nPort, int *pnValue);
/* The codec's back-buffer setting 0..2 (else 1). */
int VXVD_SetBackBufferLimit(int nPort, int nValue);
int VXVD_SetDecodeState(int nPort, const int32_t *pnValue, int nType);
/* The proxy passes its own callbacks with itself as the context. */
int VXVD_SetDecCallBack(int nPort, PFVxDecCallBack pf, void *pContext);
int VXVD_SetYUVDataCallback(int nPort, PFVdYuvCallBack pf, void *pContext);
int VXVD_SetAllocateMMCallback(int nPort, PFVdOpaqueCallBack pf, void *pUser);
int VXVD_SetRunTimeInfoCallBack(int nPort, PFVdRunTimeCallBack pf, void *pContext);
int VXVD_SetSourceCallback(int nPort, PFVdOpaqueCallBack pf, void *pUser, int nFlag);
int VXVD_InputVideoData(int nPort, tagRawData *pFrame);
int VXVD_ResetBuffer(int nPort, int nType);
int VXVD_GetBufferState(int nPort, int nType, uint32_t *pdwValue);
/* Pictures held for reverse play, 0 while it is off. */
int VXVD_GetReverseBuffered(int nPort, uint32_t *pdwValue);
int VXVD_QueryVideoDecStatis(int nPort, TVDDecStatis *pt);
int VXVD_SetDecodeDelay(int nPort, int nMs);
int VXVD_SetMrtcRecvState(int nPort, const TVDMrtcRecvState *pt);
int VXVD_SetPlaySpeed(int nPort, int nCode);
int VXVD_SetClock(int nPort, int nType, uint64_t qwTime);
int VXVD_SetRtpNtpDiff(int nPort, int64_t llDiff, int bVideo);
int VXVD_GetYUV(int nPort, __tVXFrameInfo *pFrame);
/* Reverse play on or off; *pdwTs as CVDStream::SetReversePlay fills it. */
int VXVD_SetReversePlay(int nPort, int bReverse, uint32_t *pdwTs, int nStreamMode);

/* The console commands, exported by name. */
RDX_API int vdhelp(void);
RDX_API int vdsurface(int nPort);

/* The module lock, which the hardware decoders take to open, reset and close. */
CRdxLock *VXVD_ModuleLock(void);

/* The 3-D object's creation entry point the module fetched at start-up
 * (fetched now when the module was not started); null without the library. */
void *VXVD_Direct3DCreate9Ex(void);

/* For the engine's module table: the version text, at most nCapacity characters. */
int VXVD_VersionText(char *pBuf, int nCapacity);
/* For tests: the stream of a port (null when the slot is empty), and whether
 * this module started the platform. */
CVDStream *VXVD_StreamAt(int nPort);
bool VXVD_OwnsPlatform(void);

#endif
