// Entry points of the older log revision: no truncation notice, no start
// check for plain and trace lines, and module lines by number only, laid out
// as "[time][module-level][tid-n]: message" and sent to the screen and files.
#ifdef ULX_VARIANT_RENDIX
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>

#include "core/ulxglobal.h"
#include "log/ulxlogeng.h"

namespace {
const size_t kModNameMax = 24;

// Formats a plain or trace line; false after the failure texts of szWho.
bool FormatLine(char *achBuf, int &n, const char *szWho, const char *szFormat, va_list ap)
{
    n = vsnprintf(achBuf, ULX_MAX_LOG_MSG_LEN, szFormat, ap);
    // An empty result counts as a failure, so the callers queue at least one character.
    if (n == 0 || n < 0) {
        printf("Ulx: _vsnprintf() failed in %s().\n", szWho);
        return false;
    }
    // The line is dropped, not cut: n is the length of the full text, which the buffer does not
    // hold.
    if (n >= ULX_MAX_LOG_MSG_LEN) {
        printf("Ulx: msg's length is over MAX_LOG_MSG_LEN in %s().\n", szWho);
        return false;
    }
    return true;
}

// Appends a part only while the whole line still fits.
void AddPart(std::string &sLine, const std::string &sPart)
{
    // The bound leaves room for the terminator and is the longest line that UlxTrcPrintf accepts.
    // A part that does not fit is left out whole, yet a shorter one after it may still be added.
    if (sLine.size() + sPart.size() <= ULX_MAX_LOG_MSG_LEN - 1) {
        sLine += sPart;
    }
}
}  // namespace

void UlxPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...)
{
    if (!g_tUlx.bInitd || g_tUlx.bQuitting || szFormat == nullptr || (!bScreen && !bFile)) {
        return;
    }
    char achBuf[ULX_MAX_LOG_MSG_LEN];
    va_list ap;
    va_start(ap, szFormat);
    int n = vsnprintf(achBuf, sizeof(achBuf), szFormat, ap);
    va_end(ap);
    // Accepts 1 to ULX_MAX_LOG_MSG_LEN - 1 characters; an empty, failed or over-long text is
    // reported with its length and dropped.
    if (n < 1 || n > ULX_MAX_LOG_MSG_LEN - 1) {
        printf("UlxPrintf _vsnprintf fail, len=%d\n", n);
        return;
    }
    UlxLogObj().LogQueWrite(achBuf, 1, bScreen, bFile, static_cast<u32>(n));
}

void UlxLog(u8 byLevel, const char *szFormat, ...)
{
    if (szFormat == nullptr) {
        return;
    }
    BOOL bScrn = byLevel <= g_tUlxLogSet.byGlobalScrnLevel ? TRUE : FALSE;
    BOOL bFile = byLevel <= g_tUlxLogSet.byGlobalFileLevel ? TRUE : FALSE;
    // Tested before formatting, so a line that neither target wants costs only two comparisons.
    if (!bScrn && !bFile) {
        return;
    }
    char achBuf[ULX_MAX_LOG_MSG_LEN];
    int n = 0;
    va_list ap;
    va_start(ap, szFormat);
    bool bOk = FormatLine(achBuf, n, "UlxLog", szFormat, ap);
    va_end(ap);
    if (bOk) {
        UlxLogObj().LogQueWrite(achBuf, 0, bScrn, bFile, static_cast<u32>(n));
    }
}

void UlxTrcPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...)
{
    if (szFormat == nullptr || (!bScreen && !bFile)) {
        return;
    }
    char achBuf[ULX_MAX_LOG_MSG_LEN];
    int n = 0;
    va_list ap;
    va_start(ap, szFormat);
    bool bOk = FormatLine(achBuf, n, "UlxTrcPrintf", szFormat, ap);
    va_end(ap);
    if (bOk) {
        UlxLogObj().LogQueWrite(achBuf, 0, bScreen, bFile, static_cast<u32>(n));
    }
}

void UlxLogText(const char *szText, u32 dwLen, BOOL bScreen, BOOL bFile)
{
    if (szText == nullptr || (!bScreen && !bFile)) {
        return;
    }
    UlxLogObj().LogQueWrite(szText, 0, bScreen, bFile, dwLen);
}

void UlxLogModuleByNum(const TUlxLogLocation *ptLoc, u32 dwModule, u8 byLevel, const char *szFormat, ...)
{
    if (!g_tUlx.bInitd || g_tUlx.bQuitting || szFormat == nullptr) {
        return;
    }
    char achMsg[ULX_MAX_LOG_MSG_LEN];
    va_list ap;
    va_start(ap, szFormat);
    int n = vsnprintf(achMsg, sizeof(achMsg), szFormat, ap);  // a longer message is cut
    va_end(ap);
    if (n < 0) {
        return;
    }
    const bool bKnown = dwModule <= 0xFF;
    // A number above 0xFF cannot be looked up as a u8, so it gets the name "null" and level 8. The
    // module's level only limits the screen; the files below have their own conditions.
    const u8 byModLevel = bKnown ? UlxLogModuleLevel(static_cast<u8>(dwModule)) : 8;
    // Only levels 0 and 1 can reach the screen, however high the module's level is set.
    const BOOL bScrn = (byLevel <= byModLevel && byLevel <= 1) ? TRUE : FALSE;

    std::string sLine;
    char achPart[256];
    // Read once, so the test and the format use the same value.
    u8 byTime = g_tUlxLogSet.byTimeLevel;
    if (byTime != 0) {
        UlxLogFormatTime(achPart, sizeof(achPart), byTime);
        AddPart(sLine, achPart);
    }
    std::string sModule = bKnown ? UlxLogModNameByNum(static_cast<u8>(dwModule)) : "null";
    AddPart(sLine, "[" + sModule.substr(0, kModNameMax) + "-" + UlxLogLevelName(byLevel) + "]");
    if (g_tUlxLogSet.byPrefix != 0) {
        snprintf(achPart, sizeof(achPart), "[tid-%lu]: ", static_cast<unsigned long>(UlxOsCurrentThreadId()));
        AddPart(sLine, achPart);
    }
    std::string sMsg(achMsg);
    if (g_tUlxLogSet.byCompileInfo != 0) {
        if (!sMsg.empty() && sMsg.back() == '\n') {
            sMsg.back() = '\\';
        }
        AddPart(sLine, sMsg);
        const char *szFile = ptLoc != nullptr && ptLoc->szFile != nullptr ? ptLoc->szFile : "";
        // Moves szFile past the last separator of either kind: "src/log/a.cpp" becomes "a.cpp".
        for (const char *p = szFile; *p != '\0'; p++) {
            if (*p == '/' || *p == '\\') {
                szFile = p + 1;
            }
        }
        snprintf(achPart, sizeof(achPart), "%s(%u) %s()", szFile,
                 static_cast<unsigned>(ptLoc != nullptr ? ptLoc->nLine : -1),
                 ptLoc != nullptr && ptLoc->szFunc != nullptr ? ptLoc->szFunc : "");
        AddPart(sLine, achPart);
        AddPart(sLine, "\n");
    } else {
        AddPart(sLine, sMsg);
    }

    // The finished line goes in as an argument, since a '%' in the message would otherwise be
    // formatted a second time. With bScrn false the call returns at once.
    UlxTrcPrintf(bScrn, FALSE, "%s", sLine.c_str());
    if (byLevel == 8) {
        return;  // never to a file
    }
    // Bit 2 selects the run log and bit 1 the error log. With both on and byRunLogLevel at 5,
    // level 2 gives 3 (both), level 4 gives 2 (run log only) and level 6 gives 0, so nothing is
    // forwarded.
    u32 dwMask = 0;
    if (g_tUlxLogSet.byRunLogOn != 0 && byLevel <= g_tUlxLogSet.byRunLogLevel) {
        dwMask |= 2;
    }
    if (g_tUlxLogSet.byErrLogOn != 0 && (byLevel == 1 || byLevel == 2)) {
        dwMask |= 1;
    }
    if (dwMask != 0) {
        UlxLogObj().Forward(nullptr, dwMask, sLine.c_str(), static_cast<u32>(sLine.size()));
    }
}
#endif
