/* What the Media SDK decoder needs of either frame allocator: the runtime's
 * callback table, a set-up step, and whether its frames are video memory. */
#ifndef RENDIX_VIDEO_CODEC_MFXALLOCATOR_H
#define RENDIX_VIDEO_CODEC_MFXALLOCATOR_H

#include <stddef.h>

#include "rdxmfx.h"

/* Bridges the Media SDK's C callback table to virtual methods, so the runtime can drive either
   kind of frame memory through one base. The constructor fills the table with captureless lambdas,
   which recover the object from pthis and forward to the protected overrides. Null pointers are
   turned away there with MFX_ERR_NULL_PTR, except in Unlock, whose overrides must cope with a null
   id or null data. SetNv12 gives the overrides one plane layout to report. */
class CMfxAllocator : public mfxFrameAllocator {
public:
    CMfxAllocator() : mfxFrameAllocator()
    {
        /* Stored and read back as the same class type, which a cast through void needs; the
           mfxFrameAllocator part may lie at another address inside the object. */
        pthis = this;
        Alloc = [](mfxHDL p, mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp) {
            return pReq == nullptr || pResp == nullptr ? MFX_ERR_NULL_PTR : Self(p)->AllocFrames(pReq, pResp);
        };
        Lock = [](mfxHDL p, mfxMemId mid, mfxFrameData *pData) {
            return mid == nullptr || pData == nullptr ? MFX_ERR_NULL_PTR : Self(p)->LockFrame(mid, pData);
        };
        Unlock = [](mfxHDL p, mfxMemId mid, mfxFrameData *pData) { return Self(p)->UnlockFrame(mid, pData); };
        GetHDL = [](mfxHDL p, mfxMemId mid, mfxHDL *pHdl) {
            return mid == nullptr || pHdl == nullptr ? MFX_ERR_NULL_PTR : Self(p)->GetFrameHdl(mid, pHdl);
        };
        Free = [](mfxHDL p, mfxFrameAllocResponse *pResp) {
            return pResp == nullptr ? MFX_ERR_NULL_PTR : Self(p)->FreeFrames(pResp);
        };
    }
    virtual ~CMfxAllocator() {}
    /* A copy would carry a pthis that still names the source object. */
    CMfxAllocator(const CMfxAllocator &) = delete;
    CMfxAllocator &operator=(const CMfxAllocator &) = delete;

    virtual mfxStatus Init() = 0;
    virtual bool VideoMemory() const = 0;

protected:
    virtual mfxStatus AllocFrames(mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp) = 0;
    virtual mfxStatus LockFrame(mfxMemId mid, mfxFrameData *pData) = 0;
    virtual mfxStatus UnlockFrame(mfxMemId mid, mfxFrameData *pData) = 0;
    virtual mfxStatus GetFrameHdl(mfxMemId mid, mfxHDL *pHdl) = 0;
    virtual mfxStatus FreeFrames(mfxFrameAllocResponse *pResp) = 0;

    /* An NV12 frame's planes: the chroma plane follows nRows luma rows. */
    static void SetNv12(mfxFrameData *pData, mfxU8 *pY, size_t nPitch, size_t nRows)
    {
        pData->Pitch = static_cast<mfxU16>(nPitch);
        /* A pitch over 16 bits is split: 70000 becomes PitchHigh 1 and Pitch 4464. */
        pData->PitchHigh = static_cast<mfxU16>(nPitch >> 16);
        pData->Y = pY;
        pData->UV = pY != nullptr ? pY + nPitch * nRows : nullptr;
        pData->V = pData->UV != nullptr ? pData->UV + 1 : nullptr;
    }

private:
    static CMfxAllocator *Self(mfxHDL p) { return static_cast<CMfxAllocator *>(p); }
};

#endif
