/* A libavcodec decoder for a received audio source, with the 8 kHz mono of
 * G.711 assumed where the stream's description leaves rate or channels out. */
#ifndef PALVEX_AUDIODECODER_H
#define PALVEX_AUDIODECODER_H

struct AVCodecContext;
struct AVCodecParameters;

namespace palvex {

/* Opened, or null when the source cannot be decoded. */
AVCodecContext *OpenAudioDecoder(const AVCodecParameters *pSource);

}  // namespace palvex

#endif
