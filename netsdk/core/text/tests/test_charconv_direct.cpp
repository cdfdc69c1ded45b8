// The one-pass GBK/UTF-8 conversions against the two steps through 16-bit
// units: same bytes, same result and the same failure point, over every
// two-byte code, every 16-bit value and a large mixed text.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "core/settings/netsdkglobal.h"
#include "core/text/charconv.h"
#include "core/text/netsdkstr.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct TOutcome {
    s32 nRet;
    std::string strOut;  // the destination up to its terminator
    bool bWhole;         // the whole source reached the destination (results >= 0 only)
};

bool operator==(const TOutcome &a, const TOutcome &b)
{
    return a.nRet == b.nRet && a.strOut == b.strOut && (a.nRet < 0 || a.bWhole == b.bWhole);
}

std::string Hex(const std::string &s)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (unsigned char c : s) {
        strOut += kHex[c >> 4];
        strOut += kHex[c & 15];
        strOut += ' ';
    }
    return strOut;
}

std::ostream &operator<<(std::ostream &os, const TOutcome &t)
{
    return os << "ret " << t.nRet << " whole " << t.bWhole << " out [" << Hex(t.strOut) << "]";
}

// The two steps: the whole source into units, then the units into the destination.
TOutcome TwoSteps(const TCharsetDesc *ptFrom, const TCharsetDesc *ptTo, const std::string &strSrc, u32 dwDstSize)
{
    std::vector<u16> aw(strSrc.size() + 1);
    u32 dwDone = 0;
    const s32 nUnits = CharconvUtilsConvertToUnicode(ptFrom, reinterpret_cast<const u8 *>(strSrc.data()),
                                                     static_cast<u32>(strSrc.size()), aw.data(),
                                                     static_cast<u32>(aw.size() * 2), &dwDone);
    EXPECT_GE(nUnits, 0) << Hex(strSrc);
    std::vector<char> ach(dwDstSize + 1, '\x5A');
    const s32 nRet = CharconvUtilsConvertFromUnicode(ptTo, aw.data(), static_cast<u32>(nUnits),
                                                     reinterpret_cast<u8 *>(ach.data()), dwDstSize, &dwDone);
    return {nRet, std::string(ach.data()), dwDone == static_cast<u32>(nUnits)};
}

TOutcome DirectGbkToUtf8(const std::string &strSrc, u32 dwDstSize)
{
    std::vector<char> ach(dwDstSize + 1, '\x5A');
    const s32 nRet = CharconvUtilsGbkToUtf8(strSrc.c_str(), static_cast<u32>(strSrc.size()), ach.data(), dwDstSize);
    EXPECT_EQ(ach[dwDstSize], '\x5A') << "wrote past the destination";
    return {nRet, std::string(ach.data()), true};
}

TOutcome DirectUtf8ToGbk(const std::string &strSrc, u32 dwDstSize)
{
    std::vector<char> ach(dwDstSize + 1, '\x5A');
    BOOL bWhole = FALSE;
    const s32 nRet =
        CharconvUtilsUtf8ToGbk(strSrc.c_str(), static_cast<u32>(strSrc.size()), ach.data(), dwDstSize, &bWhole);
    EXPECT_EQ(ach[dwDstSize], '\x5A') << "wrote past the destination";
    return {nRet, std::string(ach.data()), bWhole != FALSE};
}

// Both directions of one source, with a destination of the given size
// (0: the size the string helpers use).
void ExpectSame(const std::string &strSrc, u32 dwGbkDst = 0, u32 dwUtf8Dst = 0, int *pnFailures = nullptr)
{
    const u32 n = static_cast<u32>(strSrc.size());
    const u32 dwToUtf8 = dwUtf8Dst != 0 ? dwUtf8Dst : 2 * n + 2;
    const u32 dwToGbk = dwGbkDst != 0 ? dwGbkDst : n + 1;
    const TOutcome tRefUtf8 = TwoSteps(&g_tCharsetGbk, &g_tCharsetUtf8, strSrc, dwToUtf8);
    const TOutcome tUtf8 = DirectGbkToUtf8(strSrc, dwToUtf8);
    const TOutcome tRefGbk = TwoSteps(&g_tCharsetUtf8, &g_tCharsetGbk, strSrc, dwToGbk);
    const TOutcome tGbk = DirectUtf8ToGbk(strSrc, dwToGbk);
    const bool bSame = tUtf8 == tRefUtf8 && tGbk == tRefGbk;
    if (!bSame && (pnFailures == nullptr || (*pnFailures)++ < 5)) {
        ADD_FAILURE() << "source [" << Hex(strSrc) << "] sizes " << dwToUtf8 << "/" << dwToGbk << "\n  to UTF-8 "
                      << tUtf8 << "\n  two steps " << tRefUtf8 << "\n  to GBK " << tGbk << "\n  two steps "
                      << tRefGbk;
    }
}

std::string Utf8Of(u32 u)
{
    const u16 w = static_cast<u16>(u);
    u8 aby[4];
    const s32 n = CharconvUtilsConvertFromUnicode(&g_tCharsetUtf8, &w, 2, aby, sizeof(aby), nullptr);
    return std::string(reinterpret_cast<char *>(aby), n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

// Every pair of non-zero bytes, alone, between ASCII and cut short at the
// end: GBK codes, undefined codes, invalid second bytes, and the same bytes
// read as UTF-8.
TEST(CharConvDirect, EveryTwoByteCodeBothWays)
{
    int nFailures = 0;
    for (int nFirst = 1; nFirst <= 0xFF; nFirst++) {
        const std::string strLead(1, static_cast<char>(nFirst));
        ExpectSame("ab" + strLead, 0, 0, &nFailures);
        for (int nSecond = 1; nSecond <= 0xFF; nSecond++) {
            const std::string strPair = strLead + static_cast<char>(nSecond);
            ExpectSame(strPair, 0, 0, &nFailures);
            ExpectSame("x" + strPair + "yz", 0, 0, &nFailures);
        }
    }
    EXPECT_EQ(nFailures, 0);
}

// Every 16-bit value written as UTF-8 (surrogates included) comes back to GBK
// as the two steps bring it, and so does the UTF-8 of every GBK code.
TEST(CharConvDirect, EveryUnicodeValueToGbk)
{
    int nFailures = 0;
    for (u32 u = 1; u <= 0xFFFF; u++) {
        ExpectSame("a" + Utf8Of(u) + "b", 0, 0, &nFailures);
    }
    for (int nFirst = 0x81; nFirst <= 0xFE; nFirst++) {
        for (int nSecond = 0x40; nSecond <= 0xFE; nSecond++) {
            const char achGbk[3] = {static_cast<char>(nFirst), static_cast<char>(nSecond), 0};
            const TOutcome t = DirectGbkToUtf8(achGbk, 8);
            ExpectSame(t.strOut, 0, 0, &nFailures);
        }
    }
    EXPECT_EQ(nFailures, 0);
}

// Sequences whose decoding has its own rule: stray and missing continuation
// bytes, overlong forms of U+0000 (which end the text), forms beyond 16 bits.
TEST(CharConvDirect, UnusualUtf8Sequences)
{
    const char *aszCases[] = {
        "\x80",
        "a\x80" "b",
        "\xBF\x80",
        "\xC0\x80" "tail",
        "\xC1\xBF",
        "\xE0\x80\x80" "tail",
        "\xE0\x81\x81",
        "\xED\xA0\x80",
        "\xEF\xBF\xBF",
        "\xF0\x80\x80\x80" "tail",
        "\xF0\x8F\xBF\xBF",
        "\xF0\x9F\x98\x80" "x",
        "\xF4\x8F\xBF\xBF",
        "\xF8\x80\x80\x80\x80" "x",
        "\xFC\x80\x80\x80\x80\x80" "x",
        "\xFE\x80\x80\x80\x80\x80\x80" "x",
        "\xFF\x80\x80\x80\x80\x80\x80\x80" "x",
        "\xFF\xBF\xBF\xBF\xBF\xBF\xBF\xBF",
        "\xE4\xB8",
        "\xE4\xB8" "A",
        "\xC3" "A",
        "\xF0\x9F\x98",
        "\xC2\xA4\xC2\xA3\xE2\x82\xAC",
        "\xE3\x80\x80\xEF\xBF\xA5\xEF\xBF\xA6",
        "12345678\xE4\xB8\xAD" "12345678",
    };
    for (const char *psz : aszCases) {
        ExpectSame(psz);
    }
    // The plain results, for the reader.
    EXPECT_EQ(DirectUtf8ToGbk("a\xC0\x80" "b", 8).strOut, "a");
    EXPECT_FALSE(DirectUtf8ToGbk("a\xC0\x80" "b", 8).bWhole);
    EXPECT_EQ(DirectUtf8ToGbk("x\xE2\x82\xAC" "y", 8).nRet, CHARCONV_ERR_UNENCODABLE);
    EXPECT_EQ(DirectGbkToUtf8("\xA1\xA1\xFE\xFE\x80", 16).strOut, "\xE3\x80\x80\xE3\x80\x80?");
}

// Every destination size from 1 byte to more than enough: the -3 failure
// falls on the same character with the same text before it.
TEST(CharConvDirect, EveryDestinationSize)
{
    const std::string strSrc =
        "abcdefghij\xD6\xD0\xCE\xC4 12345678\xC3\xA9\xE4\xB8\xAD\x80\xA1\xA1xyzxyzxyzxyz\xC2\xA4\xFE";
    int nFailures = 0;
    for (u32 dwSize = 1; dwSize <= 2 * strSrc.size() + 4; dwSize++) {
        ExpectSame(strSrc, dwSize, dwSize, &nFailures);
    }
    EXPECT_EQ(nFailures, 0);
    EXPECT_EQ(CharconvUtilsGbkToUtf8("a", 1, nullptr, 4), CHARCONV_ERR_ARG);
    char ach[4];
    EXPECT_EQ(CharconvUtilsUtf8ToGbk("a", 1, ach, 0, nullptr), CHARCONV_ERR_ARG);
    EXPECT_EQ(CharconvUtilsUtf8ToGbk(nullptr, 1, ach, 4, nullptr), CHARCONV_ERR_ARG);
}

// A megabyte of mixed text: ASCII runs, GBK codes, UTF-8 of every length,
// random bytes. The whole text one way, and pieces of it both ways with
// destinations of every kind of size.
TEST(CharConvDirect, LargeMixedText)
{
    std::mt19937 tRand(32);
    std::string strText;
    while (strText.size() < (1u << 20)) {
        switch (tRand() % 6) {
        case 0:
            for (u32 i = 1 + tRand() % 40; i > 0; i--) {
                strText += static_cast<char>(0x20 + tRand() % 0x5F);
            }
            break;
        case 1:
            for (u32 i = 1 + tRand() % 12; i > 0; i--) {
                strText += static_cast<char>(0x81 + tRand() % 0x7E);
                strText += static_cast<char>(0x40 + tRand() % 0xBF);
            }
            break;
        case 2:
            for (u32 i = 1 + tRand() % 12; i > 0; i--) {
                strText += Utf8Of(0x4E00 + tRand() % 0x51A6);
            }
            break;
        case 3:
            strText += Utf8Of(1 + tRand() % 0xFFFF);
            break;
        case 4:
            strText += "\xF0\x9F\x98\x80";
            break;
        default:
            strText += static_cast<char>(1 + tRand() % 0xFF);
            break;
        }
    }
    int nFailures = 0;
    // The whole text from GBK; its UTF-8 result (all encodable) back to GBK.
    const TOutcome tRef = TwoSteps(&g_tCharsetGbk, &g_tCharsetUtf8, strText, 2 * strText.size());
    const TOutcome tUtf8 = DirectGbkToUtf8(strText, static_cast<u32>(2 * strText.size()));
    EXPECT_TRUE(tUtf8 == tRef);
    ExpectSame(tUtf8.strOut, 0, 0, &nFailures);

    size_t nPos = 0;
    int nPieces = 0;
    while (nPos < strText.size()) {
        const size_t nLen = std::min<size_t>(1 + tRand() % 300, strText.size() - nPos);
        const std::string strPiece = strText.substr(nPos, nLen);
        nPos += nLen;
        nPieces++;
        ExpectSame(strPiece, 0, 0, &nFailures);
        const u32 dwSmall = 1 + tRand() % static_cast<u32>(nLen + 1);
        ExpectSame(strPiece, dwSmall, dwSmall, &nFailures);
    }
    EXPECT_EQ(nFailures, 0);
    EXPECT_GT(nPieces, 5000);
}

namespace {

// The string helpers as they were written on the two steps.
bool RefUtf8ToGbkStr(std::string *pstr)
{
    const size_t n = pstr->size();
    std::vector<u16> aw(n + 1);
    u32 dwSize = static_cast<u32>(2 * n + 1);
    if (CharConvConvertUtf8toUnicode(pstr->c_str(), aw.data(), &dwSize) != 0) {
        return false;
    }
    std::vector<char> ach(n + 1, 0);
    CharConvConvertUnicodetoGbk(aw.data(), dwSize, ach.data(), static_cast<u32>(n + 1));
    *pstr = ach.data();
    return true;
}

bool RefGbkToUtf8Str(std::string *pstr, size_t nBufSize)
{
    const size_t n = pstr->size();
    std::vector<u16> aw(n + 1);
    u32 dwSize = static_cast<u32>(2 * n + 1);
    if (CharConvConvertGbktoUnicode(pstr->c_str(), aw.data(), &dwSize) != 0) {
        return false;
    }
    std::vector<char> ach(2 * n, 0);
    if (CharConvConvertUnicodetoUtf8(aw.data(), dwSize, ach.data(), static_cast<u32>(2 * n)) != 0) {
        return false;
    }
    if (strlen(ach.data()) >= nBufSize) {
        return false;
    }
    *pstr = ach.data();
    return true;
}

}  // namespace

// The helpers keep their results, their texts and their printed lines.
TEST(CharConvDirect, StringHelpersAsOnTheTwoSteps)
{
    std::string strLong;
    for (int i = 0; i < 400; i++) {
        strLong += "ab\xD6\xD0";
    }
    const std::string astrCases[] = {
        "plain text",
        "ab\xD6\xD0\xCE\xC4",
        "\xE4\xB8\xAD\xE6\x96\x87",
        "price \xE2\x82\xAC" "5",
        "stop\x80here",
        "emoji \xF0\x9F\x98\x80!",
        "\xC2\xA3",
        "bad \x81\x7F and \xFF",
        strLong,
    };
    for (const std::string &strCase : astrCases) {
        std::string strRef = strCase;
        CaptureStdout();
        const bool bRef = RefUtf8ToGbkStr(&strRef);
        const std::string strRefOut = GetCapturedStdout();
        std::vector<char> ach(strCase.begin(), strCase.end());
        ach.push_back(0);
        CaptureStdout();
        const BOOL bOk = Utf8ToGbkStr(ach.data(), TRUE);
        EXPECT_EQ(GetCapturedStdout(), strRefOut) << Hex(strCase);
        EXPECT_EQ(bOk != FALSE, bRef) << Hex(strCase);
        EXPECT_EQ(std::string(ach.data()), strRef) << Hex(strCase);

        for (size_t nBuf : {static_cast<size_t>(-1), strCase.size() + 1, 2 * strCase.size()}) {
            std::string strRefUtf8 = strCase;
            const bool bRefUtf8 = RefGbkToUtf8Str(&strRefUtf8, nBuf);
            std::vector<char> achUtf8(2 * strCase.size() + 1, 0);
            memcpy(achUtf8.data(), strCase.data(), strCase.size());
            CaptureStdout();
            const BOOL bOkUtf8 = GbkToUtf8StrN(achUtf8.data(), nBuf, TRUE);
            EXPECT_EQ(GetCapturedStdout(), "");
            EXPECT_EQ(bOkUtf8 != FALSE, bRefUtf8) << Hex(strCase) << " buffer " << nBuf;
            EXPECT_EQ(std::string(achUtf8.data()), strRefUtf8) << Hex(strCase) << " buffer " << nBuf;
        }
    }
    // The printed lines themselves.
    char achEuro[] = "x\xE2\x82\xAC";
    CaptureStdout();
    EXPECT_TRUE(Utf8ToGbkStr(achEuro, TRUE));
    EXPECT_EQ(GetCapturedStdout(), "[CHARCONV]CharConvConvertUnicodetoGbk:CharconvUtilsConvertFromUnicode err!-2\n");
    EXPECT_STREQ(achEuro, "x");
    char achZero[] = "a\x80" "b";
    CaptureStdout();
    EXPECT_TRUE(Utf8ToGbkStr(achZero, TRUE));
    EXPECT_EQ(GetCapturedStdout(),
              "[CHARCONV]CharConvConvertUnicodetoGbk:CharconvUtilsConvertFromUnicode szUtf8 ;len != dwSrcConverted\n");
    EXPECT_STREQ(achZero, "a");
}

// What is left of an answer text that GBK cannot hold whole is the call's rule: the text before the
// failing character, or the whole text as it came. Either way the failure is reported.
TEST(CharConvDirect, AnswerTextRuleDecidesWhatAFailureLeaves)
{
    const std::string strEmoji = "a\xF0\x9F\x98\x80" "b";
    const std::string strChinese = "\xE4\xB8\xAD\xE6\x96\x87";
    const std::string strGbk = "\xD6\xD0\xCE\xC4";
    const std::string strLong(1500, 'x');
    struct TCase {
        std::string strText;
        size_t nLen;
        ECharConvFail eFail;
        std::string strAfter;
        BOOL bGbk;
        bool bReported;
    };
    const TCase atCases[] = {
        {strEmoji, SIZE_MAX, CHARCONV_FAIL_CUT, "a", TRUE, true},
        {strEmoji, SIZE_MAX, CHARCONV_FAIL_KEEP, strEmoji, FALSE, true},
        {"a\x80" "b", SIZE_MAX, CHARCONV_FAIL_CUT, "a", TRUE, true},
        {"a\x80" "b", SIZE_MAX, CHARCONV_FAIL_KEEP, "a\x80" "b", FALSE, true},
        {strChinese, SIZE_MAX, CHARCONV_FAIL_CUT, strGbk, TRUE, false},
        {strChinese, SIZE_MAX, CHARCONV_FAIL_KEEP, strGbk, TRUE, false},
        // only the first nLen bytes are taken
        {strChinese + "xyz", 3, CHARCONV_FAIL_KEEP, "\xD6\xD0", TRUE, false},
        {strEmoji, 1, CHARCONV_FAIL_KEEP, "a", TRUE, false},
        // beyond the work area on the stack
        {strLong + "\xE2\x82\xAC", SIZE_MAX, CHARCONV_FAIL_KEEP, strLong + "\xE2\x82\xAC", FALSE, true},
        {strLong + strChinese, SIZE_MAX, CHARCONV_FAIL_KEEP, strLong + strGbk, TRUE, false},
        {"", SIZE_MAX, CHARCONV_FAIL_KEEP, "", FALSE, false},
    };
    for (const TCase &t : atCases) {
        std::vector<char> ach(t.strText.begin(), t.strText.end());
        ach.push_back(0);
        CaptureStdout();
        EXPECT_EQ(t.bGbk, Utf8ToGbkText(ach.data(), t.nLen, TRUE, t.eFail)) << Hex(t.strText) << " rule " << t.eFail;
        EXPECT_EQ(t.bReported, GetCapturedStdout().rfind("[CHARCONV]", 0) == 0) << Hex(t.strText);
        EXPECT_EQ(std::string(ach.data()), t.strAfter) << Hex(t.strText) << " rule " << t.eFail;
    }
    // Nothing is converted unless the setting or the caller asks for it.
    char achText[] = "\xE4\xB8\xAD";
    const int eSaved = g_eCharacterEncode;
    g_eCharacterEncode = CHARACTER_ENCODE_UTF8;
    EXPECT_FALSE(Utf8ToGbkText(achText, SIZE_MAX, FALSE, CHARCONV_FAIL_KEEP));
    EXPECT_STREQ("\xE4\xB8\xAD", achText);
    g_eCharacterEncode = eSaved;
}
