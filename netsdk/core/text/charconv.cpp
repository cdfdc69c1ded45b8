// The two general converters and the four string operations on them.
#include "core/text/charconv.h"

#include <stdio.h>
#include <string.h>

// Converts text to and from 16-bit units, one character at a time, through the function pointers
// of a TCharsetDesc, falling back to the ASCII descriptor where the chosen one refuses. The two
// converters report bytes written or a negative code, plus how much source they used. The string
// operations pass them a fixed descriptor and turn a negative code or unused source into a printed
// line and a return of 1.
s32 CharconvUtilsConvertToUnicode(const TCharsetDesc *ptDesc, const u8 *pbySrc, u32 dwSrcLen, u16 *pwDst,
                                  u32 dwDstSize, u32 *pdwSrcConverted)
{
    if (ptDesc == nullptr || pbySrc == nullptr || pwDst == nullptr || dwDstSize == 0) {
        return CHARCONV_ERR_ARG;
    }
    // Rounds down: 5 bytes hold 2 units, 1 byte holds none.
    const u32 dwMaxUnits = dwDstSize / 2;
    u32 dwUnits = 0;
    u32 dwPos = 0;
    while (dwPos < dwSrcLen && pbySrc[dwPos] != 0) {
        // Checked before the store (not after) so that a 1-byte destination is never overrun.
        if (dwUnits >= dwMaxUnits) {
            break;
        }
        const TCharsetDesc *ptUse = ptDesc;
        u32 dwLen = ptDesc->pfnCharLen(pbySrc + dwPos, dwSrcLen - dwPos);
        if (dwLen == 0) {
            ptUse = &g_tCharsetAscii;
            // The loop condition guarantees a non-zero byte here, so the ASCII length is 1 and the
            // loop moves on even over invalid input. A byte of 0x80 or more then becomes '?'.
            dwLen = g_tCharsetAscii.pfnCharLen(pbySrc + dwPos, dwSrcLen - dwPos);
        }
        u32 dwValue = ptUse->pfnDecode(pbySrc + dwPos);
        if (ptUse->pfnToUnicode != nullptr) {
            dwValue = ptUse->pfnToUnicode(dwValue);
        }
        // One character gives one unit, never a surrogate pair, so anything above 0xFFFF is
        // replaced.
        if (dwValue >= 0x10000) {
            dwValue = 0xFEFF;
        }
        pwDst[dwUnits++] = static_cast<u16>(dwValue);
        dwPos += dwLen;
    }
    if (pdwSrcConverted != nullptr) {
        *pdwSrcConverted = dwPos;
    }
    // A 0 byte inside the source and a full destination both end here. "abc" into 4 bytes stores 2
    // units, leaves dwPos at 2 and returns CHARCONV_ERR_SRC_LEFT; the stored units stay.
    return dwPos < dwSrcLen ? CHARCONV_ERR_SRC_LEFT : static_cast<s32>(dwUnits * 2);
}

s32 CharconvUtilsConvertFromUnicode(const TCharsetDesc *ptDesc, const u16 *pwSrc, u32 dwSrcLen, u8 *pbyDst,
                                    u32 dwDstSize, u32 *pdwSrcConverted)
{
    if (ptDesc == nullptr || pwSrc == nullptr || pbyDst == nullptr || dwDstSize == 0) {
        return CHARCONV_ERR_ARG;
    }
    // Written before the first character and again after each one, so the destination is
    // terminated on every later exit.
    pbyDst[0] = 0;
    u32 dwWritten = 0;
    u32 dwOffset = 0;
    s32 nRet = 0;
    // Whole units only: an odd trailing byte is left over, never read.
    while (dwOffset + 2 <= dwSrcLen) {
        const u16 wUnit = pwSrc[dwOffset / 2];
        if (wUnit == 0) {
            break;
        }
        u8 abyChar[8];
        u32 dwLen = ptDesc->pfnFromUnicode(wUnit, abyChar, sizeof(abyChar));
        if (dwLen == 0) {
            // GBK refuses units below 0xA4, so plain ASCII letters are encoded here. Units 0x80 to
            // 0xA3 are refused by both descriptors and end as CHARCONV_ERR_UNENCODABLE.
            dwLen = g_tCharsetAscii.pfnFromUnicode(wUnit, abyChar, sizeof(abyChar));
        }
        if (dwLen == 0) {
            nRet = CHARCONV_ERR_UNENCODABLE;
            break;
        }
        // Equality also stops, which keeps one byte for the terminator: with 3 bytes written, a
        // 2-byte character needs a destination of 6, not 5.
        if (dwWritten + dwLen >= dwDstSize) {
            nRet = CHARCONV_ERR_DST_FULL;
            break;
        }
        memcpy(pbyDst + dwWritten, abyChar, dwLen);
        dwWritten += dwLen;
        pbyDst[dwWritten] = 0;
        dwOffset += 2;
    }
    if (pdwSrcConverted != nullptr) {
        *pdwSrcConverted = dwOffset;
    }
    return nRet != 0 ? nRet : static_cast<s32>(dwWritten);
}

namespace {

int ToUnicodeStr(const char *szOp, const TCharsetDesc *ptDesc, const char *szSrc, u16 *pwDst, u32 *pdwSize)
{
    const u32 dwLen = szSrc != nullptr ? static_cast<u32>(strlen(szSrc)) : 0;
    u32 dwConverted = 0;
    // A null source, destination or size pointer is turned into CHARCONV_ERR_ARG by the converter,
    // so pdwSize is only written through when it is not null.
    const s32 nRet = CharconvUtilsConvertToUnicode(ptDesc, reinterpret_cast<const u8 *>(szSrc), dwLen, pwDst,
                                                   pdwSize != nullptr ? *pdwSize : 0, &dwConverted);
    if (nRet < 0) {
        printf("[CHARCONV]%s:CharconvUtilsConvertToUnicode err!%d\n", szOp, nRet);
        return 1;
    }
    if (dwConverted != dwLen) {
        printf("[CHARCONV]%s:CharconvUtilsConvertToUnicode szUtf8 ;len != dwSrcConverted\n", szOp);
        return 1;
    }
    *pdwSize = static_cast<u32>(nRet);
    return 0;
}

int FromUnicodeStr(const char *szOp, const TCharsetDesc *ptDesc, s32 nReportBelow, const u16 *pwSrc, u32 dwSrcLen,
                   char *szDst, u32 dwDstSize)
{
    u32 dwConverted = 0;
    const s32 nRet = CharconvUtilsConvertFromUnicode(ptDesc, pwSrc, dwSrcLen, reinterpret_cast<u8 *>(szDst),
                                                     dwDstSize, &dwConverted);
    // With a limit of CHARCONV_ERR_ARG, -1 is not below it and passes on. dwConverted is still 0
    // then, so the length test fails unless dwSrcLen is 0, in which case the call returns 0.
    if (nRet < nReportBelow) {
        printf("[CHARCONV]%s:CharconvUtilsConvertFromUnicode err!%d\n", szOp, nRet);
        return 1;
    }
    // Catches a 0 unit before the end and an odd length: 5 source bytes convert only 4.
    if (dwConverted != dwSrcLen) {
        printf("[CHARCONV]%s:CharconvUtilsConvertFromUnicode szUtf8 ;len != dwSrcConverted\n", szOp);
        return 1;
    }
    return 0;
}

}  // namespace

int CharConvConvertUtf8toUnicode(const char *szUtf8, u16 *pwDst, u32 *pdwSize)
{
    return ToUnicodeStr("CharConvConvertUtf8toUnicode", &g_tCharsetUtf8, szUtf8, pwDst, pdwSize);
}

int CharConvConvertGbktoUnicode(const char *szGbk, u16 *pwDst, u32 *pdwSize)
{
    return ToUnicodeStr("CharConvConvertGbktoUnicode", &g_tCharsetGbk, szGbk, pwDst, pdwSize);
}

// dwSrcLen counts bytes, not units.
int CharConvConvertUnicodetoUtf8(const u16 *pwSrc, u32 dwSrcLen, char *szDst, u32 dwDstSize)
{
    return FromUnicodeStr("CharConvConvertUnicodetoUtf8", &g_tCharsetUtf8, 0, pwSrc, dwSrcLen, szDst, dwDstSize);
}

// This one lets -1 (missing buffer, zero size) through to the length test.
int CharConvConvertUnicodetoGbk(const u16 *pwSrc, u32 dwSrcLen, char *szDst, u32 dwDstSize)
{
    return FromUnicodeStr("CharConvConvertUnicodetoGbk", &g_tCharsetGbk, CHARCONV_ERR_ARG, pwSrc, dwSrcLen, szDst,
                          dwDstSize);
}
