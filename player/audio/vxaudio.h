/* What the engine's core uses of its audio modules: each module's started
 * flag and the decode and play port calls of the device proxy. Results are 0
 * or the module's code. The play and capture modules are not started
 * yet, so their flags stay clear and no play port exists. */
#ifndef RENDIX_AUDIO_VXAUDIO_H
#define RENDIX_AUDIO_VXAUDIO_H

/* The audio decode module: its started flag and its ports. */
#include "audio/decode/vxadapi.h"
/* The audio encode module: its started flag and its encoders. */
#include "audio/encode/vxaeapi.h"

#define VXAP_ERR_NOT_STARTED 5003
#define VXAP_ERR_PORT 5004
#define VXAP_ERR_NO_STREAM 5005
#define VXAP_ERR_NO_FREE_PORT 5006
#define VXAP_ERR_DELAY 5002
#define VXAP_MAX_DELAY 1200
#define VXAC_ERR_NOT_STARTED 4013

/* The other modules' started flags. */
int VXAP_IsStarted(void);
int VXAC_IsStarted(void);

/* Audio play ports; APStreamDelete frees a port's play stream. */
int APMgrCreate(int *pnPort);
int APStreamDelete(int nPort);
int APMgrSetPlayDelay(int nPort, int nMs, int nLimit);
int APMgrGetPlayDelay(int nPort, int *pnMs);
/* What a play port holds for playing. */
int APMgrGetAudioBufferValue(int nPort, int *pnValue);

#endif
