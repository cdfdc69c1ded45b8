// Until the encode and capture modules start, the engine finds them stopped.
#include "audio/vxaudio.h"

int VXAE_IsStarted(void) { return 0; }
int VXAC_IsStarted(void) { return 0; }
