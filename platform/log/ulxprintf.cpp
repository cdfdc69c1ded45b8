// Line output. Until the log task takes lines over, screen lines go straight
// to the console's client while one is connected and the screen switch is on,
// else to standard output; file lines are dropped.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "log/ulxlogcfg.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxtelnet.h"

namespace {
void Screen(const char *szText, u32 dwLen)
{
    if (UlxTelClientConnected()) {
        if (g_tUlxLogSet.bScrnLogEnable != 0) {
            UlxTelWrite(szText, dwLen);
        }
        return;
    }
    fwrite(szText, 1, dwLen, stdout);
    fflush(stdout);
}

void Emit(BOOL bScreen, const char *szFormat, va_list ap)
{
    if (szFormat == nullptr || !bScreen) {
        return;
    }
    char achLine[ULX_MAX_LOG_MSG_LEN + 1];
    int nLen = vsnprintf(achLine, sizeof(achLine), szFormat, ap);
    if (nLen < 0) {
        return;
    }
    Screen(achLine, static_cast<u32>(nLen) < sizeof(achLine) ? static_cast<u32>(nLen) : ULX_MAX_LOG_MSG_LEN);
}
}  // namespace

void UlxPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...)
{
    (void)bFile;
    va_list ap;
    va_start(ap, szFormat);
    Emit(bScreen, szFormat, ap);
    va_end(ap);
}

void UlxLog(u8 byLevel, const char *szFormat, ...)
{
    (void)byLevel;
    va_list ap;
    va_start(ap, szFormat);
    Emit(TRUE, szFormat, ap);
    va_end(ap);
}

void UlxTrcPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...)
{
    (void)bFile;
    va_list ap;
    va_start(ap, szFormat);
    Emit(bScreen, szFormat, ap);
    va_end(ap);
}

void UlxLogText(const char *szText, u32 dwLen, BOOL bScreen, BOOL bFile)
{
    (void)bFile;
    if (szText != nullptr && bScreen) {
        Screen(szText, dwLen);
    }
}

void UlxLogModule(const char *szModule, const char *szFunc, const char *szFile, s32 nLine, u8 byLevel,
                  const char *szFormat, ...)
{
    (void)szModule, (void)szFunc, (void)szFile, (void)nLine, (void)byLevel;
    va_list ap;
    va_start(ap, szFormat);
    Emit(TRUE, szFormat, ap);
    va_end(ap);
}

void UlxLogModuleByNum(const TUlxLogLocation *ptLoc, u32 dwModule, u8 byLevel, const char *szFormat, ...)
{
    (void)ptLoc, (void)dwModule, (void)byLevel;
    va_list ap;
    va_start(ap, szFormat);
    Emit(TRUE, szFormat, ap);
    va_end(ap);
}
