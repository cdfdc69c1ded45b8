// The device manager and the video processor service; the decoder service
// is in dxva2decoder.cpp.
#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "dxva2decoder.h"
#include "standinsurface.h"

namespace {
// Device handles of all managers, for tests: open now, and opened ever.
std::atomic<int> g_nHandlesOpen{0};
std::atomic<int> g_nHandlesOpened{0};

// Asked twice: CreateVideoProcessor checks the announced format, and VideoProcessBlt checks the
// real target again, because the processor does not keep the format it was created for.
bool BltTarget(uint32_t dwFormat)
{
    return dwFormat == RDX_FMT_NV12 || dwFormat == RDX_FMT_X8R8G8B8 || dwFormat == RDX_FMT_A8R8G8B8;
}

class CRdxProcessor final : public CRdxRefCounted<IRdxVideoProcessor> {
public:
    CRdxProcessor(IRdxDevice9Ex *pDevice, uint32_t dwMaxSub) : m_pDevice(pDevice), m_dwMaxSub(dwMaxSub)
    {
        m_pDevice->AddRef();
    }

    // Fills the background, stretches the first sample over it, then blends the others in array
    // order, so a later sub-stream lies on top. A failure inside the loop leaves the target with
    // whatever was drawn up to then.
    RDXHRESULT VideoProcessBlt(IRdxSurface9 *pTarget, const TRdxBltParams *pParams, const TRdxVideoSample *pSamples,
                               uint32_t dwCount) override
    {
        // One picture plus the sub-streams: with m_dwMaxSub 2, up to three samples pass.
        if (pTarget == nullptr || pParams == nullptr || pSamples == nullptr || dwCount == 0 ||
            dwCount > 1 + m_dwMaxSub) {
            return RDX_D3DERR_INVALIDCALL;
        }
        // Comes after the argument checks, so a malformed call answers RDX_D3DERR_INVALIDCALL even
        // on a lost device.
        if (m_pDevice->TestCooperativeLevel() != 0) {
            return RDX_D3DERR_DEVICELOST;
        }
        if (RdxStandinTakeFault(RDX_FAULT_BLIT)) {
            return RDX_DXVA2_E_BLIT;
        }
        CRdxLockedPlanes dst(pTarget, false);
        TRdxRect rcTarget;
        if (!dst.Ok() || !BltTarget(dst.Planes().dwFormat) ||
            !RdxStandinRect(dst.Planes(), &pParams->rcTarget, &rcTarget)) {
            return RDX_D3DERR_INVALIDCALL;
        }
        RdxStandinFill(dst.Planes(), rcTarget, pParams->dwBackgroundColor);
        for (uint32_t i = 0; i < dwCount; ++i) {
            const TRdxVideoSample &s = pSamples[i];
            // The target is already locked through dst, and a surface refuses a second lock before
            // its unlock, so it cannot also be a source.
            if (s.pSurface == pTarget) {
                return RDX_D3DERR_INVALIDCALL;
            }
            CRdxLockedPlanes src(s.pSurface, true);
            TRdxRect rcSrc;
            TRdxRect rcDst;
            if (!src.Ok() || !RdxStandinRect(src.Planes(), &s.rcSource, &rcSrc) ||
                !RdxStandinRect(dst.Planes(), &s.rcDest, &rcDst)) {
                return RDX_D3DERR_INVALIDCALL;
            }
            // fPlaneAlpha counts only from the second sample on; the picture's own value is
            // ignored.
            const RDXHRESULT hr = i == 0 ? RdxStandinStretch(src.Planes(), rcSrc, dst.Planes(), rcDst, true)
                                         : RdxStandinBlend(src.Planes(), rcSrc, dst.Planes(), rcDst, s.fPlaneAlpha);
            if (hr != 0) {
                return hr;
            }
        }
        return RDX_D3D_OK;
    }

private:
    // Private, so a processor cannot live on the stack or be deleted from outside; it ends through
    // its reference count.
    ~CRdxProcessor() override { m_pDevice->Release(); }
    IRdxDevice9Ex *m_pDevice;
    const uint32_t m_dwMaxSub;
};

// Hands its device on to the surfaces and processors it makes. A processor takes its own device
// reference and so may outlive the service.
class CRdxProcessorService final : public CRdxRefCounted<IRdxVideoProcessorService> {
public:
    explicit CRdxProcessorService(IRdxDevice9Ex *pDevice) : m_pDevice(pDevice) { m_pDevice->AddRef(); }

    // ppSurfaces needs room for dwBackBuffers + 1 pointers, four for a value of 3. The surface
    // type and the shared handle are ignored.
    RDXHRESULT CreateSurface(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBackBuffers, uint32_t dwFormat,
                             uint32_t dwPool, uint32_t dwUsage, uint32_t, IRdxSurface9 **ppSurfaces,
                             TRdxHandle *) override
    {
        return RdxStandinCreateSurfaces(dwWidth, dwHeight, dwBackBuffers, dwFormat, dwPool, dwUsage, m_pDevice,
                                        ppSurfaces);
    }

    RDXHRESULT GetVideoProcessorDeviceGuids(const TRdxVideoDesc *pDesc, uint32_t *pdwCount, TRdxGuid *pGuids,
                                            uint32_t dwCapacity) override
    {
        if (pDesc == nullptr || pdwCount == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        *pdwCount = 1;
        // With pGuids null the caller gets just the count, and can size its array before a second
        // call.
        if (pGuids != nullptr && dwCapacity >= 1) {
            pGuids[0] = RDX_GUID_PROGRESSIVE_DEVICE;
        }
        return RDX_D3D_OK;
    }

    RDXHRESULT CreateVideoProcessor(const TRdxGuid &tDevice, const TRdxVideoDesc *pDesc, uint32_t dwTargetFormat,
                                    uint32_t dwMaxSubStreams, IRdxVideoProcessor **ppProcessor) override
    {
        if (ppProcessor == nullptr || pDesc == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        *ppProcessor = nullptr;
        // The limit of 15 sub-streams allows at most 16 samples in a blit. *ppProcessor is already
        // null here, so a refused caller holds no stale pointer.
        if (!RdxGuidEqual(tDevice, RDX_GUID_PROGRESSIVE_DEVICE) || !BltTarget(dwTargetFormat) ||
            dwMaxSubStreams > 15) {
            return RDX_D3DERR_NOTAVAILABLE;
        }
        *ppProcessor = new (std::nothrow) CRdxProcessor(m_pDevice, dwMaxSubStreams);
        return *ppProcessor != nullptr ? RDX_D3D_OK : RDX_D3DERR_OUTOFVIDEOMEMORY;
    }

private:
    ~CRdxProcessorService() override { m_pDevice->Release(); }
    IRdxDevice9Ex *m_pDevice;
};

// Common end of GetVideoService and DXVA2CreateVideoService. Once ppService itself is known to be
// valid it is set to null, so each later failure leaves null there.
RDXHRESULT ServiceFor(IRdxDevice9Ex *pDevice, const TRdxGuid &tService, void **ppService)
{
    if (ppService == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    *ppService = nullptr;
    if (pDevice == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    if (RdxGuidEqual(tService, RDX_IID_VIDEO_DECODER_SERVICE)) {
        *ppService = RdxStandinCreateDecoderService(pDevice);
        return *ppService != nullptr ? RDX_D3D_OK : RDX_D3DERR_OUTOFVIDEOMEMORY;
    }
    if (!RdxGuidEqual(tService, RDX_IID_VIDEO_PROCESSOR_SERVICE)) {
        return RDX_E_NOINTERFACE;
    }
    // Converted to the interface type before it becomes void *, so the caller has to cast it back
    // to exactly IRdxVideoProcessorService *.
    IRdxVideoProcessorService *p = new (std::nothrow) CRdxProcessorService(pDevice);
    *ppService = p;
    return p != nullptr ? RDX_D3D_OK : RDX_D3DERR_OUTOFVIDEOMEMORY;
}

// Handles name the device of the moment they were opened: a reset behind a
// caller's back makes its handle answer "new video device".
class CRdxManager final : public CRdxRefCounted<IRdxDeviceManager9> {
public:
    explicit CRdxManager(uint32_t dwToken) : m_dwToken(dwToken) {}

    // Gives the manager its first device or replaces the current one; only the token handed out
    // with this manager is accepted.
    RDXHRESULT ResetDevice(IRdxDevice9Ex *pDevice, uint32_t dwResetToken) override
    {
        if (pDevice == nullptr || dwResetToken != m_dwToken) {
            return RDX_D3DERR_INVALIDCALL;
        }
        std::lock_guard<std::mutex> g(m_lock);
        // AddRef has to precede the Release below: if the same device is passed again and the
        // manager holds its last reference, the other order would free it.
        pDevice->AddRef();
        if (m_pDevice != nullptr) {
            m_pDevice->Release();
        }
        m_pDevice = pDevice;
        // Makes the existing handles stale, even when the device is the same: one opened at
        // generation 1 no longer matches once this is 2.
        ++m_nGeneration;
        return RDX_D3D_OK;
    }

    RDXHRESULT OpenDeviceHandle(TRdxHandle *phDevice) override
    {
        if (phDevice == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        std::lock_guard<std::mutex> g(m_lock);
        // No handle exists before the first successful ResetDevice; Check's callers rely on that.
        if (m_pDevice == nullptr) {
            return RDX_DXVA2_E_NOT_INITIALIZED;
        }
        *phDevice = m_hNext++;
        m_tHandles[*phDevice] = m_nGeneration;
        ++g_nHandlesOpen;
        ++g_nHandlesOpened;
        return RDX_D3D_OK;
    }

    RDXHRESULT CloseDeviceHandle(TRdxHandle hDevice) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Only existence matters here, so a stale handle can still be closed and replaced by a new
        // one. A second close finds nothing and leaves the open count alone.
        if (m_tHandles.erase(hDevice) != 1) {
            return RDX_E_HANDLE;
        }
        --g_nHandlesOpen;
        return RDX_D3D_OK;
    }

    RDXHRESULT TestDevice(TRdxHandle hDevice) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        return Check(hDevice);
    }

    // The caller owns the reference added here and must release it itself, as UnlockDevice
    // releases nothing.
    RDXHRESULT LockDevice(TRdxHandle hDevice, IRdxDevice9Ex **ppDevice, int32_t) override
    {
        if (ppDevice == nullptr) {
            return RDX_D3DERR_INVALIDCALL;
        }
        std::lock_guard<std::mutex> g(m_lock);
        const RDXHRESULT hr = Check(hDevice);
        if (hr != 0) {
            return hr;
        }
        m_pDevice->AddRef();
        *ppDevice = m_pDevice;
        return RDX_D3D_OK;
    }

    RDXHRESULT UnlockDevice(TRdxHandle hDevice, int32_t) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        // The generation is not compared, so an unlock still succeeds if ResetDevice ran since the
        // lock.
        return m_tHandles.count(hDevice) == 1 ? RDX_D3D_OK : RDX_E_HANDLE;
    }

    // A handle error returns before ServiceFor runs and leaves *ppService untouched.
    RDXHRESULT GetVideoService(TRdxHandle hDevice, const TRdxGuid &tService, void **ppService) override
    {
        IRdxDevice9Ex *pDevice = nullptr;
        {
            std::lock_guard<std::mutex> g(m_lock);
            const RDXHRESULT hr = Check(hDevice);
            if (hr != 0) {
                return hr;
            }
            pDevice = m_pDevice;
            // This temporary reference keeps the device alive after m_lock is dropped, should
            // another thread's ResetDevice release it while the service is being made.
            pDevice->AddRef();
        }
        const RDXHRESULT hr = ServiceFor(pDevice, tService, ppService);
        pDevice->Release();
        return hr;
    }

private:
    ~CRdxManager() override
    {
        if (m_pDevice != nullptr) {
            m_pDevice->Release();
        }
    }

    // Call with m_lock held. Success also means that m_pDevice is not null, since handles are
    // opened only with a device present and it is never cleared afterwards.
    RDXHRESULT Check(TRdxHandle hDevice) const
    {
        const auto it = m_tHandles.find(hDevice);
        if (it == m_tHandles.end()) {
            return RDX_E_HANDLE;
        }
        return it->second != m_nGeneration ? RDX_DXVA2_E_NEW_VIDEO_DEVICE : RDX_D3D_OK;
    }

    const uint32_t m_dwToken;
    std::mutex m_lock;
    IRdxDevice9Ex *m_pDevice = nullptr;
    int m_nGeneration = 0;
    // Counts up from 1 instead of reusing closed numbers, so an old handle gets RDX_E_HANDLE and
    // does not reach another caller's entry.
    TRdxHandle m_hNext = 1;
    // Maps each open handle to the value of m_nGeneration when it was opened.
    std::map<TRdxHandle, int> m_tHandles;
};

// Shared by all managers, so that one manager's token does not fit another's ResetDevice.
std::atomic<uint32_t> g_dwNextToken{0x5A17};
}  // namespace

// The new manager has no device yet: the caller must pass one to ResetDevice with this token
// before OpenDeviceHandle works. The token is written only on success.
RDX_STANDIN_EXPORT RDXHRESULT DXVA2CreateDirect3DDeviceManager9(uint32_t *pdwResetToken,
                                                               IRdxDeviceManager9 **ppManager)
{
    if (pdwResetToken == nullptr || ppManager == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    const uint32_t dwToken = g_dwNextToken++;
    *ppManager = new (std::nothrow) CRdxManager(dwToken);
    if (*ppManager == nullptr) {
        return RDX_D3DERR_OUTOFVIDEOMEMORY;
    }
    *pdwResetToken = dwToken;
    return RDX_D3D_OK;
}

RDX_STANDIN_EXPORT RDXHRESULT DXVA2CreateVideoService(IRdxDevice9Ex *pDevice, const TRdxGuid *pService,
                                                     void **ppService)
{
    if (pService == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    return ServiceFor(pDevice, *pService, ppService);
}

// A handle still open when its manager goes stays counted as open.
RDX_STANDIN_EXPORT int RdxStandinDeviceHandles(int *pnOpen, int *pnOpened)
{
    // The two counters are read one after the other, so while other threads open or close handles
    // the pair need not belong to one moment.
    if (pnOpen == nullptr || pnOpened == nullptr) {
        return -1;
    }
    *pnOpen = g_nHandlesOpen.load();
    *pnOpened = g_nHandlesOpened.load();
    return 0;
}
