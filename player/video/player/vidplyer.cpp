/*
 * Shows one play slot's decoded pictures: a frame is checked, offered to the fisheye step and then
 * handed to the renderers of regions 0 to 5. Each region pairs a settings record with a renderer
 * built on that record, and ResetShowSur decides whether the old renderer stays or a new one takes
 * its place. Create claims the slot first, Open builds the main window's renderer, InputFrame
 * feeds it, and Render draws queued pictures when the main renderer is a GL one. A renderer that
 * fails for good goes through ReplaceFailed. The draw mode and the renderer factory are
 * process-wide atomics shared by the players.
 */
#include "video/player/vidplyer.h"

#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <new>

#include "rdxlog.h"
#include "video/player/vpplayerlog.h"
#include "video/render/d3dshowrect.h"
#include "video/render/ddrawshowrect.h"
#include "video/render/drawdibshowrect.h"

namespace {

// Set by the module while no slot is in use, read under the players' locks.
std::atomic<int> g_nDrawModeAll{VX_RENDER_D3D};

CShowRect *MakeRealRenderer(int nKind, TVPRegionParam *pRegion)
{
    switch (nKind) {
    case VX_RENDER_DDRAW:
        return new (std::nothrow) CDDrawShowRect(pRegion);
    case VX_RENDER_DRAWDIB:
        return new (std::nothrow) CDrawDibShowRect(pRegion);
    default:
        return new (std::nothrow) CD3DShowRect(pRegion);
    }
}

std::atomic<PFVPMakeRenderer> g_pfMake{MakeRealRenderer};

// Codes that say the window or device cannot be used now: the same renderer
// gets the next frame instead of being replaced.
}  // namespace

// Has external linkage because the fisheye views in vpfisheye.cpp apply the same test to their
// renderers.
bool IsPassingRenderFault(int nRet)
{
    return nRet == VX_SR_NO_VIDEO_MEMORY || nRet == VX_SR_EMPTY_RECT || nRet == VX_SR_OSD_EMPTY ||
           nRet == VX_SR_OSD_NO_DC || nRet == VX_SR_NO_CLIENT_RECT || nRet == VX_SR_RING_FULL;
}

namespace {

// Kind, type and format must all pass. InputFrame asks this before it stores the size or time
// stamps, so a refused frame raises the input counter and changes nothing else.
bool IsAcceptedFrame(const __tVXFrameInfo *pFrame)
{
    const bool bKind = pFrame->dwDataKind == RDX_DATA_PICTURE || pFrame->dwDataKind == RDX_DATA_SURFACE;
    const bool bType = pFrame->dwFrameType <= 2;
    const uint32_t f = pFrame->dwPicFormat;
    const bool bFormat = f == RDX_PIC_RGB24 || f == RDX_PIC_RGB32 || f == RDX_PIC_YUY2 || f == RDX_PIC_NV12 ||
                         f == RDX_PIC_I420;
    return bKind && bType && bFormat;
}

}  // namespace

// Despite the name, the result is milliseconds since the start of the current minute: 12 s and
// 345678 us give 12345. It wraps every minute, so it suits log lines and not long intervals.
int VPMicroSec()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tmLocal;
    const time_t t = tv.tv_sec;
    localtime_r(&t, &tmLocal);
    return (tmLocal.tm_sec % 100) * 1000 + static_cast<int>(tv.tv_usec / 1000);
}

CVidPlyer::CVidPlyer()
    : m_aRegion(), m_nNumber(-1), m_nWidth(0), m_nHeight(0), m_nPlayedFrames(0), m_nInputFrames(0),
      m_nFrameRate(0), m_qwFirstTime(0), m_qwLastTime(0), m_bHaveFirst(false), m_apRender(), m_hFec(nullptr),
      m_nFecHandle(-1), m_nFecOwner(-1), m_nFecSaveReq(0), m_bFecEnabled(false), m_bFecInit(false),
      m_bFecRebuild(false), m_bFecReinit(false), m_nFecMain(0), m_nFecPresetView(-1), m_nFecWidth(0),
      m_nFecHeight(0), m_nFecFrameRate(0), m_tFecParam(), m_tFecPtz(), m_pfFecCallBack(nullptr),
      m_pFecUser(nullptr), m_atFecView(),
      m_nOsdBmpLen(0)
{
    for (int i = 0; i < VP_REGION_MAX; ++i) {
        // ResetRegion leaves the player number alone, so the "no player" value has to be set here.
        m_aRegion[i].nPlayerNo = -1;
        ResetRegion(i);
    }
}

CVidPlyer::~CVidPlyer()
{
    // Goes first because the library's thread calls back into this object: it must have ended
    // before the renderers and members go.
    FecClear();
    for (int i = 0; i < VP_REGION_MAX; ++i) {
        DestroyRenderer(i);
    }
    m_nNumber = -1;
    // The renderers work on these records, so the OSD buffers are freed only after the renderers
    // are gone. pOsdBmp is cleared together with pOsdBuf and is not freed on its own.
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        free(m_aRegion[i].pOsdBuf);
        m_aRegion[i].pOsdBuf = m_aRegion[i].pOsdBmp = nullptr;
        m_aRegion[i].nOsdBufCap = 0;
    }
}

void CVidPlyer::SetDrawModeAll(int nMode)
{
    g_nDrawModeAll = nMode;
}

int CVidPlyer::DrawModeAll()
{
    return g_nDrawModeAll;
}

void CVidPlyer::SetRendererMaker(PFVPMakeRenderer pfMake)
{
    g_pfMake = pfMake != nullptr ? pfMake : MakeRealRenderer;
}

// The slot is tested before the index, so a bad region on a free slot gives VP_SLOT_FREE and not
// VP_BAD_REGION.
int CVidPlyer::CheckSlot(int nRegion) const
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (nRegion < 0 || nRegion >= VP_REGION_MAX) {
        return VP_BAD_REGION;
    }
    return VP_OK;
}

void CVidPlyer::ResetRegion(int nRegion)
{
    // The OSD buffer, the stored OSD record and the player number outlive a
    // reset: only the settings go back to their defaults.
    TVPRegionParam &r = m_aRegion[nRegion];
    r.pfDrawCallBack = nullptr;
    r.pDrawUser = nullptr;
    r.hWnd = 0;
    r.nResetValue = 255;
    r.nContrast = r.nBrightness = r.nSaturation = r.nHue = 64;
    r.nRotateAngle = 0;
    r.rcSrcCap = TVPRect{0, 0, 0, 0};
    r.ClrWndMode = 4;
    r.nOsdOn = 0;
    r.nOsdReset = 0;
    r.vb = 2;
    r.nDispBufCount = 1;
    r.nPreBufCount = 0;
    r.MutliRender = 0;
    r.BackBufSize = 0;
    r.Zoomsmooth = 0;
    r.FourceLiner = 0;
    r.nOsdType = 0;
}

// The pointer is cleared after the delete, so calling this for a region without a renderer does
// nothing. Callers rely on that when they clear all regions in a loop.
void CVidPlyer::DestroyRenderer(int nRegion)
{
    if (m_apRender[nRegion] != nullptr) {
        m_apRender[nRegion]->Uninit();
        delete m_apRender[nRegion];
        m_apRender[nRegion] = nullptr;
    }
}

int CVidPlyer::Create(int nNumber)
{
    if (IsCreated()) {
        return VP_SLOT_IN_USE;
    }
    // A number outside 0..63 would leave IsCreated false even after the assignment below, so it is
    // refused before anything changes.
    if (nNumber < 0 || nNumber >= VP_PLAYER_MAX) {
        return VP_SLOT_FREE;
    }
    m_nNumber = nNumber;
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        m_aRegion[i].nPlayerNo = nNumber;
    }
    return VP_OK;
}

// Gives a region a renderer of kind nKind on hWnd. With bSetRect the stored crop is replaced, a
// null prcSrc meaning an all-zero one; without it the stored crop stays and prcSrc is ignored. On
// failure the region is left with no renderer, because the old one is destroyed before the new one
// is made.
int CVidPlyer::ResetShowSur(int nRegion, int nKind, int bSetRect, TPortWnd hWnd, const TPortRect *prcSrc,
                            int nWidth, int nHeight, int bShow)
{
    TVPRegionParam &r = m_aRegion[nRegion];
    if (bSetRect) {
        r.rcSrcCap = prcSrc != nullptr ? TVPRect{prcSrc->nLeft, prcSrc->nTop, prcSrc->nRight, prcSrc->nBottom}
                                       : TVPRect{0, 0, 0, 0};
    } else {
        RdxPrintLog(RDX_LOG_INFO, kVpMod, "[%d]<%s> id:%d, RECT: %d-%d-%d-%d, hwnd: %lx", m_nNumber, "ResetShowSur",
                    nRegion, r.rcSrcCap.nLeft, r.rcSrcCap.nTop, r.rcSrcCap.nRight, r.rcSrcCap.nBottom, hWnd);
    }
    CShowRect *pOld = m_apRender[nRegion];
    // The same window and the same creation kind keep the renderer and its device; only the crop
    // ratio is set again and the vertex buffer dropped. CreateKind is compared, not CurrentKind,
    // so a renderer that has switched its way of drawing still counts as the kind it was made as.
    if (pOld != nullptr && hWnd == r.hWnd && pOld->CreateKind() == nKind) {
        RdxPrintLog(RDX_LOG_INFO, kVpMod, "[%d]<%s> id[%d] RECT: %d-%d-%d-%d, do not uninit", m_nNumber,
                    "ResetShowSur", nRegion, r.rcSrcCap.nLeft, r.rcSrcCap.nTop, r.rcSrcCap.nRight,
                    r.rcSrcCap.nBottom);
        pOld->SetSrcCapRatio(nWidth, nHeight);
        pOld->DestroyVertexBuffer();
        return VP_OK;
    }
    DestroyRenderer(nRegion);
    CShowRect *pNew = g_pfMake.load()(nKind, &r);
    if (pNew == nullptr) {
        return VP_NO_MEMORY;
    }
    const TPortRect rcCrop = {r.rcSrcCap.nLeft, r.rcSrcCap.nTop, r.rcSrcCap.nRight, r.rcSrcCap.nBottom};
    const int nRet = pNew->Init(hWnd, &rcCrop, nRegion, nWidth, nHeight, bShow);
    if (nRet != VP_OK) {
        delete pNew;
        return nRet;
    }
    // Stored only after Init succeeded, so a non-null entry in m_apRender has been initialised at
    // least once.
    m_apRender[nRegion] = pNew;
    return VP_OK;
}

int CVidPlyer::Open(TPortWnd hWnd, int nWidth, int nHeight)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    // The old renderers and counters go before the window is checked, so an Open with window 0
    // returns VP_NULL but still leaves the player without renderers.
    for (int i = 0; i < VP_REGION_MAX; ++i) {
        DestroyRenderer(i);
    }
    m_nPlayedFrames = 0;
    m_nInputFrames = 0;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bHaveFirst = false;
    m_qwFirstTime = 0;
    if (hWnd == 0) {
        return VP_NULL;
    }
    // The chosen mode first, then every kind from the fastest to the one
    // that draws anywhere.
    const int anKinds[] = {g_nDrawModeAll.load(), VX_RENDER_D3D, VX_RENDER_DDRAW, VX_RENDER_DRAWDIB};
    int nRet = VP_OK;
    for (int nKind : anKinds) {
        nRet = ResetShowSur(0, nKind, 0, hWnd, nullptr, nWidth, nHeight, 1);
        if (nRet == VP_OK) {
            return VP_OK;
        }
    }
    DestroyRenderer(0);
    return nRet;
}

int CVidPlyer::ResetRegions()
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    for (int i = 0; i < VP_REGION_MAX; ++i) {
        ResetRegion(i);
    }
    return VP_OK;
}

int CVidPlyer::UninitRenderers()
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        if (m_apRender[i] != nullptr) {
            m_apRender[i]->Uninit();
        }
    }
    return VP_OK;
}

// The order matters: the renderers are destroyed while their records are still intact, and the
// records are reset afterwards. FecForget follows FecClear, since a mere close keeps the presets.
int CVidPlyer::Delete()
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    // First, so that the library's thread has stopped before the slot changes.
    FecClear();
    FecForget();
    for (int i = 0; i < VP_REGION_MAX; ++i) {
        DestroyRenderer(i);
    }
    m_nNumber = -1;
    for (int i = 0; i < VP_REGION_MAX; ++i) {
        ResetRegion(i);
    }
    return VP_OK;
}

int CVidPlyer::SetShowRect(int nRegion, TPortWnd hWnd, const TPortRect *prcSrc, int bShow)
{
    const int nCheck = CheckSlot(nRegion);
    if (nCheck != VP_OK) {
        return nCheck;
    }
    int nKind = g_nDrawModeAll;
    if (m_apRender[nRegion] != nullptr) {
        nKind = m_apRender[nRegion]->CreateKind();
        m_apRender[nRegion]->SetShow(bShow);
    }
    // Hiding ends here: the renderer, if there is one, has been told and stays in place. That is
    // why hiding needs no window and succeeds on a region without a renderer.
    if (!bShow) {
        return VP_OK;
    }
    if (hWnd == 0) {
        return VP_NULL;
    }
    // An extra region takes region 0's vb and BackBufSize. They are copied before ResetShowSur
    // because a new renderer is built on this record.
    m_aRegion[nRegion].vb = m_aRegion[0].vb;
    m_aRegion[nRegion].BackBufSize = m_aRegion[0].BackBufSize;
    const int nRet = ResetShowSur(nRegion, nKind, 1, hWnd, prcSrc, m_nWidth, m_nHeight, bShow);
    if (nRet != VP_OK) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d]<%s> id:%d, ret: %d", m_nNumber, "SetShowRect", nRegion, nRet);
    }
    return nRet;
}

// Tries other kinds on the same window until one both initialises and accepts the very frame that
// failed, so a success means the picture is not lost. The window is copied before the old renderer
// is destroyed. If no kind accepts the frame, the result is VP_NOT_SUPPORTED.
int CVidPlyer::ReplaceFailed(int nRegion, __tVXFrameInfo *pFrame, int nFlag)
{
    const TPortWnd hWnd = m_aRegion[nRegion].hWnd;
    DestroyRenderer(nRegion);
    // GL again (a fresh context often recovers), then the kinds that need no
    // GPU: the software one before the shared-memory one.
    const int anKinds[] = {VX_RENDER_D3D, VX_RENDER_DRAWDIB, VX_RENDER_DDRAW};
    for (int nKind : anKinds) {
        if (ResetShowSur(nRegion, nKind, 0, hWnd, nullptr, pFrame->wWidth, pFrame->wHeight, 1) != VP_OK) {
            continue;
        }
        if (m_apRender[nRegion]->InputFrame(pFrame, nFlag) == VP_OK) {
            return VP_OK;
        }
        if (nKind == VX_RENDER_DDRAW) {
            m_apRender[nRegion]->Uninit();
        }
    }
    return VP_NOT_SUPPORTED;
}

int CVidPlyer::InputFrame(__tVXFrameInfo *pFrame, int nFlag)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (pFrame == nullptr) {
        return VP_NULL;
    }
    ++m_nInputFrames;
    RdxPrintLog(RDX_LOG_INFO, kVpMod, "[%d][VPlayer,InputFrame:%d] FrameID:%d,FrameLen:%d,%d*%d", m_nNumber,
                m_nInputFrames, pFrame->nFrameID, static_cast<int>(pFrame->dwDataLen), pFrame->wWidth,
                pFrame->wHeight);
    if (!IsAcceptedFrame(pFrame)) {
        return VP_BAD_VALUE;
    }
    m_nWidth = pFrame->wWidth;
    m_nHeight = pFrame->wHeight;
    if (!m_bHaveFirst) {
        m_qwFirstTime = pFrame->qwTimeStamp;
        m_bHaveFirst = true;
    }
    m_qwLastTime = pFrame->qwTimeStamp;
    m_nFrameRate = pFrame->wFrameRate;
    bool bMainOff = false;
    const bool bFec = FecInputFrame(pFrame, nFlag, &bMainOff);
    // Correction without a main view has already shown its views, so regions 0 to 5 get nothing
    // from this frame.
    if (bMainOff) {
        return VP_OK;
    }

    // Region 0 gets a renderer on demand, for instance when an earlier replacement left it without
    // one. The other regions are not made here; without a renderer they are skipped.
    if (m_apRender[0] == nullptr) {
        const int nRet = ResetShowSur(0, VX_RENDER_D3D, 0, m_aRegion[0].hWnd, nullptr, m_nWidth, m_nHeight, 1);
        if (nRet != VP_OK) {
            return nRet;
        }
    }
    const bool bDirect = pFrame->dwDataKind == RDX_DATA_SURFACE;
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        CShowRect *pRender = m_apRender[i];
        if (pRender == nullptr) {
            continue;
        }
        TVPRegionParam &r = m_aRegion[i];
        // Worked out again for each frame, as both inputs can change: a GL renderer with
        // nDispBufCount 2 gives 1, while the default count of 1 gives 0.
        r.MutliRender = pRender->CreateKind() == VX_RENDER_D3D && r.nDispBufCount >= 2 ? 1 : 0;
        // A decoder surface is only handed to the two GL kinds, so a region that currently draws
        // another way is asked to go over to GL first.
        if (bDirect && pRender->CurrentKind() != VX_RENDER_D3D && pRender->CurrentKind() != VX_RENDER_D3D_DIRECT) {
            const int nRet = ResetShowSur(i, VX_RENDER_D3D, 0, r.hWnd, nullptr, m_nWidth, m_nHeight, 1);
            if (nRet != VP_OK) {
                return nRet;
            }
            // ResetShowSur may have deleted the old renderer, so the pointer has to be read again.
            pRender = m_apRender[i];
        }
        const int nRet = pRender->InputFrame(pFrame, nFlag);
        if (nRet == VP_OK || nRet == VX_SR_NOT_SHOWN) {
            continue;
        }
        if (IsPassingRenderFault(nRet)) {
            return nRet;
        }
        // For a surface there is no other kind to fall back to, so the error goes to the caller
        // instead of to ReplaceFailed.
        if (bDirect) {
            RdxPrintLog(RDX_LOG_ERROR, kVpMod,
                        "[%d][Video Player,VidPlyer,InputFrame] DIRECT_VIDEO can not create ddraw or drawdib",
                        m_nNumber);
            return nRet;
        }
        return ReplaceFailed(i, pFrame, nFlag);
    }
    if (bFec) {
        FecShowViews(nFlag);
    }
    RdxPrintLog(RDX_LOG_INFO, kVpMod, "[%d][VPlayer,InputFrame] OUT FrameID:%d,FrameLen:%d,%d*%d, sec:%d", m_nNumber,
                pFrame->nFrameID, static_cast<int>(pFrame->dwDataLen), pFrame->wWidth, pFrame->wHeight,
                VPMicroSec());
    // Reached only when each region with a renderer took the frame or was not shown, so this
    // counter can lag behind m_nInputFrames.
    ++m_nPlayedFrames;
    return VP_OK;
}

int CVidPlyer::Render(int bWait, int nFlag)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    CShowRect *pMain = m_apRender[0];
    RdxPrintLog(RDX_LOG_INFO, kVpMod, "[%d][Video Player,VidPlyer,Render] device:%p; micro sec:%d", m_nNumber,
                static_cast<void *>(pMain), VPMicroSec());
    if (bWait == 1 && pMain != nullptr && pMain->SurfaceSum() == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVpMod, "[%d][Video Player,VidPlyer,Render:%d] no surface; micro sec:%d",
                    m_nNumber, 0, VPMicroSec());
        return VP_NO_SURFACE;
    }
    if (pMain == nullptr) {
        RdxPrintLog(RDX_LOG_DEBUG, kVpMod, "[%d][Video Player,VidPlyer,Render] no device", m_nNumber);
        return VP_OK;
    }
    // By creation kind: a GL renderer fed with decoder surfaces still draws
    // its queue on the ticks.
    if (pMain->CreateKind() != VX_RENDER_D3D) {
        RdxPrintLog(RDX_LOG_DEBUG, kVpMod, "[%d][Video Player,VidPlyer,Render] rendertype: %d, only support d3d",
                    m_nNumber, pMain->CreateKind());
        return VP_OK;
    }
    int nRet = VP_OK;
    for (int i = 0; i < VP_PICTURE_REGIONS; ++i) {
        if (m_apRender[i] != nullptr) {
            nRet = m_apRender[i]->RenderAFrame(bWait, nFlag);
        }
    }
    RdxPrintLog(RDX_LOG_INFO, kVpMod, "[%d][Video Player,VidPlyer,Render] micro sec:%d ret: %d", m_nNumber,
                VPMicroSec(), nRet);
    return nRet;
}

int CVidPlyer::ReleaseByWnd(TPortWnd hWnd)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (hWnd == 0) {
        return VP_NULL_WINDOW;
    }
    // Runs over all 15 regions, since a corrected view can be on the window as well. ReleaseIfWnd
    // answers VX_SR_OK for a renderer it has released, which is then deleted without another
    // Uninit.
    for (int i = 0; i < VP_REGION_MAX; ++i) {
        if (m_apRender[i] != nullptr && m_apRender[i]->ReleaseIfWnd(hWnd) == VX_SR_OK) {
            delete m_apRender[i];
            m_apRender[i] = nullptr;
        }
    }
    return VP_OK;
}

// Can differ from DrawModeAll, because Open and ReplaceFailed may have settled on another kind.
int CVidPlyer::GetDrawMode(int *pnMode)
{
    if (!IsCreated()) {
        return VP_SLOT_FREE;
    }
    if (pnMode == nullptr) {
        return VP_NULL;
    }
    if (m_apRender[0] == nullptr) {
        return VP_NO_RENDERER;
    }
    *pnMode = m_apRender[0]->CreateKind();
    return VP_OK;
}

CShowRect *CVidPlyer::Renderer(int nRegion) const
{
    return nRegion >= 0 && nRegion < VP_REGION_MAX ? m_apRender[nRegion] : nullptr;
}

// The pointer leads into the player itself and is also given on a free slot. It stays valid as
// long as the player exists, but the contents change with later calls.
const TVPRegionParam *CVidPlyer::Region(int nRegion) const
{
    return nRegion >= 0 && nRegion < VP_REGION_MAX ? &m_aRegion[nRegion] : nullptr;
}
