// The three character-set descriptors: ASCII (the fallback), UTF-8 and GBK.
#include "core/text/charconv.h"
#include "core/text/charconv_gbktab.h"

namespace {

// ASCII ------------------------------------------------------------------

u32 AsciiCharLen(const u8 *pbySrc, u32 dwAvail)
{
    // Bytes of 0x80 and above count as one character too, so that the fallback can consume them.
    return (dwAvail >= 1 && pbySrc[0] != 0) ? 1 : 0;
}

u32 ByteDecode(const u8 *pbySrc)
{
    return pbySrc[0];
}

u32 AsciiToUnicode(u32 dwRaw)
{
    return dwRaw < 0x80 ? dwRaw : '?';
}

u32 AsciiFromUnicode(u32 dwUnicode, u8 *pbyOut, u32 dwOutSize)
{
    // Returning 0 tells the converter that the value has no ASCII form.
    if (dwUnicode >= 0x80 || dwOutSize < 1) {
        return 0;
    }
    pbyOut[0] = static_cast<u8>(dwUnicode);
    return 1;
}

// UTF-8 ------------------------------------------------------------------

u32 LeadingOnes(u8 byLead)
{
    u32 n = 0;
    // 0xE4 is 1110 0100 and stops at 3; 0xFF runs to 8.
    while (n < 8 && (byLead & (0x80u >> n)) != 0) {
        n++;
    }
    return n;
}

u32 Utf8CharLen(const u8 *pbySrc, u32 dwAvail)
{
    if (dwAvail < 1) {
        return 0;
    }
    const u8 byLead = pbySrc[0];
    // A stray continuation byte counts as a character of its own.
    if (byLead < 0xC0) {
        return 1;
    }
    const u32 dwLen = LeadingOnes(byLead);
    // A character cut off by the end is refused whole. The converter then takes the lead byte
    // alone as '?' and looks at the following bytes one by one.
    if (dwLen > dwAvail) {
        return 0;
    }
    for (u32 i = 1; i < dwLen; i++) {
        if ((pbySrc[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return dwLen;
}

u32 Utf8Decode(const u8 *pbySrc)
{
    const u8 byLead = pbySrc[0];
    if (byLead < 0x80) {
        return byLead;
    }
    // Matches the one-byte length given to a stray continuation byte: 0x85 decodes to 5.
    if (byLead < 0xC0) {
        return byLead - 0x80u;
    }
    const u32 dwLen = LeadingOnes(byLead);
    // Seven- and eight-byte forms exceed 32 bits: accumulate wide and saturate.
    u64 qwValue = byLead & (0xFFu >> (dwLen + 1));
    for (u32 i = 1; i < dwLen; i++) {
        // For E4 B8 AD the lead leaves 4, then 0x138, then 0x4E2D.
        qwValue = (qwValue << 6) | (pbySrc[i] & 0x3Fu);
    }
    // The saturated value is far above 0xFFFF, so the converter replaces it like any other
    // character that does not fit a unit.
    return qwValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(qwValue);
}

u32 Utf8FromUnicode(u32 dwUnicode, u8 *pbyOut, u32 dwOutSize)
{
    if (dwUnicode < 0x80 && dwOutSize >= 1) {
        pbyOut[0] = static_cast<u8>(dwUnicode);
        return 1;
    }
    if (dwUnicode < 0x800 && dwOutSize >= 2) {
        pbyOut[0] = static_cast<u8>(0xC0 | (dwUnicode >> 6));
        pbyOut[1] = static_cast<u8>(0x80 | (dwUnicode & 0x3F));
        return 2;
    }
    // Surrogate units are not singled out; each one is written as three bytes of its own.
    if (dwUnicode <= 0xFFFF && dwOutSize >= 3) {
        pbyOut[0] = static_cast<u8>(0xE0 | (dwUnicode >> 12));
        pbyOut[1] = static_cast<u8>(0x80 | ((dwUnicode >> 6) & 0x3F));
        pbyOut[2] = static_cast<u8>(0x80 | (dwUnicode & 0x3F));
        return 3;
    }
    return 0;
}

// GBK --------------------------------------------------------------------

const u32 kGbkTrail = 190;  // second bytes 0x40 to 0xFE without 0x7F
// Values outside these bounds are refused before the table search, ASCII among them.
const u32 kGbkLookupLow = 0xA4;
const u32 kGbkLookupHigh = 0xFFE5;

u32 GbkCharLen(const u8 *pbySrc, u32 dwAvail)
{
    if (dwAvail < 2) {
        return 0;
    }
    const u8 byFirst = pbySrc[0];
    const u8 bySecond = pbySrc[1];
    // Single-byte characters are refused as well, which sends ASCII text in a GBK source to the
    // converter's fallback.
    if (byFirst < 0x81 || byFirst > 0xFE || bySecond < 0x40 || bySecond > 0xFE || bySecond == 0x7F) {
        return 0;
    }
    return 2;
}

u32 GbkDecode(const u8 *pbySrc)
{
    // Numbers the pairs without gaps. 81 40 gives 0 and 81 7E gives 62; 81 80 would give 64, but
    // the skipped 0x7F takes one off, so it is 63. FE FE gives 125 * 190 + 189 = 23939.
    u32 dwIndex = (pbySrc[0] - 0x81u) * kGbkTrail + (pbySrc[1] - 0x40u);
    if (pbySrc[1] >= 0x80) {
        dwIndex--;
    }
    return dwIndex;
}

u32 GbkToUnicode(u32 dwRaw)
{
    return dwRaw < GBK_CODE_COUNT ? g_awGbkToUnicode[dwRaw] : 0x3000u;
}

u32 GbkFromUnicode(u32 dwUnicode, u8 *pbyOut, u32 dwOutSize)
{
    if (dwUnicode < kGbkLookupLow || dwUnicode > kGbkLookupHigh || dwOutSize < 2) {
        return 0;
    }
    // Binary search over the half-open span from dwLow to dwHigh; it needs g_atGbkRanges sorted by
    // value and free of overlaps.
    u32 dwLow = 0;
    u32 dwHigh = GBK_RANGE_COUNT;
    while (dwLow < dwHigh) {
        const u32 dwMid = (dwLow + dwHigh) / 2;
        const TGbkRange &t = g_atGbkRanges[dwMid];
        if (dwUnicode < t.wFirst) {
            dwHigh = dwMid;
        } else if (dwUnicode > t.wLast) {
            dwLow = dwMid + 1;
        } else {
            // Each range's pairs lie side by side from dwPairIndex, so the distance from wFirst
            // picks the entry; the high byte goes out first.
            const u16 wPair = g_awGbkPairs[t.dwPairIndex + (dwUnicode - t.wFirst)];
            pbyOut[0] = static_cast<u8>(wPair >> 8);
            pbyOut[1] = static_cast<u8>(wPair & 0xFF);
            return 2;
        }
    }
    return 0;
}

}  // namespace

const TCharsetDesc g_tCharsetAscii = {0x80, 1, AsciiCharLen, ByteDecode, AsciiToUnicode, AsciiFromUnicode};
// No pfnToUnicode here, since Utf8Decode already yields the code point; callers must test for
// null.
const TCharsetDesc g_tCharsetUtf8 = {0x7FFFFFFF, 6, Utf8CharLen, Utf8Decode, nullptr, Utf8FromUnicode};
const TCharsetDesc g_tCharsetGbk = {GBK_CODE_COUNT, 2, GbkCharLen, GbkDecode, GbkToUnicode, GbkFromUnicode};
