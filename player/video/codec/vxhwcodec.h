/* The two hardware decoders as shells: they refuse every frame with 1106, so
 * a stream falls back (or drops frames) as it would for a format they cannot
 * decode, until their decoding arrives. */
#ifndef RENDIX_VIDEO_CODEC_VXHWCODEC_H
#define RENDIX_VIDEO_CODEC_VXHWCODEC_H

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

class Dxva2Codec : public CVxBaseCodec {
public:
    Dxva2Codec();
    int VideoDecodeProcess(tagRawData *pFrame, int nMode) override;
    int GetOutputFrame(int nKind, __tVXFrameInfo *pFrame) override;
};

#endif
