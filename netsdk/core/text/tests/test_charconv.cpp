// Character-set conversion: edge cases, failure texts, and every GBK code against glibc's iconv.
#include <gtest/gtest.h>
#include <iconv.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/text/charconv.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Decodes strSrc and returns the units. The call reports bytes, so its result is halved; an error
// or an empty result both give an empty vector, and pnRet tells them apart. The buffer has two
// units more than twice the source bytes, so it is never null or full, even for an empty source.
// The 0xAAAA filler shows up in a comparison if the call claims more units than it wrote.
std::vector<u16> ToUnits(const TCharsetDesc *ptDesc, const std::string &strSrc, s32 *pnRet = nullptr)
{
    std::vector<u16> aw(2 * strSrc.size() + 2, 0xAAAA);
    u32 dwConverted = 0;
    s32 nRet = CharconvUtilsConvertToUnicode(ptDesc, reinterpret_cast<const u8 *>(strSrc.data()),
                                             static_cast<u32>(strSrc.size()), aw.data(),
                                             static_cast<u32>(aw.size() * 2), &dwConverted);
    if (pnRet != nullptr) {
        *pnRet = nRet;
    }
    aw.resize(nRet > 0 ? static_cast<size_t>(nRet) / 2 : 0);
    return aw;
}

// strSrc is built from a literal and ends at its first 0 byte, so sources with a 0 inside are
// tested in ArgumentsAndLeftovers instead.
struct TToUnicodeCase {
    const char *pszName;
    const TCharsetDesc *ptDesc;
    std::string strSrc;
    std::vector<u16> awExpect;
};

TEST(CharConvToUnicode, EdgeCases)
{
    // Literals such as "\x80" "A" are split because a hex escape takes every hex digit that
    // follows it. A lead byte without a valid follower gives '?' and decoding resumes at the next
    // byte, so E4 B8 becomes '?' and then the stray B8, which yields its low six bits, 0x38. A
    // sequence whose value exceeds 16 bits becomes the single unit 0xFEFF.
    const TToUnicodeCase atCase[] = {
        {"gbk ideographic space", &g_tCharsetGbk, "\xA1\xA1", {0x3000}},
        {"utf8 ideographic space", &g_tCharsetUtf8, "\xE3\x80\x80", {0x3000}},
        {"gbk undefined pair", &g_tCharsetGbk, "\xFE\xFE", {0x3000}},
        {"gbk lone 0x80", &g_tCharsetGbk, "\x80" "A", {'?', 'A'}},
        {"gbk lone 0xFF", &g_tCharsetGbk, "\xFF" "A", {'?', 'A'}},
        {"gbk lead then 0x7F", &g_tCharsetGbk, "\x81\x7F", {'?', 0x7F}},
        {"gbk lead then 0x30", &g_tCharsetGbk, "\xB0\x30", {'?', '0'}},
        {"gbk lead at the end", &g_tCharsetGbk, "a\xB0", {'a', '?'}},
        {"gbk ascii and hanzi", &g_tCharsetGbk, "a\xD6\xD0", {'a', 0x4E2D}},
        {"utf8 cut short", &g_tCharsetUtf8, "\xE4\xB8", {'?', 0x38}},
        {"utf8 stray continuations", &g_tCharsetUtf8, "\x80\xBF", {0x00, 0x3F}},
        {"utf8 four bytes", &g_tCharsetUtf8, "\xF0\x9F\x98\x80" "x", {0xFEFF, 'x'}},
        {"utf8 two bytes", &g_tCharsetUtf8, "\xC3\xA9", {0xE9}},
        {"utf8 bad follower", &g_tCharsetUtf8, "\xC3" "A", {'?', 'A'}},
        {"utf8 lead 0xFF", &g_tCharsetUtf8, "\xFF\xBF\xBF\xBF\xBF\xBF\xBF\xBF", {0xFEFF}},
        {"ascii high byte", &g_tCharsetAscii, "\xC3" "b", {'?', 'b'}},
    };
    for (const auto &t : atCase) {
        s32 nRet = 0;
        EXPECT_EQ(ToUnits(t.ptDesc, t.strSrc, &nRet), t.awExpect) << t.pszName;
        // The result counts bytes: two units must return 4.
        EXPECT_EQ(nRet, static_cast<s32>(t.awExpect.size() * 2)) << t.pszName;
    }
}

TEST(CharConvToUnicode, ArgumentsAndLeftovers)
{
    u16 aw[4] = {};
    // Starts at 99 so that the empty-source call below is seen to write 0 rather than leave it
    // alone.
    u32 dwConverted = 99;
    const u8 abyText[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(CharconvUtilsConvertToUnicode(&g_tCharsetUtf8, nullptr, 1, aw, 8, nullptr), -1);
    EXPECT_EQ(CharconvUtilsConvertToUnicode(&g_tCharsetUtf8, abyText, 1, nullptr, 8, nullptr), -1);
    EXPECT_EQ(CharconvUtilsConvertToUnicode(&g_tCharsetUtf8, abyText, 1, aw, 0, nullptr), -1);
    EXPECT_EQ(CharconvUtilsConvertToUnicode(&g_tCharsetUtf8, abyText, 0, aw, 8, &dwConverted), 0);
    EXPECT_EQ(dwConverted, 0u);
    // A 0 byte before the given length.
    EXPECT_EQ(CharconvUtilsConvertToUnicode(&g_tCharsetUtf8, abyText, 4, aw, 8, &dwConverted), -4);
    // The count is in source bytes, so it is also the offset where decoding stopped: 'a' and 'b'
    // were taken, the 0 was not.
    EXPECT_EQ(dwConverted, 2u);
    // Destination full: two units fit, the third byte is left over.
    EXPECT_EQ(CharconvUtilsConvertToUnicode(&g_tCharsetUtf8, abyText, 2, aw, 4, &dwConverted), 4);
    // Same 4-byte destination as the exact fit above; one more source byte turns success into -4,
    // with the two units that fit still counted.
    const u8 abyLong[] = {'x', 'y', 'z'};
    EXPECT_EQ(CharconvUtilsConvertToUnicode(&g_tCharsetUtf8, abyLong, 3, aw, 4, &dwConverted), -4);
    EXPECT_EQ(dwConverted, 2u);
    // A one-byte destination holds no unit and is not overrun.
    u16 awGuard[2] = {0x5555, 0x5555};
    EXPECT_EQ(CharconvUtilsConvertToUnicode(&g_tCharsetUtf8, abyLong, 3, awGuard, 1, &dwConverted), -4);
    EXPECT_EQ(awGuard[0], 0x5555);
}

TEST(CharConvFromUnicode, ResultsAndTerminator)
{
    char ach[8];
    u32 dwConverted = 0;
    // Source sizes are given in bytes, so one unit is passed as 2. The result leaves out the
    // terminator: A1 A1 returns 2 but needs 3 bytes of room.
    const u16 awSpace[] = {0x3000};
    EXPECT_EQ(CharconvUtilsConvertFromUnicode(&g_tCharsetGbk, awSpace, 2, reinterpret_cast<u8 *>(ach), 3,
                                              &dwConverted), 2);
    EXPECT_STREQ(ach, "\xA1\xA1");
    // One byte too small: the terminator needs its byte.
    memset(ach, 'Z', sizeof(ach));
    EXPECT_EQ(CharconvUtilsConvertFromUnicode(&g_tCharsetGbk, awSpace, 2, reinterpret_cast<u8 *>(ach), 2,
                                              &dwConverted), -3);
    EXPECT_EQ(dwConverted, 0u);
    // The 'Z' filler proves that the terminator was written even though no character fitted.
    EXPECT_EQ(ach[0], '\0');
    // Unencodable in the middle: text before it, terminated, offset of the failing unit.
    const u16 awEuro[] = {'a', 0x20AC, 'b'};
    EXPECT_EQ(CharconvUtilsConvertFromUnicode(&g_tCharsetGbk, awEuro, 6, reinterpret_cast<u8 *>(ach), 8,
                                              &dwConverted), -2);
    EXPECT_STREQ(ach, "a");
    EXPECT_EQ(dwConverted, 2u);
    // The lengths add up to 1 + 2 + 3 + 3 = 9. The lone surrogate U+D800 is not refused: it goes
    // out as the three bytes ED A0 80.
    const u16 awUtf8[] = {0x41, 0xE9, 0x4E2D, 0xD800};
    char achUtf8[16];
    EXPECT_EQ(CharconvUtilsConvertFromUnicode(&g_tCharsetUtf8, awUtf8, 8, reinterpret_cast<u8 *>(achUtf8), 16,
                                              &dwConverted), 9);
    EXPECT_STREQ(achUtf8, "A\xC3\xA9\xE4\xB8\xAD\xED\xA0\x80");
    EXPECT_EQ(CharconvUtilsConvertFromUnicode(&g_tCharsetUtf8, nullptr, 2, reinterpret_cast<u8 *>(ach), 8,
                                              nullptr), -1);
    EXPECT_EQ(CharconvUtilsConvertFromUnicode(&g_tCharsetUtf8, awUtf8, 2, reinterpret_cast<u8 *>(ach), 0,
                                              nullptr), -1);
}

// The string operations' results and their one line of standard output.
struct TStrCase {
    const char *pszName;
    // Takes no arguments, so that calls with different operations, buffers and sizes fit in one
    // table.
    int (*pfnRun)();
    int nExpect;
    // All that the call prints, compared exactly; empty when it must print nothing.
    const char *pszOutput;
};

// Shared by the functions below, each call overwriting the last text; the test reads it to see
// what a failed conversion left.
char g_achOut[64];

int GbkEuro()
{
    const u16 aw[] = {'x', 0x20AC};
    return CharConvConvertUnicodetoGbk(aw, 4, g_achOut, sizeof(g_achOut));
}
// U+00A3 lies below the first value of the GBK lookup, while the euro sign lies between its limits
// without having a code; both must end in -2.
int GbkPound()
{
    const u16 aw[] = {0x00A3};
    return CharConvConvertUnicodetoGbk(aw, 2, g_achOut, sizeof(g_achOut));
}
// The code takes two bytes and the terminator a third, so a size of 2 is one short.
int GbkTooSmall()
{
    const u16 aw[] = {0x4E2D};
    return CharConvConvertUnicodetoGbk(aw, 2, g_achOut, 2);
}
// A 0 unit ends the conversion without an error code, so only the count betrays it: 2 of the 6
// source bytes were converted.
int GbkZeroUnitInside()
{
    const u16 aw[] = {'a', 0, 'b'};
    return CharConvConvertUnicodetoGbk(aw, 6, g_achOut, sizeof(g_achOut));
}
// For GBK the -1 is not printed as an error; the failure appears as a length mismatch. With an
// empty source the lengths agree, so the next function expects 0 and no output. The UTF-8
// operation does print its -1.
int GbkMissingBuffer()
{
    const u16 aw[] = {'a'};
    return CharConvConvertUnicodetoGbk(aw, 2, nullptr, 0);
}
int GbkMissingBufferEmpty()
{
    const u16 aw[] = {'a'};
    return CharConvConvertUnicodetoGbk(aw, 0, nullptr, 0);
}
int Utf8MissingBuffer()
{
    const u16 aw[] = {'a'};
    return CharConvConvertUnicodetoUtf8(aw, 2, nullptr, 0);
}
int Utf8ZeroUnitInside()
{
    const u16 aw[] = {'a', 0, 'b'};
    return CharConvConvertUnicodetoUtf8(aw, 6, g_achOut, sizeof(g_achOut));
}
// dwSize goes in as the capacity in bytes: 4 bytes hold two units, and "abc" needs three.
int Utf8ToUnicodeTooSmall()
{
    u16 aw[2];
    u32 dwSize = sizeof(aw);
    return CharConvConvertUtf8toUnicode("abc", aw, &dwSize);
}
int GbkToUnicodeNoDestination()
{
    u32 dwSize = 8;
    return CharConvConvertGbktoUnicode("abc", nullptr, &dwSize);
}

TEST(CharConvStrings, FailureTexts)
{
    const TStrCase atCase[] = {
        {"euro to gbk", GbkEuro, 1,
         "[CHARCONV]CharConvConvertUnicodetoGbk:CharconvUtilsConvertFromUnicode err!-2\n"},
        {"pound to gbk", GbkPound, 1,
         "[CHARCONV]CharConvConvertUnicodetoGbk:CharconvUtilsConvertFromUnicode err!-2\n"},
        {"gbk one byte short", GbkTooSmall, 1,
         "[CHARCONV]CharConvConvertUnicodetoGbk:CharconvUtilsConvertFromUnicode err!-3\n"},
        {"gbk 0 unit inside", GbkZeroUnitInside, 1,
         "[CHARCONV]CharConvConvertUnicodetoGbk:CharconvUtilsConvertFromUnicode szUtf8 ;len != dwSrcConverted\n"},
        {"gbk -1 goes to the length test", GbkMissingBuffer, 1,
         "[CHARCONV]CharConvConvertUnicodetoGbk:CharconvUtilsConvertFromUnicode szUtf8 ;len != dwSrcConverted\n"},
        {"gbk -1 with empty source", GbkMissingBufferEmpty, 0, ""},
        {"utf8 -1", Utf8MissingBuffer, 1,
         "[CHARCONV]CharConvConvertUnicodetoUtf8:CharconvUtilsConvertFromUnicode err!-1\n"},
        {"utf8 0 unit inside", Utf8ZeroUnitInside, 1,
         "[CHARCONV]CharConvConvertUnicodetoUtf8:CharconvUtilsConvertFromUnicode szUtf8 ;len != dwSrcConverted\n"},
        {"utf8 to unicode full", Utf8ToUnicodeTooSmall, 1,
         "[CHARCONV]CharConvConvertUtf8toUnicode:CharconvUtilsConvertToUnicode err!-4\n"},
        {"gbk to unicode no destination", GbkToUnicodeNoDestination, 1,
         "[CHARCONV]CharConvConvertGbktoUnicode:CharconvUtilsConvertToUnicode err!-1\n"},
    };
    for (const auto &t : atCase) {
        // Nothing is checked until the capture is taken back, since a failure message printed in
        // between would land in the captured text.
        CaptureStdout();
        const int nRet = t.pfnRun();
        EXPECT_EQ(GetCapturedStdout(), t.pszOutput) << t.pszName;
        EXPECT_EQ(nRet, t.nExpect) << t.pszName;
    }
    // The euro case leaves the text before the failing unit.
    GbkEuro();
    // Later cases in the table overwrite g_achOut, which is why the euro call was repeated just
    // before this check.
    EXPECT_STREQ(g_achOut, "x");
}

TEST(CharConvStrings, RoundTripAndEmpty)
{
    u16 aw[32];
    u32 dwSize = sizeof(aw);
    EXPECT_EQ(CharConvConvertUtf8toUnicode("", aw, &dwSize), 0);
    EXPECT_EQ(dwSize, 0u);

    const char *pszGbk = "ab\xD6\xD0\xCE\xC4";  // "ab" + two hanzi
    // dwSize is both capacity and result. The empty conversion left 0 in it, so it must be set
    // again before each call that decodes.
    dwSize = sizeof(aw);
    ASSERT_EQ(CharConvConvertGbktoUnicode(pszGbk, aw, &dwSize), 0);
    // Two letters and two hanzi make four units, 8 bytes; this value is then the source size for
    // the next step.
    EXPECT_EQ(dwSize, 8u);
    char achUtf8[32];
    ASSERT_EQ(CharConvConvertUnicodetoUtf8(aw, dwSize, achUtf8, sizeof(achUtf8)), 0);
    EXPECT_STREQ(achUtf8, "ab\xE4\xB8\xAD\xE6\x96\x87");
    dwSize = sizeof(aw);
    ASSERT_EQ(CharConvConvertUtf8toUnicode(achUtf8, aw, &dwSize), 0);
    char achGbk[32];
    ASSERT_EQ(CharConvConvertUnicodetoGbk(aw, dwSize, achGbk, sizeof(achGbk)), 0);
    EXPECT_STREQ(achGbk, pszGbk);
}

// Every two-byte code decodes as iconv -f CP936 does (U+3000 where iconv has none),
// and every defined code comes back from its Unicode value.
TEST(CharConvGbkTable, MatchesIconvBothWays)
{
    // Naming the byte order keeps iconv from putting a byte order mark before the output, which
    // would break the test for exactly two bytes below.
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int nDefined = 0;
    int nMismatch = 0;
    // 126 first bytes times 190 second bytes (0x40 to 0xFE without 0x7F) cover all 23940 entries
    // of the decode table.
    for (int nFirst = 0x81; nFirst <= 0xFE; nFirst++) {
        for (int nSecond = 0x40; nSecond <= 0xFE; nSecond++) {
            if (nSecond == 0x7F) {
                continue;
            }
            char achIn[2] = {static_cast<char>(nFirst), static_cast<char>(nSecond)};
            char achOut[8];
            char *pIn = achIn;
            char *pOut = achOut;
            size_t nIn = 2;
            size_t nOut = sizeof(achOut);
            // Returns the descriptor to its initial state, so that a pair iconv rejected cannot
            // affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const size_t nRet = iconv(cd, &pIn, &nIn, &pOut, &nOut);
            u16 wExpect = 0x3000;
            bool bDefined = false;
            // A pair counts as defined only if iconv took both bytes and produced exactly one
            // 16-bit unit.
            if (nRet != static_cast<size_t>(-1) && nIn == 0 && sizeof(achOut) - nOut == 2) {
                // The low byte comes first: 2D 4E gives 0x4E2D. The casts to u8 stop a signed char
                // from filling the high bits.
                wExpect = static_cast<u16>(static_cast<u8>(achOut[0]) | (static_cast<u8>(achOut[1]) << 8));
                bDefined = true;
                nDefined++;
            }
            const std::vector<u16> aw = ToUnits(&g_tCharsetGbk, std::string(achIn, 2));
            if (aw.size() != 1 || aw[0] != wExpect) {
                // Only the first five mismatches are described, but all are counted for the final
                // check.
                if (nMismatch++ < 5) {
                    ADD_FAILURE() << std::hex << "decode " << nFirst << " " << nSecond;
                }
                continue;
            }
            // Undefined pairs are not encoded back: they decode to U+3000, whose own code is A1
            // A1, so they could not return to themselves.
            if (bDefined) {
                u8 aby[4];
                u32 dwConverted = 0;
                const s32 n = CharconvUtilsConvertFromUnicode(&g_tCharsetGbk, &wExpect, 2, aby, sizeof(aby),
                                                              &dwConverted);
                if (n != 2 || aby[0] != nFirst || aby[1] != nSecond) {
                    if (nMismatch++ < 5) {
                        ADD_FAILURE() << std::hex << "encode U+" << wExpect;
                    }
                }
            }
        }
    }
    iconv_close(cd);
    EXPECT_EQ(nMismatch, 0);
    // Guards against a run in which iconv rejects pairs it should know, since such pairs would
    // silently skip the encode check; the number equals GBK_DEFINED_COUNT.
    EXPECT_EQ(nDefined, 21791);
}

TEST(CharConvGbkTable, OutsideTheLookupRange)
{
    u8 aby[4];
    // Below U+00A4 and above U+FFE5 only ASCII gets through.
    const u16 awCases[] = {0x00A2, 0xFFE6, 0xFFFF};
    for (u16 w : awCases) {
        EXPECT_EQ(CharconvUtilsConvertFromUnicode(&g_tCharsetGbk, &w, 2, aby, sizeof(aby), nullptr), -2) << w;
    }
    // The last value inside the range, next to the refused 0xFFE6, pins the upper limit exactly.
    const u16 wYen = 0xFFE5;
    EXPECT_EQ(CharconvUtilsConvertFromUnicode(&g_tCharsetGbk, &wYen, 2, aby, sizeof(aby), nullptr), 2);
}

}  // namespace
