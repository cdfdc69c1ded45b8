// The picture conversion into the encoders' layouts, through libyuv. A
// different size goes through I420 at the source's own size and a
// nearest-pixel scale.
#include <libyuv.h>

#include "rdxfreq.h"
#include "rdxlog.h"
#include "video/encode/vxbaseenc.h"
#include "video/encode/vxenclog.h"

namespace {
// Turns a captured or decoded picture into the NV12 or I420 planes an encoder takes.
// VideoTypeConvert is the entry: it rejects unknown layouts, uses one or two direct libyuv calls
// when the sizes match, and otherwise stages the picture as I420 in the member scratch buffer,
// scales it and packs it. The small helpers describe I420 planes and do the single conversion
// steps. Because the scratch buffer is shared by calls on one object, two conversions on it must
// not overlap. Zero means success; other results are the encoder's own codes or libyuv's.
struct TI420 {
    uint8_t *pbyY;
    uint8_t *pbyU;
    uint8_t *pbyV;
    int nStride; /* luma; chroma takes half */
};

// Lays Y, U and V out back to back. For 1280x720 U starts at byte 921600 and V at 1152000, with
// strides 1280 and 640, so width and height must be even.
TI420 I420At(uint8_t *pby, int nWidth, int nHeight)
{
    const size_t uLuma = size_t(nWidth) * size_t(nHeight);
    return {pby, pby + uLuma, pby + uLuma + uLuma / 4, nWidth};
}

// Matches the layout of I420At: 1280x720 needs 1382400 bytes, exactly where its V plane ends.
size_t I420Size(int nWidth, int nHeight) { return size_t(nWidth) * size_t(nHeight) * 3 / 2; }

// Guards ToI420, whose default branch would take an unknown number for three-plane I420 and read
// planes that are not there.
bool IsSource(int n) { return n == 101 || n == 102 || n == 108 || n == 111 || n == 112; }

// Any source layout to I420 at the same size; RGB pictures are bottom-up.
int ToI420(int nType, const TVEncPlanes &s, int nStride, int nWidth, int nHeight, const TI420 &d)
{
    const int hs = d.nStride / 2;
    switch (nType) {
    case 101:
        // The negative height makes libyuv read the rows from the last to the first, which turns
        // the bottom-up picture upright.
        return libyuv::RGB24ToI420(s.apby[0], nStride, d.pbyY, d.nStride, d.pbyU, hs, d.pbyV, hs, nWidth, -nHeight);
    case 102:
        return libyuv::ARGBToI420(s.apby[0], nStride, d.pbyY, d.nStride, d.pbyU, hs, d.pbyV, hs, nWidth, -nHeight);
    case 108:
        return libyuv::YUY2ToI420(s.apby[0], nStride, d.pbyY, d.nStride, d.pbyU, hs, d.pbyV, hs, nWidth, nHeight);
    case 111:
        return libyuv::NV12ToI420(s.apby[0], nStride, s.apby[1], nStride, d.pbyY, d.nStride, d.pbyU, hs, d.pbyV, hs,
                                  nWidth, nHeight);
    default:
        // With equal sizes on both sides the scale is a plain copy of three planes that may differ
        // in stride.
        return libyuv::I420Scale(s.apby[0], nStride, s.apby[1], nStride / 2, s.apby[2], nStride / 2, nWidth, nHeight,
                                 d.pbyY, d.nStride, d.pbyU, hs, d.pbyV, hs, nWidth, nHeight, libyuv::kFilterNone);
    }
}

int I420ToNv12(const TI420 &s, int nWidth, int nHeight, const TVEncPlanes &d, int nStride)
{
    return libyuv::I420ToNV12(s.pbyY, s.nStride, s.pbyU, s.nStride / 2, s.pbyV, s.nStride / 2, d.apby[0], nStride,
                              d.apby[1], nStride, nWidth, nHeight);
}
}  // namespace

int CVxBaseEnc::VideoTypeConvert(int nSrcStride, int nSrcHeight, int nSrcType, const TVEncPlanes &tSrc,
                                 int nSrcWidth, int nDstType, const TVEncPlanes &tDst, int nDstStride, int nDstWidth,
                                 int nDstHeight)
{
    CMfxDecFrequency tTimer("CVxBaseEnc::VideoTypeConvert", Port(), __LINE__, 4, 20, 0);
    if (nDstType != 111 && nDstType != 112) {
        RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s> not support type:%d to %d", Port(), "VideoTypeConvert",
                    nSrcType, nDstType);
        return VX_ENC_UNSUPPORTED;
    }
    if (!IsSource(nSrcType)) {
        RdxPrintLog(RDX_LOG_WARN, kVEncLog, "[%d]<%s> not support type:%d to %d; widxhig: %d * %d to %d * %d",
                    Port(), "VideoTypeConvert", nSrcType, nDstType, nSrcWidth, nSrcHeight, nDstWidth, nDstHeight);
        return VX_ENC_UNSUPPORTED;
    }
    const bool bSame = nSrcWidth == nDstWidth && nSrcHeight == nDstHeight;
    // Used just for an I420 target; for NV12 the third plane may be null.
    const TI420 tDstI420 = {tDst.apby[0], tDst.apby[1], tDst.apby[2], nDstStride};
    if (bSame) {
        if (nDstType == 112) {
            return ToI420(nSrcType, tSrc, nSrcStride, nSrcWidth, nSrcHeight, tDstI420);
        }
        switch (nSrcType) {
        case 101: {
            // RGB24 has no direct path to NV12: through 32-bit pixels.
            const int nArgbStride = nSrcWidth * 4;
            // Four bytes a pixel: 1920x1080 asks for 8294400 bytes of scratch.
            int n = VideoBufMalloc(size_t(nArgbStride) * size_t(nSrcHeight));
            if (n != 0) {
                return n;
            }
            // The flip happens in this first step, so ARGBToNV12 below gets a positive height;
            // negating both would turn the picture over again.
            n = libyuv::RGB24ToARGB(tSrc.apby[0], nSrcStride, m_pYuvConvertBuf, nArgbStride, nSrcWidth, -nSrcHeight);
            tTimer.GetInsertInter(0);
            return n != 0 ? n
                          : libyuv::ARGBToNV12(m_pYuvConvertBuf, nArgbStride, tDst.apby[0], nDstStride, tDst.apby[1],
                                               nDstStride, nSrcWidth, nSrcHeight);
        }
        case 102:
            return libyuv::ARGBToNV12(tSrc.apby[0], nSrcStride, tDst.apby[0], nDstStride, tDst.apby[1], nDstStride,
                                      nSrcWidth, -nSrcHeight);
        case 111:
            // Plane copies go row by row, since source and target strides may differ. The
            // interleaved chroma has full-width rows but half as many of them.
            libyuv::CopyPlane(tSrc.apby[0], nSrcStride, tDst.apby[0], nDstStride, nSrcWidth, nSrcHeight);
            libyuv::CopyPlane(tSrc.apby[1], nSrcStride, tDst.apby[1], nDstStride, nSrcWidth, nSrcHeight / 2);
            return 0;
        case 112: {
            const TI420 tSrcI420 = {tSrc.apby[0], tSrc.apby[1], tSrc.apby[2], nSrcStride};
            return I420ToNv12(tSrcI420, nSrcWidth, nSrcHeight, tDst, nDstStride);
        }
        default:
            break;  // YUY2: through I420 below
        }
    }
    // Through I420 at the source size (A), scaled into the target or into B
    // when the target is NV12.
    const size_t uA = nSrcType == 112 ? 0 : I420Size(nSrcWidth, nSrcHeight);
    // A and B share one request. YUY2 at 1920x1080 into NV12 at 1280x720 takes 3110400 bytes for A
    // and 1382400 for B, 4492800 together.
    const size_t uB = nDstType == 111 ? I420Size(nDstWidth, nDstHeight) : 0;
    // I420 scaled into I420 stages nothing, so both sizes are zero and one byte is requested
    // instead of none.
    int n = VideoBufMalloc(uA + uB > 0 ? uA + uB : 1);
    if (n != 0) {
        return n;
    }
    // An I420 source serves as A where it lies, without a copy.
    TI420 tA = {tSrc.apby[0], tSrc.apby[1], tSrc.apby[2], nSrcStride};
    if (nSrcType != 112) {
        tA = I420At(m_pYuvConvertBuf, nSrcWidth, nSrcHeight);
        n = ToI420(nSrcType, tSrc, nSrcStride, nSrcWidth, nSrcHeight, tA);
        tTimer.GetInsertInter(0);
        if (n != 0) {
            return n;
        }
    }
    // With equal sizes just YUY2 to NV12 gets this far, and A is packed directly.
    TI420 tScaled = tA;
    if (!bSame) {
        tScaled = nDstType == 112 ? tDstI420 : I420At(m_pYuvConvertBuf + uA, nDstWidth, nDstHeight);
        n = libyuv::I420Scale(tA.pbyY, tA.nStride, tA.pbyU, tA.nStride / 2, tA.pbyV, tA.nStride / 2, nSrcWidth,
                              nSrcHeight, tScaled.pbyY, tScaled.nStride, tScaled.pbyU, tScaled.nStride / 2,
                              tScaled.pbyV, tScaled.nStride / 2, nDstWidth, nDstHeight, libyuv::kFilterNone);
        tTimer.GetInsertInter(0);
        // An I420 target was scaled straight into the caller's planes, so nothing is left to pack.
        if (n != 0 || nDstType == 112) {
            return n;
        }
    }
    return I420ToNv12(tScaled, nDstWidth, nDstHeight, tDst, nDstStride);
}
