// The post-processing stage's entry points.
#include "mfxvpp.h"

#include <math.h>
#include <string.h>

#include <vector>

namespace {
// An algorithm counts as asked for if its own buffer is attached or a DOUSE list names it. Null
// entries in the caller's list are passed over.
bool HasAlg(const mfxVideoParam &t, mfxU32 dwId)
{
    for (mfxU16 i = 0; i < t.NumExtParam; ++i) {
        const mfxExtBuffer *p = t.ExtParam != nullptr ? t.ExtParam[i] : nullptr;
        if (p == nullptr) {
            continue;
        }
        if (p->BufferId == dwId) {
            return true;
        }
        if (p->BufferId == MFX_EXTBUFF_VPP_DOUSE) {
            const auto *pUse = reinterpret_cast<const mfxExtVPPDoUse *>(p);
            for (mfxU32 j = 0; pUse->AlgList != nullptr && j < pUse->NumAlg; ++j) {
                if (pUse->AlgList[j] == dwId) {
                    return true;
                }
            }
        }
    }
    return false;
}

const mfxExtBuffer *Ext(const mfxVideoParam &t, mfxU32 dwId)
{
    for (mfxU16 i = 0; t.ExtParam != nullptr && i < t.NumExtParam; ++i) {
        if (t.ExtParam[i] != nullptr && t.ExtParam[i]->BufferId == dwId) {
            return t.ExtParam[i];
        }
    }
    return nullptr;
}

// Limits come before rounding, so the cast gets 0 to 255: -3 gives 0, 254.5 gives 255 and 300
// gives 255.
uint8_t Clamp(double d)
{
    return static_cast<uint8_t>(d < 0 ? 0 : d > 255 ? 255 : lround(d));
}

// 3x3 mean of the luma plane.
std::vector<uint8_t> Blur(const TMfxPicture &t)
{
    const int w = t.nWidth;
    const int h = t.nHeight;
    std::vector<uint8_t> a(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int nSum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                // Coordinates past the edge repeat the border sample, so the sum has nine terms
                // everywhere; at x = 0 the columns read are 0, 0 and 1.
                const int yy = y + dy < 0 ? 0 : y + dy >= h ? h - 1 : y + dy;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx < 0 ? 0 : x + dx >= w ? w - 1 : x + dx;
                    nSum += t.pY[static_cast<size_t>(yy) * w + xx];
                }
            }
            // Adding 4 rounds to nearest: a sum of 94 gives 98 / 9 = 10, a sum of 95 gives 99 / 9
            // = 11.
            a[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((nSum + 4) / 9);
        }
    }
    return a;
}
}  // namespace

// Works on a new object, for Reset too, as MfxOpenStage puts it in place only on success. A
// refused record thus leaves a running stage as it was.
mfxStatus CMfxVpp::Init(mfxSession, const mfxVideoParam &t)
{
    if (t.vpp.In.FourCC != MFX_FOURCC_NV12 || t.vpp.Out.FourCC != MFX_FOURCC_NV12) {
        return MFX_ERR_UNSUPPORTED;
    }
    if (t.vpp.In.Width == 0 || t.vpp.In.Height == 0 || t.vpp.Out.Width == 0 || t.vpp.Out.Height == 0) {
        return MFX_ERR_INVALID_VIDEO_PARAM;
    }
    m_tPar = t;
    // The rates are compared as cross products in 64 bits, with no rounding: 30000/1001 in and
    // 60000/1001 out give 60060000 on both sides. A change from 25 to 60 is no match.
    const mfxFrameInfo &i = t.vpp.In;
    const mfxFrameInfo &o = t.vpp.Out;
    // Doubling when asked for, or when the output rate is twice the input's.
    m_bDouble = HasAlg(t, MFX_EXTBUFF_VPP_FRAME_RATE_CONVERSION) ||
                (i.FrameRateExtN != 0 && o.FrameRateExtD != 0 &&
                 static_cast<uint64_t>(o.FrameRateExtN) * i.FrameRateExtD ==
                     2ull * i.FrameRateExtN * o.FrameRateExtD);
    if (const auto *p = reinterpret_cast<const mfxExtVPPDenoise *>(Ext(t, MFX_EXTBUFF_VPP_DENOISE))) {
        m_nDenoise = p->DenoiseFactor > 100 ? 100 : p->DenoiseFactor;
    }
    if (const auto *p = reinterpret_cast<const mfxExtVPPDetail *>(Ext(t, MFX_EXTBUFF_VPP_DETAIL))) {
        m_nDetail = p->DetailFactor > 100 ? 100 : p->DetailFactor;
    }
    if (const auto *p = reinterpret_cast<const mfxExtVPPProcAmp *>(Ext(t, MFX_EXTBUFF_VPP_PROCAMP))) {
        m_bAmp = true;
        m_dBrightness = p->Brightness;
        m_dContrast = p->Contrast;
        m_dHue = p->Hue;
        m_dSaturation = p->Saturation;
    }
    return MFX_ERR_NONE;
}

// Changes the picture in place: denoise and detail on luma first, then the colour step on that
// result. Chroma is touched by the colour step only.
void CMfxVpp::Filter(TMfxPicture &t) const
{
    const size_t nY = static_cast<size_t>(t.nWidth) * t.nHeight;
    if (m_nDenoise > 0 || m_nDetail > 0) {
        const std::vector<uint8_t> a = Blur(t);
        // The mean comes from a separate buffer, so samples already rewritten don't affect their
        // neighbours. With a sample of 100 and a mean of 80, denoise 50 alone gives 90 and detail
        // 25 alone gives 110.
        for (size_t i = 0; i < nY; ++i) {
            const double dY = t.pY[i];
            const double dMean = a[i];
            // Denoise moves a sample towards its neighbours' mean, detail away from it.
            t.pY[i] = Clamp(dY + (dMean - dY) * m_nDenoise / 100.0 + (dY - dMean) * m_nDetail / 50.0);
        }
    }
    if (!m_bAmp) {
        return;
    }
    // Contrast scales the distance from 16, video black: 116 with contrast 1.2 and brightness 5
    // gives 120 + 16 + 5 = 141.
    for (size_t i = 0; i < nY; ++i) {
        t.pY[i] = Clamp((t.pY[i] - 16.0) * m_dContrast + 16.0 + m_dBrightness);
    }
    // Hue turns the U and V pair about the neutral 128 and saturation stretches it. At 90 degrees
    // and saturation 1, U becomes 128 - v and V becomes 128 + u.
    const double dCos = cos(m_dHue * M_PI / 180.0) * m_dSaturation;
    const double dSin = sin(m_dHue * M_PI / 180.0) * m_dSaturation;
    const size_t nUV = static_cast<size_t>(t.nWidth / 2) * ((t.nHeight + 1) / 2);
    for (size_t i = 0; i < nUV; ++i) {
        // Both are read before either is written, since each result needs the two.
        const double u = t.pUV[2 * i] - 128.0;
        const double v = t.pUV[2 * i + 1] - 128.0;
        t.pUV[2 * i] = Clamp(128.0 + u * dCos - v * dSin);
        t.pUV[2 * i + 1] = Clamp(128.0 + v * dCos + u * dSin);
    }
}

// Without doubling, one input gives one output. With it, the caller passes each input twice: the
// first call writes the in-between picture and returns MFX_ERR_MORE_SURFACE, the second writes the
// input's own picture and keeps it as m_tPrev. m_bSecond tells the two calls apart.
mfxStatus CMfxVpp::Run(mfxSession s, mfxFrameSurface1 *pIn, mfxFrameSurface1 *pOut, mfxSyncPoint *pSync)
{
    if (pOut == nullptr || pSync == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    if (pIn == nullptr) {
        return MFX_ERR_MORE_DATA; // nothing is held back
    }
    if (pOut->Data.Locked != 0) {
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    }
    TMfxPicture tCur;
    if (!MfxReadSurface(s, pIn, tCur)) {
        return MFX_ERR_LOCK_MEMORY;
    }
    Filter(tCur);
    // Must precede MfxWriteSurface, which takes the target rectangle from pOut->Info.
    pOut->Info = m_tPar.vpp.Out;
    mfxStatus nRet = MFX_ERR_NONE;
    if (!m_bDouble) {
        if (!MfxWriteSurface(s, pOut, tCur)) {
            return MFX_ERR_LOCK_MEMORY;
        }
    } else if (!m_bSecond) {
        // The first picture of an input lies between it and the one before.
        TMfxPicture tMid;
        // An input with no predecessor of the same size has nothing to blend with and is shown
        // twice.
        const TMfxPicture *p = &tCur;
        if (m_bPrev && m_tPrev.nWidth == tCur.nWidth && m_tPrev.nHeight == tCur.nHeight) {
            tMid.Make(tCur.nWidth, tCur.nHeight);
            const size_t nY = static_cast<size_t>(tCur.nWidth) * tCur.nHeight;
            const size_t nUV = static_cast<size_t>(tCur.nWidth) * ((tCur.nHeight + 1) / 2);
            for (size_t i = 0; i < nY; ++i) {
                tMid.pY[i] = static_cast<uint8_t>((m_tPrev.pY[i] + tCur.pY[i] + 1) / 2);
            }
            for (size_t i = 0; i < nUV; ++i) {
                tMid.pUV[i] = static_cast<uint8_t>((m_tPrev.pUV[i] + tCur.pUV[i] + 1) / 2);
            }
            tMid.nTimeStamp = (m_tPrev.nTimeStamp + tCur.nTimeStamp) / 2;
            p = &tMid;
        }
        if (!MfxWriteSurface(s, pOut, *p)) {
            return MFX_ERR_LOCK_MEMORY;
        }
        // Set only after a successful write, so a failed call can be repeated with the same input.
        m_bSecond = true;
        nRet = MFX_ERR_MORE_SURFACE; // the same input again, for its own picture
    } else {
        if (!MfxWriteSurface(s, pOut, tCur)) {
            return MFX_ERR_LOCK_MEMORY;
        }
        m_bSecond = false;
        // Kept after filtering, so the next blend needs no second pass over it. Nothing may read
        // tCur's planes after the move.
        m_tPrev = std::move(tCur);
        m_bPrev = true;
    }
    pOut->Data.FrameOrder = pIn->Data.FrameOrder;
    *pSync = MfxNewSync(s, pOut, MFX_STAGE_VPP);
    return nRet;
}

MFX_EXPORT mfxStatus MFXLoadVideoVPP_Query(mfxSession s, mfxVideoParam *pIn, mfxVideoParam *pOut)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pOut == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    if (pIn != nullptr) {
        MfxCopyParam(pOut, *pIn);
    }
    // Checks formats only; zero sizes are left for Init to refuse. pOut is filled in even when the
    // answer is unsupported.
    return pIn == nullptr || (pIn->vpp.In.FourCC == MFX_FOURCC_NV12 && pIn->vpp.Out.FourCC == MFX_FOURCC_NV12)
               ? MFX_ERR_NONE
               : MFX_ERR_UNSUPPORTED;
}

MFX_EXPORT mfxStatus MFXLoadVideoVPP_QueryIOSurf(mfxSession s, mfxVideoParam *pPar, mfxFrameAllocRequest *pReq)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pPar == nullptr || pReq == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    // pReq must have room for two records, input then output. A depth of 4 asks for at least 4
    // surfaces and suggests 5; 0 counts as 1.
    const mfxU16 nAsync = pPar->AsyncDepth != 0 ? pPar->AsyncDepth : 1;
    for (int i = 0; i < 2; ++i) {
        mfxFrameAllocRequest &t = pReq[i];
        memset(&t, 0, sizeof(t));
        t.Info = i == 0 ? pPar->vpp.In : pPar->vpp.Out;
        t.NumFrameMin = nAsync;
        t.NumFrameSuggested = static_cast<mfxU16>(nAsync + 1);
        const bool bVideo = i == 0 ? (pPar->IOPattern & MFX_IOPATTERN_IN_VIDEO_MEMORY) != 0
                                   : (pPar->IOPattern & MFX_IOPATTERN_OUT_VIDEO_MEMORY) != 0;
        t.Type = static_cast<mfxU16>(MFX_MEMTYPE_EXTERNAL_FRAME |
                                     (i == 0 ? MFX_MEMTYPE_FROM_VPPIN : MFX_MEMTYPE_FROM_VPPOUT) |
                                     (bVideo ? MFX_MEMTYPE_VIDEO_MEMORY_PROCESSOR_TARGET : MFX_MEMTYPE_SYSTEM_MEMORY));
    }
    return MFX_ERR_NONE;
}

MFX_EXPORT mfxStatus MFXLoadVideoVPP_Init(mfxSession s, mfxVideoParam *pPar)
{
    return MfxOpenStage(s, &TRdxMfxSession::pVpp, MFX_STAGE_VPP, pPar, false);
}

MFX_EXPORT mfxStatus MFXLoadVideoVPP_Reset(mfxSession s, mfxVideoParam *pPar)
{
    // Success replaces the whole object, so the previous picture and a half-finished doubled pair
    // are dropped.
    return MfxOpenStage(s, &TRdxMfxSession::pVpp, MFX_STAGE_VPP, pPar, true);
}

MFX_EXPORT mfxStatus MFXLoadVideoVPP_Close(mfxSession s)
{
    return MfxCloseStage(s, &TRdxMfxSession::pVpp, MFX_STAGE_VPP);
}

MFX_EXPORT mfxStatus MFXLoadVideoVPP_GetVideoParam(mfxSession s, mfxVideoParam *pPar)
{
    return MfxStageParam(s, &TRdxMfxSession::pVpp, pPar);
}

MFX_EXPORT mfxStatus MFXLoadVideoVPP_RunFrameVPPAsync(mfxSession s, mfxFrameSurface1 *pIn, mfxFrameSurface1 *pOut,
                                                      void * /*pAux*/, mfxSyncPoint *pSync)
{
    // A scripted busy or lost answer comes before Run, so surfaces and doubling state are
    // untouched and the caller can repeat the call.
    return MfxWithStage(s, &TRdxMfxSession::pVpp, true, [&](CMfxVpp &t) { return t.Run(s, pIn, pOut, pSync); });
}

// The output surfaces are the caller's work surfaces; the one written comes
// back through ppOut.
MFX_EXPORT mfxStatus MFXLoadVideoVPP_RunFrameVPPAsyncEx(mfxSession s, mfxFrameSurface1 *pIn,
                                                        mfxFrameSurface1 *pWork, mfxFrameSurface1 **ppOut,
                                                        mfxSyncPoint *pSync)
{
    if (ppOut == nullptr) {
        return s == nullptr ? MFX_ERR_INVALID_HANDLE : MFX_ERR_NULL_PTR;
    }
    // MFX_ERR_MORE_SURFACE also means that pWork was written, so it is returned then too; after
    // other codes the caller gets null.
    const mfxStatus n = MFXLoadVideoVPP_RunFrameVPPAsync(s, pIn, pWork, nullptr, pSync);
    *ppOut = n == MFX_ERR_NONE || n == MFX_ERR_MORE_SURFACE ? pWork : nullptr;
    return n;
}
