/* The hardware encoder over the Media SDK runtime: H.264 and H.265 from NV12
 * surfaces in system memory (pictures converted and the OSD blended in
 * software) or in video memory (the decoder's surfaces drawn with the OSD by
 * the video processor, on the decoder's session when a surface carries one). */
#ifndef RENDIX_VIDEO_ENCODE_VXX86ENC_H
#define RENDIX_VIDEO_ENCODE_VXX86ENC_H

#include <pthread.h>

#include "rdxd3d9.h"
#include "rdxmfx.h"
#include "video/codec/vxbasecodec.h"
#include "video/encode/vxbaseenc.h"

/* Results beyond the base's */
#define VX_ENC_NOT_INIT 2
#define VX_ENC_NO_SERVICE 8
#define VX_ENC_BLT_FAILED 22
#define VX_ENC_MORE_DATA 31
#define VX_ENC_MFX_CLOSE_FAILED 37
#define VX_ENC_DEVICE_LOST 42
#define VX_ENC_NO_D3D 44
#define VX_ENC_D3D_FAILED 49
#define VX_ENC_UNDEFINED 50
#define VX_ENC_DEVICE_FAILED 51
#define VX_ENC_MANAGER_RESET 52
#define VX_ENC_UNKNOWN 99
#define VX_ENC_BS_SIZE 1100
#define VX_ENC_SURF_BUSY 1036
#define VX_ENC_STRETCH_FAILED 2035
#define VX_ENC_NO_SURFACE 2143

#define VX_ENC_BS_MAX 35389440u

/* Memory modes */
#define VX_ENC_MEM_VIDEO 0
#define VX_ENC_MEM_SYSTEM 1

/* A Media SDK status as the module's code. */
int VxMfxEncCode(int nStatus);

/* What a frame tells the encoder about its memory. */
struct TVEncX86Config {
    int nMemKind; /* 2 for a hardware surface, else 0 */
    const TVxSurfaceRecord *ptRecord;
};

/* A hardware surface frame's record is copied in: the caller's is gone by
 * the time the entry is encoded. */
struct TVEncX86Entry {
    TVEncFrame tFrame;
    TVEncParam tParam;
    mfxFrameSurface1 tSurface;
    TVxSurfaceRecord tRecord;
};

class CMfxAllocator;

class CVxX86Enc : public CVxBaseEnc {
public:
    CVxX86Enc();
    ~CVxX86Enc() override;
    int EncodeInit(TVEncParam *ptParam) override;
    int Run() override;
    int VideoFrameWrite(TVEncFrame *ptFrame, TVEncParam *ptParam) override;
    int RingReset() override { return VX_ENC_OK; }
    int ResetDevice() override;
    int VideoFrameRead(void **ppEntry) override;

    int EncodeInit(const TVEncX86Config &tConfig, const TVEncParam &tParam);
    int MfxEncInit(const TVEncX86Config &tConfig, const TVEncParam &tParam);
    int MfxEncClose();
    int MFXEncodeReset();
    int MfxEncParamsInit(const TVEncParam &tParam);
    int MfxCreateAllocator();
    int MfxSystemAllocatorInit();
    int MfxD3DDeviceInit();
    int MfxD3DAllocatorInit();
    int MfxBitstreamInit(mfxBitstream *pBs, uint32_t dwSize);
    int MfxBitstreamReInit(mfxBitstream *pBs);
    void MfxBitstreamUnInit(mfxBitstream *pBs);
    int LoadNextFrame(TVEncFrame *ptFrame, const TVEncParam *ptParam, mfxFrameSurface1 *pSurface);
    int MfxRun(TVEncX86Entry *ptEntry);
    int SubOsdSurface(int nWidth, int nHeight);
    int CreateVideoProcessors(IRdxSurface9 *pEncSurface);

    /* For tests. */
    int MemoryMode() const { return m_nMemMode; }
    mfxSession Session() const { return m_pSession; }
    bool Joined() const { return m_pSession != nullptr && !m_bOwnSession; }
    const mfxVideoParam &Param() const { return m_tPar; }
    const mfxExtHEVCParam &HevcParam() const { return m_tHevc; }
    int RingSize() const { return m_nRing; }
    const TVEncX86Entry *Ring() const { return m_pRing; }
    mfxFrameAllocator *Allocator() const { return m_pAlloc; }
    mfxBitstream &Bitstream() { return m_tBs; }
    int Samples() const { return m_nSamples; }
    IRdxSurface9 *OsdSurface() const { return m_pOsdSurf; }
    IRdxDevice9Ex *Device() const { return m_pDevice; }

private:
    int LoadPlugin(const TVEncParam &tParam);
    int AllocSurfaces();
    void ReleaseSurfaces();
    void ReleaseProcessors();
    void ReleaseOwnDevice();
    int VideoMemoryWrite(TVEncX86Entry *ptEntry);
    int VideoMemoryRead(TVEncX86Entry *ptEntry);
    void SaveSurface(IRdxSurface9 *pSurface, int nWidth, int nHeight);
    void WaitNoRun();
    int CheckStatus(int n, const char *szCall, int nLine);

    mfxSession m_pSession;
    bool m_bOwnSession;
    void *m_pPlugin;
    mfxVideoParam m_tPar;
    mfxExtBuffer *m_apExt[1];
    mfxExtHEVCParam m_tHevc;
    int m_nMemMode;
    mfxFrameAllocator *m_pAlloc;
    CMfxAllocator *m_pOwnAlloc; /* null while the decoder's allocator is used */
    mfxFrameAllocResponse m_tResp;
    bool m_bResp;
    TVEncX86Entry *m_pRing;
    int m_nRing;
    mfxBitstream m_tBs;
    IRdxDirect3D9Ex *m_pD3D;
    IRdxDevice9Ex *m_pDevice;
    IRdxDeviceManager9 *m_pManager;
    uint32_t m_dwResetToken;
    bool m_bOwnDevice;
    IRdxVideoProcessorService *m_pVpService;
    IRdxVideoProcessor *m_pVp;
    IRdxSurface9 *m_pProcSurf;
    IRdxSurface9 *m_pOsdSurf;
    int m_nSamples;
    int m_bRunning;
    pthread_t m_tRunThread;
};

#endif
