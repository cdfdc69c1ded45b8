// BMP rows are bottom-up and padded to four bytes; JPEGs come from the codec
// library's encoder, kept open while size and kind stay the same.
#include "video/snap/snapfile.h"

#include <libyuv/convert_argb.h>
#include <stdio.h>
#include <string.h>

#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "vxcodec.h"
#include "vxencframe.h"

namespace {
const char kSnapLog[] = "SnapFile";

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
    return fclose(pf) == 0 && bOk ? 0 : 35;
}

int SnapQuality(int nKind)
{
    static const int kanQuality[] = {100, 70, 50, 30, 10};
    return kanQuality[nKind - 1];
}
} // namespace

CSnapFile::~CSnapFile() { CloseJpeg(); }

void CSnapFile::CloseJpeg()
{
    if (m_hJpeg != nullptr) {
        VideoUnitEncoderClose(m_hJpeg);
        m_hJpeg = nullptr;
    }
}

int CSnapFile::EncodeBMP(const char *szPath, std::vector<uint8_t> &vConv, const TSnapPicture &tPic, int nKind)
{
    const int nW = tPic.nWidth;
    const int nH = tPic.nHeight;
    if (tPic.pbyData == nullptr || nW <= 0 || nH <= 0) {
        return 40;
    }
    const bool b24 = nKind == RDX_SNAP_BMP24 && tPic.nFormat == VX_PIX_I420;
    const size_t uStride = b24 ? (size_t(nW) * 3 + 3) & ~size_t(3) : size_t(nW) * 4;
    const size_t uImage = uStride * size_t(nH);
    vConv.assign(54 + uImage, 0);
    uint8_t *p = vConv.data();
    p[0] = 'B';
    p[1] = 'M';
    SnapPutLe(p + 2, uint32_t(54 + uImage), 4);
    SnapPutLe(p + 10, 54, 4);
    SnapPutLe(p + 14, 40, 4);
    SnapPutLe(p + 18, uint32_t(nW), 4);
    SnapPutLe(p + 22, uint32_t(nH), 4);
    SnapPutLe(p + 26, 1, 2);
    SnapPutLe(p + 28, b24 ? 24 : 32, 2);
    SnapPutLe(p + 34, uint32_t(uImage), 4);
    const uint8_t *pbyY = tPic.pbyData;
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

int CSnapFile::EncodeJPEG(std::vector<uint8_t> &vConv, const TSnapPicture &tPic, int nKind, const char *szPath)
{
    const int nW = tPic.nWidth;
    const int nH = tPic.nHeight;
    if (tPic.pbyData == nullptr || nW <= 0 || nH <= 0) {
        return 40;
    }
    if (nKind < 1 || nKind > 5) {
        return 0;
    }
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
        m_nJpegWidth = nW;
        m_nJpegHeight = nH;
        m_nJpegKind = nKind;
    }
    // Twice the picture's pixels holds any JPEG of it at these qualities.
    const size_t uCap = size_t(nW) * size_t(nH) * 2 + 4096;
    if (vConv.size() < uCap) {
        vConv.resize(uCap);
    }
    TVxEncInput tIn{const_cast<uint8_t *>(tPic.pbyData), 0, 0};
    TVxEncOutput tOut{vConv.data(), uint32_t(vConv.size()), 0};
    const int nRet = VideoUnitEncoderProcess(m_hJpeg, &tIn, &tOut);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kSnapLog, "VideoUnitEncoderProcess failed,vxcodec errorno:%d!", nRet);
        return 26;
    }
    RdxPrintLog(RDX_LOG_DEBUG, kSnapLog, "encode jpeg,filename:%s", szPath);
    const int nWrite = SnapWriteFile(szPath, vConv.data(), tOut.u32Len);
    if (nWrite == 13) {
        RdxPrintLog(RDX_LOG_ERROR, kSnapLog, "encode jpeg,open filename:%s failed", szPath);
    }
    return nWrite;
}
