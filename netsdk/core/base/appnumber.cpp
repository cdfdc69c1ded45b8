// Decimal text to numbers, with an out-flag for texts that overflow or do
// not fit. The 32-bit conversions saturate the way a 32-bit long does.
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "appbase.h"
#include "appbaselog.h"

namespace {
// Converts decimal text through strtoll, strtoull and strtod, and reports a refused text through
// an optional flag that is cleared at the start of each conversion. The 32-bit conversions parse
// in 64 bits, clamp to their range, and then take a result at the limit as overflow unless the
// text spells that limit exactly. A refused integer returns 0, while the floating conversions
// still return what strtod gave.
void SetFlag(uint32_t *pbRefused, uint32_t bValue)
{
    if (pbRefused != nullptr) {
        *pbRefused = bValue;
    }
}

// The shared start of the unsigned conversions; false when the result is 0 already (null or "-" in the text).
bool ReadUnsigned(const char *szStr, uint32_t *pbRefused, unsigned long long *pullValue, bool *pbOverflow)
{
    SetFlag(pbRefused, 0);
    if (szStr == nullptr) {
        return false;
    }
    // strtoull accepts a minus sign and negates the value, so "-1" would come out as
    // 18446744073709551615. A minus anywhere in the text is refused.
    if (strchr(szStr, '-') != nullptr) {
        SetFlag(pbRefused, 1);
        return false;
    }
    // strtoull sets errno on overflow but does not clear it, so an old ERANGE would look like a
    // new one.
    errno = 0;
    *pullValue = strtoull(szStr, nullptr, 10);
    *pbOverflow = errno == ERANGE;
    return true;
}
}  // namespace

int32_t AppConvertStrtoS32(const char *szStr, uint32_t *pbRefused)
{
    SetFlag(pbRefused, 0);
    if (szStr == nullptr) {
        return 0;
    }
    errno = 0;
    long long ll = strtoll(szStr, nullptr, 10);
    int32_t n;
    if (ll > INT32_MAX) {
        n = INT32_MAX;
    } else if (ll < INT32_MIN) {
        n = INT32_MIN;
    } else {
        n = static_cast<int32_t>(ll);
    }
    // "2147483648" was clamped to INT32_MAX, but its text is not "2147483647", so it is refused;
    // the limit's own text passes.
    if ((n == INT32_MIN && strcmp(szStr, "-2147483648") != 0) ||
        (n == INT32_MAX && strcmp(szStr, "2147483647") != 0)) {
        SetFlag(pbRefused, 1);
        return 0;
    }
    return n;
}

uint32_t AppConvertStrtoU32(const char *szStr, uint32_t *pbRefused)
{
    unsigned long long ull = 0;
    bool bOverflow = false;
    if (!ReadUnsigned(szStr, pbRefused, &ull, &bOverflow)) {
        return 0;
    }
    uint32_t dw = ull > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ull);
    if (dw == UINT32_MAX && strcmp(szStr, "4294967295") != 0) {
        SetFlag(pbRefused, 1);
        return 0;
    }
    return dw;
}

uint64_t AppConvertStrtoU64(const char *szStr, uint32_t *pbRefused)
{
    unsigned long long ull = 0;
    bool bOverflow = false;
    if (!ReadUnsigned(szStr, pbRefused, &ull, &bOverflow)) {
        return 0;
    }
    // errno tells overflow from the largest value, so 18446744073709551615 itself is accepted
    // without a text comparison.
    if (bOverflow) {
        SetFlag(pbRefused, 1);
        return 0;
    }
    return ull;
}

float AppConvertStrtoFloat(const char *szStr, uint32_t *pbRefused)
{
    SetFlag(pbRefused, 0);
    if (szStr == nullptr) {
        return 0;
    }
    errno = 0;
    double d = strtod(szStr, nullptr);
    // Saved at once, since the log call may change errno.
    int nErr = errno;
    if (nErr == ERANGE) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: szStr %p{%s}, errno %d\n", __func__, static_cast<const void *>(szStr),
                szStr, nErr);
        SetFlag(pbRefused, 1);
    }
    return static_cast<float>(d);
}

double AppConvertStrtoDouble(const char *szStr, uint32_t *pbRefused)
{
    SetFlag(pbRefused, 0);
    if (szStr == nullptr) {
        return 0;
    }
    char *szEnd = nullptr;
    errno = 0;
    double d = strtod(szStr, &szEnd);
    int nErr = errno;
    // strtod leaves szEnd at the start when it finds no number, which tells such a text from a
    // real zero.
    if (szEnd == szStr || nErr == ERANGE) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: szStr %p, szEndPtr %p, errno %d, ERANGE %d\n", __func__,
                static_cast<const void *>(szStr), static_cast<void *>(szEnd), nErr, ERANGE);
        SetFlag(pbRefused, 1);
    }
    return d;
}
