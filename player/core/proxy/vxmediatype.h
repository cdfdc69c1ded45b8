/* The media type codes a port tells audio from video by, and the audio
 * format that a program stream's audio mode stands for. */
#ifndef RENDIX_CORE_PROXY_VXMEDIATYPE_H
#define RENDIX_CORE_PROXY_VXMEDIATYPE_H

#include <stdint.h>

enum EVxMediaClass { VX_MEDIA_NONE = 0, VX_MEDIA_AUDIO = 1, VX_MEDIA_VIDEO = 2 };

EVxMediaClass VxvMediaClass(int nMediaType);
inline bool VxvIsAudio(int nMediaType) { return VxvMediaClass(nMediaType) == VX_MEDIA_AUDIO; }
inline bool VxvIsVideo(int nMediaType) { return VxvMediaClass(nMediaType) == VX_MEDIA_VIDEO; }

/* Sample rate, channels and bit width of an audio media type in the given
 * audio mode. An unknown type is logged and leaves all three 0; returns
 * false then. */
bool VxvAudiomodeToContext(int nMediaType, int nAudioMode, uint32_t *pdwSampleRate, uint32_t *pdwChannels,
                           uint32_t *pdwBitWidth);

#endif
