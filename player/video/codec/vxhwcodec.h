/* The DXVA2 decoder as a shell: it refuses every frame with 1106, so a
 * stream falls back (or drops frames) as it would for a format it cannot
 * decode, until its decoding arrives. */
#ifndef RENDIX_VIDEO_CODEC_VXHWCODEC_H
#define RENDIX_VIDEO_CODEC_VXHWCODEC_H

#include "video/codec/vxbasecodec.h"
#include "video/codec/vxx86codec.h"

class Dxva2Codec : public CVxBaseCodec {
public:
    Dxva2Codec();
    int VideoDecodeProcess(tagRawData *pFrame, int nMode) override;
    int GetOutputFrame(int nKind, __tVXFrameInfo *pFrame) override;
};

#endif
