// The entry points through which every part of a deliverable writes a line:
// format into a buffer on the caller's stack, then queue it for the log task.
#ifndef ULX_VARIANT_RENDIX
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/ulxglobal.h"
#include "log/ulxlogeng.h"
#include "log/ulxscreen.h"

namespace {
// Formats into achBuf (ULX_MAX_LOG_MSG_LEN bytes) and returns the length to
// queue, or -1 after the failure text. An over-long text first queues the
// notice with the formatter's length, then is cut to 5999 characters.
int FormatForQueue(char *achBuf, const char *szWho, u32 dwType, BOOL bScrn, BOOL bFile, const char *szFormat,
                   va_list ap)
{
    int n = vsnprintf(achBuf, ULX_MAX_LOG_MSG_LEN, szFormat, ap);
    // An empty text gives 0 and is treated like a failure, so no empty line reaches the queue.
    if (n <= 0) {
        if (dwType == 1) {
            printf("Ulx: VSNPRINTF() failed in %s().,errno :%d\n", szWho, errno);
        } else {
            printf("Ulx: VSNPRINTF() failed in %s().\n", szWho);
        }
        return -1;
    }
    // vsnprintf returns the length the full text would have had. A text of 7000 characters gives
    // 7000, which the notice reports, while the buffer holds the first 5999 and n is set to that.
    if (n >= ULX_MAX_LOG_MSG_LEN) {
        char achNote[96];
        int nNote = snprintf(achNote, sizeof(achNote),
                             "Ulx: msg's length :%u is over MAX_LOG_MSG_LEN in %s().the msg was truncated\n",
                             static_cast<unsigned>(n), szWho);
        if (nNote > 0) {
            // Measured with strlen because nNote is the uncut length and may exceed what achNote
            // holds.
            UlxLogObj().LogQueWrite(achNote, dwType, bScrn, bFile, static_cast<u32>(strlen(achNote)));
        }
        printf("Ulx: msg's length is over MAX_LOG_MSG_LEN in %s().\n", szWho);
        n = ULX_MAX_LOG_MSG_LEN - 1;
    }
    return n;
}
}  // namespace

void UlxPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...)
{
    if (!g_tUlx.bInitd || g_tUlx.bQuitting || szFormat == nullptr) {
        return;
    }
    CUlxLog &tLog = UlxLogObj();
    // File output here also needs a connected screen client and an open log file; otherwise the
    // line goes to the screen alone or is dropped.
    if (bFile && (!UlxScreenClientConnected() || tLog.logFileOpen == 0)) {
        bFile = FALSE;
    }
    if (!bScreen && !bFile) {
        return;
    }
    // The whole buffer lies on the caller's stack, so each thread that logs needs room for it.
    char achBuf[ULX_MAX_LOG_MSG_LEN];
    va_list ap;
    va_start(ap, szFormat);
    int n = FormatForQueue(achBuf, "UlxPrintf", 1, bScreen, bFile, szFormat, ap);
    va_end(ap);
    if (n < 0) {
        return;
    }
    // In this mode the text is written at once in the caller's thread, bypassing the queue and
    // ignoring bScreen and bFile.
    if (g_bUlxPrint2Socket) {
        UlxScreenWrite(achBuf, static_cast<u32>(n));
        return;
    }
    tLog.LogQueWrite(achBuf, 1, bScreen, bFile, static_cast<u32>(n));
}

void UlxLog(u8 byLevel, const char *szFormat, ...)
{
    if (szFormat == nullptr) {
        return;
    }
    char achBuf[ULX_MAX_LOG_MSG_LEN];
    va_list ap;
    va_start(ap, szFormat);
    // Before the start there is no queueing: the line goes to stdout with a newline added and
    // without a level check, and is flushed at once.
    if (!g_tUlx.bInitd) {
        if (vsnprintf(achBuf, sizeof(achBuf), szFormat, ap) >= 0) {
            printf("%s\n", achBuf);
            fflush(stdout);
        }
        va_end(ap);
        return;
    }
    BOOL bScrn = byLevel <= g_tUlxLogSet.byGlobalScrnLevel ? TRUE : FALSE;
    BOOL bFile = byLevel <= g_tUlxLogSet.byGlobalFileLevel ? TRUE : FALSE;
    if (!bScrn && !bFile) {
        // va_start has already run, so each way out from here needs its own va_end.
        va_end(ap);
        return;
    }
    int n = FormatForQueue(achBuf, "UlxLog", 0, bScrn, bFile, szFormat, ap);
    va_end(ap);
    if (n >= 0) {
        UlxLogObj().LogQueWrite(achBuf, 0, bScrn, bFile, static_cast<u32>(n));
    }
}

void UlxTrcPrintf(BOOL bScreen, BOOL bFile, const char *szFormat, ...)
{
    // bQuitting is not tested, so trace lines are still queued during shutdown, unlike those of
    // UlxPrintf.
    if (!g_tUlx.bInitd || szFormat == nullptr || (!bScreen && !bFile)) {
        return;
    }
    char achBuf[ULX_MAX_LOG_MSG_LEN];
    va_list ap;
    va_start(ap, szFormat);
    int n = vsnprintf(achBuf, sizeof(achBuf), szFormat, ap);
    va_end(ap);
    if (n <= 0) {
        printf("Ulx: VSNPRINTF() failed in UlxTrcPrintf().\n");
        return;
    }
    // An over-long trace line is dropped whole, where UlxPrintf and UlxLog would queue it cut.
    if (n >= ULX_MAX_LOG_MSG_LEN) {
        printf("Ulx: msg's length is over MAX_LOG_MSG_LEN in UlxTrcPrintf().\n");
        return;
    }
    UlxLogObj().LogQueWrite(achBuf, 0, bScreen, bFile, static_cast<u32>(n));
}

void UlxLogText(const char *szText, u32 dwLen, BOOL bScreen, BOOL bFile)
{
    if (!g_tUlx.bInitd || szText == nullptr || (!bScreen && !bFile)) {
        return;
    }
    // The text is queued without formatting, so a '%' in it has no special meaning. dwLen is taken
    // from the caller as it is.
    UlxLogObj().LogQueWrite(szText, 0, bScreen, bFile, dwLen);
}
#endif
