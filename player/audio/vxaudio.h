/* What the engine's core uses of its audio modules: each module's started
 * flag and the decode and play port calls of the device proxy. Results are 0
 * or the module's code. The capture module is not started yet, so its flag
 * stays clear. */
#ifndef RENDIX_AUDIO_VXAUDIO_H
#define RENDIX_AUDIO_VXAUDIO_H

/* The audio decode module: its started flag and its ports. */
#include "audio/decode/vxadapi.h"
/* The audio encode module: its started flag and its encoders. */
#include "audio/encode/vxaeapi.h"
/* The audio play module: its started flag and its ports. */
#include "audio/play/vxapapi.h"

#define VXAC_ERR_NOT_STARTED 4013

/* The other modules' started flags. */
int VXAC_IsStarted(void);

#endif
