/* The video-memory objects that the hardware decoders, the encoder's
 * video-memory path and the OpenGL renderer's direct-video path share: a 3-D
 * device on an X11 window, its surfaces, a device manager and a video
 * processor. Two libraries implement them in ordinary memory:
 * librdxd3d9.so (Direct3DCreate9Ex) and librdxdxva2.so (the device manager
 * and the video services). Objects are reference counted; Release of the last
 * reference frees one. Results: 0 success, negative failure. */
#ifndef SCENARA_PORT_D3D9_RDXD3D9_H
#define SCENARA_PORT_D3D9_RDXD3D9_H

#include <stdint.h>

typedef int32_t RDXHRESULT;
typedef unsigned long TRdxWnd; /* an X11 window id or a test memory surface */
typedef uintptr_t TRdxHandle;

enum ERdxResult : int32_t {
    RDX_D3D_OK = 0,
    RDX_D3D_PRESENT_OCCLUDED = 0x0876A001, /* success with a note */
    RDX_D3DERR_INVALIDCALL = -0x7789F001,
    RDX_D3DERR_NOTAVAILABLE = -0x7789F002,
    RDX_D3DERR_OUTOFVIDEOMEMORY = -0x7789F003,
    RDX_D3DERR_DEVICELOST = -0x7789F004,
    RDX_D3DERR_DEVICENOTRESET = -0x7789F005,
    RDX_D3DERR_DRIVERINTERNAL = -0x7789F006,
    RDX_E_NOINTERFACE = -0x7FFFBFFE,
    RDX_E_HANDLE = -0x7FF8FFFA,
    RDX_E_FAIL = -0x7FFFBFFB,
    RDX_DXVA2_E_NEW_VIDEO_DEVICE = -0x7FE1F000,
    RDX_DXVA2_E_NOT_INITIALIZED = -0x7FE1F001,
    RDX_DXVA2_E_BLIT = -0x7FE1F002,
    RDX_E_PENDING = -0x7FFFFFF6, /* 0x8000000A: the device is busy, try again */
    /* A decoder surface read before its picture was decoded. */
    RDX_E_PICTURE_NOT_DECODED = -0x7FE1F010,
};

/* Pixel formats: the YUV ones by their four-character codes. */
#define RDX_FOURCC(a, b, c, d) \
    (static_cast<uint32_t>(a) | (static_cast<uint32_t>(b) << 8) | (static_cast<uint32_t>(c) << 16) | \
     (static_cast<uint32_t>(d) << 24))
enum ERdxFormat : uint32_t {
    RDX_FMT_UNKNOWN = 0,
    RDX_FMT_A8R8G8B8 = 21, /* bytes blue, green, red, alpha */
    RDX_FMT_X8R8G8B8 = 22,
    RDX_FMT_NV12 = RDX_FOURCC('N', 'V', '1', '2'),
    RDX_FMT_YV12 = RDX_FOURCC('Y', 'V', '1', '2'),
    RDX_FMT_I420 = RDX_FOURCC('I', '4', '2', '0'),
};

enum ERdxPool : uint32_t { RDX_POOL_DEFAULT = 0, RDX_POOL_MANAGED = 1, RDX_POOL_SYSTEMMEM = 2 };
enum ERdxFilter : uint32_t { RDX_FILTER_NONE = 0, RDX_FILTER_POINT = 1, RDX_FILTER_LINEAR = 2 };
enum ERdxLockFlags : uint32_t { RDX_LOCK_READONLY = 0x10, RDX_LOCK_DISCARD = 0x2000 };
enum ERdxClearFlags : uint32_t { RDX_CLEAR_TARGET = 1 };

struct TRdxRect {
    int32_t nLeft;
    int32_t nTop;
    int32_t nRight;
    int32_t nBottom;
};

struct TRdxSurfaceDesc {
    uint32_t dwFormat;
    uint32_t dwPool;
    uint32_t dwUsage;
    uint32_t dwWidth;
    uint32_t dwHeight;
};

/* A locked surface: rows of the first plane nPitch bytes apart; the other
 * planes follow it at nPitch x height (NV12: one interleaved chroma plane of
 * the same pitch; YV12 and I420: two planes of half the pitch). */
struct TRdxLockedRect {
    int32_t nPitch;
    void *pBits;
};

struct TRdxDisplayMode {
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwRefreshRate;
    uint32_t dwFormat;
};

struct TRdxPresentParams {
    uint32_t dwBackBufferWidth; /* 0: the window's client size */
    uint32_t dwBackBufferHeight;
    uint32_t dwBackBufferFormat;
    uint32_t dwBackBufferCount;
    uint32_t dwSwapEffect;
    TRdxWnd hDeviceWindow; /* 0: the focus window */
    int32_t bWindowed;
    uint32_t dwFlags;
    uint32_t dwPresentationInterval;
};

struct TRdxGuid {
    uint32_t dwData1;
    uint16_t wData2;
    uint16_t wData3;
    uint8_t abData4[8];
};

inline bool RdxGuidEqual(const TRdxGuid &a, const TRdxGuid &b)
{
    if (a.dwData1 != b.dwData1 || a.wData2 != b.wData2 || a.wData3 != b.wData3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.abData4[i] != b.abData4[i]) {
            return false;
        }
    }
    return true;
}

/* Identities of our own for the services a caller asks the manager for. */
static const TRdxGuid RDX_IID_VIDEO_PROCESSOR_SERVICE = {0x52445856, 0x0001, 0x0001, {'v', 'p', 's', 'e', 'r', 'v', 0, 1}};
static const TRdxGuid RDX_IID_VIDEO_DECODER_SERVICE = {0x52445856, 0x0001, 0x0002, {'v', 'd', 's', 'e', 'r', 'v', 0, 1}};
static const TRdxGuid RDX_GUID_PROGRESSIVE_DEVICE = {0x52445856, 0x0002, 0x0001, {'p', 'r', 'o', 'g', 'r', 'e', 's', 's'}};

class IRdxUnknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IRdxUnknown() = default;
};

class IRdxDevice9Ex;

class IRdxSurface9 : public IRdxUnknown {
public:
    virtual RDXHRESULT GetDesc(TRdxSurfaceDesc *pDesc) = 0;
    /* The whole surface is locked; a rectangle only moves pBits to its corner
     * (first plane). A second lock before the unlock fails. */
    virtual RDXHRESULT LockRect(TRdxLockedRect *pLocked, const TRdxRect *pRect, uint32_t dwFlags) = 0;
    virtual RDXHRESULT UnlockRect() = 0;
    /* The device that made the surface (a reference is added), or null for a
     * surface of a video service made without one. */
    virtual RDXHRESULT GetDevice(IRdxDevice9Ex **ppDevice) = 0;
};

class IRdxDevice9Ex : public IRdxUnknown {
public:
    /* 0, or RDX_D3DERR_DEVICELOST until the device is reset. */
    virtual RDXHRESULT TestCooperativeLevel() = 0;
    virtual RDXHRESULT CheckDeviceState(TRdxWnd hWnd) = 0;
    virtual RDXHRESULT Reset(TRdxPresentParams *pParams) = 0;
    virtual RDXHRESULT ResetEx(TRdxPresentParams *pParams, TRdxDisplayMode *pFullscreenMode) = 0;
    /* Fills the back buffer (or the given rectangles of it) with an ARGB colour. */
    virtual RDXHRESULT Clear(uint32_t dwCount, const TRdxRect *pRects, uint32_t dwFlags, uint32_t dwColor, float fZ,
                             uint32_t dwStencil) = 0;
    /* The mode of the monitor that shows the device's window. */
    virtual RDXHRESULT GetDisplayMode(uint32_t dwSwapChain, TRdxDisplayMode *pMode) = 0;
    virtual RDXHRESULT GetBackBuffer(uint32_t dwSwapChain, uint32_t dwIndex, uint32_t dwType,
                                     IRdxSurface9 **ppSurface) = 0;
    virtual RDXHRESULT CreateOffscreenPlainSurface(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwFormat,
                                                   uint32_t dwPool, IRdxSurface9 **ppSurface, TRdxHandle *pShared) = 0;
    virtual RDXHRESULT CreateRenderTarget(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwFormat,
                                          uint32_t dwMultiSample, uint32_t dwQuality, int32_t bLockable,
                                          IRdxSurface9 **ppSurface, TRdxHandle *pShared) = 0;
    /* Copies a rectangle of one surface onto a rectangle of another, scaling
     * and converting between NV12, YV12, I420 and the 32-bit formats. */
    virtual RDXHRESULT StretchRect(IRdxSurface9 *pSource, const TRdxRect *pSourceRect, IRdxSurface9 *pDest,
                                   const TRdxRect *pDestRect, uint32_t dwFilter) = 0;
    virtual RDXHRESULT ColorFill(IRdxSurface9 *pSurface, const TRdxRect *pRect, uint32_t dwColor) = 0;
    /* The window the device was made for. */
    virtual TRdxWnd GetWindow() = 0;
};

class IRdxDirect3D9Ex : public IRdxUnknown {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual RDXHRESULT GetAdapterDisplayModeEx(uint32_t dwAdapter, TRdxDisplayMode *pMode, uint32_t *pdwRotation) = 0;
    virtual RDXHRESULT CheckDeviceFormatConversion(uint32_t dwAdapter, uint32_t dwDeviceType, uint32_t dwSource,
                                                   uint32_t dwTarget) = 0;
    virtual RDXHRESULT CreateDeviceEx(uint32_t dwAdapter, uint32_t dwDeviceType, TRdxWnd hFocusWindow,
                                      uint32_t dwBehavior, TRdxPresentParams *pParams,
                                      TRdxDisplayMode *pFullscreenMode, IRdxDevice9Ex **ppDevice) = 0;
};

/* A sample of a video-processor blit: the picture (first sample) or a
 * sub-stream blended over it with its per-pixel alpha times fPlaneAlpha. */
struct TRdxVideoSample {
    IRdxSurface9 *pSurface;
    TRdxRect rcSource;
    TRdxRect rcDest;
    float fPlaneAlpha;
};

struct TRdxBltParams {
    TRdxRect rcTarget;
    uint32_t dwBackgroundColor; /* ARGB outside the picture */
};

struct TRdxVideoDesc {
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwFormat;
};

class IRdxVideoProcessor : public IRdxUnknown {
public:
    virtual RDXHRESULT VideoProcessBlt(IRdxSurface9 *pTarget, const TRdxBltParams *pParams,
                                       const TRdxVideoSample *pSamples, uint32_t dwCount) = 0;
};

class IRdxVideoAccelService : public IRdxUnknown {
public:
    /* dwBackBuffers + 1 surfaces into ppSurfaces[]. */
    virtual RDXHRESULT CreateSurface(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBackBuffers, uint32_t dwFormat,
                                     uint32_t dwPool, uint32_t dwUsage, uint32_t dwType, IRdxSurface9 **ppSurfaces,
                                     TRdxHandle *pShared) = 0;
};

class IRdxVideoProcessorService : public IRdxVideoAccelService {
public:
    virtual RDXHRESULT GetVideoProcessorDeviceGuids(const TRdxVideoDesc *pDesc, uint32_t *pdwCount,
                                                    TRdxGuid *pGuids, uint32_t dwCapacity) = 0;
    virtual RDXHRESULT CreateVideoProcessor(const TRdxGuid &tDevice, const TRdxVideoDesc *pDesc,
                                            uint32_t dwTargetFormat, uint32_t dwMaxSubStreams,
                                            IRdxVideoProcessor **ppProcessor) = 0;
};

class IRdxDeviceManager9 : public IRdxUnknown {
public:
    virtual RDXHRESULT ResetDevice(IRdxDevice9Ex *pDevice, uint32_t dwResetToken) = 0;
    virtual RDXHRESULT OpenDeviceHandle(TRdxHandle *phDevice) = 0;
    virtual RDXHRESULT CloseDeviceHandle(TRdxHandle hDevice) = 0;
    /* RDX_DXVA2_E_NEW_VIDEO_DEVICE once the device was reset after the handle was opened. */
    virtual RDXHRESULT TestDevice(TRdxHandle hDevice) = 0;
    virtual RDXHRESULT LockDevice(TRdxHandle hDevice, IRdxDevice9Ex **ppDevice, int32_t bBlock) = 0;
    virtual RDXHRESULT UnlockDevice(TRdxHandle hDevice, int32_t bSaveState) = 0;
    virtual RDXHRESULT GetVideoService(TRdxHandle hDevice, const TRdxGuid &tService, void **ppService) = 0;
};

/* Faults that only tests script, each for the given number of calls:
 * RdxStandinScriptFault, looked up by name in either library. */
enum ERdxStandinFault {
    RDX_FAULT_CREATE_DEVICE = 0,
    RDX_FAULT_RESET,
    RDX_FAULT_CREATE_SURFACE,
    RDX_FAULT_STRETCH,
    RDX_FAULT_BLIT,
    RDX_FAULT_DEVICE_LOST, /* the devices made so far report lost until reset */
    RDX_FAULT_DECODE_PENDING, /* BeginFrame of a video decoder answers RDX_E_PENDING */
    RDX_FAULT_COUNT
};

extern "C" {
typedef RDXHRESULT (*PRdxDirect3DCreate9Ex)(uint32_t dwSdkVersion, IRdxDirect3D9Ex **ppD3D);
typedef RDXHRESULT (*PRdxDXVA2CreateDirect3DDeviceManager9)(uint32_t *pdwResetToken, IRdxDeviceManager9 **ppManager);
typedef RDXHRESULT (*PRdxDXVA2CreateVideoService)(IRdxDevice9Ex *pDevice, const TRdxGuid *pService, void **ppService);
typedef int (*PRdxStandinScriptFault)(int nFault, int nCount);
/* Device handles of all managers: open now, and opened since the load. */
typedef int (*PRdxStandinDeviceHandles)(int *pnOpen, int *pnOpened);
}

#endif
