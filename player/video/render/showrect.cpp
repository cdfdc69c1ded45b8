/*
 * Checks frames against a region and its window, converts them to the target pixel format, keeps
 * the indices of a surface ring and lays OSD pictures over a canvas. Init ties the object to a
 * window and, with bShow set, lets InputFrame and RenderAFrame accept work; Uninit hides it again.
 * The methods share the region record, which holds window, crop and OSD settings, and m_rcDraw,
 * which InputFrame, RenderAFrame and Refresh renew. For the OSD, OsdModeAlpha picks the picture,
 * has CreateOsd rebuild text when needed, scales with TransferOsdRect and blends.
 */
#include "video/render/showrect.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include <libyuv.h>

#include "core/api/rdxsettings.h"
#include "rdxfont2bmp.h"
#include "rdxlog.h"
#include "rdxtime.h"
#include "video/codec/vxbackbuf.h"

namespace {

const char *const kMod = "VideoPlayer";

// Narrowed to int because the log formats print it with %d.
int NowMs()
{
    return static_cast<int>(VDMilliseconds());
}

// Little-endian whatever the host's byte order, as BMP fields need; bits above the lowest 16 are
// dropped.
void Put16(uint8_t *p, unsigned w)
{
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}

// Low half first: 0x12345678 is stored as 78 56 34 12.
void Put32(uint8_t *p, uint32_t dw)
{
    Put16(p, dw & 0xFFFF);
    Put16(p + 2, dw >> 16);
}

uint32_t Get32(const uint8_t *p)
{
    // The top byte is made unsigned before the shift, because 0x80 or more shifted by 24 does not
    // fit an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// File and info header of a bottom-up 32-bit BMP of w x h.
void PutBmpHeader(uint8_t *p, int nWidth, int nHeight)
{
    // Rows of 4-byte pixels already end on the 4-byte boundary BMP asks for, so no padding is
    // counted: 2 x 3 gives 24 bytes.
    const uint32_t dwImage = static_cast<uint32_t>(nWidth) * static_cast<uint32_t>(nHeight) * 4;
    // The zeros also serve the fields not written below, such as compression at offset 30, where 0
    // means plain pixels.
    memset(p, 0, VX_BMP_HEADER);
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, dwImage + VX_BMP_HEADER);
    Put32(p + 10, VX_BMP_HEADER);
    Put32(p + 14, 40);
    Put32(p + 18, static_cast<uint32_t>(nWidth));
    // A positive height marks the rows as bottom-up; a negative one would mean top-down, which is
    // how OsdModeAlpha reads it.
    Put32(p + 22, static_cast<uint32_t>(nHeight));
    Put16(p + 26, 1);
    Put16(p + 28, 32);
    Put32(p + 34, dwImage);
}

// Inverted rectangles count as empty too, so a width or height taken after this test is at least
// 1.
bool EmptyRect(const TPortRect &r)
{
    return r.nLeft >= r.nRight || r.nTop >= r.nBottom;
}

// Rounded up so that an odd last column keeps its chroma sample: width 5 gives 3.
int ChromaW(int nWidth)
{
    return (nWidth + 1) / 2;
}

int ChromaH(int nHeight)
{
    return (nHeight + 1) / 2;
}

// A picture to lay over the canvas: bottom-up unless bTopDown.
struct TOsdPicture {
    const uint8_t *pPixels;
    int nWidth;
    int nHeight;
    bool bTopDown;
};

// Stretches the picture into prcOut of the canvas; black pixels are left out.
void BlendOver(TVXDrawContext *pCanvas, const TOsdPicture &tPic, const TPortRect &rcOut)
{
    // These are the divisors below. They cannot be zero there, because an empty rcOut leaves the
    // clipped loops without a single turn.
    const int64_t nOutW = static_cast<int64_t>(rcOut.nRight) - rcOut.nLeft;
    const int64_t nOutH = static_cast<int64_t>(rcOut.nBottom) - rcOut.nTop;
    // Clips to the canvas, while source positions are still counted from rcOut's own edge. A
    // picture 4 wide stretched over -2 to 6 starts at x 0 with source column (0 + 2) * 4 / 8 = 1.
    const int nX0 = std::max(rcOut.nLeft, 0);
    const int nX1 = std::min(rcOut.nRight, pCanvas->nWidth);
    const int nY0 = std::max(rcOut.nTop, 0);
    const int nY1 = std::min(rcOut.nBottom, pCanvas->nHeight);
    for (int y = nY0; y < nY1; ++y) {
        const int nSy = static_cast<int>((static_cast<int64_t>(y) - rcOut.nTop) * tPic.nHeight / nOutH);
        const int nRow = tPic.bTopDown ? nSy : tPic.nHeight - 1 - nSy;
        const uint32_t *pSrc = reinterpret_cast<const uint32_t *>(tPic.pPixels) + static_cast<size_t>(nRow) * tPic.nWidth;
        uint32_t *pDst = reinterpret_cast<uint32_t *>(pCanvas->pPixels + static_cast<size_t>(y) * pCanvas->nStride);
        for (int x = nX0; x < nX1; ++x) {
            const uint32_t dw = pSrc[(static_cast<int64_t>(x) - rcOut.nLeft) * tPic.nWidth / nOutW];
            // Only the colour bits decide, so black of any alpha leaves the canvas pixel alone.
            // Other pixels replace it and are made opaque; nothing is mixed.
            if ((dw & 0x00FFFFFFu) != 0) {
                pDst[x] = dw | 0xFF000000u;
            }
        }
    }
}

}  // namespace

// Starts hidden, with the whole frame as crop and a ring of 1, so that the modulo in the ring
// methods has no zero divisor. Region 7 passes the 0 to 14 checks; it is m_bShow that holds frames
// back until Init. pRegion is kept as a pointer and not freed by the destructor, so it must stay
// valid while the object uses it.
CShowRect::CShowRect(TVPRegionParam *pRegion, int nCreateKind)
    : m_nRegion(7),
      m_fSrcLeft(0),
      m_fSrcTop(0),
      m_fSrcRight(1),
      m_fSrcBottom(1),
      m_nFrameWidth(0),
      m_nFrameHeight(0),
      m_nClientWidth(0),
      m_nClientHeight(0),
      m_nBackWidth(0),
      m_nBackHeight(0),
      m_bShow(0),
      m_rcDraw{0, 0, 0, 0},
      m_nSurWrite(0),
      m_nSurRead(0),
      m_nSurSum(0),
      m_anSurState{},
      m_nFramesShown(0),
      m_nTargetFormat(VX_TARGET_NONE),
      m_nSurFormat(0),
      m_nCurKind(nCreateKind),
      m_nCreateKind(nCreateKind),
      m_pRegion(pRegion),
      m_nLastPresent(0),
      m_nRingSize(1),
      m_pOsdBuf(nullptr),
      m_nOsdWidth(0),
      m_nOsdHeight(0),
      m_nOsdBufSize(0),
      m_nOsdTextWidth(0),
      m_nOsdTextHeight(0),
      m_nOsdBuildWidth(0),
      m_nOsdBuildHeight(0),
      m_nOsdWndWidth(0),
      m_nOsdWndHeight(0)
{
}

CShowRect::~CShowRect()
{
    // No override in a derived class can run from a destructor at this level, so such a class has
    // to release its own resources itself.
    CShowRect::Uninit();
    m_rcDraw = TPortRect{0, 0, 0, 0};
}

// The common part of RenderAFrame and Refresh. szFailLog must take two integers and szEmptyLog
// six, in the order passed below. If the client query fails, m_rcDraw keeps its last value; an
// empty rectangle is stored before it is reported.
int CShowRect::ReadDrawRect(const char *szFailLog, const char *szEmptyLog)
{
    TPortRect rc;
    if (m_pRegion == nullptr || !m_display.GetClientRect(m_pRegion->hWnd, &rc)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, szFailLog, Player(), m_nRegion);
        return VX_SR_NO_CLIENT_RECT;
    }
    m_rcDraw = rc;
    // Only the two D3D kinds are held to the back buffer limit. The test for emptiness comes after
    // it, because the cap may change the right and bottom edges.
    if (m_nCurKind == VX_RENDER_D3D || m_nCurKind == VX_RENDER_D3D_DIRECT) {
        CapBackBuf(&m_rcDraw.nRight, &m_rcDraw.nBottom);
    }
    if (m_rcDraw.nRight - m_rcDraw.nLeft <= 0 || m_rcDraw.nBottom - m_rcDraw.nTop <= 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod, szEmptyLog, Player(), m_nRegion, m_rcDraw.nLeft, m_rcDraw.nTop,
                    m_rcDraw.nRight, m_rcDraw.nBottom);
        return VX_SR_EMPTY_RECT;
    }
    return VX_SR_OK;
}

void CShowRect::CapBackBuf(int *pnRight, int *pnBottom) const
{
    VxLimitBackBuffer(m_pRegion != nullptr ? m_pRegion->BackBufSize : 0, pnRight, pnBottom);
}

// Checks and prepares without touching pixels: on success m_rcDraw and the crop ratios fit this
// frame, ready for the drawing that follows.
int CShowRect::InputFrame(__tVXFrameInfo *pFrame, int)
{
    if (pFrame == nullptr || pFrame->pData == nullptr) {
        return VX_SR_NULL;
    }
    if (m_nRegion < 0 || m_nRegion > 14) {
        return VX_SR_BAD_REGION;
    }
    // Init refuses a null region before it sets m_bShow, which is why m_pRegion is used further
    // down without a test of its own.
    if (!m_bShow) {
        RdxPrintLog(RDX_LOG_WARN, kMod,
                    "[%d][Video Player,ShowRect,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:ShowRect Is Disable!",
                    Player(), m_nRegion, NowMs());
        return VX_SR_NOT_SHOWN;
    }
    TPortRect rc;
    if (!m_display.GetClientRect(m_pRegion->hWnd, &rc)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][CShowRect,InputAFrame] ShowRectID:%d,get client rect failed hwnd %p",
                    Player(), m_nRegion, reinterpret_cast<void *>(m_pRegion->hWnd));
        return VX_SR_NO_CLIENT_RECT;
    }
    m_rcDraw = rc;
    if (m_nCurKind == VX_RENDER_D3D || m_nCurKind == VX_RENDER_D3D_DIRECT) {
        CapBackBuf(&m_rcDraw.nRight, &m_rcDraw.nBottom);
    }
    if (m_rcDraw.nRight - m_rcDraw.nLeft <= 0 || m_rcDraw.nBottom - m_rcDraw.nTop <= 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][D3D,Draw] ShowRectID:%d,rect: %d %d %d %d", Player(), m_nRegion,
                    m_rcDraw.nLeft, m_rcDraw.nTop, m_rcDraw.nRight, m_rcDraw.nBottom);
        return VX_SR_EMPTY_RECT;
    }
    // Repeated for each frame because the crop is given in source pixels: a left edge of 480 is
    // 0.25 of width 1920 but 0.5 of width 960.
    SetSrcCapRatio(pFrame->wWidth, pFrame->wHeight);
    RdxPrintLog(RDX_LOG_DEBUG, kMod,
                "[Video Player,ShowRect,InputFrame] ShowRect:%x FrameInfo[ID:%d,FLen:%d,w:%d,h:%d],"
                "SrcCap[l:%f,t:%f,r:%f,b:%f],micro sec:%d",
                m_nRegion, pFrame->nFrameID, static_cast<int>(pFrame->dwDataLen), pFrame->wWidth, pFrame->wHeight,
                m_fSrcLeft, m_fSrcTop, m_fSrcRight, m_fSrcBottom, NowMs());
    return VX_SR_OK;
}

// Draws nothing itself: it tests the region number and the show state, then leaves the current
// target rectangle in m_rcDraw.
int CShowRect::RenderAFrame(int, int)
{
    if (m_nRegion < 0 || m_nRegion > 14) {
        return VX_SR_BAD_REGION;
    }
    if (!m_bShow) {
        RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][CShowRect,RenderAFrame] ShowRectID:%x,Info:ShowRect Is Disable!",
                    Player(), m_nRegion);
        return VX_SR_NOT_SHOWN;
    }
    return ReadDrawRect("[%d][CShowRect,RenderAFrame] ShowRectID:%d,get client rect failed",
                        "[%d][CShowRect,RenderAFrame] ShowRectID:%d,rect: %d %d %d %d");
}

// Unlike RenderAFrame it tests neither the region number nor m_bShow, so m_rcDraw is renewed even
// while the object is hidden.
int CShowRect::Refresh()
{
    return ReadDrawRect("[%d][CShowRect,Refresh] ShowRectID:%d,get client rect failed",
                        "[%d][D3D,Draw] Refresh:%d,rect: %d %d %d %d");
}

// The refusals come before the region number, window and show state change, so a failed call
// leaves those as they were; only the client size may already be new. nRegion is stored as given,
// and later calls check its range.
int CShowRect::Init(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, int bShow)
{
    TPortRect rc;
    if (m_pRegion == nullptr) {
        return VX_SR_NULL;
    }
    if (!m_display.GetClientRect(hWnd, &rc)) {
        return VX_SR_NO_CLIENT_RECT;
    }
    m_nClientWidth = rc.nRight - rc.nLeft;
    m_nClientHeight = rc.nBottom - rc.nTop;
    // prcCrop may be null and is only tested for negative edges; the ratios are worked out from
    // rcSrcCap in the region record.
    if (prcCrop != nullptr &&
        (prcCrop->nLeft < 0 || prcCrop->nTop < 0 || prcCrop->nRight < 0 || prcCrop->nBottom < 0)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> [%d, %d]wid*hig:%d*%d fail", Player(), "Init", prcCrop->nLeft,
                    prcCrop->nTop, prcCrop->nRight, prcCrop->nBottom);
        return VX_SR_BAD_VALUE;
    }
    SetSrcCapRatio(nWidth, nHeight);
    m_nRegion = nRegion;
    m_nFrameWidth = 0;
    m_nFrameHeight = 0;
    m_pRegion->hWnd = hWnd;
    m_bShow = bShow;
    // Slots filled or shown for an earlier window must not count for the new one.
    ResetSurIds();
    return VX_SR_OK;
}

// A zero handle never matches. The region keeps its hWnd afterwards, so a second call with the
// same window succeeds again and just repeats Uninit.
int CShowRect::ReleaseIfWnd(TPortWnd hWnd)
{
    if (hWnd != 0 && m_pRegion != nullptr && hWnd == m_pRegion->hWnd) {
        Uninit();
        return VX_SR_OK;
    }
    return VX_SR_BAD_VALUE;
}

// Can be called repeatedly, since free accepts null and the pointer is cleared at once. The OSD
// sizes go to zero together with the buffer, so that OsdModeAlpha and CreateOsd do not rely on
// memory that is gone. Ring indices and crop ratios stay until Init resets them.
int CShowRect::Uninit()
{
    m_nRegion = 7;
    m_bShow = 0;
    free(m_pOsdBuf);
    m_pOsdBuf = nullptr;
    m_nOsdBufSize = 0;
    m_nOsdWidth = m_nOsdHeight = 0;
    m_nOsdTextWidth = m_nOsdTextHeight = 0;
    m_nOsdBuildWidth = m_nOsdBuildHeight = 0;
    m_nOsdWndWidth = m_nOsdWndHeight = 0;
    return VX_SR_OK;
}

// Accepts its arguments without effect; OsdModeAlpha takes the OSD settings from the region
// record.
int CShowRect::SetOsdParam(const void *, int)
{
    return VX_SR_OK;
}

int CShowRect::SetOsdParamEx(const VX_OSD_MODECONFIG *)
{
    return VX_SR_OK;
}

int CShowRect::SetColor(int, int, int, int)
{
    return VX_SR_NOT_SUPPORTED;
}

int CShowRect::SetRotateAngle(int)
{
    // A bad region is reported ahead of the lack of support, so the caller can tell the two apart.
    return m_nRegion < 0 || m_nRegion > 14 ? VX_SR_BAD_REGION : VX_SR_NOT_SUPPORTED;
}

int CShowRect::SetClrWndMode(int nMode)
{
    if (m_nRegion < 0 || m_nRegion > 14 || m_pRegion == nullptr) {
        return VX_SR_BAD_REGION;
    }
    // Stands before the support check, so asking for the current mode gives VX_SR_MODE_SAME
    // whatever that mode is; 4 is the one mode that can be newly set.
    if (nMode == m_pRegion->ClrWndMode) {
        return VX_SR_MODE_SAME;
    }
    if (nMode != 4) {
        return VX_SR_NOT_SUPPORTED;
    }
    m_pRegion->ClrWndMode = 4;
    return VX_SR_OK;
}

// Callback and user pointer live in the region record, so Uninit does not clear them. A null
// callback is stored as well, which removes the earlier one.
int CShowRect::SetDrawCallBack(PFVXDrawCallBack pfCallBack, void *pUser)
{
    if (m_pRegion == nullptr) {
        return VX_SR_NULL;
    }
    m_pRegion->pfDrawCallBack = pfCallBack;
    m_pRegion->pDrawUser = pUser;
    return VX_SR_OK;
}

int CShowRect::DestroyVertexBuffer()
{
    return VX_SR_OK;
}

int CShowRect::GetColor(int *pnBrightness, int *pnContrast, int *pnSaturation, int *pnHue)
{
    if (m_nRegion < 0 || m_nRegion > 14 || m_pRegion == nullptr) {
        return VX_SR_BAD_REGION;
    }
    // All four pointers are tested before the first write, so the outputs are either all set or
    // all left alone.
    if (pnBrightness == nullptr || pnContrast == nullptr || pnSaturation == nullptr || pnHue == nullptr) {
        return VX_SR_NULL;
    }
    *pnBrightness = m_pRegion->nBrightness;
    *pnContrast = m_pRegion->nContrast;
    *pnSaturation = m_pRegion->nSaturation;
    *pnHue = m_pRegion->nHue;
    return VX_SR_OK;
}

// Turns the region's crop from source pixels into fractions of the frame, which VxQuadGeometry
// takes in this form.
int CShowRect::SetSrcCapRatio(int nWidth, int nHeight)
{
    const TVPRect rc = m_pRegion != nullptr ? m_pRegion->rcSrcCap : TVPRect{0, 0, 0, 0};
    const bool bUnset = rc.nRight == 0 && rc.nBottom == 0 && (rc.nLeft == 0 || rc.nTop == 0);
    // No region, a zero frame size or an empty crop selects the whole frame. This also keeps zero
    // out of the divisions below.
    if (nWidth == 0 || nHeight == 0 || bUnset || rc.nLeft >= rc.nRight || rc.nTop >= rc.nBottom) {
        m_fSrcLeft = m_fSrcTop = 0;
        m_fSrcRight = m_fSrcBottom = 1;
        return VX_SR_OK;
    }
    // As unsigned values, negative edges become huge and fail the same test as edges beyond the
    // frame: left and top then fall to 0, right and bottom to 1. A crop from 480 to 2000 in width
    // 1920 gives 0.25 and 1.
    const uint32_t dwW = static_cast<uint32_t>(nWidth);
    const uint32_t dwH = static_cast<uint32_t>(nHeight);
    const uint32_t l = static_cast<uint32_t>(rc.nLeft);
    const uint32_t t = static_cast<uint32_t>(rc.nTop);
    const uint32_t r = static_cast<uint32_t>(rc.nRight);
    const uint32_t b = static_cast<uint32_t>(rc.nBottom);
    m_fSrcLeft = l > dwW ? 0.0f : static_cast<float>(l) / static_cast<float>(dwW);
    m_fSrcTop = t > dwH ? 0.0f : static_cast<float>(t) / static_cast<float>(dwH);
    m_fSrcRight = r > dwW ? 1.0f : static_cast<float>(r) / static_cast<float>(dwW);
    m_fSrcBottom = b > dwH ? 1.0f : static_cast<float>(b) / static_cast<float>(dwH);
    return VX_SR_OK;
}

void CShowRect::GetSrcCap(float *pfLeft, float *pfTop, float *pfRight, float *pfBottom) const
{
    *pfLeft = m_fSrcLeft;
    *pfTop = m_fSrcTop;
    *pfRight = m_fSrcRight;
    *pfBottom = m_fSrcBottom;
}

// The limit passed on is 0 without a region. Either output pointer may be null when the caller
// wants one size only.
int CShowRect::iGetBackSize(TPortWnd hWnd, int *pnWidth, int *pnHeight)
{
    int nW = 0;
    int nH = 0;
    VxBackBufferSize(&m_display, hWnd, m_pRegion != nullptr ? m_pRegion->BackBufSize : 0, &nW, &nH);
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[%d]<%s> monitor:%d *%d", Player(), "iGetBackSize", nW, nH);
    if (pnWidth != nullptr) {
        *pnWidth = nW;
    }
    if (pnHeight != nullptr) {
        *pnHeight = nH;
    }
    return VX_SR_OK;
}

// At least 1 for the modulo in the ring methods, at most VX_SR_RING_MAX for the state array. The
// indices are not adjusted, so a change of size belongs together with ResetSurIds.
void CShowRect::SetRingSize(int nSize)
{
    m_nRingSize = std::min(std::max(nSize, 1), VX_SR_RING_MAX);
}

// Names the slot to fill without claiming it; AddSurWriteId claims it afterwards. The count is
// needed to tell a full ring from an empty one, since the write and read indices are equal in
// both.
int CShowRect::GetSurWriteId()
{
    if (m_nSurSum < m_nRingSize) {
        return m_nSurWrite;
    }
    RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,writeSurface][%d] surface full: %d-%d-%d", Player(), m_nRegion,
                m_nSurWrite, m_nSurRead, m_nSurSum);
    return VX_SR_RING_FULL;
}

// Call it only after GetSurWriteId has given a slot, as fullness is not tested again here. In a
// ring of 3, index 2 is followed by 0.
void CShowRect::AddSurWriteId()
{
    m_nSurWrite = (m_nSurWrite + 1) % m_nRingSize;
    ++m_nSurSum;
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[%d]<%s>[%d] write: %d; read: %d; sub: %d; sum: %d", Player(), "AddSurWriteId",
                m_nRegion, m_nSurWrite, m_nSurRead, m_nSurSum, m_nRingSize);
}

// Gives the slot that was filled first; it stays taken until AddSurReadId lets it go.
int CShowRect::GetSurReadId()
{
    if (m_nSurSum > 0) {
        return m_nSurRead;
    }
    RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][D3D,readSurface][%d] surface empty: %d-%d-%d", Player(), m_nRegion,
                m_nSurWrite, m_nSurRead, m_nSurSum);
    return VX_SR_RING_EMPTY;
}

// Must follow a successful GetSurReadId. Otherwise the count falls below zero, and the ring would
// then accept more writes than it has slots.
void CShowRect::AddSurReadId()
{
    m_nSurRead = (m_nSurRead + 1) % m_nRingSize;
    --m_nSurSum;
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[%d]<%s>[%d] write: %d; read: %d; sub: %d; sum: %d", Player(), "AddSurReadId",
                m_nRegion, m_nSurWrite, m_nSurRead, m_nSurSum, m_nRingSize);
}

// Looks only at slots inside the current ring size; -1 means that none of them is shown.
int CShowRect::GetShownSurId()
{
    for (int i = 0; i < m_nRingSize; ++i) {
        if (m_anSurState[i] == VX_SR_SURFACE_SHOWN) {
            return i;
        }
    }
    return -1;
}

// Clearing the array first keeps at most one slot marked. An id out of range, such as -1,
// therefore just takes the mark away.
void CShowRect::SetShownSurId(int nId)
{
    std::fill(std::begin(m_anSurState), std::end(m_anSurState), 0);
    if (nId >= 0 && nId < VX_SR_RING_MAX) {
        m_anSurState[nId] = VX_SR_SURFACE_SHOWN;
    }
}

// Empties the ring but leaves its size as set.
void CShowRect::ResetSurIds()
{
    m_nSurWrite = m_nSurRead = m_nSurSum = 0;
    std::fill(std::begin(m_anSurState), std::end(m_anSurState), 0);
}

/* Conversions. A temporary I420 picture carries the sources that have no
 * direct step into the packed 4:2:2 targets. */
namespace {

// v owns the memory and y, u and v2 point into it, so they hold only after Make returns true. A
// copied struct would still point into the original's memory. Luma rows are nWidth bytes apart,
// chroma rows nStrideUV.
struct TI420 {
    std::vector<uint8_t> v;
    uint8_t *y, *u, *v2;
    int nStrideUV;
    bool Make(int nWidth, int nHeight)
    {
        const size_t nY = static_cast<size_t>(nWidth) * nHeight;
        const size_t nC = static_cast<size_t>(ChromaW(nWidth)) * ChromaH(nHeight);
        try {
            // For 5 x 3 this is 15 luma bytes and two chroma planes of 3 x 2, 27 in all, with u at
            // offset 15 and v2 at 21.
            v.resize(nY + 2 * nC);
        } catch (const std::bad_alloc &) {
            return false;
        }
        y = v.data();
        u = y + nY;
        v2 = u + nC;
        nStrideUV = ChromaW(nWidth);
        return true;
    }
};

// Any target but UYVY is written as YUY2, so callers settle ARGB and unknown targets before they
// come here.
int I420ToPacked(int nTarget, const TI420 &t, uint8_t *pDst, int nPitch, int nWidth, int nHeight)
{
    if (nTarget == VX_TARGET_UYVY) {
        return libyuv::I420ToUYVY(t.y, nWidth, t.u, t.nStrideUV, t.v2, t.nStrideUV, pDst, nPitch, nWidth, nHeight);
    }
    return libyuv::I420ToYUY2(t.y, nWidth, t.u, t.nStrideUV, t.v2, t.nStrideUV, pDst, nPitch, nWidth, nHeight);
}

bool KnownTarget(int nTarget)
{
    return nTarget == VX_TARGET_UYVY || nTarget == VX_TARGET_YUY2 || nTarget == VX_TARGET_ARGB;
}

}  // namespace

// Reads planes that follow each other without padding: at 1920 x 1080, U begins at byte 2073600
// and V at 2592000. pDst must hold nPitch bytes for each row of the frame.
int CShowRect::ConvertI420(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip)
{
    const int w = m_nFrameWidth;
    const int h = m_nFrameHeight;
    if (!KnownTarget(m_nTargetFormat)) {
        return VX_SR_BAD_VALUE;
    }
    const uint8_t *pU = pSrc + static_cast<size_t>(w) * h;
    const uint8_t *pV = pU + static_cast<size_t>(ChromaW(w)) * ChromaH(h);
    if (m_nTargetFormat == VX_TARGET_ARGB) {
        // libyuv takes a negative height as the request to turn the picture upside down.
        libyuv::I420ToARGB(pSrc, w, pU, ChromaW(w), pV, ChromaW(w), pDst, nPitch, w, bFlip ? -h : h);
    } else if (m_nTargetFormat == VX_TARGET_UYVY) {
        libyuv::I420ToUYVY(pSrc, w, pU, ChromaW(w), pV, ChromaW(w), pDst, nPitch, w, h);
    } else {
        libyuv::I420ToYUY2(pSrc, w, pU, ChromaW(w), pV, ChromaW(w), pDst, nPitch, w, h);
    }
    return VX_SR_OK;
}

int CShowRect::ConvertNV12(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip)
{
    const int w = m_nFrameWidth;
    const int h = m_nFrameHeight;
    if (!KnownTarget(m_nTargetFormat)) {
        return VX_SR_BAD_VALUE;
    }
    // Luma rows are w bytes long, but interleaved chroma rows need a pair for an odd last column
    // too: width 5 has chroma rows of 6 bytes.
    const uint8_t *pUV = pSrc + static_cast<size_t>(w) * h;
    if (m_nTargetFormat == VX_TARGET_ARGB) {
        libyuv::NV12ToARGB(pSrc, w, pUV, ChromaW(w) * 2, pDst, nPitch, w, bFlip ? -h : h);
        return VX_SR_OK;
    }
    TI420 t;
    // Nothing has been written to pDst yet when this allocation fails.
    if (!t.Make(w, h)) {
        return VX_SR_NO_MEMORY;
    }
    libyuv::NV12ToI420(pSrc, w, pUV, ChromaW(w) * 2, t.y, w, t.u, t.nStrideUV, t.v2, t.nStrideUV, w, h);
    I420ToPacked(m_nTargetFormat, t, pDst, nPitch, w, h);
    return VX_SR_OK;
}

int CShowRect::ConvertYUY2(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip)
{
    const int w = m_nFrameWidth;
    const int h = m_nFrameHeight;
    // Four bytes carry two pixels, so an odd width still takes up a whole group: width 5 has rows
    // of 12 bytes.
    const int nSrcStride = ChromaW(w) * 4;
    if (!KnownTarget(m_nTargetFormat)) {
        return VX_SR_BAD_VALUE;
    }
    if (m_nTargetFormat == VX_TARGET_ARGB) {
        libyuv::YUY2ToARGB(pSrc, nSrcStride, pDst, nPitch, w, bFlip ? -h : h);
        return VX_SR_OK;
    }
    if (m_nTargetFormat == VX_TARGET_YUY2) {
        // With equal pitches the whole picture is one block. Otherwise each row is placed at the
        // target's pitch, and only its w * 2 bytes of pixels are copied.
        if (nPitch == nSrcStride) {
            memcpy(pDst, pSrc, static_cast<size_t>(nSrcStride) * h);
        } else {
            for (int y = 0; y < h; ++y) {
                memcpy(pDst + static_cast<size_t>(y) * nPitch, pSrc + static_cast<size_t>(y) * nSrcStride,
                       static_cast<size_t>(w) * 2);
            }
        }
        return VX_SR_OK;
    }
    TI420 t;
    if (!t.Make(w, h)) {
        return VX_SR_NO_MEMORY;
    }
    libyuv::YUY2ToI420(pSrc, nSrcStride, t.y, w, t.u, t.nStrideUV, t.v2, t.nStrideUV, w, h);
    I420ToPacked(m_nTargetFormat, t, pDst, nPitch, w, h);
    return VX_SR_OK;
}

int CShowRect::ConvertRGB24(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip)
{
    const int w = m_nFrameWidth;
    const int h = m_nFrameHeight;
    if (!KnownTarget(m_nTargetFormat)) {
        return VX_SR_BAD_VALUE;
    }
    if (m_nTargetFormat == VX_TARGET_ARGB) {
        libyuv::RGB24ToARGB(pSrc, w * 3, pDst, nPitch, w, bFlip ? -h : h);
        return VX_SR_OK;
    }
    TI420 t;
    if (!t.Make(w, h)) {
        return VX_SR_NO_MEMORY;
    }
    // The flip is made on the way into I420, because I420ToPacked offers none.
    libyuv::RGB24ToI420(pSrc, w * 3, t.y, w, t.u, t.nStrideUV, t.v2, t.nStrideUV, w, bFlip ? -h : h);
    I420ToPacked(m_nTargetFormat, t, pDst, nPitch, w, h);
    return VX_SR_OK;
}

int CShowRect::ConvertARGB(uint8_t *pDst, const uint8_t *pSrc, int nPitch, int bFlip)
{
    const int w = m_nFrameWidth;
    const int h = m_nFrameHeight;
    const size_t nRow = static_cast<size_t>(w) * 4;
    if (!KnownTarget(m_nTargetFormat)) {
        return VX_SR_BAD_VALUE;
    }
    if (m_nTargetFormat == VX_TARGET_ARGB) {
        // One copy will do only if the rows keep their order and have no gaps in the target.
        // Otherwise they go one by one; with a flip and h 4, target row 0 takes source row 3.
        if (!bFlip && static_cast<size_t>(nPitch) == nRow) {
            memcpy(pDst, pSrc, nRow * h);
        } else {
            for (int y = 0; y < h; ++y) {
                const int nSrcRow = bFlip ? h - 1 - y : y;
                memcpy(pDst + static_cast<size_t>(y) * nPitch, pSrc + nRow * nSrcRow, nRow);
            }
        }
        return VX_SR_OK;
    }
    TI420 t;
    if (!t.Make(w, h)) {
        return VX_SR_NO_MEMORY;
    }
    libyuv::ARGBToI420(pSrc, w * 4, t.y, w, t.u, t.nStrideUV, t.v2, t.nStrideUV, w, bFlip ? -h : h);
    I420ToPacked(m_nTargetFormat, t, pDst, nPitch, w, h);
    return VX_SR_OK;
}

// The converters take size and target from m_nFrameWidth, m_nFrameHeight and m_nTargetFormat, not
// from pFrame, so these have to match the frame beforehand. A null pData is not caught here;
// InputFrame refuses it.
int CShowRect::ConvertFrame(const __tVXFrameInfo *pFrame, uint8_t *pDst, int nPitch, int bFlip)
{
    switch (pFrame->dwPicFormat) {
    case RDX_PIC_I420:
        return ConvertI420(pDst, pFrame->pData, nPitch, bFlip);
    case RDX_PIC_NV12:
        return ConvertNV12(pDst, pFrame->pData, nPitch, bFlip);
    case RDX_PIC_YUY2:
        return ConvertYUY2(pDst, pFrame->pData, nPitch, bFlip);
    case RDX_PIC_RGB24:
        return ConvertRGB24(pDst, pFrame->pData, nPitch, bFlip);
    case RDX_PIC_RGB32:
        return ConvertARGB(pDst, pFrame->pData, nPitch, bFlip);
    default:
        return VX_SR_BAD_VALUE;
    }
}

// True only if every byte was written and the file also closed without error.
bool CShowRect::SaveDebugBmp(const char *szName, const uint8_t *pImage, size_t nBytes)
{
    const int fd = RdxDebugOpen(szName);
    if (fd < 0) {
        return false;
    }
    size_t nDone = 0;
    while (nDone < nBytes) {
        // write may take fewer bytes than it was offered, so the rest is offered again; zero or an
        // error ends the loop.
        const ssize_t n = write(fd, pImage + nDone, nBytes - nDone);
        if (n <= 0) {
            break;
        }
        nDone += static_cast<size_t>(n);
    }
    // close stands first in the condition so that the descriptor is released after a short write
    // too.
    return close(fd) == 0 && nDone == nBytes;
}

// Renders the text once and tiles it over a canvas that covers the window, stored as a complete
// bottom-up BMP in m_pOsdBuf. m_nOsdWidth and m_nOsdHeight are set once the pixels are in place,
// so zero there means there is nothing to show.
int CShowRect::CreateOsd(const VX_OSD_MODECONFIG *pConfig, int nWndWidth, int nWndHeight)
{
    if (pConfig == nullptr) {
        return VX_SR_NULL;
    }
    // A failed rebuild must not leave the previous text on show.
    m_nOsdWidth = m_nOsdHeight = 0;
    unsigned nDpi = 0;
    if (pConfig->nAutoSize != 0) {
        // The smaller scale wins so that the text suits both directions: 1920 x 540 gives min(72,
        // 36) = 36. Without auto size the value passed stays 0.
        nDpi = std::min(static_cast<unsigned>(nWndWidth) * 72u / 1920u, static_cast<unsigned>(nWndHeight) * 72u / 1080u);
        RdxPrintLog(RDX_LOG_WARN, kMod, "font dpi %u, stream size %u %u", nDpi, pConfig->dwStreamWidth,
                    pConfig->dwStreamHeight);
    }
    TFont2BmpImage tText;
    memset(&tText, 0, sizeof(tText));
    const int nRet = Font2Bmp(pConfig->szFontPath, pConfig->szText, pConfig->dwColor, pConfig->nFontSize,
                              pConfig->nRotation, static_cast<int>(nDpi), &tText);
    if (nRet != 0) {
        return nRet;
    }
    const int tw = tText.nWidth;
    const int th = tText.nHeight;
    const size_t nTextBytes = static_cast<size_t>(tw) * th * 4;
    // The request works once: it is cleared after the attempt, whether or not the file could be
    // written.
    if (m_pRegion != nullptr && m_pRegion->nFecSaveReq == VX_SR_SAVE_OSD_TEXT && tText.pData != nullptr) {
        std::vector<uint8_t> vFile(VX_BMP_HEADER + nTextBytes);
        PutBmpHeader(vFile.data(), tw, th);
        memcpy(vFile.data() + VX_BMP_HEADER, tText.pData, nTextBytes);
        SaveDebugBmp("c:\\yuv\\osdex.bmp", vFile.data(), vFile.size());
        m_pRegion->nFecSaveReq = 0;
    }
    RdxPrintLog(RDX_LOG_ERROR, kMod, "CreateOsd: dst: %d*%d; buf:%d; Text:%d*%d", nWndWidth, nWndHeight,
                static_cast<int>(nTextBytes), tw, th);
    int nCanvasW = 0;
    int nCanvasH = 0;
    if (tw > 0 && th > 0 && nWndWidth > 0 && nWndHeight > 0) {
        // Rounded up to whole tiles: window width 1000 and text width 300 give 4 * 300 = 1200. If
        // any size is not positive, the canvas stays 0 x 0.
        nCanvasW = (nWndWidth + tw - 1) / tw * tw;
        nCanvasH = (nWndHeight + th - 1) / th * th;
    }
    m_nOsdTextWidth = tw;
    m_nOsdTextHeight = th;
    // Text without pixels is no error here: the canvas size remains 0, and OsdModeAlpha then
    // answers VX_SR_OSD_EMPTY.
    if (tText.pData == nullptr) {
        return VX_SR_OK;
    }
    const size_t nNeed = static_cast<size_t>(nCanvasW) * nCanvasH * 4 + VX_BMP_HEADER;
    // The buffer grows but is not shrunk. The result of realloc goes to pNew first, because after
    // a failure the old block still exists and m_pOsdBuf must go on owning it.
    if (m_nOsdBufSize < nNeed) {
        uint8_t *pNew = static_cast<uint8_t *>(realloc(m_pOsdBuf, nNeed));
        if (pNew == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "CreateOsd malloc yuv buf: %d fail", static_cast<int>(nNeed));
            FreeBmp(tText.pData);
            return VX_SR_NO_MEMORY;
        }
        m_pOsdBuf = pNew;
        m_nOsdBufSize = nNeed;
    }
    uint8_t *pPixels = m_pOsdBuf + VX_BMP_HEADER;
    const size_t nCanvasRow = static_cast<size_t>(nCanvasW) * 4;
    const size_t nTextRow = static_cast<size_t>(tw) * 4;
    // The maximum avoids a division by zero for text without width or height; the canvas is 0
    // then, so there are no tiles.
    const int nCols = nCanvasW / std::max(tw, 1);
    const int nRows = nCanvasH / std::max(th, 1);
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < nCols; ++c) {
            for (int y = 0; y < th; ++y) {
                memcpy(pPixels + (static_cast<size_t>(r) * th + y) * nCanvasRow + static_cast<size_t>(c) * nTextRow,
                       tText.pData + static_cast<size_t>(y) * nTextRow, nTextRow);
            }
        }
    }
    // The header goes in front of the pixels, so OsdModeAlpha can save the buffer as a file
    // unchanged.
    PutBmpHeader(m_pOsdBuf, nCanvasW, nCanvasH);
    m_nOsdWidth = nCanvasW;
    m_nOsdHeight = nCanvasH;
    FreeBmp(tText.pData);
    return VX_SR_OK;
}

// Maps a rectangle from the scale of prcDst to that of prcSrc. Only their sizes count; their
// origins are not added. prcOut is written only on success.
int CShowRect::TransferOsdRect(const TPortRect *prcOsd, TPortRect *prcOut, const TPortRect *prcDst,
                               const TPortRect *prcSrc)
{
    if (prcOsd == nullptr || prcOut == nullptr || prcDst == nullptr || prcSrc == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> hdc:%p; hwnd:%p; dst: %p; src:%p", Player(), "TransferOsdRect",
                    static_cast<const void *>(prcOsd), static_cast<const void *>(prcOut),
                    static_cast<const void *>(prcDst), static_cast<const void *>(prcSrc));
        return VX_SR_NULL;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[%d]<%s> SrcSurfREect %d-%d-%d-%d", Player(), "TransferOsdRect",
                prcSrc->nLeft, prcSrc->nTop, prcSrc->nRight, prcSrc->nBottom);
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[%d]<%s> DstSurfREect %d-%d-%d-%d", Player(), "TransferOsdRect",
                prcDst->nLeft, prcDst->nTop, prcDst->nRight, prcDst->nBottom);
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[%d]<%s> DstOSDfREect %d-%d-%d-%d", Player(), "TransferOsdRect",
                prcOsd->nLeft, prcOsd->nTop, prcOsd->nRight, prcOsd->nBottom);
    // Refusing empty rectangles also rules out a zero divisor below.
    if (EmptyRect(*prcOsd) || EmptyRect(*prcDst) || EmptyRect(*prcSrc)) {
        return VX_SR_BAD_VALUE;
    }
    const int64_t nSw = static_cast<int64_t>(prcSrc->nRight) - prcSrc->nLeft;
    const int64_t nSh = static_cast<int64_t>(prcSrc->nBottom) - prcSrc->nTop;
    const int64_t nDw = static_cast<int64_t>(prcDst->nRight) - prcDst->nLeft;
    const int64_t nDh = static_cast<int64_t>(prcDst->nBottom) - prcDst->nTop;
    // Multiplied before dividing, in 64 bits, so that the ratio is not cut to a whole number. A
    // right edge of 1200 in a window of 1000 on a surface of 1920 gives 2304; BlendOver clips what
    // lies beyond the canvas.
    prcOut->nLeft = static_cast<int32_t>(prcOsd->nLeft * nSw / nDw);
    prcOut->nRight = static_cast<int32_t>(prcOsd->nRight * nSw / nDw);
    prcOut->nTop = static_cast<int32_t>(prcOsd->nTop * nSh / nDh);
    prcOut->nBottom = static_cast<int32_t>(prcOsd->nBottom * nSh / nDh);
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[%d]<%s> SrcOSDfREect %d-%d-%d-%d", Player(), "TransferOsdRect",
                prcOut->nLeft, prcOut->nTop, prcOut->nRight, prcOut->nBottom);
    return VX_SR_OK;
}

// Type 1 takes the caller's bitmap and type 2 the text canvas. Each branch fills tPic, the file
// bytes and rcOsd, and the common end saves on request, scales and blends. An OSD that is switched
// off counts as success with nothing drawn.
int CShowRect::OsdModeAlpha(TVXDrawContext *pCanvas, const TPortRect *prcDst, const TPortRect *prcSrc)
{
    TPortRect rcClient;
    if (pCanvas == nullptr || pCanvas->pPixels == nullptr || m_pRegion == nullptr) {
        return VX_SR_NULL;
    }
    if (!m_display.GetClientRect(m_pRegion->hWnd, &rcClient)) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "<%s> get client rect failed", "OsdModeAlpha");
        return VX_SR_NO_CLIENT_RECT;
    }
    const int nWndW = rcClient.nRight - rcClient.nLeft;
    const int nWndH = rcClient.nBottom - rcClient.nTop;
    TOsdPicture tPic = {nullptr, 0, 0, false};
    const uint8_t *pFile = nullptr;
    size_t nFileBytes = 0;
    TPortRect rcOsd;
    if (m_pRegion->nOsdType == 1) {
        if (m_pRegion->nOsdOn == 0) {
            return VX_SR_OK;
        }
        // A caller's bitmap: only the layout the blend reads, and only when
        // its length covers the pixels its header promises.
        const uint8_t *p = m_pRegion->pOsdBmp;
        const int64_t nCap = m_pRegion->nOsdBufCap;
        // The length is tested ahead of the header fields, since the chain stops there and bytes
        // past a short buffer are never read.
        if (p == nullptr || nCap < VX_BMP_HEADER || Get32(p + 14) != 40 || (p[28] | (p[29] << 8)) != 32) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> osd bitmap invalid", Player(), "OsdModeAlpha");
            return VX_SR_OSD_BMP_INVALID;
        }
        const int32_t nW = static_cast<int32_t>(Get32(p + 18));
        const int32_t nH = static_cast<int32_t>(Get32(p + 22));
        // Widened before the sign changes, because the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        const int64_t nAbsH = nH < 0 ? -static_cast<int64_t>(nH) : nH;
        // The limits of 65535 keep the 64-bit product far from overflow. A picture of 100 x 50
        // needs 20000 bytes besides the header.
        if (nW <= 0 || nAbsH == 0 || nAbsH > 65535 || nW > 65535 || nCap < VX_BMP_HEADER + nW * nAbsH * 4) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> osd bitmap invalid: %d*%d in %d", Player(), "OsdModeAlpha", nW,
                        nH, m_pRegion->nOsdBufCap);
            return VX_SR_OSD_BMP_INVALID;
        }
        tPic = {p + VX_BMP_HEADER, nW, static_cast<int>(nAbsH), nH < 0};
        pFile = p;
        nFileBytes = static_cast<size_t>(VX_BMP_HEADER + nW * nAbsH * 4);
        rcOsd = {m_pRegion->nOsdPos[0], m_pRegion->nOsdPos[1], m_pRegion->nOsdPos[2], m_pRegion->nOsdPos[3]};
    } else if (m_pRegion->nOsdType == 2) {
        if (m_pRegion->stOsdConfig.nEnable == 0) {
            return VX_SR_OK;
        }
        // A reset value of 1 forces a rebuild, 0 leaves it to the tests below, and any other value
        // keeps the canvas as it is.
        bool bRebuild = m_pRegion->nOsdReset == 1;
        if (m_pRegion->nOsdReset == 0) {
            if (m_pRegion->stOsdConfig.nAutoSize == 1) {
                // The font scale follows the window here, so growing and shrinking both call for
                // new text.
                bRebuild = nWndW != m_nOsdWndWidth || nWndH != m_nOsdWndHeight;
            } else if (m_pRegion->stOsdConfig.nAutoSize == 0) {
                // A fixed font needs a new canvas only when the old one no longer covers the
                // window: 1200 wide serves a window of 1100 but not one of 1300.
                bRebuild = m_nOsdWidth < nWndW || m_nOsdHeight < nWndH;
            }
        }
        if (bRebuild) {
            // A failure shows up as a zero canvas size in the test below. The window size is noted
            // even then, so with auto size the next attempt waits for another window size or a
            // reset.
            CreateOsd(&m_pRegion->stOsdConfig, nWndW, nWndH);
            m_pRegion->nOsdReset = 0;
            m_nOsdBuildWidth = m_nOsdWidth;
            m_nOsdBuildHeight = m_nOsdHeight;
            m_nOsdWndWidth = nWndW;
            m_nOsdWndHeight = nWndH;
        }
        if (m_nOsdWidth == 0 || m_nOsdHeight == 0 || m_pOsdBuf == nullptr) {
            return VX_SR_OSD_EMPTY;
        }
        tPic = {m_pOsdBuf + VX_BMP_HEADER, m_nOsdWidth, m_nOsdHeight, false};
        pFile = m_pOsdBuf;
        nFileBytes = VX_BMP_HEADER + static_cast<size_t>(m_nOsdWidth) * m_nOsdHeight * 4;
        // One canvas pixel for each window pixel, from the top left corner; the part past the
        // window's edge is clipped in BlendOver.
        rcOsd = {0, 0, m_nOsdWidth, m_nOsdHeight};
    } else {
        return VX_SR_NULL;
    }
    if (m_pRegion->nFecSaveReq == VX_SR_SAVE_OSD_BLEND) {
        if (!SaveDebugBmp("c:\\yuv\\osdexbland.bmp", pFile, nFileBytes)) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> open osdbland ddraw or drawdib fail: %d", Player(),
                        "OsdModeAlpha", errno);
        }
        // Cleared after a failure as well, otherwise the save would be tried again at every draw.
        m_pRegion->nFecSaveReq = 0;
    }
    TPortRect rcOut;
    const int nRet = TransferOsdRect(&rcOsd, &rcOut, prcDst, prcSrc);
    if (nRet != 0) {
        return nRet;
    }
    BlendOver(pCanvas, tPic, rcOut);
    return VX_SR_OK;
}
