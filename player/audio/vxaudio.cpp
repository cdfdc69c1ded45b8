// Until the capture module starts, the engine finds it stopped.
#include "audio/vxaudio.h"

int VXAC_IsStarted(void) { return 0; }
