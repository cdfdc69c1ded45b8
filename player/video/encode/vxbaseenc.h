/* The base of the video encoders: a ring of raw pictures waiting to be
 * encoded, the picture conversion into the encoder's layout, the OSD text
 * tiled over every picture, timing statistics, and the factory. */
#ifndef RENDIX_VIDEO_ENCODE_VXBASEENC_H
#define RENDIX_VIDEO_ENCODE_VXBASEENC_H

#include <stdint.h>

#include "rdxfont2bmp.h"
#include "rdxlock.h"
#include "vxencparam.h"
#include "vxosdconfig.h"

/* Encoder kinds */
#define VX_ENC_SOFT 0
#define VX_ENC_HW 1

/* Results of the encoders */
#define VX_ENC_OK 0
#define VX_ENC_BAD_PIXEL 1
#define VX_ENC_PROCESS_FAILED 4
#define VX_ENC_NO_MEMORY 6
#define VX_ENC_OSD_REGION 8
#define VX_ENC_FULL 11
#define VX_ENC_SURF_FORMAT 27
#define VX_ENC_SURF_LOCK 33
#define VX_ENC_SURF_NULL 36
#define VX_ENC_NO_FRAME 40
#define VX_ENC_SURF_LOCKED 48
#define VX_ENC_OSD_EMPTY 64
#define VX_ENC_OPEN_FAILED 1029
#define VX_ENC_CLOSE_FAILED 1030
#define VX_ENC_UNSUPPORTED 1051
#define VX_ENC_NO_HW 1106
#define VX_ENC_NO_SOFT 1107

#define VX_ENC_RING_SLOTS 5

/* Debug-save selector values */
#define VX_ENC_SAVE_TEXT 1
#define VX_ENC_SAVE_BLEND 4
#define VX_ENC_SAVE_INPUT 6

/* What an encoder reads and updates of its stream. */
struct TVEncOwner {
    int32_t nPort;
    int32_t nEncKind;
    int32_t bMD5;
    TVEncParam tApplied; /* what the encoder was last initialised with */
    VX_OSD_MODECONFIG tOsd;
    int32_t bOsdChanged;
    PFVEncRunTimeInfoCB pfRunTimeInfo;
    void *pRunTimeUser;
    int32_t nDebugSave;
};

/* The stream's encoded-frame callback. */
typedef void (*PFVxEncFrameCB)(TVEncOutFrame *ptFrame, void *pContext);

/* One timing group, in milliseconds. */
struct TVEncTiming {
    uint64_t qwMax;
    uint64_t qwMin;
    uint64_t qwTotal;
    uint64_t qwCount;
};

enum EVEncTiming {
    VE_T_WRITE_WAITLOCK,
    VE_T_WRITE_SURFLOCK,
    VE_T_WRITE_CONVERT,
    VE_T_WRITE_EXIT,
    VE_T_RUN_WAITLOCK,
    VE_T_RUN_READ,
    VE_T_RUN_OSD,
    VE_T_RUN_PRORUN,
    VE_T_GROUPS
};

/* Picture planes: I420 Y, U, V; NV12 Y, UV; packed layouts the first only. */
struct TVEncPlanes {
    uint8_t *apby[3];
};

class IRdxSurface9;

class CVxBaseEnc {
public:
    CVxBaseEnc();
    virtual ~CVxBaseEnc();                                           /* slot 0 */
    virtual int EncodeInit(TVEncParam *ptParam);                     /* slot 1 */
    virtual int Run();                                               /* slot 2 */
    virtual int SetCallBack(PFVxEncFrameCB pfCallBack, void *pContext); /* slot 3 */
    virtual int VideoFrameWrite(TVEncFrame *ptFrame, TVEncParam *ptParam); /* slot 4 */
    virtual int RingReset();                                         /* slot 5 */
    virtual int ForceKeyFrame();                                     /* slot 6 */
    virtual int ResetDevice();                                       /* slot 7 */
    virtual int VideoFrameReadAdd(int nRingSize);                    /* slot 8 */
    virtual int VideoFrameRead(void **ppEntry);                      /* slot 9 */

    CVxBaseEnc(const CVxBaseEnc &) = delete;
    CVxBaseEnc &operator=(const CVxBaseEnc &) = delete;

    int VideoBufMalloc(size_t uSize);
    /* Source stride in bytes of the first plane; the target stride is the
     * luma stride (I420 chroma takes half, NV12 chroma the same). */
    int VideoTypeConvert(int nSrcStride, int nSrcHeight, int nSrcType, const TVEncPlanes &tSrc, int nSrcWidth,
                         int nDstType, const TVEncPlanes &tDst, int nDstStride, int nDstWidth, int nDstHeight);
    /* nOsdType: 420 for I420 pictures, 42012 for NV12. */
    int OsdBlend(uint8_t *pbySecond, uint8_t *pbyThird, uint8_t *pbyLuma, int nWidth, int nHeight, int nOsdType);
    int CreateOsd(const VX_OSD_MODECONFIG *ptConfig, int nWidth, int nHeight);
    /* Takes the changed flag and rebuilds the canvas when this picture needs
     * it; *pbOn false while the OSD is off. */
    int OsdPrepare(int nWidth, int nHeight, bool *pbOn, bool *pbRebuilt);
    /* The canvas's 32-bit pixels, last row first. */
    const uint8_t *OsdPixels() const;
    /* The text repeated over a canvas of whole tiles that covers the frame. */
    int TileOsd(const TFont2BmpImage &tText, int nWidth, int nHeight);

    /* A hardware surface frame's picture locked for reading as NV12; 0 with
     * *ppSurface to unlock, else 36, 33, 27 or 48, logged. */
    int LockSurfaceSource(const TVEncFrame &f, const char *szCaller, IRdxSurface9 **ppSurface, int *pnStride,
                          TVEncPlanes *ptSrc);
    /* A run's start: the lock taken and kept, the oldest entry read, both timed. */
    int RunRead(void **ppEntry);
    /* The stream's run-time information callback, when one is set. */
    void RunTimeInfo(int nKind, uint32_t u32FrameId, int nResult);
    void AddTiming(int nGroup, uint64_t qwMs);
    void ClearTiming();
    int Port() const { return m_ptOwner != nullptr ? m_ptOwner->nPort : -1; }

    TVEncOwner *m_ptOwner;
    PFVxEncFrameCB m_pfEncodeCB;
    void *m_pEncodeContext;
    int m_nEncKind;
    CRdxLock m_tLock;
    TVEncTiming m_atTiming[VE_T_GROUPS];
    uint8_t *m_pYuvConvertBuf;
    size_t m_uYuvConvertSize;
    int m_nWriteIndex;
    int m_nReserved;
    int m_nReadIndex;
    int m_nCount;
    int m_bForceKey;
    /* OSD: the canvas is a BMP in memory behind 16 free bytes. */
    uint8_t *m_pOsdBuf;
    int m_nOsdWidth;
    int m_nOsdHeight;
    size_t m_uOsdBufSize;
    int m_nTextWidth;
    int m_nTextHeight;
    int m_nOsdPort; /* -1 when none */
    int m_nOsdPortWidth;
    int m_nOsdPortHeight;
    int m_nOsdRegion; /* -1 when none */
    int m_nOsdBuiltWidth;
    int m_nOsdBuiltHeight;

protected:
    uint64_t m_aqwLogged[2]; /* the write and run counts last logged */
    void LogWriteTiming();
    void LogRunTiming();

private:
    void LogTiming(int nFirst, int nCountGroup, uint64_t *pqwLogged, const char *szFormat);
};

/* Whether two parameter records ask for the same encoding (the logged-only
 * fields aside). */
inline bool VxEncSameSettings(const TVEncParam &a, const TVEncParam &b)
{
    return a.l32Width == b.l32Width && a.l32Height == b.l32Height && a.l32Type == b.l32Type &&
           a.l32Fps == b.l32Fps && a.l32BitRate == b.l32BitRate && a.l32Qp == b.l32Qp && a.l32Key == b.l32Key &&
           a.l32Profile == b.l32Profile && a.l32Level == b.l32Level && a.l32BFrames == b.l32BFrames;
}

inline bool VxEncIsPixelType(uint32_t n) { return (n >= 101 && n <= 102) || n == 108 || (n >= 111 && n <= 113); }

/* Whether a frame can be read whole and encoded at the parameters' size: odd
 * sizes have no whole chroma rows, and a short buffer would be read past. */
bool VxEncFrameUsable(const TVEncFrame &f, const TVEncParam &t);

/* 0 with a new encoder for the owner; 1106 no hardware encoder, 1107 the
 * software one could not be made. */
int CreateVideoEncoder(TVEncOwner *ptOwner, int bHardware, CVxBaseEnc **ppEnc);
/* 0 and whether the first primary display adapter is Intel's; -1 without a
 * primary adapter. */
int VxEncIntelCheck(int *pbIntel);

/* A debug save into the engine's debug folder; 0 or an errno. */
int VxEncDebugSave(const char *szName, const uint8_t *pby, size_t uLen);

#endif
