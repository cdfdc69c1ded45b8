// BMP rows are bottom-up and padded to four bytes; JPEGs come from the codec
// library's encoder, kept open while size and kind stay the same.
#include "video/snap/snapfile.h"

#include <libyuv/convert_argb.h>
#include <stdio.h>
#include <string.h>

#include "rdxdllmanage.h"
#include "rdxfont2bmp.h"
#include "rdxlog.h"
#include "vxcodec.h"
#include "vxencframe.h"
#include "video/osd/vxosdapi.h"

namespace {
// Writes an I420 or NV12 picture as a BMP or JPEG file, after burning in a repeated text if one is
// set. SetOsd only stores the settings; both encoders go through OsdStep, which copies the picture
// and lets OsdBlend draw on the copy. OsdBlend renders the text canvas, opens the OSD port and
// creates its region when first needed, then keeps them until the size, layout or settings call
// for new ones. The JPEG encoder is kept in the same way. These caches belong to the object and
// are changed without a lock, so calls on one object must not overlap.
const char kSnapLog[] = "SnapFile";

// Shifting instead of copying the integer gives little-endian bytes on any host and works at
// unaligned offsets such as 2. The value 54 in four bytes becomes 36 00 00 00 in hex.
void SnapPutLe(uint8_t *p, uint32_t u, int nBytes)
{
    for (int i = 0; i < nBytes; i++) {
        p[i] = uint8_t(u >> (8 * i));
    }
}

int SnapWriteFile(const char *szPath, const uint8_t *pby, size_t uLen)
{
    FILE *pf = fopen(szPath, "wb");
    if (pf == nullptr) {
        return 13;
    }
    const bool bOk = fwrite(pby, 1, uLen, pf) == uLen;
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts because buffered data may fail to reach the disk only then.
    return fclose(pf) == 0 && bOk ? 0 : 35;
}

// The kind must be 1 to 5, as it indexes the table directly: 1 gives 100 and 5 gives 10.
// EncodeJPEG turns other kinds away before it calls this.
int SnapQuality(int nKind)
{
    static const int kanQuality[] = {100, 70, 50, 30, 10};
    return kanQuality[nKind - 1];
}
} // namespace

void SnapBmpHeaders(uint8_t *pbyDst, int nWidth, int nHeight, int nBits, uint32_t dwImage)
{
    // BMP rows end on a four-byte boundary: at 24 bits a width of 5 needs 15 bytes and takes 16.
    // Rows of 32 bits are aligned already.
    const uint64_t qwStride = nBits == 32 ? uint64_t(nWidth) * 4 : (uint64_t(nWidth) * uint64_t(nBits / 8) + 3) & ~3ull;
    // Fields not set below stay zero, among them the compression field, where zero means plain
    // uncompressed pixels.
    memset(pbyDst, 0, 54);
    pbyDst[0] = 'B';
    pbyDst[1] = 'M';
    SnapPutLe(pbyDst + 2, uint32_t(qwStride * uint64_t(nHeight) + 54), 4);
    SnapPutLe(pbyDst + 10, 54, 4);
    SnapPutLe(pbyDst + 14, 40, 4);
    SnapPutLe(pbyDst + 18, uint32_t(nWidth), 4);
    // A positive height declares the rows bottom-up, so the callers have to store them in that
    // order.
    SnapPutLe(pbyDst + 22, uint32_t(nHeight), 4);
    SnapPutLe(pbyDst + 26, 1, 2);
    SnapPutLe(pbyDst + 28, uint32_t(nBits), 2);
    SnapPutLe(pbyDst + 34, dwImage, 4);
}

void SnapBmp32(const TSnapPicture &tPic, uint8_t *pbyDst)
{
    const int nW = tPic.nWidth;
    const int nH = tPic.nHeight;
    SnapBmpHeaders(pbyDst, nW, nH, 32, 0);
    // The planes follow each other without gaps. For 160x96, U starts at byte 15360 and V at
    // 19200; halving the sides this way expects even sizes.
    const uint8_t *pbyU = tPic.pbyData + size_t(nW) * size_t(nH);
    const uint8_t *pbyV = pbyU + size_t(nW / 2) * size_t(nH / 2);
    // A negative height turns the rows bottom-up.
    libyuv::I420ToARGB(tPic.pbyData, nW, pbyU, nW / 2, pbyV, nW / 2, pbyDst + 54, nW * 4, nW, -nH);
}

void SnapTileSize(int nTextWidth, int nTextHeight, int nWidth, int nHeight, int *pnCanvasWidth, int *pnCanvasHeight)
{
    *pnCanvasWidth = (nWidth + nTextWidth - 1) / nTextWidth * nTextWidth;
    *pnCanvasHeight = (nHeight + nTextHeight - 1) / nTextHeight * nTextHeight;
}

void SnapTileText(const TFont2BmpImage &tText, int nCanvasWidth, int nCanvasHeight, uint8_t *pbyPixels)
{
    // nCanvasWidth has to be a whole multiple of the text's width, as SnapTileSize makes it;
    // otherwise the last copy in a row would run past the row's end.
    const size_t uTextRow = size_t(tText.nWidth) * 4;
    for (int nY = 0; nY < nCanvasHeight; nY++) {
        const uint8_t *pbySrc = tText.pData + size_t(nY % tText.nHeight) * uTextRow;
        uint8_t *pbyRow = pbyPixels + size_t(nY) * size_t(nCanvasWidth) * 4;
        for (int nX = 0; nX < nCanvasWidth; nX += tText.nWidth) {
            memcpy(pbyRow + size_t(nX) * 4, pbySrc, uTextRow);
        }
    }
}

CSnapFile::~CSnapFile()
{
    // Port numbers are unsigned and the field starts at 0, so the separate flag tells whether
    // there is a port to destroy.
    if (m_bOsdPort) {
        VX_OSD_DestroyBackgroundSize(m_nOsdPort);
    }
    CloseJpeg();
}

// All checks come before the first assignment, so a refused record leaves the earlier text in
// force.
int CSnapFile::SetOsd(const VX_OSD_MODECONFIG *ptConfig)
{
    if (ptConfig == nullptr || ptConfig->dwSize != VX_OSD_MODECONFIG_SIZE) {
        return 54;
    }
    if ((ptConfig->dwMode & VX_OSD_MODE_SNAPSHOT) == 0) {
        return 1;
    }
    if (ptConfig->szFontPath != nullptr && strlen(ptConfig->szFontPath) > VX_OSD_FONTPATH_MAX) {
        return 11;
    }
    m_tOsd = *ptConfig;
    // The font path is copied and the pointer in the stored record cleared, so the caller may free
    // its string after the call.
    m_sOsdFont = ptConfig->szFontPath != nullptr ? ptConfig->szFontPath : "";
    m_tOsd.szFontPath = nullptr;
    m_bOsdSet = true;
    // Makes the next OsdBlend render the text again even if the picture's size is unchanged.
    m_bOsdChanged = true;
    return 0;
}

// The text rendered once and repeated over the whole picture.
int CSnapFile::CreateOsd(int nHeight, int nWidth)
{
    // Stays 0 unless automatic sizing is on.
    int nDpi = 0;
    if (m_tOsd.nAutoSize == 1) {
        // The scale is 72 at 1920x1080 and follows the tighter side: 1280x720 gives 48 and 48,
        // while 1920x540 gives 72 and 36, so 36 is used.
        const int nDw = nWidth * 72 / 1920;
        const int nDh = nHeight * 72 / 1080;
        nDpi = nDw < nDh ? nDw : nDh;
        RdxPrintLog(RDX_LOG_WARN, kSnapLog, "font dpi %u, stream size %u %u", unsigned(nDpi), unsigned(nWidth),
                    unsigned(nHeight));
    }
    TFont2BmpImage tText = {};
    const int nRet = Font2Bmp(m_sOsdFont.empty() ? nullptr : m_sOsdFont.c_str(), m_tOsd.szText, m_tOsd.dwColor,
                              m_tOsd.nFontSize, m_tOsd.nRotation, nDpi, &tText);
    if (nRet != 0) {
        return nRet;
    }
    RdxPrintLog(RDX_LOG_WARN, kSnapLog, "CreateOsd: dst: %d*%d; buf:%d; Text:%d*%d", nWidth, nHeight, tText.nSize,
                tText.nWidth, tText.nHeight);
    m_nBuiltWidth = nWidth;
    m_nBuiltHeight = nHeight;
    // Cleared before the text is examined, so that a text without pixels doesn't leave an older
    // canvas looking usable; OsdBlend then answers 64.
    m_nTiledWidth = m_nTiledHeight = 0;
    if (tText.pData == nullptr || tText.nWidth <= 0 || tText.nHeight <= 0) {
        FreeBmp(tText.pData);
        return 0;
    }
    int nTw = 0, nTh = 0;
    SnapTileSize(tText.nWidth, tText.nHeight, nWidth, nHeight, &nTw, &nTh);
    const size_t uPixels = size_t(nTw) * size_t(nTh) * 4;
    // The 70 extra bytes are the 16 free ones in front and the 54 of the headers. OsdBlend finds
    // the BMP at the same offset of 16, so the two places must change together.
    m_vOsdImage.assign(uPixels + 70, 0);
    uint8_t *pbyBmp = m_vOsdImage.data() + 16;
    SnapBmpHeaders(pbyBmp, nTw, nTh, 32, 0);
    SnapTileText(tText, nTw, nTh, pbyBmp + 54);
    FreeBmp(tText.pData);
    m_nTiledWidth = nTw;
    m_nTiledHeight = nTh;
    return 0;
}

int CSnapFile::OsdBlend(int nWidth, uint8_t *pbyPic, int nHeight, int nYuvType)
{
    // The change mark is taken and cleared at once, so one SetOsd causes one forced rebuild.
    const bool bChanged = m_bOsdChanged;
    m_bOsdChanged = false;
    if (!m_bOsdSet || m_tOsd.nEnable == 0) {
        return 0;
    }
    // With automatic sizing the font depends on the picture, so any new size needs a new canvas.
    // With a fixed font only a canvas that is too small does: one built for 640x360 also serves
    // 320x180.
    const bool bRebuild = bChanged ||
                          (m_tOsd.nAutoSize == 1 && (nWidth != m_nBuiltWidth || nHeight != m_nBuiltHeight)) ||
                          (m_tOsd.nAutoSize == 0 && (m_nTiledWidth < nWidth || m_nTiledHeight < nHeight));
    if (bRebuild) {
        // CreateOsd takes the height first. Both are plain ints, so a swap would compile without
        // complaint.
        const int nRet = CreateOsd(nHeight, nWidth);
        if (nRet != 0) {
            return nRet;
        }
        // The region was made from the previous canvas. Setting its number to -1 sends control to
        // the creation step below.
        if (m_nOsdRegion >= 0) {
            if (VX_OSD_DestroyRegion(m_nOsdPort, unsigned(m_nOsdRegion)) != 0) {
                return 8;
            }
            m_nOsdRegion = -1;
        }
    }
    if (m_nTiledWidth == 0 || m_nTiledHeight == 0) {
        return 64;
    }
    uint8_t *pbyBmp = m_vOsdImage.data() + 16;
    const int nBmpLen = int(size_t(m_nTiledWidth) * size_t(m_nTiledHeight) * 4 + 54);
    if (!m_bOsdPort) {
        const int nRet = VX_OSD_SetBackgroundSize(&m_nOsdPort, nWidth, nHeight, nYuvType);
        if (nRet != 0) {
            return nRet;
        }
        m_bOsdPort = true;
    } else if (nWidth != m_nOsdPortWidth || nHeight != m_nOsdPortHeight || nYuvType != m_nOsdPortType) {
        // The port is kept and only told the new size or layout; a region that survived the
        // rebuild check is given its bitmap again.
        VX_OSD_UpdateBackgroundSize(m_nOsdPort, nWidth, nHeight, nYuvType);
        if (m_nOsdRegion >= 0) {
            VX_OSD_UpdateRegion(m_nOsdPort, unsigned(m_nOsdRegion), pbyBmp, nBmpLen, 0, 0);
        }
    }
    m_nOsdPortWidth = nWidth;
    m_nOsdPortHeight = nHeight;
    m_nOsdPortType = nYuvType;
    if (m_nOsdRegion < 0) {
        // The colour's top byte goes along as a separate argument: 0xFFFF0000 gives 255.
        const int nIndex =
            VX_OSD_CreateRegionEx(m_nOsdPort, pbyBmp, nBmpLen, 0, 0, int(m_tOsd.dwColor >> 24));
        if (nIndex < 0) {
            RdxPrintLog(RDX_LOG_ERROR, kSnapLog, "<%s> no osd: %d.%d", "CSnapFile::OsdBlend", int(m_nOsdPort), nIndex);
            return 8;
        }
        m_nOsdRegion = nIndex;
    }
    TVEncFrame tFrame = {};
    tFrame.pbyData = pbyPic;
    tFrame.u32Len = uint32_t(size_t(nWidth) * size_t(nHeight) * 3 / 2);
    tFrame.l32Width = nWidth;
    tFrame.l32Height = nHeight;
    tFrame.u32PixelType = nYuvType == VX_OSD_NV12 ? VX_PIX_NV12 : VX_PIX_I420;
    return VX_OSD_ProcessEx(m_nOsdPort, &tFrame, nullptr);
}

int CSnapFile::OsdStep(TSnapPicture &tPic, int nYuvType)
{
    if (!m_bOsdSet || m_tOsd.nEnable == 0) {
        // Dropping the mark loses nothing: the text can only be switched on again through SetOsd,
        // which sets it anew.
        m_bOsdChanged = false;
        return 0;
    }
    const size_t uLen = size_t(tPic.nWidth) * size_t(tPic.nHeight) * 3 / 2;
    // The caller's pixels are const, so the text is drawn on this copy. After success tPic points
    // into m_vOsdPic, which holds only until the next OsdStep; after an error it still points at
    // the caller's data.
    m_vOsdPic.assign(tPic.pbyData, tPic.pbyData + uLen);
    const int nRet = OsdBlend(tPic.nWidth, m_vOsdPic.data(), tPic.nHeight, nYuvType);
    if (nRet == 0) {
        tPic.pbyData = m_vOsdPic.data();
    }
    return nRet;
}

void CSnapFile::CloseJpeg()
{
    if (m_hJpeg != nullptr) {
        VideoUnitEncoderClose(m_hJpeg);
        // The null handle makes a repeated call harmless and tells EncodeJPEG to open a new
        // encoder.
        m_hJpeg = nullptr;
    }
}

int CSnapFile::EncodeBMP(const char *szPath, std::vector<uint8_t> &vConv, const TSnapPicture &tIn, int nKind)
{
    // A copy of the record, because OsdStep may redirect its data pointer.
    TSnapPicture tPic = tIn;
    const int nW = tPic.nWidth;
    const int nH = tPic.nHeight;
    if (tPic.pbyData == nullptr || nW <= 0 || nH <= 0) {
        return 40;
    }
    const int nOsd = OsdStep(tPic, tPic.nFormat == VX_PIX_NV12 ? VX_OSD_NV12 : VX_OSD_I420);
    if (nOsd != 0) {
        return nOsd;
    }
    // Only I420 has a 24-bit path here; NV12 gets 32 bits whatever kind is asked for.
    const bool b24 = nKind == RDX_SNAP_BMP24 && tPic.nFormat == VX_PIX_I420;
    // Has to agree with the stride SnapBmpHeaders works out, or the file size in the header would
    // not match the pixels.
    const size_t uStride = b24 ? (size_t(nW) * 3 + 3) & ~size_t(3) : size_t(nW) * 4;
    const size_t uImage = uStride * size_t(nH);
    // Filling with zeros also clears the padding at the row ends, which the conversion doesn't
    // write and which could otherwise hold bytes of an earlier picture.
    vConv.assign(54 + uImage, 0);
    uint8_t *p = vConv.data();
    SnapBmpHeaders(p, nW, nH, b24 ? 24 : 32, uint32_t(uImage));
    const uint8_t *pbyY = tPic.pbyData;
    // For NV12 this is the interleaved chroma plane, passed with the full width as its stride, and
    // pbyV goes unused.
    const uint8_t *pbyU = pbyY + size_t(nW) * size_t(nH);
    const uint8_t *pbyV = pbyU + size_t(nW / 2) * size_t(nH / 2);
    uint8_t *pbyDst = p + 54;
    // A negative height turns the rows bottom-up.
    if (tPic.nFormat == VX_PIX_NV12) {
        libyuv::NV12ToARGB(pbyY, nW, pbyU, nW, pbyDst, int(uStride), nW, -nH);
    } else if (b24) {
        libyuv::I420ToRGB24(pbyY, nW, pbyU, nW / 2, pbyV, nW / 2, pbyDst, int(uStride), nW, -nH);
    } else {
        libyuv::I420ToARGB(pbyY, nW, pbyU, nW / 2, pbyV, nW / 2, pbyDst, int(uStride), nW, -nH);
    }
    return SnapWriteFile(szPath, vConv.data(), vConv.size());
}

int CSnapFile::EncodeJPEG(std::vector<uint8_t> &vConv, const TSnapPicture &tIn, int nKind, const char *szPath)
{
    TSnapPicture tPic = tIn;
    const int nW = tPic.nWidth;
    const int nH = tPic.nHeight;
    if (tPic.pbyData == nullptr || nW <= 0 || nH <= 0) {
        return 40;
    }
    // Such a kind returns 0 although no file is written, so success alone doesn't prove that a
    // JPEG exists.
    if (nKind < 1 || nKind > 5) {
        return 0;
    }
    const int nOsd = OsdStep(tPic, VX_OSD_I420);
    if (nOsd != 0) {
        return nOsd;
    }
    // Size and quality are fixed when the encoder is opened, so a change of any of them needs a
    // new one.
    if (nW != m_nJpegWidth || nH != m_nJpegHeight || nKind != m_nJpegKind) {
        CloseJpeg();
    }
    if (m_hJpeg == nullptr) {
        TVxEncExt tCtrl{};
        tCtrl.u32Type = 2;
        TVxEncParam tParam{};
        tParam.u32EncType = VX_ENC_JPEG;
        tParam.l32Width = nW;
        tParam.l32Height = nH;
        tParam.l32Profile = SnapQuality(nKind);
        tParam.ptExt = &tCtrl;
        tParam.l32InYUVType = tParam.l32OutYUVType = 420;
        tParam.l32InWidth = tParam.l32OutWidth = nW;
        tParam.l32InHeight = tParam.l32OutHeight = nH;
        tParam.l32InYStride = tParam.l32OutYStride = nW;
        tParam.l32InUVStride = tParam.l32OutUVStride = nW / 2;
        tParam.l32Quality = SnapQuality(nKind);
        const int nRet = VideoUnitEncoderOpen(&m_hJpeg, &tParam, nullptr);
        if (nRet != 0) {
            m_hJpeg = nullptr;
            RdxPrintLog(RDX_LOG_ERROR, kSnapLog, "VideoUnitEncoderOpen failure,vxcodec errorno:%d", nRet);
            return 26;
        }
        // Recorded only after a successful open; after a failure the handle is null and the next
        // call tries again.
        m_nJpegWidth = nW;
        m_nJpegHeight = nH;
        m_nJpegKind = nKind;
    }
    // Twice the picture's pixels holds any JPEG of it at these qualities.
    const size_t uCap = size_t(nW) * size_t(nH) * 2 + 4096;
    // The buffer only grows, so a caller that passes the same vector again avoids reallocation.
    // For 160x96 the capacity is 30720 + 4096 = 34816 bytes.
    if (vConv.size() < uCap) {
        vConv.resize(uCap);
    }
    TVxEncInput tEncIn{const_cast<uint8_t *>(tPic.pbyData), 0, 0};
    TVxEncOutput tOut{vConv.data(), uint32_t(vConv.size()), 0};
    const int nRet = VideoUnitEncoderProcess(m_hJpeg, &tEncIn, &tOut);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kSnapLog, "VideoUnitEncoderProcess failed,vxcodec errorno:%d!", nRet);
        return 26;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kSnapLog, "encode jpeg,filename:%s", szPath);
    // Writes the length the encoder reported, not the buffer's size, which is usually far larger.
    const int nWrite = SnapWriteFile(szPath, vConv.data(), tOut.u32Len);
    if (nWrite == 13) {
        RdxPrintLog(RDX_LOG_ERROR, kSnapLog, "encode jpeg,open filename:%s failed", szPath);
    }
    return nWrite;
}
