/* Streams and frames of a recording file as a port plays them: the media type
 * and timing of each stream, and a file frame as a port's input frame. */
#ifndef RENDIX_CORE_PROXY_VXFILESTREAM_H
#define RENDIX_CORE_PROXY_VXFILESTREAM_H

#include <stdint.h>

#include "mediastowdll.h"
#include "rdxrawdata.h"

#define VX_MEDIA_UNKNOWN 255

/* What a port keeps of one stream of a file. */
struct TVxFileStream {
    uint8_t byStreamNumber;
    uint8_t byMediaType;      /* VX_MEDIA_UNKNOWN for a codec the port cannot play */
    bool bVideo;
    uint32_t dwFrameRate;     /* video */
    uint32_t dwFrameDuration; /* audio: ms a frame lasts, 0 when not fixed */
    uint16_t wWidth;          /* video: pixels; audio: sample rate */
    uint16_t wHeight;         /* video: pixels; audio: bit width */
    uint16_t wChannels;       /* audio */
    uint16_t wAudioNumber;    /* audio: 1 for the file's first audio stream, else 2 */
};

/* A four-character code, its first character in the lowest byte. */
uint32_t VxFourCC(const char *sz);

/* Fills ptStream from the reader's property (wAudioNumber left 0 for the
 * caller). False, with media type VX_MEDIA_UNKNOWN, for a codec without a
 * media type. */
bool VxFileStreamDescribe(const TStreamProperty *ptProperty, TVxFileStream *ptStream);

/* A file frame of that stream as an input frame (the payload stays the
 * reader's). False for a framed video type without its marker or with a size
 * outside its bounds. */
bool VxFileFrameToRaw(const TVxFileStream *ptStream, const TFrameData *ptFrame, tagRawData *ptRaw);

#endif
