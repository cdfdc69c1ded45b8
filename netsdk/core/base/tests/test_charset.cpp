// Character-set wrappers: results as base-library codes, and nothing printed.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "appbase.h"

namespace {
const char kUtf8Zhong[] = "\xE4\xB8\xAD\xE6\x96\x87";  // two ideographs
const char kGbkZhong[] = "\xD6\xD0\xCE\xC4";          // the same two in GBK
}  // namespace

TEST(AppCharset, ToUnicodeFromBothCharsets)
{
    testing::internal::CaptureStdout();
    struct Case {
        bool bGbk;
        const char *szSrc;
        std::vector<uint16_t> awExpected;
    } at[] = {
        {false, kUtf8Zhong, {0x4E2D, 0x6587}},
        {true, kGbkZhong, {0x4E2D, 0x6587}},
        {true, "\xA1\xA1" "a", {0x3000, 'a'}},
        {false, "\xE3\x80\x80", {0x3000}},
        {false, "", {}},
    };
    for (const Case &c : at) {
        SCOPED_TRACE(c.szSrc);
        uint16_t aw[8] = {};
        uint32_t dwLen = sizeof(aw);
        uint32_t dwRet =
            c.bGbk ? AppConvertGbktoUnicode(c.szSrc, aw, &dwLen) : AppConvertUtf8toUnicode(c.szSrc, aw, &dwLen);
        ASSERT_EQ(dwRet, 0u);
        EXPECT_EQ(dwLen, 2 * c.awExpected.size());
        EXPECT_EQ(std::vector<uint16_t>(aw, aw + dwLen / 2), c.awExpected);
    }
    // A destination full before the source ends.
    uint16_t aw[1];
    uint32_t dwLen = sizeof(aw);
    EXPECT_EQ(AppConvertUtf8toUnicode(kUtf8Zhong, aw, &dwLen), 107u);
    dwLen = 0;
    EXPECT_EQ(AppConvertGbktoUnicode(kGbkZhong, aw, &dwLen), 103u);
    dwLen = 2;
    EXPECT_EQ(AppConvertGbktoUnicode(nullptr, aw, &dwLen), 103u);
    EXPECT_EQ(AppConvertUtf8toUnicode("a", aw, nullptr), 103u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(AppCharset, FromUnicodeToBothCharsets)
{
    testing::internal::CaptureStdout();
    const uint16_t awZhong[] = {0x4E2D, 0x6587};
    char ach[16];
    EXPECT_EQ(AppConvertUnicodetoUtf8(awZhong, sizeof(awZhong), ach, sizeof(ach)), 0u);
    EXPECT_STREQ(ach, kUtf8Zhong);
    EXPECT_EQ(AppConvertUnicodetoGbk(awZhong, sizeof(awZhong), ach, sizeof(ach)), 0u);
    EXPECT_STREQ(ach, kGbkZhong);

    // The terminator needs its byte: 4 bytes of GBK need 5.
    EXPECT_EQ(AppConvertUnicodetoGbk(awZhong, sizeof(awZhong), ach, 4), 107u);
    EXPECT_EQ(AppConvertUnicodetoGbk(awZhong, sizeof(awZhong), ach, 5), 0u);
    // The euro sign has no GBK code; the text before it stays, terminated.
    const uint16_t awEuro[] = {'a', 0x20AC, 'b'};
    EXPECT_EQ(AppConvertUnicodetoGbk(awEuro, sizeof(awEuro), ach, sizeof(ach)), 107u);
    EXPECT_STREQ(ach, "a");
    EXPECT_EQ(AppConvertUnicodetoUtf8(awEuro, sizeof(awEuro), ach, sizeof(ach)), 0u);
    EXPECT_STREQ(ach, "a\xE2\x82\xAC" "b");
    // A zero unit before the given length ends the text early.
    const uint16_t awShort[] = {'x', 0, 'y'};
    EXPECT_EQ(AppConvertUnicodetoUtf8(awShort, sizeof(awShort), ach, sizeof(ach)), 101u);
    EXPECT_STREQ(ach, "x");
    EXPECT_EQ(AppConvertUnicodetoUtf8(nullptr, 2, ach, sizeof(ach)), 103u);
    EXPECT_EQ(AppConvertUnicodetoGbk(awZhong, 2, nullptr, 4), 103u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
