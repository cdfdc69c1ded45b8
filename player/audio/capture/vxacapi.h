/* The audio capture module: the microphone (or, in the plain kind, what the
 * sound card plays) through echo cancellation, noise suppression and gain
 * control into the audio encode module, each frame to the capture callback.
 * The VXAC_ calls are exported and work on the first of the two capture
 * streams, whose handle is always 0; the engine's ports call the ACMgr ones.
 * Results are 0 or one of the codes below; nothing is thrown. */
#ifndef RENDIX_AUDIO_CAPTURE_VXACAPI_H
#define RENDIX_AUDIO_CAPTURE_VXACAPI_H

#include <stdint.h>

#include "audio/capture/acstream.h"
#include "rdxexport.h"

#define VXAC_ERR_NULL 36
#define VXAC_ERR_NULL_HANDLE 4001
#define VXAC_ERR_STREAM 4004
#define VXAC_ERR_PARAM 4010
#define VXAC_ERR_NOT_STARTED 4013
#define VXAC_ERR_STARTED 4014

#define VXAC_STREAMS 2

RDX_API int VXAC_Startup(void);
RDX_API int VXAC_Cleanup(void);
/* pParam is completed on a copy; a bit width other than 16 comes back as 16.
 * Device ids are the audio-device layer's names; empty or null: the default. */
RDX_API int VXAC_OpenAudioRecord(PFACCapCallBack pfCallBack, TACEncParam *pParam, void *pContext, int *pnHandle,
                                 const char *szCapDeviceId, const char *szRenDeviceId);
RDX_API int VXAC_CloseAudioRecord(void);
RDX_API int VXAC_SetAudioCapProcess(int nEnableAGC, uint32_t dwAGCLevel, int bEnableSPE, uint32_t dwSPELevel, int bAEC,
                                    int bSavePcm);
RDX_API int VXAC_SetAudioCapMute(int bMute);
RDX_API int VXAC_GetAudioCapMute(void);
/* 255 leaves the samples as they are. */
RDX_API int VXAC_SetAudioCapVolume(int nScale);
RDX_API int VXAC_GetAudioCapVolume(void);
RDX_API int VXAC_SetAudioRecScaling(void);
/* Not supported: 34. */
RDX_API int VXAC_GetAudioRecScaling(void);
/* With pnLen, "vxaudiocapture 0.1.0 3902 4293" and its length; VXAUD_VERSION. */
RDX_API int VXAC_GetVersionEx(char *pBuf, int *pnLen);

/* The module's started flag, for the engine's callers. */
int VXAC_IsStarted(void);

int ACMgrOpenAudioRecord(int *pnHandle, PFACCapCallBack pfCallBack, TACEncParam *pParam, void *pContext,
                         const char *szCapDeviceId, const char *szRenDeviceId);
int ACMgrCloseAudioRecord(void);
int ACMgrSetAudioCapProcess(int nStream, int bSavePcm, int nEnableAGC, uint32_t dwAGCLevel, int bEnableSPE,
                            uint32_t dwSPELevel, int bAEC);
/* What the engine reads: whether a capture is open, stream 0's mute flag and scale. */
int ACMgrIsOpen(void);
int ACMgrGetMute(void);
int ACMgrGetVolume(void);
int ACMgrSetMute(int bMute);
int ACMgrSetVolume(int nScale);
/* A stream, for tests and the engine's debug command (0 or 1). */
TACStream *ACMgrStream(int nStream);

#endif
