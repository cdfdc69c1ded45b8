// String helpers that give null texts a defined meaning.
#include <string.h>
#include <strings.h>

#include "appbase.h"
#include "appbaselog.h"
#include "appmemblock.h"

uint32_t AppStrlen(const char *szStr)
{
    return szStr == nullptr ? 0 : static_cast<uint32_t>(strlen(szStr));
}

namespace {
// The shared rule for a null text on either side; false when both are real texts.
bool NullCompare(const char *szA, const char *szB, int32_t *pnResult)
{
    // Null counts as an empty text: it equals null and "" and sorts before everything else. Null
    // against "a" gives -1, "a" against null gives 1.
    if (szA == nullptr) {
        *pnResult = (szB == nullptr || szB[0] == '\0') ? 0 : -1;
        return true;
    }
    if (szB == nullptr) {
        *pnResult = szA[0] != '\0' ? 1 : 0;
        return true;
    }
    return false;
}
}  // namespace

int32_t AppStrcmp(const char *szA, const char *szB)
{
    int32_t n;
    if (NullCompare(szA, szB, &n)) {
        return n;
    }
    n = strcmp(szA, szB);  // glibc compares as unsigned bytes
    // Reduced to -1, 0 or 1, whereas the three variants below pass on the library's value, of
    // which only the sign has a meaning.
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

int32_t AppStrncmp(const char *szA, const char *szB, uint32_t dwCount)
{
    int32_t n;
    if (NullCompare(szA, szB, &n)) {
        return n;
    }
    return strncmp(szA, szB, dwCount);
}

int32_t AppStrcasecmp(const char *szA, const char *szB)
{
    int32_t n;
    if (NullCompare(szA, szB, &n)) {
        return n;
    }
    return strcasecmp(szA, szB);
}

int32_t AppStrncasecmp(const char *szA, const char *szB, uint32_t dwCount)
{
    int32_t n;
    if (NullCompare(szA, szB, &n)) {
        return n;
    }
    return strncasecmp(szA, szB, dwCount);
}

char *AppStrstr(const char *szStr, const char *szPart)
{
    // A null or empty szPart matches at the start of szStr; a null szStr gives null.
    if (szStr == nullptr || szPart == nullptr || szPart[0] == '\0') {
        return const_cast<char *>(szStr);
    }
    return const_cast<char *>(strstr(szStr, szPart));
}

char *AppStrchr(const char *szStr, int32_t chToFind)
{
    // Looking for 0 gives null here, while strchr would return the terminator.
    if (szStr == nullptr || chToFind == 0) {
        return nullptr;
    }
    return const_cast<char *>(strchr(szStr, chToFind));
}

char *AppStrrchr(const char *szStr, int32_t chToFind)
{
    if (szStr == nullptr || chToFind == 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: invalid arg, szStr %p, chToFind %d\n", __func__,
                static_cast<const void *>(szStr), chToFind);
        return nullptr;
    }
    return const_cast<char *>(strrchr(szStr, chToFind));
}

// dwSize is the full size of szDst, terminator included: with 4, "abcdef" becomes "abc". strncpy
// alone would leave a filled buffer without a terminator.
char *AppStrncpy(char *szDst, const char *szSrc, uint32_t dwSize)
{
    if (szDst == nullptr || szSrc == nullptr || dwSize == 0) {
        return szDst;
    }
    strncpy(szDst, szSrc, dwSize);
    szDst[dwSize - 1] = '\0';
    return szDst;
}

// Appends all of szSrc or nothing; dwSize is the full size of szDst. With "ab" in 6 bytes, nRemain
// is 6 - 2 - 1 = 3, so "cde" fits, while "cdef" is logged and leaves szDst unchanged.
char *AppStrncat(char *szDst, const char *szSrc, uint32_t dwSize)
{
    if (szDst == nullptr || szSrc == nullptr || dwSize == 0) {
        return szDst;
    }
    size_t nLen = strnlen(szDst, dwSize);
    if (dwSize <= nLen + 1) {
        return szDst;
    }
    size_t nRemain = dwSize - nLen - 1;
    size_t nSrcLen = strlen(szSrc);
    if (nSrcLen > nRemain) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: dwStr2Len %lu, dwRemain %lu\n", __func__,
                static_cast<unsigned long>(nSrcLen), static_cast<unsigned long>(nRemain));
        return szDst;
    }
    memcpy(szDst + nLen, szSrc, nSrcLen + 1);
    szDst[dwSize - 1] = '\0';
    return szDst;
}

// dwSize must count the terminator, so a full copy needs the length plus 1. An empty text gives
// null just as a failed allocation does.
char *AppStrndup(HAppMemPool hMemPool, const char *szSrc, uint32_t dwSize)
{
    if (dwSize == 0 || szSrc == nullptr || szSrc[0] == '\0') {
        return nullptr;
    }
    char *sz = static_cast<char *>(APP_MALLOC(hMemPool, dwSize));
    if (sz == nullptr) {
        return nullptr;
    }
    memset(sz, 0, dwSize);
    return AppStrncpy(sz, szSrc, dwSize);
}

uint32_t AppStringHash(const char *szStr)
{
    if (szStr == nullptr || szStr[0] == '\0') {
        return 0;
    }
    uint32_t h = 0;
    uint32_t m = 63689;
    for (const char *p = szStr; *p != '\0'; p++) {
        // The cast to int8_t makes bytes above 127 negative on every platform, whether char is
        // signed or not, so the hash does not vary. Arithmetic wraps at 32 bits: "A" gives 65,
        // "AB" gives 1604172209.
        h = h * m + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
        m *= 378551;
    }
    return h & 0x7FFFFFFFu;
}

// Splits in place: separators become terminators and the results point into szSrcStr, which must
// outlive them. *pdwNum is the array size on entry and the piece count on APP_OK. "a,,b" gives
// "a", "" and "b"; "a,b," gives two pieces in a larger array. A separator after the piece that
// fills the array gives APP_ERR_CONVERT.
uint32_t AppSplitString(char *szSrcStr, char chSep, char **aszSplitRes, uint32_t *pdwNum)
{
    if (szSrcStr == nullptr || aszSplitRes == nullptr || pdwNum == nullptr) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: szSrcStr %p, aszSplitRes %p, pdwNum %p\n", __func__,
                static_cast<void *>(szSrcStr), static_cast<void *>(aszSplitRes), static_cast<void *>(pdwNum));
        return APP_ERR_INVALID;
    }
    if (*pdwNum == 0) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: *pdwNum zero\n", __func__);
        return APP_ERR_INVALID;
    }
    uint32_t dwCount = 0;
    char *pRest = szSrcStr;
    for (;;) {
        if (*pRest == '\0') {
            *pdwNum = dwCount;
            return APP_OK;
        }
        char *pSep = chSep != '\0' ? strchr(pRest, chSep) : nullptr;
        if (pSep == nullptr) {
            aszSplitRes[dwCount++] = pRest;
            *pdwNum = dwCount;
            return APP_OK;
        }
        *pSep = '\0';
        aszSplitRes[dwCount++] = pRest;
        if (dwCount == *pdwNum) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: dwCount %lu, *pdwNum %lu\n", __func__,
                    static_cast<unsigned long>(dwCount), static_cast<unsigned long>(*pdwNum));
            return APP_ERR_CONVERT;
        }
        pRest = pSep + 1;
    }
}
