/*
 * Pictures live in plain vectors and are reached through a lock: Create sizes the buffer, LockRect
 * hands out a raw pointer, CRdxLockedPlanes turns it into plane pointers, and the stretch, fill
 * and blend routines work on those planes. These routines do not check bounds or evenness
 * themselves, so a rectangle has to pass RdxStandinRect first. A YUV source is scaled as I420 in
 * temporary memory, which lets one scaler serve NV12, YV12 and I420. Fault counters at file scope
 * let a test make coming calls fail; surface creation uses up one of them.
 */
#include "standinsurface.h"

#include <libyuv.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {
// Calls still to fail, by fault. The device-lost entry stays 0, because RdxStandinScriptFault
// turns that fault into a step of g_nLostEpoch.
std::atomic<int> g_anFault[RDX_FAULT_COUNT];
// This only grows, so a device that remembers the last value it caught up with can tell a new loss
// by comparing.
std::atomic<int> g_nLostEpoch{0};

// Rounds up to a multiple of 64: 64 stays 64, 65 gives 128. An ARGB row of 100 pixels needs 400
// bytes and gets a pitch of 448.
int Align64(int n)
{
    return (n + 63) & ~63;
}

// In all three YUV layouts the chroma takes half as many bytes as the luma. A pitch of 1920 and
// 1088 rows give 2088960 + 1044480 bytes.
size_t BytesFor(uint32_t dwFormat, int nPitch, int nHeight)
{
    const size_t nLuma = static_cast<size_t>(nPitch) * nHeight;
    return RdxStandinIsYuv(dwFormat) ? nLuma + nLuma / 2 : nLuma;
}

// BT.601 with studio range, as the decoders and libyuv's conversions use.
void ArgbToYuv(uint32_t dwArgb, uint8_t *pY, uint8_t *pU, uint8_t *pV)
{
    // The weights are fractions of 256 and the added 128 rounds. Negative sums count on an
    // arithmetic right shift: pure red has U = ((-9690 + 128) >> 8) + 128 = -38 + 128 = 90.
    const int r = (dwArgb >> 16) & 0xff;
    const int g = (dwArgb >> 8) & 0xff;
    const int b = dwArgb & 0xff;
    *pY = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    *pU = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    *pV = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// Three planes of 4:2:0 in memory of their own.
struct TI420 {
    // The pointers in ap lead into this vector, so a copied TI420 would still point at the planes
    // of the original. Pass it by pointer or reference.
    std::vector<uint8_t> v;
    uint8_t *ap[3] = {};
    int anStride[3] = {};
    explicit TI420(int w, int h)
    {
        // Odd sizes round up so that the last column and row keep a chroma sample; they occur when
        // the rectangle lies in an ARGB surface.
        const int cw = (w + 1) / 2;
        const int ch = (h + 1) / 2;
        v.resize(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch);
        ap[0] = v.data();
        ap[1] = ap[0] + static_cast<size_t>(w) * h;
        ap[2] = ap[1] + static_cast<size_t>(cw) * ch;
        anStride[0] = w;
        anStride[1] = anStride[2] = cw;
    }
};

// The planes of a YUV surface at a rectangle's corner, as I420 (U before V).
struct TYuvAt {
    const uint8_t *ap[3];
    int anStride[3];
};

// Expects even x and y. For x = 10, y = 6 the chroma row is 3; in NV12 the byte offset stays 10,
// as five UV pairs take ten bytes, while separate planes use offset 5. The planes keep the order
// of the surface, so in YV12 ap[1] is V.
TYuvAt YuvAt(const TRdxPlanes &t, int x, int y)
{
    TYuvAt r{};
    r.ap[0] = t.ap[0] + static_cast<size_t>(y) * t.anStride[0] + x;
    if (t.dwFormat == RDX_FMT_NV12) {
        r.ap[1] = t.ap[1] + static_cast<size_t>(y / 2) * t.anStride[1] + x;
        r.ap[2] = nullptr;
    } else {
        r.ap[1] = t.ap[1] + static_cast<size_t>(y / 2) * t.anStride[1] + x / 2;
        r.ap[2] = t.ap[2] + static_cast<size_t>(y / 2) * t.anStride[2] + x / 2;
    }
    for (int i = 0; i < 3; ++i) {
        r.anStride[i] = t.anStride[i];
    }
    return r;
}

// TYuvAt serves sources and destinations alike and so holds const pointers. Casting is allowed
// here because they were made from the writable pointers of TRdxPlanes.
uint8_t *Mut(const uint8_t *p)
{
    return const_cast<uint8_t *>(p);
}

// The source rectangle as I420 planes of its own size.
void SourceToI420(const TRdxPlanes &t, const TRdxRect &rc, TI420 *pOut)
{
    const int w = rc.nRight - rc.nLeft;
    const int h = rc.nBottom - rc.nTop;
    const TYuvAt s = YuvAt(t, rc.nLeft, rc.nTop);
    if (t.dwFormat == RDX_FMT_NV12) {
        libyuv::NV12ToI420(s.ap[0], s.anStride[0], s.ap[1], s.anStride[1], pOut->ap[0], pOut->anStride[0],
                           pOut->ap[1], pOut->anStride[1], pOut->ap[2], pOut->anStride[2], w, h);
    } else {
        // With u as the index of the U plane, 3 - u is that of V: 2 and 1 for YV12, 1 and 2 for
        // I420.
        const int u = t.dwFormat == RDX_FMT_YV12 ? 2 : 1;  // YV12 holds V first
        libyuv::I420Copy(s.ap[0], s.anStride[0], s.ap[u], s.anStride[u], s.ap[3 - u], s.anStride[3 - u], pOut->ap[0],
                         pOut->anStride[0], pOut->ap[1], pOut->anStride[1], pOut->ap[2], pOut->anStride[2], w, h);
    }
}

// I420 planes of the rectangle's size written into a surface of any format.
void I420ToDest(const TI420 &tIn, const TRdxPlanes &t, const TRdxRect &rc)
{
    const int w = rc.nRight - rc.nLeft;
    const int h = rc.nBottom - rc.nTop;
    if (!RdxStandinIsYuv(t.dwFormat)) {
        // libyuv's ARGB is blue, green, red, alpha in memory, four bytes a pixel, which is why the
        // left edge is multiplied by 4.
        uint8_t *p = t.ap[0] + static_cast<size_t>(rc.nTop) * t.anStride[0] + rc.nLeft * 4;
        libyuv::I420ToARGB(tIn.ap[0], tIn.anStride[0], tIn.ap[1], tIn.anStride[1], tIn.ap[2], tIn.anStride[2], p,
                           t.anStride[0], w, h);
        return;
    }
    const TYuvAt d = YuvAt(t, rc.nLeft, rc.nTop);
    if (t.dwFormat == RDX_FMT_NV12) {
        libyuv::I420ToNV12(tIn.ap[0], tIn.anStride[0], tIn.ap[1], tIn.anStride[1], tIn.ap[2], tIn.anStride[2],
                           Mut(d.ap[0]), d.anStride[0], Mut(d.ap[1]), d.anStride[1], w, h);
    } else {
        const int u = t.dwFormat == RDX_FMT_YV12 ? 2 : 1;
        libyuv::I420Copy(tIn.ap[0], tIn.anStride[0], tIn.ap[1], tIn.anStride[1], tIn.ap[2], tIn.anStride[2],
                         Mut(d.ap[0]), d.anStride[0], Mut(d.ap[u]), d.anStride[u], Mut(d.ap[3 - u]), d.anStride[3 - u],
                         w, h);
    }
}

// Weighs s by a and d by 255 - a, rounding to nearest. a = 0 returns d and a = 255 returns s
// exactly; s = 82, d = 126, a = 128 gives 26625 / 255 = 104.
uint8_t Mix(int s, int d, int a)
{
    return static_cast<uint8_t>((s * a + d * (255 - a) + 127) / 255);
}
}  // namespace

bool RdxStandinFormatKnown(uint32_t dwFormat)
{
    return dwFormat == RDX_FMT_A8R8G8B8 || dwFormat == RDX_FMT_X8R8G8B8 || RdxStandinIsYuv(dwFormat);
}

bool RdxStandinIsYuv(uint32_t dwFormat)
{
    return dwFormat == RDX_FMT_NV12 || dwFormat == RDX_FMT_YV12 || dwFormat == RDX_FMT_I420;
}

CRdxMemSurface *CRdxMemSurface::Create(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwFormat, uint32_t dwPool,
                                       uint32_t dwUsage, IRdxDevice9Ex *pDevice)
{
    // The upper limit also keeps the int arithmetic in range: the widest ARGB row is 65536 bytes.
    if (!RdxStandinFormatKnown(dwFormat) || dwWidth == 0 || dwHeight == 0 || dwWidth > 16384 || dwHeight > 16384) {
        return nullptr;
    }
    // The OR carries the low bit of either size, so one odd side is enough to refuse.
    if (RdxStandinIsYuv(dwFormat) && ((dwWidth | dwHeight) & 1) != 0) {
        return nullptr;
    }
    // Asked only after the arguments have passed, so that a request refused for its own sake does
    // not use up a scripted fault.
    if (RdxStandinTakeFault(RDX_FAULT_CREATE_SURFACE)) {
        return nullptr;
    }
    CRdxMemSurface *p = new (std::nothrow) CRdxMemSurface;
    if (p == nullptr) {
        return nullptr;
    }
    p->m_tDesc = {dwFormat, dwPool, dwUsage, dwWidth, dwHeight};
    p->m_nPitch = Align64(static_cast<int>(RdxStandinIsYuv(dwFormat) ? dwWidth : dwWidth * 4));
    // All bytes start at 0. For YUV this is not black, since neutral chroma is 128.
    p->m_vBits.assign(BytesFor(dwFormat, p->m_nPitch, static_cast<int>(dwHeight)), 0);
    p->m_pDevice = pDevice;
    // The surface holds a reference to its device until its destructor, so the device outlives it.
    // A null device is allowed; GetDevice then fails.
    if (pDevice != nullptr) {
        pDevice->AddRef();
    }
    return p;
}

CRdxMemSurface::~CRdxMemSurface()
{
    if (m_pDevice != nullptr) {
        m_pDevice->Release();
    }
}

RDXHRESULT CRdxMemSurface::GetDesc(TRdxSurfaceDesc *pDesc)
{
    if (pDesc == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    *pDesc = m_tDesc;
    return RDX_D3D_OK;
}

// Every refusal returns before pLocked is written, so a caller's earlier result survives a failed
// call. A rectangle only moves the returned pointer; the lock covers the whole surface in any
// case.
RDXHRESULT CRdxMemSurface::LockRect(TRdxLockedRect *pLocked, const TRdxRect *pRect, uint32_t dwFlags)
{
    if (pLocked == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    int x = 0;
    int y = 0;
    if (pRect != nullptr) {
        if (pRect->nLeft < 0 || pRect->nTop < 0 || pRect->nRight > static_cast<int>(m_tDesc.dwWidth) ||
            pRect->nBottom > static_cast<int>(m_tDesc.dwHeight) || pRect->nLeft >= pRect->nRight ||
            pRect->nTop >= pRect->nBottom) {
            return RDX_D3DERR_INVALIDCALL;
        }
        x = pRect->nLeft;
        y = pRect->nTop;
    }
    // The mutex guards the flags during this call only. What keeps others out until UnlockRect is
    // m_bLocked, and a second lock fails at once instead of waiting, even if both only read.
    std::lock_guard<std::mutex> g(m_lock);
    if (m_bLocked) {
        return RDX_D3DERR_INVALIDCALL;
    }
    // A reader of a picture that never arrived must not see the old one.
    if (m_bAwaitingPicture && (dwFlags & RDX_LOCK_READONLY) != 0) {
        return RDX_E_PICTURE_NOT_DECODED;
    }
    m_bLocked = true;
    pLocked->nPitch = m_nPitch;
    // For YUV this is the address in the luma plane. Chroma can be found from it only when the
    // whole surface was locked, as CRdxLockedPlanes does.
    pLocked->pBits = m_vBits.data() + static_cast<size_t>(y) * m_nPitch + x * (RdxStandinIsYuv(m_tDesc.dwFormat) ? 1 : 4);
    return RDX_D3D_OK;
}

// Locks without the read-only flag still succeed while this is set, which leaves the way open for
// writing the picture.
void CRdxMemSurface::SetAwaitingPicture(bool bAwaiting)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_bAwaitingPicture = bAwaiting;
}

RDXHRESULT CRdxMemSurface::UnlockRect()
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_bLocked) {
        return RDX_D3DERR_INVALIDCALL;
    }
    m_bLocked = false;
    return RDX_D3D_OK;
}

RDXHRESULT CRdxMemSurface::GetDevice(IRdxDevice9Ex **ppDevice)
{
    if (ppDevice == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    *ppDevice = m_pDevice;
    // The caller's pointer has been set to null by now, so it is defined in this failure too.
    if (m_pDevice == nullptr) {
        return RDX_D3DERR_INVALIDCALL;
    }
    m_pDevice->AddRef();
    return RDX_D3D_OK;
}

// LockRect comes last in the chain of checks, so no failure leaves a lock behind; the planes then
// stay empty and Ok() is false. No reference is taken, so the surface must outlive this object.
CRdxLockedPlanes::CRdxLockedPlanes(IRdxSurface9 *pSurface, bool bReadOnly) : m_pSurface(pSurface)
{
    TRdxSurfaceDesc tDesc;
    TRdxLockedRect tLock;
    if (pSurface == nullptr || pSurface->GetDesc(&tDesc) != 0 || !RdxStandinFormatKnown(tDesc.dwFormat) ||
        pSurface->LockRect(&tLock, nullptr, bReadOnly ? static_cast<uint32_t>(RDX_LOCK_READONLY) : 0u) != 0) {
        return;
    }
    m_bOk = true;
    TRdxPlanes &t = m_tPlanes;
    t.dwFormat = tDesc.dwFormat;
    t.nWidth = static_cast<int>(tDesc.dwWidth);
    t.nHeight = static_cast<int>(tDesc.dwHeight);
    t.ap[0] = static_cast<uint8_t *>(tLock.pBits);
    t.anStride[0] = tLock.nPitch;
    const size_t nLuma = static_cast<size_t>(tLock.nPitch) * t.nHeight;
    if (t.dwFormat == RDX_FMT_NV12) {
        t.ap[1] = t.ap[0] + nLuma;
        t.anStride[1] = tLock.nPitch;
    } else if (RdxStandinIsYuv(t.dwFormat)) {
        t.ap[1] = t.ap[0] + nLuma;
        // Has to agree with BytesFor: with a pitch of 128 and 64 rows the luma is 8192 bytes, and
        // each chroma plane is 64 x 32 = 2048, a quarter of it.
        t.ap[2] = t.ap[1] + nLuma / 4;
        t.anStride[1] = t.anStride[2] = tLock.nPitch / 2;
    }
}

CRdxLockedPlanes::~CRdxLockedPlanes()
{
    if (m_bOk) {
        m_pSurface->UnlockRect();
    }
}

bool RdxStandinRect(const TRdxPlanes &t, const TRdxRect *pRect, TRdxRect *pOut)
{
    TRdxRect rc = pRect != nullptr ? *pRect : TRdxRect{0, 0, t.nWidth, t.nHeight};
    // Bounds are tested before rounding, so a rectangle that sticks out is refused and not
    // clipped.
    if (rc.nLeft < 0 || rc.nTop < 0 || rc.nRight > t.nWidth || rc.nBottom > t.nHeight) {
        return false;
    }
    // Chroma is shared by 2 x 2 pixels, and YuvAt counts on even corners. {3, 3, 9, 9} becomes {2,
    // 2, 8, 8}, while {4, 4, 5, 5} shrinks to nothing and is refused below.
    if (RdxStandinIsYuv(t.dwFormat)) {
        rc.nLeft &= ~1;
        rc.nTop &= ~1;
        rc.nRight &= ~1;
        rc.nBottom &= ~1;
    }
    if (rc.nLeft >= rc.nRight || rc.nTop >= rc.nBottom) {
        return false;
    }
    *pOut = rc;
    return true;
}

// Takes one of three ways: a YUV source is scaled as I420 and then written in the target's format,
// ARGB to ARGB is scaled straight into the target, and ARGB to YUV is scaled first and converted
// after.
RDXHRESULT RdxStandinStretch(const TRdxPlanes &tSrc, const TRdxRect &rcSrc, const TRdxPlanes &tDst,
                             const TRdxRect &rcDst, bool bLinear)
{
    const libyuv::FilterMode eFilter = bLinear ? libyuv::kFilterBilinear : libyuv::kFilterNone;
    const int sw = rcSrc.nRight - rcSrc.nLeft;
    const int sh = rcSrc.nBottom - rcSrc.nTop;
    const int dw = rcDst.nRight - rcDst.nLeft;
    const int dh = rcDst.nBottom - rcDst.nTop;
    if (RdxStandinIsYuv(tSrc.dwFormat)) {
        TI420 tIn(sw, sh);
        SourceToI420(tSrc, rcSrc, &tIn);
        TI420 tOut(dw, dh);
        if (libyuv::I420Scale(tIn.ap[0], tIn.anStride[0], tIn.ap[1], tIn.anStride[1], tIn.ap[2], tIn.anStride[2], sw,
                              sh, tOut.ap[0], tOut.anStride[0], tOut.ap[1], tOut.anStride[1], tOut.ap[2],
                              tOut.anStride[2], dw, dh, eFilter) != 0) {
            return RDX_D3DERR_INVALIDCALL;
        }
        I420ToDest(tOut, tDst, rcDst);
        return RDX_D3D_OK;
    }
    const uint8_t *pSrc = tSrc.ap[0] + static_cast<size_t>(rcSrc.nTop) * tSrc.anStride[0] + rcSrc.nLeft * 4;
    if (!RdxStandinIsYuv(tDst.dwFormat)) {
        uint8_t *pDst = tDst.ap[0] + static_cast<size_t>(rcDst.nTop) * tDst.anStride[0] + rcDst.nLeft * 4;
        return libyuv::ARGBScale(pSrc, tSrc.anStride[0], sw, sh, pDst, tDst.anStride[0], dw, dh, eFilter) == 0
                   ? RDX_D3D_OK
                   : RDX_D3DERR_INVALIDCALL;
    }
    // Scaling to the final size first means the conversion works on just the pixels that are
    // written.
    std::vector<uint8_t> vArgb(static_cast<size_t>(dw) * dh * 4);
    if (libyuv::ARGBScale(pSrc, tSrc.anStride[0], sw, sh, vArgb.data(), dw * 4, dw, dh, eFilter) != 0) {
        return RDX_D3DERR_INVALIDCALL;
    }
    TI420 tOut(dw, dh);
    libyuv::ARGBToI420(vArgb.data(), dw * 4, tOut.ap[0], tOut.anStride[0], tOut.ap[1], tOut.anStride[1], tOut.ap[2],
                       tOut.anStride[2], dw, dh);
    I420ToDest(tOut, tDst, rcDst);
    return RDX_D3D_OK;
}

void RdxStandinFill(const TRdxPlanes &tDst, const TRdxRect &rc, uint32_t dwArgb)
{
    const int w = rc.nRight - rc.nLeft;
    const int h = rc.nBottom - rc.nTop;
    if (!RdxStandinIsYuv(tDst.dwFormat)) {
        // ARGBRect adds the left and top offsets itself, so it gets the start of the surface,
        // unlike the other calls here.
        libyuv::ARGBRect(tDst.ap[0], tDst.anStride[0], rc.nLeft, rc.nTop, w, h, dwArgb);
        return;
    }
    uint8_t y = 0;
    uint8_t u = 0;
    uint8_t v = 0;
    ArgbToYuv(dwArgb, &y, &u, &v);
    const TYuvAt d = YuvAt(tDst, rc.nLeft, rc.nTop);
    for (int r = 0; r < h; ++r) {
        memset(Mut(d.ap[0]) + static_cast<size_t>(r) * d.anStride[0], y, w);
    }
    // Half the rows and half the columns cover the chroma fully only because the rectangle has
    // even sides.
    for (int r = 0; r < h / 2; ++r) {
        if (tDst.dwFormat == RDX_FMT_NV12) {
            uint8_t *p = Mut(d.ap[1]) + static_cast<size_t>(r) * d.anStride[1];
            for (int c = 0; c < w / 2; ++c) {
                p[2 * c] = u;
                p[2 * c + 1] = v;
            }
        } else {
            const int iu = tDst.dwFormat == RDX_FMT_YV12 ? 2 : 1;
            memset(Mut(d.ap[iu]) + static_cast<size_t>(r) * d.anStride[iu], u, w / 2);
            memset(Mut(d.ap[3 - iu]) + static_cast<size_t>(r) * d.anStride[3 - iu], v, w / 2);
        }
    }
}

RDXHRESULT RdxStandinBlend(const TRdxPlanes &tSrc, const TRdxRect &rcSrc, const TRdxPlanes &tDst,
                           const TRdxRect &rcDst, float fPlaneAlpha)
{
    if (RdxStandinIsYuv(tSrc.dwFormat)) {
        return RDX_D3DERR_INVALIDCALL;  // a sub-stream carries its own alpha
    }
    const int sw = rcSrc.nRight - rcSrc.nLeft;
    const int sh = rcSrc.nBottom - rcSrc.nTop;
    const int dw = rcDst.nRight - rcDst.nLeft;
    const int dh = rcDst.nBottom - rcDst.nTop;
    std::vector<uint8_t> vArgb(static_cast<size_t>(dw) * dh * 4);
    const uint8_t *pSrc = tSrc.ap[0] + static_cast<size_t>(rcSrc.nTop) * tSrc.anStride[0] + rcSrc.nLeft * 4;
    if (libyuv::ARGBScale(pSrc, tSrc.anStride[0], sw, sh, vArgb.data(), dw * 4, dw, dh, libyuv::kFilterBilinear) != 0) {
        return RDX_D3DERR_INVALIDCALL;
    }
    // Outside 0 to 1 the alpha would leave 0 to 255 and Mix would wrap in its cast to a byte.
    const float fPlane = std::min(1.0f, std::max(0.0f, fPlaneAlpha));
    auto Alpha = [&](int x, int y) {
        // Byte 3 of a pixel is its alpha. A full 255 at a plane alpha of 0.5 is 127.5 and rounds
        // to 128.
        return static_cast<int>(std::lround(vArgb[(static_cast<size_t>(y) * dw + x) * 4 + 3] * fPlane));
    };
    if (!RdxStandinIsYuv(tDst.dwFormat)) {
        for (int y = 0; y < dh; ++y) {
            uint8_t *pd = tDst.ap[0] + static_cast<size_t>(rcDst.nTop + y) * tDst.anStride[0] + rcDst.nLeft * 4;
            const uint8_t *ps = &vArgb[static_cast<size_t>(y) * dw * 4];
            for (int x = 0; x < dw; ++x) {
                const int a = Alpha(x, y);
                // Only blue, green and red are mixed; the target's fourth byte keeps its value.
                for (int c = 0; c < 3; ++c) {
                    pd[4 * x + c] = Mix(ps[4 * x + c], pd[4 * x + c], a);
                }
            }
        }
        return RDX_D3D_OK;
    }
    TI420 tOsd(dw, dh);
    libyuv::ARGBToI420(vArgb.data(), dw * 4, tOsd.ap[0], tOsd.anStride[0], tOsd.ap[1], tOsd.anStride[1], tOsd.ap[2],
                       tOsd.anStride[2], dw, dh);
    const TYuvAt d = YuvAt(tDst, rcDst.nLeft, rcDst.nTop);
    for (int y = 0; y < dh; ++y) {
        uint8_t *pd = Mut(d.ap[0]) + static_cast<size_t>(y) * d.anStride[0];
        for (int x = 0; x < dw; ++x) {
            pd[x] = Mix(tOsd.ap[0][static_cast<size_t>(y) * dw + x], pd[x], Alpha(x, y));
        }
    }
    const int iu = tDst.dwFormat == RDX_FMT_YV12 ? 2 : 1;
    for (int y = 0; y < dh / 2; ++y) {
        for (int x = 0; x < dw / 2; ++x) {
            // One chroma sample covers four pixels, so it uses their mean alpha, rounded: 255,
            // 255, 0 and 0 give 512 / 4 = 128.
            const int a = (Alpha(2 * x, 2 * y) + Alpha(2 * x + 1, 2 * y) + Alpha(2 * x, 2 * y + 1) +
                           Alpha(2 * x + 1, 2 * y + 1) + 2) / 4;
            const int su = tOsd.ap[1][static_cast<size_t>(y) * tOsd.anStride[1] + x];
            const int sv = tOsd.ap[2][static_cast<size_t>(y) * tOsd.anStride[2] + x];
            if (tDst.dwFormat == RDX_FMT_NV12) {
                uint8_t *p = Mut(d.ap[1]) + static_cast<size_t>(y) * d.anStride[1] + 2 * x;
                p[0] = Mix(su, p[0], a);
                p[1] = Mix(sv, p[1], a);
            } else {
                uint8_t *pu = Mut(d.ap[iu]) + static_cast<size_t>(y) * d.anStride[iu] + x;
                uint8_t *pv = Mut(d.ap[3 - iu]) + static_cast<size_t>(y) * d.anStride[3 - iu] + x;
                *pu = Mix(su, *pu, a);
                *pv = Mix(sv, *pv, a);
            }
        }
    }
    return RDX_D3D_OK;
}

RDXHRESULT RdxStandinCreateSurfaces(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBackBuffers, uint32_t dwFormat,
                                    uint32_t dwPool, uint32_t dwUsage, IRdxDevice9Ex *pDevice,
                                    IRdxSurface9 **ppSurfaces)
{
    if (ppSurfaces == nullptr || dwBackBuffers > 255) {
        return RDX_D3DERR_INVALIDCALL;
    }
    // The bound is inclusive, so ppSurfaces needs room for dwBackBuffers + 1 entries.
    for (uint32_t i = 0; i <= dwBackBuffers; ++i) {
        ppSurfaces[i] = CRdxMemSurface::Create(dwWidth, dwHeight, dwFormat, dwPool, dwUsage, pDevice);
        if (ppSurfaces[i] == nullptr) {
            for (uint32_t j = 0; j < i; ++j) {
                ppSurfaces[j]->Release();
                ppSurfaces[j] = nullptr;
            }
            // The format alone picks the code. A scripted fault on a known format therefore reads
            // as a lack of video memory.
            return RdxStandinFormatKnown(dwFormat) ? RDX_D3DERR_OUTOFVIDEOMEMORY : RDX_D3DERR_INVALIDCALL;
        }
    }
    return RDX_D3D_OK;
}

bool RdxStandinTakeFault(ERdxStandinFault e)
{
    int n = g_anFault[e].load();
    while (n > 0) {
        // A failed exchange reloads n, and the loop tests it again. With a count of 1 and two
        // threads, one takes the fault and the other sees 0, so the count cannot fall below 0.
        if (g_anFault[e].compare_exchange_weak(n, n - 1)) {
            return true;
        }
    }
    return false;
}

int RdxStandinLostEpoch()
{
    return g_nLostEpoch.load();
}

RDX_STANDIN_EXPORT int RdxStandinScriptFault(int nFault, int nCount)
{
    if (nFault < 0 || nFault >= RDX_FAULT_COUNT || nCount < 0) {
        return -1;
    }
    if (nFault == RDX_FAULT_DEVICE_LOST) {
        // A loss is not counted down: any count above 0 raises the epoch by one step, and 0
        // changes nothing.
        if (nCount > 0) {
            ++g_nLostEpoch;
        }
        return 0;
    }
    // Replaces what was left of an earlier script and does not add to it; 0 cancels it.
    g_anFault[nFault] = nCount;
    return 0;
}
