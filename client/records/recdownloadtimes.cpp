/*
 * Turns device time texts into seconds and file names for a download. Both conversions go through
 * ReadTimeText, which fills a broken-down time; RecTimeToSec then reads it in the computer's local
 * zone, while CameraTimesToSec treats it as plain fields and corrects it by the camera's own zone
 * and summer settings. The name builders yield digits-only stamps, and LocalPath puts a finished
 * path into a fixed-size char field.
 */
#include "recdownloadtimes.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <QFile>

#include "netsdktime.h"

namespace {

// Equals 480 * 60, the table's value at index kChinaZoneIndex, so the two constants and
// s_anZoneMinutes must change together.
const int kChinaBase = 28800;
const uint32_t kChinaZoneIndex = 27;

// Minutes east of UTC, by index.
const int s_anZoneMinutes[] = {
    -720, -660, -600, -540, -480, -420, -360, -300, -270, -240, -210, -180, -120, -60, 0, 60, 120,
    180,  210,  240,  270,  300,  330,  345,  360,  390,  420,  480,  540,  570,  600, 660, 720, 780,
};

// Needs all six numbers and ignores what follows them, such as ".500". The struct is zeroed first,
// so even a failed read leaves defined fields. Ranges are not checked here.
bool ReadTimeText(const char *szTime, struct tm *ptTm)
{
    memset(ptTm, 0, sizeof(*ptTm));
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    if (szTime == nullptr ||
        sscanf(szTime, "%d-%d-%dT%d:%d:%d", &nYear, &nMonth, &nDay, &nHour, &nMinute, &nSecond) != 6) {
        return false;
    }
    ptTm->tm_year = nYear - 1900;
    ptTm->tm_mon = nMonth - 1;
    ptTm->tm_mday = nDay;
    ptTm->tm_hour = nHour;
    ptTm->tm_min = nMinute;
    ptTm->tm_sec = nSecond;
    return true;
}

// Codes 1 to 4 are half-hour steps: 2 gives 2 * 30 * 60 = 3600 seconds. Other codes give 0,
// meaning no correction.
int SummerOffsetSec(uint32_t dwCode)
{
    return dwCode >= 1 && dwCode <= 4 ? static_cast<int>(dwCode) * 30 * 60 : 0;
}

int MonthOf(int64_t llUtc)
{
    const time_t t = static_cast<time_t>(llUtc);
    struct tm tTm;
    gmtime_r(&t, &tTm);
    return tTm.tm_mon + 1;
}

QString Stamp(const struct tm &tTm)
{
    return QString::asprintf("%04d%02d%02d%02d%02d%02d", tTm.tm_year + 1900, tTm.tm_mon + 1, tTm.tm_mday, tTm.tm_hour,
                             tTm.tm_min, tTm.tm_sec);
}

}  // namespace

int TimeZoneIndexToSec(uint32_t dwIndex)
{
    if (dwIndex >= sizeof(s_anZoneMinutes) / sizeof(s_anZoneMinutes[0])) {
        return 0;
    }
    return s_anZoneMinutes[dwIndex] * 60;
}

uint32_t RecTimeToSec(const char *szTime)
{
    if (szTime == nullptr || strchr(szTime, 'T') == nullptr) {
        return 0;
    }
    struct tm tTm;
    if (!ReadTimeText(szTime, &tTm)) {
        return 0;
    }
    // mktime reads this field, and 0 makes it take the text as standard time instead of deciding
    // on summer time itself.
    tTm.tm_isdst = 0;
    return static_cast<uint32_t>(mktime(&tTm));
}

bool SpanProgress(uint32_t dwCur, uint32_t dwStart, uint32_t dwEnd, uint32_t *pdwProgress)
{
    *pdwProgress = 0;
    if (dwEnd == dwStart) {
        return true;
    }
    // The casts to double come before the subtraction, since unsigned values would wrap for a
    // dwCur before dwStart. For 100..300 and dwCur 150 this is 50 * 10000 / 200 = 2500, or 25.00
    // percent.
    const double dProgress = (static_cast<double>(dwCur) - dwStart) * 10000.0 / (static_cast<double>(dwEnd) - dwStart);
    if (dProgress < 0) {
        return false;
    }
    if (dProgress > 10000.0) {
        *pdwProgress = 10000;
        return false;
    }
    *pdwProgress = static_cast<uint32_t>(dProgress);
    return true;
}

void CameraTimesToSec(const TNetSystemTimeParamEx &tTime, const char *szStart, const char *szEnd,
                      uint32_t *pdwStart, uint32_t *pdwEnd)
{
    struct tm tTm;
    // timegm takes the fields as UTC, so the computer's zone has no influence.
    int64_t llStart = ReadTimeText(szStart, &tTm) ? static_cast<int64_t>(timegm(&tTm)) - kChinaBase : 0;
    int64_t llEnd = ReadTimeText(szEnd, &tTm) ? static_cast<int64_t>(timegm(&tTm)) - kChinaBase : 0;
    const TNetSummerParam &tSummer = tTime.tSummer;
    if (tSummer.bEnable != 0 && tSummer.tBegin.nMonth <= MonthOf(llStart) && tSummer.tEnd.nMonth >= MonthOf(llEnd)) {
        llStart -= SummerOffsetSec(tSummer.dwOffSet);
        llEnd -= SummerOffsetSec(tSummer.dwOffSet);
    }
    if (tTime.eTimeZone != kChinaZoneIndex) {
        // Swaps the eight hours taken off above for the camera's own offset. At index 28 (540
        // minutes) the shift is 28800 - 32400 = -3600, so nine hours are off in total.
        const int nShift = kChinaBase - TimeZoneIndexToSec(tTime.eTimeZone);
        llStart += nShift;
        llEnd += nShift;
    }
    *pdwStart = static_cast<uint32_t>(llStart);
    *pdwEnd = static_cast<uint32_t>(llEnd);
}

QString RecDownloadName(int nChnId, const char *szStart, const char *szEnd)
{
    struct tm tStart;
    struct tm tEnd;
    // The result can be ignored because of the zeroed struct: an unreadable text gives the stamp
    // "19000100000000".
    ReadTimeText(szStart, &tStart);
    ReadTimeText(szEnd, &tEnd);
    return QString("D%1_%2_%3").arg(nChnId).arg(Stamp(tStart), Stamp(tEnd));
}

QString PicDownloadName(int nChnId, const char *szTime)
{
    const size_t nLen = szTime != nullptr ? strlen(szTime) : 0;
    if (nLen != 14 || strspn(szTime, "0123456789") != nLen) {
        return QString();
    }
    return QString("D%1_%2.jpeg").arg(nChnId).arg(QString::fromLatin1(szTime));
}

bool LocalPath(const QString &strPath, char *szOut, size_t nFieldSize)
{
    const QByteArray byteLocal = QFile::encodeName(strPath);
    // A size equal to nFieldSize is refused too, as the terminator copied below needs one more
    // byte. szOut stays untouched on failure.
    if (static_cast<size_t>(byteLocal.size()) >= nFieldSize) {
        return false;
    }
    memcpy(szOut, byteLocal.constData(), static_cast<size_t>(byteLocal.size()) + 1);
    return true;
}
