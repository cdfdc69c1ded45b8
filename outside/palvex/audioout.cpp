/*
 * Decodes up to two audio sources, mixes the ones asked for and writes the result to the playback
 * device, on the thread that calls Feed. A packet passes through Decode, which appends converted
 * samples to its source's vPending, then Mix, which moves them scaled into m_vOut, then WriteOut,
 * which hands the device what it takes. SetSources and Play may come in either order, and the
 * later one opens the device. SetSources, Play, SetVolume and Feed take m_mtx; the private helpers
 * rely on it being held.
 */
#include "audioout.h"

#include <string.h>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include "audiodecoder.h"
#include "dectrace.h"
#include "palvex.h"

namespace palvex {

namespace {

const unsigned int kBufferMs = 100;
// Mixed sound kept beyond the device's buffer while it has no room, and how
// far one source may run ahead of the other before it plays alone.
const unsigned int kHoldMs = 200;
const unsigned int kLagMs = 300;
const int kTypeOff = 1;
const int kTypeBoth = 4;

}  // namespace

CAudioOut::CAudioOut()
    : m_bKnown(false), m_abPresent{false, false}, m_uRate(8000), m_eType(kTypeOff), m_dwVolume(65535),
      m_pFrame(av_frame_alloc())
{
}

CAudioOut::~CAudioOut()
{
    for (TSource &t : m_at) {
        swr_free(&t.pSwr);
        avcodec_free_context(&t.pDec);
    }
    av_frame_free(&m_pFrame);
}

void CAudioOut::SetSources(const AVCodecParameters *apSource[kSources])
{
    std::lock_guard<std::mutex> lock(m_mtx);
    m_bKnown = true;
    // Zero means no source has set the rate yet. The first one with a decoder does, and the other
    // is resampled to it, so that Mix can add them sample by sample.
    m_uRate = 0;
    for (int i = 0; i < kSources; ++i) {
        TSource &t = m_at[i];
        swr_free(&t.pSwr);
        avcodec_free_context(&t.pDec);
        t.vPending.clear();
        m_abPresent[i] = apSource[i] != nullptr;
        if (!m_abPresent[i]) {
            continue;
        }
        t.pDec = OpenAudioDecoder(apSource[i]);
        if (t.pDec == nullptr) {
            continue;
        }
        if (m_uRate == 0) {
            m_uRate = static_cast<unsigned int>(t.pDec->sample_rate);
        }
        AVChannelLayout tMono;
        av_channel_layout_default(&tMono, 1);
        if (swr_alloc_set_opts2(&t.pSwr, &tMono, AV_SAMPLE_FMT_S16, static_cast<int>(m_uRate), &t.pDec->ch_layout,
                                t.pDec->sample_fmt, t.pDec->sample_rate, 0, nullptr) < 0 ||
            swr_init(t.pSwr) < 0) {
            // The null pSwr makes Decode skip this source, so it stays silent.
            swr_free(&t.pSwr);
        }
    }
    if (m_uRate == 0) {
        m_uRate = 8000;
    }
    // a type asked for before the stream was there: the device opens now
    if (m_eType != kTypeOff && !OpenDevice()) {
        m_eType = kTypeOff;
    }
}

bool CAudioOut::Wanted(int nSource) const
{
    // Source 0 answers to type 2 and source 1 to type 3; type 4 takes both.
    return m_eType == kTypeBoth || m_eType == nSource + 2;
}

bool CAudioOut::OpenDevice()
{
    return m_pcm.IsOpen() || m_pcm.Open("PALVEX_AUDIO_OUT", false, m_uRate, 1, kBufferMs);
}

void CAudioOut::Reset()
{
    for (TSource &t : m_at) {
        t.vPending.clear();
    }
    m_vOut.clear();
}

int CAudioOut::Play(int eAudioType)
{
    if (eAudioType < 1 || eAudioType > 4) {
        return DEC_ERR_INVALID_PARAM;
    }
    std::lock_guard<std::mutex> lock(m_mtx);
    if (eAudioType == kTypeOff) {
        m_eType = kTypeOff;
        m_pcm.Close();
        Reset();
        return DEC_OK;
    }
    // Before SetSources has run, the type is only remembered, with no check of sources or device.
    if (m_bKnown) {
        const bool bFirst = eAudioType != 3;
        const bool bSecond = eAudioType != 2;
        if ((bFirst && !m_abPresent[0]) || (bSecond && !m_abPresent[1])) {
            return DEC_ERR_NOT_SUPPORTED;
        }
        if (!OpenDevice()) {
            return DEC_ERR_NO_SPEAKER;
        }
    }
    // Samples of the old choice must not be heard after a change; asking for the same type again
    // keeps them.
    if (eAudioType != m_eType) {
        Reset();
    }
    m_eType = eAudioType;
    return DEC_OK;
}

int CAudioOut::SetVolume(uint32_t dwVolume)
{
    if (dwVolume > 65535) {
        return DEC_ERR_INVALID_PARAM;
    }
    std::lock_guard<std::mutex> lock(m_mtx);
    m_dwVolume = dwVolume;
    return DEC_OK;
}

void CAudioOut::Feed(int nSource, const AVPacket *pPacket)
{
    std::lock_guard<std::mutex> lock(m_mtx);
    if (nSource < 0 || nSource >= kSources || !Wanted(nSource) || !m_pcm.IsOpen()) {
        return;
    }
    Decode(&m_at[nSource], pPacket);
    Mix();
    WriteOut();
}

void CAudioOut::Decode(TSource *pt, const AVPacket *pPacket)
{
    if (pt->pDec == nullptr || pt->pSwr == nullptr || m_pFrame == nullptr ||
        avcodec_send_packet(pt->pDec, pPacket) < 0) {
        return;
    }
    while (avcodec_receive_frame(pt->pDec, m_pFrame) >= 0) {
        // This is an upper bound, so vPending grows by it and is then cut back to the count really
        // converted, or to its old size when the conversion fails.
        const int nMax = swr_get_out_samples(pt->pSwr, m_pFrame->nb_samples);
        if (nMax > 0) {
            const size_t nAt = pt->vPending.size();
            pt->vPending.resize(nAt + static_cast<size_t>(nMax));
            uint8_t *pOut = reinterpret_cast<uint8_t *>(pt->vPending.data() + nAt);
            const int nGot = swr_convert(pt->pSwr, &pOut, nMax, const_cast<const uint8_t **>(m_pFrame->extended_data),
                                         m_pFrame->nb_samples);
            pt->vPending.resize(nAt + static_cast<size_t>(std::max(nGot, 0)));
        }
        av_frame_unref(m_pFrame);
    }
}

void CAudioOut::Mix()
{
    std::vector<int16_t> &v0 = m_at[0].vPending;
    std::vector<int16_t> &v1 = m_at[1].vPending;
    size_t nTake;
    if (m_eType == kTypeBoth) {
        // both advance together; one that stalls is heard as silence after a while
        nTake = std::min(v0.size(), v1.size());
        // At 8000 Hz the limit is 2400 samples. With 2500 waiting in one source and 100 in the
        // other, all 2500 are taken, and the last 2400 play alone.
        if (std::max(v0.size(), v1.size()) > m_uRate * kLagMs / 1000) {
            nTake = std::max(v0.size(), v1.size());
        }
    } else {
        nTake = m_eType == 2 ? v0.size() : v1.size();
    }
    if (nTake == 0) {
        return;
    }
    const int64_t llVolume = m_dwVolume;
    const size_t nAt = m_vOut.size();
    m_vOut.resize(nAt + nTake);
    for (size_t i = 0; i < nTake; ++i) {
        int32_t n = 0;
        if (Wanted(0) && i < v0.size()) {
            n += v0[i];
        }
        if (Wanted(1) && i < v1.size()) {
            n += v1[i];
        }
        // Two samples of 20000 add up to 40000: full volume limits that to 32767, while volume
        // 32768 gives 20000. The product can pass 32 bits, hence the 64-bit type.
        const int64_t ll = static_cast<int64_t>(n) * llVolume / 65535;
        m_vOut[nAt + i] = static_cast<int16_t>(std::min<int64_t>(32767, std::max<int64_t>(-32768, ll)));
    }
    for (std::vector<int16_t> *pv : {&v0, &v1}) {
        // The shorter source gives up only what it has.
        pv->erase(pv->begin(), pv->begin() + static_cast<std::ptrdiff_t>(std::min(nTake, pv->size())));
    }
}

void CAudioOut::WriteOut()
{
    if (m_vOut.empty()) {
        return;
    }
    const long n = m_pcm.Write(m_vOut.data(), m_vOut.size());
    if (n < 0) {
        // the device went away: the stream plays on without sound
        TraceLine("sound: the playback device went away");
        m_pcm.Close();
        m_eType = kTypeOff;
        Reset();
        return;
    }
    m_vOut.erase(m_vOut.begin(), m_vOut.begin() + n);
    // At 8000 Hz this is 1600 samples; beyond that the oldest go first.
    const size_t nHold = m_uRate * kHoldMs / 1000;
    if (m_vOut.size() > nHold) {
        m_vOut.erase(m_vOut.begin(), m_vOut.end() - static_cast<std::ptrdiff_t>(nHold));
    }
}

}  // namespace palvex
