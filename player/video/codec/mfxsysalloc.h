/* The system-memory frame allocator of the Media SDK decoder: NV12 frames in
 * plain heap memory, their memory ids the frame buffers themselves. */
#ifndef RENDIX_VIDEO_CODEC_MFXSYSALLOC_H
#define RENDIX_VIDEO_CODEC_MFXSYSALLOC_H

#include "video/codec/mfxallocator.h"

class CMfxSysAllocator : public CMfxAllocator {
public:
    CMfxSysAllocator();
    ~CMfxSysAllocator() override;

    mfxStatus Init() override { return MFX_ERR_NONE; }
    bool VideoMemory() const override { return false; }

private:
    static mfxStatus AllocCb(mfxHDL p, mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp);
    static mfxStatus LockCb(mfxHDL p, mfxMemId mid, mfxFrameData *pData);
    static mfxStatus UnlockCb(mfxHDL p, mfxMemId mid, mfxFrameData *pData);
    static mfxStatus GetHdlCb(mfxHDL p, mfxMemId mid, mfxHDL *pHdl);
    static mfxStatus FreeCb(mfxHDL p, mfxFrameAllocResponse *pResp);
};

#endif
