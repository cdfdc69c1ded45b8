/* What the Media SDK decoder needs of either frame allocator: the runtime's
 * callback table, a set-up step, and whether its frames are video memory. */
#ifndef RENDIX_VIDEO_CODEC_MFXALLOCATOR_H
#define RENDIX_VIDEO_CODEC_MFXALLOCATOR_H

#include "rdxmfx.h"

class CMfxAllocator : public mfxFrameAllocator {
public:
    CMfxAllocator() : mfxFrameAllocator() { pthis = this; }
    virtual ~CMfxAllocator() {}
    CMfxAllocator(const CMfxAllocator &) = delete;
    CMfxAllocator &operator=(const CMfxAllocator &) = delete;

    virtual mfxStatus Init() = 0;
    virtual bool VideoMemory() const = 0;
};

#endif
