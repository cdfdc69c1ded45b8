/* The video-memory frame allocator of the Media SDK decoder: NV12 surfaces
 * of the device behind a device manager, their memory ids the surfaces. */
#ifndef RENDIX_VIDEO_CODEC_MFXD3DALLOC_H
#define RENDIX_VIDEO_CODEC_MFXD3DALLOC_H

#include "rdxd3d9.h"
#include "video/codec/mfxallocator.h"

/* The allocator's parameters: the manager whose device makes the surfaces. */
struct TMfxD3DAllocatorParams {
    IRdxDeviceManager9 *pManager;
};

class CMfxD3DAllocator : public CMfxAllocator {
public:
    explicit CMfxD3DAllocator(const TMfxD3DAllocatorParams &tParams);
    ~CMfxD3DAllocator() override;

    mfxStatus Init() override;
    bool VideoMemory() const override { return true; }

private:
    static mfxStatus AllocCb(mfxHDL p, mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp);
    static mfxStatus LockCb(mfxHDL p, mfxMemId mid, mfxFrameData *pData);
    static mfxStatus UnlockCb(mfxHDL p, mfxMemId mid, mfxFrameData *pData);
    static mfxStatus GetHdlCb(mfxHDL p, mfxMemId mid, mfxHDL *pHdl);
    static mfxStatus FreeCb(mfxHDL p, mfxFrameAllocResponse *pResp);

    IRdxDeviceManager9 *m_pManager;
};

#endif
