/*
 * Serves NV12 frames from the heap, one aligned block per frame, with the block's address as its
 * memory id. AllocFrames writes pitch and height into a small header, LockFrame reads them back to
 * point at the planes behind it, and FreeFrames frees the blocks and the id array. The allocator
 * itself keeps no state, so a frame can be locked by its id alone.
 */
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

mfxStatus CMfxSysAllocator::AllocFrames(mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp)
{
    if (pReq->Info.FourCC != MFX_FOURCC_NV12) {
        return MFX_ERR_UNSUPPORTED;
    }
    const mfxU16 wPitch = static_cast<mfxU16>((pReq->Info.Width + 31) & ~31);
    const mfxU16 wHeight = static_cast<mfxU16>((pReq->Info.Height + 31) & ~31);
    // Both sides are rounded up to 32, so 1920 x 1080 takes 64 + 1920 * 1088 * 3 / 2 = 3133504
    // bytes, the extra half being chroma.
    const size_t nBytes = kHead + static_cast<size_t>(wPitch) * wHeight * 3 / 2;
    const int nCount = pReq->NumFrameSuggested;
    // At least one slot, since calloc of nothing may return null, which would read as a failure.
    mfxMemId *pMids = static_cast<mfxMemId *>(calloc(nCount > 0 ? nCount : 1, sizeof(mfxMemId)));
    if (pMids == nullptr) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    for (int i = 0; i < nCount; ++i) {
        void *p = nullptr;
        if (posix_memalign(&p, 64, nBytes) != 0) {
            // Undoes the frames made so far, leaving the response untouched.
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

mfxStatus CMfxSysAllocator::LockFrame(mfxMemId mid, mfxFrameData *pData)
{
    const TSysFrame *pt = static_cast<const TSysFrame *>(mid);
    SetNv12(pData, static_cast<mfxU8 *>(mid) + kHead, pt->wPitch, pt->wHeight);
    return MFX_ERR_NONE;
}

mfxStatus CMfxSysAllocator::UnlockFrame(mfxMemId, mfxFrameData *pData)
{
    if (pData != nullptr) {
        SetNv12(pData, nullptr, 0, 0);
    }
    return MFX_ERR_NONE;
}

mfxStatus CMfxSysAllocator::GetFrameHdl(mfxMemId, mfxHDL *) { return MFX_ERR_UNSUPPORTED; }

mfxStatus CMfxSysAllocator::FreeFrames(mfxFrameAllocResponse *pResp)
{
    for (int i = 0; i < pResp->NumFrameActual; ++i) {
        free(pResp->mids[i]);
    }
    free(pResp->mids);
    pResp->mids = nullptr;
    pResp->NumFrameActual = 0;
    return MFX_ERR_NONE;
}
