// GBK to UTF-8 and back in one pass over direct tables. The outcome is the
// one of the two steps through 16-bit units (the whole source decoded, then
// encoded), so the string helpers can use these in place of the two steps.
#include <string.h>

#include "core/text/charconv.h"
#include "core/text/charconv_gbktab.h"

namespace {

const u32 kDirectGbkTrail = 190;
const u32 kDirectGbkLookupLow = 0xA4;
const u32 kDirectGbkLookupHigh = 0xFFE5;
const u64 kHighBits = 0x8080808080808080ull;

// Unicode value to its GBK pair (first byte high); 0 where GBK has none.
// Built once from the range table, so both directions keep one source.
struct TGbkEncodeTable {
    u16 aw[0x10000];
    TGbkEncodeTable()
    {
        memset(aw, 0, sizeof(aw));
        for (u32 i = 0; i < GBK_RANGE_COUNT; i++) {
            const TGbkRange &t = g_atGbkRanges[i];
            for (u32 u = t.wFirst; u <= t.wLast; u++) {
                if (u >= kDirectGbkLookupLow && u <= kDirectGbkLookupHigh) {
                    aw[u] = g_awGbkPairs[t.dwPairIndex + (u - t.wFirst)];
                }
            }
        }
    }
};

const u16 *GbkEncodeTable()
{
    static const TGbkEncodeTable s_tTable;
    return s_tTable.aw;
}

// Eight ASCII bytes, none of them 0 (a 0 byte ends the text).
inline bool AllAscii8(const u8 *p)
{
    u64 qw;
    memcpy(&qw, p, sizeof(qw));
    const u64 qwZero = (qw - 0x0101010101010101ull) & ~qw & kHighBits;
    return ((qw & kHighBits) | qwZero) == 0;
}

// UTF-8 of one 16-bit unit, as the UTF-8 descriptor writes it (surrogates on their own).
inline u32 PutUtf8(u32 u, u8 *p)
{
    if (u < 0x80) {
        p[0] = static_cast<u8>(u);
        return 1;
    }
    if (u < 0x800) {
        p[0] = static_cast<u8>(0xC0 | (u >> 6));
        p[1] = static_cast<u8>(0x80 | (u & 0x3F));
        return 2;
    }
    p[0] = static_cast<u8>(0xE0 | (u >> 12));
    p[1] = static_cast<u8>(0x80 | ((u >> 6) & 0x3F));
    p[2] = static_cast<u8>(0x80 | (u & 0x3F));
    return 3;
}

// The unit that the UTF-8 descriptor (with its ASCII fallback) decodes at p,
// and the bytes it takes; dwAvail >= 1.
inline u32 TakeUtf8(const u8 *p, u32 dwAvail, u32 *pdwLen)
{
    const u32 b0 = p[0];
    *pdwLen = 1;
    if (b0 < 0x80) {
        return b0;
    }
    if (b0 < 0xC0) {
        return b0 - 0x80;  // a stray continuation byte is a character of its own
    }
    const u32 dwLen = static_cast<u32>(__builtin_clz(~(b0 << 24)));  // leading ones: 2 to 8
    if (dwLen > dwAvail) {
        return '?';
    }
    for (u32 i = 1; i < dwLen; i++) {
        if ((p[i] & 0xC0) != 0x80) {
            return '?';
        }
    }
    *pdwLen = dwLen;
    // Longer forms may still be overlong spellings of small values.
    u64 qw = b0 & (0xFFu >> (dwLen + 1));
    for (u32 i = 1; i < dwLen; i++) {
        qw = (qw << 6) | (p[i] & 0x3Fu);
    }
    return qw >= 0x10000 ? 0xFEFF : static_cast<u32>(qw);
}

}  // namespace

s32 CharconvUtilsGbkToUtf8(const char *szSrc, u32 dwSrcLen, char *szDst, u32 dwDstSize)
{
    if (szSrc == nullptr || szDst == nullptr || dwDstSize == 0) {
        return CHARCONV_ERR_ARG;
    }
    const u8 *pbySrc = reinterpret_cast<const u8 *>(szSrc);
    u8 *pbyDst = reinterpret_cast<u8 *>(szDst);
    u32 dwPos = 0;
    u32 dwOut = 0;
    s32 nRet = 0;
    while (dwPos < dwSrcLen) {
        // Runs of ASCII go eight at a time while they and the terminator fit.
        if (dwSrcLen - dwPos >= 8 && dwOut + 8 < dwDstSize && AllAscii8(pbySrc + dwPos)) {
            memcpy(pbyDst + dwOut, pbySrc + dwPos, 8);
            dwPos += 8;
            dwOut += 8;
            continue;
        }
        const u32 b0 = pbySrc[dwPos];
        if (b0 == 0) {
            break;
        }
        if (b0 < 0x80 && dwOut + 1 < dwDstSize) {
            pbyDst[dwOut++] = static_cast<u8>(b0);
            dwPos++;
            continue;
        }
        u32 u;
        if (b0 >= 0x81 && b0 <= 0xFE && dwSrcLen - dwPos >= 2 && pbySrc[dwPos + 1] >= 0x40 &&
            pbySrc[dwPos + 1] <= 0xFE && pbySrc[dwPos + 1] != 0x7F) {
            const u32 b1 = pbySrc[dwPos + 1];
            const u32 dwIndex = (b0 - 0x81) * kDirectGbkTrail + (b1 - 0x40) - (b1 >= 0x80 ? 1 : 0);
            u = g_awGbkToUnicode[dwIndex];
            dwPos += 2;
            if (u >= 0x800 && dwOut + 3 < dwDstSize) {
                // The common case, a three-byte character with room to spare.
                pbyDst[dwOut] = static_cast<u8>(0xE0 | (u >> 12));
                pbyDst[dwOut + 1] = static_cast<u8>(0x80 | ((u >> 6) & 0x3F));
                pbyDst[dwOut + 2] = static_cast<u8>(0x80 | (u & 0x3F));
                dwOut += 3;
                continue;
            }
        } else {
            u = b0 < 0x80 ? b0 : '?';
            dwPos += 1;
        }
        u8 aby[3];
        const u32 dwLen = PutUtf8(u, aby);
        if (dwOut + dwLen >= dwDstSize) {
            nRet = CHARCONV_ERR_DST_FULL;
            break;
        }
        memcpy(pbyDst + dwOut, aby, dwLen);
        dwOut += dwLen;
    }
    pbyDst[dwOut] = 0;
    return nRet != 0 ? nRet : static_cast<s32>(dwOut);
}

s32 CharconvUtilsUtf8ToGbk(const char *szSrc, u32 dwSrcLen, char *szDst, u32 dwDstSize, BOOL *pbWhole)
{
    if (pbWhole != nullptr) {
        *pbWhole = TRUE;
    }
    if (szSrc == nullptr || szDst == nullptr || dwDstSize == 0) {
        return CHARCONV_ERR_ARG;
    }
    const u16 *pwTable = GbkEncodeTable();
    const u8 *pbySrc = reinterpret_cast<const u8 *>(szSrc);
    u8 *pbyDst = reinterpret_cast<u8 *>(szDst);
    u32 dwPos = 0;
    u32 dwOut = 0;
    s32 nRet = 0;
    while (dwPos < dwSrcLen) {
        if (dwSrcLen - dwPos >= 8 && dwOut + 8 < dwDstSize && AllAscii8(pbySrc + dwPos)) {
            // In place the source is never behind the destination, so memmove.
            memmove(pbyDst + dwOut, pbySrc + dwPos, 8);
            dwPos += 8;
            dwOut += 8;
            continue;
        }
        const u32 b0 = pbySrc[dwPos];
        if (b0 == 0) {
            break;
        }
        if (b0 < 0x80 && dwOut + 1 < dwDstSize) {
            pbyDst[dwOut++] = static_cast<u8>(b0);
            dwPos++;
            continue;
        }
        if ((b0 & 0xF0) == 0xE0 && dwSrcLen - dwPos >= 3 && (pbySrc[dwPos + 1] & 0xC0) == 0x80 &&
            (pbySrc[dwPos + 2] & 0xC0) == 0x80) {
            // The common case, a three-byte character that is no overlong form.
            const u32 u = ((b0 & 0x0F) << 12) | ((pbySrc[dwPos + 1] & 0x3Fu) << 6) | (pbySrc[dwPos + 2] & 0x3Fu);
            const u16 wPair = pwTable[u];
            if (wPair != 0 && dwOut + 2 < dwDstSize) {
                pbyDst[dwOut] = static_cast<u8>(wPair >> 8);
                pbyDst[dwOut + 1] = static_cast<u8>(wPair & 0xFF);
                dwOut += 2;
                dwPos += 3;
                continue;
            }
        }
        u32 dwLen = 0;
        const u32 u = TakeUtf8(pbySrc + dwPos, dwSrcLen - dwPos, &dwLen);
        dwPos += dwLen;
        if (u == 0) {
            // The units stop at a 0 unit: the text ends here, short of its length.
            if (pbWhole != nullptr) {
                *pbWhole = FALSE;
            }
            break;
        }
        if (u < 0x80) {
            if (dwOut + 1 >= dwDstSize) {
                nRet = CHARCONV_ERR_DST_FULL;
                break;
            }
            pbyDst[dwOut++] = static_cast<u8>(u);
            continue;
        }
        const u16 wPair = pwTable[u];
        if (wPair == 0) {
            nRet = CHARCONV_ERR_UNENCODABLE;
            break;
        }
        if (dwOut + 2 >= dwDstSize) {
            nRet = CHARCONV_ERR_DST_FULL;
            break;
        }
        pbyDst[dwOut] = static_cast<u8>(wPair >> 8);
        pbyDst[dwOut + 1] = static_cast<u8>(wPair & 0xFF);
        dwOut += 2;
    }
    pbyDst[dwOut] = 0;
    return nRet != 0 ? nRet : static_cast<s32>(dwOut);
}
