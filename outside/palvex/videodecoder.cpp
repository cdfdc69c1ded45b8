#include "videodecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace palvex {

namespace {
const int kMaxThreads = 8;
}  // namespace

CVideoDecoder::CVideoDecoder() : m_pCtx(nullptr) {}

CVideoDecoder::~CVideoDecoder()
{
    avcodec_free_context(&m_pCtx);
}

bool CVideoDecoder::Open(const AVCodecParameters *pParams, int nThreads)
{
    avcodec_free_context(&m_pCtx);
    const AVCodec *pCodec = pParams != nullptr ? avcodec_find_decoder(pParams->codec_id) : nullptr;
    if (pCodec == nullptr) {
        return false;
    }
    m_pCtx = avcodec_alloc_context3(pCodec);
    if (m_pCtx == nullptr || avcodec_parameters_to_context(m_pCtx, pParams) < 0) {
        avcodec_free_context(&m_pCtx);
        return false;
    }
    m_pCtx->thread_count = nThreads > 0 ? (nThreads < kMaxThreads ? nThreads : kMaxThreads) : 1;
    // Live pictures go out as soon as they are decoded.
    m_pCtx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(m_pCtx, pCodec, nullptr) < 0) {
        avcodec_free_context(&m_pCtx);
        return false;
    }
    return true;
}

CVideoDecoder::ESend CVideoDecoder::Send(const AVPacket *pPacket)
{
    if (m_pCtx == nullptr) {
        return BROKEN;
    }
    const int nRet = avcodec_send_packet(m_pCtx, pPacket);
    if (nRet >= 0) {
        return SENT;
    }
    return nRet == AVERROR(ENOMEM) || nRet == AVERROR_EOF ? BROKEN : DAMAGED;
}

void CVideoDecoder::Flush()
{
    if (m_pCtx != nullptr) {
        avcodec_flush_buffers(m_pCtx);
    }
}

bool CVideoDecoder::Receive(AVFrame *pFrame)
{
    return m_pCtx != nullptr && avcodec_receive_frame(m_pCtx, pFrame) >= 0;
}

}  // namespace palvex
