/* The software decoder: every compressed format the engine takes, through
 * the outside codec library, into one 16-byte-aligned I420 buffer of its
 * own. The library may reorder pictures; a counter handed in with each frame
 * and echoed with its picture maps pictures back to their frames. */
#ifndef RENDIX_VIDEO_CODEC_VXSOFTCODEC_H
#define RENDIX_VIDEO_CODEC_VXSOFTCODEC_H

#include "video/codec/vxbasecodec.h"

#define VX_SOFT_MIN_BUFFER 622080u
#define VX_SOFT_RING 16

/* 6 for the decoder errors that make the stream drop the frame, else 4. */
int ClassifyDecoderError(uint32_t dwCode, int nMediaType);

class CVxSoftCodec : public CVxBaseCodec {
public:
    CVxSoftCodec();
    ~CVxSoftCodec() override;
    int VideoDecodeProcess(tagRawData *pFrame, int nMode) override;
    int GetOutputFrame(int nKind, __tVXFrameInfo *pFrame) override;

    /* Pictures decoded from now on are written to p (dwBytes long, 16-byte
     * aligned) rather than to the decoder's own buffer, when they fit there;
     * null goes back to the own buffer. A picture held in p must be taken
     * before p is reused or freed. */
    void SetOutTarget(uint8_t *p, uint32_t dwBytes)
    {
        m_pTarget = p;
        m_dwTargetBytes = dwBytes;
    }

    /* For tests: the output buffer and its size. */
    const uint8_t *OutputBuffer() const { return m_lpOut; }
    uint32_t OutputSize() const { return m_dwOutSize; }

private:
    struct TInFrame {
        int32_t nFrameID;
        int32_t nTimeStamp;
        uint64_t qwRawTimeStamp;
        int32_t nFrameRate;
        uint32_t dwCounter;
        uint16_t wFlags;
    };

    int DecodeInit(const tagRawData *pFrame);
    void FreeBuffers();

    void *m_hDecoder;
    uint8_t *m_lpOut;
    uint32_t m_dwOutSize;
    uint8_t *m_pFrcOut;
    uint8_t *m_pMVector;
    __tVXFrameInfo *m_apFrameInfo[2];
    int m_nLastLooked;
    int m_bOutputPending;
    TInFrame m_atRing[VX_SOFT_RING];
    int m_nRingWrite;
    uint32_t m_dwInCounter;
    uint8_t *m_pTarget = nullptr;
    uint32_t m_dwTargetBytes = 0;
};

#endif
