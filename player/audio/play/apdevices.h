// The two output back-ends of the play stream, on the audio-device layer:
// the waveOut role (kind 0: the default output, six frames in flight) and
// the DirectSound role (kind 2: an output found by its name text through the
// engine's sound binding, writes two frames ahead, a PCM dump).
#ifndef RENDIX_AUDIO_PLAY_APDEVICES_H
#define RENDIX_AUDIO_PLAY_APDEVICES_H

#include <stdint.h>

#include "audio/play/apdefs.h"

extern const TAPDevOps g_tAPWinmmOps;
extern const TAPDevOps g_tAPDSoundOps;

// The DirectSound role's volume: hundredths of a decibel, -10000 to 0.
int32_t APDSoundAttenuation(uint32_t dwVolume);

#endif
