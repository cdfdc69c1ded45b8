/*
 * Turns received audio packets into AAC packets with sample-based time stamps. Open builds the
 * decoder, encoder, resampler and chunk frame in that order, since each takes its form from those
 * before it. Feed decodes a packet, converts it into the chunk and gives each full chunk to
 * Encode, which passes finished packets to the callback. The chunk, its fill and the sample count
 * live on between calls. Flush comes last, because the encoder takes no more frames once it has
 * been drained.
 */
#include "aacaudio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "audiodecoder.h"

namespace palvex {

namespace {

// Enough for speech at the 8 kHz of G.711; the encoder caps it to what its rate allows.
const int64_t kAacBitRate = 32000;

}  // namespace

CAacAudio::CAacAudio()
    : m_pDec(nullptr), m_pEnc(nullptr), m_pSwr(nullptr), m_pDecoded(nullptr), m_pChunk(nullptr), m_nChunkFill(0),
      m_llSamples(0)
{
}

// The free functions accept null pointers, so this also clears up after an Open that failed half
// way.
CAacAudio::~CAacAudio()
{
    av_frame_free(&m_pChunk);
    av_frame_free(&m_pDecoded);
    swr_free(&m_pSwr);
    avcodec_free_context(&m_pEnc);
    avcodec_free_context(&m_pDec);
}

bool CAacAudio::Open(const AVCodecParameters *pSource)
{
    const AVCodec *pEncoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (pEncoder == nullptr) {
        return false;
    }
    m_pDec = OpenAudioDecoder(pSource);
    if (m_pDec == nullptr) {
        return false;
    }
    m_pEnc = avcodec_alloc_context3(pEncoder);
    if (m_pEnc == nullptr) {
        return false;
    }
    m_pEnc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_pEnc->sample_rate = m_pDec->sample_rate;
    av_channel_layout_default(&m_pEnc->ch_layout, m_pDec->ch_layout.nb_channels);
    m_pEnc->bit_rate = kAacBitRate;
    m_pEnc->time_base = AVRational{1, m_pEnc->sample_rate};
    // the MP4 file carries the configuration in its header
    m_pEnc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_pEnc, pEncoder, nullptr) < 0) {
        return false;
    }
    // Both sides have the same sample rate, so only the sample format and channel layout change
    // and no samples are gained or lost.
    if (swr_alloc_set_opts2(&m_pSwr, &m_pEnc->ch_layout, m_pEnc->sample_fmt, m_pEnc->sample_rate,
                            &m_pDec->ch_layout, m_pDec->sample_fmt, m_pDec->sample_rate, 0, nullptr) < 0 ||
        swr_init(m_pSwr) < 0) {
        return false;
    }
    m_pDecoded = av_frame_alloc();
    m_pChunk = av_frame_alloc();
    if (m_pDecoded == nullptr || m_pChunk == nullptr) {
        return false;
    }
    m_pChunk->format = m_pEnc->sample_fmt;
    m_pChunk->sample_rate = m_pEnc->sample_rate;
    // The encoder sets frame_size when it is opened, so this cannot move above avcodec_open2. For
    // AAC-LC it is 1024 samples, or 128 ms at 8 kHz.
    m_pChunk->nb_samples = m_pEnc->frame_size;
    if (av_channel_layout_copy(&m_pChunk->ch_layout, &m_pEnc->ch_layout) < 0 || av_frame_get_buffer(m_pChunk, 0) < 0) {
        return false;
    }
    return true;
}

bool CAacAudio::StreamParameters(AVCodecParameters *pOut) const
{
    return m_pEnc != nullptr && avcodec_parameters_from_context(pOut, m_pEnc) >= 0;
}

int CAacAudio::SampleRate() const
{
    return m_pEnc != nullptr ? m_pEnc->sample_rate : 0;
}

bool CAacAudio::Feed(const AVPacket *pPacket, const std::function<bool(AVPacket *)> &pfOut)
{
    if (m_pDec == nullptr || avcodec_send_packet(m_pDec, pPacket) < 0) {
        return true;
    }
    while (avcodec_receive_frame(m_pDec, m_pDecoded) >= 0) {
        // the resampler keeps what does not fill a chunk for the next packet
        const uint8_t **ppIn = const_cast<const uint8_t **>(m_pDecoded->extended_data);
        int nIn = m_pDecoded->nb_samples;
        // One packet may fill no chunk, one or several. With packets of 160 samples and chunks of
        // 1024, six packets leave 960; the seventh adds 64, the chunk is encoded, and the next
        // pass fetches the remaining 96 and breaks.
        for (;;) {
            // The encoder may still hold a reference to the buffer of the last chunk. This gives
            // the frame a buffer of its own, with the samples already in it, before more are
            // written.
            if (av_frame_make_writable(m_pChunk) < 0) {
                return false;
            }
            uint8_t **ppOut = m_pChunk->extended_data;
            // The format is planar float, one plane for each channel, so every plane is entered at
            // the same offset: 960 samples held means 3840 bytes in.
            uint8_t *apAt[AV_NUM_DATA_POINTERS] = {};
            const int nPlanes = m_pChunk->ch_layout.nb_channels;
            for (int i = 0; i < nPlanes && i < AV_NUM_DATA_POINTERS; ++i) {
                apAt[i] = ppOut[i] + static_cast<size_t>(m_nChunkFill) * sizeof(float);
            }
            const int nGot = swr_convert(m_pSwr, apAt, m_pChunk->nb_samples - m_nChunkFill, ppIn, nIn);
            if (nGot < 0) {
                return false;
            }
            // The resampler has taken the whole input in the first pass; later passes only draw
            // out what it buffered, and giving the input again would double it.
            ppIn = nullptr;
            nIn = 0;
            m_nChunkFill += nGot;
            if (m_nChunkFill < m_pChunk->nb_samples) {
                break;
            }
            // The stamp is the chunk's first sample, so it is set before the count moves on: 0,
            // 1024, 2048.
            m_pChunk->pts = m_llSamples;
            m_llSamples += m_pChunk->nb_samples;
            m_nChunkFill = 0;
            if (!Encode(m_pChunk, pfOut)) {
                return false;
            }
        }
        av_frame_unref(m_pDecoded);
    }
    return true;
}

bool CAacAudio::Flush(const std::function<bool(AVPacket *)> &pfOut)
{
    if (m_pEnc == nullptr) {
        return true;
    }
    if (m_nChunkFill > 0 && av_frame_make_writable(m_pChunk) >= 0) {
        // the last part chunk, its end silent
        av_samples_set_silence(m_pChunk->extended_data, m_nChunkFill, m_pChunk->nb_samples - m_nChunkFill,
                               m_pChunk->ch_layout.nb_channels, static_cast<AVSampleFormat>(m_pChunk->format));
        m_pChunk->pts = m_llSamples;
        m_llSamples += m_pChunk->nb_samples;
        m_nChunkFill = 0;
        if (!Encode(m_pChunk, pfOut)) {
            return false;
        }
    }
    // A null frame tells the encoder that the input has ended, and it gives out the packets it
    // still held.
    return Encode(nullptr, pfOut);
}

bool CAacAudio::Encode(AVFrame *pFrame, const std::function<bool(AVPacket *)> &pfOut)
{
    if (avcodec_send_frame(m_pEnc, pFrame) < 0) {
        return false;
    }
    AVPacket *pPacket = av_packet_alloc();
    if (pPacket == nullptr) {
        return false;
    }
    bool bOk = true;
    // The loop ends when the encoder wants more input or is drained. The packet is released right
    // after the callback, which must take its own reference to keep the data. A false from the
    // callback stops the loop and becomes the result.
    while (bOk && avcodec_receive_packet(m_pEnc, pPacket) >= 0) {
        bOk = pfOut(pPacket);
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    return bOk;
}

}  // namespace palvex
