/* The software encoder over the outside codec library: a ring of five I420
 * pictures at the encode size, encoded one at a time by the stream's worker. */
#ifndef RENDIX_VIDEO_ENCODE_VXSOFTENC_H
#define RENDIX_VIDEO_ENCODE_VXSOFTENC_H

#include "vxcodec.h"
#include "video/encode/vxbaseenc.h"

#define VX_ENC_OUT_SIZE 2097152u

/* A ring slot: the frame (its data pointing at the slot's picture), the
 * parameters it came with, then the I420 picture 16 bytes aligned. */
struct TVEncSoftSlot {
    TVEncFrame tFrame;
    TVEncParam tParam;
};
#define VX_ENC_SLOT_PICTURE ((sizeof(TVEncSoftSlot) + 15) / 16 * 16)

class CVxSoftEnc : public CVxBaseEnc {
public:
    CVxSoftEnc();
    ~CVxSoftEnc() override;
    int EncodeInit(TVEncParam *ptParam) override;
    int Run() override;
    int VideoFrameWrite(TVEncFrame *ptFrame, TVEncParam *ptParam) override;
    int RingReset() override { return VX_ENC_OK; }
    int ResetDevice() override { return VX_ENC_OK; }
    int VideoFrameRead(void **ppEntry) override;

    int SoftInit(const TVEncParam *ptParam);
    int SoftRun(TVEncSoftSlot *ptSlot);
    static size_t SlotSize(int nWidth, int nHeight);

    void *m_hCodec;
    uint8_t *m_pYuvBuf; /* VX_ENC_RING_SLOTS slots */
    size_t m_uSlotSize;
    TVxEncParam m_tEncParam; /* the codec block and the picture format block */
    TVxEncExt m_tEncExt;
    uint8_t *m_pOutBuf;
    int m_bEncoding; /* a slot is between its read and its release */

private:
    void LogCodecError(const char *szCall, int nError);
};

#endif
