// Character-set wrappers with the base library's result codes.
#include "appbase.h"

// The SDK's converters are not in this tree yet: every conversion reports a failed call.
uint32_t AppConvertUtf8toUnicode(const char *szSrc, uint16_t *pwDst, uint32_t *pdwLen)
{
    if (szSrc == nullptr || pwDst == nullptr || pdwLen == nullptr || *pdwLen == 0) {
        return APP_ERR_INVALID;
    }
    return APP_ERR_FAILED;
}

uint32_t AppConvertGbktoUnicode(const char *szSrc, uint16_t *pwDst, uint32_t *pdwLen)
{
    if (szSrc == nullptr || pwDst == nullptr || pdwLen == nullptr || *pdwLen == 0) {
        return APP_ERR_INVALID;
    }
    return APP_ERR_FAILED;
}

uint32_t AppConvertUnicodetoUtf8(const uint16_t *pwSrc, uint32_t dwSrcLen, char *szDst, uint32_t dwDstSize)
{
    (void)dwSrcLen;
    (void)dwDstSize;
    if (pwSrc == nullptr || szDst == nullptr) {
        return APP_ERR_INVALID;
    }
    return APP_ERR_FAILED;
}

uint32_t AppConvertUnicodetoGbk(const uint16_t *pwSrc, uint32_t dwSrcLen, char *szDst, uint32_t dwDstSize)
{
    (void)dwSrcLen;
    (void)dwDstSize;
    if (pwSrc == nullptr || szDst == nullptr) {
        return APP_ERR_INVALID;
    }
    return APP_ERR_FAILED;
}
