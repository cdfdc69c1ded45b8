/*
 * Hands out Direct3D video surfaces as Media SDK frames, each memory id being the surface pointer
 * itself. Init only proves that a decoder service can be had; AllocFrames fetches its own, creates
 * the surfaces and gives the response the id array. Lock and Unlock map a surface for the CPU, and
 * FreeFrames drops the surfaces and the array. The allocator keeps a reference on the manager from
 * construction to destruction.
 */
#include "video/codec/mfxd3dalloc.h"

#include <stdlib.h>

#include "rdxdxva2dec.h"

namespace {
// The service is asked for at each allocation: a device reset since the last
// one leaves an older handle stale.
IRdxVideoDecoderService *Service(IRdxDeviceManager9 *pManager)
{
    TRdxHandle hDevice = 0;
    if (pManager == nullptr || pManager->OpenDeviceHandle(&hDevice) != 0) {
        return nullptr;
    }
    void *pv = nullptr;
    const RDXHRESULT hr = pManager->GetVideoService(hDevice, RDX_IID_VIDEO_DECODER_SERVICE, &pv);
    // The handle is needed only for the query and is closed on either outcome; a service that is
    // returned carries a reference its caller must release.
    pManager->CloseDeviceHandle(hDevice);
    return hr == 0 ? static_cast<IRdxVideoDecoderService *>(pv) : nullptr;
}
}  // namespace

CMfxD3DAllocator::CMfxD3DAllocator(const TMfxD3DAllocatorParams &tParams) : m_pManager(tParams.pManager)
{
    if (m_pManager != nullptr) {
        m_pManager->AddRef();
    }
}

CMfxD3DAllocator::~CMfxD3DAllocator()
{
    if (m_pManager != nullptr) {
        m_pManager->Release();
    }
}

mfxStatus CMfxD3DAllocator::Init()
{
    IRdxVideoDecoderService *p = Service(m_pManager);
    if (p == nullptr) {
        return MFX_ERR_DEVICE_FAILED;
    }
    p->Release();
    return MFX_ERR_NONE;
}

mfxStatus CMfxD3DAllocator::AllocFrames(mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp)
{
    // A zero count must stop here, since the creation call below takes the count less one as an
    // unsigned number, which would wrap.
    if (pReq->Info.FourCC != MFX_FOURCC_NV12 || pReq->NumFrameSuggested == 0 ||
        (pReq->Type & MFX_MEMTYPE_SYSTEM_MEMORY) != 0) {
        return MFX_ERR_UNSUPPORTED;
    }
    const int nCount = pReq->NumFrameSuggested;
    mfxMemId *pMids = static_cast<mfxMemId *>(calloc(nCount, sizeof(mfxMemId)));
    if (pMids == nullptr) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    IRdxVideoDecoderService *pService = Service(m_pManager);
    if (pService == nullptr) {
        free(pMids);
        return MFX_ERR_DEVICE_FAILED;
    }
    // As in DXVA2, the count names the surfaces beyond the first, so 8 frames are asked for as 7.
    // The pointers are written straight into the id array.
    const RDXHRESULT hr =
        pService->CreateSurface(pReq->Info.Width, pReq->Info.Height, static_cast<uint32_t>(nCount - 1), RDX_FMT_NV12,
                                RDX_POOL_DEFAULT, 0, 0, reinterpret_cast<IRdxSurface9 **>(pMids), nullptr);
    pService->Release();
    if (hr != 0) {
        free(pMids);
        return MFX_ERR_MEMORY_ALLOC;
    }
    pResp->mids = pMids;
    pResp->NumFrameActual = static_cast<mfxU16>(nCount);
    return MFX_ERR_NONE;
}

mfxStatus CMfxD3DAllocator::LockFrame(mfxMemId mid, mfxFrameData *pData)
{
    IRdxSurface9 *pSurface = static_cast<IRdxSurface9 *>(mid);
    TRdxSurfaceDesc tDesc;
    TRdxLockedRect tLocked;
    // The description comes first because the chroma offset uses the surface's own height, and
    // because a failure there then leaves nothing locked.
    if (pSurface->GetDesc(&tDesc) != 0 || pSurface->LockRect(&tLocked, nullptr, 0) != 0) {
        return MFX_ERR_LOCK_MEMORY;
    }
    SetNv12(pData, static_cast<mfxU8 *>(tLocked.pBits), static_cast<size_t>(tLocked.nPitch), tDesc.dwHeight);
    return MFX_ERR_NONE;
}

mfxStatus CMfxD3DAllocator::UnlockFrame(mfxMemId mid, mfxFrameData *pData)
{
    if (mid != nullptr) {
        static_cast<IRdxSurface9 *>(mid)->UnlockRect();
    }
    if (pData != nullptr) {
        SetNv12(pData, nullptr, 0, 0);
    }
    return MFX_ERR_NONE;
}

mfxStatus CMfxD3DAllocator::GetFrameHdl(mfxMemId mid, mfxHDL *pHdl)
{
    *pHdl = mid;
    return MFX_ERR_NONE;
}

mfxStatus CMfxD3DAllocator::FreeFrames(mfxFrameAllocResponse *pResp)
{
    for (int i = 0; pResp->mids != nullptr && i < pResp->NumFrameActual; ++i) {
        if (pResp->mids[i] != nullptr) {
            static_cast<IRdxSurface9 *>(pResp->mids[i])->Release();
        }
    }
    free(pResp->mids);
    // Cleared so that a second call with the same response finds nothing to release.
    pResp->mids = nullptr;
    pResp->NumFrameActual = 0;
    return MFX_ERR_NONE;
}
