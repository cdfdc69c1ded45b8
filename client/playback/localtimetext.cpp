/*
 * Converts between local time texts such as 2024-03-05T08:09:07 and time since 1970. Reading
 * splits the text into checked fields, counts them as if they were UTC, and then looks for the
 * instant at which the local zone shows that clock time. Writing goes the other way through
 * QDateTime.
 */
#include "localtimetext.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <QDate>
#include <QDateTime>

namespace {

struct TLocalFields {
    int nYear, nMonth, nDay, nHour, nMinute, nSecond, nMSec;
};

// Exactly nCount digits at *ppsz; advances past them.
bool ReadDigits(const char **ppsz, int nCount, int *pnValue)
{
    int nValue = 0;
    for (int i = 0; i < nCount; i++) {
        const char ch = (*ppsz)[i];
        // The terminating zero is no digit either, so a short text ends the loop before anything
        // behind it is read.
        if (ch < '0' || ch > '9') {
            return false;
        }
        nValue = nValue * 10 + (ch - '0');
    }
    *ppsz += nCount;
    *pnValue = nValue;
    return true;
}

bool Expect(const char **ppsz, char ch)
{
    if (**ppsz != ch) {
        return false;
    }
    (*ppsz)++;
    return true;
}

// Seconds and their fraction are optional, and trailing blanks and a closing DST are accepted
// without changing the fields. Dates missing from the calendar, such as 2024-02-30, are refused.
bool ParseFields(const char *psz, TLocalFields *pt)
{
    memset(pt, 0, sizeof(*pt));
    if (!ReadDigits(&psz, 4, &pt->nYear) || !Expect(&psz, '-') || !ReadDigits(&psz, 2, &pt->nMonth) ||
        !Expect(&psz, '-') || !ReadDigits(&psz, 2, &pt->nDay) || !Expect(&psz, 'T') ||
        !ReadDigits(&psz, 2, &pt->nHour) || !Expect(&psz, ':') || !ReadDigits(&psz, 2, &pt->nMinute)) {
        return false;
    }
    if (*psz == ':') {
        psz++;
        if (!ReadDigits(&psz, 2, &pt->nSecond)) {
            return false;
        }
        if (*psz == '.' || *psz == ',') {
            psz++;
            int nDigits = 0;
            for (; *psz >= '0' && *psz <= '9'; psz++, nDigits++) {
                // Further digits are skipped, so .1239 gives 123; the loop below fills up short
                // fractions, so .5 gives 500.
                if (nDigits < 3) {
                    pt->nMSec = pt->nMSec * 10 + (*psz - '0');
                }
            }
            if (nDigits == 0) {
                return false;
            }
            for (; nDigits < 3; nDigits++) {
                pt->nMSec *= 10;
            }
        }
    }
    while (*psz == ' ') {
        psz++;
    }
    if (*psz != '\0' && strcmp(psz, "DST") != 0) {
        return false;
    }
    return QDate::isValid(pt->nYear, pt->nMonth, pt->nDay) && pt->nHour < 24 && pt->nMinute < 60 &&
           pt->nSecond < 60;
}

// The fields as if they were UTC: the "wall clock" seconds.
int64_t WallSeconds(const TLocalFields &t)
{
    const int64_t llDays = QDate(t.nYear, t.nMonth, t.nDay).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    return llDays * 86400 + t.nHour * 3600 + t.nMinute * 60 + t.nSecond;
}

// Seconds east of UTC of the local zone at an instant.
int64_t OffsetAt(int64_t llInstant)
{
    const time_t t = static_cast<time_t>(llInstant);
    struct tm tm;
    if (localtime_r(&t, &tm) == nullptr) {
        return 0;
    }
    return tm.tm_gmtoff;
}

}  // namespace

bool LocalTimeTextToMSecs(const char *szTime, int64_t *pllMSecs)
{
    TLocalFields t;
    if (szTime == nullptr || pllMSecs == nullptr || !ParseFields(szTime, &t)) {
        return false;
    }
    // The instant lies within a day of the wall time; the offsets a day
    // before and after are the ones in force on either side of any change.
    const int64_t llWall = WallSeconds(t);
    // Where the offset falls from 2 hours to 1, a wall time of 02:30 gives the candidates 00:30
    // and 01:30 UTC.
    const int64_t llBefore = llWall - OffsetAt(llWall - 86400);
    const int64_t llAfter = llWall - OffsetAt(llWall + 86400);
    int64_t llInstant = llBefore;  // no instant shows this wall time: the skipped hour
    bool bFound = false;
    for (int64_t llCandidate : {llBefore, llAfter}) {
        // A candidate counts only if it converts back to the same wall time. In a repeated hour
        // both do, and the later one wins.
        if (llCandidate + OffsetAt(llCandidate) == llWall && (!bFound || llCandidate > llInstant)) {
            llInstant = llCandidate;
            bFound = true;
        }
    }
    *pllMSecs = llInstant * 1000 + t.nMSec;
    return true;
}

// Returns 0 for unreadable text and for times before 1970, and drops the milliseconds.
uint32_t LocalTimeTextToSec(const char *szTime)
{
    int64_t llMSecs = 0;
    if (!LocalTimeTextToMSecs(szTime, &llMSecs) || llMSecs < 0) {
        return 0;
    }
    return static_cast<uint32_t>(llMSecs / 1000);
}

// The text takes 19 characters and the terminating zero; snprintf cuts it to fit a smaller buffer
// and still terminates it.
void SecToLocalTimeText(uint32_t dwSec, char *szOut, size_t nSize)
{
    if (szOut == nullptr || nSize == 0) {
        return;
    }
    const QDateTime tTime = QDateTime::fromSecsSinceEpoch(dwSec);
    const QDate tDate = tTime.date();
    const QTime tClock = tTime.time();
    snprintf(szOut, nSize, "%d-%02d-%02dT%02d:%02d:%02d", tDate.year(), tDate.month(), tDate.day(), tClock.hour(),
             tClock.minute(), tClock.second());
}
