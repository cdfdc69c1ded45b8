/*
 * Encodes 16-bit mono samples for RTP, as IMA ADPCM by its own arithmetic or as A-law through
 * libavcodec, and builds the fixed RTP header. Both encoders append to the caller's vector. The
 * ADPCM encoder carries its predictor and step index from sample to sample and from call to call,
 * while the A-law encoder must be opened successfully before use.
 */
#include "rtpaudio.h"

#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace palvex {

namespace {

// The IMA ADPCM step sizes and how each code moves through them.
const int16_t kaStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the low three bits of a code: small differences shrink the step slowly, large ones
// raise it quickly.
const int8_t kaIndexMove[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace

// Codes one sample as a sign bit and three magnitude bits, then advances the state. From predictor
// 0 and index 0 the step is 7: sample 10 sets bit 4 (3 left) and bit 2 (0 left), giving code 6,
// predictor 10 and index 6.
uint8_t CDvi4Encoder::Nibble(int nSample)
{
    const int nStep = kaStep[m_nIndex];
    int nDiff = nSample - m_nPredicted;
    uint8_t byCode = 0;
    if (nDiff < 0) {
        byCode = 8;
        nDiff = -nDiff;
    }
    // the decoder's own reconstruction, so that both sides keep one state
    int nDelta = nStep >> 3;
    if (nDiff >= nStep) {
        byCode |= 4;
        nDiff -= nStep;
        nDelta += nStep;
    }
    if (nDiff >= nStep >> 1) {
        byCode |= 2;
        nDiff -= nStep >> 1;
        nDelta += nStep >> 1;
    }
    if (nDiff >= nStep >> 2) {
        byCode |= 1;
        nDelta += nStep >> 2;
    }
    m_nPredicted += (byCode & 8) != 0 ? -nDelta : nDelta;
    // Both limits belong to the shared state: a decoder clamps alike, and the index must stay
    // within the 89 steps.
    m_nPredicted = m_nPredicted > 32767 ? 32767 : (m_nPredicted < -32768 ? -32768 : m_nPredicted);
    m_nIndex += kaIndexMove[byCode & 7];
    m_nIndex = m_nIndex < 0 ? 0 : (m_nIndex > 88 ? 88 : m_nIndex);
    return byCode;
}

void CDvi4Encoder::Encode(const int16_t *pSamples, size_t nSamples, std::vector<uint8_t> *pOut)
{
    // The state is written before any sample is coded, so each block can be decoded without the
    // ones before it.
    const uint16_t wPredicted = static_cast<uint16_t>(static_cast<int16_t>(m_nPredicted));
    pOut->push_back(static_cast<uint8_t>(wPredicted >> 8));
    pOut->push_back(static_cast<uint8_t>(wPredicted));
    pOut->push_back(static_cast<uint8_t>(m_nIndex));
    pOut->push_back(0);
    for (size_t i = 0; i < nSamples; i += 2) {
        // Two separate statements fix the order, as each call changes the state. With an odd count
        // the last low nibble is 0 and the state does not advance: 3 samples give 4 + 2 bytes.
        const uint8_t byHigh = Nibble(pSamples[i]);
        const uint8_t byLow = i + 1 < nSamples ? Nibble(pSamples[i + 1]) : 0;
        pOut->push_back(static_cast<uint8_t>(byHigh << 4 | byLow));
    }
}

CAlawEncoder::CAlawEncoder() : m_pEnc(nullptr), m_pFrame(nullptr), m_pPacket(nullptr)
{
}

CAlawEncoder::~CAlawEncoder()
{
    av_packet_free(&m_pPacket);
    av_frame_free(&m_pFrame);
    avcodec_free_context(&m_pEnc);
}

bool CAlawEncoder::Open(int nRate)
{
    const AVCodec *pCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_ALAW);
    if (pCodec == nullptr || (m_pEnc = avcodec_alloc_context3(pCodec)) == nullptr) {
        return false;
    }
    m_pEnc->sample_fmt = AV_SAMPLE_FMT_S16;
    m_pEnc->sample_rate = nRate;
    av_channel_layout_default(&m_pEnc->ch_layout, 1);
    m_pEnc->time_base = AVRational{1, nRate};
    if (avcodec_open2(m_pEnc, pCodec, nullptr) < 0) {
        return false;
    }
    m_pFrame = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    return m_pFrame != nullptr && m_pPacket != nullptr;
}

bool CAlawEncoder::Encode(const int16_t *pSamples, size_t nSamples, std::vector<uint8_t> *pOut)
{
    if (m_pEnc == nullptr) {
        return false;
    }
    // Unref also resets the fields, so format, rate, count and layout are set again before the
    // buffer is requested. Zero samples fail there and return false.
    av_frame_unref(m_pFrame);
    m_pFrame->format = AV_SAMPLE_FMT_S16;
    m_pFrame->sample_rate = m_pEnc->sample_rate;
    m_pFrame->nb_samples = static_cast<int>(nSamples);
    if (av_channel_layout_copy(&m_pFrame->ch_layout, &m_pEnc->ch_layout) < 0 || av_frame_get_buffer(m_pFrame, 0) < 0) {
        return false;
    }
    memcpy(m_pFrame->data[0], pSamples, nSamples * sizeof(int16_t));
    if (avcodec_send_frame(m_pEnc, m_pFrame) < 0) {
        return false;
    }
    bool bGot = false;
    // Runs until the encoder has no more packets ready; A-law gives one byte per sample, so 160
    // samples append 160 bytes.
    while (avcodec_receive_packet(m_pEnc, m_pPacket) >= 0) {
        pOut->insert(pOut->end(), m_pPacket->data, m_pPacket->data + m_pPacket->size);
        av_packet_unref(m_pPacket);
        bGot = true;
    }
    return bGot;
}

void RtpHeader(uint8_t abyOut[12], bool bMarker, int nPayloadType, uint16_t wSeq, uint32_t dwTimeStamp,
               uint32_t dwSsrc)
{
    // Version 2, with no padding, extension or contributing sources, which is why 12 bytes are
    // enough.
    abyOut[0] = 0x80;
    // The marker is the top bit above a 7-bit payload type: type 8 with the marker gives 0x88.
    abyOut[1] = static_cast<uint8_t>((bMarker ? 0x80 : 0) | (nPayloadType & 0x7f));
    abyOut[2] = static_cast<uint8_t>(wSeq >> 8);
    abyOut[3] = static_cast<uint8_t>(wSeq);
    for (int i = 0; i < 4; ++i) {
        // Most significant byte first, whatever the host's order: 0x01020304 is stored as 01 02 03
        // 04.
        abyOut[4 + i] = static_cast<uint8_t>(dwTimeStamp >> (24 - 8 * i));
        abyOut[8 + i] = static_cast<uint8_t>(dwSsrc >> (24 - 8 * i));
    }
}

}  // namespace palvex
