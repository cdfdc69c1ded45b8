/* The other hardware decoder as a shell: it refuses every frame with 1106,
 * so a stream falls back (or drops frames) as it would for a format it cannot
 * decode, until its decoding arrives. */
#ifndef RENDIX_VIDEO_CODEC_VXHWCODEC_H
#define RENDIX_VIDEO_CODEC_VXHWCODEC_H

#include "video/codec/dxva2codec.h"
#include "video/codec/vxbasecodec.h"

class CVxX86Codec : public CVxBaseCodec {
public:
    CVxX86Codec();
    int VideoDecodeProcess(tagRawData *pFrame, int nMode) override;
    int GetOutputFrame(int nKind, __tVXFrameInfo *pFrame) override;
    int SetVSync(int nMode) override;
    int GetVSync() override;

private:
    int m_nVSync;
};


#endif
