/* The audio encode module: 16 encoders, each turning PCM frames
 * (__tVXFrameInfo in its audio form) into compressed audio frames that go to
 * the encoder's callback, inside the input call. The VXAE_ calls are
 * exported; the engine's ports and the capture stream call the AEMgr ones
 * directly. Results are 0 or one of the codes below; nothing is thrown. */
#ifndef RENDIX_AUDIO_ENCODE_VXAEAPI_H
#define RENDIX_AUDIO_ENCODE_VXAEAPI_H

#include <stdint.h>

#include "audio/decode/audversion.h"
#include "rdxexport.h"
#include "rdxframe.h"

#define VXAE_MAX_SLOTS 16

/* Results */
#define VXAE_ERR_NULL 36
#define VXAE_ERR_FRAME_SIZE 1034
#define VXAE_ERR_NO_CODEC 6001
#define VXAE_ERR_PARAM 6002
#define VXAE_ERR_SLOT 6003
#define VXAE_ERR_NO_MEMORY 6004
#define VXAE_ERR_OPEN 6006
#define VXAE_ERR_CLOSE 6007
#define VXAE_ERR_ENCODE 6008
#define VXAE_ERR_FULL 6009
#define VXAE_ERR_EMPTY 6010
#define VXAE_ERR_NOT_STARTED 6012

/* Modes of VXAE_Startup; both encode inside the input call. */
#define VXAE_MODE_DIRECT 0
#define VXAE_MODE_QUEUED 1

/* The largest PCM frame an encoder takes, in bytes. */
#define VXAE_PCM_BYTES 32768

/* An encoded frame of a slot: (slot, frame, context), called inside the
 * input call with the slot's lock held. */
typedef void (*PFAEAudioCallBack)(int nIndex, __tVXFrameInfo *pFrame, void *pContext);

/* A PCM frame as the manager takes it: the decoder's frame form (media type,
 * size, prefix length, frame id, 32-bit timestamp, raw timestamp, channels,
 * rate and bit width in their audio places) and what that form has no place
 * for. */
typedef struct TAEPcmFrame {
    tagRawData tRaw;
    uint16_t wBitRate; /* units of 10 bit/s; 0: the codec's default */
    uint16_t wCapLevel;
    uint16_t wRefLevel;
} TAEPcmFrame;

RDX_API int VXAE_Startup(int nMode);
RDX_API int VXAE_Cleanup(void);
RDX_API int VXAE_OpenAudio(int *pnIndex);
RDX_API int VXAE_CloseAudio(int nIndex);
/* The frame's media type (dwPicFormat) names the codec; channels in
 * wFrameRate, bit width in wWidth, rate in wHeight. */
RDX_API int VXAE_InputAudioData(int nIndex, __tVXFrameInfo *pFrame);
RDX_API int VXAE_SetAudioCallBack(int nIndex, PFAEAudioCallBack pf, void *pContext);
/* With pnLen, "vxaudioencode 0.1.0 4020 4293" and its length; VXAUD_VERSION. */
RDX_API int VXAE_GetVersionEx(char *pBuf, int *pnLen);

/* The module's started flag, for the engine's callers. */
int VXAE_IsStarted(void);

int AEMgrInit(int nMode);
int AEMgrUninit(void);
int AEMgrOpenAudio(int *pnIndex);
int AEMgrCloseAudio(int nIndex);
int AEMgrInputAudioData(int nIndex, const TAEPcmFrame *pFrame);
int AEMgrSetAudioCallBack(PFAEAudioCallBack pf, int nIndex, void *pContext);

/* For the engine's module table: the version text, at most nCapacity characters; its length. */
int VXAE_VersionText(char *pBuf, int nCapacity);

#endif
