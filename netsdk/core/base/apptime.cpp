// Times: UTC seconds in 32 bits, broken-down times, xsd:dateTime text, ticks.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "appbase.h"
#include "appbaselog.h"
#include "ulx/ulxos.h"

namespace {
// Doubles as the last second of the 32-bit range, 2106-02-07 06:28:15 UTC, so callers have to read
// that second as "not representable" too.
const uint32_t kUnrepresentable = 0xFFFFFFFFu;

// timegm reads the fields as UTC, whatever the local time zone, and carries fields that are out of
// range: 2023-02-30 becomes 2023-03-02. Fields are therefore not validated here; only the
// resulting second count is.
uint32_t SecondsFromFields(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    struct tm t;
    memset(&t, 0, sizeof(t));
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMinute;
    t.tm_sec = nSecond;
    time_t tSec = timegm(&t);
    // Dates before 1970 come out negative, and so does timegm's own failure value -1. The sign is
    // tested first because the cast would turn a negative count into a huge positive one.
    if (tSec < 0 || static_cast<unsigned long long>(tSec) > 0xFFFFFFFFull) {
        return kUnrepresentable;
    }
    return static_cast<uint32_t>(tSec);
}

// Three positions after the first "." give the milliseconds; a non-digit counts as 0 and is not passed.
uint32_t ParseMilliseconds(const char *szText)
{
    // The search stops at the first dot anywhere in the text, so the caller must have matched the
    // date and time part already.
    const char *p = strchr(szText, '.');
    if (p == nullptr) {
        return 0;
    }
    p++;
    uint32_t v = 0;
    for (int i = 0; i < 3; i++) {
        if (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<uint32_t>(*p - '0');
            p++;
        } else {
            // Staying on the non-digit pads short fractions and keeps p from running past the
            // terminator: ".5Z" goes 5, 50, 500, while ".1234" stops at 123.
            v *= 10;
        }
    }
    return v;
}

// 0 with the zone flag and offset; 103 for a sign without its hours and minutes.
uint32_t ParseZone(const char *szText, int32_t *pbHasZone, int32_t *pnMinutes, bool *pbHasOffset)
{
    *pbHasZone = 0;
    *pbHasOffset = false;
    // A Z anywhere decides the matter before any offset is looked for. The minutes are not written
    // then, and pbHasOffset stays false.
    if (strchr(szText, 'Z') != nullptr) {
        *pbHasZone = 1;
        return APP_OK;
    }
    // The sign is searched from the first colon of the time, because the dashes of the date would
    // otherwise be taken for a negative offset.
    const char *szColon = strchr(szText, ':');
    if (szColon == nullptr) {
        return APP_OK;
    }
    int nHours = 0;
    int nMinutes = 0;
    const char *p = strchr(szColon, '-');
    if (p != nullptr) {
        // The sign is matched as a literal and applied to the whole sum, so "-00:30" gives -30
        // although its hour is 0. "-05:30" gives -(5 * 60 + 30) = -330.
        if (AppSscanf(p, "-%02d:%02d", &nHours, &nMinutes) < 2) {
            return APP_ERR_INVALID;
        }
        *pnMinutes = -(nHours * 60 + nMinutes);
    } else if ((p = strchr(szColon, '+')) != nullptr) {
        if (AppSscanf(p, "+%02d:%02d", &nHours, &nMinutes) < 2) {
            return APP_ERR_INVALID;
        }
        *pnMinutes = nHours * 60 + nMinutes;
    } else {
        // Neither Z nor a sign: a time without a zone is valid, and both flags stay clear.
        return APP_OK;
    }
    *pbHasZone = 1;
    *pbHasOffset = true;
    return APP_OK;
}

// Appends behind the text; false when it does not fit.
bool Append(char *szBuf, uint32_t dwBufSize, uint32_t *pdwLen, const char *szFormat, ...)
    __attribute__((format(printf, 4, 5)));
bool Append(char *szBuf, uint32_t dwBufSize, uint32_t *pdwLen, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    char ach[64];
    int n = vsnprintf(ach, sizeof(ach), szFormat, ap);
    va_end(ap);
    // The >= keeps one byte for the terminator: 19 characters need a buffer of 20. On refusal
    // neither the buffer nor the length changes, so the earlier text stays terminated.
    if (n < 0 || *pdwLen + static_cast<uint32_t>(n) >= dwBufSize) {
        return false;
    }
    memcpy(szBuf + *pdwLen, ach, static_cast<size_t>(n) + 1);
    *pdwLen += static_cast<uint32_t>(n);
    return true;
}
}  // namespace

// Milliseconds are dropped. A null pointer gives 0, the same value as 1970-01-01 00:00:00, while
// an unrepresentable date gives 0xFFFFFFFF.
uint32_t AppConvertTimeToU32(const TAppTime *ptTime)
{
    if (ptTime == nullptr) {
        return 0;
    }
    return SecondsFromFields(ptTime->wYear, ptTime->byMonth, ptTime->byDay, ptTime->byHour, ptTime->byMinute,
                             ptTime->bySecond);
}

uint32_t AppConvertU32ToTime(uint32_t dwTime, TAppTime *ptTime)
{
    if (ptTime == nullptr) {
        return APP_ERR_INVALID;
    }
    time_t tSec = static_cast<time_t>(dwTime);
    struct tm t;
    if (gmtime_r(&tSec, &t) == nullptr) {
        return APP_ERR_FAILED;
    }
    // The struct tm counts years from 1900 and months from 0; these additions undo what
    // SecondsFromFields subtracts. A 32-bit time ends in 2106, so each field fits its narrower
    // type.
    ptTime->wYear = static_cast<uint16_t>(t.tm_year + 1900);
    ptTime->byMonth = static_cast<uint8_t>(t.tm_mon + 1);
    ptTime->byDay = static_cast<uint8_t>(t.tm_mday);
    ptTime->byHour = static_cast<uint8_t>(t.tm_hour);
    ptTime->byMinute = static_cast<uint8_t>(t.tm_min);
    ptTime->bySecond = static_cast<uint8_t>(t.tm_sec);
    ptTime->dwMilliSecond = 0;
    return APP_OK;
}

// pdwLen goes in as the size of the buffer and comes out as the length of the text without its
// terminator, so it must be set again before the next call.
uint32_t AppConvertTAppTimeToStr(int32_t bWithMs, const TAppTime *ptTime, char *szBuf, uint32_t *pdwLen)
{
    if (ptTime == nullptr || szBuf == nullptr || pdwLen == nullptr) {
        return APP_ERR_INVALID;
    }
    if (*pdwLen == 0) {
        return APP_OK;  // no room for even a terminator: the length stays 0
    }
    if (bWithMs) {
        AppSnprintf(szBuf, *pdwLen, "%04u-%02u-%02u %02u:%02u:%02u.%lu", ptTime->wYear, ptTime->byMonth,
                    ptTime->byDay, ptTime->byHour, ptTime->byMinute, ptTime->bySecond,
                    static_cast<unsigned long>(ptTime->dwMilliSecond));
    } else {
        AppSnprintf(szBuf, *pdwLen, "%04u-%02u-%02u %02u:%02u:%02u", ptTime->wYear, ptTime->byMonth, ptTime->byDay,
                    ptTime->byHour, ptTime->byMinute, ptTime->bySecond);
    }
    *pdwLen = static_cast<uint32_t>(strlen(szBuf));
    return APP_OK;
}

uint32_t AppConvertXsdDatetime2U32(const char *szText, uint32_t *pdwTime, int32_t *pbHasZone, uint32_t *pdwMs,
                                   int32_t *pnZoneMinutes)
{
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
    // All six fields must match. Whatever follows the seconds is not looked at here; the fraction
    // and the zone are searched for separately in the same text.
    if (AppSscanf(szText, "%04d-%02d-%02dT%02d:%02d:%02d", &nYear, &nMonth, &nDay, &nHour, &nMinute, &nSecond) <
        6) {
        return APP_ERR_INVALID;
    }
    uint32_t dwMs = ParseMilliseconds(szText);
    int32_t bHasZone = 0;
    int32_t nZoneMinutes = 0;
    bool bHasOffset = false;
    uint32_t dwRet = ParseZone(szText, &bHasZone, &nZoneMinutes, &bHasOffset);
    // No output has been written up to this point, so a malformed offset leaves all the caller's
    // variables untouched.
    if (dwRet != APP_OK) {
        return dwRet;
    }
    // The seconds come from the fields as written, without applying the offset:
    // "2024-01-01T08:00:00+08:00" stores the second of 08:00 UTC and reports 480 minutes
    // separately. An unrepresentable date stores 0xFFFFFFFF and still returns APP_OK.
    if (pdwTime != nullptr) {
        *pdwTime = SecondsFromFields(nYear, nMonth, nDay, nHour, nMinute, nSecond);
    }
    if (pbHasZone != nullptr) {
        *pbHasZone = bHasZone;
    }
    if (pdwMs != nullptr) {
        *pdwMs = dwMs;
    }
    // Written only for a numeric offset; after a Z or without a zone the caller's value stays, so
    // it should be preset.
    if (pnZoneMinutes != nullptr && bHasOffset) {
        *pnZoneMinutes = nZoneMinutes;
    }
    return APP_OK;
}

// The counterpart of AppConvertXsdDatetime2U32: dwTime is printed as it is and the offset is only
// appended, never added to the time. When a later piece does not fit, APP_ERR_CONVERT is returned
// and the buffer keeps the pieces before it.
uint32_t AppConvertU322XsdDatetime(uint32_t dwTime, int32_t bWithZone, const uint32_t *pdwMs,
                                   const int32_t *pnZoneMinutes, char *szBuf, uint32_t dwBufSize)
{
    if (szBuf == nullptr || dwBufSize == 0) {
        return APP_ERR_INVALID;
    }
    TAppTime t;
    uint32_t dwRet = AppConvertU32ToTime(dwTime, &t);
    if (dwRet != APP_OK) {
        APP_LOG(APP_LOG_ERR, "[AB ERR] %s: AppConvertU32ToTime with %u failed (%d)\n", __func__, dwTime,
                static_cast<int>(dwRet));
        return dwRet;
    }
    szBuf[0] = '\0';
    uint32_t dwLen = 0;
    if (!Append(szBuf, dwBufSize, &dwLen, "%04d-%02d-%02dT%02d:%02d:%02d", t.wYear, t.byMonth, t.byDay, t.byHour,
                t.byMinute, t.bySecond)) {
        return APP_ERR_CONVERT;
    }
    if (pdwMs != nullptr) {
        // 1000 ms or more would print four digits and read back as a different fraction.
        if (*pdwMs >= 1000) {
            APP_LOG(APP_LOG_ERR, "[AB ERR] %s: dwMs %u is over 10000\n", __func__, *pdwMs);
            return APP_ERR_INVALID;
        }
        if (!Append(szBuf, dwBufSize, &dwLen, ".%03d", static_cast<int>(*pdwMs))) {
            return APP_ERR_CONVERT;
        }
    }
    if (!bWithZone) {
        return APP_OK;
    }
    bool bFits;
    if (pnZoneMinutes != nullptr && *pnZoneMinutes != 0) {
        // Sign and size are printed apart, because -30 minutes has the hour 0, which could not
        // carry a minus. Widening to long long first keeps the lowest 32-bit value in range.
        long long llAbs = llabs(static_cast<long long>(*pnZoneMinutes));
        bFits = Append(szBuf, dwBufSize, &dwLen, "%c%lld:%02lld", *pnZoneMinutes < 0 ? '-' : '+', llAbs / 60,
                       llAbs % 60);
    } else {
        bFits = Append(szBuf, dwBufSize, &dwLen, "Z");
    }
    return bFits ? APP_OK : APP_ERR_CONVERT;
}

uint32_t AppGetTick(void)
{
    return UlxOsTick32();
}

// Ticks are already milliseconds, so AppTickDiff results can be compared with timeouts directly.
uint32_t AppConvertTickToMS(uint32_t dwTick)
{
    return dwTick;
}

uint32_t AppTickDiff(uint32_t dwStart, uint32_t dwEnd)
{
    // Unsigned subtraction stays right across one wrap of the counter: from 0xFFFFFFF0 to
    // 0x00000010 gives 32. Comparing the two ticks directly would fail there.
    return dwEnd - dwStart;
}

void AppDelay(uint32_t dwMs)
{
    if (dwMs != 0) {
        UlxOsSleep(dwMs);
    }
}
