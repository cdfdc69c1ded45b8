// The encoder base: its slots, the ring counters, the timing groups, the
// conversion buffer, the factory and the adapter check it decides by.
#include "video/encode/vxbaseenc.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <string>

#include "core/api/rdxsettings.h"
#include "rdxd3d9.h"
#include "rdxtime.h"
#include "video/codec/vxbasecodec.h"
#include "rdxlog.h"
#include "video/encode/vxenclog.h"
#include "video/encode/vxsoftenc.h"
#include "video/encode/vxx86enc.h"
#include "video/osd/vxosdapi.h"
#include "video/port/displaydev.h"

// Holds what the concrete encoders share: ring counters, timing statistics, a reusable conversion
// buffer, locking of hardware surfaces, frame checks and the factory that picks an encoder.
// CreateVideoEncoder builds the object and then attaches the owner, through which Port() and the
// run-time callback work. Writers and the encoding worker share the counters and timing groups
// under m_tLock. RunRead starts a run by taking that lock and leaving it held, while helpers such
// as AddTiming take it again, so the lock must be re-enterable by the same thread.
CVxBaseEnc::CVxBaseEnc()
    : m_ptOwner(nullptr), m_pfEncodeCB(nullptr), m_pEncodeContext(nullptr), m_nEncKind(VX_ENC_SOFT),
      m_pYuvConvertBuf(nullptr), m_uYuvConvertSize(0), m_nWriteIndex(0), m_nReserved(0), m_nReadIndex(0),
      m_nCount(0), m_bForceKey(0), m_pOsdBuf(nullptr), m_nOsdWidth(0), m_nOsdHeight(0), m_uOsdBufSize(0),
      m_nTextWidth(0), m_nTextHeight(0), m_nOsdPort(-1), m_nOsdPortWidth(0), m_nOsdPortHeight(0),
      m_nOsdRegion(-1), m_nOsdBuiltWidth(0), m_nOsdBuiltHeight(0)
{
    ClearTiming();
}

CVxBaseEnc::~CVxBaseEnc()
{
    free(m_pYuvConvertBuf);
    free(m_pOsdBuf);
    // The port stays -1 until an OSD port is taken, so there is a background to destroy only from
    // 0 upwards.
    if (m_nOsdPort >= 0) {
        VX_OSD_DestroyBackgroundSize(unsigned(m_nOsdPort));
    }
}

int CVxBaseEnc::EncodeInit(TVEncParam *)
{
    // Each initialisation starts the statistics afresh, so averages never mix two encoder
    // settings.
    ClearTiming();
    return VX_ENC_OK;
}

int CVxBaseEnc::Run()
{
    LogRunTiming();
    return VX_ENC_OK;
}

int CVxBaseEnc::SetCallBack(PFVxEncFrameCB pfCallBack, void *pContext)
{
    m_pfEncodeCB = pfCallBack;
    m_pEncodeContext = pContext;
    return VX_ENC_OK;
}

int CVxBaseEnc::VideoFrameWrite(TVEncFrame *, TVEncParam *)
{
    LogWriteTiming();
    return VX_ENC_OK;
}

int CVxBaseEnc::RingReset()
{
    CAutoLock tGuard(&m_tLock);
    // The four counters change together under the lock, since a ring with only some of them
    // cleared would pair a count with the wrong slot. The slots' contents are not touched.
    m_nWriteIndex = m_nReserved = m_nReadIndex = m_nCount = 0;
    return VX_ENC_OK;
}

// Asked on the stream's thread while the worker encodes.
int CVxBaseEnc::ForceKeyFrame()
{
    // An atomic flag lets the request skip the ring lock. Repeated requests simply leave it at 1,
    // so they merge until it is cleared.
    __atomic_store_n(&m_bForceKey, 1, __ATOMIC_RELEASE);
    return VX_ENC_OK;
}

int CVxBaseEnc::ResetDevice()
{
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "[%d] ResetDevice", Port());
    return VX_ENC_OK;
}

// Retires the oldest entry after it has been used; reading alone does not advance the ring.
int CVxBaseEnc::VideoFrameReadAdd(int nRingSize)
{
    CAutoLock tGuard(&m_tLock);
    if (m_nCount <= 0) {
        RdxPrintLog(RDX_LOG_DEBUG, kVEncLog, "[%d]<%s> no buf ", Port(), "VideoFrameReadAdd");
        return VX_ENC_NO_FRAME;
    }
    // Wraps at the ring's end: with 5 slots, index 3 goes to 4 and index 4 goes to 0.
    m_nReadIndex = m_nReadIndex + 1 >= nRingSize ? 0 : m_nReadIndex + 1;
    m_nCount--;
    return VX_ENC_OK;
}

int CVxBaseEnc::VideoFrameRead(void **)
{
    // The base has no ring storage, so it reports an error and leaves the entry pointer unset;
    // encoders with slots override this.
    return 34;
}

// Returns with m_tLock held whatever the result, so the caller must unlock on failure paths too.
// The qualified call to the base Run only logs the timing and avoids dispatching back into the
// derived Run.
int CVxBaseEnc::RunRead(void **ppEntry)
{
    CVxBaseEnc::Run();
    const uint64_t qwStart = VDMilliseconds();
    m_tLock.Lock();
    AddTiming(VE_T_RUN_WAITLOCK, VDMilliseconds() - qwStart);
    const uint64_t qwRead = VDMilliseconds();
    const int n = VideoFrameRead(ppEntry);
    AddTiming(VE_T_RUN_READ, VDMilliseconds() - qwRead);
    return n;
}

void CVxBaseEnc::RunTimeInfo(int nKind, uint32_t u32FrameId, int nResult)
{
    if (m_ptOwner == nullptr || m_ptOwner->pfRunTimeInfo == nullptr) {
        return;
    }
    // The record lives on this stack frame, so the callback may use it only during the call.
    TVEncRunTimeInfo t = {};
    t.l32Kind = nKind;
    t.u32FrameId = u32FrameId;
    t.l32Result = nResult;
    m_ptOwner->pfRunTimeInfo(Port(), &t, m_ptOwner->pRunTimeUser);
}

// Grows the buffer but never shrinks it. A request that fits keeps the old block; a larger one
// discards the old contents, since nothing is copied across.
int CVxBaseEnc::VideoBufMalloc(size_t uSize)
{
    if (m_pYuvConvertBuf != nullptr && m_uYuvConvertSize >= uSize) {
        return VX_ENC_OK;
    }
    free(m_pYuvConvertBuf);
    // Zeroed before the allocation so that a failure leaves a null pointer with size 0, and the
    // next call tries again.
    m_uYuvConvertSize = 0;
    m_pYuvConvertBuf = static_cast<uint8_t *>(malloc(uSize));
    if (m_pYuvConvertBuf == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> malloc m_pYuvConvertBuf fail", Port(), "VideoBufMalloc");
        return VX_ENC_NO_MEMORY;
    }
    m_uYuvConvertSize = uSize;
    return VX_ENC_OK;
}

// Writes and runs come from two threads: the groups are kept under the lock.
void CVxBaseEnc::AddTiming(int nGroup, uint64_t qwMs)
{
    CAutoLock tGuard(&m_tLock);
    TVEncTiming &t = m_atTiming[nGroup];
    // The count test lets the first sample set both extremes; without it the zeroed minimum would
    // stay 0. Samples 5, 3 and 10 give minimum 3, maximum 10, total 18, count 3.
    if (t.qwCount == 0 || qwMs > t.qwMax) {
        t.qwMax = qwMs;
    }
    if (t.qwCount == 0 || qwMs < t.qwMin) {
        t.qwMin = qwMs;
    }
    t.qwTotal += qwMs;
    t.qwCount++;
}

void CVxBaseEnc::ClearTiming()
{
    CAutoLock tGuard(&m_tLock);
    memset(m_atTiming, 0, sizeof(m_atTiming));
    m_aqwLogged[0] = m_aqwLogged[1] = 0;
}

namespace {
// Minimum, average, maximum and count of one group.
struct TVEncTimingLine {
    unsigned long long a[4];
};
TVEncTimingLine Line(const TVEncTiming &t)
{
    // An empty group yields average 0 instead of dividing by zero.
    return {{t.qwMin, t.qwCount != 0 ? t.qwTotal / t.qwCount : 0, t.qwMax, t.qwCount}};
}
}  // namespace

// Logged once per hundred, not again while the count stands still (an idle
// encoder polls its ring every 10 ms).
void CVxBaseEnc::LogTiming(int nFirst, int nCountGroup, uint64_t *pqwLogged, const char *szFormat)
{
    CAutoLock tGuard(&m_tLock);
    const uint64_t n = m_atTiming[nCountGroup].qwCount;
    // Zero is also a multiple of 100, hence its own test. Counts 100 and 200 each log once.
    if (n == 0 || n % 100 != 0 || n == *pqwLogged) {
        return;
    }
    *pqwLogged = n;
    // Reads four consecutive groups, so the order of EVEncTiming must match the labels in the
    // format strings.
    const TVEncTimingLine a = Line(m_atTiming[nFirst]), b = Line(m_atTiming[nFirst + 1]),
                          c = Line(m_atTiming[nFirst + 2]), d = Line(m_atTiming[nFirst + 3]);
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, szFormat, Port(), a.a[0], a.a[1], a.a[2], a.a[3], b.a[0], b.a[1], b.a[2],
                b.a[3], c.a[0], c.a[1], c.a[2], c.a[3], d.a[0], d.a[1], d.a[2], d.a[3]);
}

void CVxBaseEnc::LogWriteTiming()
{
    LogTiming(VE_T_WRITE_WAITLOCK, VE_T_WRITE_EXIT, &m_aqwLogged[0],
              "[%d] write sec: WaitLock%llu-%llu-%llu %llu, SurfLock%llu-%llu-%llu %llu, "
              "Convert%llu-%llu-%llu %llu, exit%llu-%llu-%llu %llu");
}

void CVxBaseEnc::LogRunTiming()
{
    LogTiming(VE_T_RUN_WAITLOCK, VE_T_RUN_PRORUN, &m_aqwLogged[1],
              "[%d] process sec: WaitLock%llu-%llu-%llu %llu, Read%llu-%llu-%llu %llu, OSD%llu-%llu-%llu %llu, "
              "Prorun%llu-%llu-%llu %llu");
}

// On success the surface stays locked and the caller must unlock it once the planes are read. On
// failure *ppSurface is null and nothing is left locked.
int CVxBaseEnc::LockSurfaceSource(const TVEncFrame &f, const char *szCaller, IRdxSurface9 **ppSurface, int *pnStride,
                                  TVEncPlanes *ptSrc)
{
    const uint64_t qwLock = VDMilliseconds();
    *ppSurface = nullptr;
    // For surface frames pbyData points to a record holding the surface pointer, not to pixels.
    const TVxSurfaceRecord *ptRecord = reinterpret_cast<const TVxSurfaceRecord *>(f.pbyData);
    IRdxSurface9 *pSurface = ptRecord != nullptr ? static_cast<IRdxSurface9 *>(ptRecord->pSurface) : nullptr;
    if (pSurface == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> NULL surface", Port(), szCaller);
        return VX_ENC_SURF_NULL;
    }
    TRdxSurfaceDesc tDesc = {};
    if (pSurface->GetDesc(&tDesc) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> LockRect fail:%d", Port(), szCaller, -1);
        return VX_ENC_SURF_LOCK;
    }
    if (tDesc.dwFormat != RDX_FMT_NV12) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> format not support: %d", Port(), szCaller,
                    int(tDesc.dwFormat));
        return VX_ENC_SURF_FORMAT;
    }
    TRdxLockedRect tLocked = {};
    const int n = pSurface->LockRect(&tLocked, nullptr, RDX_LOCK_READONLY);
    if (n != 0 || tLocked.pBits == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> LockRect fail:%d", Port(), szCaller, n);
        // The lock itself succeeded but gave no bits, so it has to be released here.
        if (n == 0) {
            pSurface->UnlockRect();
        }
        return VX_ENC_SURF_LOCKED;
    }
    *pnStride = tLocked.nPitch;
    ptSrc->apby[0] = static_cast<uint8_t *>(tLocked.pBits);
    // The UV plane follows the full surface height at the locked pitch, not the frame's size:
    // pitch 2048 and height 1088 put it 2228224 bytes in.
    ptSrc->apby[1] = ptSrc->apby[0] + size_t(tLocked.nPitch) * tDesc.dwHeight;
    ptSrc->apby[2] = nullptr;
    *ppSurface = pSurface;
    AddTiming(VE_T_WRITE_SURFLOCK, VDMilliseconds() - qwLock);
    return VX_ENC_OK;
}

namespace {
// Bytes of a picture of the caller's layout; the surface record's own size.
size_t PictureBytes(uint32_t nType, int nWidth, int nHeight)
{
    const size_t u = size_t(nWidth) * size_t(nHeight);
    switch (nType) {
    case VX_PIX_RGB24:
        return u * 3;
    case VX_PIX_RGB32:
        return u * 4;
    case VX_PIX_YUY2:
        return u * 2;
    case VX_PIX_NV12_SURFACE:
        return sizeof(TVxSurfaceRecord);
    default:
        // The remaining layouts are 4:2:0, 12 bits a pixel: 1920x1080 needs 3110400 bytes.
        return u * 3 / 2;
    }
}
}  // namespace

bool VxEncFrameUsable(const TVEncFrame &f, const TVEncParam &t)
{
    // OR-ing width and height tests both for oddness at once. The positive-size tests come first,
    // so PictureBytes never converts a negative size to size_t.
    return VxEncIsPixelType(f.u32PixelType) && f.pbyData != nullptr && f.l32Width > 0 && f.l32Height > 0 &&
           ((f.l32Width | f.l32Height) & 1) == 0 && t.l32Width > 0 && t.l32Height > 0 &&
           ((t.l32Width | t.l32Height) & 1) == 0 && f.u32Len >= PictureBytes(f.u32PixelType, f.l32Width, f.l32Height);
}

int VxEncDebugSave(const char *szName, const uint8_t *pby, size_t uLen)
{
    const int fd = RdxDebugOpen(szName);
    if (fd < 0) {
        // Falls back to EACCES so that a failed open can't return 0, which means success.
        return errno != 0 ? errno : EACCES;
    }
    int nErr = 0;
    // write may take only part of the data, so the loop continues from where it stopped. A
    // zero-byte write becomes EIO rather than looping forever.
    while (uLen > 0) {
        const ssize_t n = write(fd, pby, uLen);
        if (n <= 0) {
            nErr = n < 0 ? errno : EIO;
            break;
        }
        pby += n;
        uLen -= size_t(n);
    }
    close(fd);
    return nErr;
}

int VxEncIntelCheck(int *pbIntel)
{
    *pbIntel = 0;
    TRdxDisplayDevice t;
    for (unsigned i = 0; RdxEnumDisplayDevices(i, &t) != 0; ++i) {
        if ((t.dwStateFlags & RDX_DISPLAY_PRIMARY) == 0) {
            continue;
        }
        // Lowercases only the text that is logged; the decision below uses the device ID.
        for (char &c : t.sDeviceString) {
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        }
        RdxPrintLog(RDX_LOG_INFO, kVEncLog,
                    "<IntelDevice>Enum display devices,device id:%s,status:0x%x,dev name:%s,dev string:%s",
                    t.sDeviceID.c_str(), t.dwStateFlags, t.sDeviceName.c_str(), t.sDeviceString.c_str());
        // 8086 is Intel's PCI vendor ID: an ID containing VEN_8086 gives 1, VEN_10DE gives 0. The
        // npos test must come first, because npos + 4 would wrap round to a small offset.
        const size_t n = t.sDeviceID.find("VEN_");
        *pbIntel = n != std::string::npos && t.sDeviceID.find("8086", n + 4) != std::string::npos ? 1 : 0;
        return 0;
    }
    RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "No primary device found");
    return -1;
}

int CreateVideoEncoder(TVEncOwner *ptOwner, int bHardware, CVxBaseEnc **ppEnc)
{
    *ppEnc = nullptr;
    CVxBaseEnc *p = nullptr;
    if (bHardware) {
        int bIntel = 0;
        if (VxEncIntelCheck(&bIntel) != 0 || !bIntel) {
            // There is no fallback to software here; the caller sees the code and decides.
            return VX_ENC_NO_HW;
        }
        p = new (std::nothrow) CVxX86Enc();
        if (p == nullptr) {
            return VX_ENC_NO_HW;
        }
    } else {
        p = new (std::nothrow) CVxSoftEnc();
        if (p == nullptr) {
            return VX_ENC_NO_SOFT;
        }
    }
    // Set only after construction, so during the constructors Port() is -1. The caller owns the
    // returned encoder, and the owner record must outlive it.
    p->m_ptOwner = ptOwner;
    *ppEnc = p;
    return VX_ENC_OK;
}
