// The Media SDK encoder's video memory: its own device when a surface has no
// session, and each picture drawn with the OSD sub-stream by the video
// processor and copied into the encoder's surface.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "video/codec/mfxd3dalloc.h"
#include "video/codec/vxbasecodec.h"
#include "video/encode/vemodule.h"
#include "video/encode/vxenclog.h"
#include "video/encode/vxx86enc.h"

namespace {
const uint32_t kD3DSdkVersion = 32;
// Device creation flags OR-ed into one value, 0x26. The multithread bit makes Direct3D 9 serialise
// calls on the device, which matters once more than one thread uses it.
const uint32_t kSoftwareVpMultithreadFpu = 0x20 | 0x4 | 0x2;
const uint32_t kProcessorTarget = 1;

// The pointer is taken by reference, so the caller's own variable becomes null and a second call
// on it does nothing.
template <typename T>
void ReleaseAndClear(T *&p)
{
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}
}  // namespace

// Returns 0 at once when a device or manager is already held, whether made here or borrowed.
// Otherwise it builds in a fixed order: the Direct3D object, a device from it, a device manager,
// and last the tie between the two. Each step has its own result code.
int CVxX86Enc::MfxD3DDeviceInit()
{
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]MFX D3D device init", Port());
    if (m_pDevice != nullptr || m_pManager != nullptr) {
        return 0;
    }
    auto pfCreate = reinterpret_cast<PRdxDirect3DCreate9Ex>(VXVE_Direct3DCreate9Ex());
    if (pfCreate == nullptr) {
        return VX_ENC_NO_D3D;
    }
    // ReleaseOwnDevice leaves m_pD3D alone, so building a device again reuses the object made here
    // the first time.
    if (m_pD3D == nullptr && pfCreate(kD3DSdkVersion, &m_pD3D) != 0) {
        m_pD3D = nullptr;
        return VX_ENC_D3D_FAILED;
    }
    // The back buffer can stay small whatever the picture size, because nothing here draws to it:
    // pictures go to m_pProcSurf and from there to the encoder's surface.
    TRdxPresentParams t = {352, 288, RDX_FMT_X8R8G8B8, 1, 1, 0, 1, 0x11, 1};
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]BackBufferWidth/Height is [w:%d,h:%d],sys[w:%d,h:%d]", Port(), 352, 288,
                352, 288);
    RDXHRESULT hr = m_pD3D->CreateDeviceEx(0, 1, 0, kSoftwareVpMultithreadFpu, &t, nullptr, &m_pDevice);
    if (hr != 0) {
        m_pDevice = nullptr;
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>CreateDeviceEx fail: 0x%x", Port(), "MfxD3DDeviceInit",
                    unsigned(hr));
        return VX_ENC_DEVICE_FAILED;
    }
    // Set before the manager exists, so that after a failure further down ReleaseOwnDevice still
    // knows the device has to be released.
    m_bOwnDevice = true;
    hr = DXVA2_CreateDirect3DDeviceManager9(&m_dwResetToken, reinterpret_cast<void **>(&m_pManager));
    if (hr != 0) {
        m_pManager = nullptr;
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>DXVA2_CreateDirect3DDeviceManager9 fail: 0x%x", Port(),
                    "MfxD3DDeviceInit", unsigned(hr));
        return VX_ENC_NO_SERVICE;
    }
    // A new manager has no device to hand out until this call gives it one, and it accepts only
    // the token returned when it was created.
    hr = m_pManager->ResetDevice(m_pDevice, m_dwResetToken);
    if (hr != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>ResetDevice fail: 0x%x", Port(), "MfxD3DDeviceInit",
                    unsigned(hr));
        return VX_ENC_MANAGER_RESET;
    }
    return 0;
}

// Needs an open session and, for a hardware session, m_pManager already set. Failures come back as
// Media SDK statuses, not as the module's own codes.
int CVxX86Enc::MfxD3DAllocatorInit()
{
    mfxIMPL nImpl = 0;
    MFXQueryIMPL(m_pSession, &nImpl);
    // The base type drops the bits that describe how the implementation is reached, leaving
    // software or hardware. A software session does not work through the device, so it gets no
    // manager.
    if (MFX_IMPL_BASETYPE(nImpl) != MFX_IMPL_SOFTWARE) {
        const int n = MFXVideoCORE_SetHandle(m_pSession, MFX_HANDLE_D3D9_DEVICE_MANAGER, m_pManager);
        if (n != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d]  MFXVideoCORE_SetHandle Error : %d", Port(),
                        "MfxD3DAllocatorInit", __LINE__, n);
            return n;
        }
    }
    CMfxD3DAllocator *p = new (std::nothrow) CMfxD3DAllocator(TMfxD3DAllocatorParams{m_pManager});
    if (p == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d]  new D3DFrameAllocator failed", Port(),
                    "MfxD3DAllocatorInit", __LINE__);
        return MFX_ERR_MEMORY_ALLOC;
    }
    // Both members are set before the session is told, so the allocator stays reachable for
    // clean-up even if the call below fails.
    m_pOwnAlloc = p;
    m_pAlloc = p;
    const int n = MFXVideoCORE_SetFrameAllocator(m_pSession, static_cast<mfxFrameAllocator *>(p));
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d]  MFXVideoCORE_SetFrameAllocator  Error : %d", Port(),
                    "MfxD3DAllocatorInit", __LINE__, n);
    }
    return n;
}

// Surfaces and processor go before the service that created them. With all four pointers null,
// CreateVideoProcessors and SubOsdSurface build them again for the next picture that needs them,
// and the sample count falls back to the picture alone.
void CVxX86Enc::ReleaseProcessors()
{
    ReleaseAndClear(m_pOsdSurf);
    ReleaseAndClear(m_pProcSurf);
    ReleaseAndClear(m_pVp);
    ReleaseAndClear(m_pVpService);
    m_nSamples = 1;
}

// A borrowed device and manager are only forgotten, since their references belong to someone else;
// those made by MfxD3DDeviceInit are released. Either way the pointers end null, which lets
// MfxD3DDeviceInit run again.
void CVxX86Enc::ReleaseOwnDevice()
{
    if (m_bOwnDevice) {
        ReleaseAndClear(m_pManager);
        ReleaseAndClear(m_pDevice);
    }
    m_pManager = nullptr;
    m_pDevice = nullptr;
    m_bOwnDevice = false;
}

// Runs for each picture in video memory but creates only what is missing, taking size and format
// from the encoder's surface. SubOsdSurface relies on the service made here, so this has to come
// first.
int CVxX86Enc::CreateVideoProcessors(IRdxSurface9 *pEncSurface)
{
    TRdxSurfaceDesc tDesc = {};
    RDXHRESULT hr = pEncSurface->GetDesc(&tDesc);
    if (hr != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> enc surface GetDesc fail: %d", Port(), "CreateVideoProcessors",
                    hr);
        return hr;
    }
    TRdxSurfaceDesc tProc = {};
    // The intermediate surface must match the encoder's in size. If it was made for 1280x720 and a
    // 1920x1088 surface arrives, it is dropped here and made again below.
    if (m_pProcSurf != nullptr &&
        (m_pProcSurf->GetDesc(&tProc) != 0 || tProc.dwWidth != tDesc.dwWidth || tProc.dwHeight != tDesc.dwHeight)) {
        ReleaseAndClear(m_pProcSurf);
    }
    if (m_pVpService == nullptr) {
        void *pv = nullptr;
        hr = DXVA2_CreateVideoService(m_pDevice, &RDX_IID_VIDEO_PROCESSOR_SERVICE, &pv);
        if (hr != 0 || pv == nullptr) {
            // A success code with a null pointer becomes -1, so the caller's test against 0 still
            // sees a failure.
            return hr != 0 ? hr : -1;
        }
        m_pVpService = static_cast<IRdxVideoProcessorService *>(pv);
        const TRdxVideoDesc tVideo = {tDesc.dwWidth, tDesc.dwHeight, tDesc.dwFormat};
        // The 1 is the number of sub-streams the processor must handle: the OSD, laid over the
        // main picture. That is why m_nSamples never goes above 2.
        hr = m_pVpService->CreateVideoProcessor(RDX_GUID_PROGRESSIVE_DEVICE, &tVideo, tDesc.dwFormat, 1, &m_pVp);
        if (hr != 0) {
            m_pVp = nullptr;
            // The check above looks at the service alone, so it must not outlive a failed
            // processor. Dropping both makes the next picture try both again.
            ReleaseAndClear(m_pVpService);
            return hr;
        }
    }
    if (m_pProcSurf == nullptr) {
        hr = m_pVpService->CreateSurface(tDesc.dwWidth, tDesc.dwHeight, 0, tDesc.dwFormat, RDX_POOL_DEFAULT, 0,
                                         kProcessorTarget, &m_pProcSurf, nullptr);
        if (hr != 0) {
            m_pProcSurf = nullptr;
            return VX_ENC_NO_SURFACE;
        }
    }
    return 0;
}

// Brings the OSD surface up to date and sets m_nSamples, which VideoMemoryWrite passes to the
// blit: 1 for the picture alone, 2 with the OSD.
int CVxX86Enc::SubOsdSurface(int nWidth, int nHeight)
{
    if (m_pVpService == nullptr) {
        return VX_ENC_NO_SERVICE;
    }
    bool bOn = false;
    bool bRebuilt = false;
    const int nCanvas = OsdPrepare(nWidth, nHeight, &bOn, &bRebuilt);
    // With the OSD off, the result of OsdPrepare is ignored and an existing OSD surface is kept
    // for later.
    if (!bOn) {
        m_nSamples = 1;
        return 0;
    }
    m_nSamples = 2;
    if (nCanvas != 0) {
        return nCanvas;
    }
    if (m_nTextWidth == 0 || m_nTextHeight == 0 || OsdPixels() == nullptr) {
        return VX_ENC_OSD_EMPTY;
    }
    if (m_pOsdSurf != nullptr) {
        TRdxSurfaceDesc t = {};
        const RDXHRESULT hr = m_pOsdSurf->GetDesc(&t);
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> sub surface GetDesc fail: %d", Port(), "SubOsdSurface", hr);
        }
        // A surface that is larger than needed is kept, since only its top left part is filled and
        // drawn. One of 512x64 serves a 400x48 OSD, while a 600x48 OSD forces a new one.
        if (hr != 0 || int(t.dwWidth) < m_nOsdWidth || int(t.dwHeight) < m_nOsdHeight) {
            ReleaseAndClear(m_pOsdSurf);
        }
    }
    if (m_pOsdSurf == nullptr) {
        const RDXHRESULT hr = m_pVpService->CreateSurface(uint32_t(m_nOsdWidth), uint32_t(m_nOsdHeight), 0,
                                                          RDX_FMT_A8R8G8B8, RDX_POOL_DEFAULT, 0, kProcessorTarget,
                                                          &m_pOsdSurf, nullptr);
        if (hr != 0) {
            m_pOsdSurf = nullptr;
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> sub surface create fail: %d", Port(), "SubOsdSurface", hr);
            return VX_ENC_NO_SURFACE;
        }
        bRebuilt = true; // a new surface holds nothing yet
    }
    // An unchanged OSD skips the upload, as the surface still holds the pixels from an earlier
    // picture.
    if (bRebuilt) {
        TRdxLockedRect tLocked = {};
        const RDXHRESULT hr = m_pOsdSurf->LockRect(&tLocked, nullptr, 0);
        if (hr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] LockRect ERR %d ", Port(), "SubOsdSurface", __LINE__,
                        hr);
            return VX_ENC_SURF_LOCKED;
        }
        // The canvas is a bottom-up bitmap.
        const size_t uRow = size_t(m_nOsdWidth) * 4;
        const uint8_t *pSrc = OsdPixels();
        uint8_t *pDst = static_cast<uint8_t *>(tLocked.pBits);
        // Rows are copied one by one because the surface pitch can be wider than the row, and in
        // reverse to turn the canvas upright: with a height of 48, surface row 0 takes canvas row
        // 47.
        for (int y = 0; y < m_nOsdHeight; ++y) {
            memcpy(pDst + size_t(tLocked.nPitch) * size_t(y), pSrc + uRow * size_t(m_nOsdHeight - 1 - y), uRow);
        }
        m_pOsdSurf->UnlockRect();
    }
    if (m_ptOwner->nDebugSave == VX_ENC_SAVE_BLEND) {
        if (GetD3DXSaveSurfaceToFileA() == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> load GetD3DXSaveSurfaceToFileA fail", Port(),
                        "SubOsdSurface");
        }
        m_ptOwner->nDebugSave = 0;
    }
    return 0;
}

// Draws the picture and OSD into m_pProcSurf, then copies the result into the encoder's surface.
// The processors must be ready before the OSD surface, and both before the blit.
int CVxX86Enc::VideoMemoryWrite(TVEncX86Entry *ptEntry)
{
    mfxHDL hSurface = nullptr;
    mfxFrameSurface1 &s = ptEntry->tSurface;
    if (m_pAlloc->GetHDL(m_pAlloc->pthis, s.Data.MemId, &hSurface) != 0 || hSurface == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> no enc surface", Port(), "VideoFrameWrite");
        return VX_ENC_NO_SURFACE;
    }
    IRdxSurface9 *pEnc = static_cast<IRdxSurface9 *>(hSurface);
    // A crop size of 0 means none was set, so the full surface size is used. A 1920x1088 surface
    // with CropH 1080 gives a height of 1080.
    const int nW = s.Info.CropW != 0 ? s.Info.CropW : s.Info.Width;
    const int nH = s.Info.CropH != 0 ? s.Info.CropH : s.Info.Height;
    if (CreateVideoProcessors(pEnc) != 0) {
        return VX_ENC_SURF_LOCKED;
    }
    int n = SubOsdSurface(nW, nH);
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> Create osd surface failed.Error:", Port(), "VideoFrameWrite");
        return n;
    }
    // For a frame in video memory, pbyData points to a surface record and not to pixels.
    const TVxSurfaceRecord *pRec = reinterpret_cast<const TVxSurfaceRecord *>(ptEntry->tFrame.pbyData);
    const TRdxRect rcTarget = {0, 0, nW, nH};
    TRdxVideoSample at[2] = {};
    at[0].pSurface = static_cast<IRdxSurface9 *>(pRec->pSurface);
    // The display rectangle selects the part of the decoded surface to show, and the blit scales
    // it to the target: 1280x720 is stretched to fill 1920x1080. Without one, the source equals
    // the target and nothing is scaled.
    if (pRec->pDesc != nullptr) {
        const TVxDisplayDesc &d = *pRec->pDesc;
        at[0].rcSource = TRdxRect{d.nLeft, d.nTop, d.nRight, d.nBottom};
    } else {
        at[0].rcSource = rcTarget;
    }
    at[0].rcDest = rcTarget;
    at[0].fPlaneAlpha = 1.0f;
    if (m_nSamples == 2) {
        // Source and destination share the same clamped size, so an OSD wider than the picture is
        // cut, not shrunk: 800 columns on a 640 wide picture draw the first 640.
        const int nOw = nW < m_nOsdWidth ? nW : m_nOsdWidth;
        const int nOh = nH < m_nOsdHeight ? nH : m_nOsdHeight;
        at[1].pSurface = m_pOsdSurf;
        at[1].rcSource = TRdxRect{0, 0, nOw, nOh};
        at[1].rcDest = TRdxRect{0, 0, nOw, nOh};
        at[1].fPlaneAlpha = 1.0f;
    }
    const TRdxBltParams tBlt = {rcTarget, 0xFF000000u};
    RDXHRESULT hr = m_pVp->VideoProcessBlt(m_pProcSurf, &tBlt, at, uint32_t(m_nSamples));
    if (hr != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> render VideoProcessBlt fail: %d", Port(), "VideoFrameWrite",
                    hr);
        return VX_ENC_BLT_FAILED;
    }
    // StretchRect works only with surfaces of the device it is called on, so a record that names
    // its device has the copy made there.
    IRdxDevice9Ex *pDevice = pRec->pDevice != nullptr ? static_cast<IRdxDevice9Ex *>(pRec->pDevice) : m_pDevice;
    hr = pDevice->StretchRect(m_pProcSurf, &rcTarget, pEnc, &rcTarget, RDX_FILTER_LINEAR);
    if (hr != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> render StretchRect fail: %d", Port(), "VideoFrameWrite", hr);
        return VX_ENC_STRETCH_FAILED;
    }
    // Saved after the copy, so the file shows what the encoder gets, scaling and OSD included.
    // Clearing the request makes it a single shot.
    if (m_ptOwner->nDebugSave == VX_ENC_SAVE_INPUT) {
        SaveSurface(pEnc, nW, nH);
        m_ptOwner->nDebugSave = 0;
    }
    return 0;
}

// Writes the surface as tightly packed NV12, with the pitch padding removed. Failures here do not
// reach the caller, so a debug save cannot stop the encoding.
void CVxX86Enc::SaveSurface(IRdxSurface9 *pSurface, int nWidth, int nHeight)
{
    TRdxSurfaceDesc tDesc = {};
    TRdxLockedRect tLocked = {};
    if (pSurface->GetDesc(&tDesc) != 0 || pSurface->LockRect(&tLocked, nullptr, RDX_LOCK_READONLY) != 0) {
        return;
    }
    const size_t uRow = size_t(nWidth);
    // NV12 takes one and a half bytes per pixel: 1920x1080 gives 3110400 bytes.
    const size_t uLen = uRow * size_t(nHeight) * 3 / 2;
    uint8_t *p = static_cast<uint8_t *>(malloc(uLen));
    if (p != nullptr) {
        const uint8_t *pY = static_cast<const uint8_t *>(tLocked.pBits);
        // The chroma plane follows the full surface height, not the picture height. With a 1088
        // row surface and a 1080 row picture, counting from the picture height would start 8 rows
        // too early.
        const uint8_t *pUV = pY + size_t(tLocked.nPitch) * tDesc.dwHeight;
        for (int y = 0; y < nHeight; ++y) {
            memcpy(p + uRow * size_t(y), pY + size_t(tLocked.nPitch) * size_t(y), uRow);
        }
        // Chroma has half the rows but the same bytes per row, because U and V are interleaved.
        for (int y = 0; y < nHeight / 2; ++y) {
            memcpy(p + uRow * size_t(nHeight + y), pUV + size_t(tLocked.nPitch) * size_t(y), uRow);
        }
    }
    // Unlocked even when the allocation failed, and before the file is written, so the surface is
    // held only for the copy.
    pSurface->UnlockRect();
    if (p == nullptr) {
        return;
    }
    char achName[64];
    snprintf(achName, sizeof(achName), "ve-x86hw-trans-%dx%d.nv12", nWidth, nHeight);
    const int nErr = VxEncDebugSave(achName, p, uLen);
    if (nErr != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> save back surface fail: %d", Port(), "VideoFrameWrite", nErr);
    }
    free(p);
}

// No pixels are handed back: the result only tells whether the encoder's surface could be locked
// and unlocked through the allocator. Both calls must get the same tData, which Lock fills in.
int CVxX86Enc::VideoMemoryRead(TVEncX86Entry *ptEntry)
{
    mfxFrameData tData = {};
    int n = m_pAlloc->Lock(m_pAlloc->pthis, ptEntry->tSurface.Data.MemId, &tData);
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> surf lock fail: %d", Port(), "VideoFrameRead", n);
        return VX_ENC_SURF_LOCKED;
    }
    n = m_pAlloc->Unlock(m_pAlloc->pthis, ptEntry->tSurface.Data.MemId, &tData);
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> surf unlock fail: %d", Port(), "VideoFrameRead", n);
        return VX_ENC_SURF_LOCKED;
    }
    return 0;
}
