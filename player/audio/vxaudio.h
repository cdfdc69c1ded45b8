/* What the engine's core uses of its audio modules: each module's started
 * flag and the decode and play port calls of the device proxy. Results are 0
 * or the module's code. */
#ifndef RENDIX_AUDIO_VXAUDIO_H
#define RENDIX_AUDIO_VXAUDIO_H

/* The audio decode module: its started flag and its ports. */
#include "audio/decode/vxadapi.h"
/* The audio encode module: its started flag and its encoders. */
#include "audio/encode/vxaeapi.h"
/* The audio play module: its started flag and its ports. */
#include "audio/play/vxapapi.h"
/* The audio capture module: its started flag and its capture stream. */
#include "audio/capture/vxacapi.h"

#endif
