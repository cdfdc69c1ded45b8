/* What the engine's core uses of its audio modules: each module's started
 * flag and the decode and play port calls of the device proxy. Results are 0
 * or the module's code. The modules are not started yet, so the flags stay
 * clear and no port exists. */
#ifndef RENDIX_AUDIO_VXAUDIO_H
#define RENDIX_AUDIO_VXAUDIO_H

#define VXAD_ERR_PORT 3003
#define VXAD_ERR_NOT_STARTED 3012
#define VXAD_ERR_NO_DECODER 8
#define VXAP_ERR_NOT_STARTED 5003
#define VXAP_ERR_PORT 5004
#define VXAP_ERR_NO_STREAM 5005
#define VXAP_ERR_NO_FREE_PORT 5006
#define VXAP_ERR_DELAY 5002
#define VXAP_MAX_DELAY 1200
#define VXAC_ERR_NOT_STARTED 4013
#define VXAE_ERR_NOT_STARTED 6012

/* The modules' started flags. */
int VXAD_IsStarted(void);
int VXAP_IsStarted(void);
int VXAE_IsStarted(void);
int VXAC_IsStarted(void);

/* Audio decode ports: create gives the lowest free one. */
int ADMgrCreate(int *pnPort);
int ADMgrDelete(int nPort);
int ADMgrOpenAudio(int nPort);
int ADMgrCloseAudio(int nPort);

/* Audio play ports; APStreamDelete frees a port's play stream. */
int APMgrCreate(int *pnPort);
int APStreamDelete(int nPort);
int APMgrSetPlayDelay(int nPort, int nMs, int nLimit);
int APMgrGetPlayDelay(int nPort, int *pnMs);
/* What a play port holds for playing. */
int APMgrGetAudioBufferValue(int nPort, int *pnValue);

#endif
