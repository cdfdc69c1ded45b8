// Bounded copy, whole-string conversion and IPv6 text.
#include "core/text/netsdkstr.h"

#include <arpa/inet.h>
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

enum EVia { VIA_OK, VIA_ENCODE_FAILED, VIA_DECODE_FAILED };

// Converts the string through 16-bit units into a cleared block of nOutSize
// bytes (*ppszOut, freed by the caller). On VIA_ENCODE_FAILED the block holds
// the text before the failing character.
EVia ConvertViaUnicode(const char *pszStr, int (*pfnDecode)(const char *, u16 *, u32 *),
                       int (*pfnEncode)(const u16 *, u32, char *, u32), size_t nOutSize, char **ppszOut)
{
    const size_t n = strlen(pszStr);
    u32 dwUnicodeSize = static_cast<u32>(2 * n + 1);
    u16 *pwUnicode = static_cast<u16 *>(calloc(1, dwUnicodeSize));
    *ppszOut = static_cast<char *>(calloc(1, nOutSize));
    EVia eRet = VIA_DECODE_FAILED;
    if (pwUnicode != nullptr && *ppszOut != nullptr && pfnDecode(pszStr, pwUnicode, &dwUnicodeSize) == 0) {
        eRet = pfnEncode(pwUnicode, dwUnicodeSize, *ppszOut, static_cast<u32>(nOutSize)) == 0 ? VIA_OK
                                                                                              : VIA_ENCODE_FAILED;
    }
    free(pwUnicode);
    return eRet;
}

}  // namespace

BOOL GbkToUtf8StrN(char *pszStr, size_t nBufSize, BOOL bForce)
{
    if (pszStr == nullptr) {
        return FALSE;
    }
    if (SkipConversion(pszStr, bForce)) {
        return TRUE;
    }
    char *pszUtf8 = nullptr;
    BOOL bOk = FALSE;
    if (ConvertViaUnicode(pszStr, CharConvConvertGbktoUnicode, CharConvConvertUnicodetoUtf8, 2 * strlen(pszStr),
                          &pszUtf8) == VIA_OK) {
        const size_t nOut = strlen(pszUtf8);
        if (nOut < nBufSize) {
            memcpy(pszStr, pszUtf8, nOut + 1);
            bOk = TRUE;
        }
    }
    free(pszUtf8);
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
    if (SkipConversion(pszStr, bForce)) {
        return TRUE;
    }
    char *pszGbk = nullptr;
    BOOL bOk = FALSE;
    // A failure part-way still leaves the text before the failing character.
    if (ConvertViaUnicode(pszStr, CharConvConvertUtf8toUnicode, CharConvConvertUnicodetoGbk, strlen(pszStr) + 1,
                          &pszGbk) != VIA_DECODE_FAILED) {
        memcpy(pszStr, pszGbk, strlen(pszGbk) + 1);
        bOk = TRUE;
    }
    free(pszGbk);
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
