// Bounded copy, whole-string conversion and IPv6 text.
#include "core/text/netsdkstr.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/settings/netsdkglobal.h"
#include "core/text/charconv.h"

int SafeStrncpy(char *pszDst, const char *pszSrc, int nSize)
{
    if (pszDst == nullptr || pszSrc == nullptr || nSize < 1) {
        return -1;
    }
    size_t nLen = strnlen(pszSrc, static_cast<size_t>(nSize - 1));
    memcpy(pszDst, pszSrc, nLen);
    pszDst[nLen] = '\0';
    return static_cast<int>(nLen);
}

namespace {

bool SkipConversion(const char *pszStr, BOOL bForce)
{
    return (!bForce && g_eCharacterEncode != CHARACTER_ENCODE_GBK) || pszStr[0] == '\0';
}

// The line that the encoding step through 16-bit units prints when it fails:
// its error, or that it stopped short of the source (a U+0000 character).
void ReportEncode(const char *szOp, s32 nRet, BOOL bWhole)
{
    if (nRet < 0) {
        printf("[CHARCONV]%s:CharconvUtilsConvertFromUnicode err!%d\n", szOp, nRet);
    } else if (!bWhole) {
        printf("[CHARCONV]%s:CharconvUtilsConvertFromUnicode szUtf8 ;len != dwSrcConverted\n", szOp);
    }
}

const size_t kStackOut = 1024;

}  // namespace

BOOL GbkToUtf8StrN(char *pszStr, size_t nBufSize, BOOL bForce)
{
    if (pszStr == nullptr) {
        return FALSE;
    }
    if (SkipConversion(pszStr, bForce)) {
        return TRUE;
    }
    const size_t n = strlen(pszStr);
    // The result takes at most 3 bytes for every 2 and a terminator: 2n bytes suffice.
    const size_t nOutSize = 2 * n;
    char achStack[kStackOut];
    char *pszUtf8 = nOutSize <= sizeof(achStack) ? achStack : static_cast<char *>(malloc(nOutSize));
    if (pszUtf8 == nullptr) {
        return FALSE;
    }
    BOOL bOk = FALSE;
    const s32 nRet = CharconvUtilsGbkToUtf8(pszStr, static_cast<u32>(n), pszUtf8, static_cast<u32>(nOutSize));
    if (nRet < 0) {
        ReportEncode("CharConvConvertUnicodetoUtf8", nRet, TRUE);
    } else if (static_cast<size_t>(nRet) < nBufSize) {
        memcpy(pszStr, pszUtf8, static_cast<size_t>(nRet) + 1);
        bOk = TRUE;
    }
    if (pszUtf8 != achStack) {
        free(pszUtf8);
    }
    return bOk;
}

BOOL GbkToUtf8Str(char *pszStr, BOOL bForce)
{
    return GbkToUtf8StrN(pszStr, static_cast<size_t>(-1), bForce);
}

BOOL Utf8ToGbkStr(char *pszStr, BOOL bForce)
{
    if (pszStr == nullptr) {
        return FALSE;
    }
    Utf8ToGbkText(pszStr, strlen(pszStr), bForce, CHARCONV_FAIL_CUT);
    return TRUE;
}

BOOL Utf8ToGbkText(char *pszStr, size_t nLen, BOOL bForce, ECharConvFail eFail)
{
    if (pszStr == nullptr || SkipConversion(pszStr, bForce)) {
        return FALSE;
    }
    const u32 n = static_cast<u32>(strnlen(pszStr, nLen));
    BOOL bWhole = TRUE;
    if (eFail == CHARCONV_FAIL_CUT) {
        // GBK never takes more bytes than UTF-8, so the text converts in place; a
        // failure part-way leaves the text before the failing character.
        const s32 nRet = CharconvUtilsUtf8ToGbk(pszStr, n, pszStr, n + 1, &bWhole);
        ReportEncode("CharConvConvertUnicodetoGbk", nRet, bWhole);
        return TRUE;
    }
    // Converted aside, so that a failure leaves the text untouched.
    char achStack[kStackOut];
    char *pszGbk = n + 1 <= sizeof(achStack) ? achStack : static_cast<char *>(malloc(n + 1));
    if (pszGbk == nullptr) {
        return FALSE;
    }
    const s32 nRet = CharconvUtilsUtf8ToGbk(pszStr, n, pszGbk, n + 1, &bWhole);
    ReportEncode("CharConvConvertUnicodetoGbk", nRet, bWhole);
    const BOOL bOk = nRet >= 0 && bWhole;
    if (bOk) {
        memcpy(pszStr, pszGbk, static_cast<size_t>(nRet) + 1);
    }
    if (pszGbk != achStack) {
        free(pszGbk);
    }
    return bOk;
}

char *Ipv6ToStr(const u8 *pbyAddr, char *pszOut)
{
    if (pbyAddr == nullptr || pszOut == nullptr) {
        return nullptr;
    }
    struct in6_addr tAddr;
    memcpy(&tAddr, pbyAddr, sizeof(tAddr));
    char achText[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, &tAddr, achText, sizeof(achText)) == nullptr) {
        return nullptr;
    }
    memcpy(pszOut, achText, strlen(achText));
    return pszOut;
}
