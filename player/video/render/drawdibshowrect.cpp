/*
 * Keeps the last frame as a 32-bit picture in plain memory and scales its crop onto a canvas that
 * is sent to the window in one put. Init only resets state; InputFrame opens the renderer on its
 * first call, resizes the picture when the frame size changes, converts or fills it by ClrWndMode
 * and hands it to Draw. Refresh calls Draw on the kept picture. Rows are stored bottom first and
 * Draw turns them over, so code that writes the picture has to keep that order.
 */
#include "video/render/drawdibshowrect.h"

#include <string.h>

#include <algorithm>
#include <new>

#include <libyuv.h>

#include "rdxlog.h"
#include "rdxtime.h"

namespace {

const char *const kMod = "VideoPlayer";

int NowMs()
{
    return static_cast<int>(VDMilliseconds());
}

// Row 0 must be complete before the call, and rows must be packed at nWidth * 4 bytes. The rows
// come out identical, so the bottom-up order makes no difference to the fills.
void FillRows(uint8_t *pBuf, int nWidth, int nHeight)
{
    const size_t nRow = static_cast<size_t>(nWidth) * 4;
    for (int y = 1; y < nHeight; ++y) {
        memcpy(pBuf + nRow * y, pBuf, nRow);
    }
}

// Blue comes first in memory, the byte order libyuv calls ARGB, and alpha is set to opaque.
void PutPixel(uint8_t *p, uint8_t byRed, uint8_t byGreen, uint8_t byBlue)
{
    p[0] = byBlue;
    p[1] = byGreen;
    p[2] = byRed;
    p[3] = 255;
}

}  // namespace

CDrawDibShowRect::CDrawDibShowRect(TVPRegionParam *pRegion)
    : CShowRect(pRegion, VX_RENDER_DRAWDIB), m_nDibWidth(0), m_nDibHeight(0), m_dwDibImage(0), m_bOpen(false)
{
}

CDrawDibShowRect::~CDrawDibShowRect()
{
    CDrawDibShowRect::Uninit();
}

int CDrawDibShowRect::Init(TPortWnd hWnd, const TPortRect *prcCrop, int nRegion, int nWidth, int nHeight, int bShow)
{
    // A second Init on the same object starts from an empty picture and a closed renderer.
    Uninit();
    const int nRet = CShowRect::Init(hWnd, prcCrop, nRegion, nWidth, nHeight, bShow);
    if (nRet != 0) {
        Uninit();
        return nRet;
    }
    m_nTargetFormat = VX_TARGET_ARGB;
    m_nCurKind = VX_RENDER_DRAWDIB;
    RdxPrintLog(RDX_LOG_WARN, kMod, "[%d][Video Player,DrawDib,Init] Warning==>ShowRectID:%d,Time:%d Init OK!",
                Player(), m_nRegion, NowMs());
    return VX_SR_OK;
}

int CDrawDibShowRect::Uninit()
{
    m_bOpen = false;
    std::vector<uint8_t>().swap(m_vFrame);
    std::vector<uint8_t>().swap(m_vCanvas);
    m_nDibWidth = m_nDibHeight = 0;
    m_dwDibImage = 0;
    return CShowRect::Uninit();
}

// Sets the dimensions that Draw later uses to walk the picture, so they must change together with
// the buffer. A 1280 by 720 frame needs 3,686,400 bytes, zeroed here so that no pixels of the old
// size show through.
int CDrawDibShowRect::ResetDrawDib(int nWidth, int nHeight)
{
    m_nDibWidth = nWidth;
    m_nDibHeight = nHeight;
    m_dwDibImage = static_cast<uint32_t>(nWidth) * static_cast<uint32_t>(nHeight) * 4;
    // Sized for the frame: a size change costs one reallocation, not a
    // buffer for the largest frame on every renderer.
    try {
        m_vFrame.assign(m_dwDibImage, 0);
    } catch (const std::bad_alloc &) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d]<%s> DrawDibBegin fail:%d", Player(), "ResetDrawDib",
                    static_cast<int>(m_dwDibImage));
        m_vFrame.clear();
        return VX_SR_NO_MEMORY;
    }
    return VX_SR_OK;
}

int CDrawDibShowRect::InputFrame(__tVXFrameInfo *pFrame, int nFlag)
{
    if (!m_bOpen) {
        // An X window needs the renderer's connection; a memory surface none.
        if (m_pRegion != nullptr && !PortIsMemSurface(m_pRegion->hWnd) && m_display.Connection() == nullptr) {
            Uninit();
            return VX_SR_DRAW_FAILED;
        }
        // Stays set until Uninit, so the connection is checked once per opening and not for each
        // frame.
        m_bOpen = true;
    }
    int nRet = CShowRect::InputFrame(pFrame, nFlag);
    if (nRet != 0) {
        return nRet;
    }
    if (pFrame->wWidth != m_nFrameWidth || pFrame->wHeight != m_nFrameHeight) {
        m_nFrameWidth = pFrame->wWidth;
        m_nFrameHeight = pFrame->wHeight;
        nRet = ResetDrawDib(m_nFrameWidth, m_nFrameHeight);
        if (nRet != 0) {
            // Forgetting the size makes the next frame allocate again. If it were kept, a
            // following frame of the same size would skip the reset and stop at the empty-picture
            // check below.
            m_nFrameWidth = m_nFrameHeight = 0;
            RdxPrintLog(RDX_LOG_WARN, kMod,
                        "[%d][Video Player,DrawDibShowRect,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Reset "
                        "DrawDib Failed [%d]!",
                        Player(), m_nRegion, NowMs(), nRet);
            return nRet;
        }
    }
    // Also catches a frame of zero width or height, for which the reset succeeds with an empty
    // buffer.
    if (m_vFrame.empty()) {
        return VX_SR_NULL;
    }
    const int w = m_nFrameWidth;
    const int h = m_nFrameHeight;
    const int nMode = m_pRegion->ClrWndMode;
    if (nMode == 4) {
        // Packed RGB frames already run bottom-up; the others are turned over
        // so that the picture is bottom-up either way.
        const uint32_t dwFormat = pFrame->dwPicFormat;
        const int bFlip = dwFormat == RDX_PIC_RGB24 || dwFormat == RDX_PIC_RGB32 ? 0 : 1;
        nRet = ConvertFrame(pFrame, m_vFrame.data(), w * 4, bFlip);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_WARN, kMod,
                        "[%d][Video Player,DrawDibShowRect,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Convert "
                        "Data Failed [%d]!",
                        Player(), m_nRegion, NowMs(), nRet);
            return nRet;
        }
        ++m_nFramesShown;
    } else if (nMode == 1) {
        DrawColorBar(w, h);
    } else if (nMode == 3 || (nMode == 0 && m_nFramesShown == 0)) {
        FillColor(w, h, 0, 0, 0);
    } else if (nMode != 0) {
        FillColor(w, h, 0, 0, 255);
    }
    nRet = Draw(m_vFrame.data(), m_rcDraw);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod,
                    "[%d][Video Player,DrawDibShowRect,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame "
                    "Failed %d!",
                    Player(), m_nRegion, NowMs(), nRet);
    }
    return nRet;
}

// Nothing is redrawn, and the base class is not called, until InputFrame has opened the renderer
// and made a picture.
int CDrawDibShowRect::Refresh()
{
    if (!m_bOpen || m_vFrame.empty()) {
        return VX_SR_NULL;
    }
    int nRet = CShowRect::Refresh();
    if (nRet != 0) {
        return nRet;
    }
    nRet = Draw(m_vFrame.data(), m_rcDraw);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_WARN, kMod,
                    "[%d][Video Player,DrawDibShowRect,InputFrame] Warning==>ShowRectID:%x,Time:%d,Info:Draw Frame "
                    "Failed %d!",
                    Player(), m_nRegion, NowMs(), nRet);
    }
    return nRet;
}

// pBuffer must hold a bottom-up picture of m_nDibWidth by m_nDibHeight. Crop and scaling come
// first, then the OSD, then the callback, and the put comes last, so whatever the two draw ends up
// in the window.
int CDrawDibShowRect::Draw(const uint8_t *pBuffer, const TPortRect &rcDraw)
{
    const int cx = rcDraw.nRight - rcDraw.nLeft;
    const int cy = rcDraw.nBottom - rcDraw.nTop;
    const int w = m_nDibWidth;
    const int h = m_nDibHeight;
    // Fractions become pixels counted from the picture's visible top. With h = 720, top 0.25 and
    // bottom 0.75, nY is 180 and nSrcH is 540 - 180 = 360.
    const int nX = static_cast<int>(m_fSrcLeft * static_cast<float>(w));
    const int nY = static_cast<int>(m_fSrcTop * static_cast<float>(h));
    const int nSrcW = static_cast<int>(m_fSrcRight * static_cast<float>(w)) - nX;
    const int nSrcH = static_cast<int>(m_fSrcBottom * static_cast<float>(h)) - nY;
    const TPortWnd hWnd = m_pRegion->hWnd;
    RdxPrintLog(RDX_LOG_DEBUG, kMod, "[Video Player,DrawDibShowRect] ShowRectID:%x,hwnd:0x%x,hdc:0x%x,WndSize[w:%d,h:%d]",
                m_nRegion, static_cast<unsigned>(hWnd), 0u, cx, cy);
    // Keeps the canvas from having no pixels and the crop from running past the picture's right or
    // bottom edge.
    if (cx <= 0 || cy <= 0 || nSrcW <= 0 || nSrcH <= 0 || nX + nSrcW > w || nY + nSrcH > h) {
        return VX_SR_EMPTY_RECT;
    }
    const size_t nCanvasRow = static_cast<size_t>(cx) * 4;
    try {
        // The canvas is reused between draws, and old pixels may remain after resize; the scaling
        // below overwrites the full cx by cy area.
        m_vCanvas.resize(nCanvasRow * cy);
    } catch (const std::bad_alloc &) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][DrawDib,Draw][%d] CreateCompatibleDC:%d; CreateCompatibleBitmap:%d",
                    Player(), m_nRegion, 1, 0);
        return VX_SR_DRAW_FAILED;
    }
    // The picture is bottom-up: its top-down row y is stored at row h-1-y,
    // so the crop is read from its top row downwards with a negative stride.
    const int nPitch = w * 4;
    // With h = 720, w = 1280, nX = 0 and nY = 180 the crop starts at stored row 539, byte 539 *
    // 5120 = 2,759,680. The negative pitch then walks its 360 rows back to stored row 180, so the
    // canvas comes out top-down.
    const uint8_t *pCropTop = pBuffer + static_cast<size_t>(h - 1 - nY) * nPitch + static_cast<size_t>(nX) * 4;
    if (libyuv::ARGBScale(pCropTop, -nPitch, nSrcW, nSrcH, m_vCanvas.data(), static_cast<int>(nCanvasRow), cx, cy,
                          libyuv::kFilterBilinear) != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][DrawDib,Draw][%d] DrawDibDraw:fail %d", Player(), m_nRegion, -1);
        return VX_SR_DRAW_FAILED;
    }
    TVXDrawContext tCtx = {m_vCanvas.data(), cx, cy, static_cast<int32_t>(nCanvasRow), hWnd, m_nCurKind};
    if (m_pRegion->nOsdType != 0) {
        // The canvas covers just the drawing rectangle, so the OSD gets coordinates that start at
        // 0,0.
        const TPortRect rcWnd = {0, 0, cx, cy};
        const int nRet = OsdModeAlpha(&tCtx, &rcWnd, &rcWnd);
        if (nRet != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][Video Player,DrawDib,Draw] OsdModeAlpha failed:%d", Player(), nRet);
            // Only type 2 gives up the frame when the OSD fails; otherwise the picture is shown
            // after the log line.
            if (m_pRegion->nOsdType == 2) {
                return nRet;
            }
        }
    }
    if (m_pRegion->pfDrawCallBack != nullptr) {
        m_pRegion->pfDrawCallBack(&tCtx, m_pRegion->pDrawUser);
    }
    RdxPrintLog(RDX_LOG_DEBUG, kMod,
                "[%d][Video Player,DrawDibShowRect,Draw a Frame] Info==>ShowRectID:%x,WndSize[w:%d,h:%d],"
                "src[l:%d,t:%d,r:%d,b:%d]Time:%d!",
                Player(), m_nRegion, cx, cy, nX, nY, nX + nSrcW, nY + nSrcH, NowMs());
    // The window changes only here, so a return further up leaves its old content in place.
    if (!m_display.PutImage(hWnd, m_vCanvas.data(), cx, cy, static_cast<int>(nCanvasRow))) {
        RdxPrintLog(RDX_LOG_ERROR, kMod, "[%d][DrawDib,Draw][%d] DrawDibDraw:fail %d", Player(), m_nRegion, 0);
        return VX_SR_DRAW_FAILED;
    }
    return VX_SR_OK;
}

void CDrawDibShowRect::DrawColorBar(int nWidth, int nHeight)
{
    static const uint8_t s_abyBars[7][3] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255},
                                            {0, 255, 255},   {0, 255, 0},   {255, 0, 255}};
    const int nBar = nWidth / 7;
    uint8_t *p = m_vFrame.data();
    for (int x = 0; x < nWidth; ++x) {
        // Width 1280 gives bars of 182, which cover 1274 columns; the clamp puts the last 6 into
        // bar 6. A width below 7 makes nBar 0, and the whole row takes the last colour.
        const int k = nBar > 0 ? std::min(x / nBar, 6) : 6;
        PutPixel(p + static_cast<size_t>(x) * 4, s_abyBars[k][0], s_abyBars[k][1], s_abyBars[k][2]);
    }
    FillRows(p, nWidth, nHeight);
}

// Relies on InputFrame having sized m_vFrame for nWidth by nHeight; there is no bounds check here.
void CDrawDibShowRect::FillColor(int nWidth, int nHeight, uint8_t byRed, uint8_t byGreen, uint8_t byBlue)
{
    uint8_t *p = m_vFrame.data();
    for (int x = 0; x < nWidth; ++x) {
        PutPixel(p + static_cast<size_t>(x) * 4, byRed, byGreen, byBlue);
    }
    FillRows(p, nWidth, nHeight);
}
