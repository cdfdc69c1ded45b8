// Raw pictures of the caller's memory written as BMP or JPEG files, each call
// with a file writer of its own.
#include <libyuv/convert.h>
#include <string.h>

#include <new>
#include <vector>

#include "core/api/rdxengine.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "video/snap/snapfile.h"
#include "vxencframe.h"

namespace {
const char *const kConvLog = RDX_LOG_MODULE;
// At this limit a frame takes 16384 * 16384 * 3 / 2 = 402653184 bytes, which still fits the int
// that carries the size.
const int kConvMaxSide = 16384;
// A picture type accepted only here: planes in the order Y, V, U. Convert reorders them, so the
// file writer never sees this value.
const int kConvYv12 = 100;

// The picture must hold a whole 4:2:0 frame of even sides.
bool ConvArgsOk(const char *szCall, const unsigned char *pbyData, int nSize, int nW, int nH, const char *szFile)
{
    // The size must not be negative, because the cast to 64 bits would turn it into a huge number
    // that passes the last test. A 1920 * 1080 picture needs at least 3110400 bytes; a larger
    // buffer is accepted.
    const bool bOk = szFile != nullptr && pbyData != nullptr && nSize >= 0 && nW > 0 && nH > 0 &&
                     nW <= kConvMaxSide && nH <= kConvMaxSide && nW % 2 == 0 && nH % 2 == 0 &&
                     uint64_t(nSize) >= uint64_t(nW) * uint64_t(nH) * 3 / 2;
    if (!bOk) {
        RdxPrintLog(RDX_LOG_ERROR, kConvLog, "%s param error: %p %d %d*%d %s", szCall,
                    static_cast<const void *>(pbyData), nSize, nW, nH, szFile != nullptr ? szFile : "(null)");
    }
    return bOk;
}

// Brings the picture into a layout the writer is given, I420 or, for BMP, also NV12, and returns 1
// on success and 0 on any failure. The caller's picture is only read.
int Convert(const char *szCall, bool bJpeg, const unsigned char *pbyData, int nSize, int nW, int nH, int nType,
            const char *szFile)
{
    RdxPrintLog(RDX_LOG_INFO, kConvLog, " enter %s %s; %d*%d, type: %d", szCall, szFile ? szFile : "", nW, nH,
                nType);
    if (!ConvArgsOk(szCall, pbyData, nSize, nW, nH, szFile)) {
        return 0;
    }
    if (nType != VX_PIX_I420 && nType != VX_PIX_NV12 && nType != kConvYv12) {
        return 0;
    }
    // For a 4 * 2 picture uY is 8 and uQ is 2, so the whole frame takes 12 bytes.
    const size_t uY = size_t(nW) * size_t(nH);
    const size_t uQ = uY / 4;
    std::vector<uint8_t> vWork;
    std::vector<uint8_t> vI420;
    try {
        // The room is claimed inside the try block, so running out of memory here ends in a log
        // line and 0 instead of an exception reaching the caller.
        vWork.reserve(uY * 4);
        // In the other cases vI420 stays empty and the writer gets the caller's memory without a
        // copy.
        if (nType == kConvYv12 || (bJpeg && nType == VX_PIX_NV12)) {
            vI420.resize(uY * 3 / 2);
        }
    } catch (const std::bad_alloc &) {
        RdxPrintLog(RDX_LOG_ERROR, kConvLog, "%s malloc %zu fail", szCall, uY * 4);
        return 0;
    }
    TSnapPicture tPic{pbyData, nW, nH, nType};
    if (nType == kConvYv12) {
        memcpy(vI420.data(), pbyData, uY);
        // The second chroma plane of the source moves to the first place and the other way round.
        // In the 4 * 2 picture bytes 10 and 11 go to 8 and 9, and bytes 8 and 9 go to 10 and 11.
        memcpy(vI420.data() + uY, pbyData + uY + uQ, uQ);
        memcpy(vI420.data() + uY + uQ, pbyData + uY, uQ);
        tPic = TSnapPicture{vI420.data(), nW, nH, VX_PIX_I420};
    } else if (!vI420.empty()) {
        // Only NV12 for a JPEG gets here. Its chroma rows hold U and V in turn and are nW bytes
        // wide, while each separate plane has rows of nW / 2.
        libyuv::NV12ToI420(pbyData, nW, pbyData + uY, nW, vI420.data(), nW, vI420.data() + uY, nW / 2,
                           vI420.data() + uY + uQ, nW / 2, nW, nH);
        tPic = TSnapPicture{vI420.data(), nW, nH, VX_PIX_I420};
    }
    CSnapFile tWriter;
    const int nRet = bJpeg ? tWriter.EncodeJPEG(vWork, tPic, 1, szFile)
                           : tWriter.EncodeBMP(szFile, vWork, tPic, RDX_SNAP_BMP32);
    if (nRet != 0) {
        RdxPrintLog(RDX_LOG_ERROR, kConvLog, "%s failed %d\n", szCall, nRet);
        return 0;
    }
    RdxPrintLog(RDX_LOG_INFO, kConvLog, " quit %s", szCall);
    return 1;
}
} // namespace

// NV12 is passed to the BMP writer as it is, whereas the JPEG call converts it to I420 first.
int PLAYVX_ConvertToBmpFile(const unsigned char *pbyData, int nSize, int nWidth, int nHeight, int nType,
                            const char *szFileName)
{
    return Convert("PLAYVX_ConvertToBmpFile", false, pbyData, nSize, nWidth, nHeight, nType, szFileName);
}

int PLAYVX_ConvertToJpegFile(const unsigned char *pbyData, int nSize, int nWidth, int nHeight, int nType,
                             const char *szFileName)
{
    return Convert("PLAYVX_ConvertToJpegFile", true, pbyData, nSize, nWidth, nHeight, nType, szFileName);
}
