// The encoder's entry points: constant bit rate at TargetKbps, a fixed GOP,
// an I FrameType from the caller starting a new IDR picture.
#include "mfxencode.h"

#include <string.h>

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace {
// Encodes NV12 surfaces to H.264 or HEVC with x264 or x265 through libavcodec. Init translates the
// runtime's parameters into codec options; each Run converts one surface to planar form, sends it,
// queues the finished packets and appends at most one to the caller's bitstream. Output can lag
// behind input, so MFX_ERR_MORE_DATA is a normal answer, and a null surface drains what is left.
// Caller timestamps wait in a map keyed by picture number until the matching packet leaves. The
// HEVC size extension, looked up here by its id, takes precedence over the crop.
const mfxExtHEVCParam *HevcParam(const mfxVideoParam &t)
{
    for (mfxU16 i = 0; t.ExtParam != nullptr && i < t.NumExtParam; ++i) {
        if (t.ExtParam[i] != nullptr && t.ExtParam[i]->BufferId == MFX_EXTBUFF_HEVC_PARAM) {
            return reinterpret_cast<const mfxExtHEVCParam *>(t.ExtParam[i]);
        }
    }
    return nullptr;
}

// The picture size the stream's headers carry: the crop, or the HEVC
// extension's luma size.
void StreamSize(const mfxVideoParam &t, int &w, int &h)
{
    const mfxFrameInfo &i = t.mfx.FrameInfo;
    // A surface of 1920x1088 with a crop of 1920x1080 gives a 1080-line stream; a zero crop falls
    // back to the surface size.
    w = i.CropW != 0 ? i.CropW : i.Width;
    h = i.CropH != 0 ? i.CropH : i.Height;
    const mfxExtHEVCParam *p = t.mfx.CodecId == MFX_CODEC_HEVC ? HevcParam(t) : nullptr;
    if (p != nullptr && p->PicWidthInLumaSamples != 0 && p->PicHeightInLumaSamples != 0) {
        w = p->PicWidthInLumaSamples;
        h = p->PicHeightInLumaSamples;
    }
}

// Usages 1 and 2 select the slowest of the three presets, 6 and above the fastest. 0, meaning
// unset, falls into the middle group with 3 to 5.
const char *Preset(mfxU16 nUsage)
{
    if (nUsage != 0 && nUsage <= 2) {
        return "medium";
    }
    return nUsage >= 6 ? "veryfast" : "faster";
}

const char *AvcProfile(mfxU16 n)
{
    switch (n) {
    case 66:
        return "baseline";
    case 77:
        return "main";
    case 100:
        return "high";
    default:
        // Null leaves the profile option untouched, so the encoder chooses.
        return nullptr;
    }
}

mfxU16 FrameTypeOf(const AVPacket *p)
{
    // Key packets are reported as IDR, in line with the closed GOPs and forced IDR pictures that
    // Init asks for.
    if (p->flags & AV_PKT_FLAG_KEY) {
        return MFX_FRAMETYPE_I | MFX_FRAMETYPE_REF | MFX_FRAMETYPE_IDR;
    }
    size_t n = 0;
    const uint8_t *pStats = av_packet_get_side_data(p, AV_PKT_DATA_QUALITY_STATS, &n);
    // The side data holds a 32-bit quality value followed by the picture type, hence index 4 and
    // the minimum of 5 bytes. A packet without it is reported as P.
    const int nType = pStats != nullptr && n >= 5 ? static_cast<int>(pStats[4]) : static_cast<int>(AV_PICTURE_TYPE_P);
    switch (nType) {
    case AV_PICTURE_TYPE_I:
        return MFX_FRAMETYPE_I | MFX_FRAMETYPE_REF;
    case AV_PICTURE_TYPE_B:
        return MFX_FRAMETYPE_B;
    default:
        return MFX_FRAMETYPE_P | MFX_FRAMETYPE_REF;
    }
}
}  // namespace

// Packets never delivered are still owned by the queue and are freed with it.
CMfxEncoder::~CMfxEncoder()
{
    for (AVPacket *p : m_qOut) {
        av_packet_free(&p);
    }
    av_frame_free(&m_pFrame);
    avcodec_free_context(&m_pCtx);
}

// The options have to be in place before avcodec_open2, which reads them once. The parameters are
// stored only after it succeeds.
mfxStatus CMfxEncoder::Init(mfxSession, const mfxVideoParam &t)
{
    const bool bHevc = t.mfx.CodecId == MFX_CODEC_HEVC;
    if (!bHevc && t.mfx.CodecId != MFX_CODEC_AVC) {
        return MFX_ERR_UNSUPPORTED;
    }
    const mfxFrameInfo &i = t.mfx.FrameInfo;
    if (i.FourCC != MFX_FOURCC_NV12 || i.Width == 0 || i.Height == 0 || i.FrameRateExtN == 0 ||
        i.FrameRateExtD == 0) {
        return MFX_ERR_INVALID_VIDEO_PARAM;
    }
    int w = 0;
    int h = 0;
    StreamSize(t, w, h);
    const AVCodec *pCodec = avcodec_find_encoder_by_name(bHevc ? "libx265" : "libx264");
    m_pCtx = pCodec != nullptr ? avcodec_alloc_context3(pCodec) : nullptr;
    m_pFrame = av_frame_alloc();
    if (m_pCtx == nullptr || m_pFrame == nullptr) {
        return pCodec == nullptr ? MFX_ERR_UNSUPPORTED : MFX_ERR_MEMORY_ALLOC;
    }
    m_pCtx->width = w;
    m_pCtx->height = h;
    m_pCtx->pix_fmt = AV_PIX_FMT_YUV420P;
    // The time base is the inverse of the frame rate, so one tick is one picture and pts can
    // simply count. At 30000/1001 a tick lasts 1001/30000 of a second.
    m_pCtx->time_base = AVRational{static_cast<int>(i.FrameRateExtD), static_cast<int>(i.FrameRateExtN)};
    m_pCtx->framerate = AVRational{static_cast<int>(i.FrameRateExtN), static_cast<int>(i.FrameRateExtD)};
    m_pCtx->gop_size = t.mfx.GopPicSize != 0 ? t.mfx.GopPicSize : 250;
    m_pCtx->keyint_min = m_pCtx->gop_size;
    // GopRefDist is the distance between reference pictures: 3 allows two B pictures in between,
    // while 0 and 1 allow none.
    m_pCtx->max_b_frames = t.mfx.GopRefDist > 1 ? t.mfx.GopRefDist - 1 : 0;
    m_pCtx->thread_count = 2;
    const int64_t nMul = t.mfx.BRCParamMultiplier != 0 ? t.mfx.BRCParamMultiplier : 1;
    const bool bCbr = t.mfx.RateControlMethod == MFX_RATECONTROL_CBR;
    if (t.mfx.TargetKbps != 0) {
        m_pCtx->bit_rate = t.mfx.TargetKbps * 1000 * nMul;
        if (bCbr) {
            // Equal upper and lower limits make the rate constant. TargetKbps 4000 gives 4,000,000
            // bit/s and, without a BufferSizeInKB, a buffer of 2,000,000 bits. A given size counts
            // in units of 1000 bytes, so 500 becomes 4,000,000 bits.
            m_pCtx->rc_max_rate = m_pCtx->bit_rate;
            m_pCtx->rc_min_rate = m_pCtx->bit_rate;
            // Half a second of buffer keeps short streams near the rate.
            m_pCtx->rc_buffer_size = static_cast<int>(
                t.mfx.BufferSizeInKB != 0 ? t.mfx.BufferSizeInKB * 8000 * nMul : m_pCtx->bit_rate / 2);
        }
    }
    av_opt_set(m_pCtx->priv_data, "preset", Preset(t.mfx.TargetUsage), 0);
    av_opt_set_int(m_pCtx->priv_data, "forced-idr", 1, 0);
    if (m_pCtx->max_b_frames == 0) {
        // Without B pictures nothing has to be reordered, so lookahead is dropped as well and
        // packets come out with as little delay as possible.
        av_opt_set(m_pCtx->priv_data, "tune", "zerolatency", 0);
    }
    if (bHevc) {
        std::string s = "log-level=error:scenecut=0:open-gop=0:pools=2:frame-threads=1";
        if (bCbr && t.mfx.TargetKbps != 0) {
            s += ":strict-cbr=1";
        }
        av_opt_set(m_pCtx->priv_data, "x265-params", s.c_str(), 0);
    } else {
        if (const char *sz = AvcProfile(t.mfx.CodecProfile)) {
            av_opt_set(m_pCtx->priv_data, "profile", sz, 0);
        }
        if (t.mfx.CodecLevel != 0) {
            m_pCtx->level = t.mfx.CodecLevel;
        }
        av_opt_set(m_pCtx->priv_data, "x264-params", bCbr ? "scenecut=0:nal-hrd=cbr" : "scenecut=0", 0);
    }
    if (avcodec_open2(m_pCtx, pCodec, nullptr) < 0) {
        return MFX_ERR_INVALID_VIDEO_PARAM;
    }
    m_tPar = t;
    return MFX_ERR_NONE;
}

// Feeds one picture, or the end of the stream for a null surface, and moves the finished packets
// into the queue. Several packets may appear at once, above all while draining, and Run hands them
// out over later calls.
mfxStatus CMfxEncoder::Encode(mfxSession s, const mfxEncodeCtrl *pCtrl, mfxFrameSurface1 *pSurface)
{
    int nRet = 0;
    if (pSurface == nullptr) {
        // The end is signalled only once, because libavcodec answers a second signal with an
        // error. Later drain calls just empty the queue.
        if (m_bDrained) {
            return MFX_ERR_NONE;
        }
        m_bDrained = true;
        nRet = avcodec_send_frame(m_pCtx, nullptr);
    } else {
        TMfxPicture t;
        if (!MfxReadSurface(s, pSurface, t)) {
            return MFX_ERR_LOCK_MEMORY;
        }
        // The codec may still hold the previous picture's buffer as a reference, so each picture
        // gets a new one.
        av_frame_unref(m_pFrame);
        m_pFrame->format = AV_PIX_FMT_YUV420P;
        m_pFrame->width = m_pCtx->width;
        m_pFrame->height = m_pCtx->height;
        if (av_frame_get_buffer(m_pFrame, 0) < 0) {
            return MFX_ERR_MEMORY_ALLOC;
        }
        const int w = t.nWidth < m_pCtx->width ? t.nWidth : m_pCtx->width;
        const int h = t.nHeight < m_pCtx->height ? t.nHeight : m_pCtx->height;
        for (int y = 0; y < h; ++y) {
            memcpy(m_pFrame->data[0] + static_cast<ptrdiff_t>(y) * m_pFrame->linesize[0],
                   t.pY.get() + static_cast<size_t>(y) * t.nWidth, w);
        }
        for (int y = 0; y < h / 2; ++y) {
            uint8_t *pU = m_pFrame->data[1] + static_cast<ptrdiff_t>(y) * m_pFrame->linesize[1];
            uint8_t *pV = m_pFrame->data[2] + static_cast<ptrdiff_t>(y) * m_pFrame->linesize[2];
            const uint8_t *pUV = t.pUV.get() + static_cast<size_t>(y) * t.nWidth;
            // Splits the interleaved chroma row: bytes 0, 2, 4 go to U and bytes 1, 3, 5 to V.
            for (int x = 0; x < w / 2; ++x) {
                pU[x] = pUV[2 * x];
                pV[x] = pUV[2 * x + 1];
            }
        }
        m_pFrame->pts = m_nFrame++;
        m_pFrame->pict_type =
            pCtrl != nullptr && (pCtrl->FrameType & MFX_FRAMETYPE_I) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        // The caller's stamps may have any spacing and B pictures leave in a different order, so
        // the stamp is filed under the picture number and fetched when the packet carries that
        // number.
        m_mapStamp[m_pFrame->pts] = pSurface->Data.TimeStamp;
        m_bDrained = false;
        nRet = avcodec_send_frame(m_pCtx, m_pFrame);
    }
    if (nRet < 0) {
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    }
    for (;;) {
        AVPacket *p = av_packet_alloc();
        if (p == nullptr) {
            return MFX_ERR_MEMORY_ALLOC;
        }
        if (avcodec_receive_packet(m_pCtx, p) < 0) {
            av_packet_free(&p);
            return MFX_ERR_NONE;
        }
        m_qOut.push_back(p);
    }
}

mfxStatus CMfxEncoder::Run(mfxSession s, const mfxEncodeCtrl *pCtrl, mfxFrameSurface1 *pSurface,
                           mfxBitstream *pBits, mfxSyncPoint *pSync)
{
    if (pBits == nullptr || pSync == nullptr || pBits->Data == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    // A call again with the surface of a picture that did not fit only
    // delivers that picture.
    if (pSurface == nullptr || pSurface != m_pRetry) {
        // While draining, the surface is null and Encode is entered again even after a packet did
        // not fit. That is harmless, since m_bDrained makes it return at once.
        const mfxStatus n = Encode(s, pCtrl, pSurface);
        if (n != MFX_ERR_NONE) {
            return n;
        }
    }
    m_pRetry = nullptr;
    if (m_qOut.empty()) {
        return MFX_ERR_MORE_DATA;
    }
    AVPacket *p = m_qOut.front();
    // The sum is formed in 64 bits so that the 32-bit fields cannot wrap. With 1000 bytes already
    // present, a 4500-byte packet and MaxLength 5000, 5500 exceeds the limit; the packet stays at
    // the head of the queue and nothing is written.
    const uint64_t nEnd = static_cast<uint64_t>(pBits->DataOffset) + pBits->DataLength;
    if (nEnd + static_cast<uint64_t>(p->size) > pBits->MaxLength) {
        m_pRetry = pSurface;
        return MFX_ERR_NOT_ENOUGH_BUFFER;
    }
    m_qOut.pop_front();
    memcpy(pBits->Data + nEnd, p->data, static_cast<size_t>(p->size));
    pBits->DataLength += static_cast<mfxU32>(p->size);
    pBits->FrameType = FrameTypeOf(p);
    pBits->PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    auto it = m_mapStamp.find(p->pts);
    if (it != m_mapStamp.end()) {
        pBits->TimeStamp = it->second;
        m_mapStamp.erase(it);
    }
    pBits->DecodeTimeStamp = p->dts;
    ++m_tStat.NumFrame;
    m_tStat.NumBit += static_cast<mfxU64>(p->size) * 8;
    // Stamps are erased on delivery, so the map's size is the number of pictures taken in but not
    // yet handed out, including those in the queue.
    m_tStat.NumCachedFrame = static_cast<mfxU32>(m_mapStamp.size());
    av_packet_free(&p);
    *pSync = MfxNewSync(s, nullptr, MFX_STAGE_ENCODE);
    return MFX_ERR_NONE;
}

MFX_EXPORT mfxStatus MFXLoadVideoENCODE_Query(mfxSession s, mfxVideoParam *pIn, mfxVideoParam *pOut)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pOut == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    if (pIn == nullptr) {
        return MFX_ERR_NONE;
    }
    // The copy comes before the codec check, so pOut is filled in even when the answer is
    // unsupported.
    MfxCopyParam(pOut, *pIn);
    return pIn->mfx.CodecId == MFX_CODEC_AVC || pIn->mfx.CodecId == MFX_CODEC_HEVC ? MFX_ERR_NONE
                                                                                    : MFX_ERR_UNSUPPORTED;
}

MFX_EXPORT mfxStatus MFXLoadVideoENCODE_QueryIOSurf(mfxSession s, mfxVideoParam *pPar, mfxFrameAllocRequest *pReq)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pPar == nullptr || pReq == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    memset(pReq, 0, sizeof(*pReq));
    pReq->Info = pPar->mfx.FrameInfo;
    const mfxU16 nAsync = pPar->AsyncDepth != 0 ? pPar->AsyncDepth : 1;
    // B pictures make the encoder hold surfaces back, so their distance is added. AsyncDepth 4
    // with GopRefDist 3 gives a minimum of 7 and a suggestion of 8; without B pictures it is 4 and
    // 5.
    pReq->NumFrameMin = static_cast<mfxU16>(nAsync + (pPar->mfx.GopRefDist > 1 ? pPar->mfx.GopRefDist : 0));
    pReq->NumFrameSuggested = static_cast<mfxU16>(pReq->NumFrameMin + 1);
    pReq->Type = MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_FROM_ENCODE |
                 (pPar->IOPattern & MFX_IOPATTERN_IN_VIDEO_MEMORY ? MFX_MEMTYPE_VIDEO_MEMORY_ENCODER_TARGET
                                                                  : MFX_MEMTYPE_SYSTEM_MEMORY);
    return MFX_ERR_NONE;
}

MFX_EXPORT mfxStatus MFXLoadVideoENCODE_Init(mfxSession s, mfxVideoParam *pPar)
{
    // The session is tested first, so a call with a null session does not use up a scripted fault.
    if (s != nullptr && MfxFaultDue(RDX_MFX_FAULT_ENCODE_INIT)) {
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    }
    return MfxOpenStage(s, &TRdxMfxSession::pEnc, MFX_STAGE_ENCODE, pPar, false);
}

MFX_EXPORT mfxStatus MFXLoadVideoENCODE_Reset(mfxSession s, mfxVideoParam *pPar)
{
    // Takes the same path as Init; only the last argument differs, marking a restart.
    return MfxOpenStage(s, &TRdxMfxSession::pEnc, MFX_STAGE_ENCODE, pPar, true);
}

MFX_EXPORT mfxStatus MFXLoadVideoENCODE_Close(mfxSession s)
{
    return MfxCloseStage(s, &TRdxMfxSession::pEnc, MFX_STAGE_ENCODE);
}

MFX_EXPORT mfxStatus MFXLoadVideoENCODE_GetVideoParam(mfxSession s, mfxVideoParam *pPar)
{
    const mfxStatus n = MfxStageParam(s, &TRdxMfxSession::pEnc, pPar);
    if (n == MFX_ERR_NONE) {
        // The largest picture the caller's bitstream must take.
        const mfxFrameInfo &i = pPar->mfx.FrameInfo;
        // Uses the size of an uncompressed 4:2:0 picture: 1920x1088 gives 3,133,440 bytes, so 3134
        // after rounding up. The added 1 also keeps tiny pictures from giving 0. The field has 16
        // bits, so larger results stop at 65535. This replaces the buffer size the caller
        // configured.
        const int64_t nKb = static_cast<int64_t>(i.Width) * i.Height * 3 / 2 / 1000 + 1;
        pPar->mfx.BufferSizeInKB = static_cast<mfxU16>(nKb > 0xffff ? 0xffff : nKb);
    }
    return n;
}

MFX_EXPORT mfxStatus MFXLoadVideoENCODE_GetEncodeStat(mfxSession s, mfxEncodeStat *pStat)
{
    return MfxWithStage(s, &TRdxMfxSession::pEnc, false, [pStat](CMfxEncoder &t) {
        if (pStat == nullptr) {
            // The casts give both returns the same type, which the lambda's deduced return type
            // requires.
            return static_cast<mfxStatus>(MFX_ERR_NULL_PTR);
        }
        *pStat = t.Stat();
        return static_cast<mfxStatus>(MFX_ERR_NONE);
    });
}

MFX_EXPORT mfxStatus MFXLoadVideoENCODE_EncodeFrameAsync(mfxSession s, mfxEncodeCtrl *pCtrl,
                                                         mfxFrameSurface1 *pSurface, mfxBitstream *pBits,
                                                         mfxSyncPoint *pSync)
{
    return MfxWithStage(s, &TRdxMfxSession::pEnc, true,
                        [&](CMfxEncoder &t) { return t.Run(s, pCtrl, pSurface, pBits, pSync); });
}
