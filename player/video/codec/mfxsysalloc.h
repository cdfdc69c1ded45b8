/* The system-memory frame allocator of the Media SDK decoder: NV12 frames in
 * plain heap memory, their memory ids the frame buffers themselves. */
#ifndef RENDIX_VIDEO_CODEC_MFXSYSALLOC_H
#define RENDIX_VIDEO_CODEC_MFXSYSALLOC_H

#include "video/codec/mfxallocator.h"

class CMfxSysAllocator : public CMfxAllocator {
public:
    mfxStatus Init() override { return MFX_ERR_NONE; }
    bool VideoMemory() const override { return false; }

protected:
    mfxStatus AllocFrames(mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp) override;
    mfxStatus LockFrame(mfxMemId mid, mfxFrameData *pData) override;
    mfxStatus UnlockFrame(mfxMemId mid, mfxFrameData *pData) override;
    mfxStatus GetFrameHdl(mfxMemId mid, mfxHDL *pHdl) override;
    mfxStatus FreeFrames(mfxFrameAllocResponse *pResp) override;
};

#endif
