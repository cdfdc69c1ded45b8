/* The audio play module: 256 player ports, each holding one play stream
 * that plays PCM frames (__tVXFrameInfo) on an output device. The VXAP_
 * calls are exported; the engine's ports call the APMgr ones directly.
 * Results are 0 or one of the codes below; nothing is thrown. */
#ifndef RENDIX_AUDIO_PLAY_VXAPAPI_H
#define RENDIX_AUDIO_PLAY_VXAPAPI_H

#include <stdint.h>

#include "audio/decode/audversion.h"
#include "audio/play/apdefs.h"
#include "rdxexport.h"
#include "rdxframe.h"

#define VXAP_MAX_PORTS 256

/* Results */
#define VXAP_ERR_NO_MEMORY 6
#define VXAP_ERR_NOT_SUPPORTED 34
#define VXAP_ERR_NULL 36
#define VXAP_ERR_NO_AEC_STREAM 5001
#define VXAP_ERR_PARAM 5002
#define VXAP_ERR_NOT_STARTED 5003
#define VXAP_ERR_PORT 5004
#define VXAP_ERR_NO_STREAM 5005
#define VXAP_ERR_NO_FREE_PORT 5006
#define VXAP_ERR_DEVICE 5008
#define VXAP_ERR_THREAD 5014
#define VXAP_ERR_DISABLED 5021
#define VXAP_ERR_STARTED 5023
#define VXAP_ERR_NOT_PLAYING 5024

/* The buffer value type that VXAP_Set/GetAudioBufferValue know. */
#define VXAP_BUFFER_VALUE_PCM 4

RDX_API int VXAP_Startup(void);
RDX_API int VXAP_Cleanup(void);
RDX_API int VXAP_Create(int *pnPort);
RDX_API int VXAP_Delete(int nPort);
/* Sound on the default output; bUnlimited: no upper bound on what is buffered
 * unless one was set (else 560 ms). */
RDX_API int VXAP_PlaySound(int nPort, int bUnlimited);
/* szDevice: the audio-device layer's name of the output (an ALSA PCM name);
 * null or empty the default. */
RDX_API int VXAP_PlaySoundEx(int nPort, const char *szDevice, int bUnlimited);
RDX_API int VXAP_StopSound(int nPort);
/* Bit width, rate and channels the player does not take are replaced in
 * the caller's record by 8, 8000 and 1. */
RDX_API int VXAP_InputAudioData(int nPort, __tVXFrameInfo *pFrame);
/* 1: every port plays; any other value: starting sound on a port silences the others. */
RDX_API int VXAP_SetMutexSound(int nFlag);
RDX_API int VXAP_SetVolume(int nPort, uint16_t wVolume);
RDX_API int VXAP_GetVolume(int nPort, uint16_t *pwVolume);
/* 0 waveOut role, 2 DirectSound role, on the default output. */
RDX_API int VXAP_SetAudioRenderType(int nPort, int nType);
/* The kind: 0, 2, or 5 (none, also for a bad or empty port). */
RDX_API int VXAP_GetAudioRenderType(int nPort);
RDX_API int VXAP_SetAudioBufferValue(int nPort, int nType, int nValue);
/* Type 4: the milliseconds buffered on the port; -1 on error or for another type. */
RDX_API int VXAP_GetAudioBufferValue(int nPort, int nType);
RDX_API int VXAP_SetPlayDelay(int nPort, uint32_t dwDelay, uint32_t dwMaxBuffer);
RDX_API int VXAP_GetPlayDelay(int nPort, int *pnDelay);
RDX_API int VXAP_Pause(int nPort, int bPause);
RDX_API int VXAP_ResetBuf(int nPort);
/* A file name starts dumping what the port plays, null stops it. */
RDX_API int VXAP_SavePcm(int nPort, const char *szFile);
RDX_API int VXAP_SetEosSignal(int nPort);
RDX_API int VXAP_SetEosCB(int nPort, PFAPEosCB pf, void *pContext);
RDX_API int VXAP_SetAudioClockCB(int nPort, PFAPClockCB pf, void *pContext);
/* Only with the mutex flag 0: the first port whose output is on gets the
 * frames it writes to its device. */
RDX_API int VXAP_SetAecCB(int bEnable, PFAPAecCB pf, void *pContext);
/* Not supported: 34. */
RDX_API int VXAP_AdjustWaveAudio(void);
/* With pnLen, "vxaudioplayer 0.1.0 4002 4293" and its length; VXAUD_VERSION. */
RDX_API int VXAP_GetVersionEx(char *pBuf, int *pnLen);

/* The module's started flag, for the engine's callers. */
int VXAP_IsStarted(void);

int APMgrInit(void);
int APMgrUninit(void);
int APMgrCreate(int *pnPort);
/* 0 also for an empty port. */
int APMgrDelete(int nPort);
/* The engine's form: stops and frees the port's stream; 5005 for an empty port. */
int APStreamDelete(int nPort);
int APMgrPlaySound(int nPort, const char *szDevice, int bUseName, int bUnlimited);
int APMgrStopSound(int nPort);
int APMgrInputAudioData(__tVXFrameInfo *pFrame, int nPort);
int APMgrSetMutexSound(int nFlag);
int APMgrSetAecCB(int bEnable, PFAPAecCB pf, void *pContext);
int APMgrSetVolume(int nPort, uint16_t wVolume);
int APMgrGetVolume(int nPort, uint16_t *pwVolume);
int APMgrSetAudioRenderType(int nPort, int nType);
int APMgrGetAudioRenderType(int nPort);
int APMgrSetAudioBufferValue(int nPort, int nType, int nValue);
int APMgrGetAudioBufferValue(int nPort, int nType);
int APMgrSetPlayDelay(int nPort, uint32_t dwDelay, uint32_t dwMaxBuffer);
int APMgrGetPlayDelay(int nPort, int *pnDelay);
int APMgrPause(int nPort, int bPause);
int APMgrResetBuf(int nPort);
int APMgrSavePcm(int nPort, const char *szFile);
int APMgrSetEosSignal(int nPort);
int APMgrSetEosCB(int nPort, PFAPEosCB pf, void *pContext);
int APMgrSetAudioClockCB(int nPort, PFAPClockCB pf, void *pContext);

/* For the engine's module table: the version text, at most nCapacity characters; its length. */
int VXAP_VersionText(char *pBuf, int nCapacity);
/* For tests: whether this module started the platform, and a port's stream (null when empty). */
bool VXAP_OwnsPlatform(void);
struct TAPStream *APMgrStreamAt(int nPort);

#endif
