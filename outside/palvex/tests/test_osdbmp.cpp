// The overlay picture as callers hand it over: the one BMP form taken, its
// rows put top first, and every other form refused without a read beyond
// the buffer (the sanitizer build sees each case on a buffer of its exact size).
#include <string.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "osdbmp.h"
#include "palvex.h"

using namespace palvex;

namespace {

void Put32(std::vector<uint8_t> *pv, size_t nAt, int64_t ll)
{
    for (int i = 0; i < 4; ++i) {
        (*pv)[nAt + i] = static_cast<uint8_t>(static_cast<uint64_t>(ll) >> (8 * i));
    }
}

// A 32-bit BMP as the client writes it: rows bottom first, pixel (x, y) = {x, y, 7, 200}.
std::vector<uint8_t> Bmp(int nW, int nH)
{
    std::vector<uint8_t> v(54 + static_cast<size_t>(nW) * nH * 4, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(&v, 2, static_cast<int64_t>(v.size()));
    Put32(&v, 10, 54);
    Put32(&v, 14, 40);
    Put32(&v, 18, nW);
    Put32(&v, 22, nH);
    v[26] = 1;
    v[28] = 32;
    for (int y = 0; y < nH; ++y) {
        for (int x = 0; x < nW; ++x) {
            uint8_t *p = &v[54 + (static_cast<size_t>(nH - 1 - y) * nW + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
            p[3] = 200;
        }
    }
    return v;
}

int Parse(const std::vector<uint8_t> &v, size_t nLen, TOsdPicture *pt)
{
    // a copy of exactly nLen bytes, so that a read past it is seen
    std::unique_ptr<uint8_t[]> p(new uint8_t[nLen > 0 ? nLen : 1]);
    memcpy(p.get(), v.data(), nLen < v.size() ? nLen : v.size());
    return ParseOsdBmp(p.get(), static_cast<int>(nLen), pt);
}

TEST(PalvexOsdBmp, TheClientsFormIsTakenRowsTopFirst)
{
    const std::vector<uint8_t> v = Bmp(5, 3);
    TOsdPicture t;
    ASSERT_EQ(DEC_OK, Parse(v, v.size(), &t));
    ASSERT_EQ(5, t.nWidth);
    ASSERT_EQ(3, t.nHeight);
    ASSERT_EQ(60u, t.vBgra.size());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const uint8_t *p = &t.vBgra[(static_cast<size_t>(y) * 5 + x) * 4];
            EXPECT_EQ(x, p[0]);
            EXPECT_EQ(y, p[1]);
            EXPECT_EQ(200, p[3]);
        }
    }
    // a negative height keeps the rows top first as they are
    std::vector<uint8_t> vTop = Bmp(5, 3);
    Put32(&vTop, 22, -3);
    TOsdPicture tTop;
    ASSERT_EQ(DEC_OK, Parse(vTop, vTop.size(), &tTop));
    EXPECT_EQ(3, tTop.nHeight);
    EXPECT_EQ(2, tTop.vBgra[1]);  // the file's first row is the bottom one
}

TEST(PalvexOsdBmp, OtherFormsAndShortBuffersAreRefused)
{
    const struct {
        const char *pszName;
        size_t nAt;  // field changed (0: none)
        int64_t llValue;
        int nLenChange;  // bytes taken off the buffer
    } atCase[] = {
        {"short buffer", 0, 0, 1},
        {"only the file header", 0, 0, 60 + 54 - 14},
        {"no header at all", 0, 0, 60 + 54 - 10},
        {"24 bits", 28, 24, 0},
        {"bit fields", 30, 3, 0},
        {"a larger header", 14, 124, 0},
        {"negative width", 18, -5, 0},
        {"zero width", 18, 0, 0},
        {"zero height", 22, 0, 0},
        {"sizes beyond the buffer", 18, 6, 0},
        {"a huge picture", 18, 100000, 0},
        {"pixels beyond the buffer", 10, 58, 0},
        {"pixels inside the header", 10, 20, 0},
        {"the lowest height", 22, INT32_MIN, 0},
    };
    for (const auto &c : atCase) {
        std::vector<uint8_t> v = Bmp(5, 3);
        if (c.nAt != 0) {
            if (c.nAt == 28) {
                v[28] = static_cast<uint8_t>(c.llValue);
            } else {
                Put32(&v, c.nAt, c.llValue);
            }
        }
        TOsdPicture t;
        EXPECT_EQ(DEC_ERR_INVALID_PARAM, Parse(v, v.size() - static_cast<size_t>(c.nLenChange), &t)) << c.pszName;
    }
    std::vector<uint8_t> v = Bmp(5, 3);
    v[1] = 'A';
    TOsdPicture t;
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, Parse(v, v.size(), &t));
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, ParseOsdBmp(nullptr, 100, &t));
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, Parse(Bmp(5, 3), 0, &t));
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, ParseOsdBmp(Bmp(5, 3).data(), -1, &t));
}

}  // namespace
