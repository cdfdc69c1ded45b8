// The snapshot keeps its buffers and the writer's JPEG handle between calls.
#include "video/encode/vesnapfile.h"

#include <stdlib.h>

#include "rdxlog.h"
#include "video/encode/vxenclog.h"

// Turns a raw picture into a BMP or JPEG file. Snap checks the arguments, has EncodeScale bring
// the picture to I420 at the target size where needed, and passes the result to the writer. The
// scaled picture sits in a malloc buffer that later calls reuse and the destructor frees, so one
// object serves one call at a time; the caller has to see to that.
CVESnapFile::~CVESnapFile() { free(m_pScaled); }

// Describes the source by a row stride in bytes and three plane pointers, then has the converter
// change layout and size in one call. The returned buffer belongs to this object and holds its
// picture only until the next call or the destructor.
uint8_t *CVESnapFile::EncodeScale(int nType, const uint8_t *pbySrc, int nWidth, int nHeight, int nDstWidth,
                                  int nDstHeight)
{
    m_nError = 0;
    int nStride = nWidth;
    switch (nType) {
    case VX_PIX_RGB24:
        nStride = nWidth * 3;
        break;
    case VX_PIX_RGB32:
        nStride = nWidth * 4;
        break;
    case VX_PIX_YUY2:
        // Two bytes a pixel: a stride of one would read every row twice over.
        nStride = nWidth * 2;
        break;
    // A luma row takes one byte a pixel, so the stride set before the switch already fits.
    case VX_PIX_NV12:
    case VX_PIX_I420:
        break;
    default:
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "<%s> type: %d; width: %d; height: %d", "CVESnapFile::EncodeScale",
                    nType, nWidth, nHeight);
        m_nError = 47;
        return nullptr;
    }
    const size_t uNeed = size_t(nDstWidth) * size_t(nDstHeight) * 3 / 2;
    if (m_pScaled == nullptr || m_uScaledSize < uNeed) {
        free(m_pScaled);
        // Zeroed before the malloc so that a failure leaves a null pointer with size 0 and the
        // next call allocates again. The buffer only grows: 720x576 needs 622,080 bytes, 1920x1080
        // needs 3,110,400, and going back to the smaller size keeps the larger block.
        m_uScaledSize = 0;
        m_pScaled = static_cast<uint8_t *>(malloc(uNeed));
        if (m_pScaled == nullptr) {
            m_nError = 6;
            return nullptr;
        }
        m_uScaledSize = uNeed;
    }
    uint8_t *pby = const_cast<uint8_t *>(pbySrc);
    const size_t uLuma = size_t(nWidth) * size_t(nHeight);
    // These are I420 offsets: at 720x576 the second plane starts at 414,720 and the third at
    // 518,400. For NV12 the second pointer falls on the start of the interleaved chroma.
    const TVEncPlanes tSrc = {{pby, pby + uLuma, pby + uLuma + uLuma / 4}};
    const size_t uDstLuma = size_t(nDstWidth) * size_t(nDstHeight);
    const TVEncPlanes tDst = {{m_pScaled, m_pScaled + uDstLuma, m_pScaled + uDstLuma + uDstLuma / 4}};
    const int n = m_tConv.VideoTypeConvert(nStride, nHeight, nType, tSrc, nWidth, VX_PIX_I420, tDst, nDstWidth,
                                           nDstWidth, nDstHeight);
    if (n != 0) {
        m_nError = n;
        return nullptr;
    }
    return m_pScaled;
}

namespace {
// Bytes the caller's picture must hold.
size_t SourceBytes(uint32_t nType, int nWidth, int nHeight)
{
    const size_t u = size_t(nWidth) * size_t(nHeight);
    switch (nType) {
    case VX_PIX_RGB24: return u * 3;
    case VX_PIX_RGB32: return u * 4;
    case VX_PIX_YUY2: return u * 2;
    // Reached by NV12 and I420 alone, because Snap turns unknown layouts away first. A 4x2 picture
    // needs 12 bytes.
    default: return u * 3 / 2;
    }
}
}  // namespace

int CVESnapFile::Snap(const TVEncFrame *ptFrame, int nWidth, int nHeight, int nKind, const char *szPath)
{
    if (ptFrame == nullptr) {
        return 36;
    }
    const TVEncFrame &f = *ptFrame;
    RdxPrintLog(RDX_LOG_INFO, kVEncLog, "<%s>[%d]file: %s; width*height:%d*%d->%d*%d", "VXVE_EncodeJpeg", __LINE__,
                szPath != nullptr ? szPath : "", f.l32Width, f.l32Height, nWidth, nHeight);
    // Odd sizes have no whole chroma rows.
    if (szPath == nullptr || nWidth <= 0 || nHeight <= 0 || f.l32Width <= 0 || f.l32Height <= 0 ||
        ((nWidth | nHeight | f.l32Width | f.l32Height) & 1) != 0 || f.pbyData == nullptr) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "<%s>[%d] error param file: %s; width*height:%d*%d->%d*%d",
                    "VXVE_EncodeJpeg", __LINE__, szPath != nullptr ? szPath : "", f.l32Width, f.l32Height, nWidth,
                    nHeight);
        return 1;
    }
    const uint32_t nType = f.u32PixelType;
    const bool bKnown = nType == VX_PIX_RGB24 || nType == VX_PIX_RGB32 || nType == VX_PIX_YUY2 ||
                        nType == VX_PIX_NV12 || nType == VX_PIX_I420;
    // The layout test must come first, as SourceBytes would size an unknown layout like NV12. The
    // length test keeps the conversion from reading past the caller's data.
    if (!bKnown || f.u32Len < SourceBytes(nType, f.l32Width, f.l32Height)) {
        RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "<%s> type: %d; width: %d; height: %d; len: %d", "VXVE_EncodeJpeg",
                    int(nType), f.l32Width, f.l32Height, int(f.u32Len));
        return 1;
    }
    const uint8_t *pbyPic = f.pbyData;
    // A picture that is already I420 at the target size goes to the writer straight from the
    // caller's buffer, without a copy.
    if (nType != VX_PIX_I420 || f.l32Width != nWidth || f.l32Height != nHeight) {
        pbyPic = EncodeScale(int(nType), f.pbyData, f.l32Width, f.l32Height, nWidth, nHeight);
        if (pbyPic == nullptr) {
            RdxPrintLog(RDX_LOG_ERROR, kVEncLog, "<%s>[%d] EncodeScale fail: %d", "VXVE_EncodeJpeg", __LINE__,
                        m_nError);
            return m_nError;
        }
    }
    const TSnapPicture tPic = {pbyPic, nWidth, nHeight, VX_PIX_I420};
    if (nKind == RDX_SNAP_BMP32 || nKind == RDX_SNAP_BMP24) {
        const int n = m_tWriter.EncodeBMP(szPath, m_vConv, tPic, nKind);
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "Snap BMP ret %d\n", n);
        return n;
    }
    if (nKind >= 1 && nKind <= 5) {
        const int n = m_tWriter.EncodeJPEG(m_vConv, tPic, nKind, szPath);
        RdxPrintLog(RDX_LOG_INFO, kVEncLog, "Snap JPEG ret %d\n", n);
        return n;
    }
    return 0;
}
