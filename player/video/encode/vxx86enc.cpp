// The Media SDK encoder: its session, parameters, surface ring and
// bitstream, the frame write and read of system memory, and the encode run.
#include "video/encode/vxx86enc.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>

#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "rdxtime.h"
#include "video/codec/mfxsysalloc.h"
#include "video/codec/vxbasecodec.h"
#include "video/encode/vxenclog.h"

namespace {
// Encodes H.264 and H.265 through a Media SDK session, either its own or one borrowed from the
// decoder along with its allocator and device. EncodeInit keeps, resets or reopens the session;
// MfxEncInit, MfxEncParamsInit and MFXEncodeReset build it up, and MfxEncClose takes it down.
// VideoFrameWrite fills the next ring surface under the lock, and Run takes the oldest and passes
// it to MfxRun, which encodes with the lock released. m_bRunning marks that stretch, and WaitNoRun
// must pass before surfaces are released. The lock has to be recursive, since locked methods call
// each other.
const uint32_t kSyncWaitMs = 250000;

struct TStatusCode {
    int nStatus;
    int nCode;
};
const TStatusCode kStatusCodes[] = {
    {MFX_ERR_NONE, 0},
    {MFX_ERR_UNKNOWN, 99},
    {MFX_ERR_NULL_PTR, 36},
    {MFX_ERR_UNSUPPORTED, 34},
    {MFX_ERR_MEMORY_ALLOC, 6},
    {MFX_ERR_NOT_ENOUGH_BUFFER, 45},
    {MFX_ERR_INVALID_HANDLE, 49},
    {MFX_ERR_LOCK_MEMORY, 48},
    {MFX_ERR_NOT_INITIALIZED, 2},
    {MFX_ERR_NOT_FOUND, 33},
    {MFX_ERR_MORE_DATA, 31},
    {MFX_ERR_MORE_SURFACE, 2143},
    {MFX_ERR_DEVICE_LOST, 42},
    {MFX_ERR_INCOMPATIBLE_VIDEO_PARAM, 1},
    {MFX_ERR_INVALID_VIDEO_PARAM, 1},
    {MFX_ERR_UNDEFINED_BEHAVIOR, 50},
    {MFX_ERR_DEVICE_FAILED, 51},
};

// What the binding answers when the runtime cannot be reached at all.
bool BindingFailed(int n)
{
    return n == RDX_DLL_MFX_REFUSED || n == RDX_DLL_NOT_LOADED || n == RDX_DLL_NO_ENTRY ||
           n == RDX_DLL_LOAD_FAILED || n == RDX_DLL_NULL_SESSION;
}

// The runtime's errors are negative and its warnings positive, so the binding's own codes have to
// be recognised by name.
bool Failed(int n) { return n < 0 || BindingFailed(n); }


// A surface frame carries a TVxSurfaceRecord at its data pointer. The result points into that
// memory without copying it, so it lasts as long as the frame's data does; other frames give kind
// 0 and no record.
TVEncX86Config ConfigOf(const TVEncFrame &f)
{
    TVEncX86Config t = {0, nullptr};
    if (f.u32PixelType == VX_PIX_NV12_SURFACE && f.pbyData != nullptr) {
        t.nMemKind = 2;
        t.ptRecord = reinterpret_cast<const TVxSurfaceRecord *>(f.pbyData);
    }
    return t;
}

void PrintReturnOnError(int n, int nLine)
{
    printf("\nReturn on error: error code %d,\t%s\t%d\n\n", n, "..\\src\\videncX86Codec", nLine);
}
}  // namespace

// Translates a runtime status into the encoder's numbers by a search of the table, for example
// MFX_ERR_MORE_DATA into 31. Both parameter errors become 1, and a status not listed becomes
// VX_ENC_UNKNOWN.
int VxMfxEncCode(int nStatus)
{
    for (const TStatusCode &t : kStatusCodes) {
        if (t.nStatus == nStatus) {
            return t.nCode;
        }
    }
    return VX_ENC_UNKNOWN;
}

// Opens nothing; the session waits for the first EncodeInit.
CVxX86Enc::CVxX86Enc()
    : m_pSession(nullptr), m_bOwnSession(false), m_pPlugin(nullptr), m_tPar(), m_apExt(), m_tHevc(),
      m_nMemMode(VX_ENC_MEM_SYSTEM), m_pAlloc(nullptr), m_pOwnAlloc(nullptr), m_tResp(), m_bResp(false),
      m_pRing(nullptr), m_nRing(0), m_tBs(), m_pD3D(nullptr), m_pDevice(nullptr), m_pManager(nullptr),
      m_dwResetToken(0), m_bOwnDevice(false), m_pVpService(nullptr), m_pVp(nullptr), m_pProcSurf(nullptr),
      m_pOsdSurf(nullptr), m_nSamples(1), m_bRunning(0), m_tRunThread()
{
    m_nEncKind = VX_ENC_HW;
}

CVxX86Enc::~CVxX86Enc()
{
    // The close leaves the bitstream alone so that a reopen can reuse it, which is why it is freed
    // separately here. The Direct3D object goes last, after the device.
    MfxEncClose();
    // A device made before any session opened is not the close's.
    ReleaseProcessors();
    ReleaseOwnDevice();
    MfxBitstreamUnInit(&m_tBs);
    if (m_pD3D != nullptr) {
        m_pD3D->Release();
    }
}

// Entered under the lock; surfaces are never released under a running encode.
void CVxX86Enc::WaitNoRun()
{
    // The run thread passes straight through: MfxRun reopens the encoder from there after a lost
    // device and would otherwise wait for itself. Others give up the lock in each round so that
    // Run can clear the flag.
    while (m_bRunning && !pthread_equal(m_tRunThread, pthread_self())) {
        m_tLock.Unlock();
        usleep(1000);
        m_tLock.Lock();
    }
}

// Passes the status through unchanged, logging it on the way if it is a failure.
int CVxX86Enc::CheckStatus(int n, const char *szCall, int nLine)
{
    if (Failed(n)) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] fail: %d", Port(), szCall, nLine, n);
    }
    return n;
}

int CVxX86Enc::EncodeInit(TVEncParam *ptParam)
{
    CAutoLock tGuard(&m_tLock);
    const TVEncX86Config t = {0, nullptr};
    return EncodeInit(t, *ptParam);
}

// Entered under the lock, held once: WaitNoRun leaves it once, and a second
// hold would keep the run thread out while we wait for it.
int CVxX86Enc::EncodeInit(const TVEncX86Config &tConfig, const TVEncParam &t)
{
    const bool bSurface = tConfig.nMemKind == 2 && tConfig.ptRecord != nullptr;
    // The mode changes when a surface with a session reaches an encoder in system memory, or when
    // an ordinary picture reaches one in video memory. A record without a session does not count,
    // so an encoder that fell back to system memory is not rebuilt for each picture.
    const bool bModeChange =
        m_pAlloc != nullptr && ((bSurface && tConfig.ptRecord->pSession != nullptr && m_nMemMode == VX_ENC_MEM_SYSTEM) ||
                                (!bSurface && m_nMemMode == VX_ENC_MEM_VIDEO));
    // Comes before anything is touched, so a wrong type leaves the open encoder working.
    if (t.l32Type != VX_ENC_TYPE_H264 && t.l32Type != VX_ENC_TYPE_H265) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] media type invalid: %d", Port(), "EncodeInit", __LINE__,
                    t.l32Type);
        return VX_ENC_UNSUPPORTED;
    }
    TVEncParam &tOld = m_ptOwner->tApplied;
    // The usual way out, reached for each picture written with unchanged settings.
    if (m_pAlloc != nullptr && !bModeChange && VxEncSameSettings(t, tOld)) {
        return VX_ENC_OK;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kVEncLog,
                "[%d]<%s>[L%d] init:%dx%d-%dx%d; type: %d-%d; rate:%d-%d; bit: %d-%d; qp: %d-%d; key: %d-%d, "
                "profile: %d-%d; level: %d-%d; B: %d-%d; %p bResetDevice %d.\n",
                Port(), "EncodeInit", __LINE__, tOld.l32Width, tOld.l32Height, t.l32Width, t.l32Height, tOld.l32Type,
                t.l32Type, tOld.l32Fps, t.l32Fps, tOld.l32BitRate, t.l32BitRate, tOld.l32Qp, t.l32Qp, tOld.l32Key,
                t.l32Key, tOld.l32Profile, t.l32Profile, tOld.l32Level, t.l32Level, tOld.l32BFrames, t.l32BFrames,
                static_cast<void *>(m_pSession), int(bModeChange));
    ClearTiming();
    // Both ways on from here release the surfaces, which a running encode may still be reading.
    WaitNoRun();
    if (!bModeChange && m_pAlloc != nullptr) {
        const TVEncParam tSaved = t;
        // With the memory mode unchanged, the open session is first given the new parameters and a
        // reset. If that fails, the full close and open below is tried.
        int n = MfxEncParamsInit(tSaved);
        if (n == 0) {
            n = MFXEncodeReset();
        }
        if (n == 0) {
            tOld = tSaved;
            return VX_ENC_OK;
        }
    }
    const TVEncParam tNew = t; // t may be the applied record, which the close leaves alone
    const uint64_t qwStart = VDMilliseconds();
    // Even a close that reports an error has dropped the session and the allocator, so the next
    // call starts with a fresh open.
    int n = MfxEncClose();
    if (n != 0) {
        return n;
    }
    // Set ahead of MfxEncInit, which chooses session, allocator and input pattern by it.
    m_nMemMode = bSurface ? VX_ENC_MEM_VIDEO : VX_ENC_MEM_SYSTEM;
    n = MfxEncInit(tConfig, tNew);
    if (n != 0) {
        return n;
    }
    // Four bytes a pixel to begin with: 1920x1080 gets 8294400. MfxRun enlarges the buffer if a
    // picture needs more.
    const uint32_t dwBs = uint32_t(tNew.l32Width) * uint32_t(tNew.l32Height) * 4;
    n = MfxBitstreamInit(&m_tBs, dwBs);
    if (n != 0) {
        return n;
    }
    // Stored after success, so these are the settings the encoder really runs with.
    tOld = tNew;
    RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> open codec sucess. sec:%d", Port(), "EncodeInit",
                int(VDMilliseconds() - qwStart));
    return VX_ENC_OK;
}

// Builds the encoder in order: session, plug-in, allocator, parameters, then surfaces and the
// encoder itself. Each step runs if the ones before it returned zero, and a failure closes what
// was already opened.
int CVxX86Enc::MfxEncInit(const TVEncX86Config &tConfig, const TVEncParam &tParam)
{
    const TVxSurfaceRecord *pRec = tConfig.nMemKind == 2 ? tConfig.ptRecord : nullptr;
    int n = 0;
    m_tPar = mfxVideoParam();
    // Needed this early because LoadPlugin hands m_tPar to the loader before MfxEncParamsInit
    // fills in the rest.
    m_tPar.mfx.CodecId = tParam.l32Type == VX_ENC_TYPE_H265 ? MFX_CODEC_HEVC : MFX_CODEC_AVC;
    if (m_nMemMode == VX_ENC_MEM_SYSTEM || pRec == nullptr || pRec->pSession == nullptr) {
        TRdxMfxInitParam tInit = {};
        // Any hardware adapter is tried first, then the default one.
        tInit.Implementation = MFX_IMPL_HARDWARE_ANY;
        tInit.wVersionMajor = 1;
        n = MFXInitEx(tInit, &m_pSession);
        if (n != 0) {
            m_pSession = nullptr;
            tInit.Implementation = MFX_IMPL_HARDWARE;
            n = MFXInitEx(tInit, &m_pSession);
            if (n != 0) {
                m_pSession = nullptr;
            }
        }
        // Marks the session for MFXClose; a borrowed one must stay open for its owner.
        m_bOwnSession = m_pSession != nullptr;
        if (n == 0) {
            mfxVersion tVer = {};
            n = MFXQueryVersion(m_pSession, &tVer);
        }
        if (n == 0) {
            n = LoadPlugin(tParam);
        }
        if (n == 0) {
            n = MfxCreateAllocator();
        }
    } else {
        // Session, allocator and device all come from the decoder, whose surfaces belong to them.
        // Both ownership flags are false, so closing merely forgets them.
        m_pDevice = static_cast<IRdxDevice9Ex *>(pRec->pDevice);
        m_pAlloc = static_cast<mfxFrameAllocator *>(pRec->pAllocator);
        m_pSession = static_cast<mfxSession>(pRec->pSession);
        m_bOwnSession = false;
        m_bOwnDevice = false;
        n = LoadPlugin(tParam);
    }
    // Parameters come before the reset, which sizes the surfaces and starts the encoder from
    // m_tPar.
    if (n == 0) {
        n = MfxEncParamsInit(tParam);
    }
    if (n == 0) {
        n = MFXEncodeReset();
    }
    if (Failed(n)) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] fail: %d", Port(), "MfxEncInit", __LINE__, n);
        // Runtime errors are translated, while the binding's codes pass as they are.
        const int nCode = n < 0 ? VxMfxEncCode(n) : n;
        const int nClose = MfxEncClose();
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> failed: %d MfxEncClose ret :%d", Port(), "MfxEncInit", nCode,
                    nClose);
        return nCode;
    }
    return VX_ENC_OK;
}

// H.265 cannot go on without its plug-in.
int CVxX86Enc::LoadPlugin(const TVEncParam &tParam)
{
    // H.264 carries on when no plug-in is found.
    m_pPlugin = MFXLoad_EncPlugin(m_pSession, &m_tPar);
    if (tParam.l32Type == VX_ENC_TYPE_H265 && m_pPlugin == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] Load H265 Plugin failed.", Port(), "MfxEncInit", __LINE__);
        return MFX_ERR_NULL_PTR;
    }
    return 0;
}

// Fills m_tPar without calling the runtime; the values take effect at the next MFXEncodeReset. The
// memory mode must be settled by now, because the input pattern follows it.
int CVxX86Enc::MfxEncParamsInit(const TVEncParam &t)
{
    mfxVideoParam &p = m_tPar;
    // One picture in flight, in step with MfxRun, which waits for each result before it returns.
    p.AsyncDepth = 1;
    if (t.l32Type == VX_ENC_TYPE_H264) {
        p.mfx.CodecId = MFX_CODEC_AVC;
        p.mfx.CodecProfile = mfxU16(t.l32Profile);
        p.mfx.CodecLevel = mfxU16(t.l32Level);
    } else if (t.l32Type == VX_ENC_TYPE_H265) {
        p.mfx.CodecId = MFX_CODEC_HEVC;
        // Zero leaves the H.265 profile and level to the runtime.
        p.mfx.CodecProfile = 0;
        p.mfx.CodecLevel = 0;
    } else {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] not support type %d", Port(), "MfxEncParamsInit",
                    __LINE__, t.l32Type);
    }
    p.mfx.TargetUsage = MFX_TARGETUSAGE_BEST_SPEED;
    // Without a key interval a key frame comes every 75 pictures, three seconds at the default 25
    // frames per second.
    p.mfx.GopPicSize = mfxU16(t.l32Key != 0 ? t.l32Key : 75);
    // A distance of 1 means no B frames; 0 leaves the distance to the runtime.
    p.mfx.GopRefDist = t.l32BFrames == 1 ? 0 : 1;
    p.mfx.GopOptFlag = MFX_GOP_STRICT;
    p.mfx.RateControlMethod = MFX_RATECONTROL_CBR;
    p.mfx.TargetKbps = mfxU16(t.l32BitRate);
    p.mfx.NumRefFrame = 1;
    p.mfx.EncodedOrder = 0;
    mfxFrameInfo &i = p.mfx.FrameInfo;
    // Whole frames per second: the rate as itself over one.
    i.FrameRateExtN = mfxU32(t.l32Fps > 0 ? t.l32Fps : 25);
    i.FrameRateExtD = 1;
    i.FourCC = MFX_FOURCC_NV12;
    i.PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    i.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    // Surface sizes are rounded up, to 16 for H.264 and to 32 for H.265, and the crop keeps the
    // real size. A height of 1080 becomes 1088 in both, while 720 stays as it is for H.264 and
    // becomes 736 for H.265.
    const int nAlign = t.l32Type == VX_ENC_TYPE_H265 ? 32 : 16;
    i.Width = mfxU16((t.l32Width + nAlign - 1) / nAlign * nAlign);
    i.Height = mfxU16((t.l32Height + nAlign - 1) / nAlign * nAlign);
    i.CropX = 0;
    i.CropY = 0;
    i.CropW = mfxU16(t.l32Width);
    i.CropH = mfxU16(t.l32Height);
    p.IOPattern = m_nMemMode == VX_ENC_MEM_SYSTEM ? MFX_IOPATTERN_IN_SYSTEM_MEMORY : MFX_IOPATTERN_IN_VIDEO_MEMORY;
    // Cleared first, since m_tPar is filled again for a reset and could still carry the extension
    // of the previous size.
    p.ExtParam = nullptr;
    p.NumExtParam = 0;
    // Gives the H.265 encoder the real picture size where a side leaves 8 over a multiple of 16:
    // 1080 does, 720 does not. The block and its pointer array are members because m_tPar keeps
    // their addresses after the return.
    if (t.l32Type == VX_ENC_TYPE_H265 && (t.l32Width % 16 == 8 || t.l32Height % 16 == 8)) {
        m_tHevc = mfxExtHEVCParam();
        m_tHevc.Header.BufferId = MFX_EXTBUFF_HEVC_PARAM;
        m_tHevc.Header.BufferSz = sizeof(m_tHevc);
        m_tHevc.PicWidthInLumaSamples = mfxU16(t.l32Width);
        m_tHevc.PicHeightInLumaSamples = mfxU16(t.l32Height);
        m_apExt[0] = &m_tHevc.Header;
        p.ExtParam = m_apExt;
        p.NumExtParam = 1;
    }
    return VX_ENC_OK;
}

int CVxX86Enc::MfxSystemAllocatorInit()
{
    // m_pOwnAlloc marks what the close deletes, m_pAlloc what is used; with a borrowed session
    // just the second is set.
    m_pOwnAlloc = new (std::nothrow) CMfxSysAllocator();
    if (m_pOwnAlloc == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> malloc error", Port(), "MfxSystemAllocatorInit");
        return MFX_ERR_MEMORY_ALLOC;
    }
    m_pAlloc = m_pOwnAlloc;
    return 0;
}

// Called for an own session. Video memory is tried when the mode asks for it, and a failure there
// falls back to system memory.
int CVxX86Enc::MfxCreateAllocator()
{
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s>create render mem allocator %d", Port(), "MfxCreateAllocator",
                m_nMemMode);
    int n = 0;
    if (m_nMemMode == VX_ENC_MEM_SYSTEM) {
        n = MfxSystemAllocatorInit();
    } else {
        MfxD3DDeviceInit();
        if (m_pManager != nullptr && MfxD3DAllocatorInit() != 0) {
            // The half-built allocator goes before the device it was made for, and m_pAlloc is
            // nulled so that the fallback below sees there is none.
            delete m_pOwnAlloc;
            m_pOwnAlloc = nullptr;
            m_pAlloc = nullptr;
            ReleaseOwnDevice();
        }
        if (m_pAlloc == nullptr) {
            // The mode changes together with the allocator, so MfxEncParamsInit afterwards picks
            // the matching input pattern.
            m_nMemMode = VX_ENC_MEM_SYSTEM;
            n = MfxSystemAllocatorInit();
        }
    }
    if (n != 0) {
        return n;
    }
    n = m_pOwnAlloc->Init();
    if (n != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] m_pMFXAllocator->Init Error : %d", Port(),
                    "MfxCreateAllocator", __LINE__, n);
    }
    return n;
}

// Asks the runtime how many surfaces these parameters need, allocates them and builds one ring
// entry for each. A failure leaves the part already made to ReleaseSurfaces.
int CVxX86Enc::AllocSurfaces()
{
    mfxFrameAllocRequest tReq = {};
    int n = MFXVideoENCODE_QueryIOSurf(m_pSession, &m_tPar, &tReq);
    if (Failed(n)) {
        PrintReturnOnError(n, __LINE__);
        return n;
    }
    // At least two, so that one can be written while the other is encoded.
    if (tReq.NumFrameSuggested < 2) {
        tReq.NumFrameSuggested = 2;
    }
    if (tReq.NumFrameSuggested < m_tPar.AsyncDepth) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    tReq.NumFrameMin = tReq.NumFrameSuggested;
    tReq.Info = m_tPar.mfx.FrameInfo;
    m_tResp = mfxFrameAllocResponse();
    n = m_pAlloc->Alloc(m_pAlloc->pthis, &tReq, &m_tResp);
    if (n != 0) {
        return n;
    }
    // Set right after the allocation, so a later failure in this method still gets the frames
    // freed.
    m_bResp = true;
    const int nCount = m_tResp.NumFrameActual;
    // Zeroed entries start with no data pointers and a lock count of 0, which VideoFrameWrite
    // takes as free.
    m_pRing = static_cast<TVEncX86Entry *>(calloc(size_t(nCount > 0 ? nCount : 1), sizeof(TVEncX86Entry)));
    if (m_pRing == nullptr) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    for (int i = 0; i < nCount; ++i) {
        mfxFrameSurface1 &s = m_pRing[i].tSurface;
        s.Info = m_tPar.mfx.FrameInfo;
        if (m_nMemMode == VX_ENC_MEM_SYSTEM) {
            // System surfaces stay locked as long as the ring lives, so LoadNextFrame and the OSD
            // can use their plane pointers directly.
            n = m_pAlloc->Lock(m_pAlloc->pthis, m_tResp.mids[i], &s.Data);
            if (n != 0) {
                // Counts just the surfaces locked so far: if the third fails, i is 2 and
                // ReleaseSurfaces unlocks the first two.
                m_nRing = i;
                return n;
            }
        } else {
            // Video surfaces are known by their handle and have no plane pointers here.
            s.Data.MemId = m_tResp.mids[i];
        }
    }
    m_nRing = nCount;
    return 0;
}

// Undoes AllocSurfaces, also after a partial one, and drops the pictures still waiting. The
// encoder must be closed first, as it may still hold surfaces.
void CVxX86Enc::ReleaseSurfaces()
{
    CAutoLock tGuard(&m_tLock);
    m_nWriteIndex = m_nReserved = m_nReadIndex = m_nCount = 0;
    // The unlock needs both the entries and the memory ids, so it comes before either is freed.
    if (m_pRing != nullptr && m_nMemMode == VX_ENC_MEM_SYSTEM && m_pAlloc != nullptr) {
        for (int i = 0; i < m_nRing; ++i) {
            m_pAlloc->Unlock(m_pAlloc->pthis, m_tResp.mids[i], &m_pRing[i].tSurface.Data);
        }
    }
    free(m_pRing);
    m_pRing = nullptr;
    m_nRing = 0;
    // The flag keeps a response that was not filled, or was already freed, from reaching the
    // allocator.
    if (m_bResp && m_pAlloc != nullptr) {
        m_pAlloc->Free(m_pAlloc->pthis, &m_tResp);
    }
    m_bResp = false;
    m_tResp = mfxFrameAllocResponse();
}

// Restarts the encoder inside the open session with the parameters in m_tPar: close, release,
// allocate, initialise. The order matters, as the old encoder may hold surfaces and the new one
// needs the new ones.
int CVxX86Enc::MFXEncodeReset()
{
    int n = MFXVideoENCODE_Close(m_pSession);
    // Not initialised is normal on the first pass, when there is nothing to close.
    if (n != MFX_ERR_NONE && n != MFX_ERR_NOT_INITIALIZED) {
        // A positive status becomes MFX_ERR_UNKNOWN, since Failed would let it pass as a warning.
        return CheckStatus(n < 0 ? n : MFX_ERR_UNKNOWN, "MFXEncodeReset", __LINE__);
    }
    ReleaseSurfaces();
    n = AllocSurfaces();
    if (n != 0) {
        return CheckStatus(n, "MFXEncodeReset", __LINE__);
    }
    n = MFXVideoENCODE_Init(m_pSession, &m_tPar);
    // Part of the work will run in software; the encoder is usable, so this counts as success.
    if (n == MFX_WRN_PARTIAL_ACCELERATION) {
        RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s>[L%d] MFXVideoENCODE_Init fail: %d", Port(), "MFXEncodeReset",
                    __LINE__, n);
        n = 0;
    }
    if (Failed(n)) {
        PrintReturnOnError(n, __LINE__);
        return n;
    }
    return 0;
}

// Can be called repeatedly: without a session it returns 0 at once. Errors on the way are logged
// and remembered but do not stop it, so afterwards there is no session, ring or allocator left.
// The applied settings stay, for a reopen with them.
int CVxX86Enc::MfxEncClose()
{
    CAutoLock tGuard(&m_tLock);
    if (m_pSession == nullptr) {
        return 0;
    }
    ReleaseProcessors();
    int nRet = 0;
    if (m_pAlloc != nullptr) {
        const int n = MFXVideoENCODE_Close(m_pSession);
        if (n != MFX_ERR_NONE && n != MFX_ERR_NOT_INITIALIZED) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] MFXVideoENCODE_Close fail: %d", Port(),
                        "MfxEncClose", __LINE__, n);
            nRet = VX_ENC_MFX_CLOSE_FAILED;
        }
        // Before the allocator is deleted below, because unlocking and freeing the surfaces goes
        // through it.
        ReleaseSurfaces();
    }
    m_pPlugin = nullptr;
    // A borrowed session stays open; just the encoder inside it was closed above.
    if (m_bOwnSession) {
        const int n = MFXClose(m_pSession);
        if (n != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] MFXClose fail: %d", Port(), "MfxEncClose", __LINE__,
                        n);
            nRet = VX_ENC_UNKNOWN;
        }
    }
    m_pSession = nullptr;
    m_bOwnSession = false;
    // The decoder's allocator and device are only forgotten.
    delete m_pOwnAlloc;
    m_pOwnAlloc = nullptr;
    // A null allocator is what EncodeInit takes for a closed encoder.
    m_pAlloc = nullptr;
    ReleaseOwnDevice();
    return nRet;
}

// Keeps a buffer of exactly the wanted size and replaces one of another size, including one
// MfxBitstreamReInit has doubled. The new memory is taken before the old is freed, so a failed
// allocation leaves the old buffer intact.
int CVxX86Enc::MfxBitstreamInit(mfxBitstream *pBs, uint32_t dwSize)
{
    if (pBs == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] pBitstream NULL", Port(), "MfxBitstreamInit", __LINE__);
        return VX_ENC_SURF_NULL;
    }
    if (dwSize == 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] malloc size: %d", Port(), "MfxBitstreamInit", __LINE__,
                    int(dwSize));
        return VX_ENC_BS_SIZE;
    }
    if (pBs->Data != nullptr && pBs->MaxLength == dwSize) {
        return 0;
    }
    uint8_t *p = static_cast<uint8_t *>(malloc(dwSize));
    if (p == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] malloc bs fail", Port(), "MfxBitstreamInit", __LINE__);
        return VX_ENC_NO_MEMORY;
    }
    free(pBs->Data);
    *pBs = mfxBitstream();
    pBs->Data = p;
    pBs->MaxLength = dwSize;
    return 0;
}

// Doubles the buffer when the runtime finds it too small, for example from 8294400 to 16588800
// bytes. The limit is tested against the size before doubling.
int CVxX86Enc::MfxBitstreamReInit(mfxBitstream *pBs)
{
    const uint32_t dwSize = pBs != nullptr ? pBs->MaxLength : 0;
    if (dwSize == 0 || pBs->Data == nullptr || dwSize > VX_ENC_BS_MAX) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s>[L%d] malloc size: %d*2M", Port(), "MfxBitstreamReInit",
                    __LINE__, int(dwSize));
        return VX_ENC_SURF_NULL;
    }
    RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s>[L%d] remalloc size: %d*2M", Port(), "MfxBitstreamReInit", __LINE__,
                int(dwSize));
    uint8_t *p = static_cast<uint8_t *>(malloc(size_t(dwSize) * 2));
    if (p == nullptr) {
        return VX_ENC_NO_MEMORY;
    }
    // Bytes already produced are kept and moved to the front, hence the offset of 0 below.
    memcpy(p, pBs->Data + pBs->DataOffset, pBs->DataLength);
    free(pBs->Data);
    pBs->Data = p;
    pBs->DataOffset = 0;
    pBs->MaxLength = dwSize * 2;
    return 0;
}

// Resetting the whole structure clears the pointer, so a later MfxBitstreamInit starts from
// nothing and a second call here frees nothing.
void CVxX86Enc::MfxBitstreamUnInit(mfxBitstream *pBs)
{
    free(pBs->Data);
    *pBs = mfxBitstream();
}

// Holds the lock during the conversion too, unlike the software encoder. A running encode does not
// hold it, so pictures can be queued meanwhile.
int CVxX86Enc::VideoFrameWrite(TVEncFrame *ptFrame, TVEncParam *ptParam)
{
    CVxBaseEnc::VideoFrameWrite(ptFrame, ptParam);
    const uint64_t qwStart = VDMilliseconds();
    const TVEncFrame &f = *ptFrame;
    if (!VxEncFrameUsable(f, *ptParam)) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> type: %d; width: %d; height: %d; len: %d", Port(),
                    "VideoFrameWrite", int(f.u32PixelType), f.l32Width, f.l32Height, int(f.u32Len));
        return VX_ENC_BAD_PIXEL;
    }
    CAutoLock tGuard(&m_tLock);
    AddTiming(VE_T_WRITE_WAITLOCK, VDMilliseconds() - qwStart);
    const TVEncX86Config tConfig = ConfigOf(f);
    // Settings are applied when the picture is written. A change resets the ring, and pictures
    // still waiting with the old settings are dropped.
    const int nInit = EncodeInit(tConfig, *ptParam);
    if (m_pRing == nullptr || m_nRing <= 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> no enc surface; type: %d; width: %d; height: %d; len: %d ; err : %d.",
                    Port(), "VideoFrameWrite", int(f.u32PixelType), f.l32Width, f.l32Height, int(f.u32Len), nInit);
        return nInit;
    }
    TVEncX86Entry &e = m_pRing[m_nWriteIndex];
    // The count alone is not enough: the runtime may still hold a surface after Run has released
    // its entry.
    if (m_nCount >= m_nRing || e.tSurface.Data.Locked != 0) {
        RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s> buf full buf:%d", Port(), "VideoFrameWrite", m_nCount);
        return VX_ENC_FULL;
    }
    e.tFrame = f;
    e.tParam = *ptParam;
    // The record is copied into the entry and the frame pointed at the copy, because Run reads it
    // later, when the caller's record may be gone.
    if (tConfig.ptRecord != nullptr) {
        e.tRecord = *tConfig.ptRecord;
        e.tFrame.pbyData = reinterpret_cast<uint8_t *>(&e.tRecord);
    }
    int n = 0;
    if (m_nMemMode == VX_ENC_MEM_SYSTEM) {
        const uint64_t qwConvert = VDMilliseconds();
        n = LoadNextFrame(&e.tFrame, &e.tParam, &e.tSurface);
        AddTiming(VE_T_WRITE_CONVERT, VDMilliseconds() - qwConvert);
    } else {
        n = VideoMemoryWrite(&e);
    }
    // The index has not moved, so the next write fills the same entry again.
    if (n != 0) {
        return n;
    }
    m_nWriteIndex = (m_nWriteIndex + 1) % m_nRing;
    m_nCount++;
    RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> write buf:%d,%d,id:%d", Port(), "VideoFrameWrite", m_nWriteIndex,
                m_nCount, int(f.u32FrameId));
    AddTiming(VE_T_WRITE_EXIT, VDMilliseconds() - qwStart);
    return VX_ENC_OK;
}

// Converts the caller's picture to NV12 straight into a locked system surface, scaling it when the
// sizes differ.
int CVxX86Enc::LoadNextFrame(TVEncFrame *ptFrame, const TVEncParam *, mfxFrameSurface1 *pSurface)
{
    if (pSurface == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    const mfxFrameInfo &i = pSurface->Info;
    const mfxU32 c = i.FourCC;
    if (c != MFX_FOURCC_NV12 && c != MFX_MAKEFOURCC('Y', 'V', '1', '2') && c != MFX_MAKEFOURCC('Y', 'U', 'Y', '2') &&
        c != MFX_MAKEFOURCC('R', 'G', 'B', '4') && c != MFX_MAKEFOURCC('B', 'G', 'R', '4')) {
        return MFX_ERR_UNSUPPORTED;
    }
    // The crop is the real picture: a surface 1088 rows high for 1080 is filled with 1080. Without
    // a crop the full size is used.
    const int nW = i.CropW != 0 ? i.CropW : i.Width;
    const int nH = i.CropH != 0 ? i.CropH : i.Height;
    // The pitch is split into two 16-bit halves; a high half of 1 with a low half of 0 means
    // 65536.
    const int nPitch = pSurface->Data.Pitch | (int(pSurface->Data.PitchHigh) << 16);
    const TVEncFrame &f = *ptFrame;
    int nType = int(f.u32PixelType);
    int nStride = f.l32Width;
    TVEncPlanes tSrc = {{f.pbyData, nullptr, nullptr}};
    const size_t uLuma = size_t(f.l32Width) * size_t(f.l32Height);
    IRdxSurface9 *pLocked = nullptr;
    switch (nType) {
    case VX_PIX_RGB24:
        nStride = f.l32Width * 3;
        break;
    case VX_PIX_RGB32:
        nStride = f.l32Width * 4;
        break;
    case VX_PIX_YUY2:
        nStride = f.l32Width * 2;
        break;
    case VX_PIX_NV12:
        tSrc.apby[1] = f.pbyData + uLuma;
        break;
    case VX_PIX_I420:
        tSrc.apby[1] = f.pbyData + uLuma;
        tSrc.apby[2] = tSrc.apby[1] + uLuma / 4;
        break;
    default: {
        // A surface frame in system memory mode is locked and read as NV12, and unlocked after the
        // conversion whatever its result.
        const int n = LockSurfaceSource(f, "LoadNextFrame", &pLocked, &nStride, &tSrc);
        if (n != 0) {
            return n;
        }
        nType = VX_PIX_NV12;
        break;
    }
    }
    const TVEncPlanes tDst = {{pSurface->Data.Y, pSurface->Data.UV, nullptr}};
    const int n = VideoTypeConvert(nStride, f.l32Height, nType, tSrc, f.l32Width, VX_PIX_NV12, tDst, nPitch, nW, nH);
    if (pLocked != nullptr) {
        pLocked->UnlockRect();
    }
    if (n == 0 && m_ptOwner->nDebugSave == VX_ENC_SAVE_INPUT) {
        char achName[64];
        snprintf(achName, sizeof(achName), "ve-x86-trans-%dx%d.nv12", nW, nH);
        const size_t uRow = size_t(nW);
        uint8_t *p = static_cast<uint8_t *>(malloc(uRow * size_t(nH) * 3 / 2));
        if (p != nullptr) {
            // Rows are copied one by one to leave out the padding between width and pitch, first
            // the luma and then half as many rows of interleaved chroma.
            for (int y = 0; y < nH; ++y) {
                memcpy(p + uRow * size_t(y), pSurface->Data.Y + size_t(nPitch) * size_t(y), uRow);
            }
            for (int y = 0; y < nH / 2; ++y) {
                memcpy(p + uRow * size_t(nH + y), pSurface->Data.UV + size_t(nPitch) * size_t(y), uRow);
            }
            const int nErr = VxEncDebugSave(achName, p, uRow * size_t(nH) * 3 / 2);
            if (nErr != 0) {
                RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> open %s fail: %d", Port(), "LoadNextFrame", achName,
                            nErr);
            }
            free(p);
        }
        m_ptOwner->nDebugSave = 0;
    }
    return n;
}

// Gives out the oldest entry without advancing. A surface still held by the runtime is reported as
// busy with the entry filled in, because Run needs it in that case.
int CVxX86Enc::VideoFrameRead(void **ppEntry)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nCount < 1 || m_pRing == nullptr) {
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> no buf ", Port(), "VideoFrameRead");
        return VX_ENC_NO_FRAME;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> read buf:%d", Port(), "VideoFrameRead", m_nReadIndex);
    TVEncX86Entry *pe = &m_pRing[m_nReadIndex];
    *ppEntry = pe;
    if (pe->tSurface.Data.Locked != 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> buf:%d lockd ", Port(), "VideoFrameRead", m_nReadIndex);
        return VX_ENC_SURF_BUSY;
    }
    if (m_nMemMode == VX_ENC_MEM_VIDEO) {
        return VideoMemoryRead(pe);
    }
    const mfxFrameInfo &i = pe->tSurface.Info;
    const int nPitch = pe->tSurface.Data.Pitch | (int(pe->tSurface.Data.PitchHigh) << 16);
    const uint64_t qwOsd = VDMilliseconds();
    // The pitch goes in as the width, as OsdBlend takes a single width for the row layout too. The
    // canvas therefore covers the padding as well.
    const int n = OsdBlend(pe->tSurface.Data.UV, nullptr, pe->tSurface.Data.Y, nPitch,
                           i.CropH != 0 ? i.CropH : i.Height, 42012);
    AddTiming(VE_T_RUN_OSD, VDMilliseconds() - qwOsd);
    if (n != 0) {
        RunTimeInfo(VX_ENC_RTI_OSD, pe->tFrame.u32FrameId, n);
    }
    return n;
}

// Handles one picture for the worker. RunRead must return with the lock held, and each path here
// gives it up before or after the encode.
int CVxX86Enc::Run()
{
    void *pEntry = nullptr;
    int n = RunRead(&pEntry);
    if (n != 0 && n != VX_ENC_SURF_BUSY) {
        m_tLock.Unlock();
        // A picture whose read failed is released unencoded, or it would come up again on the next
        // run.
        if (n != VX_ENC_NO_FRAME) {
            VideoFrameReadAdd(m_nRing);
        }
        return n;
    }
    TVEncX86Entry *pe = static_cast<TVEncX86Entry *>(pEntry);
    if (n == VX_ENC_SURF_BUSY) {
        m_bRunning = 1;
        m_tRunThread = pthread_self();
        m_tLock.Unlock();
        // No surface is passed, which asks the encoder for what it still holds. On success the
        // busy picture stays at the head for the next run; on failure it is dropped.
        n = MfxRun(nullptr);
        CAutoLock tGuard(&m_tLock);
        m_bRunning = 0;
        if (n == 0) {
            return 0;
        }
        RunTimeInfo(VX_ENC_RTI_ENCODE, pe->tFrame.u32FrameId, n);
        VideoFrameReadAdd(m_nRing);
        return n;
    }
    // Copied now, since EncodeInit may release the ring and the entry with it; the settings below
    // are copied for the same reason.
    const uint32_t u32Id = pe->tFrame.u32FrameId;
    const TVEncX86Config tConfig = ConfigOf(pe->tFrame);
    // Passes the picture through the encoder as it stands, still under the lock, before EncodeInit
    // can release the ring that holds it.
    if (!VxEncSameSettings(pe->tParam, m_ptOwner->tApplied) && m_pAlloc != nullptr) {
        MfxRun(pe);
    }
    const TVEncParam tParam = pe->tParam;
    n = EncodeInit(tConfig, tParam);
    if (n != 0) {
        m_tLock.Unlock();
        RunTimeInfo(VX_ENC_RTI_ENCODE, u32Id, n);
    } else if (m_nCount > 0) {
        // Reached just while pictures are waiting: a reset in EncodeInit empties the ring, and the
        // entry would then be gone. The flag goes up before the lock is released, so WaitNoRun
        // protects the surfaces during the encode.
        m_bRunning = 1;
        m_tRunThread = pthread_self();
        m_tLock.Unlock();
        const uint64_t qwRun = VDMilliseconds();
        n = MfxRun(pe);
        AddTiming(VE_T_RUN_PRORUN, VDMilliseconds() - qwRun);
        if (n != 0) {
            RunTimeInfo(VX_ENC_RTI_ENCODE, u32Id, n);
        }
        CAutoLock tGuard(&m_tLock);
        m_bRunning = 0;
    } else {
        m_tLock.Unlock();
    }
    VideoFrameReadAdd(m_nRing);
    return n;
}

// Submits one surface, waits for its output and hands it to the callback. Without an entry it
// drains the encoder. It is normally called unlocked with m_bRunning set, since the wait can be
// long.
int CVxX86Enc::MfxRun(TVEncX86Entry *ptEntry)
{
    mfxFrameSurface1 *pSurface = ptEntry != nullptr ? &ptEntry->tSurface : nullptr;
    if (pSurface == nullptr) {
        RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s> enc surface all loacked\n", Port(), "MfxRun");
    }
    mfxEncodeCtrl tCtrl = {};
    mfxEncodeCtrl *pCtrl = nullptr;
    // The atomic exchange lets one picture take the request, while a request that comes later
    // stays for the next.
    if (__atomic_exchange_n(&m_bForceKey, 0, __ATOMIC_ACQ_REL) != 0) {
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d]<%s>VXVE_ForceKeyFrame %d\n", Port(), "MfxRun", 1);
        tCtrl.FrameType = MFX_FRAMETYPE_I;
        // Without a request the pointer stays null and the runtime follows its own key interval.
        pCtrl = &tCtrl;
    }
    int n = 0;
    for (;;) {
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> MFXVideoENCODE_EncodeFrameAsync:%d", Port(), "MfxRun",
                    ptEntry != nullptr ? int(ptEntry->tFrame.u32FrameId) : -1);
        mfxSyncPoint pSync = nullptr;
        n = MFXVideoENCODE_EncodeFrameAsync(m_pSession, pCtrl, pSurface, &m_tBs, &pSync);
        // These codes are not runtime statuses, so they are sorted out before the tests by sign
        // below.
        if (BindingFailed(n)) {
            break;
        }
        // A sync point means output is on its way. The wait lasts up to 250000 ms, and its result
        // decides from here on.
        if (n >= 0 && pSync != nullptr) {
            n = MFXVideoCORE_SyncOperation(m_pSession, pSync, kSyncWaitMs);
            break;
        }
        // The picture was not encoded; it is submitted again with a larger buffer.
        if (n == MFX_ERR_NOT_ENOUGH_BUFFER) {
            const int nRe = MfxBitstreamReInit(&m_tBs);
            if (nRe != 0) {
                return nRe;
            }
            continue;
        }
        if (n == MFX_ERR_MORE_BITSTREAM) {
            n = 0;
            break;
        }
        if (n < 0) {
            break;
        }
        // The device gets a millisecond before the next try. Other warnings without a sync point
        // are retried at once.
        if (n == MFX_WRN_DEVICE_BUSY) {
            RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> enc device busy :%d", Port(), "MfxRun", n);
            usleep(1000);
        }
    }
    // The output decides, not the status: bytes in the buffer are delivered even if the status was
    // an error.
    if (m_tBs.DataLength == 0) {
        const int nCode = n < 0 ? VxMfxEncCode(n) : n;
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> enc fail :%d(%d)", Port(), "MfxRun", nCode, n);
        if (n == MFX_ERR_DEVICE_LOST || n == MFX_ERR_DEVICE_FAILED) {
            // A lost device takes the session with it, so the encoder is reopened in system memory
            // with the settings last applied. They are copied first because EncodeInit writes to
            // that record. The ring is replaced here, so the entry must not be used afterwards.
            CAutoLock tGuard(&m_tLock);
            MfxEncClose();
            const TVEncX86Config tConfig = {0, nullptr};
            const TVEncParam tApplied = m_ptOwner->tApplied;
            EncodeInit(tConfig, tApplied);
        }
        return nCode;
    }
    // Drained output has no entry to take its stamps from, so it is not delivered.
    if (m_pfEncodeCB != nullptr && ptEntry != nullptr) {
        const TVEncParam &tApplied = m_ptOwner->tApplied;
        TVEncOutFrame tFrame = {};
        tFrame.l32Port = Port();
        const mfxU16 wType = m_tBs.FrameType;
        tFrame.l32FrameKind = (wType & MFX_FRAMETYPE_I) ? VX_ENC_KIND_KEY
                              : (wType & MFX_FRAMETYPE_B) ? VX_ENC_KIND_B
                                                          : VX_ENC_KIND_P;
        tFrame.l32Codec = tApplied.l32Type == VX_ENC_TYPE_H265 ? VX_ENC_CODEC_H265 : VX_ENC_CODEC_H264;
        tFrame.u16Width = uint16_t(tApplied.l32Width);
        tFrame.u16Height = uint16_t(tApplied.l32Height);
        tFrame.u64NetStamp = ptEntry->tFrame.u64NetStamp & 0xFFFFFFFFu;
        tFrame.u64RawStamp = ptEntry->tFrame.u64RawStamp;
        // Points into the bitstream buffer, which the next picture reuses, so it is good just
        // during the callback.
        tFrame.pbyData = m_tBs.Data + m_tBs.DataOffset;
        tFrame.u32Capacity = m_tBs.MaxLength;
        tFrame.u32Size = m_tBs.DataLength;
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog,
                    "[%d]<%s>Enc chl:%d, key:%d,type:%d, %d*%d,time:%llu,%llu,len:%d,size:%d", Port(), "MfxRun",
                    tFrame.l32Port, tFrame.l32FrameKind, tFrame.l32Codec, tApplied.l32Width, tApplied.l32Height,
                    static_cast<unsigned long long>(tFrame.u64NetStamp),
                    static_cast<unsigned long long>(tFrame.u64RawStamp), int(tFrame.u32Size),
                    int(tFrame.u32Capacity));
        m_pfEncodeCB(&tFrame, m_pEncodeContext);
    }
    // The encoder appends behind the data already there, so the buffer is emptied for the next
    // picture to start at its front.
    m_tBs.DataLength = 0;
    m_tBs.DataOffset = 0;
    return 0;
}

// Video memory depends on the device, so that encoder is closed once no encode is running, and the
// next EncodeInit opens it again. In system memory mode nothing is done. The lock is held once
// here, as WaitNoRun requires.
int CVxX86Enc::ResetDevice()
{
    CAutoLock tGuard(&m_tLock);
    if (m_nMemMode == VX_ENC_MEM_VIDEO) {
        WaitNoRun();
        MfxEncClose();
    }
    return VX_ENC_OK;
}
