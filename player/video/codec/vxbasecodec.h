/* The contract between a decode stream and its decoder: fifteen virtual
 * operations in a fixed slot order, the parameter records of SetParam, the
 * post-processing slots and the memory test. Every decoder derives from it. */
#ifndef RENDIX_VIDEO_CODEC_VXBASECODEC_H
#define RENDIX_VIDEO_CODEC_VXBASECODEC_H

#include <stdint.h>

#include "rdxframe.h"

/* Codec kinds: what a stream asks for, and what a decoder is. */
#define VX_CODEC_SOFT 0
#define VX_CODEC_HW 1
#define VX_CODEC_HW_MAIN 3
#define VX_CODEC_HW_INTEL 4

/* Results of the codec family. */
#define VX_CODEC_OK 0
#define VX_CODEC_BAD_KIND 1
#define VX_CODEC_DECODE_ERROR 4
#define VX_CODEC_NO_MEMORY 6
#define VX_CODEC_NO_VPP 8
#define VX_CODEC_NULL 36
#define VX_CODEC_VPP_SAME 39
#define VX_CODEC_MEDIA_UNSUPPORTED 1001
#define VX_CODEC_NOT_ALIGNED 1100
#define VX_CODEC_PICTURE_WAITING 1102
#define VX_CODEC_NO_PICTURE 1103
#define VX_CODEC_HW_FAILED 1106
#define VX_CODEC_FACTORY_FAILED 1107

/* Output kinds of GetOutputFrame. */
#define VX_OUT_SNAPSHOT 0
#define VX_OUT_TAKE 1
#define VX_OUT_PEEK 2
#define VX_OUT_FLUSH 3
#define VX_OUT_TAKE2 4

/* Module flags: which image-processing modules the stream has on. */
#define VX_MODU_DENOISE 0x1
#define VX_MODU_FRC 0x2
#define VX_MODU_STABILISE 0x4
#define VX_MODU_SHARPEN 0x8
#define VX_MODU_ADJUST 0x10
#define VX_MODU_ALL 0x1F
#define VX_MODU_COUNT 8

/* The stream's decode callback; hardware decoders call it with port -2 and
 * no frame before they release surfaces that handed-out frames refer to. */
typedef void (*PFVxDecCallBack)(int nPort, __tVXFrameInfo *pFrame, void *pContext);

/* SetParam kind 0: the open parameters. */
typedef struct TVxCodecOpenParam {
    int32_t nOutputMode; /* 0 shown in a window, 1 pictures wanted in system memory */
    void *hWnd;
    int32_t nPort;       /* not taken over: the factory sets the port */
    int32_t *pnModuSettings; /* VX_MODU_COUNT values */
    int32_t nModuFlags;
} TVxCodecOpenParam;

/* The hardware post-processing stage some decoders own. */
class IProcessVpp {
public:
    virtual ~IProcessVpp() {}
    virtual int VppSetParam(int nPort, void *pRecord) = 0;
    virtual int VppProcess(void *pSurface, __tVXFrameInfo *pFrame, int nDiscard) = 0;
    virtual int VppReSetParam(void *pValue) = 0;
    virtual int VppClose() = 0;
};

/* On Linux the direct-video surface record carries opaque pointers to the
 * GPU-surface stand-in's objects; natural layout. */
typedef struct TVxDisplayDesc {
    int32_t anHead[4];
    void *pDecoder;
    void *pSurface;
    int32_t nLeft, nTop, nRight, nBottom;
    int32_t anZero[2];
    int32_t nSurfaceWidth, nSurfaceHeight;
} TVxDisplayDesc;

typedef struct TVxSurfaceRecord {
    void *pSurface;
    void *pDevice;
    void *hWnd;
    TVxDisplayDesc *pDesc;
    void *pUnused;
    void *pAllocator;
    void *pSession;
} TVxSurfaceRecord;

class CVxBaseCodec {
public:
    CVxBaseCodec();
    virtual ~CVxBaseCodec();                                              /* slot 0 */
    virtual int SetParam(int nKind, void *pRecord);                       /* slot 1 */
    virtual int VideoDecodeProcess(tagRawData *pFrame, int nMode);        /* slot 2 */
    virtual int GetOutputFrame(int nKind, __tVXFrameInfo *pFrame);        /* slot 3 */
    virtual int TestMalloc(int nPixels, int nErrorCode);                  /* slot 4 */
    virtual int SetVppParam(int *pnSettings, int nFlags, void *pRecord);  /* slot 5 */
    virtual int VppProcess(void *pSurface, __tVXFrameInfo *pFrame, int nDiscard); /* slot 6 */
    virtual int ReSetVppParam(void *pValue);                              /* slot 7 */
    virtual int VppClose();                                               /* slot 8 */
    virtual int SetVSync(int nMode);                                      /* slot 9 */
    virtual int GetVSync();                                               /* slot 10 */
    virtual int ShowSurfaceStatis();                                      /* slot 11 */
    virtual int SetDiscontinuity();                                       /* slot 12 */
    virtual int SetDecCallBack(PFVxDecCallBack pfCallBack, void *pContext); /* slot 13 */
    virtual int SetUseSecondaryAdapter(int nFlag);                        /* slot 14 */

    CVxBaseCodec(const CVxBaseCodec &) = delete;
    CVxBaseCodec &operator=(const CVxBaseCodec &) = delete;

    int m_nPort;
    int m_nWidth;
    int m_nHeight;
    int m_nMediaType;
    int m_nKind;
    int m_nOutputMode;
    void *m_hWnd;
    PFVxDecCallBack m_pfDecCallBack;
    void *m_pDecContext;
    int32_t m_anModuSettings[VX_MODU_COUNT];
    int m_nModuFlags;
    int32_t m_anVppSettings[VX_MODU_COUNT];
    int m_nVppFlags;
    IProcessVpp *m_pVpp;
    int m_bVppActive;
    int m_bDiscontinuity;
    int m_nLastFrameID;
    int m_nBackBufferLimit;
    int m_bSecondaryAdapter;
    int m_nMultiThread;
    int m_nThreadNum;
    int m_nAppliedMultiThread;
    int m_nAppliedThreadNum;
    int m_bThreadSet;
};

/* Memory the test wants: 104 MB below 2,088,960 pixels, else 299 MB. */
int VxCodecNeedMB(int nPixels);

/* 0 with the new codec in *ppCodec and its port set; 1106 (*ppCodec null)
 * when the adapters rule hardware out; 1107 for an unknown kind. */
int CreateVideoCodec(int nPort, int nKind, CVxBaseCodec **ppCodec);

/* The adapter checks behind the choice. */
int GetDirectRenderAdapter(void);
int GetIntelDevice(int *pnResult);
int GetIntelDeviceMain(int *pnResult);

#endif
