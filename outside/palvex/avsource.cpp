#include "avsource.h"

#include <string.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include "palvex.h"

namespace palvex {

namespace {
// A TEARDOWN that cannot go out within this is left unsent.
const int kCloseMs = 500;
// A stop that comes while the stream is being set up lets a server that
// answers at once finish, so the session it made is torn down, not left
// to expire at the server.
const int kOpenGraceMs = 250;
// After the announced end, this long without data ends the stream.
const int kEndQuietMs = 200;
}  // namespace

CAvSource::CAvSource(const TAvSourceSpec &tSpec, const std::atomic<bool> *pbStop)
    : m_tSpec(tSpec),
      m_pbStop(pbStop),
      m_pCtx(nullptr),
      m_pSdpIo(nullptr),
      m_nSdpRead(0),
      m_pVideo(nullptr),
      m_apAudio{nullptr, nullptr},
      m_bOpening(false),
      m_bClosing(false),
      m_bTimedOut(false),
      m_bEnded(false)
{
}

CAvSource::~CAvSource()
{
    Close();
}

int CAvSource::Interrupt(void *pOpaque)
{
    CAvSource *p = static_cast<CAvSource *>(pOpaque);
    const auto tNow = std::chrono::steady_clock::now();
    // The end is announced beside the data: what was sent before it is read
    // first, until the stream has been quiet a moment.
    if (!p->m_bClosing && p->m_tSpec.pbEnded != nullptr && p->m_tSpec.pbEnded->load(std::memory_order_relaxed) &&
        (p->m_bOpening || tNow - p->m_tLastData >= std::chrono::milliseconds(kEndQuietMs))) {
        p->m_bEnded = true;
        return 1;
    }
    if (!p->m_bClosing && p->m_pbStop->load(std::memory_order_relaxed)) {
        if (!p->m_bOpening) {
            return 1;
        }
        const auto tGraceEnd = tNow + std::chrono::milliseconds(kOpenGraceMs);
        if (tGraceEnd < p->m_tDeadline) {
            p->m_tDeadline = tGraceEnd;
        }
    }
    if (tNow < p->m_tDeadline) {
        return 0;
    }
    p->m_bTimedOut = true;
    return 1;
}

int CAvSource::Reason(int nAvError) const
{
    if (m_pbStop->load()) {
        return -1;
    }
    if (m_bEnded) {
        return DEC_TEARDOWN_ENDED;
    }
    // libavformat may report the interrupt as some other failure
    if (nAvError == AVERROR_EXIT || nAvError == AVERROR(ETIMEDOUT) ||
        std::chrono::steady_clock::now() >= m_tDeadline) {
        return DEC_TEARDOWN_TIMEOUT;
    }
    return nAvError == AVERROR_EOF ? DEC_TEARDOWN_ENDED : DEC_TEARDOWN_LOST;
}

int CAvSource::Open()
{
    m_pCtx = avformat_alloc_context();
    if (m_pCtx == nullptr) {
        return DEC_TEARDOWN_REFUSED;
    }
    m_pCtx->interrupt_callback.callback = &CAvSource::Interrupt;
    m_pCtx->interrupt_callback.opaque = this;
    AVDictionary *pOptions = nullptr;
    for (const auto &t : m_tSpec.vecOptions) {
        av_dict_set(&pOptions, t.first.c_str(), t.second.c_str(), 0);
    }
    const AVInputFormat *pFormat =
        m_tSpec.strFormat.empty() ? nullptr : av_find_input_format(m_tSpec.strFormat.c_str());
    if (!m_tSpec.strSdp.empty()) {
        const int kIoSize = 4096;
        uint8_t *pBuf = static_cast<uint8_t *>(av_malloc(kIoSize));
        m_pSdpIo = pBuf == nullptr ? nullptr : avio_alloc_context(pBuf, kIoSize, 0, this, &CAvSource::ReadSdp, nullptr,
                                                                   nullptr);
        if (m_pSdpIo == nullptr) {
            av_free(pBuf);
            av_dict_free(&pOptions);
            avformat_free_context(m_pCtx);
            m_pCtx = nullptr;
            return DEC_TEARDOWN_REFUSED;
        }
        m_pCtx->pb = m_pSdpIo;
        m_pCtx->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    m_tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_tSpec.nOpenTimeoutMs);
    m_bOpening = true;
    const int nRet = avformat_open_input(&m_pCtx, m_tSpec.strSdp.empty() ? m_tSpec.strUrl.c_str() : "", pFormat,
                                         &pOptions);
    m_bOpening = false;
    av_dict_free(&pOptions);
    if (nRet < 0) {
        // avformat_open_input frees the context on failure
        m_pCtx = nullptr;
        if (m_pbStop->load()) {
            return -1;
        }
        return nRet == AVERROR_EXIT || std::chrono::steady_clock::now() >= m_tDeadline ? DEC_TEARDOWN_TIMEOUT
                                                                                      : DEC_TEARDOWN_REFUSED;
    }
    int nAudio = 0;
    for (unsigned i = 0; i < m_pCtx->nb_streams; ++i) {
        AVStream *pStream = m_pCtx->streams[i];
        if (m_pVideo == nullptr && pStream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            m_pVideo = pStream;
        } else if (m_tSpec.bAudio && nAudio < kAudioMax && pStream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m_apAudio[nAudio++] = pStream;
        } else {
            pStream->discard = AVDISCARD_ALL;
        }
    }
    return 0;
}

int CAvSource::AudioSource(int nStreamIndex) const
{
    for (int i = 0; i < kAudioMax; ++i) {
        if (m_apAudio[i] != nullptr && m_apAudio[i]->index == nStreamIndex) {
            return i;
        }
    }
    return -1;
}

int CAvSource::Read(AVPacket *pPacket)
{
    if (m_pCtx == nullptr) {
        return DEC_TEARDOWN_LOST;
    }
    // The time-out counts from the call that timed out.
    if (m_bTimedOut) {
        return m_pbStop->load() ? -1 : DEC_TEARDOWN_TIMEOUT;
    }
    m_tLastData = std::chrono::steady_clock::now();
    m_tDeadline = m_tLastData + std::chrono::milliseconds(m_tSpec.nReadTimeoutMs);
    for (;;) {
        const int nRet = av_read_frame(m_pCtx, pPacket);
        if (nRet < 0) {
            return Reason(nRet);
        }
        // what the parser held through the silence is as old as the silence:
        // shown now it would tell the caller that data still flows
        if (m_bTimedOut) {
            av_packet_unref(pPacket);
            return m_pbStop->load() ? -1 : DEC_TEARDOWN_TIMEOUT;
        }
        if ((m_pVideo != nullptr && pPacket->stream_index == m_pVideo->index) ||
            AudioSource(pPacket->stream_index) >= 0) {
            return 0;
        }
        av_packet_unref(pPacket);
    }
}

int CAvSource::ReadSdp(void *pOpaque, uint8_t *pBuf, int nSize)
{
    CAvSource *p = static_cast<CAvSource *>(pOpaque);
    const std::string &str = p->m_tSpec.strSdp;
    const size_t nLeft = str.size() - p->m_nSdpRead;
    if (nLeft == 0) {
        return AVERROR_EOF;
    }
    const size_t n = nLeft < static_cast<size_t>(nSize) ? nLeft : static_cast<size_t>(nSize);
    memcpy(pBuf, str.data() + p->m_nSdpRead, n);
    p->m_nSdpRead += n;
    return static_cast<int>(n);
}

void CAvSource::Close()
{
    if (m_pCtx == nullptr) {
        FreeSdpIo();
        return;
    }
    m_bClosing = true;
    m_bTimedOut = false;
    m_tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseMs);
    avformat_close_input(&m_pCtx);
    m_pVideo = nullptr;
    m_apAudio[0] = m_apAudio[1] = nullptr;
    m_bClosing = false;
    FreeSdpIo();
}

void CAvSource::FreeSdpIo()
{
    if (m_pSdpIo != nullptr) {
        av_freep(&m_pSdpIo->buffer);
        avio_context_free(&m_pSdpIo);
    }
}

}  // namespace palvex
