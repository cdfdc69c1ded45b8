// Wall-clock time in the engine's form: milliseconds since 1601 and a local
// calendar text.
#include "rdxtime.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

void VDFormatTime(TVDTime *ptTime)
{
    if (ptTime == nullptr) {
        return;
    }
    // A moment before 1970 gives a negative count: the unsigned difference wraps and the cast
    // restores its sign.
    const int64_t llUnixMs = static_cast<int64_t>(ptTime->qwMilliseconds - RDX_EPOCH_1601_MS);
    int64_t llSec = llUnixMs / 1000;
    int64_t llMs = llUnixMs % 1000;
    // Division truncates toward zero, so a count of -1 gives 0 s and -1 ms; borrowing a second
    // makes that -1 s and 999 ms, which keeps the milliseconds in 0 to 999 for the text.
    if (llMs < 0) {
        llSec -= 1;
        llMs += 1000;
    }
    const time_t tSec = static_cast<time_t>(llSec);
    struct tm tLocal;
    if (localtime_r(&tSec, &tLocal) == nullptr) {
        memset(&tLocal, 0, sizeof(tLocal));
    }
    char achText[64];
    snprintf(achText, sizeof(achText), "%d-%02d-%02d %02d:%02d:%02d.%03u", tLocal.tm_year + 1900, tLocal.tm_mon + 1,
             tLocal.tm_mday, tLocal.tm_hour, tLocal.tm_min, tLocal.tm_sec, static_cast<unsigned>(llMs));
    memset(ptTime->achText, 0, sizeof(ptTime->achText));
    // Copies at most one byte less than the field holds, so the zeroes set above terminate a cut
    // text too.
    memcpy(ptTime->achText, achText, strnlen(achText, sizeof(ptTime->achText) - 1));
    // -1 makes mktime work out for itself whether daylight saving applies.
    tLocal.tm_isdst = -1;
    ptTime->llSeconds = static_cast<int64_t>(mktime(&tLocal));
}

void VDTimeNow(TVDTime *ptTime)
{
    if (ptTime == nullptr) {
        return;
    }
    ptTime->qwMilliseconds = VDMilliseconds();
    memset(ptTime->achText, 0, sizeof(ptTime->achText));
    VDFormatTime(ptTime);
}

uint64_t VDMilliseconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000) +
           RDX_EPOCH_1601_MS;
}
