/* What the engine and the tests see of the encoder module beyond its API. */
#ifndef RENDIX_VIDEO_ENCODE_VEMODULE_H
#define RENDIX_VIDEO_ENCODE_VEMODULE_H

#include "video/encode/vestream.h"

/* The stream in a slot, or null. */
CVEStream *VXVE_StreamAt(unsigned nPort);
/* The graphics runtime's Direct3DCreate9Ex the start-up found, or null. */
void *VXVE_Direct3DCreate9Ex(void);
/* true while this module started the platform library itself. */
bool VXVE_OwnsPlatform(void);

#endif
