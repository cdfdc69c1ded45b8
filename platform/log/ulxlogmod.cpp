// Module lines: admitted before they are formatted, then laid out as
// "[time][level][module][thread]  message  compile-info" and queued whole.
#ifndef ULX_VARIANT_RENDIX
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "core/ulxglobal.h"
#include "log/ulxlogeng.h"

namespace {
// Turns a printf-style call into one finished line on the caller's own thread and stack. Both
// entry points open the argument list and pass it to ModuleLine, which checks the switches,
// formats the message, adds prefix and compile info, and hands the line to CUlxLog::Forward. A
// line that is refused, empty or too long is dropped without a word to the caller.
const size_t kPrefixMax = 127;
const size_t kInfoMax = 126;

// Appends a bracketed part only when it fits whole.
void AddPart(char *szPrefix, const char *szPart)
{
    // The limit leaves one byte of the 128 for the terminator: after 120 characters a part of 7
    // still fits, one of 8 is left out.
    if (strlen(szPrefix) + strlen(szPart) <= kPrefixMax) {
        strcat(szPrefix, szPart);
    }
}

void BuildPrefix(char *szPrefix, const char *szModule, u8 byLevel)
{
    char achPart[ULX_MAX_LOG_MSG_LEN];
    szPrefix[0] = '\0';
    u8 byTime = g_tUlxLogSet.byTimeLevel;
    if (byTime != 0) {
        UlxLogFormatTime(achPart, sizeof(achPart), byTime);
        AddPart(szPrefix, achPart);
    }
    // Short names are padded on the left to keep columns aligned: \"WARN\" becomes \"[  WARN]\".
    snprintf(achPart, sizeof(achPart), "[%6s]", UlxLogLevelName(byLevel));
    AddPart(szPrefix, achPart);
    snprintf(achPart, sizeof(achPart), "[%s]", szModule);
    AddPart(szPrefix, achPart);
    snprintf(achPart, sizeof(achPart), "[%6lu]", static_cast<unsigned long>(UlxOsCurrentThreadId()));
    AddPart(szPrefix, achPart);
}

void BuildInfo(char *szInfo, const char *szFile, s32 nLine, const char *szFunc)
{
    szInfo[0] = '\0';
    if (g_tUlxLogSet.byCompileInfo == 0) {
        return;
    }
    const char *szBase = szFile == nullptr ? "" : szFile;
    // Keeps what follows the last separator of either kind: \"a/b\\c.cpp\" gives \"c.cpp\".
    for (const char *p = szBase; *p != '\0'; p++) {
        if (*p == '/' || *p == '\\') {
            szBase = p + 1;
        }
    }
    snprintf(szInfo, kInfoMax + 1, " %s:%u %s()", szBase, static_cast<unsigned>(nLine), szFunc == nullptr ? "" : szFunc);
}

void ModuleLine(const char *szModule, const char *szFunc, const char *szFile, s32 nLine, u8 byLevel,
                const char *szFormat, va_list ap)
{
    if (!g_tUlx.bInitd || g_tUlx.bQuitting || szFormat == nullptr || szModule == nullptr ||
        !UlxLogModEnabled(byLevel, szModule)) {
        return;
    }
    char achMsg[ULX_MAX_LOG_MSG_LEN];
    int n = vsnprintf(achMsg, sizeof(achMsg), szFormat, ap);
    // vsnprintf returns the length the whole text needs, so a value at or above the buffer size
    // means it was cut; such a message is dropped, not shortened.
    if (n <= 0 || n >= ULX_MAX_LOG_MSG_LEN) {
        return;
    }
    // The layout below adds its own newline, so one at the end of the message is removed; n is at
    // least 1 here.
    if (achMsg[n - 1] == '\n') {
        achMsg[--n] = '\0';
    }
    char achPrefix[kPrefixMax + 1];
    char achInfo[kInfoMax + 1];
    BuildPrefix(achPrefix, szModule, byLevel);
    BuildInfo(achInfo, szFile, nLine, szFunc);
    char achLine[ULX_MAX_LOG_MSG_LEN + 1];
    int nLine2 = snprintf(achLine, sizeof(achLine), "%s  %s  %s\n", achPrefix, achMsg, achInfo);
    if (nLine2 <= 0 || nLine2 > ULX_MAX_LOG_MSG_LEN) {
        return;
    }
    UlxLogObj().Forward(szModule, byLevel, achLine, static_cast<u32>(nLine2));
}
}  // namespace

void UlxLogModule(const char *szModule, const char *szFunc, const char *szFile, s32 nLine, u8 byLevel,
                  const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    ModuleLine(szModule, szFunc, szFile, nLine, byLevel, szFormat, ap);
    va_end(ap);
}

void UlxLogModuleByNum(const TUlxLogLocation *ptLoc, u32 dwModule, u8 byLevel, const char *szFormat, ...)
{
    // Checked before the cast to u8, which would otherwise turn module 256 into module 0.
    const char *szModule = dwModule <= 0xFF ? UlxLogModNameByNum(static_cast<u8>(dwModule)) : "null";
    va_list ap;
    va_start(ap, szFormat);
    if (ptLoc == nullptr) {
        ModuleLine(szModule, "", "", -1, byLevel, szFormat, ap);
    } else {
        ModuleLine(szModule, ptLoc->szFunc, ptLoc->szFile, ptLoc->nLine, byLevel, szFormat, ap);
    }
    va_end(ap);
}
#endif
