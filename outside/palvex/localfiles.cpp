/*
 * Turns a decoded picture into a JPEG and puts bytes on disk as one complete file. WriteJpeg
 * converts the picture to full-range planar YUV, runs it once through the MJPEG encoder and hands
 * the resulting packet to WriteWhole. WriteWhole fills a temporary file beside the target and
 * renames it over the target at the end. The libav objects sit in unique_ptrs with their own
 * deleters, so an early return frees what was made so far.
 */
#include "localfiles.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The libav free calls take the address of a pointer and set it to null; here that is the
// deleter's own parameter.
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
    // Format and both sizes must be set before this call, which works out the planes from them.
    if (av_frame_get_buffer(pOut.get(), 0) < 0) {
        return nullptr;
    }
    // Both sides have the same size, so this changes the pixel format and range but not the scale.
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
    // With this flag the encoder keeps a fixed quantiser instead of aiming at a bit rate. The
    // quality is given in lambda units, hence the factor on the quantiser 3.
    pCtx->flags |= AV_CODEC_FLAG_QSCALE;
    pCtx->global_quality = FF_QP2LAMBDA * 3;
    pImage->quality = pCtx->global_quality;
    // Each MJPEG picture is coded by itself, so its packet can be fetched right after the frame is
    // sent.
    if (avcodec_open2(pCtx.get(), pCodec, nullptr) < 0 || avcodec_send_frame(pCtx.get(), pImage.get()) < 0 ||
        avcodec_receive_packet(pCtx.get(), pPacket.get()) < 0) {
        return DEC_ERR_NO_RESOURCE;
    }
    return WriteWhole(strPath, pPacket->data, static_cast<size_t>(pPacket->size));
}

int WriteWhole(const std::string &strPath, const uint8_t *pData, size_t nSize)
{
    // under a name of its own in the same folder, renamed when complete:
    // a reader never sees half a picture, and a failure leaves no file
    const size_t nSlash = strPath.rfind('/');
    // "/a/b.jpg" splits into "/a/" and "b.jpg". The folder stays the same because rename cannot
    // move a file across file systems.
    const std::string strDir = nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
    const std::string strBase = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    if (strBase.empty()) {
        return DEC_ERR_INVALID_PARAM;
    }
    // mkstemp writes the final name over the six X in place, so strTemp then names the real file
    // for rename and unlink.
    std::string strTemp = strDir + "." + strBase + ".XXXXXX";
    const int nFd = mkstemp(&strTemp[0]);
    if (nFd < 0) {
        return DEC_ERR_FILE_WRITE;
    }
    // mkstemp's 0600 would keep the picture from everyone else
    fchmod(nFd, 0644);
    size_t nDone = 0;
    // write may take fewer bytes than asked for; the loop goes on from nDone, and an interrupted
    // call is repeated.
    while (nDone < nSize) {
        const ssize_t n = write(nFd, pData + nDone, nSize - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        nDone += static_cast<size_t>(n);
    }
    // Closed before the rename, because close can still report a failed write.
    const bool bClosed = close(nFd) == 0;
    if (nDone != nSize || !bClosed || rename(strTemp.c_str(), strPath.c_str()) != 0) {
        unlink(strTemp.c_str());
        return DEC_ERR_FILE_WRITE;
    }
    return DEC_OK;
}

}  // namespace palvex
