// The decoder of the video codec library on libavcodec. Each input carries the
// caller's counter as its packet time, so a picture that comes out after
// reordering still names the input it belongs to.
#include <stdio.h>
#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "vxcodec.h"

// Wraps libavcodec's send and receive steps in a C interface where one call takes at most one
// input and returns at most one picture. Open builds a handle that owns the codec context, packet,
// frame and scaler; Process sends the caller's bytes, receives a frame and has Deliver copy it
// into the caller's buffer; Close frees it all. After the last input, drain calls fetch the
// pictures still held, one per call, and a later input with data starts a new stream. The handle
// carries state from call to call without a lock, so calls on one handle must not overlap.
#define VX_API extern "C" __attribute__((visibility("default")))

namespace {
struct TVxDecoder {
    AVCodecContext *pCtx = nullptr;
    AVPacket *pPkt = nullptr;
    AVFrame *pFrame = nullptr;
    // Stays null until a picture arrives that is not planar 4:2:0 and needs converting.
    SwsContext *pSws = nullptr;
    int nMaxWidth = 0;
    int nMaxHeight = 0;
    int nYStride = 0;
    int nUVStride = 0;
    // Set once the end of the stream has been signalled, so that further drain calls do not signal
    // it again.
    bool bDraining = false;
};

// Both MPEG-2 types lead to the same decoder. AV_CODEC_ID_NONE finds no decoder, which Open
// reports as VX_ERR_UNSUPPORTED.
AVCodecID CodecOf(uint32_t dwType)
{
    switch (dwType) {
    case VX_DEC_MPEG2_B:
    case VX_DEC_MPEG2:
        return AV_CODEC_ID_MPEG2VIDEO;
    case VX_DEC_H261:
        return AV_CODEC_ID_H261;
    case VX_DEC_H263:
        return AV_CODEC_ID_H263;
    case VX_DEC_H264:
        return AV_CODEC_ID_H264;
    case VX_DEC_MPEG4:
        return AV_CODEC_ID_MPEG4;
    case VX_DEC_MJPEG:
        return AV_CODEC_ID_MJPEG;
    case VX_DEC_H265:
        return AV_CODEC_ID_HEVC;
    default:
        return AV_CODEC_ID_NONE;  // SVAC among them: no decoder exists for it here
    }
}

// Also cleans up after an Open that failed midway, since the library's free functions accept
// members that are still null.
void Free(TVxDecoder *p)
{
    avcodec_free_context(&p->pCtx);
    av_packet_free(&p->pPkt);
    av_frame_free(&p->pFrame);
    sws_freeContext(p->pSws);
    delete p;
}

// Goes row by row because the two strides can differ: libavcodec usually pads its rows. The
// offsets are computed in size_t, so a large plane does not overflow int.
void CopyPlane(uint8_t *pDst, int nDstStride, const uint8_t *pSrc, int nSrcStride, int nWidth, int nRows)
{
    for (int y = 0; y < nRows; y++) {
        memcpy(pDst + static_cast<size_t>(y) * nDstStride, pSrc + static_cast<size_t>(y) * nSrcStride,
               static_cast<size_t>(nWidth));
    }
}

// Writes the held picture as I420 at the open strides; nothing is written for
// a picture larger than the open maximum.
int Deliver(TVxDecoder *p, tDecOutput *ptOut)
{
    AVFrame *f = p->pFrame;
    const int w = f->width;
    const int h = f->height;
    // The strides are checked as well, since a row wider than its stride would run into the next
    // one. Chroma widths round up: 161 pixels need 81.
    if (w > p->nMaxWidth || h > p->nMaxHeight || w > p->nYStride || (w + 1) / 2 > p->nUVStride) {
        av_frame_unref(f);
        return static_cast<int>(VX_ERR_TOO_LARGE);
    }
    uint8_t *pY = ptOut->pu8OutBuf;
    // Plane offsets follow the height of this picture, not the opened maximum. For 320x240 at
    // strides 320 and 160, U starts at 76800 and V at 96000.
    uint8_t *pU = pY + static_cast<size_t>(p->nYStride) * h;
    uint8_t *pV = pU + static_cast<size_t>(p->nUVStride) * ((h + 1) / 2);
    if (f->format == AV_PIX_FMT_YUV420P) {
        CopyPlane(pY, p->nYStride, f->data[0], f->linesize[0], w, h);
        CopyPlane(pU, p->nUVStride, f->data[1], f->linesize[1], (w + 1) / 2, (h + 1) / 2);
        CopyPlane(pV, p->nUVStride, f->data[2], f->linesize[2], (w + 1) / 2, (h + 1) / 2);
    } else {
        // Keeps the context while size and format stay the same and replaces it when they change.
        // Source and target sizes are equal, so only the pixel format is converted.
        p->pSws = sws_getCachedContext(p->pSws, w, h, static_cast<AVPixelFormat>(f->format), w, h, AV_PIX_FMT_YUV420P,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (p->pSws == nullptr) {
            av_frame_unref(f);
            return static_cast<int>(VX_ERR_NO_MEMORY);
        }
        uint8_t *apDst[4] = {pY, pU, pV, nullptr};
        int anStride[4] = {p->nYStride, p->nUVStride, p->nUVStride, 0};
        sws_scale(p->pSws, f->data, f->linesize, 0, h, apDst, anStride);
    }
    ptOut->l32Width = w;
    ptOut->l32Height = h;
    // The counter that Process stored as the packet time comes back on the frame; 0 stands for a
    // picture without a time.
    ptOut->vOutResParam = f->pts != AV_NOPTS_VALUE ? static_cast<uint32_t>(f->pts) : 0;
    av_frame_unref(f);
    return VX_DEC_PICTURE;
}
}  // namespace

VX_API int VideoUnitDecoderOpen(void **ppHandle, TVxDecOpenParam *ptParam, void *)
{
    if (ppHandle == nullptr || ptParam == nullptr) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    *ppHandle = nullptr;
    const AVCodec *pCodec = avcodec_find_decoder(CodecOf(ptParam->u32DecType));
    if (pCodec == nullptr) {
        return static_cast<int>(VX_ERR_UNSUPPORTED);
    }
    if (ptParam->l32DecMaxWidth <= 0 || ptParam->l32DecMaxHeight <= 0 || ptParam->l32OutYStride <= 0 ||
        ptParam->l32OutUVStride <= 0) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    TVxDecoder *p = new TVxDecoder;
    p->nMaxWidth = ptParam->l32DecMaxWidth;
    p->nMaxHeight = ptParam->l32DecMaxHeight;
    p->nYStride = ptParam->l32OutYStride;
    p->nUVStride = ptParam->l32OutUVStride;
    p->pCtx = avcodec_alloc_context3(pCodec);
    p->pPkt = av_packet_alloc();
    p->pFrame = av_frame_alloc();
    if (p->pCtx == nullptr || p->pPkt == nullptr || p->pFrame == nullptr) {
        Free(p);
        return static_cast<int>(VX_ERR_NO_MEMORY);
    }
    const TVxDecThreadExt *ptExt = ptParam->ptThreadExt;
    // Has to be set before avcodec_open2, which creates the threads.
    p->pCtx->thread_count = ptExt != nullptr && ptExt->l32MultiThread != 0 && ptExt->l32ThreadNum > 0
                                ? ptExt->l32ThreadNum
                                : 1;
    if (avcodec_open2(p->pCtx, pCodec, nullptr) < 0) {
        Free(p);
        return static_cast<int>(VX_ERR_UNSUPPORTED);
    }
    *ppHandle = p;
    return 0;
}

VX_API int VideoUnitDecoderProcess(void *hHandle, tDecInput *ptIn, tDecOutput *ptOut)
{
    TVxDecoder *p = static_cast<TVxDecoder *>(hHandle);
    if (p == nullptr || ptIn == nullptr || ptOut == nullptr || ptOut->pu8OutBuf == nullptr) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    ptOut->u8NoMore = 0;
    // Set on each call, so the caller can switch fast decoding on and off between inputs.
    p->pCtx->skip_loop_filter = (ptIn->l32DecMode & VX_DEC_MODE_FAST) ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
    bool bPending = false;
    if (ptIn->u8Drain) {
        if (!p->bDraining) {
            // A null packet tells libavcodec that the input has ended, after which it releases the
            // pictures it held for reordering.
            avcodec_send_packet(p->pCtx, nullptr);
            p->bDraining = true;
        }
    } else {
        // The upper limit is there because the packet's size field is a signed int.
        if (ptIn->pu8Stream == nullptr || ptIn->u32StreamLen == 0 || ptIn->u32StreamLen > INT32_MAX) {
            return static_cast<int>(VX_ERR_BAD_ARGUMENT);
        }
        if (p->bDraining) {
            // A new stream after a drain: start over.
            avcodec_flush_buffers(p->pCtx);
            p->bDraining = false;
        }
        p->pPkt->data = const_cast<uint8_t *>(ptIn->pu8Stream);
        p->pPkt->size = static_cast<int>(ptIn->u32StreamLen);
        p->pPkt->pts = ptIn->vInResParam;
        p->pPkt->dts = AV_NOPTS_VALUE;
        int r = avcodec_send_packet(p->pCtx, p->pPkt);
        if (r == AVERROR(EAGAIN)) {
            bPending = true;  // a picture must leave first
        } else if (r < 0) {
            av_packet_unref(p->pPkt);
            return static_cast<int>(r == AVERROR(ENOMEM) ? VX_ERR_NO_MEMORY : VX_ERR_BITSTREAM);
        }
    }
    int r = avcodec_receive_frame(p->pCtx, p->pFrame);
    int nResult;
    if (r == 0) {
        nResult = Deliver(p, ptOut);
    } else if (r == AVERROR_EOF) {
        // The end is reached only after a drain has handed out the last picture; EAGAIN below just
        // means that more input is needed.
        ptOut->u8NoMore = 1;
        nResult = VX_DEC_NO_OUT;
    } else if (r == AVERROR(EAGAIN)) {
        nResult = VX_DEC_NO_OUT;
    } else {
        nResult = static_cast<int>(VX_ERR_BITSTREAM);
    }
    // Second try for an input that was turned away because a picture had to leave first. A failure
    // here replaces only a "no picture" result, so a picture already written is still reported.
    if (bPending && avcodec_send_packet(p->pCtx, p->pPkt) < 0 && nResult == VX_DEC_NO_OUT) {
        nResult = static_cast<int>(VX_ERR_BITSTREAM);
    }
    // The packet only borrows the caller's buffer, which the caller may reuse after this call, so
    // no pointer to it is kept.
    p->pPkt->data = nullptr;
    p->pPkt->size = 0;
    return nResult;
}

// Works without a handle, so the code of a failed Open can be turned into text too.
VX_API int VideoUnitDecoderAnalyzeErrorCode(void *, int nError, int nTextCap, char *szText)
{
    if (szText == nullptr || nTextCap <= 0) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    const char *sz;
    switch (static_cast<uint32_t>(nError)) {
    case VX_ERR_NO_MEMORY:
        sz = "out of memory";
        break;
    case VX_ERR_TOO_LARGE:
        sz = "picture larger than the opened maximum";
        break;
    case VX_ERR_BAD_ARGUMENT:
        sz = "null handle or record";
        break;
    case VX_ERR_BITSTREAM:
        sz = "bitstream error";
        break;
    case VX_ERR_UNSUPPORTED:
        sz = "no decoder for this type";
        break;
    default:
        sz = "unknown error";
        break;
    }
    // Text that does not fit is cut, and the terminator is counted in nTextCap.
    snprintf(szText, static_cast<size_t>(nTextCap), "0x%08x %s", static_cast<unsigned>(nError), sz);
    return 0;
}

VX_API int VideoUnitDecoderClose(void *hHandle)
{
    if (hHandle == nullptr) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    Free(static_cast<TVxDecoder *>(hHandle));
    return 0;
}
