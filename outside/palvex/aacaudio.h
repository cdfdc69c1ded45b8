/* The received audio (G.711 or whatever libavcodec decodes) as AAC for an
 * MP4 file: decoded, resampled to the encoder's sample form, and encoded by
 * libavcodec's own AAC encoder in frames of its size. */
#ifndef PALVEX_AACAUDIO_H
#define PALVEX_AACAUDIO_H

#include <stdint.h>

#include <functional>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace palvex {

class CAacAudio {
public:
    CAacAudio();
    ~CAacAudio();
    CAacAudio(const CAacAudio &) = delete;
    CAacAudio &operator=(const CAacAudio &) = delete;

    /* For a source of these parameters; false when it cannot be decoded or encoded. */
    bool Open(const AVCodecParameters *pSource);
    /* What the MP4 stream is to declare (the encoder's form and its configuration). */
    bool StreamParameters(AVCodecParameters *pOut) const;
    int SampleRate() const;
    /* One received packet; each AAC packet it completes goes to pfOut with
     * its time stamp in samples since the first one fed. False when the
     * encoder failed (a damaged packet that does not decode is skipped). */
    bool Feed(const AVPacket *pPacket, const std::function<bool(AVPacket *)> &pfOut);

    /* The samples still held (a part chunk, the encoder's queue), at the end. */
    bool Flush(const std::function<bool(AVPacket *)> &pfOut);

private:
    bool Encode(AVFrame *pFrame, const std::function<bool(AVPacket *)> &pfOut);

    AVCodecContext *m_pDec;
    AVCodecContext *m_pEnc;
    SwrContext *m_pSwr;
    AVFrame *m_pDecoded;
    AVFrame *m_pChunk;
    // Samples waiting in the chunk, and samples handed to the encoder so far.
    int m_nChunkFill;
    int64_t m_llSamples;
};

}  // namespace palvex

#endif
