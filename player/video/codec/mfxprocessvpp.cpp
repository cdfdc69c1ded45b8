/*
 * Sends decoded surfaces through the Media SDK's video processing into a pool of output surfaces
 * it owns. VppSetParam must succeed first: it builds the parameters, allocates the pool and starts
 * the stage. VppProcess then submits each input asynchronously to a free output, and
 * SyncOutputSurface waits for a submitted one to finish. The nState of each pool entry ties them
 * together, going from free to decoding on submission, then to decoded, or back to free when the
 * picture is discarded. VppClose drains, then releases the pool.
 */
#include "video/codec/mfxprocessvpp.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "ulx/ulxlog.h"

namespace {
const char kLogModule[] = "VideoDecode";
const uint32_t kSyncWaitMs = 60000;
const int kBusyReport = 1000;

template <typename T> void Header(T &t, mfxU32 dwId)
{
    memset(&t, 0, sizeof(t));
    t.Header.BufferId = dwId;
    t.Header.BufferSz = sizeof(t);
}

// Rounds up to a multiple of n, which must be a power of two: 720 stays 720 for 16 and becomes 736
// for 32.
mfxU16 Align(mfxU16 w, int n) { return static_cast<mfxU16>((w + n - 1) & ~(n - 1)); }
}  // namespace

// Each sign has its own divisor so that both ends reach the limit: 255 gives 100 by division, -256
// gives -100 by the shift.
double MfxVppBrightness(int32_t n) { return n > 0 ? n * 100 / 255 : (n * 100) >> 8; }
double MfxVppHue(int32_t n) { return n > 0 ? n * 180 / 255 : (n * 180) >> 8; }
// 1 leaves the picture as it is; positive values reach 10, the top of the range.
double MfxVppContrast(int32_t n) { return n > 0 ? 1.0 + n * 9.0 / 255.0 : (n >> 8) + 1; }

CMfxProcessVpp::CMfxProcessVpp()
    : m_nPort(-1), m_anSettings(), m_nFlags(0), m_pSession(nullptr), m_pAlloc(nullptr), m_bInVideo(1),
      m_bOutVideo(1), m_tPar(), m_tDoUse(), m_adwAlg(), m_tDenoise(), m_tFrc(), m_tStab(), m_tDetail(), m_tAmp(),
      m_apExt(), m_tResp(), m_pOut(nullptr), m_nOut(0), m_qwTimeStamp(0), m_dwOutNumber(0), m_nBusy(0)
{
}

// Closing uses the session and allocator given to VppSetParam, so both must outlive this object
// unless VppClose ran earlier.
CMfxProcessVpp::~CMfxProcessVpp() { VppClose(); }

void CMfxProcessVpp::BuildParam(const TMfxVppRecord &r)
{
    m_tPar = mfxVideoParam();
    mfxFrameInfo i = r.pDecParam != nullptr ? r.pDecParam->mfx.FrameInfo : mfxFrameInfo();
    i.FourCC = r.dwFourCC;
    i.Width = Align(r.wWidth, 16);
    i.Height = Align(r.wHeight, r.byPicStruct == MFX_PICSTRUCT_PROGRESSIVE ? 16 : 32);
    i.CropX = r.wCropX;
    i.CropY = r.wCropY;
    i.CropW = r.wCropW;
    i.CropH = r.wCropH;
    i.PicStruct = r.byPicStruct;
    i.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    // The rate is kept in thousandths, rounded to the nearest: 29.97 becomes 29970 over 1000.
    // Doubling the output numerator then asks for 59.94.
    i.FrameRateExtN = static_cast<mfxU32>(r.dFrameRate * 1000 + 0.5);
    i.FrameRateExtD = 1000;
    m_tPar.vpp.In = i;
    m_tPar.vpp.Out = i;
    if (r.nFlags & VX_MODU_FRC) {
        m_tPar.vpp.Out.FrameRateExtN *= 2;
    }
    m_tPar.AsyncDepth = r.pDecParam != nullptr ? r.pDecParam->AsyncDepth : 2;
    m_tPar.IOPattern = static_cast<mfxU16>(
        (r.bInVideo ? MFX_IOPATTERN_IN_VIDEO_MEMORY : MFX_IOPATTERN_IN_SYSTEM_MEMORY) |
        (r.bOutVideo ? MFX_IOPATTERN_OUT_VIDEO_MEMORY : MFX_IOPATTERN_OUT_SYSTEM_MEMORY));

    const int32_t *s = r.pnSettings;
    int nExt = 0;
    int nAlg = 0;
    // The list of algorithms goes in the first slot and is filled in once the blocks below have
    // counted theirs. With all five on, six slots are taken, the full size of m_apExt.
    if (r.nFlags & VX_MODU_ALL) {
        Header(m_tDoUse, MFX_EXTBUFF_VPP_DOUSE);
        m_apExt[nExt++] = &m_tDoUse.Header;
    }
    if (r.nFlags & VX_MODU_DENOISE) {
        Header(m_tDenoise, MFX_EXTBUFF_VPP_DENOISE);
        m_tDenoise.DenoiseFactor = static_cast<mfxU16>(s[0] * 100 / 255);
        m_apExt[nExt++] = &m_tDenoise.Header;
        m_adwAlg[nAlg++] = MFX_EXTBUFF_VPP_DENOISE;
    }
    if (r.nFlags & VX_MODU_FRC) {
        Header(m_tFrc, MFX_EXTBUFF_VPP_FRAME_RATE_CONVERSION);
        m_tFrc.Algorithm = MFX_FRCALGM_FRAME_INTERPOLATION;
        m_apExt[nExt++] = &m_tFrc.Header;
        m_adwAlg[nAlg++] = MFX_EXTBUFF_VPP_FRAME_RATE_CONVERSION;
    }
    if (r.nFlags & VX_MODU_STABILISE) {
        Header(m_tStab, MFX_EXTBUFF_VPP_IMAGE_STABILIZATION);
        m_tStab.Mode = static_cast<mfxU16>(s[3] & 0xFFFF);
        m_apExt[nExt++] = &m_tStab.Header;
        m_adwAlg[nAlg++] = MFX_EXTBUFF_VPP_IMAGE_STABILIZATION;
    }
    if (r.nFlags & VX_MODU_SHARPEN) {
        Header(m_tDetail, MFX_EXTBUFF_VPP_DETAIL);
        m_tDetail.DetailFactor = static_cast<mfxU16>(s[1] * 100 / 255);
        m_apExt[nExt++] = &m_tDetail.Header;
        m_adwAlg[nAlg++] = MFX_EXTBUFF_VPP_DETAIL;
    }
    if (r.nFlags & VX_MODU_ADJUST) {
        Header(m_tAmp, MFX_EXTBUFF_VPP_PROCAMP);
        // The settings are not in the order of these fields. Saturation shares the contrast scale,
        // where 85 gives 1 + 85 * 9 / 255 = 4.
        m_tAmp.Brightness = MfxVppBrightness(s[4]);
        m_tAmp.Contrast = MfxVppContrast(s[6]);
        m_tAmp.Hue = MfxVppHue(s[7]);
        m_tAmp.Saturation = MfxVppContrast(s[5]);
        m_apExt[nExt++] = &m_tAmp.Header;
        m_adwAlg[nAlg++] = MFX_EXTBUFF_VPP_PROCAMP;
    }
    m_tDoUse.NumAlg = static_cast<mfxU32>(nAlg);
    m_tDoUse.AlgList = m_adwAlg;
    // The runtime reads these through pointers into this object, which is why the buffers are
    // members and not locals of this method.
    m_tPar.ExtParam = nExt > 0 ? m_apExt : nullptr;
    m_tPar.NumExtParam = static_cast<mfxU16>(nExt);
}

// The caller gets pointers into the stage, not copies; the surface array is freed by the next
// VppClose, which a VppSetParam with changed flags or settings also runs.
void CMfxProcessVpp::HandBack(TMfxVppRecord &r)
{
    r.pOutSurfaces = m_pOut;
    r.nOutSurfaces = m_nOut;
    r.pOutResponse = &m_tResp;
}

int CMfxProcessVpp::VppSetParam(int nPort, void *pRecord)
{
    TMfxVppRecord *p = static_cast<TMfxVppRecord *>(pRecord);
    if (p == nullptr || p->pnSettings == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> value NULL", nPort, __func__);
        return -2;
    }
    if (p->pSession == nullptr || p->pAllocator == nullptr) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]<%s> session NULL", nPort, __func__);
        return -2;
    }
    if (m_pSession != nullptr) {
        // Only flags and settings are compared, so a different size or rate alone takes effect
        // after a close.
        if (p->nFlags == m_nFlags && memcmp(p->pnSettings, m_anSettings, sizeof(m_anSettings)) == 0) {
            HandBack(*p);
            return 0;
        }
        VppClose();
    }
    // Set before anything is allocated, because VppClose does nothing while the session is null.
    m_pSession = p->pSession;
    m_pAlloc = p->pAllocator;
    m_nPort = nPort;
    m_bInVideo = p->bInVideo;
    m_bOutVideo = p->bOutVideo;
    BuildParam(*p);
    int n = AllocFrames(p->nFlags);
    if (n == 0) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s> MFXVideoVPP_Init", m_nPort, __func__);
        n = MFXVideoVPP_Init(m_pSession, &m_tPar);
        if (n == MFX_WRN_PARTIAL_ACCELERATION) {
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]<%s> MFXVideoVPP_Init partial acceleration", m_nPort, __func__);
            n = 0;
        } else if (n != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> MFXVideoVPP_Init fail %d", m_nPort, __func__, n);
        }
    }
    // Remembered even on failure, so that the caller's close frees what was made.
    m_nFlags = p->nFlags;
    memcpy(m_anSettings, p->pnSettings, sizeof(m_anSettings));
    if (n != 0) {
        return n;
    }
    HandBack(*p);
    return 0;
}

int CMfxProcessVpp::AllocFrames(int nFlags)
{
    // Entry 0 describes the input side, entry 1 the output; only the output is allocated here, as
    // input frames arrive with VppProcess.
    mfxFrameAllocRequest atReq[2] = {};
    int n = MFXVideoVPP_QueryIOSurf(m_pSession, &m_tPar, atReq);
    if (n == MFX_WRN_PARTIAL_ACCELERATION) {
        UlxPrintf(1, 0, "WARNING: partial acceleration\n");
    } else if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> MFXVideoVPP_QueryIOSurf fail %d", m_nPort, __func__, n);
        return n;
    }
    if (atReq[0].NumFrameSuggested < m_tPar.AsyncDepth || atReq[1].NumFrameSuggested < m_tPar.AsyncDepth) {
        return -4;
    }
    mfxFrameAllocRequest tOut = atReq[1];
    // Rate doubling makes two pictures per input, so a suggestion of 6 becomes 12.
    const int nCount = tOut.NumFrameSuggested * ((nFlags & VX_MODU_FRC) ? 2 : 1);
    tOut.NumFrameMin = tOut.NumFrameSuggested = static_cast<mfxU16>(nCount);
    tOut.Info = m_tPar.vpp.Out;
    n = m_pAlloc->Alloc(m_pAlloc->pthis, &tOut, &m_tResp);
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> pMFXAllocator->Alloc fail %d", m_nPort, __func__, n);
        // Emptied so that VppClose does not hand a failed response to Free.
        m_tResp = mfxFrameAllocResponse();
        return n;
    }
    m_pOut = static_cast<TMfxSurfaceRec *>(calloc(m_tResp.NumFrameActual, sizeof(TMfxSurfaceRec)));
    if (m_pOut == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] vpp surface malloc fail.", m_nPort, __func__, __LINE__);
        return -4;
    }
    m_nOut = m_tResp.NumFrameActual;
    for (int i = 0; i < m_nOut; ++i) {
        m_pOut[i].tSurface.Info = m_tPar.vpp.Out;
        m_pOut[i].nState = VX_SURF_FREE;
        // Video memory is passed on by id, while system memory is locked once here and keeps its
        // plane pointers for the pool's lifetime.
        if (m_bOutVideo) {
            m_pOut[i].tSurface.Data.MemId = m_tResp.mids[i];
        } else if ((n = m_pAlloc->Lock(m_pAlloc->pthis, m_tResp.mids[i], &m_pOut[i].tSurface.Data)) != 0) {
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]<%s>[L%d] m_pMFXAllocator->Lock Error : %d", m_nPort, __func__,
                        __LINE__, n);
            return n;
        }
    }
    return 0;
}

// A surface must be free on both sides: nState tells the stage's use, Locked the runtime's. A
// decoded one is skipped until its state is set back to VX_SURF_FREE through the pool.
int CMfxProcessVpp::CurrentFreeVppSurface() const
{
    for (int i = 0; i < m_nOut; ++i) {
        if (m_pOut[i].nState == VX_SURF_FREE && m_pOut[i].tSurface.Data.Locked == 0) {
            return i;
        }
    }
    return -1;
}

int CMfxProcessVpp::CurrentOutVppSurface() const
{
    for (int i = 0; i < m_nOut; ++i) {
        if (m_pOut[i].nState == VX_SURF_DECODING) {
            return i;
        }
    }
    return -1;
}

int CMfxProcessVpp::SyncOutputSurface(int nDiscard)
{
    const int i = CurrentOutVppSurface();
    if (i < 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s>[L%d] MfxDecGetFreeSurfaceIndex Index : %d; sum: %d", m_nPort,
                    __func__, __LINE__, i, m_nOut);
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s>[L%d] MfxDecGetSysSurfaceIndex Error : %d", m_nPort, __func__,
                    __LINE__, MFX_ERR_MORE_DATA);
        return MFX_ERR_MORE_DATA;
    }
    TMfxSurfaceRec &r = m_pOut[i];
    const int n = MFXVideoCORE_SyncOperation(m_pSession, r.pSync, kSyncWaitMs);
    // An unfinished or failed wait leaves the surface in VX_SURF_DECODING, so a later call can try
    // it again.
    if (n == MFX_WRN_IN_EXECUTION) {
        return n;
    }
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] SyncOutputSurface,MFXVideoCORE_SyncOperation fail : %d ",
                    m_nPort, __func__, __LINE__, n);
        return n;
    }
    r.tHead.dwFrameID = m_dwOutNumber++;
    r.nState = nDiscard ? VX_SURF_FREE : VX_SURF_DECODED;
    r.pSync = nullptr;
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                "[%d]SyncOutputSurface,MFXVideoCORE_SyncOperation frame %d is decoded, disable: %d", m_nPort,
                r.tHead.dwFrameID, nDiscard);
    return 0;
}

int CMfxProcessVpp::VppProcess(void *pSurface, __tVXFrameInfo *, int nDiscard)
{
    TMfxSurfaceRec *pIn = static_cast<TMfxSurfaceRec *>(pSurface);
    if (m_pSession == nullptr || (pIn == nullptr && !nDiscard)) {
        return -2;
    }
    const mfxFrameInfo &i = m_tPar.vpp.In;
    // Whole frames per second give the step in 90 kHz ticks, 3600 for 25. A rate below 1 gives no
    // step, so the time stamp stands still.
    const uint32_t dwRate = i.FrameRateExtD != 0 ? i.FrameRateExtN / i.FrameRateExtD : 0;
    const uint64_t qwDuration = dwRate != 0 ? 90000 / dwRate : 0;
    if (pIn == nullptr) {
        // A drain ends with MFX_ERR_MORE_DATA once nothing is in flight; the bound stops it when a
        // wait keeps failing.
        for (int k = 0; k < 100; ++k) {
            const int n = SyncOutputSurface(1);
            if (n == MFX_ERR_MORE_DATA || n == MFX_ERR_NOT_FOUND) {
                return n;
            }
        }
        return 0;
    }
    pIn->tSurface.Data.TimeStamp = m_qwTimeStamp;
    m_qwTimeStamp += qwDuration;
    for (;;) {
        int nOut;
        while ((nOut = CurrentFreeVppSurface()) < 0) {
            RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s>[L%d] MfxDecGetFreeSurfaceIndex Index : %d; sum: %d",
                        m_nPort, __func__, __LINE__, nOut, m_nOut);
            // Without discarding, a finished surface becomes decoded and not free, so this goes on
            // until a slot opens up or nothing is in flight. In the latter case the input has not
            // been submitted.
            const int n = SyncOutputSurface(nDiscard);
            if (n == MFX_ERR_MORE_DATA || n == MFX_ERR_NOT_FOUND) {
                return n;
            }
        }
        TMfxSurfaceRec &r = m_pOut[nOut];
        r.tHead = pIn->tHead;
        r.dwSeq = pIn->dwSeq;
        r.dwEpoch = pIn->dwEpoch;
        int n;
        for (;;) {
            n = MFXVideoVPP_RunFrameVPPAsync(m_pSession, &pIn->tSurface, &r.tSurface, nullptr, &r.pSync);
            RdxPrintLog(RDX_LOG_DEBUG, kLogModule,
                        "[%d]<%s>[L%d] MFXVideoVPP_RunFrameVPPAsync mode:%d ;ret : %d surface:%p %p; %d %d %d %d %d; "
                        "%d-%d-%d-%d",
                        m_nPort, __func__, __LINE__, m_nFlags, n, static_cast<void *>(&pIn->tSurface),
                        static_cast<void *>(&r.tSurface), i.Width, i.Height, i.CropW, i.CropH, dwRate, m_anSettings[0],
                        m_anSettings[1], m_anSettings[2], m_anSettings[3]);
            if (n != MFX_WRN_DEVICE_BUSY) {
                break;
            }
            // The count runs over the object's life: each 1000th busy answer ends the call, the
            // others wait about a millisecond and retry.
            if (++m_nBusy % kBusyReport == 0) {
                RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> DEVICE_BUSY sts: %d, num: %d", m_nPort, __func__, n,
                            m_nBusy);
                return n;
            }
            usleep(1000);
        }
        if (n != 0 && n != MFX_ERR_MORE_SURFACE) {
            return n;
        }
        r.tHead.dwFrameID = m_dwOutNumber++;
        r.nState = VX_SURF_DECODING;
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VppProcess frame id %d is decoding,surface :%p", m_nPort,
                    r.tHead.dwFrameID, static_cast<void *>(&r.tSurface));
        // With rate doubling, MFX_ERR_MORE_SURFACE means the same input has another picture to
        // give, so it is submitted again with a new output and an unchanged time stamp.
        if (n != MFX_ERR_MORE_SURFACE || (m_nFlags & VX_MODU_FRC) == 0) {
            return n;
        }
    }
}

// The value is checked but not applied; the stage is closed so that the next VppSetParam builds it
// anew.
int CMfxProcessVpp::VppReSetParam(void *pValue)
{
    if (m_pSession == nullptr) {
        return 0;
    }
    if (pValue == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> value NULL", m_nPort, __func__);
        return -2;
    }
    return VppClose();
}

int CMfxProcessVpp::VppClose()
{
    if (m_pSession == nullptr) {
        return 0;
    }
    // Pending work is finished while the session and the pool still exist; the runtime's stage is
    // closed before the frames it may hold are freed.
    VppProcess(nullptr, nullptr, 1);
    MFXVideoVPP_Close(m_pSession);
    free(m_pOut);
    m_pOut = nullptr;
    m_nOut = 0;
    if (m_pAlloc != nullptr && m_tResp.mids != nullptr) {
        m_pAlloc->Free(m_pAlloc->pthis, &m_tResp);
    }
    m_tResp = mfxFrameAllocResponse();
    m_pSession = nullptr;
    m_pAlloc = nullptr;
    m_nFlags = 0;
    memset(m_anSettings, 0, sizeof(m_anSettings));
    m_qwTimeStamp = 0;
    m_dwOutNumber = 0;
    m_bInVideo = m_bOutVideo = 1;
    return 0;
}
