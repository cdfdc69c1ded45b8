// The image library: bitmap conversion (orientation, alpha at both
// resolutions, refused bitmaps) and blending into both layouts, clipped at
// the picture's edges.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "vximg.h"

namespace {

// Builds small bitmaps in memory, converts them and blends the resulting planes into a grey
// picture, comparing the bytes with values worked out separately in the tests. MakeBmp writes a
// valid file from a colour function, and Convert runs one conversion unit from open to close and
// passes back its error. The blending test uses a conversion's planes and transparency byte as its
// logo, so it depends on both kinds of unit. The bitmap refusal test spoils one property of a
// valid file per case.
void PutLe32(std::vector<uint8_t> &v, size_t nAt, uint32_t u)
{
    for (int i = 0; i < 4; ++i) {
        v[nAt + size_t(i)] = uint8_t(u >> (8 * i));
    }
}

// The members stand in the byte order of a 32-bit BMP pixel, because MakeBmp copies the struct
// into the file as it is.
struct TBgra {
    uint8_t b, g, r, a;
};

// A 32-bit BMP behind two spare bytes; fnPixel gives the colour of row y
// (0 = top) and column x.
template <typename F>
std::vector<uint8_t> MakeBmp(int nW, int nH, bool bBottomUp, F fnPixel)
{
    // Two spare bytes, 54 of headers and four per pixel: 200 for 9 x 4. Rows of 32-bit pixels need
    // no padding, and the zero fill leaves the compression field at 0.
    std::vector<uint8_t> v(2 + 54 + size_t(nW) * size_t(nH) * 4, 0);
    uint8_t *p = v.data() + 2;
    p[0] = 'B';
    p[1] = 'M';
    PutLe32(v, 2 + 2, uint32_t(v.size() - 2));
    PutLe32(v, 2 + 10, 54);
    PutLe32(v, 2 + 14, 40);
    PutLe32(v, 2 + 18, uint32_t(nW));
    // The sign of the height tells the orientation: positive has the bottom row first in the file,
    // negative the top row.
    PutLe32(v, 2 + 22, uint32_t(bBottomUp ? nH : -nH));
    p[26] = 1;
    p[28] = 32;
    for (int y = 0; y < nH; ++y) {
        const int nRow = bBottomUp ? nH - 1 - y : y;
        for (int x = 0; x < nW; ++x) {
            const TBgra t = fnPixel(x, y);
            memcpy(p + 54 + (size_t(nRow) * size_t(nW) + size_t(x)) * 4, &t, 4);
        }
    }
    return v;
}

// Owns the planes. A blending unit is given pointers into these vectors, so the logo must outlive
// that unit's last process call.
struct TLogo {
    std::vector<uint8_t> yuv, alpha, beta;
    TVxImgBmpOutput tOut{};
};

int Convert(const std::vector<uint8_t> &vBmp, int nKind, int nLayout, uint8_t byTrans, TLogo &tLogo,
            uint32_t u32Len = 0)
{
    TVxImgBmpParam tParam{};
    tParam.l32YuvType = nLayout;
    tParam.u8Transparency = byTrans;
    void *h = nullptr;
    // The kind travels as the pointer's value, not as an address to read from.
    int nRet = ImageUnitOpen(&h, &tParam, nullptr, reinterpret_cast<void *>(intptr_t(nKind)));
    if (nRet != 0) {
        return nRet;
    }
    // The file length is a generous size for each plane, as a pixel takes four bytes there. A 4 x
    // 4 bitmap gives 118, so 177 bytes for YUV where 24 are needed.
    const size_t uLen = vBmp.size() - 2;
    tLogo.yuv.assign(uLen * 3 / 2, 0);
    tLogo.alpha.assign(uLen, 0);
    tLogo.beta.assign(uLen, 0);
    TVxImgBmpInput tIn{vBmp.data(), u32Len ? u32Len : uint32_t(uLen), tLogo.yuv.data(), tLogo.alpha.data(),
                       tLogo.beta.data()};
    nRet = ImageUnitProcess(h, &tIn, &tLogo.tOut);
    // Runs after a failed conversion too, so the refusal cases do not leak their unit.
    EXPECT_EQ(0, ImageUnitClose(h));
    return nRet;
}

TEST(VxImgConvert, TopRowComesFirstInEitherOrientationWithAlphaAtBothResolutions)
{
    for (bool bBottomUp : {true, false}) {
        SCOPED_TRACE(bBottomUp ? "bottom-up" : "top-down");
        // Top half white and opaque, bottom half black at alpha 64; the odd
        // last column is dropped.
        auto vBmp = MakeBmp(9, 4, bBottomUp, [](int, int y) {
            return y < 2 ? TBgra{255, 255, 255, 255} : TBgra{0, 0, 0, 64};
        });
        TLogo t;
        ASSERT_EQ(0, Convert(vBmp, VX_IMG_BMP_TO_YUV, VX_IMG_I420, 0, t));
        EXPECT_EQ(8, t.tOut.l32Width);
        EXPECT_EQ(4, t.tOut.l32Height);
        // The plain kind reports 255 although Convert was given 0, as it ignores the open record's
        // byte.
        EXPECT_EQ(255, t.tOut.u8Transparency);
        // White is 235 and black 16 in limited-range luma; the tolerance of 1 allows for rounding.
        EXPECT_NEAR(235, t.yuv[0], 1);
        EXPECT_NEAR(16, t.yuv[3 * 8], 1);
        EXPECT_NEAR(128, t.yuv[32], 1); // U of the top
        EXPECT_EQ(255, t.alpha[0]);
        EXPECT_EQ(64, t.alpha[3 * 8 + 7]);
        EXPECT_EQ(255, t.beta[0]);
        // The chroma alpha is 4 x 2, so index 4 begins its second row, which averages only pixels
        // of alpha 64.
        EXPECT_EQ(64, t.beta[4]);
    }
}

TEST(VxImgConvert, TransparencyKindHandsOnItsByte)
{
    auto vBmp = MakeBmp(2, 2, true, [](int, int) { return TBgra{10, 20, 30, 255}; });
    TLogo t;
    ASSERT_EQ(0, Convert(vBmp, VX_IMG_BMP_TO_YUV_TRANS, VX_IMG_NV12, 77, t));
    EXPECT_EQ(77, t.tOut.u8Transparency);
}

TEST(VxImgConvert, RefusesWhatIsNotAWholeUncompressed32BitBitmap)
{
    auto fnGrey = [](int, int) { return TBgra{128, 128, 128, 255}; };
    struct TCase {
        const char *pszName;
        size_t nAt;   // byte of the BMP file to patch (0: none)
        uint32_t u32; // its new little-endian value
        // This count decides whether anything is patched: the first case writes one byte at offset
        // 0, while a count of 0 leaves the file alone.
        int nBytes;
        int nShort; // bytes taken off the stated length
    } aCases[] = {
        {"not BM", 0, 'X', 1, 0},
        {"24 bits", 28, 24, 2, 0},
        {"compressed", 30, 1, 4, 0},
        {"small info header", 14, 12, 4, 0},
        {"one byte short", 0, 0, 0, 1},
        {"pixels past the end", 10, 60, 4, 0},
        {"too wide", 18, VX_IMG_MAX_WIDTH + 1, 4, 0},
        {"one column", 18, 1, 4, 0},
        {"zero height", 22, 0, 4, 0},
        {"huge width times height", 22, 0x7fffffff, 4, 0},
    };
    // The valid file needs 54 + 64 = 118 bytes. One byte short states 117, and a pixel offset of
    // 60 would end at 124. One column fits the file but rounds down to an even width of 0.
    for (const TCase &c : aCases) {
        SCOPED_TRACE(c.pszName);
        auto vBmp = MakeBmp(4, 4, true, fnGrey);
        for (int i = 0; i < c.nBytes; ++i) {
            vBmp[2 + c.nAt + size_t(i)] = uint8_t(c.u32 >> (8 * i));
        }
        TLogo t;
        EXPECT_EQ(int(VX_IMG_ERR_BITMAP),
                  Convert(vBmp, VX_IMG_BMP_TO_YUV, VX_IMG_I420, 0, t, uint32_t(vBmp.size() - 2 - size_t(c.nShort))));
    }
}

TEST(VxImgOpen, RefusesUnknownKindsLayoutsAndNullRecords)
{
    TVxImgBmpParam tParam{};
    tParam.l32YuvType = VX_IMG_I420;
    void *h = nullptr;
    EXPECT_EQ(int(VX_IMG_ERR_ARGUMENT), ImageUnitOpen(&h, &tParam, nullptr, reinterpret_cast<void *>(9)));
    EXPECT_EQ(int(VX_IMG_ERR_ARGUMENT), ImageUnitOpen(&h, nullptr, nullptr, reinterpret_cast<void *>(7)));
    tParam.l32YuvType = 32;
    EXPECT_EQ(int(VX_IMG_ERR_ARGUMENT), ImageUnitOpen(&h, &tParam, nullptr, reinterpret_cast<void *>(7)));
    // Kind, layout and picture size are valid here, so the null planes are what the open has to
    // refuse.
    TVxImgLogoParam tLogo{}; // no buffers
    tLogo.l32YuvType = VX_IMG_I420;
    tLogo.l32PicWidth = tLogo.l32PicHeight = 16;
    EXPECT_EQ(int(VX_IMG_ERR_ARGUMENT), ImageUnitOpen(&h, &tLogo, nullptr, reinterpret_cast<void *>(8)));
    // None of the failed opens may have written the handle.
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(int(VX_IMG_ERR_ARGUMENT), ImageUnitProcess(nullptr, nullptr, nullptr));
    EXPECT_EQ(int(VX_IMG_ERR_ARGUMENT), ImageUnitClose(nullptr));
}

// A 16 x 12 grey picture; an 8 x 4 white logo at alpha 128 blended at (top,
// left). Checks every byte of the picture: inside the logo the mix, outside
// the grey untouched.
TEST(VxImgBlend, MixesWithAlphaTimesTransparencyOnlyWhereTheLogoLies)
{
    // The positions at 10, 12 and -2, -4 hang over opposite corners, each leaving two rows and
    // four columns of the logo visible.
    struct TCase {
        int nLayout, nKind;
        uint8_t byTrans;
        int nTop, nLeft;
    } aCases[] = {
        {VX_IMG_I420, VX_IMG_BLEND, 0, 2, 4},          {VX_IMG_I420, VX_IMG_BLEND_TRANS, 128, 2, 4},
        {VX_IMG_NV12, VX_IMG_BLEND, 0, 4, 2},          {VX_IMG_NV12, VX_IMG_BLEND_TRANS, 255, 0, 0},
        {VX_IMG_I420, VX_IMG_BLEND, 0, 10, 12},        {VX_IMG_NV12, VX_IMG_BLEND, 0, -2, -4},
        {VX_IMG_I420, VX_IMG_BLEND_TRANS, 0, 0, 0},
    };
    const int nPw = 16, nPh = 12;
    for (const TCase &c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nLayout << " kind " << c.nKind << " at " << c.nTop << "," << c.nLeft);
        auto vBmp = MakeBmp(8, 4, true, [](int, int) { return TBgra{255, 255, 255, 128}; });
        TLogo tLogo;
        ASSERT_EQ(0, Convert(vBmp, c.nKind == VX_IMG_BLEND ? VX_IMG_BMP_TO_YUV : VX_IMG_BMP_TO_YUV_TRANS, c.nLayout,
                             c.byTrans, tLogo));
        TVxImgLogoParam tParam{};
        tParam.pu8Yuv = tLogo.yuv.data();
        tParam.pu8Alpha = tLogo.alpha.data();
        tParam.pu8Beta = tLogo.beta.data();
        // Taken from the conversion's output and not from the case, so the test covers the
        // handing-on of the byte.
        tParam.u8Transparency = tLogo.tOut.u8Transparency;
        tParam.l32LogoWidth = tLogo.tOut.l32Width;
        tParam.l32LogoHeight = tLogo.tOut.l32Height;
        tParam.l32YuvType = tParam.l32YuvType2 = c.nLayout;
        tParam.l32Top = c.nTop;
        tParam.l32Left = c.nLeft;
        tParam.l32PicWidth = tParam.l32PicWidth2 = nPw;
        tParam.l32PicHeight = tParam.l32PicHeight2 = nPh;
        void *h = nullptr;
        ASSERT_EQ(0, ImageUnitOpen(&h, &tParam, nullptr, reinterpret_cast<void *>(intptr_t(c.nKind))));
        // Exactly the picture's size, so that a write past it shows under ASan.
        std::vector<uint8_t> vPic(size_t(nPw * nPh * 3 / 2), 100);
        // Luma takes 192 bytes and each chroma plane 48, so V starts at 240 of 288. The 42012
        // layout does not use that pointer.
        TVxImgPlanes tPlanes{vPic.data(), vPic.data() + nPw * nPh, vPic.data() + nPw * nPh * 5 / 4};
        ASSERT_EQ(0, ImageUnitProcess(h, &tPlanes, nullptr));
        EXPECT_EQ(0, ImageUnitClose(h));
        const unsigned nFactor = c.nKind == VX_IMG_BLEND ? 255 : c.byTrans;
        // Alpha 128 with factor 128 gives about 0.252, so white luma 235 over 100 should come out
        // near 134; with factor 255 it is about 168.
        const double dA = 128.0 * nFactor / 255 / 255;
        for (int y = 0; y < nPh; ++y) {
            for (int x = 0; x < nPw; ++x) {
                const bool bIn = x >= c.nLeft && x < c.nLeft + 8 && y >= c.nTop && y < c.nTop + 4;
                const double dWant = bIn ? 235 * dA + 100 * (1 - dA) : 100;
                ASSERT_NEAR(dWant, vPic[size_t(y * nPw + x)], 1.01) << x << "," << y;
            }
        }
        // White carries no colour: the chroma moves towards 128 inside only.
        for (size_t i = size_t(nPw * nPh); i < vPic.size(); ++i) {
            // Turns a byte offset into a chroma position. Offset 21 in 42012 is column 2 of row 1;
            // offset 61 in 420 lies in V, at column 5 of row 1.
            const int nCx = c.nLayout == VX_IMG_NV12 ? int(i - size_t(nPw * nPh)) % nPw / 2
                                                      : int(i - size_t(nPw * nPh)) % (nPw * nPh / 4) % (nPw / 2);
            const int nCy = c.nLayout == VX_IMG_NV12 ? int(i - size_t(nPw * nPh)) / nPw
                                                      : int(i - size_t(nPw * nPh)) % (nPw * nPh / 4) / (nPw / 2);
            // The offsets in the table are even, so halving them is exact for the negative ones as
            // well.
            const bool bIn = nCx >= c.nLeft / 2 && nCx < c.nLeft / 2 + 4 && nCy >= c.nTop / 2 && nCy < c.nTop / 2 + 2;
            ASSERT_NEAR(bIn ? 128 * dA + 100 * (1 - dA) : 100, vPic[i], 1.01) << i;
        }
    }
}

} // namespace
