/* The accelerated H.264 decoder as a codec: pictures stay in the decoder's
 * NV12 surfaces and go to the stream as direct-video surface records; a
 * snapshot reads a surface back as planar 4:2:0. */
#ifndef RENDIX_VIDEO_CODEC_DXVA2CODEC_H
#define RENDIX_VIDEO_CODEC_DXVA2CODEC_H

#include "video/codec/vxbasecodec.h"

class Dxva2Codec : public CVxBaseCodec {
public:
    Dxva2Codec();
    ~Dxva2Codec() override;
    int VideoDecodeProcess(tagRawData *pFrame, int nMode) override;
    int GetOutputFrame(int nKind, __tVXFrameInfo *pFrame) override;

private:
    int DecodeInit(const tagRawData *pFrame);
    int Snapshot(__tVXFrameInfo *pFrame);

    void *m_hDecoder;
    uint8_t *m_lpOut;
    uint32_t m_dwOutSize;
    __tVXFrameInfo *m_apFrameInfo[2];
    int m_anSurface[2];
    int m_nLastLooked;
    int m_bOutputPending;
};

#endif
