/* The audio decode module: 256 decode ports, each turning compressed audio
 * frames (tagRawData in its audio form) into PCM frames (__tVXFrameInfo)
 * that go to the port's callback. The VXAD_ calls are exported; the engine's
 * ports call the ADMgr ones directly. Results are 0 or one of the codes
 * below; nothing is thrown. */
#ifndef RENDIX_AUDIO_DECODE_VXADAPI_H
#define RENDIX_AUDIO_DECODE_VXADAPI_H

#include <stdint.h>

#include "audio/decode/audversion.h"
#include "rdxexport.h"
#include "rdxframe.h"
#include "video/decode/vdstream.h"

#define VXAD_MAX_PORTS 256

/* Results */
#define VXAD_ERR_NOT_OPEN 2
#define VXAD_ERR_NO_DECODER 8
#define VXAD_ERR_NULL 36
#define VXAD_ERR_FRAME_SIZE 1034
#define VXAD_ERR_NO_CALLBACK 3001
#define VXAD_ERR_UNSUPPORTED 3002
#define VXAD_ERR_PORT 3003
#define VXAD_ERR_NO_MEMORY 3004
#define VXAD_ERR_THREAD 3005
#define VXAD_ERR_OPEN 3006
#define VXAD_ERR_CLOSE 3007
#define VXAD_ERR_DECODE 3008
#define VXAD_ERR_FULL 3009
#define VXAD_ERR_NOT_STARTED 3012
#define VXAD_ERR_STARTED 3013

/* Modes of VXAD_Startup: decoding in a thread per port, or inside the input call. */
#define VXAD_MODE_DIRECT 0
#define VXAD_MODE_THREAD 1

/* Decoded PCM of a port: (port, frame, context). In direct mode it runs in
 * the thread that feeds the port, under the port's lock. */
typedef void (*PFADAudioCallBack)(int nPort, __tVXFrameInfo *pFrame, void *pContext);

RDX_API int VXAD_Startup(int nMode);
RDX_API int VXAD_Cleanup(void);
RDX_API int VXAD_Create(int *pnPort);
RDX_API int VXAD_Delete(int nPort);
RDX_API int VXAD_OpenAudio(int nPort);
RDX_API int VXAD_CloseAudio(int nPort);
RDX_API int VXAD_InputAudioData(int nPort, tagRawData *pFrame);
RDX_API int VXAD_SetAudioCallBack(int nPort, PFADAudioCallBack pf, void *pContext);
/* Fills the audio fields of the record: wAudBitRate, dwAudioRecvFrame,
 * dwAudioLoseFrame, wAudioLoseRatio, dwAudioSizeLose, dwAudioFullLose and
 * dwAvrAudioBitRate; the others stay 0. */
RDX_API int VXAD_QueryAudioDecStatis(int nPort, TVDDecStatis *pt);
/* 1: a two-source ADPCM frame is not mixed, only its first source decoded. */
RDX_API int VXAD_SetDemuxAdpcm(int nPort, int nFlag);
RDX_API int VXAD_GetDemuxAdpcm(int nPort, int *pnFlag);
/* With pnLen, "vxaudiodecode 0.1.0 3742 4293" and its length; VXAUD_VERSION. */
RDX_API int VXAD_GetVersionEx(char *pBuf, int *pnLen);

/* The module's started flag, for the engine's callers. */
int VXAD_IsStarted(void);

int ADMgrInit(int nMode);
int ADMgrUninit(void);
int ADMgrCreate(int *pnPort);
int ADMgrDelete(int nPort);
int ADMgrOpenAudio(int nPort);
int ADMgrCloseAudio(int nPort);
int ADMgrInputAudioData(int nPort, tagRawData *pFrame);
int ADMgrSetAudioCallBack(PFADAudioCallBack pf, int nPort, void *pContext);
int ADMgrQueryAudioDecStatis(int nPort, TVDDecStatis *pt);
int ADMgrSetDemuxAdpcm(int nPort, int nFlag);
int ADMgrGetDemuxAdpcm(int nPort, int *pnFlag);

/* For the engine's module table: the version text, at most nCapacity characters; its length. */
int VXAD_VersionText(char *pBuf, int nCapacity);
/* For tests: whether this module started the platform. */
bool VXAD_OwnsPlatform(void);

#endif
