#include "localfiles.h"

#include <stdio.h>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "palvex.h"

namespace palvex {

namespace {

struct TJpegCodecFree {
    void operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
};
struct TJpegFrameFree {
    void operator()(AVFrame *p) const { av_frame_free(&p); }
};
struct TJpegPacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// The picture in the full-range planar form the JPEG encoder takes.
std::unique_ptr<AVFrame, TJpegFrameFree> FullRangeCopy(const AVFrame *pFrame)
{
    std::unique_ptr<AVFrame, TJpegFrameFree> pOut(av_frame_alloc());
    if (!pOut) {
        return nullptr;
    }
    pOut->format = AV_PIX_FMT_YUVJ420P;
    pOut->width = pFrame->width;
    pOut->height = pFrame->height;
    if (av_frame_get_buffer(pOut.get(), 0) < 0) {
        return nullptr;
    }
    SwsContext *pSws = sws_getContext(pFrame->width, pFrame->height, static_cast<AVPixelFormat>(pFrame->format),
                                      pOut->width, pOut->height, AV_PIX_FMT_YUVJ420P, SWS_BICUBIC, nullptr, nullptr,
                                      nullptr);
    if (pSws == nullptr) {
        return nullptr;
    }
    sws_scale(pSws, pFrame->data, pFrame->linesize, 0, pFrame->height, pOut->data, pOut->linesize);
    sws_freeContext(pSws);
    return pOut;
}

}  // namespace

int WriteJpeg(const AVFrame *pFrame, const std::string &strPath)
{
    if (pFrame == nullptr || pFrame->width <= 0 || pFrame->height <= 0) {
        return DEC_ERR_NOT_SUPPORTED;
    }
    const AVCodec *pCodec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    std::unique_ptr<AVCodecContext, TJpegCodecFree> pCtx(pCodec ? avcodec_alloc_context3(pCodec) : nullptr);
    std::unique_ptr<AVFrame, TJpegFrameFree> pImage = FullRangeCopy(pFrame);
    std::unique_ptr<AVPacket, TJpegPacketFree> pPacket(av_packet_alloc());
    if (!pCtx || !pImage || !pPacket) {
        return DEC_ERR_NO_RESOURCE;
    }
    pCtx->width = pFrame->width;
    pCtx->height = pFrame->height;
    pCtx->pix_fmt = AV_PIX_FMT_YUVJ420P;
    pCtx->time_base = AVRational{1, 25};
    pCtx->flags |= AV_CODEC_FLAG_QSCALE;
    pCtx->global_quality = FF_QP2LAMBDA * 3;
    pImage->quality = pCtx->global_quality;
    if (avcodec_open2(pCtx.get(), pCodec, nullptr) < 0 || avcodec_send_frame(pCtx.get(), pImage.get()) < 0 ||
        avcodec_receive_packet(pCtx.get(), pPacket.get()) < 0) {
        return DEC_ERR_NO_RESOURCE;
    }
    FILE *pFile = fopen(strPath.c_str(), "wb");
    if (pFile == nullptr) {
        return DEC_ERR_INVALID_PARAM;
    }
    const bool bWritten = fwrite(pPacket->data, 1, static_cast<size_t>(pPacket->size), pFile) ==
                          static_cast<size_t>(pPacket->size);
    if (fclose(pFile) != 0 || !bWritten) {
        remove(strPath.c_str());
        return DEC_ERR_NO_RESOURCE;
    }
    return DEC_OK;
}

CLocalRecord::CLocalRecord(const std::string &strPath, int64_t llCutBytes)
    : m_strPath(strPath),
      m_llCutBytes(llCutBytes),
      m_pPar(nullptr),
      m_nTbNum(1),
      m_nTbDen(90000),
      m_pOut(nullptr),
      m_nFile(0),
      m_bStarted(false),
      m_llFirstTs(0),
      m_llLastDts(AV_NOPTS_VALUE)
{
}

CLocalRecord::~CLocalRecord()
{
    Close();
    avcodec_parameters_free(&m_pPar);
}

std::string CLocalRecord::FilePath() const
{
    if (m_nFile == 0) {
        return m_strPath;
    }
    // later parts of one recording: "name_1.mp4", "name_2.mp4", ...
    const size_t nDot = m_strPath.rfind('.');
    const size_t nSlash = m_strPath.rfind('/');
    const size_t nAt = nDot == std::string::npos || (nSlash != std::string::npos && nDot < nSlash) ? m_strPath.size()
                                                                                                  : nDot;
    return m_strPath.substr(0, nAt) + "_" + std::to_string(m_nFile) + m_strPath.substr(nAt);
}

int CLocalRecord::Open(const AVCodecParameters *pPar, int nTbNum, int nTbDen)
{
    m_pPar = avcodec_parameters_alloc();
    if (m_pPar == nullptr || avcodec_parameters_copy(m_pPar, pPar) < 0) {
        return DEC_ERR_NO_RESOURCE;
    }
    m_pPar->codec_tag = 0;
    m_nTbNum = nTbNum > 0 ? nTbNum : 1;
    m_nTbDen = nTbDen > 0 ? nTbDen : 90000;
    return OpenFile();
}

int CLocalRecord::OpenFile()
{
    const std::string strFile = FilePath();
    if (avformat_alloc_output_context2(&m_pOut, nullptr, "mp4", strFile.c_str()) < 0 || m_pOut == nullptr) {
        return DEC_ERR_NO_RESOURCE;
    }
    AVStream *pStream = avformat_new_stream(m_pOut, nullptr);
    if (pStream == nullptr || avcodec_parameters_copy(pStream->codecpar, m_pPar) < 0) {
        avformat_free_context(m_pOut);
        m_pOut = nullptr;
        return DEC_ERR_NO_RESOURCE;
    }
    pStream->time_base = AVRational{m_nTbNum, m_nTbDen};
    if (avio_open(&m_pOut->pb, strFile.c_str(), AVIO_FLAG_WRITE) < 0) {
        avformat_free_context(m_pOut);
        m_pOut = nullptr;
        return DEC_ERR_INVALID_PARAM;
    }
    // the header waits for the first key frame: its parameter sets may be all there is
    m_bStarted = false;
    return DEC_OK;
}

bool CLocalRecord::Write(const AVPacket *pPacket)
{
    if (m_pOut == nullptr) {
        return false;
    }
    const bool bKey = (pPacket->flags & AV_PKT_FLAG_KEY) != 0;
    if (m_bStarted && bKey && m_llCutBytes > 0 && avio_tell(m_pOut->pb) >= m_llCutBytes) {
        Close();
        ++m_nFile;
        if (OpenFile() != DEC_OK) {
            return false;
        }
    }
    if (!m_bStarted) {
        if (!bKey) {
            return true;
        }
        if (avformat_write_header(m_pOut, nullptr) < 0) {
            return false;
        }
        m_bStarted = true;
        m_llFirstTs = pPacket->pts != AV_NOPTS_VALUE ? pPacket->pts : pPacket->dts;
        m_llLastDts = AV_NOPTS_VALUE;
    }
    AVPacket *pCopy = av_packet_clone(pPacket);
    if (pCopy == nullptr) {
        return false;
    }
    int64_t llTs = pCopy->pts != AV_NOPTS_VALUE ? pCopy->pts : pCopy->dts;
    if (llTs == AV_NOPTS_VALUE || m_llFirstTs == AV_NOPTS_VALUE) {
        llTs = m_llLastDts == AV_NOPTS_VALUE ? 0 : m_llLastDts + 1;
    } else {
        llTs -= m_llFirstTs;
    }
    // a live stream has no reordering: decode order is show order, always forward
    if (m_llLastDts != AV_NOPTS_VALUE && llTs <= m_llLastDts) {
        llTs = m_llLastDts + 1;
    }
    m_llLastDts = llTs;
    pCopy->pts = llTs;
    pCopy->dts = llTs;
    pCopy->stream_index = 0;
    pCopy->pos = -1;
    av_packet_rescale_ts(pCopy, AVRational{m_nTbNum, m_nTbDen}, m_pOut->streams[0]->time_base);
    const int nRet = av_write_frame(m_pOut, pCopy);
    av_packet_free(&pCopy);
    return nRet >= 0;
}

void CLocalRecord::Close()
{
    if (m_pOut == nullptr) {
        return;
    }
    if (m_bStarted) {
        av_write_trailer(m_pOut);
    }
    avio_closep(&m_pOut->pb);
    if (!m_bStarted) {
        // no key frame came: no empty file is left behind
        remove(FilePath().c_str());
    }
    avformat_free_context(m_pOut);
    m_pOut = nullptr;
    m_bStarted = false;
}

}  // namespace palvex
