/*
 * Builds and opens a libavcodec context from a stream's parameters; the caller owns it and frees
 * it.
 */
#include "audiodecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace palvex {

AVCodecContext *OpenAudioDecoder(const AVCodecParameters *pSource)
{
    const AVCodec *pDecoder = avcodec_find_decoder(pSource->codec_id);
    if (pDecoder == nullptr) {
        return nullptr;
    }
    AVCodecContext *pDec = avcodec_alloc_context3(pDecoder);
    if (pDec == nullptr || avcodec_parameters_to_context(pDec, pSource) < 0) {
        avcodec_free_context(&pDec);
        return nullptr;
    }
    // Both gaps are filled before avcodec_open2, because the decoder is set up from these fields.
    if (pDec->sample_rate <= 0) {
        pDec->sample_rate = 8000;
    }
    if (pDec->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&pDec->ch_layout, 1);
    }
    if (avcodec_open2(pDec, pDecoder, nullptr) < 0) {
        // This also sets pDec to null, which is then returned.
        avcodec_free_context(&pDec);
    }
    return pDec;
}

}  // namespace palvex
