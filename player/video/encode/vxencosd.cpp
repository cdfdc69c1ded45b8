// The stream's OSD text over every encoded picture: rendered once, repeated
// over a canvas that covers the frame, and blended by the OSD module.
#include <stdlib.h>
#include <string.h>

#include "rdxfont2bmp.h"
#include "rdxlog.h"
#include "video/encode/vxbaseenc.h"
#include "video/encode/vxenclog.h"
#include "video/osd/vxosdapi.h"
#include "video/snap/snapfile.h"

namespace {
// Renders the stream's text into a 32-bit BMP canvas and has the OSD module blend it into a
// picture in place. OsdBlend drives the work: OsdPrepare decides whether the canvas is still good,
// CreateOsd renders the text, and TileOsd repeats it over the canvas in m_pOsdBuf. The module's
// port and region are made on first need and kept between pictures, with a negative number
// standing for none. A rebuilt canvas must lose its old region before a new one is created.
const size_t kOsdFront = 16; /* free bytes in front of the canvas BMP */

// Debug copy of the bare text: 54 header bytes, then four bytes a pixel. A failed allocation just
// skips the file.
void SaveText(const TFont2BmpImage &t)
{
    const size_t uPixels = size_t(t.nWidth) * size_t(t.nHeight) * 4;
    uint8_t *p = static_cast<uint8_t *>(malloc(uPixels + 54));
    if (p == nullptr) {
        return;
    }
    SnapBmpHeaders(p, t.nWidth, t.nHeight, 32, 0);
    memcpy(p + 54, t.pData, uPixels);
    VxEncDebugSave("ve-osdex.bmp", p, uPixels + 54);
    free(p);
}
}  // namespace

int CVxBaseEnc::CreateOsd(const VX_OSD_MODECONFIG *ptConfig, int nWidth, int nHeight)
{
    // Zeroed before rendering, so after a failed Font2Bmp no old text size remains and OsdBlend
    // cannot pass its empty check.
    m_nTextWidth = m_nTextHeight = 0;
    int nDpi = 0;
    if (ptConfig->nAutoSize != 0) {
        // The font scales from 72 at 1920x1080, and the tighter side wins: 1280x720 gives 48 and
        // 48, while 640x480 gives 24 and 32, so 24 is used. Without auto size nDpi stays 0.
        const int nDw = nWidth * 72 / 1920;
        const int nDh = nHeight * 72 / 1080;
        nDpi = nDw < nDh ? nDw : nDh;
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "font dpi %u, stream size %u %u", unsigned(nDpi), unsigned(nWidth),
                    unsigned(nHeight));
    }
    TFont2BmpImage tText = {};
    const int nRet = Font2Bmp(ptConfig->szFontPath, ptConfig->szText, ptConfig->dwColor, ptConfig->nFontSize,
                              ptConfig->nRotation, nDpi, &tText);
    if (nRet != 0) {
        return nRet;
    }
    const bool bText = tText.pData != nullptr && tText.nWidth > 0 && tText.nHeight > 0;
    // A one-shot request, cleared once served.
    if (bText && m_ptOwner->nDebugSave == VX_ENC_SAVE_TEXT) {
        SaveText(tText);
        m_ptOwner->nDebugSave = 0;
    }
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "CreateOsd: dst: %d*%d; buf:%d; Text:%d*%d", nWidth, nHeight, tText.nSize,
                tText.nWidth, tText.nHeight);
    const int nTiled = TileOsd(tText, nWidth, nHeight);
    FreeBmp(tText.pData);
    return nTiled;
}

// The buffer holds 16 free bytes, a 54-byte BMP header and the pixels, hence the 70 extra bytes: a
// 1920x1080 canvas needs 8294470.
int CVxBaseEnc::TileOsd(const TFont2BmpImage &tText, int nWidth, int nHeight)
{
    m_nTextWidth = m_nTextHeight = 0;
    // Empty text is no error here; the zero text size later makes OsdBlend answer
    // VX_ENC_OSD_EMPTY.
    if (tText.pData == nullptr || tText.nWidth <= 0 || tText.nHeight <= 0) {
        m_nOsdWidth = m_nOsdHeight = 0;
        return VX_ENC_OK;
    }
    const int nTw = tText.nWidth, nTh = tText.nHeight;
    int nCw = 0, nCh = 0;
    SnapTileSize(nTw, nTh, nWidth, nHeight, &nCw, &nCh);
    const size_t uPixels = size_t(nCw) * size_t(nCh) * 4;
    // The buffer grows but does not shrink. Its old contents are redrawn anyway, so it is freed
    // before the new allocation and its size zeroed in case that fails.
    if (m_pOsdBuf == nullptr || m_uOsdBufSize < uPixels + 70) {
        free(m_pOsdBuf);
        m_uOsdBufSize = 0;
        m_pOsdBuf = static_cast<uint8_t *>(malloc(uPixels + 70));
        if (m_pOsdBuf == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "CreateOsd malloc yuv buf: %d fail", int(uPixels + 70));
            m_nOsdWidth = m_nOsdHeight = 0;
            return VX_ENC_NO_MEMORY;
        }
        m_uOsdBufSize = uPixels + 70;
    }
    uint8_t *pbyBmp = m_pOsdBuf + kOsdFront;
    SnapTileText(tText, nCw, nCh, pbyBmp + 54);
    SnapBmpHeaders(pbyBmp, nCw, nCh, 32, 0);
    m_nOsdWidth = nCw;
    m_nOsdHeight = nCh;
    // Set last, because a non-zero text size tells OsdBlend that a finished canvas is there.
    m_nTextWidth = nTw;
    m_nTextHeight = nTh;
    return VX_ENC_OK;
}

int CVxBaseEnc::OsdPrepare(int nWidth, int nHeight, bool *pbOn, bool *pbRebuilt)
{
    const VX_OSD_MODECONFIG &tConfig = m_ptOwner->tOsd;
    const bool bChanged = m_ptOwner->bOsdChanged != 0;
    m_ptOwner->bOsdChanged = 0;
    *pbOn = tConfig.nEnable != 0;
    *pbRebuilt = false;
    if (!*pbOn) {
        return VX_ENC_OK;
    }
    // Auto size ties the font to the frame, so a different size in either direction rebuilds. With
    // a fixed font the canvas serves until a frame outgrows it: one of 1920x1080 still covers
    // 1280x720.
    const bool bRebuild =
        bChanged ||
        (tConfig.nAutoSize == 1 && (nWidth != m_nOsdBuiltWidth || nHeight != m_nOsdBuiltHeight)) ||
        (tConfig.nAutoSize == 0 && (nWidth > m_nOsdWidth || nHeight > m_nOsdHeight));
    if (bRebuild) {
        const int nRet = CreateOsd(&tConfig, nWidth, nHeight);
        if (nRet != 0) {
            return nRet;
        }
        // Recorded after success, so in auto size a failed build at a new size is tried again with
        // the next picture.
        m_nOsdBuiltWidth = nWidth;
        m_nOsdBuiltHeight = nHeight;
        *pbRebuilt = true;
    }
    return VX_ENC_OK;
}

// Skips the free bytes and the BMP header; null until a canvas buffer exists.
const uint8_t *CVxBaseEnc::OsdPixels() const
{
    return m_pOsdBuf != nullptr ? m_pOsdBuf + kOsdFront + 54 : nullptr;
}

int CVxBaseEnc::OsdBlend(uint8_t *pbySecond, uint8_t *pbyThird, uint8_t *pbyLuma, int nWidth, int nHeight,
                         int nOsdType)
{
    const VX_OSD_MODECONFIG &tConfig = m_ptOwner->tOsd;
    bool bOn = false;
    bool bRebuilt = false;
    const int nCanvas = OsdPrepare(nWidth, nHeight, &bOn, &bRebuilt);
    if (nCanvas != 0 || !bOn) {
        return nCanvas;
    }
    if (bRebuilt) {
        // The region was made from the old canvas. Dropping it leads to a new one below; if that
        // fails its number is kept and the picture gets an error.
        if (m_nOsdRegion >= 0) {
            if (VX_OSD_DestroyRegion(unsigned(m_nOsdPort), unsigned(m_nOsdRegion)) != 0) {
                return VX_ENC_OSD_REGION;
            }
            m_nOsdRegion = -1;
        }
    }
    if (m_nTextWidth == 0 || m_nTextHeight == 0) {
        return VX_ENC_OSD_EMPTY;
    }
    uint8_t *pbyBmp = m_pOsdBuf + kOsdFront;
    // The whole BMP, headers included: the OSD module checks the image is complete.
    const int nBmpLen = int(size_t(m_nOsdWidth) * size_t(m_nOsdHeight) * 4 + 54);
    if (m_nOsdPort < 0) {
        unsigned nPort = 0;
        const int nRet = VX_OSD_SetBackgroundSize(&nPort, nWidth, nHeight, nOsdType);
        if (nRet != 0) {
            return nRet;
        }
        m_nOsdPort = int(nPort);
        m_nOsdPortWidth = nWidth;
        m_nOsdPortHeight = nHeight;
    } else if (nWidth != m_nOsdPortWidth || nHeight != m_nOsdPortHeight) {
        VX_OSD_UpdateBackgroundSize(unsigned(m_nOsdPort), nWidth, nHeight, nOsdType);
        m_nOsdPortWidth = nWidth;
        m_nOsdPortHeight = nHeight;
        // The canvas still fits but the background size changed, so the region is handed the same
        // BMP again. After a rebuild there is no region here and the next step creates it.
        if (m_nOsdRegion >= 0) {
            VX_OSD_UpdateRegion(unsigned(m_nOsdPort), unsigned(m_nOsdRegion), pbyBmp, nBmpLen, 0, 0);
        }
    }
    if (m_nOsdRegion < 0) {
        const int nIndex =
            VX_OSD_CreateRegionEx(unsigned(m_nOsdPort), pbyBmp, nBmpLen, 0, 0, int(tConfig.dwColor >> 24));
        if (nIndex < 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "<%s> no osd: %d.%d", "OsdBlend", m_nOsdPort, nIndex);
            return VX_ENC_OSD_REGION;
        }
        m_nOsdRegion = nIndex;
    }
    if (m_ptOwner->nDebugSave == VX_ENC_SAVE_BLEND) {
        const int nErr = VxEncDebugSave("ve-osdexbland.bmp", pbyBmp, size_t(nBmpLen));
        if (nErr != 0) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "[%d]<%s> open osdbland ve fail: %d", Port(), "OsdBlend", nErr);
        }
        m_ptOwner->nDebugSave = 0;
    }
    TVEncFrame tFrame = {};
    tFrame.pbyData = pbyLuma;
    tFrame.u32Len = uint32_t(size_t(nWidth) * size_t(nHeight) * 3 / 2);
    tFrame.l32Width = nWidth;
    tFrame.l32Height = nHeight;
    tFrame.u32PixelType = nOsdType == VX_OSD_NV12 ? VX_PIX_NV12 : VX_PIX_I420;
    TVxOsdPlanes tPlanes = {0, pbySecond, pbyThird};
    // NV12 passes its chroma pointer separately, as it need not follow the luma. I420 passes none,
    // so its three planes must lie back to back behind pbyLuma.
    return VX_OSD_ProcessEx(unsigned(m_nOsdPort), &tFrame, nOsdType == VX_OSD_NV12 ? &tPlanes : nullptr);
}
