// The image library: 32-bit bitmaps turned into YUV planes with alpha, and
// blended into 420 or 42012 pictures.
#include "vximg.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>
#include <stdint.h>
#include <string.h>

#include <new>

// Turns 32-bit bitmaps into 4:2:0 planes with alpha at luma and chroma resolution, and mixes such
// planes into pictures. A handle holds the unit's kind and a copy of its open record, and the
// process call picks conversion or blending by that kind. The planes a conversion fills are meant
// to become the logo of a blending unit, which keeps only pointers to them, so they must stay
// alive while it is in use. Processing does not change the unit itself.
#define VX_API extern "C" __attribute__((visibility("default")))

namespace {

// Only the record that belongs to nKind is filled; the other stays zero.
struct TVxImgUnit {
    int nKind;
    TVxImgBmpParam tBmp;
    TVxImgLogoParam tLogo;
};

// Assembles the value byte by byte, so neither the address's alignment nor the machine's byte
// order matters.
uint32_t ReadLe32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadLe16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

bool IsLayout(int32_t n) { return n == VX_IMG_I420 || n == VX_IMG_NV12; }

int ConvertBmp(const TVxImgUnit &tUnit, const TVxImgBmpInput *ptIn, TVxImgBmpOutput *ptOut)
{
    if (ptIn == nullptr || ptOut == nullptr || ptIn->pu8Bmp == nullptr || ptIn->pu8Yuv == nullptr ||
        ptIn->pu8Alpha == nullptr || ptIn->pu8Beta == nullptr) {
        return int(VX_IMG_ERR_ARGUMENT);
    }
    const uint8_t *pbyFile = ptIn->pu8Bmp + 2;
    const uint64_t u64Len = ptIn->u32BmpLen;
    // The length is tested first because the header fields read here and below lie within the
    // first 54 bytes.
    if (u64Len < 54 || pbyFile[0] != 'B' || pbyFile[1] != 'M' || ReadLe32(pbyFile + 14) < 40) {
        return int(VX_IMG_ERR_BITMAP);
    }
    const uint32_t u32Off = ReadLe32(pbyFile + 10);
    const int32_t nWidth = int32_t(ReadLe32(pbyFile + 18));
    const int32_t nRawHeight = int32_t(ReadLe32(pbyFile + 22));
    const uint32_t u32Compression = ReadLe32(pbyFile + 30);
    // INT32_MIN is refused because its negation below would overflow.
    if (ReadLe16(pbyFile + 28) != 32 || (u32Compression != 0 && u32Compression != 3) || nWidth <= 0 ||
        nRawHeight == 0 || nRawHeight == INT32_MIN) {
        return int(VX_IMG_ERR_BITMAP);
    }
    const bool bBottomUp = nRawHeight > 0;
    const int32_t nHeight = bBottomUp ? nRawHeight : -nRawHeight;
    // The sum is taken in 64 bits so that it cannot wrap. A 4 x 4 bitmap at offset 54 needs 54 +
    // 64 = 118 bytes.
    if (nWidth > VX_IMG_MAX_WIDTH || nHeight > VX_IMG_MAX_HEIGHT || u32Off < 54 ||
        uint64_t(u32Off) + uint64_t(nWidth) * uint64_t(nHeight) * 4 > u64Len) {
        return int(VX_IMG_ERR_BITMAP);
    }
    // 4:2:0 planes need even sides: an odd last row or column is dropped.
    const int nLogoW = nWidth & ~1;
    const int nLogoH = nHeight & ~1;
    if (nLogoW == 0 || nLogoH == 0) {
        return int(VX_IMG_ERR_BITMAP);
    }
    // The stride comes from the full width, not the even one, so a dropped last column is stepped
    // over in each row.
    const int nStride = nWidth * 4;
    const uint8_t *pbySrc = pbyFile + u32Off;
    int nSrcStride = nStride;
    // Starting at the picture's top and walking back with a negative stride gives top-down planes.
    // With an odd height the dropped row is thus the picture's bottom one in both orientations.
    if (bBottomUp) {
        // The picture's top row is the last in the file.
        pbySrc += size_t(nHeight - 1) * size_t(nStride);
        nSrcStride = -nStride;
    }
    uint8_t *pbyY = ptIn->pu8Yuv;
    uint8_t *pbyChroma = pbyY + size_t(nLogoW) * size_t(nLogoH);
    int nRet;
    if (tUnit.tBmp.l32YuvType == VX_IMG_NV12) {
        // The interleaved plane holds half as many pairs as the logo has columns, at two bytes
        // each, so its stride is the full logo width.
        nRet = libyuv::ARGBToNV12(pbySrc, nSrcStride, pbyY, nLogoW, pbyChroma, nLogoW, nLogoW, nLogoH);
    } else {
        uint8_t *pbyV = pbyChroma + size_t(nLogoW / 2) * size_t(nLogoH / 2);
        nRet = libyuv::ARGBToI420(pbySrc, nSrcStride, pbyY, nLogoW, pbyChroma, nLogoW / 2, pbyV, nLogoW / 2,
                                  nLogoW, nLogoH);
    }
    if (nRet == 0) {
        nRet = libyuv::ARGBExtractAlpha(pbySrc, nSrcStride, ptIn->pu8Alpha, nLogoW, nLogoW, nLogoH);
    }
    if (nRet != 0) {
        return int(VX_IMG_ERR_CONVERT);
    }
    // The box filter averages each 2 x 2 block of alpha into the one value that its shared chroma
    // sample needs.
    libyuv::ScalePlane(ptIn->pu8Alpha, nLogoW, nLogoW, nLogoH, ptIn->pu8Beta, nLogoW / 2, nLogoW / 2, nLogoH / 2,
                       libyuv::kFilterBox);
    ptOut->l32Width = nLogoW;
    ptOut->l32Height = nLogoH;
    ptOut->u8Transparency = tUnit.nKind == VX_IMG_BMP_TO_YUV_TRANS ? tUnit.tBmp.u8Transparency : 255;
    return 0;
}

// A rounded weighted mean; nAlpha must not exceed 255, or the unsigned subtraction wraps. Alpha 0
// gives the picture's byte and 255 the logo's exactly; 235 over 100 at 128 gives 42907 / 255 =
// 168.
inline uint8_t Mix(uint8_t byLogo, uint8_t byPic, unsigned nAlpha)
{
    return uint8_t((byLogo * nAlpha + byPic * (255 - nAlpha) + 127) / 255);
}

// One plane of the logo over one plane of the picture. nStep is 2 for the
// interleaved chroma of 42012 (both bytes of a pair share one alpha).
void BlendPlane(const uint8_t *pbyLogo, int nLogoStride, const uint8_t *pbyAlpha, int nLogoW, int nLogoH,
                int nLeft, int nTop, uint8_t *pbyPic, int nPicStride, int nPicW, int nPicH, int nStep,
                unsigned nFactor)
{
    // Clips the logo to the picture. With a width of 8 in a picture of 16, left -4 covers columns
    // 0 to 3 and left 12 covers 12 to 15; a logo wholly outside leaves the range empty.
    const int nX0 = nLeft < 0 ? 0 : nLeft;
    const int nY0 = nTop < 0 ? 0 : nTop;
    // Compared in 64 bits, so a large offset cannot overflow; the plain int sum is formed only
    // when it is below the picture's width.
    const int nX1 = int64_t(nLeft) + nLogoW < nPicW ? nLeft + nLogoW : nPicW;
    const int nY1 = int64_t(nTop) + nLogoH < nPicH ? nTop + nLogoH : nPicH;
    for (int nY = nY0; nY < nY1; ++nY) {
        const size_t uLogoRow = size_t(nY - nTop);
        uint8_t *pbyRow = pbyPic + size_t(nY) * size_t(nPicStride);
        for (int nX = nX0; nX < nX1; ++nX) {
            // Position within the logo: at left -4 the first visible column is the logo's fifth,
            // index 4.
            const size_t uLx = size_t(nX - nLeft);
            // Scales the pixel's alpha by the overall factor, rounded: 128 with factor 128 gives
            // 16511 / 255 = 64.
            const unsigned nA = (pbyAlpha[uLogoRow * size_t(nLogoW) + uLx] * nFactor + 127) / 255;
            for (int nK = 0; nK < nStep; ++nK) {
                uint8_t &byDst = pbyRow[size_t(nX) * size_t(nStep) + size_t(nK)];
                byDst = Mix(pbyLogo[uLogoRow * size_t(nLogoStride) + uLx * size_t(nStep) + size_t(nK)], byDst, nA);
            }
        }
    }
}

int Blend(const TVxImgUnit &tUnit, const TVxImgPlanes *ptPlanes)
{
    const TVxImgLogoParam &t = tUnit.tLogo;
    if (ptPlanes == nullptr || ptPlanes->pu8Y == nullptr || ptPlanes->pu8U == nullptr ||
        (t.l32YuvType == VX_IMG_I420 && ptPlanes->pu8V == nullptr)) {
        return int(VX_IMG_ERR_ARGUMENT);
    }
    const int nLw = t.l32LogoWidth;
    const int nLh = t.l32LogoHeight;
    const int nPw = t.l32PicWidth;
    const int nPh = t.l32PicHeight;
    const unsigned nFactor = tUnit.nKind == VX_IMG_BLEND_TRANS ? t.u8Transparency : 255;
    BlendPlane(t.pu8Yuv, nLw, t.pu8Alpha, nLw, nLh, t.l32Left, t.l32Top, ptPlanes->pu8Y, nPw, nPw, nPh, 1,
               nFactor);
    const uint8_t *pbyLogoChroma = t.pu8Yuv + size_t(nLw) * size_t(nLh);
    // The shift rounds towards minus infinity, so a left of -3 becomes -2 where division would
    // give -1.
    const int nLeftC = t.l32Left >> 1;
    const int nTopC = t.l32Top >> 1;
    if (t.l32YuvType == VX_IMG_NV12) {
        // Width counts UV pairs while the stride counts bytes, hence half the picture width beside
        // the full one.
        BlendPlane(pbyLogoChroma, nLw, t.pu8Beta, nLw / 2, nLh / 2, nLeftC, nTopC, ptPlanes->pu8U, nPw, nPw / 2,
                   nPh / 2, 2, nFactor);
    } else {
        const uint8_t *pbyLogoV = pbyLogoChroma + size_t(nLw / 2) * size_t(nLh / 2);
        BlendPlane(pbyLogoChroma, nLw / 2, t.pu8Beta, nLw / 2, nLh / 2, nLeftC, nTopC, ptPlanes->pu8U, nPw / 2,
                   nPw / 2, nPh / 2, 1, nFactor);
        BlendPlane(pbyLogoV, nLw / 2, t.pu8Beta, nLw / 2, nLh / 2, nLeftC, nTopC, ptPlanes->pu8V, nPw / 2,
                   nPw / 2, nPh / 2, 1, nFactor);
    }
    return 0;
}

} // namespace

VX_API int ImageUnitOpen(void **ppHandle, void *pParam, void * /*pReserved*/, void *pKind)
{
    if (ppHandle == nullptr || pParam == nullptr) {
        return int(VX_IMG_ERR_ARGUMENT);
    }
    const int nKind = int(reinterpret_cast<intptr_t>(pKind));
    // The unit is filled and checked on the stack first, so a refused open allocates nothing and
    // leaves the caller's handle as it was.
    TVxImgUnit tUnit{};
    tUnit.nKind = nKind;
    if (nKind == VX_IMG_BMP_TO_YUV || nKind == VX_IMG_BMP_TO_YUV_TRANS) {
        memcpy(&tUnit.tBmp, pParam, sizeof(tUnit.tBmp));
        if (!IsLayout(tUnit.tBmp.l32YuvType)) {
            return int(VX_IMG_ERR_ARGUMENT);
        }
    } else if (nKind == VX_IMG_BLEND || nKind == VX_IMG_BLEND_TRANS) {
        memcpy(&tUnit.tLogo, pParam, sizeof(tUnit.tLogo));
        const TVxImgLogoParam &t = tUnit.tLogo;
        // A logo size of 0 is accepted and blends nothing, while the picture must have a positive
        // size.
        if (!IsLayout(t.l32YuvType) || t.pu8Yuv == nullptr || t.pu8Alpha == nullptr || t.pu8Beta == nullptr ||
            t.l32LogoWidth < 0 || t.l32LogoHeight < 0 || t.l32LogoWidth > VX_IMG_MAX_WIDTH ||
            t.l32LogoHeight > VX_IMG_MAX_HEIGHT || t.l32PicWidth <= 0 || t.l32PicHeight <= 0) {
            return int(VX_IMG_ERR_ARGUMENT);
        }
    } else {
        return int(VX_IMG_ERR_ARGUMENT);
    }
    // The non-throwing form keeps an exception from crossing the C interface.
    TVxImgUnit *ptUnit = new (std::nothrow) TVxImgUnit(tUnit);
    if (ptUnit == nullptr) {
        return int(VX_IMG_ERR_NO_MEMORY);
    }
    *ppHandle = ptUnit;
    return 0;
}

VX_API int ImageUnitProcess(void *hHandle, void *pIn, void *pOut)
{
    if (hHandle == nullptr) {
        return int(VX_IMG_ERR_ARGUMENT);
    }
    const TVxImgUnit &tUnit = *static_cast<TVxImgUnit *>(hHandle);
    // The kind also decides what pIn points to, so the caller must pass the record that matches
    // the open; blending ignores pOut.
    if (tUnit.nKind == VX_IMG_BMP_TO_YUV || tUnit.nKind == VX_IMG_BMP_TO_YUV_TRANS) {
        return ConvertBmp(tUnit, static_cast<const TVxImgBmpInput *>(pIn), static_cast<TVxImgBmpOutput *>(pOut));
    }
    return Blend(tUnit, static_cast<const TVxImgPlanes *>(pIn));
}

VX_API int ImageUnitClose(void *hHandle)
{
    if (hHandle == nullptr) {
        return int(VX_IMG_ERR_ARGUMENT);
    }
    // Frees the unit alone; the logo planes stay with the caller.
    delete static_cast<TVxImgUnit *>(hHandle);
    return 0;
}
