// The engine log. A line is built on the caller's stack and handed to each
// output in turn; the platform serialises its own outputs, so no lock here.
#include "rdxlog.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "core/util/rdxlogtap.h"
#include "rdxtime.h"
#include "ulx/ulxcore.h"
#include "ulx/ulxlog.h"

namespace {
const size_t kLineSize = 2048;  // 2047 characters and the terminating zero
const char *const kFileName = "rendix.log";
const unsigned kFileSizeKB = 5120;

std::atomic<unsigned> g_dwFlags{RDX_LOG_OFF};
std::atomic<unsigned> g_dwLevelMask{RDX_LOG_ERROR | RDX_LOG_WARN};

std::atomic<PFRdxLogTap> g_pfTap{nullptr};
std::atomic<void *> g_pTapCtx{nullptr};

const char *LevelPrefix(int nLevel)
{
    switch (nLevel) {
    case RDX_LOG_ERROR:
        return "[error] ";
    case RDX_LOG_WARN:
        return "[warn] ";
    case RDX_LOG_INFO:
        return "[info] ";
    case RDX_LOG_DEBUG:
        return "[debug] ";
    default:
        return "[unknown] ";
    }
}

// Appends what still fits, always leaving room for the terminating zero.
void Append(char *achLine, size_t &n, const char *szPart)
{
    size_t nPart = strnlen(szPart, kLineSize - 1 - n);
    memcpy(achLine + n, szPart, nPart);
    n += nPart;
    achLine[n] = '\0';
}

// Held while a tap runs, so that removing the tap waits for lines of other
// threads still inside it and its context can go right after.
std::mutex g_tTapLock;

void Tap(unsigned dwOutput, const char *szLine)
{
    if (g_pfTap.load(std::memory_order_acquire) == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> tGuard(g_tTapLock);
    PFRdxLogTap pfTap = g_pfTap.load(std::memory_order_acquire);
    if (pfTap != nullptr) {
        pfTap(dwOutput, szLine, g_pTapCtx.load(std::memory_order_acquire));
    }
}
}  // namespace

void RdxPrintLog(int nLevel, const char *szModule, const char *szFormat, ...)
{
    const unsigned dwFlags = g_dwFlags.load(std::memory_order_relaxed);
    if ((static_cast<unsigned>(nLevel) & g_dwLevelMask.load(std::memory_order_relaxed)) == 0 ||
        (dwFlags & RDX_LOG_OFF) != 0 || szFormat == nullptr) {
        return;
    }
    TVDTime tNow;
    VDTimeNow(&tNow);

    char achLine[kLineSize];
    size_t n = 0;
    Append(achLine, n, "\n");
    Append(achLine, n, tNow.achText);
    Append(achLine, n, " Rendix->");
    Append(achLine, n, szModule != nullptr ? szModule : "");
    Append(achLine, n, LevelPrefix(nLevel));
    char achTid[32];
    snprintf(achTid, sizeof(achTid), "[tid:%lu] ", static_cast<unsigned long>(gettid()));
    Append(achLine, n, achTid);
    va_list ap;
    va_start(ap, szFormat);
    vsnprintf(achLine + n, kLineSize - n, szFormat, ap);  // cut to the room left
    va_end(ap);

    if (dwFlags & RDX_LOG_CONSOLE) {
        Tap(RDX_LOG_CONSOLE, achLine);
        UlxPrintf(TRUE, FALSE, "%s", achLine);
    }
    if (dwFlags & RDX_LOG_STDOUT) {
        Tap(RDX_LOG_STDOUT, achLine);
        fputs(achLine, stdout);
        fflush(stdout);
    }
    if (dwFlags & RDX_LOG_FILE) {
        Tap(RDX_LOG_FILE, achLine);
        UlxPrintf(FALSE, TRUE, "%s", achLine);
    }
}

int RdxConfigLog(unsigned dwFlags, unsigned dwLevelMask, const char *szDir, unsigned dwMaxSizeKB,
                 unsigned dwMaxFiles)
{
    if (dwFlags & RDX_LOG_FILE) {
        if (szDir == nullptr) {
            return 1;
        }
        UlxCloseLogFile();
        if (!IsUlxInitd()) {
            return 1;
        }
        // The size is only checked: every file may grow to the fixed size.
        if (dwMaxSizeKB == 0 || dwMaxFiles == 0) {
            printf("dwMaxSizeKB or dwMaxFiles equal zero!\n");
            fflush(stdout);
            return 1;
        }
        if (!UlxOpenLogFile(szDir, kFileName, kFileSizeKB, dwMaxFiles)) {
            return 1;
        }
    }
    g_dwFlags = dwFlags;
    g_dwLevelMask = dwLevelMask;
    return 0;
}

void RdxUnConfigLog(void)
{
    if (g_dwFlags.load() & RDX_LOG_FILE) {
        UlxCloseLogFile();
    }
    g_dwLevelMask = RDX_LOG_ERROR | RDX_LOG_WARN;
    g_dwFlags = RDX_LOG_OFF;
}

void RdxLogSetTap(PFRdxLogTap pfTap, void *pCtx)
{
    std::lock_guard<std::mutex> tGuard(g_tTapLock);
    g_pTapCtx.store(pCtx, std::memory_order_release);
    g_pfTap.store(pfTap, std::memory_order_release);
}
