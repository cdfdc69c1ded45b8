#include "windowrender.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace palvex {

namespace {

// The full-range ("J") formats are the plain ones with the range set apart,
// which is how the scaler wants them.
AVPixelFormat PlainFormat(int nFormat, int *pnRange)
{
    switch (nFormat) {
    case AV_PIX_FMT_YUVJ420P:
        *pnRange = 1;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        *pnRange = 1;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        *pnRange = 1;
        return AV_PIX_FMT_YUV444P;
    default:
        return static_cast<AVPixelFormat>(nFormat);
    }
}

int SwsSpace(int nColorSpace)
{
    switch (nColorSpace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT;
    }
}

}  // namespace

CWindowRender::CWindowRender(TPortWnd hWnd)
    : m_hWnd(hWnd),
      m_pSws(nullptr),
      m_nSrcW(0),
      m_nSrcH(0),
      m_nSrcFmt(-1),
      m_nSrcSpace(-1),
      m_nSrcRange(-1),
      m_nDstW(0),
      m_nDstH(0),
      m_bVerticalSync(false),
      m_nLeft(0),
      m_nRight(0),
      m_nTop(0),
      m_nBottom(0)
{
}

CWindowRender::~CWindowRender()
{
    sws_freeContext(m_pSws);
    m_image.Release();
    m_display.Close();
}

bool CWindowRender::WindowExists()
{
    TPortRect rc;
    return m_display.GetClientRect(m_hWnd, &rc);
}

bool CWindowRender::Scale(const AVFrame *pFrame)
{
    int nRange = pFrame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    const AVPixelFormat eFormat = PlainFormat(pFrame->format, &nRange);
    const int nSpace = SwsSpace(pFrame->colorspace);
    const int nDstW = m_image.Width();
    const int nDstH = m_image.Height();
    if (m_pSws == nullptr || pFrame->width != m_nSrcW || pFrame->height != m_nSrcH || eFormat != m_nSrcFmt ||
        nSpace != m_nSrcSpace || nRange != m_nSrcRange || nDstW != m_nDstW || nDstH != m_nDstH) {
        sws_freeContext(m_pSws);
        m_pSws = sws_getContext(pFrame->width, pFrame->height, eFormat, nDstW, nDstH, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                nullptr, nullptr, nullptr);
        if (m_pSws == nullptr) {
            m_nSrcFmt = -1;
            return false;
        }
        sws_setColorspaceDetails(m_pSws, sws_getCoefficients(nSpace), nRange, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 0, 1 << 16, 1 << 16);
        m_nSrcW = pFrame->width;
        m_nSrcH = pFrame->height;
        m_nSrcFmt = eFormat;
        m_nSrcSpace = nSpace;
        m_nSrcRange = nRange;
        m_nDstW = nDstW;
        m_nDstH = nDstH;
    }
    uint8_t *apDst[4] = {m_image.Pixels(), nullptr, nullptr, nullptr};
    int anDstStride[4] = {m_image.Stride(), 0, 0, 0};
    return sws_scale(m_pSws, pFrame->data, pFrame->linesize, 0, pFrame->height, apDst, anDstStride) == nDstH;
}

void CWindowRender::Blend()
{
    if (!m_pOverlay || m_pOverlay->tPicture.nWidth <= 0 || m_pOverlay->tPicture.nHeight <= 0 ||
        m_pOverlay->nWidth <= 0 || m_pOverlay->nHeight <= 0) {
        return;
    }
    const TOverlay &t = *m_pOverlay;
    const TOsdPicture &pic = t.tPicture;
    const int nW = m_image.Width();
    const int nH = m_image.Height();
    // the place follows the window's size since the overlay was drawn for it
    const double dSx = t.nRefWidth > 0 ? static_cast<double>(nW) / t.nRefWidth : 1.0;
    const double dSy = t.nRefHeight > 0 ? static_cast<double>(nH) / t.nRefHeight : 1.0;
    const int64_t llX0 = std::llround(t.nX * dSx);
    const int64_t llY0 = std::llround(t.nY * dSy);
    const int64_t llX1 = std::llround((static_cast<double>(t.nX) + t.nWidth) * dSx);
    const int64_t llY1 = std::llround((static_cast<double>(t.nY) + t.nHeight) * dSy);
    if (llX1 <= llX0 || llY1 <= llY0) {
        return;
    }
    uint8_t *pPixels = m_image.Pixels();
    const int nStride = m_image.Stride();
    const int64_t llFromY = std::max<int64_t>(llY0, 0);
    const int64_t llToY = std::min<int64_t>(llY1, nH);
    const int64_t llFromX = std::max<int64_t>(llX0, 0);
    const int64_t llToX = std::min<int64_t>(llX1, nW);
    for (int64_t y = llFromY; y < llToY; ++y) {
        const int64_t llSrcY = (y - llY0) * pic.nHeight / (llY1 - llY0);
        const uint8_t *pSrcRow = pic.vBgra.data() + static_cast<size_t>(llSrcY) * pic.nWidth * 4;
        uint8_t *pDst = pPixels + static_cast<size_t>(y) * nStride + static_cast<size_t>(llFromX) * 4;
        for (int64_t x = llFromX; x < llToX; ++x, pDst += 4) {
            const uint8_t *pSrc = pSrcRow + static_cast<size_t>((x - llX0) * pic.nWidth / (llX1 - llX0)) * 4;
            const unsigned nAlpha = pSrc[3];
            if (nAlpha == 0) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                pDst[c] = static_cast<uint8_t>((pSrc[c] * nAlpha + pDst[c] * (255 - nAlpha) + 127) / 255);
            }
        }
    }
}

void CWindowRender::SetRegion(int nLeft, int nRight, int nTop, int nBottom)
{
    m_nLeft = nLeft;
    m_nRight = nRight;
    m_nTop = nTop;
    m_nBottom = nBottom;
}

CWindowRender::EDraw CWindowRender::Draw(const AVFrame *pFrame)
{
    if (m_nRight > m_nLeft && m_nBottom > m_nTop && pFrame->width > 0 && pFrame->height > 0) {
        // a view of the region: the planes' pointers move, no pixel is copied
        AVFrame *pRegion = av_frame_clone(pFrame);
        if (pRegion == nullptr) {
            return SKIPPED;
        }
        pRegion->crop_left = static_cast<size_t>(std::min(m_nLeft, pFrame->width - 1));
        pRegion->crop_top = static_cast<size_t>(std::min(m_nTop, pFrame->height - 1));
        pRegion->crop_right = static_cast<size_t>(pFrame->width - std::max(std::min(m_nRight, pFrame->width),
                                                                        static_cast<int>(pRegion->crop_left) + 1));
        pRegion->crop_bottom = static_cast<size_t>(pFrame->height - std::max(std::min(m_nBottom, pFrame->height),
                                                                          static_cast<int>(pRegion->crop_top) + 1));
        EDraw eDraw = SKIPPED;
        if (av_frame_apply_cropping(pRegion, AV_FRAME_CROP_UNALIGNED) >= 0) {
            eDraw = DrawWhole(pRegion);
        }
        av_frame_free(&pRegion);
        return eDraw;
    }
    return DrawWhole(pFrame);
}

CWindowRender::EDraw CWindowRender::DrawWhole(const AVFrame *pFrame)
{
    TPortRect rc;
    if (!m_display.GetClientRect(m_hWnd, &rc)) {
        return GONE;
    }
    const int nW = rc.nRight - rc.nLeft;
    const int nH = rc.nBottom - rc.nTop;
    if (nW <= 0 || nH <= 0 || pFrame->width <= 0 || pFrame->height <= 0) {
        return SKIPPED;
    }
    if (!m_image.Valid() || m_image.Width() != nW || m_image.Height() != nH) {
        if (!m_image.Create(&m_display, m_hWnd, nW, nH)) {
            return SKIPPED;
        }
    }
    if (!Scale(pFrame)) {
        return SKIPPED;
    }
    Blend();
    // A display that gives no blank within the wait would hold every
    // picture back; waiting stops there.
    if (m_bVerticalSync && m_display.WaitVBlank(m_hWnd) < 0) {
        m_bVerticalSync = false;
    }
    if (m_image.Put()) {
        return DRAWN;
    }
    // A failed put is only final when the window is gone.
    return m_display.GetClientRect(m_hWnd, &rc) ? SKIPPED : GONE;
}

}  // namespace palvex
