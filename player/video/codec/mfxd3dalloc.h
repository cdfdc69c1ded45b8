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

protected:
    mfxStatus AllocFrames(mfxFrameAllocRequest *pReq, mfxFrameAllocResponse *pResp) override;
    mfxStatus LockFrame(mfxMemId mid, mfxFrameData *pData) override;
    mfxStatus UnlockFrame(mfxMemId mid, mfxFrameData *pData) override;
    mfxStatus GetFrameHdl(mfxMemId mid, mfxHDL *pHdl) override;
    mfxStatus FreeFrames(mfxFrameAllocResponse *pResp) override;

private:
    IRdxDeviceManager9 *m_pManager;
};

#endif
