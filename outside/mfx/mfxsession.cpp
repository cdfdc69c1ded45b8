// Sessions, the core calls, sync points, plug-ins and the fault script.
#include <dlfcn.h>
#include <string.h>

#include <atomic>

extern "C" {
#include <libswscale/swscale.h>
}

#include "mfxdecode.h"
#include "mfxencode.h"
#include "mfxlib.h"
#include "mfxvpp.h"

namespace {
// How many more times each fault kind is to strike, indexed by ERdxMfxFault and shared by every
// session in the process; atomic, as sessions may run on different threads.
std::atomic<int> g_anFault[RDX_MFX_FAULT_LAST + 1];

struct TMfxPlugin {
    mfxU32 dwCodec;
};
const TMfxPlugin kAvcPlugin = {MFX_CODEC_AVC};
const TMfxPlugin kHevcPlugin = {MFX_CODEC_HEVC};

// The handle is the address of a static record, so there is nothing to free. Null arguments are
// tested first and so use up no scripted fault.
void *Plugin(mfxSession s, const mfxVideoParam *p)
{
    if (s == nullptr || p == nullptr || MfxFaultDue(RDX_MFX_FAULT_NO_PLUGIN)) {
        return nullptr;
    }
    if (p->mfx.CodecId == MFX_CODEC_AVC) {
        return const_cast<TMfxPlugin *>(&kAvcPlugin);
    }
    return p->mfx.CodecId == MFX_CODEC_HEVC ? const_cast<TMfxPlugin *>(&kHevcPlugin) : nullptr;
}

mfxStatus Start(mfxIMPL nImpl, const mfxVersion *pVersion, mfxSession *pSession)
{
    if (pSession == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    *pSession = nullptr;
    const mfxIMPL nBase = MFX_IMPL_BASETYPE(nImpl);
    // Only the major version counts: 1.35 passes, 2.0 is refused.
    if (nBase > MFX_IMPL_HARDWARE4 || (pVersion != nullptr && pVersion->Major > 1)) {
        return MFX_ERR_UNSUPPORTED;
    }
    // A hardware session works on the video acceleration layer, which the
    // caller has loaded first.
    if (nBase != MFX_IMPL_SOFTWARE) {
        // RTLD_NOLOAD yields a handle only if the library is already loaded. It still adds a
        // reference, which dlclose gives back.
        void *h = dlopen("librdxdxva2.so", RTLD_NOW | RTLD_NOLOAD);
        if (h == nullptr) {
            return MFX_ERR_UNSUPPORTED;
        }
        dlclose(h);
    }
    if (MfxFaultDue(RDX_MFX_FAULT_INIT)) {
        return MFX_ERR_UNSUPPORTED;
    }
    auto *p = new TRdxMfxSession;
    // Automatic choices become a concrete adapter here, because MFXLoadQueryIMPL reports nImpl as
    // stored.
    switch (nBase) {
    case MFX_IMPL_AUTO:
    case MFX_IMPL_AUTO_ANY:
    case MFX_IMPL_HARDWARE_ANY:
        p->nImpl = MfxFaultDue(RDX_MFX_FAULT_SECOND_ADAPTER) ? MFX_IMPL_HARDWARE2 : MFX_IMPL_HARDWARE;
        break;
    default:
        p->nImpl = nBase;
    }
    p->nImpl |= MFX_IMPL_VIA_D3D9;
    p->tVersion.Major = 1;
    p->tVersion.Minor = 19;
    *pSession = p;
    return MFX_ERR_NONE;
}
}  // namespace

// Defined here and not in the header because unique_ptr needs the complete stage classes to
// destroy them, and mfxlib.h only declares those.
TRdxMfxSession::TRdxMfxSession() = default;
TRdxMfxSession::~TRdxMfxSession() = default;

// A failed exchange reloads n and the loop tests it again, so with a count of 1 and two threads
// asking, one gets true and the other false.
bool MfxFaultDue(ERdxMfxFault e)
{
    int n = g_anFault[e].load();
    while (n > 0) {
        if (g_anFault[e].compare_exchange_weak(n, n - 1)) {
            return true;
        }
    }
    return false;
}

// With both faults scripted once, the first run call returns lost, the second busy, and the third
// goes through.
mfxStatus MfxRunFault(void)
{
    if (MfxFaultDue(RDX_MFX_FAULT_DEVICE_LOST)) {
        return MFX_ERR_DEVICE_LOST;
    }
    return MfxFaultDue(RDX_MFX_FAULT_DEVICE_BUSY) ? MFX_WRN_DEVICE_BUSY : MFX_ERR_NONE;
}

// The handle is a number, not a pointer, counted from 1 because MFXLoadVideoCORE_SyncOperation
// refuses null. Each point adds its own lock, so a surface named by two points stays locked until
// both are released.
mfxSyncPoint MfxNewSync(mfxSession s, mfxFrameSurface1 *pHeld, EMfxStage eStage)
{
    const uintptr_t n = s->nNextSync++;
    if (pHeld != nullptr) {
        ++pHeld->Data.Locked;
    }
    s->mapSync[n] = TMfxHeld{pHeld, eStage};
    return reinterpret_cast<mfxSyncPoint>(n);
}

void MfxReleaseSyncs(mfxSession s, EMfxStage eStage)
{
    for (auto it = s->mapSync.begin(); it != s->mapSync.end();) {
        if (it->second.eStage != eStage) {
            ++it;
            continue;
        }
        if (it->second.pSurface != nullptr && it->second.pSurface->Data.Locked > 0) {
            --it->second.pSurface->Data.Locked;
        }
        it = s->mapSync.erase(it);
    }
}

CMfxPlanes::CMfxPlanes(mfxSession s, mfxFrameSurface1 *p) : m_s(s), m_p(p)
{
    mfxFrameData &d = p->Data;
    // Lock fills in the surface's own Data, so pointers and pitch are read after it. A surface
    // that already has Y is used as it stands and not unlocked later.
    if (d.Y == nullptr && d.MemId != nullptr && s->bAlloc && s->tAlloc.Lock != nullptr) {
        m_bLocked = s->tAlloc.Lock(s->tAlloc.pthis, d.MemId, &d) == MFX_ERR_NONE;
    }
    m_pY = d.Y;
    m_pUV = d.UV;
    // The pitch is split into two 16-bit halves: PitchHigh 1 and Pitch 64 give 65536 + 64 = 65600.
    m_nPitch = d.Pitch | (d.PitchHigh << 16);
}

CMfxPlanes::~CMfxPlanes()
{
    if (m_bLocked && m_s->tAlloc.Unlock != nullptr) {
        m_s->tAlloc.Unlock(m_s->tAlloc.pthis, m_p->Data.MemId, &m_p->Data);
    }
}

void MfxCopyParam(mfxVideoParam *pOut, const mfxVideoParam &tIn)
{
    if (pOut == &tIn) {
        return;
    }
    // Saved before the whole-record assignment and put back after it; otherwise pOut would point
    // to tIn's buffers.
    mfxExtBuffer **ppExt = pOut->ExtParam;
    const mfxU16 nExt = pOut->NumExtParam;
    *pOut = tIn;
    pOut->ExtParam = ppExt;
    pOut->NumExtParam = nExt;
}

void TMfxPicture::Make(int w, int h)
{
    if (w != nWidth || h != nHeight || pY == nullptr) {
        nWidth = w;
        nHeight = h;
        pY.reset(new uint8_t[static_cast<size_t>(w) * h]);
        // The spare byte is for odd widths, where Scale copies rows rounded up to even. For 5x4,
        // the second chroma row starts at 5 and takes 6 bytes, ending at 11 = 5 * 2 + 1.
        pUV.reset(new uint8_t[static_cast<size_t>(w) * ((h + 1) / 2) + 1]);
    }
}

namespace {
// A crop size of 0 means the full one: height 1088 gives 1080 with CropH 1080, but 1088 with CropH
// 0.
void CropSize(const mfxFrameInfo &t, int &x, int &y, int &w, int &h)
{
    x = t.CropX;
    y = t.CropY;
    w = t.CropW != 0 ? t.CropW : t.Width;
    h = t.CropH != 0 ? t.CropH : t.Height;
}

void Scale(const uint8_t *pSrcY, const uint8_t *pSrcUV, int nSrcPitch, int nSrcW, int nSrcH, uint8_t *pDstY,
           uint8_t *pDstUV, int nDstPitch, int nDstW, int nDstH)
{
    if (nSrcW == nDstW && nSrcH == nDstH) {
        for (int i = 0; i < nDstH; ++i) {
            memcpy(pDstY + static_cast<size_t>(i) * nDstPitch, pSrcY + static_cast<size_t>(i) * nSrcPitch, nDstW);
        }
        // Chroma has half the rows, rounded up, and holds U and V in pairs, so a row takes the
        // width rounded up to even: 5 becomes 6.
        for (int i = 0; i < (nDstH + 1) / 2; ++i) {
            memcpy(pDstUV + static_cast<size_t>(i) * nDstPitch, pSrcUV + static_cast<size_t>(i) * nSrcPitch,
                   (nDstW + 1) & ~1);
        }
        return;
    }
    SwsContext *p = sws_getContext(nSrcW, nSrcH, AV_PIX_FMT_NV12, nDstW, nDstH, AV_PIX_FMT_NV12, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
    if (p == nullptr) {
        return;
    }
    const uint8_t *apSrc[2] = {pSrcY, pSrcUV};
    const int anSrc[2] = {nSrcPitch, nSrcPitch};
    uint8_t *apDst[2] = {pDstY, pDstUV};
    const int anDst[2] = {nDstPitch, nDstPitch};
    sws_scale(p, apSrc, anSrc, 0, nSrcH, apDst, anDst);
    sws_freeContext(p);
}
}  // namespace

bool MfxReadSurface(mfxSession s, mfxFrameSurface1 *p, TMfxPicture &t)
{
    CMfxPlanes tPl(s, p);
    if (!tPl.Ok()) {
        return false;
    }
    int x, y, w, h;
    CropSize(p->Info, x, y, w, h);
    t.Make(w, h);
    const size_t nY = static_cast<size_t>(y) * tPl.m_nPitch + x;
    // A chroma row covers two luma rows and a pair starts at an even column. With crop 3,5 and
    // pitch 64, luma starts at 5 * 64 + 3 = 323 and chroma at 2 * 64 + 2 = 130.
    const size_t nUV = static_cast<size_t>(y / 2) * tPl.m_nPitch + (x & ~1);
    Scale(tPl.m_pY + nY, tPl.m_pUV + nUV, tPl.m_nPitch, w, h, t.pY.get(), t.pUV.get(), w, w, h);
    t.nTimeStamp = static_cast<int64_t>(p->Data.TimeStamp);
    return true;
}

// The target rectangle comes from p->Info, which must therefore be set before the call.
bool MfxWriteSurface(mfxSession s, mfxFrameSurface1 *p, const TMfxPicture &t)
{
    CMfxPlanes tPl(s, p);
    if (!tPl.Ok()) {
        return false;
    }
    int x, y, w, h;
    CropSize(p->Info, x, y, w, h);
    const size_t nY = static_cast<size_t>(y) * tPl.m_nPitch + x;
    const size_t nUV = static_cast<size_t>(y / 2) * tPl.m_nPitch + (x & ~1);
    Scale(t.pY.get(), t.pUV.get(), t.nWidth, t.nWidth, t.nHeight, tPl.m_pY + nY, tPl.m_pUV + nUV, tPl.m_nPitch, w,
          h);
    p->Data.TimeStamp = static_cast<mfxU64>(t.nTimeStamp);
    return true;
}

MFX_EXPORT mfxStatus MFXLoadInit(mfxIMPL nImpl, mfxVersion *pVersion, mfxSession *pSession)
{
    return Start(nImpl, pVersion, pSession);
}

MFX_EXPORT mfxStatus MFXLoadInitEx(mfxInitParam tParam, mfxSession *pSession)
{
    mfxVersion tVersion{};
    tVersion.Major = tParam.wVersionMajor;
    tVersion.Minor = tParam.wVersionMinor;
    return Start(tParam.Implementation, &tVersion, pSession);
}

MFX_EXPORT mfxStatus MFXLoadClose(mfxSession s)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    delete s;
    return MFX_ERR_NONE;
}

MFX_EXPORT mfxStatus MFXLoadQueryIMPL(mfxSession s, mfxIMPL *pImpl)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pImpl == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    *pImpl = s->nImpl;
    return MFX_ERR_NONE;
}

MFX_EXPORT mfxStatus MFXLoadQueryVersion(mfxSession s, mfxVersion *pVersion)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pVersion == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    *pVersion = s->tVersion;
    return MFX_ERR_NONE;
}

MFX_EXPORT mfxStatus MFXLoadCloneSession(mfxSession s, mfxSession *pClone)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pClone == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    // The clone starts without stages or sync points and counts its own from 1, so a sync point is
    // valid only in the session that issued it.
    auto *p = new TRdxMfxSession;
    p->nImpl = s->nImpl;
    p->tVersion = s->tVersion;
    p->hDevice = s->hDevice;
    p->nHandleType = s->nHandleType;
    p->tAlloc = s->tAlloc;
    p->bAlloc = s->bAlloc;
    *pClone = p;
    return MFX_ERR_NONE;
}

MFX_EXPORT mfxStatus MFXLoadVideoCORE_SetHandle(mfxSession s, int32_t nType, mfxHDL hHandle)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (hHandle == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    if (nType != MFX_HANDLE_D3D9_DEVICE_MANAGER) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (MfxFaultDue(RDX_MFX_FAULT_SET_HANDLE)) {
        return MFX_ERR_UNSUPPORTED;
    }
    if (s->hDevice != nullptr && s->hDevice != hHandle) {
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    }
    s->hDevice = hHandle;
    s->nHandleType = nType;
    return MFX_ERR_NONE;
}

MFX_EXPORT mfxStatus MFXLoadVideoCORE_SetFrameAllocator(mfxSession s, mfxFrameAllocator *pAlloc)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pAlloc == nullptr) {
        s->bAlloc = false;
        return MFX_ERR_NONE;
    }
    if (pAlloc->Alloc == nullptr || pAlloc->Lock == nullptr || pAlloc->Unlock == nullptr ||
        pAlloc->Free == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    // The record is copied and may go out of scope, but what pthis points to must outlive the
    // session's use of it.
    s->tAlloc = *pAlloc;
    s->bAlloc = true;
    return MFX_ERR_NONE;
}

// Nothing is waited for, as the work is done before a point is handed out; syncing drops the
// point's lock on its surface.
MFX_EXPORT mfxStatus MFXLoadVideoCORE_SyncOperation(mfxSession s, mfxSyncPoint pSync, mfxU32 /*dwWaitMs*/)
{
    if (s == nullptr) {
        return MFX_ERR_INVALID_HANDLE;
    }
    if (pSync == nullptr) {
        return MFX_ERR_NULL_PTR;
    }
    // Returns before the lookup, so the point and its lock remain and a later call can still sync
    // it.
    if (MfxFaultDue(RDX_MFX_FAULT_DEVICE_LOST)) {
        return MFX_ERR_DEVICE_LOST;
    }
    auto it = s->mapSync.find(reinterpret_cast<uintptr_t>(pSync));
    if (it == s->mapSync.end()) {
        return MFX_ERR_NONE; // synced before: the work is done
    }
    if (it->second.pSurface != nullptr && it->second.pSurface->Data.Locked > 0) {
        --it->second.pSurface->Data.Locked;
    }
    s->mapSync.erase(it);
    return MFX_ERR_NONE;
}

// Declared by the binding too, with the record untyped.
MFX_EXPORT void *MFXLoad_LoadPlugin(mfxSession s, void *p)
{
    return Plugin(s, static_cast<const mfxVideoParam *>(p));
}

MFX_EXPORT void *MFXLoad_EncPlugin(mfxSession s, void *p)
{
    return Plugin(s, static_cast<const mfxVideoParam *>(p));
}

// Sets the count, replacing what was left of an earlier one: 2 makes the next two checks of that
// kind strike, 0 cancels it. RDX_MFX_FAULT_NONE clears them all.
MFX_EXPORT int RdxMfxTestScriptFault(int nFault, int nCount)
{
    if (nFault == RDX_MFX_FAULT_NONE) {
        for (auto &n : g_anFault) {
            n = 0;
        }
        return 0;
    }
    if (nFault < RDX_MFX_FAULT_DEVICE_BUSY || nFault > RDX_MFX_FAULT_LAST || nCount < 0) {
        return MFX_ERR_UNSUPPORTED;
    }
    g_anFault[nFault] = nCount;
    return 0;
}
