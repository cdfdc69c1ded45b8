/* What the engine's core uses of its audio modules: each module's started
 * flag and the decode and play port calls of the device proxy. Results are 0
 * or the module's code. The encode and capture modules are not started yet,
 * so their flags stay clear. */
#ifndef RENDIX_AUDIO_VXAUDIO_H
#define RENDIX_AUDIO_VXAUDIO_H

/* The audio decode module: its started flag and its ports. */
#include "audio/decode/vxadapi.h"
/* The audio play module: its started flag and its ports. */
#include "audio/play/vxapapi.h"

#define VXAC_ERR_NOT_STARTED 4013
#define VXAE_ERR_NOT_STARTED 6012

/* The other modules' started flags. */
int VXAE_IsStarted(void);
int VXAC_IsStarted(void);

#endif
