/* The system-memory frame allocator of the Media SDK decoder: NV12 frames in
 * plain heap memory, their memory ids the frame buffers themselves. */
#ifndef RENDIX_VIDEO_CODEC_MFXSYSALLOC_H
#define RENDIX_VIDEO_CODEC_MFXSYSALLOC_H

#include "rdxmfx.h"

class CMfxSysAllocator : public mfxFrameAllocator {
public:
    CMfxSysAllocator();
    ~CMfxSysAllocator();
    CMfxSysAllocator(const CMfxSysAllocator &) = delete;
    CMfxSysAllocator &operator=(const CMfxSysAllocator &) = delete;

    mfxStatus Init() { return MFX_ERR_NONE; }

private:
    static mfxStatus AllocCb(mfxHDL p, mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp);
    static mfxStatus LockCb(mfxHDL p, mfxMemId mid, mfxFrameData *pData);
    static mfxStatus UnlockCb(mfxHDL p, mfxMemId mid, mfxFrameData *pData);
    static mfxStatus GetHdlCb(mfxHDL p, mfxMemId mid, mfxHDL *pHdl);
    static mfxStatus FreeCb(mfxHDL p, mfxFrameAllocResponse *pResp);
};

#endif
