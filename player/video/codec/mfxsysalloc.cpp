#include "video/codec/mfxsysalloc.h"

#include <stdlib.h>
#include <string.h>

namespace {
// Each frame keeps its geometry in front of its planes, so Lock needs nothing else.
struct TSysFrame {
    mfxU16 wPitch;
    mfxU16 wHeight;
    mfxU32 dwPad;
};
const size_t kHead = 64; // keeps the planes 64-byte aligned
}  // namespace

CMfxSysAllocator::CMfxSysAllocator()
{
    Alloc = AllocCb;
    Lock = LockCb;
    Unlock = UnlockCb;
    GetHDL = GetHdlCb;
    Free = FreeCb;
}

CMfxSysAllocator::~CMfxSysAllocator() {}

mfxStatus CMfxSysAllocator::AllocCb(mfxHDL, mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp)
{
    if (pReq == nullptr || pResp == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    if (pReq->Info.FourCC != MFX_FOURCC_NV12) {
        return MFX_ERR_UNSUPPORTED;
    }
    const mfxU16 wPitch = static_cast<mfxU16>((pReq->Info.Width + 31) & ~31);
    const mfxU16 wHeight = static_cast<mfxU16>((pReq->Info.Height + 31) & ~31);
    const size_t nBytes = kHead + static_cast<size_t>(wPitch) * wHeight * 3 / 2;
    const int nCount = pReq->NumFrameSuggested;
    mfxMemId *pMids = static_cast<mfxMemId *>(calloc(nCount > 0 ? nCount : 1, sizeof(mfxMemId)));
    if (pMids == nullptr) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    for (int i = 0; i < nCount; ++i) {
        void *p = nullptr;
        if (posix_memalign(&p, 64, nBytes) != 0) {
            for (int j = 0; j < i; ++j) {
                free(pMids[j]);
            }
            free(pMids);
            return MFX_ERR_MEMORY_ALLOC;
        }
        memset(p, 0, nBytes);
        TSysFrame *pt = static_cast<TSysFrame *>(p);
        pt->wPitch = wPitch;
        pt->wHeight = wHeight;
        pMids[i] = p;
    }
    pResp->mids = pMids;
    pResp->NumFrameActual = static_cast<mfxU16>(nCount);
    return MFX_ERR_NONE;
}

mfxStatus CMfxSysAllocator::LockCb(mfxHDL, mfxMemId mid, mfxFrameData *pData)
{
    if (mid == nullptr || pData == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    const TSysFrame *pt = static_cast<const TSysFrame *>(mid);
    mfxU8 *pY = static_cast<mfxU8 *>(mid) + kHead;
    pData->Pitch = pt->wPitch;
    pData->Y = pY;
    pData->UV = pY + static_cast<size_t>(pt->wPitch) * pt->wHeight;
    pData->V = pData->UV + 1;
    return MFX_ERR_NONE;
}

mfxStatus CMfxSysAllocator::UnlockCb(mfxHDL, mfxMemId, mfxFrameData *pData)
{
    if (pData != nullptr) {
        pData->Y = pData->UV = pData->V = nullptr;
        pData->Pitch = 0;
    }
    return MFX_ERR_NONE;
}

mfxStatus CMfxSysAllocator::GetHdlCb(mfxHDL, mfxMemId, mfxHDL *) { return MFX_ERR_UNSUPPORTED; }

mfxStatus CMfxSysAllocator::FreeCb(mfxHDL, mfxFrameAllocResponse *pResp)
{
    if (pResp == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    for (int i = 0; i < pResp->NumFrameActual; ++i) {
        free(pResp->mids[i]);
    }
    free(pResp->mids);
    pResp->mids = nullptr;
    pResp->NumFrameActual = 0;
    return MFX_ERR_NONE;
}
