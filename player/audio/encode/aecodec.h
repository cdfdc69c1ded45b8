/* What an encoder opens its codec with, by media type, and the media type
 * of what a codec library type encoded. */
#ifndef RENDIX_AUDIO_ENCODE_AECODEC_H
#define RENDIX_AUDIO_ENCODE_AECODEC_H

#include <stdint.h>

typedef struct TAECodecChoice {
    int nLibType;     /* the codec library's type; 255 for a media type without an encoder */
    int nBitRate;     /* bit/s; Opus: -1000, automatic */
    int nFrameBytes;  /* PCM bytes per encoded frame */
    int nFrameLength; /* samples: nFrameBytes x 8 / bit width */
} TAECodecChoice;

/* The codec's defaults for a media type at the given format. */
TAECodecChoice AEEncCodecChoice(int nMediaType, int nChannels, int nBitWidth, int nSampleRate);
/* The media type of a codec library type; G.726 by its bitrate; 255 when none. */
int AudCodecToMediaType(int nLibType, int nBitRate);

#endif
