/* The Media SDK decoder's post-processing stage: denoise, rate doubling,
 * stabilisation, detail and colour adjustment of each decoded surface, into
 * output surfaces of the stage's own that become the decoder's output. */
#ifndef RENDIX_VIDEO_CODEC_MFXPROCESSVPP_H
#define RENDIX_VIDEO_CODEC_MFXPROCESSVPP_H

#include "rdxmfx.h"
#include "video/codec/vxbasecodec.h"
#include "video/codec/vxx86codec.h"

/* What the decoder hands the stage for each frame; the stage fills in the
 * last three. */
typedef struct TMfxVppRecord {
    mfxSession pSession;
    const mfxVideoParam *pDecParam;
    const int32_t *pnSettings; /* VX_MODU_COUNT values */
    int32_t nFlags;
    mfxFrameAllocator *pAllocator;
    uint16_t wWidth, wHeight, wCropX, wCropY, wCropW, wCropH;
    uint32_t dwFourCC;
    uint8_t byPicStruct;
    double dFrameRate;
    int32_t bInVideo;
    int32_t bOutVideo;
    TMfxSurfaceRec *pOutSurfaces;
    int32_t nOutSurfaces;
    mfxFrameAllocResponse *pOutResponse;
} TMfxVppRecord;

/* Colour adjustment values from the stream's settings, in the runtime's ranges. */
double MfxVppBrightness(int32_t n);
double MfxVppContrast(int32_t n); /* also saturation */
double MfxVppHue(int32_t n);

class CMfxProcessVpp : public IProcessVpp {
public:
    CMfxProcessVpp();
    ~CMfxProcessVpp() override;
    int VppSetParam(int nPort, void *pRecord) override;
    int VppProcess(void *pSurface, __tVXFrameInfo *pFrame, int nDiscard) override;
    int VppReSetParam(void *pValue) override;
    int VppClose() override;

    /* For tests. */
    const mfxVideoParam &Param() const { return m_tPar; }
    uint64_t RunningTimeStamp() const { return m_qwTimeStamp; }
    int OutputCount() const { return m_nOut; }

private:
    int AllocFrames(int nFlags);
    int SyncOutputSurface(int nDiscard);
    int CurrentFreeVppSurface() const;
    int CurrentOutVppSurface() const;
    void BuildParam(const TMfxVppRecord &r);
    void HandBack(TMfxVppRecord &r);

    int m_nPort;
    int32_t m_anSettings[VX_MODU_COUNT];
    int m_nFlags;
    mfxSession m_pSession;
    mfxFrameAllocator *m_pAlloc;
    int m_bInVideo;
    int m_bOutVideo;
    mfxVideoParam m_tPar;
    mfxExtVPPDoUse m_tDoUse;
    mfxU32 m_adwAlg[5];
    mfxExtVPPDenoise m_tDenoise;
    mfxExtVPPFrameRateConversion m_tFrc;
    mfxExtVPPImageStab m_tStab;
    mfxExtVPPDetail m_tDetail;
    mfxExtVPPProcAmp m_tAmp;
    mfxExtBuffer *m_apExt[6];
    mfxFrameAllocResponse m_tResp;
    TMfxSurfaceRec *m_pOut;
    int m_nOut;
    uint64_t m_qwTimeStamp;
    uint32_t m_dwOutNumber;
    int m_nBusy;
};

#endif
