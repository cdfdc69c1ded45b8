/* The Media SDK decoder: H.264 and H.265 through the hardware codec runtime.
 * In window mode it decodes into surfaces of a device of its own on the
 * stream's window and hands them out as direct-video records; otherwise it
 * hands out NV12 pictures from system-memory surfaces. Frames are written
 * into one bitstream; each decoded surface is matched to the oldest frame
 * header still pending. */
#ifndef RENDIX_VIDEO_CODEC_VXX86CODEC_H
#define RENDIX_VIDEO_CODEC_VXX86CODEC_H

#include <stddef.h>

#include "rdxd3d9.h"
#include "rdxmfx.h"
#include "video/codec/vxbasecodec.h"

#define VX_MFX_BS_SIZE 2097152u
#define VX_MFX_STUCK 41
#define VX_MFX_MEDIA_UNSUPPORTED 1051
#define VX_MFX_NO_SURFACE 1101
#define VX_MFX_DECODING 1104
#define VX_MFX_NO_WINDOW 2035

enum { VX_SURF_FREE = 0, VX_SURF_DECODING = 1, VX_SURF_DECODED = 2, VX_SURF_RENDERED = 3 };

/* One per decoder surface; the stream never sees it. */
typedef struct TMfxSurfaceRec {
    tagRawData tHead;
    uint32_t dwSeq;
    uint32_t dwEpoch;
    int32_t nState;
    mfxSyncPoint pSync;
    mfxFrameSurface1 tSurface;
} TMfxSurfaceRec;

class CMfxAllocator;
class CPortDisplay;

/* The stuck-bitstream save switch; 1 writes a stuck bitstream to a file. */
extern "C" int rdxsavebs(int nValue);

class CVxX86Codec : public CVxBaseCodec {
public:
    CVxX86Codec();
    ~CVxX86Codec() override;
    int VideoDecodeProcess(tagRawData *pFrame, int nMode) override;
    int GetOutputFrame(int nKind, __tVXFrameInfo *pFrame) override;
    int SetVSync(int nMode) override;
    int GetVSync() override;
    int ShowSurfaceStatis() override;

    /* For tests. */
    uint32_t BitstreamMax() const { return m_tBs.MaxLength; }
    int SurfaceCount() const { return m_nSurfaces; }
    const TMfxSurfaceRec *Surfaces() const { return m_pSurf; }
    const TMfxSurfaceRec *OutputList() const { return m_pOutList; }
    int OutputListCount() const { return m_nOutList; }
    bool Opened() const { return m_pSession != nullptr && m_pAlloc != nullptr; }
    IRdxDevice9Ex *Device() const { return m_pDevice; }
    const TRdxPresentParams &PresentParams() const { return m_tPresent; }
    bool VideoMemory() const;

private:
    struct TPending {
        tagRawData tHead;
        uint32_t dwSeq;
        uint32_t dwEpoch;
        TPending *pNext;
    };

    int MfxSessionInit();
    int D3DAdapter();
    bool BackBufferSize(int *pnWidth, int *pnHeight, int *pnMonW, int *pnMonH);
    int MfxD3DDeviceInit();
    int MfxD3DDeviceReset();
    void ReleaseDevice();
    int CreateAllocator();
    int MfxD3DAllocatorInit();
    int InitMfxParams();
    int MfxDecAllocFrames();
    int MfxDecInit(const tagRawData *pFrame);
    int MfxDecMemoryWrite(const uint8_t *p, uint32_t dwSize);
    int MfxDecodeFrame(mfxBitstream *pBs, int nDiscard);
    int MfxSyncOutputSurface(int bForce);
    int SyncList(TMfxSurfaceRec *p, int nCount, int bForce);
    void UseDecoderOutput();
    void ApplyVpp(const tagRawData &t);
    int MfxDecConvert(int nDiscard);
    int MfxDecClearBuf();
    int MfxDecClearAll();
    int MfxDecResetDecoder(int nMediaType);
    void MfxFreeAlloctor();
    int MfxDecClose();
    int MfxDrain();
    void EmptyBitstream();

    void AddFromEnd(const tagRawData &t);
    bool RemoveFromHead(tagRawData *pt, uint32_t *pdwSeq, uint32_t *pdwEpoch);
    void FreeList();
    int FindDecoded(int *pnRendered) const;
    bool AnyDecoding() const;
    int CopyPicture(const TMfxSurfaceRec &r, bool bI420, uint8_t *pDst);
    int MfxGetBackSurfaceOut(const TMfxSurfaceRec &r);
    void SaveStuck(const tagRawData *pFrame);

    mfxSession m_pSession;
    void *m_pPlugin;
    CMfxAllocator *m_pAlloc;
    mfxVideoParam m_tPar;
    mfxBitstream m_tBs;
    mfxFrameAllocResponse m_tResp;
    TMfxSurfaceRec *m_pSurf;
    int m_nSurfaces;
    TMfxSurfaceRec *m_pOutList; /* the decoder's surfaces, or the post-processing stage's */
    int m_nOutList;
    TPending *m_pHead;
    TPending *m_pTail;
    uint8_t *m_pCopy;
    size_t m_nCopy;
    int m_nVSync;
    int m_nDeviceVSync;
    int m_nBuffered;
    uint32_t m_dwFullOffset;
    uint32_t m_dwFullLength;
    IRdxDirect3D9Ex *m_pD3D;
    IRdxDevice9Ex *m_pDevice;
    IRdxDeviceManager9 *m_pManager;
    uint32_t m_dwResetToken;
    TRdxPresentParams m_tPresent;
    CPortDisplay *m_pDisplay;
    TVxSurfaceRecord m_tDirect;
    TVxDisplayDesc m_tDirectDesc;
};

#endif
