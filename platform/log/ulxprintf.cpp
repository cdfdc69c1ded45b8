// Line output. Until the log task takes lines over, screen lines go straight
// to standard output and file lines are dropped.
#include <stdarg.h>
#include <stdio.h>

#include "ulx/ulxlog.h"

void UlxPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...)
{
    (void)bFile;
    if (szFormat == nullptr || !bScreen) {
        return;
    }
    va_list ap;
    va_start(ap, szFormat);
    vprintf(szFormat, ap);
    va_end(ap);
    fflush(stdout);
}

void UlxLog(u8 byLevel, const char *szFormat, ...)
{
    (void)byLevel;
    if (szFormat == nullptr) {
        return;
    }
    va_list ap;
    va_start(ap, szFormat);
    vprintf(szFormat, ap);
    va_end(ap);
    fflush(stdout);
}
