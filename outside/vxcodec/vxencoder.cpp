// The encoder of the video codec library on libavcodec: H.264 and H.265
// through x264 and x265 without look-ahead, so every picture in gives its
// frame out at once, and JPEG at the block's quality.
#include <stdio.h>
#include <string.h>

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "vxcodec.h"

// Turns each raw 4:2:0 picture into at most one packet, with one libavcodec context per handle.
// Opening checks the parameters, picks the encoder by name and sets its rate, key-frame and
// profile options; a process call then points a reusable frame at the caller's planes, sends it
// and copies the packet out. Changing parameters tears the context down and builds another under
// the same handle. The calls on a handle share its context, frame, packet and picture counter
// without a lock, so they must not overlap.
#define VX_API extern "C" __attribute__((visibility("default")))

// One text table for both halves of the library.
VX_API int VideoUnitDecoderAnalyzeErrorCode(void *hHandle, int nError, int nTextCap, char *szText);

namespace {
// Owns the three libav objects, which are either all set or all null: Open undoes a partial
// allocation through Close.
struct TVxEncoder {
    AVCodecContext *pCtx = nullptr;
    AVFrame *pFrame = nullptr;
    AVPacket *pPkt = nullptr;
    TVxEncParam tParam;
    // Time stamp of the next picture in units of the time base, which is one picture long; each
    // Open restarts it at 0.
    int64_t nPts = 0;
};

// The libav free functions accept null and leave null behind, so this may run on a half-built
// encoder and Open can follow it.
void Close(TVxEncoder *p)
{
    avcodec_free_context(&p->pCtx);
    av_frame_free(&p->pFrame);
    av_packet_free(&p->pPkt);
}

// Maps quality linearly onto the quantiser scale, where lower is finer. Quality 50 gives 50 * 29 /
// 99 = 14, so 16.
int JpegQScale(int nQuality)
{
    if (nQuality < 1) {
        nQuality = 1;
    }
    if (nQuality > 100) {
        nQuality = 100;
    }
    return 2 + (100 - nQuality) * 29 / 99;  // 100 -> 2 (finest), 1 -> 31
}

// Expects the libav pointers to be null, as it overwrites them without freeing. On failure they
// are null again and tParam is unchanged.
int Open(TVxEncoder *p, const TVxEncParam &t)
{
    const char *szName = t.u32EncType == VX_ENC_H264   ? "libx264"
                         : t.u32EncType == VX_ENC_H265 ? "libx265"
                         : t.u32EncType == VX_ENC_JPEG ? "mjpeg"
                                                       : nullptr;
    if (szName == nullptr) {
        return static_cast<int>(VX_ERR_UNSUPPORTED);
    }
    // The chroma planes have half the width and height, so both sides must be even.
    if (t.l32Width <= 0 || t.l32Height <= 0 || (t.l32Width & 1) || (t.l32Height & 1) || t.l32Width > 16384 ||
        t.l32Height > 16384) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    const AVCodec *pCodec = avcodec_find_encoder_by_name(szName);
    if (pCodec == nullptr) {
        return static_cast<int>(VX_ERR_UNSUPPORTED);
    }
    p->pCtx = avcodec_alloc_context3(pCodec);
    p->pFrame = av_frame_alloc();
    p->pPkt = av_packet_alloc();
    if (p->pCtx == nullptr || p->pFrame == nullptr || p->pPkt == nullptr) {
        Close(p);
        return static_cast<int>(VX_ERR_NO_MEMORY);
    }
    AVCodecContext *c = p->pCtx;
    const int nFps = t.l32FrameRate > 0 ? t.l32FrameRate : 25;
    c->width = t.l32Width;
    c->height = t.l32Height;
    c->time_base = AVRational{1, nFps};
    c->framerate = AVRational{nFps, 1};
    // B-frames would make the encoder hold pictures back for reordering, and frame threads would
    // add a delay as well.
    c->max_b_frames = 0;
    c->thread_count = 1;
    if (t.u32EncType == VX_ENC_JPEG) {
        c->pix_fmt = AV_PIX_FMT_YUVJ420P;
        c->flags |= AV_CODEC_FLAG_QSCALE;
        // Without a positive quality the profile field supplies it; if that is not positive
        // either, JpegQScale clamps to 1, the coarsest.
        const int nQuality = t.l32Quality > 0 ? t.l32Quality : t.l32Profile;
        c->global_quality = FF_QP2LAMBDA * JpegQScale(nQuality);
    } else {
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // Without an interval there is one key frame a second: every 25 pictures at 25 frames a
        // second.
        c->gop_size = t.l32KeyInterval > 0 ? t.l32KeyInterval : nFps;
        c->bit_rate = t.l32BitRate > 0 ? t.l32BitRate : 1000 * 1024;
        // A peak equal to the mean, with a buffer of one second's bits, keeps the stream close to
        // a constant rate.
        c->rc_max_rate = c->bit_rate;
        c->rc_buffer_size = static_cast<int>(c->bit_rate);
        av_opt_set(c->priv_data, "tune", "zerolatency", 0);
        av_opt_set(c->priv_data, "forced-idr", "1", 0);
        if (t.u32EncType == VX_ENC_H264) {
            av_opt_set(c->priv_data, "profile",
                       (t.l32Profile & VX_ENC_PROFILE_HIGH)   ? "high"
                       : (t.l32Profile & VX_ENC_PROFILE_MAIN) ? "main"
                                                              : "baseline",
                       0);
            c->keyint_min = c->gop_size;
            av_opt_set(c->priv_data, "x264-params", "scenecut=0", 0);
        } else {
            // The temporary string lives until the call ends, and av_opt_set keeps its own copy.
            av_opt_set(c->priv_data, "x265-params",
                       ("log-level=error:scenecut=0:min-keyint=" + std::to_string(c->gop_size)).c_str(), 0);
        }
    }
    if (avcodec_open2(c, pCodec, nullptr) < 0) {
        Close(p);
        return static_cast<int>(VX_ERR_UNSUPPORTED);
    }
    // The frame gets a format and size but no buffers; Process lends it the caller's planes.
    p->pFrame->format = c->pix_fmt;
    p->pFrame->width = c->width;
    p->pFrame->height = c->height;
    p->tParam = t;
    p->nPts = 0;
    return 0;
}
}  // namespace

VX_API int VideoUnitEncoderOpen(void **ppHandle, TVxEncParam *ptParam, void *)
{
    if (ppHandle == nullptr || ptParam == nullptr) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    *ppHandle = nullptr;
    TVxEncoder *p = new TVxEncoder;
    int n = Open(p, *ptParam);
    if (n != 0) {
        delete p;
        return n;
    }
    *ppHandle = p;
    return 0;
}

// New parameters: the encoder starts again with them, on the same handle.
VX_API int VideoUnitEncoderSetParam(void *hHandle, TVxEncParam *ptParam)
{
    TVxEncoder *p = static_cast<TVxEncoder *>(hHandle);
    if (p == nullptr || ptParam == nullptr) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    const TVxEncParam tOld = p->tParam;
    Close(p);
    int n = Open(p, *ptParam);
    // When the former parameters come back, the first error is still returned. The encoder has
    // been rebuilt even then, so its picture counter is at 0.
    if (n != 0 && Open(p, tOld) != 0) {
        return static_cast<int>(VX_ERR_NO_MEMORY);
    }
    return n;
}

VX_API int VideoUnitEncoderProcess(void *hHandle, TVxEncInput *ptIn, TVxEncOutput *ptOut)
{
    TVxEncoder *p = static_cast<TVxEncoder *>(hHandle);
    if (p == nullptr || ptIn == nullptr || ptOut == nullptr || ptIn->pu8YUV == nullptr ||
        ptOut->pu8Bitstream == nullptr) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    const TVxEncParam &t = p->tParam;
    // The length field carries the buffer's room in and the packet's size out, so it is read
    // before being cleared. A room of 0 selects a default size, which the buffer must then hold.
    uint64_t qwCap = ptOut->u32Len;
    if (qwCap == 0) {
        qwCap = t.u32EncType == VX_ENC_JPEG ? static_cast<uint64_t>(t.l32Width) * t.l32Height * 2 : VX_ENC_OUT_DEFAULT;
    }
    ptOut->u32Len = 0;
    ptOut->l32FrameType = VX_ENC_FRAME_SKIP;
    const int nYStride = t.l32InYStride > 0 ? t.l32InYStride : t.l32Width;
    const int nUVStride = t.l32InUVStride > 0 ? t.l32InUVStride : t.l32Width / 2;
    AVFrame *f = p->pFrame;
    f->data[0] = ptIn->pu8YUV;
    // The planes follow one another in one buffer. For a packed 1920 x 1080 picture U starts at
    // 2073600 and V at 2592000.
    f->data[1] = f->data[0] + static_cast<size_t>(nYStride) * t.l32Height;
    f->data[2] = f->data[1] + static_cast<size_t>(nUVStride) * (t.l32Height / 2);
    f->linesize[0] = nYStride;
    f->linesize[1] = nUVStride;
    f->linesize[2] = nUVStride;
    f->pts = p->nPts++;
    // The frame is reused, so the type is set on each call; otherwise one forced key picture would
    // force the following ones too.
    f->pict_type = ptIn->l32ForceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    f->quality = p->pCtx->global_quality;
    int r = avcodec_send_frame(p->pCtx, f);
    if (r < 0) {
        return static_cast<int>(r == AVERROR(ENOMEM) ? VX_ERR_NO_MEMORY : VX_ERR_BITSTREAM);
    }
    r = avcodec_receive_packet(p->pCtx, p->pPkt);
    if (r == AVERROR(EAGAIN)) {
        return 0;  // nothing out for this picture
    }
    if (r < 0) {
        return static_cast<int>(VX_ERR_BITSTREAM);
    }
    int nResult = 0;
    // The encoder has already moved past this picture, so calling again with more room encodes a
    // new picture instead of returning this packet.
    if (static_cast<uint64_t>(p->pPkt->size) > qwCap) {
        nResult = static_cast<int>(VX_ERR_OUTPUT_FULL);  // refused rather than overrun
    } else {
        memcpy(ptOut->pu8Bitstream, p->pPkt->data, static_cast<size_t>(p->pPkt->size));
        ptOut->u32Len = static_cast<uint32_t>(p->pPkt->size);
        ptOut->l32FrameType = (p->pPkt->flags & AV_PKT_FLAG_KEY) ? VX_ENC_FRAME_KEY : VX_ENC_FRAME_P;
    }
    av_packet_unref(p->pPkt);
    return nResult;
}

// Words only the output-full error itself and leaves other codes, or an unusable text buffer, to
// the decoder's table.
VX_API int VideoUnitEncoderAnalyzeErrorCode(void *hHandle, int nError, int nTextCap, char *szText)
{
    if (static_cast<uint32_t>(nError) == VX_ERR_OUTPUT_FULL && szText != nullptr && nTextCap > 0) {
        snprintf(szText, static_cast<size_t>(nTextCap), "0x%08x %s", static_cast<unsigned>(nError),
                 "encoded frame larger than the output room");
        return 0;
    }
    return VideoUnitDecoderAnalyzeErrorCode(hHandle, nError, nTextCap, szText);
}

VX_API int VideoUnitEncoderClose(void *hHandle)
{
    TVxEncoder *p = static_cast<TVxEncoder *>(hHandle);
    if (p == nullptr) {
        return static_cast<int>(VX_ERR_BAD_ARGUMENT);
    }
    Close(p);
    delete p;
    return 0;
}
