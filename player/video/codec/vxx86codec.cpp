/*
 * Decodes H.264 and H.265 on the graphics hardware through the Media SDK, with surfaces in
 * Direct3D 9 or system memory. VideoDecodeProcess collects compressed bytes in one bitstream
 * buffer, queues each stored frame's header, builds the decoder at a key frame and then decodes.
 * Each picture taken from the library gets the oldest queued header and passes through the states
 * free, decoding, decoded and rendered; GetOutputFrame hands out the oldest decoded one. An
 * optional processing stage can replace the decoder's surfaces as the output list. The sequence
 * counters are shared by the whole process, and building or tearing down takes the module lock.
 */
#include "video/codec/vxx86codec.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "rdxdllmanage.h"
#include "rdxfreq.h"
#include "rdxlock.h"
#include "core/api/rdxsettings.h"
#include "rdxlog.h"
#include "ulx/ulxlog.h"
#include "x11window.h"
#include "video/codec/mfxd3dalloc.h"
#include "video/codec/mfxprocessvpp.h"
#include "video/codec/mfxsysalloc.h"
#include "video/codec/vxbackbuf.h"
#include "video/decode/vxvdapi.h"

namespace {
const char kLogModule[] = "VideoDecode";
// The long wait is for a picture the decoder has just accepted; the short one below is spent per
// surface when SyncList sweeps over a whole list.
const uint32_t kSyncWaitMs = 60000;
const uint32_t kForcedSyncMs = 10;
const uint32_t kD3DSdkVersion = 32;
// Used for every vertical-sync mode but 1, which presents with interval 0 instead.
const uint32_t kPresentImmediate = 0x80000000u;
const uint32_t kSoftwareVpMultithreadFpu = 0x20 | 0x4 | 0x2;

// Process-wide and unguarded: the oldest picture is the one with the smallest pair.
uint32_t g_dwDecSeq = 0;
// Goes up by one when g_dwDecSeq wraps, so that order survives the overflow: the frame numbered
// (0, 4294967295) is followed by (1, 0).
uint32_t g_dwDecEpoch = 0;
// SaveStuck runs only while this is exactly 1.
int g_nSaveBs = 0;

// Both counters go back together, since pictures are ordered by the pair. MfxDecInit calls this
// before its frame is queued, so that frame gets the pair (0, 0).
void RestartSequence()
{
    g_dwDecSeq = 0;
    g_dwDecEpoch = 0;
}

// Wall-clock time in milliseconds: 5 s and 250000000 ns give 5250. It can jump when the clock is
// set, so it suits names and log lines, not the measuring of intervals.
int64_t NowMs()
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Rate conversion gives two pictures per frame: the stage's numbers order them.
bool Older(const TMfxSurfaceRec &a, const TMfxSurfaceRec &b)
{
    // The epoch decides first: (0, 4294967295) is older than (1, 0), though its sequence number is
    // larger.
    if (a.dwEpoch != b.dwEpoch) {
        return a.dwEpoch < b.dwEpoch;
    }
    return a.dwSeq != b.dwSeq ? a.dwSeq < b.dwSeq : a.tHead.dwFrameID < b.tHead.dwFrameID;
}
}  // namespace

// Stores the switch for the whole process, so it holds for every codec object, and reports 0
// whatever the value.
extern "C" RDX_API int rdxsavebs(int nValue)
{
    g_nSaveBs = nValue;
    return 0;
}

// A session that cannot be opened here is no failure of the object: m_pSession stays null and
// MfxDecInit tries again. The display and the processing stage may be null too when memory is
// short, which the device code and MfxDecClose check for.
CVxX86Codec::CVxX86Codec()
    : m_pSession(nullptr), m_pPlugin(nullptr), m_pAlloc(nullptr), m_tPar(), m_tBs(), m_tResp(), m_pSurf(nullptr),
      m_nSurfaces(0), m_pOutList(nullptr), m_nOutList(0), m_pHead(nullptr), m_pTail(nullptr), m_pCopy(nullptr), m_nCopy(0), m_nVSync(2),
      m_nDeviceVSync(2), m_nBuffered(0), m_dwFullOffset(0), m_dwFullLength(0), m_pD3D(nullptr), m_pDevice(nullptr),
      m_pManager(nullptr), m_dwResetToken(0), m_tPresent(), m_pDisplay(new (std::nothrow) CPortDisplay()), m_tDirect(),
      m_tDirectDesc()
{
    m_nKind = VX_CODEC_HW;
    MfxSessionInit();
    m_pVpp = new (std::nothrow) CMfxProcessVpp();
}

// The decoder is closed while m_pVpp still exists, because MfxDecClose calls VppClose. MfxDecClose
// returns at once when there is no session, so the device is released here as well, and the
// Direct3D object goes only after its device.
CVxX86Codec::~CVxX86Codec()
{
    FreeList();
    MfxDecClose();
    free(m_tBs.Data);
    m_tBs = mfxBitstream();
    ReleaseDevice();
    if (m_pD3D != nullptr) {
        m_pD3D->Release();
        m_pD3D = nullptr;
    }
    free(m_pCopy);
    m_pCopy = nullptr;
    delete m_pVpp;
    m_pVpp = nullptr;
    delete m_pDisplay;
}

bool CVxX86Codec::VideoMemory() const { return m_pAlloc != nullptr && m_pAlloc->VideoMemory(); }

// Makes the decoder's own surfaces the output list. The list is borrowed, not owned, and
// m_pOutList == m_pSurf is how other methods see that no separate stage output is in use.
void CVxX86Codec::UseDecoderOutput()
{
    m_pOutList = m_pSurf;
    m_nOutList = m_nSurfaces;
}

// Only notes the wish. MfxDecInit compares it with the mode the device was made with and, in
// video-memory mode, closes the decoder and makes both anew when they differ.
int CVxX86Codec::SetVSync(int nMode)
{
    m_nVSync = nMode;
    return 0;
}

int CVxX86Codec::GetVSync() { return m_nVSync; }

// Can be called repeatedly: what already exists is kept. Returns -6 without the Direct3D entry
// point, -2 when the Direct3D object cannot be made, else the library's status.
int CVxX86Codec::MfxSessionInit()
{
    auto pfCreate = reinterpret_cast<PRdxDirect3DCreate9Ex>(VXVD_Direct3DCreate9Ex());
    if (pfCreate == nullptr) {
        return -6;
    }
    if (m_pD3D == nullptr && pfCreate(kD3DSdkVersion, &m_pD3D) != 0) {
        m_pD3D = nullptr;
        return -2;
    }
    if (m_pSession != nullptr) {
        return 0;
    }
    // Minor stays 0, so the session asks for no more than interface version 1.0.
    mfxVersion tVer{};
    tVer.Major = 1;
    int n = MFXInit(MFX_IMPL_HARDWARE_ANY, &tVer, &m_pSession);
    if (n != 0) {
        m_pSession = nullptr;
        // The first call lets the library look on any adapter; this one falls back to the default
        // hardware implementation.
        n = MFXInit(MFX_IMPL_HARDWARE, &tVer, &m_pSession);
        if (n != 0) {
            m_pSession = nullptr;
        }
    }
    if (m_pSession == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MFXInit Error : %d", m_nPort, __func__, __LINE__, n);
    }
    return n;
}

// Gives the Direct3D adapter number that belongs to the session's hardware, as decoder and device
// have to share surfaces. The library counts from one, Direct3D from zero: HARDWARE2 becomes
// adapter 1. Without the secondary-adapter setting, or when the session cannot be asked, it is
// adapter 0.
int CVxX86Codec::D3DAdapter()
{
    if (!m_bSecondaryAdapter) {
        return 0;
    }
    if (m_pSession == nullptr) {
        MfxSessionInit();
    }
    mfxIMPL nImpl = 0;
    if (m_pSession == nullptr || MFXQueryIMPL(m_pSession, &nImpl) != 0) {
        return 0;
    }
    // The implementation value also carries bits for the acceleration interface; the macro strips
    // them so that the cases can match.
    switch (MFX_IMPL_BASETYPE(nImpl)) {
    case MFX_IMPL_HARDWARE2:
        return 1;
    case MFX_IMPL_HARDWARE3:
        return 2;
    case MFX_IMPL_HARDWARE4:
        return 3;
    default:
        return 0;
    }
}

// The four results are zeroed first, so they are defined even without a display object. The
// callers go by the numbers and not by the return value.
bool CVxX86Codec::BackBufferSize(int *pnWidth, int *pnHeight, int *pnMonW, int *pnMonH)
{
    *pnWidth = *pnHeight = *pnMonW = *pnMonH = 0;
    return m_pDisplay != nullptr && VxBackBufferSize(m_pDisplay, reinterpret_cast<TPortWnd>(m_hWnd),
                                                     m_nBackBufferLimit, pnWidth, pnHeight, pnMonW, pnMonH);
}

// Builds the device, then the manager that shares it with the decoder. An existing device or
// manager counts as done. On failure, parts already made are left in the members, and MfxDecInit
// calls ReleaseDevice for them; m_tPresent and m_nDeviceVSync are written only after full success.
int CVxX86Codec::MfxD3DDeviceInit()
{
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]MFX D3D device init", m_nPort);
    if (m_pDevice != nullptr || m_pManager != nullptr) {
        return 0;
    }
    const TPortWnd hWnd = reinterpret_cast<TPortWnd>(m_hWnd);
    TPortRect rcWnd;
    // The rectangle itself is not used: asking for it tests that the window exists.
    if (m_pDisplay == nullptr || hWnd == 0 || !m_pDisplay->GetClientRect(hWnd, &rcWnd)) {
        return VX_MFX_NO_WINDOW;
    }
    auto pfCreate = reinterpret_cast<PRdxDirect3DCreate9Ex>(VXVD_Direct3DCreate9Ex());
    if (pfCreate == nullptr) {
        return -6;
    }
    if (m_pD3D == nullptr && pfCreate(kD3DSdkVersion, &m_pD3D) != 0) {
        m_pD3D = nullptr;
        return VX_MFX_NO_SURFACE;
    }
    int w, h, nMonW, nMonH, nSysW = 0, nSysH = 0;
    BackBufferSize(&w, &h, &nMonW, &nMonH);
    m_pDisplay->GetVirtualScreen(hWnd, &nSysW, &nSysH);
    TRdxPresentParams t = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), RDX_FMT_X8R8G8B8, 0, 1, hWnd, 1, 0x11,
                           m_nVSync == 1 ? 0u : kPresentImmediate};
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]BackBufferWidth/Height is [w:%d,h:%d],sys[w:%d,h:%d]", m_nPort, w, h,
                nSysW, nSysH);
    // CreateDeviceEx may write into the parameters it is given, so the reset below works from a
    // copy taken before the call. That copy is also what m_tPresent keeps.
    TRdxPresentParams tReset = t;
    RDXHRESULT hr = m_pD3D->CreateDeviceEx(static_cast<uint32_t>(D3DAdapter()), 1, hWnd, kSoftwareVpMultithreadFpu, &t,
                                           nullptr, &m_pDevice);
    // hr carries the first failure down the chain, and each later step runs only while it is 0.
    if (hr != 0) {
        m_pDevice = nullptr;
    } else if ((hr = m_pDevice->ResetEx(&tReset, nullptr)) == 0 &&
               (hr = m_pDevice->Clear(0, nullptr, RDX_CLEAR_TARGET, 0xFF000000u, 1.0f, 0)) == 0) {
        // The token returned here must accompany every ResetDevice call on this manager, so it is
        // kept for MfxD3DDeviceReset.
        hr = DXVA2_CreateDirect3DDeviceManager9(&m_dwResetToken, reinterpret_cast<void **>(&m_pManager));
        if (hr != 0) {
            m_pManager = nullptr;
        } else {
            hr = m_pManager->ResetDevice(m_pDevice, m_dwResetToken);
        }
    }
    if (hr != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> fail:0x%x", m_nPort, __func__, static_cast<unsigned>(hr));
        return VX_MFX_NO_SURFACE;
    }
    m_tPresent = tReset;
    m_nDeviceVSync = m_nVSync;
    return 0;
}

// Brings a lost device back with its recorded parameters and a fresh back-buffer size. In
// system-memory mode there is nothing to reset and 0 lets the caller go on to the decoder; without
// a device or manager the result is -2.
int CVxX86Codec::MfxD3DDeviceReset()
{
    if (m_nOutputMode != 0) {
        return 0;
    }
    if (m_pManager == nullptr || m_pDevice == nullptr) {
        return -2;
    }
    // The size of the monitor that shows the window, as at creation: one
    // adapter drives every monitor here.
    int w, h, nMonW, nMonH;
    BackBufferSize(&w, &h, &nMonW, &nMonH);
    RDXHRESULT hr = 0;
    TRdxPresentParams t = m_tPresent;
    t.dwBackBufferWidth = static_cast<uint32_t>(w);
    t.dwBackBufferHeight = static_cast<uint32_t>(h);
    // The device comes first, and the manager is told of it only if that worked. A failure of
    // either leaves m_tPresent as it was.
    if ((hr = m_pDevice->Reset(&t)) != 0 || (hr = m_pManager->ResetDevice(m_pDevice, m_dwResetToken)) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> reset fail:0x%x", m_nPort, __func__,
                    static_cast<unsigned>(hr));
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    }
    m_tPresent = t;
    return 0;
}

// The manager refers to the device and is released before it. The two surface records are blanked
// because they hold pointers to the device and to a surface. m_pD3D stays, ready for the next
// device.
void CVxX86Codec::ReleaseDevice()
{
    if (m_pDevice == nullptr && m_pManager == nullptr) {
        return;
    }
    const void *pManager = m_pManager;
    const void *pDevice = m_pDevice;
    if (m_pManager != nullptr) {
        m_pManager->Release();
        m_pManager = nullptr;
    }
    if (m_pDevice != nullptr) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
    m_tPresent = TRdxPresentParams();
    m_tDirect = TVxSurfaceRecord();
    m_tDirectDesc = TVxDisplayDesc();
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "release d3d9 device end,device manager:%p,pD3DD9:%p", pManager, pDevice);
}

// Connects the session to the device manager and gives it an allocator for video surfaces.
// m_pAlloc is set only when every step has worked, since CreateAllocator reads a null there as the
// sign to fall back to system memory.
int CVxX86Codec::MfxD3DAllocatorInit()
{
    int n = MFXVideoCORE_SetHandle(m_pSession, MFX_HANDLE_D3D9_DEVICE_MANAGER, m_pManager);
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d]  MFXVideoCORE_SetHandle Error : %d", m_nPort, __func__,
                    __LINE__, n);
        return n;
    }
    CMfxD3DAllocator *p = new (std::nothrow) CMfxD3DAllocator(TMfxD3DAllocatorParams{m_pManager});
    if (p == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d]  new D3DFrameAllocator failed", m_nPort, __func__,
                    __LINE__);
        return MFX_ERR_MEMORY_ALLOC;
    }
    n = MFXVideoCORE_SetFrameAllocator(m_pSession, static_cast<mfxFrameAllocator *>(p));
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d]  MFXVideoCORE_SetFrameAllocator  Error : %d", m_nPort,
                    __func__, __LINE__, n);
        // The session has refused it, so it is still owned here. Once stored in m_pAlloc, it lives
        // until MfxDecClose has closed the session.
        delete p;
        return n;
    }
    m_pAlloc = p;
    return 0;
}

// Picks the kind of memory for the decoded pictures. When the video-memory allocator cannot be set
// up, the device is released and m_nOutputMode changes to system memory, so the steps that follow
// in MfxDecInit take the system-memory branches.
int CVxX86Codec::CreateAllocator()
{
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]create allocator", m_nPort);
    if (m_nOutputMode != 0) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]create system mem allocator", m_nPort);
    } else {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]create render mem allocator", m_nPort);
        if (m_pManager != nullptr && MfxD3DAllocatorInit() != 0) {
            ReleaseDevice();
        }
        if (m_pAlloc == nullptr) {
            // The decoder's output pattern follows the fall-back, so that it
            // matches the surfaces it will be given.
            m_nOutputMode = 1;
            m_tPar.IOPattern = MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
        }
    }
    if (m_pAlloc == nullptr) {
        m_pAlloc = new (std::nothrow) CMfxSysAllocator();
        if (m_pAlloc == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<MFX::CreateSystem> malloc error", m_nPort);
            return -4;
        }
    }
    // Runs for either kind of allocator. On failure the object stays in m_pAlloc, and MfxDecInit's
    // closing step deletes it.
    const int n = m_pAlloc->Init();
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] m_pMFXAllocator->Init Error : %d", m_nPort, __func__,
                    __LINE__, n);
    }
    return n;
}

// Reads the stream's headers from the collected bytes into m_tPar. MFX_ERR_MORE_DATA means they
// are not complete yet. If the buffer is also full, its size is doubled, say from 1000 to 2000
// bytes, with the held bytes moved to the front; the status stays the same.
int CVxX86Codec::InitMfxParams()
{
    const int n = MFXVideoDECODE_DecodeHeader(m_pSession, &m_tBs, &m_tPar);
    if (n == MFX_ERR_MORE_DATA) {
        if (m_tBs.DataLength == m_tBs.MaxLength) {
            const uint32_t dwMax = m_tBs.MaxLength * 2;
            uint8_t *p = static_cast<uint8_t *>(malloc(dwMax));
            if (p == nullptr) {
                return MFX_ERR_MEMORY_ALLOC;
            }
            memcpy(p, m_tBs.Data + m_tBs.DataOffset, m_tBs.DataLength);
            free(m_tBs.Data);
            m_tBs.Data = p;
            m_tBs.DataOffset = 0;
            m_tBs.MaxLength = dwMax;
        }
        return MFX_ERR_MORE_DATA;
    }
    if (n < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MFXVideoDECODE_DecodeHeader Error : %d", m_nPort,
                    __func__, __LINE__, n);
        return n;
    }
    // Memory kind and depth are the application's choice and do not come from the headers, so they
    // are set after these are read.
    m_tPar.IOPattern = m_nOutputMode != 0 ? MFX_IOPATTERN_OUT_SYSTEM_MEMORY : MFX_IOPATTERN_OUT_VIDEO_MEMORY;
    m_tPar.AsyncDepth = 2;
    return 0;
}

// Lets the library adjust m_tPar in place, asks how many surfaces it needs and creates them with
// their records. After a failure, whatever was allocated stays in m_tResp and m_pSurf, and the
// caller's MfxDecClose gives it back.
int CVxX86Codec::MfxDecAllocFrames()
{
    int n = MFXVideoDECODE_Query(m_pSession, &m_tPar, &m_tPar);
    if (n < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MFXVideoDECODE_Query Error : %d", m_nPort, __func__,
                    __LINE__, n);
        return n;
    }
    mfxFrameAllocRequest tReq{};
    n = MFXVideoDECODE_QueryIOSurf(m_pSession, &m_tPar, &tReq);
    if (n < 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MFXVideoDECODE_QueryIOSurf Error : %d", m_nPort,
                    __func__, __LINE__, n);
        return n;
    }
    if (tReq.NumFrameSuggested < m_tPar.AsyncDepth) {
        return -4;
    }
    // One surface more than suggested, 8 for a suggestion of 7: GetOutputFrame leaves a picture in
    // the rendered state, and that surface is closed to the decoder until the next one is taken.
    tReq.NumFrameMin = tReq.NumFrameSuggested = static_cast<mfxU16>(tReq.NumFrameSuggested + 1);
    n = m_pAlloc->Alloc(m_pAlloc->pthis, &tReq, &m_tResp);
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] m_pMFXAllocator->Alloc Error : %d surface num: %d, type: %d",
                    m_nPort, __func__, __LINE__, n, tReq.NumFrameSuggested, tReq.Type);
        return n;
    }
    // The allocator's own count is used, not the requested one, because mids has that many
    // entries.
    m_nSurfaces = m_tResp.NumFrameActual;
    m_pSurf = static_cast<TMfxSurfaceRec *>(calloc(m_nSurfaces, sizeof(TMfxSurfaceRec)));
    if (m_pSurf == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] decode surface malloc Error.", m_nPort, __func__,
                    __LINE__);
        m_nSurfaces = 0;
        return -4;
    }
    for (int i = 0; i < m_nSurfaces; ++i) {
        m_pSurf[i].tSurface.Info = tReq.Info;
        m_pSurf[i].nState = VX_SURF_FREE;
        // System-memory surfaces are locked once and keep their plane pointers, so CopyPicture can
        // read them directly. Video-memory surfaces carry only an identifier, and their planes are
        // mapped when needed.
        if (m_nOutputMode != 0) {
            n = m_pAlloc->Lock(m_pAlloc->pthis, m_tResp.mids[i], &m_pSurf[i].tSurface.Data);
            if (n != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] m_pMFXAllocator->Lock Error : %d", m_nPort,
                            __func__, __LINE__, n);
                return n;
            }
        } else {
            m_pSurf[i].tSurface.Data.MemId = m_tResp.mids[i];
        }
    }
    UseDecoderOutput();
    return 0;
}

// Called for every frame. With a decoder running it handles only a new device size, a new
// vertical-sync mode or a new codec; otherwise it builds session, plug-in, allocator, surfaces and
// decoder in that order, each step running only while n is 0. A result of 0 does not prove that a
// decoder exists: the caller must look at m_pAlloc.
int CVxX86Codec::MfxDecInit(const tagRawData *pFrame)
{
    if (m_nOutputMode == 0 && m_pDevice != nullptr) {
        // A window moved to a larger monitor, or a new vertical-sync mode:
        // device and decoder are made anew below.
        int w, h, nMonW, nMonH;
        BackBufferSize(&w, &h, &nMonW, &nMonH);
        const int nBackW = static_cast<int>(m_tPresent.dwBackBufferWidth);
        const int nBackH = static_cast<int>(m_tPresent.dwBackBufferHeight);
        // Only growth matters. A 1920x1080 back buffer is replaced for 2560x1440 but kept for
        // 1280x720, and a recorded size of 0 switches the size test off.
        if ((nBackW != 0 && nBackH != 0 && (nBackW < w || nBackH < h)) || m_nVSync != m_nDeviceVSync) {
            RdxPrintLog(RDX_LOG_WARN, kLogModule,
                        "[%d]BackBufferWidth/Height is not equal to SM_CXVIRTUALSCREEN/SM_CYVIRTUALSCREEN,backbuf[w:%d,h:%d],sys[w:%d,h:%d],monitor[w.%d:h.%d] vsnc:%d lastvsnc:%d",
                        m_nPort, nBackW, nBackH, w, h, nMonW, nMonH, m_nVSync, m_nDeviceVSync);
            MfxDecClose();
        }
    }
    if (pFrame->byMediaType != RDX_MEDIA_H264 && pFrame->byMediaType != RDX_MEDIA_H265) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MfxDecInit Error : MFX_ERROR_GPU_MEDIA_TYPE  media type: %d",
                    m_nPort, __func__, __LINE__, pFrame->byMediaType);
        return VX_MFX_MEDIA_UNSUPPORTED;
    }
    // A decoder exists. Only a change of codec resets it; a new picture size alone is just
    // recorded.
    if (m_pAlloc != nullptr) {
        if (pFrame->byMediaType != m_nMediaType) {
            const int n = MfxDecResetDecoder(pFrame->byMediaType);
            if (n != 0) {
                return n;
            }
            m_nMediaType = pFrame->byMediaType;
        }
        m_nWidth = pFrame->wWidth;
        m_nHeight = pFrame->wHeight;
        return 0;
    }
    // 255 stands for no decoder; any other value is left from an earlier one, which is closed
    // first.
    if (m_nMediaType != 255) {
        const int n = MfxDecClose();
        if (n != 0) {
            return n;
        }
    }
    if (m_nOutputMode == 0) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]create render mem allocator", m_nPort);
        // Comes before the key-frame test, so the device may be ready while the decoder still
        // waits. A device made for an earlier frame is accepted as it is.
        const int n = MfxD3DDeviceInit();
        if (n != 0) {
            ReleaseDevice();
            return n;
        }
    }
    // Held until the method returns. MfxDecClose takes the same lock on the failure path below, so
    // it has to be a lock that its owner thread can enter again.
    CAutoLock tLock(VXVD_ModuleLock());
    // The low five bits are the frame type, and 0 there is a key frame: 0x20 passes, 0x21 does
    // not. The higher bits are ignored here.
    if ((pFrame->byFrameType & 0x1F) != 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s>[L%d] MfxDecInit the first frame is not key frame", m_nPort,
                    __func__, __LINE__);
        return 0;
    }
    int n = TestMalloc(pFrame->wWidth * pFrame->wHeight, 8);
    if (n == 0) {
        m_tPar = mfxVideoParam();
        m_tPar.mfx.CodecId = pFrame->byMediaType == RDX_MEDIA_H265 ? MFX_CODEC_HEVC : MFX_CODEC_AVC;
        m_tPar.mfx.FrameInfo.FourCC = MFX_FOURCC_NV12;
        m_tPar.mfx.FrameInfo.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
        n = MfxSessionInit();
    }
    if (n == 0) {
        m_pPlugin = MFXLoad_LoadPlugin(m_pSession, &m_tPar);
        // H.264 goes on without a plug-in, but H.265 is refused when none was loaded.
        if (pFrame->byMediaType == RDX_MEDIA_H265 && m_pPlugin == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] Load H265 Plugin failed.", m_nPort, __func__,
                        __LINE__);
            n = -3;
        }
    }
    // Incomplete headers are no error worth a log line, yet n stays non-zero, so the later steps
    // are skipped and the parts made so far are closed.
    if (n == 0 && (n = InitMfxParams()) != 0 && n != MFX_ERR_MORE_DATA) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] InitMfxParams Error : %d", m_nPort, __func__, __LINE__, n);
    }
    if (n == 0 && (n = CreateAllocator()) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] CreateAllocator Error : %d", m_nPort, __func__, __LINE__,
                    n);
    }
    if (n == 0 && (n = MfxDecAllocFrames()) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MfxDecAllocFrames Error : %d", m_nPort, __func__,
                    __LINE__, n);
    }
    if (n == 0) {
        n = MFXVideoDECODE_Init(m_pSession, &m_tPar);
        // A warning, not a failure: the decoder is initialised although part of the work is not
        // done by the hardware.
        if (n == MFX_WRN_PARTIAL_ACCELERATION) {
            RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]WARNING: partial acceleration", m_nPort);
            n = 0;
        } else if (n != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MFXVideoDECODE_Init Error : %d", m_nPort, __func__,
                        __LINE__, n);
        }
    }
    if (n == 0) {
        m_nWidth = pFrame->wWidth;
        m_nHeight = pFrame->wHeight;
        m_nMediaType = pFrame->byMediaType;
        RestartSequence();
        return 0;
    }
    MfxDecClose();
    return n;
}

// Forgets the held bytes but keeps the allocation. With m_nBuffered back at 0, three more frames
// are collected before regular decoding goes on.
void CVxX86Codec::EmptyBitstream()
{
    m_tBs.DataOffset = 0;
    m_tBs.DataLength = 0;
    m_nBuffered = 0;
}

// Appends a frame's bytes behind those still held, creating the buffer on first use. Empty input
// succeeds and does nothing. VX_CODEC_PICTURE_WAITING means that nothing was appended and the held
// bytes are unchanged, though they may have moved to the front.
int CVxX86Codec::MfxDecMemoryWrite(const uint8_t *p, uint32_t dwSize)
{
    if (p == nullptr || dwSize == 0) {
        return 0;
    }
    if (m_tBs.Data == nullptr) {
        m_tBs.Data = static_cast<mfxU8 *>(malloc(VX_MFX_BS_SIZE));
        if (m_tBs.Data == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] InitBitstream Error.", m_nPort, __func__, __LINE__);
            MfxDecClose();
            return VX_CODEC_NO_MEMORY;
        }
        m_tBs.MaxLength = VX_MFX_BS_SIZE;
        EmptyBitstream();
    }
    // Summed in 64 bits so that a huge size cannot wrap round and appear to fit.
    if (static_cast<uint64_t>(m_tBs.DataOffset) + m_tBs.DataLength + dwSize > m_tBs.MaxLength) {
        // More than two thirds full means no move to the front. With room for 900 bytes, 601 held
        // bytes are refused; 300 bytes at offset 500 are moved to 0, and a frame of 200 then fits
        // behind them.
        if (m_tBs.DataLength > m_tBs.MaxLength / 3 * 2) {
            return VX_CODEC_PICTURE_WAITING;
        }
        memmove(m_tBs.Data, m_tBs.Data + m_tBs.DataOffset, m_tBs.DataLength);
        m_tBs.DataOffset = 0;
        if (static_cast<uint64_t>(m_tBs.DataLength) + dwSize > m_tBs.MaxLength) {
            return VX_CODEC_PICTURE_WAITING;
        }
    }
    memcpy(m_tBs.Data + m_tBs.DataOffset + m_tBs.DataLength, p, dwSize);
    m_tBs.DataLength += dwSize;
    return 0;
}

// Queues the header of a frame whose bytes went into the bitstream, together with its place in the
// order. Frames have to be added in the order their bytes were written, because pictures take
// headers from the front.
void CVxX86Codec::AddFromEnd(const tagRawData &t)
{
    TPending *p = new (std::nothrow) TPending();
    if (p == nullptr) {
        return;
    }
    p->tHead = t;
    // The compressed data belongs to the caller and is already copied, so no pointer to it is
    // kept.
    p->tHead.pData = nullptr;
    p->dwSeq = g_dwDecSeq;
    p->dwEpoch = g_dwDecEpoch;
    if (++g_dwDecSeq == 0) {
        ++g_dwDecEpoch;
    }
    if (m_pTail != nullptr) {
        m_pTail->pNext = p;
    } else {
        m_pHead = p;
    }
    m_pTail = p;
}

// Moves the oldest header into the picture's record and frees its entry. From an empty queue the
// picture gets a blank header and the current counters, which are not advanced, and the result is
// false.
bool CVxX86Codec::RemoveFromHead(tagRawData *pt, uint32_t *pdwSeq, uint32_t *pdwEpoch)
{
    TPending *p = m_pHead;
    if (p == nullptr) {
        *pt = tagRawData();
        *pdwSeq = g_dwDecSeq;
        *pdwEpoch = g_dwDecEpoch;
        return false;
    }
    *pt = p->tHead;
    *pdwSeq = p->dwSeq;
    *pdwEpoch = p->dwEpoch;
    m_pHead = p->pNext;
    // The tail has to go with the last entry, or AddFromEnd would link the next one to freed
    // memory.
    if (m_pHead == nullptr) {
        m_pTail = nullptr;
    }
    delete p;
    return true;
}

// Drops the headers without touching the counters, so frames queued later still sort after earlier
// ones.
void CVxX86Codec::FreeList()
{
    while (m_pHead != nullptr) {
        TPending *p = m_pHead->pNext;
        delete m_pHead;
        m_pHead = p;
    }
    m_pTail = nullptr;
}

// One decoding step: gives the library a free surface and the bitstream, or null to draw out
// pictures it holds back, and takes at most one decoded picture. Returns 0 when a picture was
// handled, else mostly the library's status. MFX_ERR_MORE_SURFACE means that room is short and the
// step can be repeated. nDiscard frees a finished picture at once.
int CVxX86Codec::MfxDecodeFrame(mfxBitstream *pBs, int nDiscard)
{
    if (m_bVppActive && m_pOutList != m_pSurf) {
        // A picture the stage has no room for would be lost: decode on once
        // the stream has taken its pictures.
        int nFree = 0;
        for (int i = 0; i < m_nOutList; ++i) {
            nFree += m_pOutList[i].nState == VX_SURF_FREE && m_pOutList[i].tSurface.Data.Locked == 0;
        }
        if (nFree < ((m_nVppFlags & VX_MODU_FRC) ? 2 : 1)) {
            return MFX_ERR_MORE_SURFACE;
        }
    }
    int nWork = -1;
    // Both tests are needed: nState is this class's mark, while Locked is the library's count. A
    // picture already shown and marked free can still serve as a reference for later ones.
    for (int i = 0; i < m_nSurfaces; ++i) {
        if (m_pSurf[i].nState == VX_SURF_FREE && m_pSurf[i].tSurface.Data.Locked == 0) {
            nWork = i;
            break;
        }
    }
    if (nWork < 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s>[L%d] MfxDecGetFreeSurfaceIndex Error : %d", m_nPort, __func__,
                    __LINE__, nWork);
        // Tries to free surfaces for the next attempt; this attempt still fails, and the caller
        // repeats it.
        MfxSyncOutputSurface(1);
        return MFX_ERR_MORE_SURFACE;
    }
    mfxFrameSurface1 *pOut = nullptr;
    mfxSyncPoint pSync = nullptr;
    const uint32_t dwBefore = pBs != nullptr ? pBs->DataLength : 0;
    const int n = MFXVideoDECODE_DecodeFrameAsync(m_pSession, pBs, &m_pSurf[nWork].tSurface, &pOut, &pSync);
    if (n < 0 && n != MFX_ERR_MORE_DATA && n != MFX_ERR_MORE_SURFACE) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule,
                    "[%d]<%s>[L%d] MFXVideoDECODE_DecodeFrameAsync fail : %d Index %d surface:%d %d; lock: %d", m_nPort,
                    __func__, __LINE__, n, nWork, m_pSurf[nWork].nState, m_nSurfaces,
                    m_pSurf[nWork].tSurface.Data.Locked);
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]MfxDecodeFrame:%d; BS remain data %d, decrease %d, sts: %d; lock: %d",
                m_nPort, nWork, pBs != nullptr ? pBs->DataLength : 0,
                pBs != nullptr ? dwBefore - pBs->DataLength : 0, n, m_pSurf[nWork].tSurface.Data.Locked);
    // There is a picture only with status 0, or with a warning that brings a sync point.
    // MFX_ERR_MORE_DATA is the usual answer while the decoder is still collecting.
    if (!(n == 0 || (n > 0 && pSync != nullptr)) || pOut == nullptr) {
        return n;
    }
    TMfxSurfaceRec *pRec = nullptr;
    // The finished picture need not be in the surface just handed in, since pictures may be
    // reordered, so its record is found by address.
    for (int i = 0; i < m_nSurfaces; ++i) {
        if (&m_pSurf[i].tSurface == pOut) {
            pRec = &m_pSurf[i];
        }
    }
    if (pRec == nullptr) {
        return MFX_ERR_UNKNOWN;
    }
    RemoveFromHead(&pRec->tHead, &pRec->dwSeq, &pRec->dwEpoch);
    if (m_bVppActive) {
        // The surface is the stage's input: its decoding must be done first.
        pRec->nState = VX_SURF_FREE;
        pRec->pSync = nullptr;
        const int nSync = MFXVideoCORE_SyncOperation(m_pSession, pSync, kSyncWaitMs);
        if (nSync != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MFXVideoCORE_SyncOperation fail : %d ", m_nPort,
                        __func__, __LINE__, nSync);
            return nSync;
        }
        const int nVpp = CVxBaseCodec::VppProcess(pRec, nullptr, nDiscard);
        if (nVpp == MFX_WRN_DEVICE_BUSY) {
            // The stage is given up for now; the next frame sets it up again.
            memset(m_anVppSettings, 0, sizeof(m_anVppSettings));
            m_nVppFlags = 0;
            m_bVppActive = 0;
            UseDecoderOutput();
            return 0;
        }
        if (nVpp == 0 && m_pOutList != m_pSurf) {
            // FindDecoded accepts only decoded pictures, so the stage's finished outputs are moved
            // on from decoding here.
            SyncList(m_pOutList, m_nOutList, 0);
        }
        return nVpp;
    }
    pRec->nState = VX_SURF_DECODING;
    pRec->pSync = pSync;
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]MfxDecodeFrame %d frame %d is decoding, disable: %d", m_nPort,
                static_cast<int>(pRec - m_pSurf), pRec->tHead.dwFrameID, nDiscard);
    const int nSync = MFXVideoCORE_SyncOperation(m_pSession, pSync, kSyncWaitMs);
    if (nSync != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MFXVideoCORE_SyncOperation fail : %d ", m_nPort, __func__,
                    __LINE__, nSync);
        // The record stays in the decoding state with its sync point, so a later
        // MfxSyncOutputSurface can finish it.
        return nSync;
    }
    pRec->nState = nDiscard ? VX_SURF_FREE : VX_SURF_DECODED;
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]MfxDecodeFrame frame %d is decoded, disable: %d", m_nPort,
                pRec->tHead.dwFrameID, nDiscard);
    return 0;
}

// Only the decoder's surfaces are swept by force. When the stage has its own list, that is swept
// too and its result is returned.
int CVxX86Codec::MfxSyncOutputSurface(int bForce)
{
    const int n = SyncList(m_pSurf, m_nSurfaces, bForce);
    if (m_pOutList != m_pSurf && m_pOutList != nullptr) {
        return SyncList(m_pOutList, m_nOutList, 0);
    }
    return n;
}

// Moves finished surfaces from decoding to decoded, waiting up to 10 ms for each; one that is not
// ready keeps its state. The result is that of the last surface tried.
int CVxX86Codec::SyncList(TMfxSurfaceRec *p, int nCount, int bForce)
{
    bool bAll = false;
    if (bForce) {
        // By force, if every surface is locked or decoding, all of them are handled: decoding,
        // decoded and rendered become decoded, free and free. A single unlocked surface that is
        // not decoding cancels this, and only the decoding ones are swept.
        bAll = true;
        for (int i = 0; i < nCount; ++i) {
            if (p[i].tSurface.Data.Locked == 0 && p[i].nState != VX_SURF_DECODING) {
                bAll = false;
            }
        }
        if (bAll) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> all surface locked", m_nPort, "MfxSyncOutputSurface");
        }
    }
    int n = 0;
    for (int i = 0; i < nCount; ++i) {
        TMfxSurfaceRec &r = p[i];
        if (!bAll && r.nState != VX_SURF_DECODING) {
            continue;
        }
        n = r.pSync != nullptr ? MFXVideoCORE_SyncOperation(m_pSession, r.pSync, kForcedSyncMs) : 0;
        if (n == 0) {
            r.nState = r.nState == VX_SURF_DECODING ? VX_SURF_DECODED : VX_SURF_FREE;
            r.pSync = nullptr;
        } else {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> surface[%d] fail: %d", m_nPort, "MfxSyncOutputSurface", i,
                        n);
        }
    }
    return n;
}

// Decodes the held bytes for as long as headers wait for their pictures. Stops at the first status
// that repeating does not cure, normally MFX_ERR_MORE_DATA, which is also the answer when no
// header or no session is there.
int CVxX86Codec::MfxDecClearBuf()
{
    if (m_pSession == nullptr) {
        return MFX_ERR_MORE_DATA;
    }
    MfxSyncOutputSurface(0);
    int n = MFX_ERR_MORE_DATA;
    while (m_pHead != nullptr) {
        n = MfxDecodeFrame(&m_tBs, 0);
        // Both statuses ask for the same call again. The number of surfaces bounds the repeats, so
        // a list that stays full cannot loop for ever.
        for (int i = 0; i < m_nSurfaces && (n == MFX_ERR_MORE_SURFACE || n == MFX_WRN_VIDEO_PARAM_CHANGED); ++i) {
            n = MfxDecodeFrame(&m_tBs, 0);
        }
        if (n != 0) {
            break;
        }
    }
    return n;
}

// Draws out the pictures the decoder keeps for reordering once no more input comes.
// MFX_ERR_MORE_DATA is the normal end. The rounds are bounded, 36 for 8 surfaces, because a full
// output list gives MFX_ERR_MORE_SURFACE each time.
int CVxX86Codec::MfxDrain()
{
    int n = MFX_ERR_MORE_DATA;
    for (int nRound = 0; nRound < 4 * m_nSurfaces + 4; ++nRound) {
        n = MfxDecodeFrame(nullptr, 0);
        if (n == MFX_WRN_DEVICE_BUSY) {
            usleep(1000);
        } else if (n != 0 && n != MFX_ERR_MORE_SURFACE) {
            break;
        }
    }
    // The decoder is empty, so the headers left over will get no picture. They are dropped, or
    // they would be given to pictures of later frames.
    if (n == MFX_ERR_MORE_DATA && m_pHead != nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d]!!! Error Occured ,DestroyList !!!", m_nPort, __func__,
                    __LINE__);
        FreeList();
        return 0;
    }
    return n;
}

// Throws everything away: draws out up to one picture per surface and frees it, then drops the
// held bytes and headers. These go even if the loop ends early, so old headers cannot meet new
// pictures.
int CVxX86Codec::MfxDecClearAll()
{
    int n = 0;
    for (int i = 0; i < m_nSurfaces; ++i) {
        n = MfxDecodeFrame(nullptr, 1);
        if (n == MFX_WRN_DEVICE_BUSY) {
            usleep(1000);
            continue;
        }
        if (n == MFX_ERR_MORE_DATA && m_pHead != nullptr) {
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s>[L%d] clear all buf", m_nPort, __func__, __LINE__);
            // The loop goes on after this; with the queue now empty, the next MFX_ERR_MORE_DATA
            // ends it.
            FreeList();
            continue;
        }
        if (n == MFX_ERR_MORE_DATA || (n != 0 && n != MFX_ERR_MORE_SURFACE)) {
            break;
        }
    }
    EmptyBitstream();
    if (m_pHead != nullptr) {
        RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s>[L%d] clear frame info", m_nPort, __func__, __LINE__);
        FreeList();
    }
    return n;
}

// Decodes or discards what is held and answers the library's errors with a repair. The caller sees
// only 0, MFX_ERR_MORE_DATA or VX_CODEC_NO_MEMORY; other statuses become 0 once they have been
// dealt with.
int CVxX86Codec::MfxDecConvert(int nDiscard)
{
    const int n = nDiscard ? MfxDecClearAll() : MfxDecClearBuf();
    if (n == 0) {
        return 0;
    }
    RdxPrintLog(n < 0 ? RDX_LOG_WARN : RDX_LOG_DEBUG, kLogModule, "[%d]<%s>[L%d] MfxDecClearBuf return %d", m_nPort,
                __func__, __LINE__, n);
    switch (n) {
    case MFX_ERR_DEVICE_FAILED:
    case MFX_ERR_UNDEFINED_BEHAVIOR:
    case MFX_ERR_DEVICE_LOST:
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MfxDecClearBuf return %d.", m_nPort, __func__, __LINE__,
                    n);
        // If the device cannot be reset, all is closed and the result is 0. The next call then
        // finds no allocator, empties the buffers and waits for a key frame.
        if (const int nReset = MfxD3DDeviceReset()) {
            MfxDecClose();
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> MfxD3DDeviceReset fail:%d\n", m_nPort, __func__, nReset);
            return 0;
        }
        [[fallthrough]]; // the device is whole again: the decoder starts anew on it
    case MFX_ERR_UNKNOWN:
        if (const int nReset = MfxDecResetDecoder(m_nMediaType)) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MfxDecResetDecoder Error : %d", m_nPort, __func__,
                        __LINE__, nReset);
        }
        break;
    // The stream's parameters no longer fit the running decoder, so it is rebuilt from the headers
    // in the held bytes.
    case MFX_ERR_INCOMPATIBLE_VIDEO_PARAM:
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MfxDecClearBuf return MFX_ERR_INCOMPATIBLE_VIDEO_PARAM.",
                    m_nPort, __func__, __LINE__);
        MfxDecResetDecoder(m_nMediaType);
        break;
    default:
        break;
    }
    // Passed on because VideoDecodeProcess needs it to recognise a full buffer that decoding
    // cannot empty.
    if (n == MFX_ERR_MORE_DATA) {
        return MFX_ERR_MORE_DATA;
    }
    return n == MFX_ERR_MEMORY_ALLOC ? VX_CODEC_NO_MEMORY : 0;
}

// The decoder is closed first, because it may use its surfaces until then. The allocator object
// stays, as MfxDecResetDecoder allocates from it again.
void CVxX86Codec::MfxFreeAlloctor()
{
    if (m_pSession != nullptr) {
        const int n = MFXVideoDECODE_Close(m_pSession);
        // The decoder may not have been initialised yet when a failed set-up is cleaned away, so
        // that status is expected.
        if (n != 0 && n != MFX_ERR_NOT_INITIALIZED) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> MFXVideoDECODE_Close fail %d \n", m_nPort, __func__, n);
        }
    }
    free(m_pSurf);
    m_pSurf = nullptr;
    m_nSurfaces = 0;
    // The list may point into the array just freed. While it is null, GetOutputFrame answers that
    // there is no picture.
    m_pOutList = nullptr;
    m_nOutList = 0;
    if (m_pAlloc != nullptr && m_tResp.mids != nullptr) {
        const int n = m_pAlloc->Free(m_pAlloc->pthis, &m_tResp);
        if (n != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> pMFXAllocator->Free fail %d \n", m_nPort, __func__, n);
        }
    }
    // Cleared so that a second call finds no mids and does not free the same surfaces again.
    m_tResp = mfxFrameAllocResponse();
}

// Rebuilds decoder and surfaces while session, allocator and device stay. Any failure, incomplete
// headers included, ends in MfxDecClose, so afterwards there is either a working decoder or none
// at all. Without a session it does nothing and returns 0.
int CVxX86Codec::MfxDecResetDecoder(int nMediaType)
{
    CMfxDecFrequency tTimer("CVxX86Codec::MfxDecResetDecoder", m_nPort, 1768, 0, 20, 0);
    if (m_pSession == nullptr) {
        return 0;
    }
    CAutoLock tLock(VXVD_ModuleLock());
    // Sent while the surfaces still exist, since the records given out by GetOutputFrame point to
    // them.
    if (m_pfDecCallBack != nullptr) {
        m_pfDecCallBack(-2, nullptr, m_pDecContext);
    }
    MfxFreeAlloctor();
    m_tPar = mfxVideoParam();
    m_tPar.mfx.CodecId = nMediaType == RDX_MEDIA_H265 ? MFX_CODEC_HEVC : MFX_CODEC_AVC;
    m_tPar.mfx.FrameInfo.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    m_tPar.mfx.FrameInfo.FourCC = MFX_FOURCC_NV12;
    m_pPlugin = MFXLoad_LoadPlugin(m_pSession, &m_tPar);
    int n = 0;
    if (nMediaType == RDX_MEDIA_H265 && m_pPlugin == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] Load H265 Plugin failed.", m_nPort, __func__, __LINE__);
        n = -3;
    }
    if (n == 0 && (n = InitMfxParams()) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] InitMfxParams Error : %d", m_nPort, __func__, __LINE__, n);
    }
    if (n == 0 && (n = MfxDecAllocFrames()) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MfxDecAllocFrames Error : %d", m_nPort, __func__,
                    __LINE__, n);
    }
    if (n == 0) {
        VppClose();
        n = MFXVideoDECODE_Init(m_pSession, &m_tPar);
        if (n == MFX_WRN_PARTIAL_ACCELERATION) {
            n = 0;
        } else if (n != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MFXVideoDECODE_Init Error : %d", m_nPort, __func__,
                        __LINE__, n);
        }
    }
    if (n != 0) {
        MfxDecClose();
    }
    return n;
}

// Takes everything down in order of use: stage, decoder with surfaces, session, allocator, device.
// The allocator outlives the session, which was given its address. Held bytes and queued headers
// are left; VideoDecodeProcess drops them when it next finds no decoder.
int CVxX86Codec::MfxDecClose()
{
    if (m_pSession == nullptr) {
        return 0;
    }
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "MfxDecClose start");
    CAutoLock tLock(VXVD_ModuleLock());
    if (m_pfDecCallBack != nullptr) {
        m_pfDecCallBack(-2, nullptr, m_pDecContext);
    }
    if (m_pVpp != nullptr) {
        VppClose();
    }
    MfxFreeAlloctor();
    m_pPlugin = nullptr;
    const int n = MFXClose(m_pSession);
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] MFXClose Error: %d", m_nPort, __func__, __LINE__, n);
    }
    m_pSession = nullptr;
    delete m_pAlloc;
    m_pAlloc = nullptr;
    ReleaseDevice();
    m_nWidth = m_nHeight = 0;
    m_nMediaType = 255;
    RestartSequence();
    RdxPrintLog(RDX_LOG_INFO, kLogModule, "MfxDecClose end");
    return 0;
}

// Returns the index of the oldest decoded picture, or -1, and sets *pnRendered to the one last
// handed out, or -1. With numbers 5 decoded, 3 rendered and 4 decoded, it returns the index of 4
// and reports that of 3.
int CVxX86Codec::FindDecoded(int *pnRendered) const
{
    int nBest = -1;
    *pnRendered = -1;
    for (int i = 0; i < m_nOutList; ++i) {
        if (m_pOutList[i].nState == VX_SURF_RENDERED) {
            *pnRendered = i;
        } else if (m_pOutList[i].nState == VX_SURF_DECODED && (nBest < 0 || Older(m_pOutList[i], m_pOutList[nBest]))) {
            nBest = i;
        }
    }
    return nBest;
}

// Lets GetOutputFrame tell a picture that is still coming from having none at all.
bool CVxX86Codec::AnyDecoding() const
{
    for (int i = 0; i < m_nOutList; ++i) {
        if (m_pOutList[i].nState == VX_SURF_DECODING) {
            return true;
        }
    }
    return false;
}

// Writes the held bytes and then the frame that found no room, which keeps them in stream order. A
// short write counts as failed, and failure is only logged.
void CVxX86Codec::SaveStuck(const tagRawData *pFrame)
{
    char achName[64];
    snprintf(achName, sizeof(achName), "[%d]savebs%lld", m_nPort, static_cast<long long>(NowMs()));
    const int fd = RdxDebugOpen(achName);
    if (fd < 0) {
        return;
    }
    bool bOk = m_tBs.DataLength == 0 || write(fd, m_tBs.Data + m_tBs.DataOffset, m_tBs.DataLength) ==
                                            static_cast<ssize_t>(m_tBs.DataLength);
    bOk = bOk && (pFrame->dwDataSize == 0 ||
                  write(fd, pFrame->pData, pFrame->dwDataSize) == static_cast<ssize_t>(pFrame->dwDataSize));
    if (!bOk) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]<%s> write %s fail", m_nPort, __func__, achName);
    }
    close(fd);
}

// Takes one compressed frame. VX_CODEC_PICTURE_WAITING means that the frame was not accepted: the
// caller has to take a picture and send the same frame again. Storing comes before MfxDecInit,
// which reads the headers from the stored bytes.
int CVxX86Codec::VideoDecodeProcess(tagRawData *pFrame, int)
{
    CMfxDecFrequency tTimer("CVxX86Codec::VideoDecodeProcess", m_nPort, 1989, 0, 20, 0);
    if (pFrame == nullptr) {
        return VX_CODEC_NULL;
    }
    const int nDiscard = (pFrame->byFrameType & RDX_FRAME_NO_OUTPUT) != 0;
    // Without a decoder, leftover bytes and headers belong to a stream that cannot be continued,
    // as the next decoder starts at a key frame.
    if (m_pAlloc == nullptr || m_pSession == nullptr) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d] reset bs buff.data offset:%d,data length:%d,start dec num:%d",
                    m_nPort, m_tBs.DataOffset, m_tBs.DataLength, m_nBuffered);
        EmptyBitstream();
        FreeList();
    }
    if (m_pAlloc != nullptr) {
        int nRendered;
        const int nDecoded = FindDecoded(&nRendered);
        if (nDecoded >= 0 && !nDiscard) {
            RdxPrintLog(RDX_LOG_INFO, kLogModule, "[%d]<%s>MfxGetDecodedIndex discard: %d render:%d; decode: %d, ",
                        m_nPort, __func__, nDiscard, nRendered, nDecoded);
            return VX_CODEC_PICTURE_WAITING;
        }
        // A discarding frame does not wait for the reader: decoded and rendered pictures are given
        // up. Those still decoding keep their state because the library may be writing to them.
        if (nDiscard) {
            for (int i = 0; i < m_nOutList; ++i) {
                if (m_pOutList[i].nState != VX_SURF_DECODING) {
                    m_pOutList[i].nState = VX_SURF_FREE;
                }
            }
        }
    }
    int n = MfxDecMemoryWrite(pFrame->pData, pFrame->dwDataSize);
    bool bFull = false;
    if (n == VX_CODEC_PICTURE_WAITING && m_pAlloc != nullptr) {
        // A full bitstream is decoded down first, so the frame is not lost.
        MfxDecConvert(nDiscard);
        n = MfxDecMemoryWrite(pFrame->pData, pFrame->dwDataSize);
        if (n == VX_CODEC_PICTURE_WAITING) {
            int nRendered;
            // There is still no room, but a picture is ready: taking it frees a surface, and
            // decoding can then make room for this frame.
            if (FindDecoded(&nRendered) >= 0) {
                return VX_CODEC_PICTURE_WAITING;
            }
        }
    }
    if (n == VX_CODEC_PICTURE_WAITING) {
        // The frame is not in the buffer. Position and length are noted so that the end of this
        // method can see whether decoding consumed anything.
        bFull = true;
        m_dwFullOffset = m_tBs.DataOffset;
        m_dwFullLength = m_tBs.DataLength;
    } else if (n != 0) {
        RdxPrintLog(RDX_LOG_WARN, kLogModule, "[%d]MfxDecMemoryWrite input frame %d len %d to BS buffer. bs length %d",
                    m_nPort, pFrame->dwFrameID, pFrame->dwDataSize, m_tBs.DataLength);
        return n;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]VideoDecodeProcess input frame %d len %d to BS buffer. bs length %d",
                m_nPort, pFrame->dwFrameID, pFrame->dwDataSize, m_tBs.DataLength);
    n = MfxDecInit(pFrame);
    if (n == MFX_ERR_MORE_DATA) {
        return 0;
    }
    if (n != 0) {
        return VX_CODEC_HW_FAILED;
    }
    if (m_pAlloc == nullptr) {
        return 0; // waits for its key frame
    }
    // A frame whose bytes were not stored will give no picture; its header would shift all later
    // pictures to the wrong frames.
    if (!bFull) {
        AddFromEnd(*pFrame);
    }
    ApplyVpp(*pFrame);
    // Frames one to three after a start only raise m_nBuffered from 0 to 3; from the fourth on,
    // each call decodes. A full buffer or a frame marked to be shown at once does not wait for
    // this.
    if (m_nBuffered > 2 || bFull || (pFrame->byFrameType & RDX_FRAME_SHOW_AT_ONCE) != 0) {
        n = MfxDecConvert(nDiscard);
    } else {
        ++m_nBuffered;
        n = 0;
    }
    // Decoding freed no room: the held bytes (or a frame larger than the whole
    // bitstream) can never go on, so they are thrown away and reported.
    if (bFull && m_tBs.DataOffset == m_dwFullOffset && m_tBs.DataLength == m_dwFullLength) {
        // Only a decoder asking for more data, with no room to give it any, counts as stuck. Other
        // results are returned and the bytes kept.
        if (n != MFX_ERR_MORE_DATA) {
            return n;
        }
        RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s> bs full offset: %d; datalen: %d; and dec -10, time:%lld",
                    m_nPort, __func__, m_tBs.DataOffset, m_tBs.DataLength, static_cast<long long>(NowMs()));
        if (g_nSaveBs == 1) {
            SaveStuck(pFrame);
        }
        EmptyBitstream();
        m_dwFullOffset = m_dwFullLength = 0;
        return VX_MFX_STUCK;
    }
    return n == MFX_ERR_MORE_DATA ? 0 : n;
}

// Offers the current settings and the frame's size and rate to the processing stage, then chooses
// the list that pictures are read from. VX_CODEC_VPP_SAME leaves the list as it is; other failures
// and an inactive stage go back to the decoder's surfaces.
void CVxX86Codec::ApplyVpp(const tagRawData &t)
{
    TMfxVppRecord r{};
    r.pSession = m_pSession;
    r.pDecParam = &m_tPar;
    r.pnSettings = m_anModuSettings;
    r.nFlags = m_nModuFlags;
    r.pAllocator = m_pAlloc;
    r.wWidth = r.wCropW = t.wWidth;
    r.wHeight = r.wCropH = t.wHeight;
    r.dwFourCC = MFX_FOURCC_NV12;
    r.byPicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    r.dFrameRate = t.byFrameRate;
    r.bInVideo = r.bOutVideo = m_nOutputMode == 0;
    const int n = SetVppParam(m_anModuSettings, m_nModuFlags, &r);
    if (n == 0 && m_bVppActive && r.pOutSurfaces != nullptr) {
        m_pOutList = r.pOutSurfaces;
        m_nOutList = r.nOutSurfaces;
    } else if (n == 0 && !m_bVppActive) {
        UseDecoderOutput();
    } else if (n != 0 && n != VX_CODEC_VPP_SAME) {
        UseDecoderOutput();
    }
}

// Copies the visible part of a picture without line padding, as I420 or NV12. pDst must hold CropW
// * CropH * 3 / 2 bytes.
int CVxX86Codec::CopyPicture(const TMfxSurfaceRec &r, bool bI420, uint8_t *pDst)
{
    const mfxFrameInfo &i = r.tSurface.Info;
    // A copy, because the pointers set below are valid only while the surface is locked and must
    // not remain in the record.
    mfxFrameData d = r.tSurface.Data;
    IRdxSurface9 *pSurface = nullptr;
    if (d.Y == nullptr && VideoMemory()) {
        // A video-memory picture is read through a read-only lock of its surface.
        mfxHDL h = nullptr;
        TRdxSurfaceDesc tDesc;
        TRdxLockedRect tLocked;
        if (m_pAlloc->GetHDL(m_pAlloc->pthis, d.MemId, &h) != 0 || h == nullptr ||
            static_cast<IRdxSurface9 *>(h)->GetDesc(&tDesc) != 0 ||
            static_cast<IRdxSurface9 *>(h)->LockRect(&tLocked, nullptr, RDX_LOCK_READONLY) != 0) {
            return VX_MFX_NO_SURFACE;
        }
        pSurface = static_cast<IRdxSurface9 *>(h);
        d.Y = static_cast<mfxU8 *>(tLocked.pBits);
        // The chroma plane starts below the surface's full height, not the picture's. For 1080
        // lines in a surface of 1088 with a pitch of 2048, it is 2048 * 1088 = 2228224 bytes in.
        d.UV = d.Y + static_cast<size_t>(tLocked.nPitch) * tDesc.dwHeight;
        d.Pitch = static_cast<mfxU16>(tLocked.nPitch);
    }
    // Unlocks the surface on every way out below; for system memory the pointer is null and
    // nothing happens.
    struct CUnlock {
        IRdxSurface9 *p;
        ~CUnlock()
        {
            if (p != nullptr) {
                p->UnlockRect();
            }
        }
    } tUnlock{pSurface};
    if (d.Y == nullptr || d.UV == nullptr) {
        return VX_MFX_NO_SURFACE;
    }
    const int w = i.CropW, h = i.CropH;
    const size_t nPitch = d.Pitch;
    uint8_t *p = pDst;
    for (int y = 0; y < h; ++y) {
        memcpy(p, d.Y + (i.CropY + y) * nPitch + i.CropX, w);
        p += w;
    }
    // Chroma has half the lines, and its U and V bytes alternate. The left edge is made even, 5
    // becoming 4, so that a line starts with U.
    const uint8_t *pUV = d.UV + (i.CropY / 2) * nPitch + (i.CropX & ~1);
    if (!bI420) {
        for (int y = 0; y < h / 2; ++y) {
            memcpy(p, pUV + y * nPitch, w);
            p += w;
        }
        return 0;
    }
    // V follows directly after U, which takes a quarter of the luma size: 960 * 540 = 518400 bytes
    // for 1920x1080.
    uint8_t *pU = p, *pV = p + (w / 2) * (h / 2);
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            *pU++ = pUV[y * nPitch + 2 * x];
            *pV++ = pUV[y * nPitch + 2 * x + 1];
        }
    }
    return 0;
}

// Finds a picture and describes it in *pFrame, either as a surface record or as copied bytes. Both
// belong to this object and are overwritten by later calls, except for a snapshot, which goes into
// the caller's buffer if one is given.
int CVxX86Codec::GetOutputFrame(int nKind, __tVXFrameInfo *pFrame)
{
    if (m_pOutList == nullptr || pFrame == nullptr) {
        return VX_CODEC_NO_PICTURE;
    }
    int nRendered = -1;
    int nFound = -1;
    // A snapshot repeats the picture last handed out, so it fails until one has been taken.
    if (nKind == VX_OUT_SNAPSHOT) {
        FindDecoded(&nRendered);
        if (nRendered < 0) {
            return VX_MFX_NO_SURFACE;
        }
        nFound = nRendered;
    } else {
        // First the held bytes are decoded, then the pictures kept for reordering are drawn out.
        if (nKind == VX_OUT_FLUSH) {
            MfxDecClearBuf();
            MfxDrain();
        }
        nFound = FindDecoded(&nRendered);
        if (nFound < 0) {
            const int n = (m_pHead != nullptr || AnyDecoding()) ? VX_MFX_DECODING : VX_CODEC_NO_PICTURE;
            if (nKind == VX_OUT_FLUSH) {
                RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d] readtype:%d,force to decode all data in x86codec,ret:%d",
                            m_nPort, nKind, n);
                // The flush has handed out its last picture: the remains are thrown away and the
                // surfaces freed, so the next stream begins with an empty list.
                MfxDecConvert(1);
                for (int i = 0; i < m_nOutList; ++i) {
                    if (m_pOutList[i].nState != VX_SURF_DECODING) {
                        m_pOutList[i].nState = VX_SURF_FREE;
                    }
                }
                return VX_CODEC_NO_PICTURE;
            }
            return n;
        }
    }
    const TMfxSurfaceRec &r = m_pOutList[nFound];
    const mfxFrameInfo &i = r.tSurface.Info;
    const size_t nBytes = static_cast<size_t>(i.CropW) * i.CropH * 3 / 2;
    uint8_t *pDst = nKind == VX_OUT_SNAPSHOT ? pFrame->pData : nullptr;
    // A snapshot is wanted as bytes, so it is copied even when the picture lies in video memory.
    const bool bSurface = nKind != VX_OUT_SNAPSHOT && VideoMemory();
    if (bSurface) {
        MfxGetBackSurfaceOut(r);
        pFrame->pData = reinterpret_cast<uint8_t *>(&m_tDirect);
        pFrame->dwDataKind = RDX_DATA_SURFACE;
        pFrame->dwPicFormat = RDX_PIC_NV12;
    } else if (pDst == nullptr) {
        if (m_nCopy < nBytes) {
            // The result goes into a separate pointer, so that the old buffer is still owned if
            // memory runs out. The buffer only grows.
            uint8_t *p = static_cast<uint8_t *>(realloc(m_pCopy, nBytes));
            if (p == nullptr) {
                return VX_CODEC_NO_MEMORY;
            }
            m_pCopy = p;
            m_nCopy = nBytes;
        }
        pDst = m_pCopy;
    }
    if (!bSurface) {
        const int n = CopyPicture(r, nKind == VX_OUT_SNAPSHOT, pDst);
        if (n != 0) {
            return n;
        }
        pFrame->pData = pDst;
        pFrame->dwDataKind = RDX_DATA_PICTURE;
        pFrame->dwPicFormat = nKind == VX_OUT_SNAPSHOT ? RDX_PIC_I420 : RDX_PIC_NV12;
    }
    pFrame->dwDataLen = static_cast<uint32_t>(nBytes);
    pFrame->nFrameID = static_cast<int32_t>(r.tHead.dwFrameID);
    pFrame->qwTimeStamp = r.tHead.dwTimeStamp;
    pFrame->qwRawTimeStamp = r.tHead.qwRawTimeStamp;
    pFrame->wFrameRate = static_cast<uint16_t>(
        r.tHead.byFrameRate * (m_pOutList != m_pSurf && (m_nVppFlags & VX_MODU_FRC) != 0 ? 2 : 1));
    pFrame->wWidth = i.CropW;
    pFrame->wHeight = i.CropH;
    // Only these kinds use a picture up; any other leaves it decoded, and the next call finds it
    // again. The previous picture is freed only now, so its surface stays untouched for as long as
    // it is the one on show.
    if (nKind == VX_OUT_TAKE || nKind == VX_OUT_FLUSH || nKind == VX_OUT_TAKE2) {
        if (nRendered >= 0) {
            m_pOutList[nRendered].nState = VX_SURF_FREE;
        }
        m_pOutList[nFound].nState = VX_SURF_RENDERED;
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]Getoutput frame frame %d is rendered.", m_nPort, pFrame->nFrameID);
    }
    return 0;
}

// Fills the record that GetOutputFrame passes out in place of bytes. It points to m_tDirectDesc
// and to the surface itself, so it is good only until the next picture or until the device is
// released.
int CVxX86Codec::MfxGetBackSurfaceOut(const TMfxSurfaceRec &r)
{
    if (m_pDevice != nullptr) {
        const RDXHRESULT hr = m_pDevice->TestCooperativeLevel();
        if (hr != 0) {
            // The renderer meets the lost device itself; the record stays as it was.
            RdxPrintLog(RDX_LOG_ERROR, kLogModule, "[%d]<%s>[L%d] TestCooperativeLevel ERR:%d", m_nPort, __func__,
                        __LINE__, hr);
            return hr;
        }
    }
    const mfxFrameInfo &i = r.tSurface.Info;
    mfxHDL hSurface = nullptr;
    m_pAlloc->GetHDL(m_pAlloc->pthis, r.tSurface.Data.MemId, &hSurface);
    m_tDirectDesc = TVxDisplayDesc();
    m_tDirectDesc.pSurface = hSurface;
    m_tDirectDesc.nLeft = i.CropX;
    m_tDirectDesc.nTop = i.CropY;
    // Right and bottom lie one past the picture: a left edge of 8 and a width of 1920 give 1928.
    // The surface size below is the full one, padding included.
    m_tDirectDesc.nRight = i.CropX + i.CropW;
    m_tDirectDesc.nBottom = i.CropY + i.CropH;
    m_tDirectDesc.nSurfaceWidth = i.Width;
    m_tDirectDesc.nSurfaceHeight = i.Height;
    m_tDirect = TVxSurfaceRecord();
    m_tDirect.pSurface = hSurface;
    m_tDirect.pDevice = m_pDevice;
    m_tDirect.hWnd = m_hWnd;
    m_tDirect.pDesc = &m_tDirectDesc;
    m_tDirect.pAllocator = static_cast<mfxFrameAllocator *>(m_pAlloc);
    m_tDirect.pSession = m_pSession;
    return 0;
}

// Prints both marks that decide whether a surface can be reused, the library's lock count and the
// state; it changes nothing.
int CVxX86Codec::ShowSurfaceStatis()
{
    if (m_pOutList == nullptr) {
        RdxPrintLog(RDX_LOG_DEBUG, kLogModule, "[%d]<%s> no surface\n", m_nPort, __func__);
        return 0;
    }
    UlxPrintf(1, 0, "[%d]<%s> all surface num %d; (0:free;1:decoding;2:decoded;3:rendered)\n", m_nPort, __func__,
              m_nOutList);
    for (int i = 0; i < m_nOutList; ++i) {
        UlxPrintf(1, 0, "\t surface[%d] lock: %d; status: %d\n", i, m_pOutList[i].tSurface.Data.Locked, m_pOutList[i].nState);
    }
    return 0;
}
