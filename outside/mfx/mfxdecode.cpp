// The decoder's entry points. The bitstream is cut into access units by
// libavcodec's parser; pictures are copied into the work surface the caller
// gives, which stays locked until the caller syncs it.
#include "mfxdecode.h"

#include <string.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {
// Turns an H.264 or HEVC byte stream into NV12 pictures, one per successful call. Input goes in
// padded pieces through libavcodec's parser, which joins them into access units; each unit is sent
// to the codec, and the decoded frames wait in a queue. Run serves that queue before it reads more
// input, so unread bytes stay in the caller's bitstream. Callers normally read the header first,
// then query surfaces, open the stage, decode until MFX_ERR_MORE_DATA, and finally pass a null
// bitstream to drain. The exported functions check their arguments or leave that to the stage
// helpers.
const size_t kPiece = 64 * 1024;

// AV_CODEC_ID_NONE is the one sign of an unsupported codec, and the callers turn it into
// MFX_ERR_UNSUPPORTED.
AVCodecID CodecOf(mfxU32 dwCodec)
{
    switch (dwCodec) {
    case MFX_CODEC_AVC:
        return AV_CODEC_ID_H264;
    case MFX_CODEC_HEVC:
        return AV_CODEC_ID_HEVC;
    default:
        return AV_CODEC_ID_NONE;
    }
}

struct TNal {
    size_t nStart; // first byte of the start code
    int nType;
};

// Scans for the 00 00 01 start code and reads the unit type from the byte behind it; the bound i +
// 3 < n makes sure that byte exists. For 00 00 00 01 67 the match is at i = 1, the extra leading
// zero moves nStart back to 0, and H.264 type 0x67 & 0x1f is 7, an SPS. HEVC keeps the type one
// bit higher, so 0x40 gives 32, a VPS.
std::vector<TNal> Nals(const uint8_t *p, size_t n, bool bHevc)
{
    std::vector<TNal> t;
    for (size_t i = 0; i + 3 < n; ++i) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            const int nType = bHevc ? (p[i + 3] >> 1) & 0x3f : p[i + 3] & 0x1f;
            t.push_back(TNal{i > 0 && p[i - 1] == 0 ? i - 1 : i, nType});
            // Together with the loop's own increment this steps past the whole start code.
            i += 2;
        }
    }
    return t;
}

// The offset of the first parameter set and of the end of the parameter sets
// (the start of the first picture's slice with enough of it for its header), or
// false when the bitstream does not hold them yet.
bool FindHeader(const uint8_t *p, size_t n, bool bHevc, size_t &nStart, size_t &nEnd)
{
    const int nFirst = bHevc ? 32 : 7; // VPS or SPS
    const int nSps = bHevc ? 33 : 7;
    const int nPps = bHevc ? 34 : 8;
    // The flags enforce an order: an SPS counts only once the first set was seen, and a PPS only
    // after an SPS. For H.264 the first set is the SPS itself, so one unit raises both of the
    // first two flags. A slice ahead of the sets is passed over, which lets a stream be joined in
    // the middle.
    bool bFirst = false;
    bool bSps = false;
    bool bPps = false;
    for (const TNal &t : Nals(p, n, bHevc)) {
        const bool bVcl = bHevc ? t.nType < 32 : (t.nType == 1 || t.nType == 5);
        if (t.nType == nFirst && !bFirst) {
            bFirst = true;
            nStart = t.nStart;
        }
        bSps = bSps || (bFirst && t.nType == nSps);
        bPps = bPps || (bSps && t.nType == nPps);
        if (bVcl && bPps) {
            nEnd = t.nStart;
            // With fewer than 64 bytes from the slice onwards the answer is false although the
            // sets are complete, and the caller is asked for more data.
            return n - t.nStart >= 64; // the slice header is in the bitstream too
        }
    }
    return false;
}

// Copies a planar 4:2:0 frame into NV12 rows exactly one picture width long. Rows are copied
// singly because libavcodec's linesize is usually wider than the picture.
void WritePicture(const AVFrame *f, TMfxPicture &t)
{
    t.Make(f->width, f->height);
    for (int i = 0; i < f->height; ++i) {
        memcpy(t.pY.get() + static_cast<size_t>(i) * f->width, f->data[0] + static_cast<ptrdiff_t>(i) * f->linesize[0],
               f->width);
    }
    const int nCw = (f->width + 1) / 2;
    for (int i = 0; i < (f->height + 1) / 2; ++i) {
        uint8_t *pDst = t.pUV.get() + static_cast<size_t>(i) * f->width;
        const uint8_t *pU = f->data[1] + static_cast<ptrdiff_t>(i) * f->linesize[1];
        const uint8_t *pV = f->data[2] + static_cast<ptrdiff_t>(i) * f->linesize[2];
        // An odd width has one more U than fits as a pair. With width 5 there are three chroma
        // columns; the last writes U at index 4 and leaves out V, which would fall into the next
        // row.
        for (int j = 0; j < nCw && 2 * j + 1 < f->width + 1; ++j) {
            pDst[2 * j] = pU[j];
            if (2 * j + 1 < f->width) {
                pDst[2 * j + 1] = pV[j];
            }
        }
    }
    // Frames without a timestamp of their own take libavcodec's estimate.
    t.nTimeStamp = f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
}
}  // namespace

// The queue owns its frames, so those never delivered are freed here. The libavcodec free
// functions accept null, so an object whose Init stopped halfway can be destroyed as well.
CMfxDecoder::~CMfxDecoder()
{
    for (AVFrame *f : m_qOut) {
        av_frame_free(&f);
    }
    av_packet_free(&m_pPkt);
    av_parser_close(m_pParser);
    avcodec_free_context(&m_pCtx);
}

mfxStatus CMfxDecoder::Init(mfxSession s, const mfxVideoParam &t)
{
    const AVCodecID eId = CodecOf(t.mfx.CodecId);
    if (eId == AV_CODEC_ID_NONE) {
        return MFX_ERR_UNSUPPORTED;
    }
    // Output to video memory needs an allocator on the session; otherwise the system memory flag
    // must be set. If both flags are given, the video memory rule applies.
    if (t.IOPattern & MFX_IOPATTERN_OUT_VIDEO_MEMORY ? !s->bAlloc
                                                     : !(t.IOPattern & MFX_IOPATTERN_OUT_SYSTEM_MEMORY)) {
        return MFX_ERR_INVALID_VIDEO_PARAM;
    }
    const AVCodec *pCodec = avcodec_find_decoder(eId);
    m_pCtx = pCodec != nullptr ? avcodec_alloc_context3(pCodec) : nullptr;
    m_pParser = av_parser_init(eId);
    m_pPkt = av_packet_alloc();
    if (m_pCtx == nullptr || m_pParser == nullptr || m_pPkt == nullptr) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    m_pCtx->thread_count = 1; // no threads outlive a session
    if (avcodec_open2(m_pCtx, pCodec, nullptr) < 0) {
        return MFX_ERR_UNSUPPORTED;
    }
    // Parameters are kept only once the codec is open; Run later copies the frame description from
    // them into each output surface.
    m_tPar = t;
    return MFX_ERR_NONE;
}

// Moves the finished frames from the codec to the queue until it has no more to give. Each
// negative answer, whether it needs input, is at its end or failed, simply ends the loop. Emptying
// the codec after each packet keeps it ready to accept the next one.
mfxStatus CMfxDecoder::Receive()
{
    for (;;) {
        AVFrame *f = av_frame_alloc();
        if (f == nullptr) {
            return MFX_ERR_MEMORY_ALLOC;
        }
        if (avcodec_receive_frame(m_pCtx, f) < 0) {
            av_frame_free(&f);
            return MFX_ERR_NONE;
        }
        m_qOut.push_back(f);
    }
}

// Sends one access unit, or the end-of-stream signal when p is null, and collects what comes out.
// The bytes are copied because the parser's output may lie in a buffer that the next parse reuses;
// av_new_packet also adds the padding the codec needs.
mfxStatus CMfxDecoder::Send(const uint8_t *p, int n, int64_t nPts)
{
    av_packet_unref(m_pPkt);
    if (p != nullptr) {
        if (av_new_packet(m_pPkt, n) < 0) {
            return MFX_ERR_MEMORY_ALLOC;
        }
        memcpy(m_pPkt->data, p, static_cast<size_t>(n));
        m_pPkt->pts = nPts;
    }
    // A damaged unit is dropped, as hardware drops it; decoding goes on.
    avcodec_send_packet(m_pCtx, p != nullptr ? m_pPkt : nullptr);
    return Receive();
}

mfxStatus CMfxDecoder::Run(mfxSession s, mfxBitstream *pBits, mfxFrameSurface1 *pWork, mfxFrameSurface1 **ppOut,
                           mfxSyncPoint *pSync)
{
    if (pWork == nullptr || ppOut == nullptr || pSync == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    // The lock test comes first, so a scripted fault is used up only by a call that would
    // otherwise have gone on.
    if (pWork->Data.Locked != 0 || MfxFaultDue(RDX_MFX_FAULT_MORE_SURFACE)) {
        return MFX_ERR_MORE_SURFACE;
    }
    for (;;) {
        if (!m_qOut.empty()) {
            AVFrame *f = m_qOut.front();
            m_qOut.pop_front();
            TMfxPicture t;
            WritePicture(f, t);
            av_frame_free(&f);
            // The surface takes the stream's frame description, but its crop comes from the
            // decoded frame itself.
            pWork->Info = m_tPar.mfx.FrameInfo;
            pWork->Info.CropW = static_cast<mfxU16>(t.nWidth);
            pWork->Info.CropH = static_cast<mfxU16>(t.nHeight);
            if (!MfxWriteSurface(s, pWork, t)) {
                return MFX_ERR_LOCK_MEMORY;
            }
            pWork->Data.FrameOrder = m_dwOrder++;
            *ppOut = pWork;
            *pSync = MfxNewSync(s, pWork, MFX_STAGE_DECODE);
            return MFX_ERR_NONE;
        }
        // A null bitstream means that no more input follows. The parser still holds the last
        // access unit, since it recognises an end only by the start of the next one, so it is
        // emptied with a zero-length call before the codec is flushed. m_bDrained makes this
        // happen once; later calls deliver queued frames and then answer MFX_ERR_MORE_DATA.
        if (pBits == nullptr) {
            if (m_bDrained) {
                return MFX_ERR_MORE_DATA;
            }
            m_bDrained = true;
            uint8_t *pOut = nullptr;
            int nOut = 0;
            av_parser_parse2(m_pParser, m_pCtx, &pOut, &nOut, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            mfxStatus n = nOut > 0 ? Send(pOut, nOut, m_pParser->pts) : MFX_ERR_NONE;
            if (n == MFX_ERR_NONE) {
                n = Send(nullptr, 0, 0);
            }
            if (n != MFX_ERR_NONE) {
                return n;
            }
            continue;
        }
        if (pBits->Data == nullptr || pBits->DataLength == 0) {
            return MFX_ERR_MORE_DATA;
        }
        m_bDrained = false;
        uint8_t *pOut = nullptr;
        int nOut = 0;
        // The caller's buffer has no padding after its data, so the parser
        // reads a padded copy, a piece at a time.
        const size_t nPiece = pBits->DataLength < kPiece ? pBits->DataLength : kPiece;
        m_aPadded.assign(pBits->Data + pBits->DataOffset, pBits->Data + pBits->DataOffset + nPiece);
        m_aPadded.resize(nPiece + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const int nUsed = av_parser_parse2(m_pParser, m_pCtx, &pOut, &nOut, m_aPadded.data(), static_cast<int>(nPiece),
                                           static_cast<int64_t>(pBits->TimeStamp), AV_NOPTS_VALUE, 0);
        if (nUsed < 0) {
            return MFX_ERR_UNDEFINED_BEHAVIOR;
        }
        // The parser may stop inside a piece when a unit is complete. Only the bytes it took are
        // consumed; the rest is copied again in the next round or the next call.
        pBits->DataOffset += static_cast<mfxU32>(nUsed);
        pBits->DataLength -= static_cast<mfxU32>(nUsed);
        if (nOut > 0) {
            const mfxStatus n = Send(pOut, nOut, m_pParser->pts);
            if (n != MFX_ERR_NONE) {
                return n;
            }
        }
    }
}

// Works with a parser and context of its own, so a decoder already open on the session is not
// disturbed.
MFX_EXPORT mfxStatus MFXLoadVideoDECODE_DecodeHeader(mfxSession s, mfxBitstream *pBits, mfxVideoParam *pPar)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pBits == nullptr || pPar == nullptr || pBits->Data == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    const AVCodecID eId = CodecOf(pPar->mfx.CodecId);
    if (eId == AV_CODEC_ID_NONE) {
        return MFX_ERR_UNSUPPORTED;
    }
    const uint8_t *p = pBits->Data + pBits->DataOffset;
    size_t nStart = 0;
    size_t nEnd = 0;
    if (!FindHeader(p, pBits->DataLength, eId == AV_CODEC_ID_HEVC, nStart, nEnd)) {
        return MFX_ERR_MORE_DATA;
    }
    const AVCodec *pCodec = avcodec_find_decoder(eId);
    AVCodecContext *pCtx = pCodec != nullptr ? avcodec_alloc_context3(pCodec) : nullptr;
    AVCodecParserContext *pParser = av_parser_init(eId);
    mfxStatus nRet = MFX_ERR_MEMORY_ALLOC;
    if (pCtx != nullptr && pParser != nullptr) {
        // Makes the parser treat the buffer as one complete picture. Without it, the parser would
        // wait for the start of the following picture before giving results.
        pParser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        uint8_t *pOut = nullptr;
        int nOut = 0;
        std::vector<uint8_t> aPadded(p + nStart, p + pBits->DataLength);
        const int nLen = static_cast<int>(aPadded.size());
        aPadded.resize(aPadded.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        av_parser_parse2(pParser, pCtx, &pOut, &nOut, aPadded.data(), nLen, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        nRet = MFX_ERR_UNSUPPORTED;
        // The size stays zero if the parser could not read the SPS, and the call then ends as
        // unsupported.
        if (pParser->coded_width > 0 && pParser->coded_height > 0) {
            mfxFrameInfo &t = pPar->mfx.FrameInfo;
            t.FourCC = MFX_FOURCC_NV12;
            t.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
            t.PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
            t.BitDepthLuma = 8;
            t.BitDepthChroma = 8;
            // The surface size derives from the coded size, whereas the crop below keeps the
            // display size.
            t.Width = MfxAlign16(pParser->coded_width);
            t.Height = MfxAlign16(pParser->coded_height);
            t.CropX = 0;
            t.CropY = 0;
            t.CropW = static_cast<mfxU16>(pParser->width);
            t.CropH = static_cast<mfxU16>(pParser->height);
            t.AspectRatioW = 1;
            t.AspectRatioH = 1;
            // The rate comes from the stream if it carries one, otherwise from the caller's
            // values, and 30/1 is used only if those are incomplete.
            if (pCtx->framerate.num > 0 && pCtx->framerate.den > 0) {
                t.FrameRateExtN = static_cast<mfxU32>(pCtx->framerate.num);
                t.FrameRateExtD = static_cast<mfxU32>(pCtx->framerate.den);
            } else if (t.FrameRateExtN == 0 || t.FrameRateExtD == 0) {
                t.FrameRateExtN = 30;
                t.FrameRateExtD = 1;
            }
            pPar->mfx.CodecProfile = static_cast<mfxU16>(pCtx->profile > 0 ? pCtx->profile : 0);
            const int nLevel = pCtx->level > 0 ? pCtx->level : 0;
            // HEVC stores thirty times the level and H.264 ten times. Level 4.1 arrives as 123 in
            // HEVC, and 123 / 3 gives the same 41 that H.264 uses.
            pPar->mfx.CodecLevel = static_cast<mfxU16>(eId == AV_CODEC_ID_HEVC ? nLevel / 3 : nLevel);
            // Only bytes ahead of the first parameter set are dropped, and only on success. The
            // sets themselves stay, as the decoder has to read them again.
            pBits->DataOffset += static_cast<mfxU32>(nStart);
            pBits->DataLength -= static_cast<mfxU32>(nStart);
            nRet = MFX_ERR_NONE;
        }
    }
    av_parser_close(pParser);
    avcodec_free_context(&pCtx);
    return nRet;
}

MFX_EXPORT mfxStatus MFXLoadVideoDECODE_Query(mfxSession s, mfxVideoParam *pIn, mfxVideoParam *pOut)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pOut == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    if (pIn == nullptr) {
        // The fields the caller may set, marked with 1.
        mfxExtBuffer **ppExt = pOut->ExtParam;
        // The extension array belongs to the caller, so its pointer and count are saved across the
        // memset.
        const mfxU16 nExt = pOut->NumExtParam;
        memset(pOut, 0, sizeof(*pOut));
        pOut->ExtParam = ppExt;
        pOut->NumExtParam = nExt;
        pOut->AsyncDepth = 1;
        pOut->IOPattern = 1;
        pOut->mfx.CodecId = 1;
        pOut->mfx.FrameInfo.FourCC = 1;
        pOut->mfx.FrameInfo.Width = 1;
        pOut->mfx.FrameInfo.Height = 1;
        return MFX_ERR_NONE;
    }
    if (CodecOf(pIn->mfx.CodecId) == AV_CODEC_ID_NONE) {
        return MFX_ERR_UNSUPPORTED;
    }
    MfxCopyParam(pOut, *pIn);
    return pIn->mfx.FrameInfo.FourCC == MFX_FOURCC_NV12 ? MFX_ERR_NONE : MFX_ERR_UNSUPPORTED;
}

MFX_EXPORT mfxStatus MFXLoadVideoDECODE_QueryIOSurf(mfxSession s, mfxVideoParam *pPar, mfxFrameAllocRequest *pReq)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pPar == nullptr || pReq == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    if (CodecOf(pPar->mfx.CodecId) == AV_CODEC_ID_NONE) {
        return MFX_ERR_UNSUPPORTED;
    }
    memset(pReq, 0, sizeof(*pReq));
    pReq->Info = pPar->mfx.FrameInfo;
    // AsyncDepth 0 counts as 1. A depth of 4 asks for at least 5 surfaces and suggests 7, because
    // surfaces stay locked until they are synced.
    const mfxU16 nAsync = pPar->AsyncDepth != 0 ? pPar->AsyncDepth : 1;
    pReq->NumFrameMin = static_cast<mfxU16>(nAsync + 1);
    pReq->NumFrameSuggested = static_cast<mfxU16>(nAsync + 3);
    pReq->Type = MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_FROM_DECODE |
                 (pPar->IOPattern & MFX_IOPATTERN_OUT_VIDEO_MEMORY ? MFX_MEMTYPE_VIDEO_MEMORY_DECODER_TARGET
                                                                   : MFX_MEMTYPE_SYSTEM_MEMORY);
    return MFX_ERR_NONE;
}

MFX_EXPORT mfxStatus MFXLoadVideoDECODE_Init(mfxSession s, mfxVideoParam *pPar)
{
    return MfxOpenStage(s, &TRdxMfxSession::pDec, MFX_STAGE_DECODE, pPar, false);
}

MFX_EXPORT mfxStatus MFXLoadVideoDECODE_DecodeFrameAsync(mfxSession s, mfxBitstream *pBits, mfxFrameSurface1 *pWork,
                                                         mfxFrameSurface1 **ppOut, mfxSyncPoint *pSync)
{
    // The lambda captures the arguments by reference, so it must run before this function returns.
    return MfxWithStage(s, &TRdxMfxSession::pDec, true,
                        [&](CMfxDecoder &t) { return t.Run(s, pBits, pWork, ppOut, pSync); });
}

MFX_EXPORT mfxStatus MFXLoadVideoDECODE_Close(mfxSession s)
{
    return MfxCloseStage(s, &TRdxMfxSession::pDec, MFX_STAGE_DECODE);
}
