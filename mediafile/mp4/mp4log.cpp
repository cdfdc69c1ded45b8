/*
 * Builds a log line in one stack buffer, the local date and time first and the caller's formatted
 * message behind it, and passes it to MfPrint in a single call.
 */
#include "mp4/mp4log.h"

#include <stdarg.h>
#include <stdio.h>
#include <time.h>

#include "common/mfdebug.h"
#include "ulx/ulxos.h"

void Mp4TimedLog(BOOL bPrint, const char *szFormat, ...)
{
    if (!bPrint) {
        return;
    }
    char achLine[8192];
    time_t tNow = UlxOsWallTime();
    struct tm tLocal;
    localtime_r(&tNow, &tLocal);
    int nHead = snprintf(achLine, sizeof(achLine), "%d-%d-%d %2d:%2d:%2d ", tLocal.tm_year + 1900, tLocal.tm_mon + 1,
                         tLocal.tm_mday, tLocal.tm_hour, tLocal.tm_min, tLocal.tm_sec);
    va_list ap;
    va_start(ap, szFormat);
    int nMsg = vsnprintf(achLine + nHead, sizeof(achLine) - (size_t)nHead, szFormat, ap);
    va_end(ap);
    // vsnprintf returns the length it needed, so a message that would be cut is dropped whole, as
    // is an empty one.
    if (nMsg < 1 || nHead + nMsg >= (int)sizeof(achLine)) {
        return;
    }
    /* The finished line holds paths and other outside text: print it as data. */
    MfPrint("%s", achLine);
}
