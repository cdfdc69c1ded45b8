// The 3-D object and its devices. The renderers draw with OpenGL, so a device
// here is what the hardware decoders and the encoder need of one: a window, a
// back buffer and surfaces in memory, the display mode, resets and the
// device-lost state, and a software StretchRect.
#include <X11/Xlib.h>

#include <mutex>
#include <new>

#include "standinsurface.h"
#include "x11window.h"

namespace {
// The display's mode: the monitor that shows most of the window, else the
// whole screen; a window that cannot be read gives the default monitor.
RDXHRESULT ModeOf(TRdxWnd hWnd, TRdxDisplayMode *pMode)
{
    if (pMode == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    CPortDisplay display;
    TPortRect rc = {};
    int w = 0;
    int h = 0;
    // A monitor that does not begin at 0 is why the left and top edges are subtracted: one
    // spanning 1920 to 3840 gives a width of 1920.
    if (hWnd != 0 && display.GetMonitorRect(hWnd, &rc)) {
        w = rc.nRight - rc.nLeft;
        h = rc.nBottom - rc.nTop;
    } else {
        ::Display *pDisplay = display.Connection();
        // Without a connection there is no root window to ask for, so the fallback ends here and
        // *pMode stays unwritten.
        if (pDisplay == nullptr) {
            return RDX_D3DERR_NOTAVAILABLE;
        }
        TPortWnd hRoot = DefaultRootWindow(pDisplay);
        if (!display.GetMonitorRect(hRoot, &rc)) {
            return RDX_D3DERR_NOTAVAILABLE;
        }
        w = rc.nRight - rc.nLeft;
        h = rc.nBottom - rc.nTop;
    }
    *pMode = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), 60, RDX_FMT_X8R8G8B8};
    return RDX_D3D_OK;
}

// Reference-counted, with a private destructor, so a device ends through Release. m_lock guards
// the back buffer pointer, while the lost state is a comparison of two counters and needs no lock.
class CRdxDevice final : public CRdxRefCounted<IRdxDevice9Ex> {
public:
    // Starting at the current epoch makes a new device count as not lost, whatever losses came
    // before it. The back buffer is not made here: until MakeBackBuffer succeeds, Back() returns
    // null.
    explicit CRdxDevice(TRdxWnd hWnd) : m_hWnd(hWnd), m_nEpoch(RdxStandinLostEpoch()) {}

    // The back buffer of the parameters' size (the window's client size for 0).
    RDXHRESULT MakeBackBuffer(TRdxPresentParams *pParams)
    {
        if (pParams == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        // A window named in the parameters serves for this size alone. m_hWnd is const, so
        // GetWindow and GetDisplayMode keep to the window given at creation.
        const TRdxWnd hWnd = pParams->hDeviceWindow != 0 ? pParams->hDeviceWindow : m_hWnd;
        // One zero is enough to replace both sides: 1280x0 on a window with an 800x600 client area
        // becomes 800x600. The result is written back into the caller's parameters.
        if (pParams->dwBackBufferWidth == 0 || pParams->dwBackBufferHeight == 0) {
            CPortDisplay display;
            TPortRect rc = {};
            if (hWnd == 0 || !display.GetClientRect(hWnd, &rc) || rc.nRight <= 0 || rc.nBottom <= 0) {
                return RDX_D3DERR_INVALIDCALL;
            }
            pParams->dwBackBufferWidth = static_cast<uint32_t>(rc.nRight);
            pParams->dwBackBufferHeight = static_cast<uint32_t>(rc.nBottom);
        }
        // Any format other than A8R8G8B8 becomes X8R8G8B8. The caller's parameters keep the format
        // they asked for.
        const uint32_t dwFormat = pParams->dwBackBufferFormat == RDX_FMT_A8R8G8B8 ? RDX_FMT_A8R8G8B8 : RDX_FMT_X8R8G8B8;
        // The new buffer is made before the old one is touched, so a failure here leaves the
        // device with the back buffer it had.
        CRdxMemSurface *pBack = CRdxMemSurface::Create(pParams->dwBackBufferWidth, pParams->dwBackBufferHeight,
                                                       dwFormat, RDX_POOL_DEFAULT, 1, nullptr);
        if (pBack == nullptr) {
            return RDX_D3DERR_OUTOFVIDEOMEMORY;
        }
        // The lock covers just the exchange. A caller that got the old buffer from Back() holds a
        // reference of its own and can finish with it.
        std::lock_guard<std::mutex> g(m_lock);
        if (m_pBack != nullptr) {
            m_pBack->Release();
        }
        m_pBack = pBack;
        m_tParams = *pParams;
        return RDX_D3D_OK;
    }

    // A lost device gives this answer until a reset succeeds; there is no separate "not yet reset"
    // result.
    RDXHRESULT TestCooperativeLevel() override { return Lost() ? RDX_D3DERR_DEVICELOST : RDX_D3D_OK; }
    RDXHRESULT CheckDeviceState(TRdxWnd) override { return Lost() ? RDX_D3DERR_DEVICELOST : RDX_D3D_OK; }
    RDXHRESULT Reset(TRdxPresentParams *pParams) override { return DoReset(pParams); }
    RDXHRESULT ResetEx(TRdxPresentParams *pParams, TRdxDisplayMode *) override { return DoReset(pParams); }

    RDXHRESULT Clear(uint32_t dwCount, const TRdxRect *pRects, uint32_t dwFlags, uint32_t dwColor, float,
                     uint32_t) override
    {
        if (Lost()) {
            return RDX_D3DERR_DEVICELOST;
        }
        // There is no depth or stencil buffer, so a clear that names only those succeeds without
        // doing anything.
        if ((dwFlags & RDX_CLEAR_TARGET) == 0) {
            return RDX_D3D_OK;
        }
        IRdxSurface9 *pBack = Back();
        if (pBack == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        RDXHRESULT hr = RDX_D3D_OK;
        {
            // The inner block ends the lock before pBack is released. If a reset has replaced the
            // buffer meanwhile, that Release may be the last one and the surface must not still be
            // locked.
            CRdxLockedPlanes planes(pBack, false);
            if (!planes.Ok()) {
                hr = RDX_D3DERR_INVALIDCALL;
            }
            // Without rectangles the loop runs once for the whole surface, whatever dwCount says;
            // with rectangles and a count of 0 nothing is filled. A failed lock keeps the body
            // from running.
            for (uint32_t i = 0; hr == 0 && i < (pRects == nullptr ? 1 : dwCount); ++i) {
                TRdxRect rc;
                // A rectangle that RdxStandinRect refuses is skipped and the clear still succeeds,
                // whereas ColorFill reports it as an error.
                if (RdxStandinRect(planes.Planes(), pRects == nullptr ? nullptr : &pRects[i], &rc)) {
                    RdxStandinFill(planes.Planes(), rc, dwColor);
                }
            }
        }
        pBack->Release();
        return hr;
    }

    RDXHRESULT GetDisplayMode(uint32_t dwSwapChain, TRdxDisplayMode *pMode) override
    {
        return dwSwapChain != 0 ? RDX_D3DERR_INVALIDCALL : ModeOf(m_hWnd, pMode);
    }

    RDXHRESULT GetBackBuffer(uint32_t dwSwapChain, uint32_t dwIndex, uint32_t, IRdxSurface9 **ppSurface) override
    {
        // The one swap chain and its one back buffer both have index 0. The surface goes out with
        // a reference from Back(), which the caller must release.
        if (ppSurface == nullptr || dwSwapChain != 0 || dwIndex != 0) {
            return RDX_D3DERR_INVALIDCALL;
        }
        *ppSurface = Back();
        return *ppSurface != nullptr ? RDX_D3D_OK : RDX_D3DERR_INVALIDCALL;
    }

    RDXHRESULT CreateOffscreenPlainSurface(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwFormat, uint32_t dwPool,
                                           IRdxSurface9 **ppSurface, TRdxHandle *) override
    {
        return MakeSurface(dwWidth, dwHeight, dwFormat, dwPool, 0, ppSurface);
    }

    RDXHRESULT CreateRenderTarget(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwFormat, uint32_t, uint32_t, int32_t,
                                  IRdxSurface9 **ppSurface, TRdxHandle *) override
    {
        // A render target takes the same pool and usage as the back buffer; the multisample and
        // lockable arguments are ignored.
        return MakeSurface(dwWidth, dwHeight, dwFormat, RDX_POOL_DEFAULT, 1, ppSurface);
    }

    RDXHRESULT StretchRect(IRdxSurface9 *pSource, const TRdxRect *pSourceRect, IRdxSurface9 *pDest,
                           const TRdxRect *pDestRect, uint32_t dwFilter) override
    {
        // Source and destination must differ, since both are locked at the same time below.
        if (pSource == nullptr || pDest == nullptr || pSource == pDest) {
            return RDX_D3DERR_INVALIDCALL;
        }
        if (Lost()) {
            return RDX_D3DERR_DEVICELOST;
        }
        if (RdxStandinTakeFault(RDX_FAULT_STRETCH)) {
            return RDX_D3DERR_DRIVERINTERNAL;
        }
        CRdxLockedPlanes src(pSource, true);
        CRdxLockedPlanes dst(pDest, false);
        TRdxRect rcSrc;
        TRdxRect rcDst;
        // The order matters: the planes are looked at only after both locks are known to have
        // worked.
        if (!src.Ok() || !dst.Ok() || !RdxStandinRect(src.Planes(), pSourceRect, &rcSrc) ||
            !RdxStandinRect(dst.Planes(), pDestRect, &rcDst)) {
            return RDX_D3DERR_INVALIDCALL;
        }
        return RdxStandinStretch(src.Planes(), rcSrc, dst.Planes(), rcDst, dwFilter == RDX_FILTER_LINEAR);
    }

    RDXHRESULT ColorFill(IRdxSurface9 *pSurface, const TRdxRect *pRect, uint32_t dwColor) override
    {
        CRdxLockedPlanes dst(pSurface, false);
        TRdxRect rc;
        if (!dst.Ok() || !RdxStandinRect(dst.Planes(), pRect, &rc)) {
            return RDX_D3DERR_INVALIDCALL;
        }
        RdxStandinFill(dst.Planes(), rc, dwColor);
        return RDX_D3D_OK;
    }

    TRdxWnd GetWindow() override { return m_hWnd; }

private:
    ~CRdxDevice() override
    {
        if (m_pBack != nullptr) {
            m_pBack->Release();
        }
    }

    // The device is lost when the shared epoch has moved past its own. Made at epoch 2, it is lost
    // once the epoch is 3; a successful reset stores 3 and it works again.
    bool Lost() const { return m_nEpoch.load() < RdxStandinLostEpoch(); }

    IRdxSurface9 *Back()
    {
        // The reference is added under the lock. Otherwise a reset on another thread could release
        // the buffer between reading the pointer and AddRef.
        std::lock_guard<std::mutex> g(m_lock);
        if (m_pBack != nullptr) {
            m_pBack->AddRef();
        }
        return m_pBack;
    }

    RDXHRESULT DoReset(TRdxPresentParams *pParams)
    {
        if (RdxStandinTakeFault(RDX_FAULT_RESET)) {
            return RDX_D3DERR_DEVICELOST;
        }
        // The epoch is updated only after the buffer exists, so a failed reset leaves a lost
        // device lost.
        const RDXHRESULT hr = MakeBackBuffer(pParams);
        if (hr == 0) {
            m_nEpoch = RdxStandinLostEpoch();
        }
        return hr;
    }

    RDXHRESULT MakeSurface(uint32_t w, uint32_t h, uint32_t dwFormat, uint32_t dwPool, uint32_t dwUsage,
                           IRdxSurface9 **pp)
    {
        if (pp == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        *pp = nullptr;
        if (!RdxStandinFormatKnown(dwFormat) || w == 0 || h == 0) {
            return RDX_D3DERR_INVALIDCALL;
        }
        *pp = CRdxMemSurface::Create(w, h, dwFormat, dwPool, dwUsage, this);
        return *pp != nullptr ? RDX_D3D_OK : RDX_D3DERR_OUTOFVIDEOMEMORY;
    }

    const TRdxWnd m_hWnd;
    // Atomic because Lost() reads it without m_lock while a reset may be writing it.
    std::atomic<int> m_nEpoch;
    std::mutex m_lock;
    IRdxSurface9 *m_pBack = nullptr;
    TRdxPresentParams m_tParams = {};
};

class CRdxD3D final : public CRdxRefCounted<IRdxDirect3D9Ex> {
public:
    uint32_t GetAdapterCount() override { return 1; }

    RDXHRESULT GetAdapterDisplayModeEx(uint32_t dwAdapter, TRdxDisplayMode *pMode, uint32_t *pdwRotation) override
    {
        if (dwAdapter != 0) {
            return RDX_D3DERR_INVALIDCALL;
        }
        // Written before the mode is read, so the rotation is set even when ModeOf then fails.
        if (pdwRotation != nullptr) {
            *pdwRotation = 1;  // not turned
        }
        // Window 0 sends ModeOf to its root window branch.
        return ModeOf(0, pMode);
    }

    RDXHRESULT CheckDeviceFormatConversion(uint32_t dwAdapter, uint32_t, uint32_t dwSource, uint32_t dwTarget) override
    {
        return dwAdapter == 0 && RdxStandinFormatKnown(dwSource) && RdxStandinFormatKnown(dwTarget)
                   ? RDX_D3D_OK
                   : RDX_D3DERR_NOTAVAILABLE;
    }

    RDXHRESULT CreateDeviceEx(uint32_t dwAdapter, uint32_t, TRdxWnd hFocusWindow, uint32_t, TRdxPresentParams *pParams,
                              TRdxDisplayMode *, IRdxDevice9Ex **ppDevice) override
    {
        if (ppDevice == nullptr || pParams == nullptr || dwAdapter != 0) {
            return RDX_D3DERR_INVALIDCALL;
        }
        *ppDevice = nullptr;
        if (RdxStandinTakeFault(RDX_FAULT_CREATE_DEVICE)) {
            return RDX_D3DERR_NOTAVAILABLE;
        }
        const TRdxWnd hWnd = pParams->hDeviceWindow != 0 ? pParams->hDeviceWindow : hFocusWindow;
        CRdxDevice *pDevice = new (std::nothrow) CRdxDevice(hWnd);
        if (pDevice == nullptr) {
            return RDX_D3DERR_OUTOFVIDEOMEMORY;
        }
        // On failure Release is the way to destroy the device, its destructor being private. On
        // success the creation reference passes to the caller.
        const RDXHRESULT hr = pDevice->MakeBackBuffer(pParams);
        if (hr != 0) {
            pDevice->Release();
            return hr;
        }
        *ppDevice = pDevice;
        return RDX_D3D_OK;
    }

private:
    ~CRdxD3D() override = default;
};
}  // namespace

RDX_STANDIN_EXPORT RDXHRESULT Direct3DCreate9Ex(uint32_t, IRdxDirect3D9Ex **ppD3D)
{
    if (ppD3D == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    *ppD3D = new (std::nothrow) CRdxD3D;
    return *ppD3D != nullptr ? RDX_D3D_OK : RDX_D3DERR_OUTOFVIDEOMEMORY;
}
