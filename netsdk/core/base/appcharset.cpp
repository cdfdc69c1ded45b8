// Character-set wrappers: the SDK's converters, silent, with the base
// library's result codes.
#include "appbase.h"
#include "core/text/charconv.h"

namespace {
// On entry *pdwLen is the capacity of pwDst, on success the count the converter returned. It must
// be set before each call, since the previous result has replaced the capacity; on an error it
// keeps its entry value.
uint32_t ToUnicode(const TCharsetDesc *ptDesc, const char *szSrc, uint16_t *pwDst, uint32_t *pdwLen)
{
    if (szSrc == nullptr || pwDst == nullptr || pdwLen == nullptr || *pdwLen == 0) {
        return APP_ERR_INVALID;
    }
    const uint32_t dwSrcLen = AppStrlen(szSrc);
    uint32_t dwConverted = 0;
    const s32 nRet = CharconvUtilsConvertToUnicode(ptDesc, reinterpret_cast<const u8 *>(szSrc), dwSrcLen, pwDst,
                                                   *pdwLen, &dwConverted);
    // A partial conversion is an error as well: if 8 of 10 source bytes were converted, the result
    // is APP_ERR_CONVERT although nRet is not negative.
    if (nRet < 0 || dwConverted != dwSrcLen) {
        return APP_ERR_CONVERT;
    }
    *pdwLen = static_cast<uint32_t>(nRet);
    return APP_OK;
}

// The source is measured by dwSrcLen, and the length of the output is not reported back.
uint32_t FromUnicode(const TCharsetDesc *ptDesc, const uint16_t *pwSrc, uint32_t dwSrcLen, char *szDst,
                     uint32_t dwDstSize)
{
    if (pwSrc == nullptr || szDst == nullptr) {
        return APP_ERR_INVALID;
    }
    uint32_t dwConverted = 0;
    const s32 nRet = CharconvUtilsConvertFromUnicode(ptDesc, pwSrc, dwSrcLen, reinterpret_cast<u8 *>(szDst),
                                                     dwDstSize, &dwConverted);
    if (nRet < 0) {
        return APP_ERR_CONVERT;  // not encodable, or no room for it and its terminator
    }
    // With dwSrcLen 8 and only 5 units converted the result is APP_ERR_FAILED, which keeps a short
    // source apart from a character that could not be converted.
    return dwConverted < dwSrcLen ? APP_ERR_FAILED : APP_OK;  // a zero unit ended the source early
}
}  // namespace

uint32_t AppConvertUtf8toUnicode(const char *szSrc, uint16_t *pwDst, uint32_t *pdwLen)
{
    return ToUnicode(&g_tCharsetUtf8, szSrc, pwDst, pdwLen);
}

uint32_t AppConvertGbktoUnicode(const char *szSrc, uint16_t *pwDst, uint32_t *pdwLen)
{
    return ToUnicode(&g_tCharsetGbk, szSrc, pwDst, pdwLen);
}

uint32_t AppConvertUnicodetoUtf8(const uint16_t *pwSrc, uint32_t dwSrcLen, char *szDst, uint32_t dwDstSize)
{
    return FromUnicode(&g_tCharsetUtf8, pwSrc, dwSrcLen, szDst, dwDstSize);
}

uint32_t AppConvertUnicodetoGbk(const uint16_t *pwSrc, uint32_t dwSrcLen, char *szDst, uint32_t dwDstSize)
{
    return FromUnicode(&g_tCharsetGbk, pwSrc, dwSrcLen, szDst, dwDstSize);
}
