// The debug-log module. Filters run before any formatting, so a line that no
// output takes costs two comparisons.
#include "ulx/debuglog.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include "ulx/ulxlog.h"
#include "ulx/ulxos.h"

namespace {
// Holds the levels and switches that DebugLogPrint consults for each line. It starts zeroed, so an
// unregistered module has an empty name and drops levels 1 to 5 until its levels are raised.
TDebugLogModule g_atModule[DEBUGLOG_MODULE_NUM];
std::atomic<u32> g_dwQueueFail{0};
// NvrQueuePush reports through DebugLogPrint, which may push again; this per-thread flag ends that
// loop at the nested call.
thread_local bool t_bInQueue = false;

const time_t kUtc8Offset = 8 * 3600;
const int kQueueMissing = 3;

bool ValidModule(int nModule)
{
    return nModule >= 0 && nModule < DEBUGLOG_MODULE_NUM;
}

// The stamp is UTC+8 whatever the process's time zone.
int FormatStamp(char *pBuf, size_t nSize)
{
    // Shifting the time by 28800 seconds and reading it as UTC gives the local date too: 20:00 UTC
    // on 31 December becomes 4:00 on 1 January, stamped " 4: 0: 0" because the padding is spaces.
    time_t t = UlxOsWallTime() + kUtc8Offset;
    struct tm tmUtc8;
    gmtime_r(&t, &tmUtc8);
    return snprintf(pBuf, nSize, "%d-%d-%d %2d:%2d:%2d ", tmUtc8.tm_year + 1900, tmUtc8.tm_mon + 1, tmUtc8.tm_mday,
                    tmUtc8.tm_hour, tmUtc8.tm_min, tmUtc8.tm_sec);
}
}  // namespace

TDebugLogModule *DebugLogModule(int nModule)
{
    return ValidModule(nModule) ? &g_atModule[nModule] : nullptr;
}

// Returns 1 for the first valid registration and 0 for a bad number, a repeat or a text of 32 or
// more characters. All checks precede the first store, so a refused call leaves the record
// untouched.
int DebugLogRegist(int nModule, const char *szName, const char *szFileTag)
{
#ifdef ULX_VARIANT_CLIENT
    const int nLimit = 256;  // the client's numbers are 0 to 255
#else
    const int nLimit = DEBUGLOG_MODULE_NUM;
#endif
    if (nModule < 0 || nModule >= nLimit) {
        return 0;
    }
    TDebugLogModule &t = g_atModule[nModule];
    if (t.dwRegistered) {
        return 0;
    }
    if (szFileTag != nullptr && strlen(szFileTag) >= DEBUGLOG_NAME_LEN) {
        return 0;
    }
    if (szName != nullptr && strlen(szName) >= DEBUGLOG_NAME_LEN) {
        return 0;
    }
    // Standard output stays off despite its level, because dwStdout is set to 0 below. The file
    // settings are not touched.
    t.nForwardLevel = 2;
    t.nRecordLevel = 2;
    t.nStdoutLevel = 2;
    snprintf(t.achDir, sizeof(t.achDir), "./");
    t.dwForward = 1;
    t.dwSize = 0x20000;
    t.dwStdout = 0;
    snprintf(t.achName, sizeof(t.achName), "%s", szName != nullptr ? szName : "debuglog");
    snprintf(t.achFileTag, sizeof(t.achFileTag), "%s", szFileTag != nullptr ? szFileTag : "log");
    t.dwRegistered = 1;
    return 1;
}

// Nothing in this system creates the shared queue: the offer reports that and fails.
int NvrQueuePush(const TNvrQueueItem *ptItem)
{
    (void)ptItem;
    if (!t_bInQueue) {
        t_bInQueue = true;
        DebugLogPrint(DEBUGLOG_MOD_QUEUE_ASSERT, 1, "QUEUE_ASSERT faild line:%d\n", __LINE__);
        t_bInQueue = false;
    }
    return kQueueMissing;
}

void DebugLogPrint(int nModule, int nLevel, const char *szFormat, ...)
{
    if (szFormat == nullptr) {
        return;
    }
    if (!g_atModule[DEBUGLOG_MOD_NVRLOG].dwRegistered) {
        DebugLogRegist(DEBUGLOG_MOD_NVRLOG, "[NVRLOG]", "nvrlog");
    }
    if (!ValidModule(nModule)) {
        UlxPrintf(TRUE, FALSE, "modid(%d) is err\n", nModule);
        return;
    }
    const TDebugLogModule &t = g_atModule[nModule];
    const bool bAlways = nLevel == DEBUGLOG_LEVEL_ALWAYS;
    // Higher numbers are less important. With both levels at 2, level 3 stops here, so raising
    // only nFileLevel or nStdoutLevel does not let it through.
    if (!bAlways && nLevel > t.nRecordLevel && nLevel > t.nForwardLevel) {
        return;
    }
    const bool bRecord = bAlways || nLevel <= t.nRecordLevel;

    char achLine[DEBUGLOG_LINE_MAX];
    int nLen = 0;
    if (bRecord) {
        nLen = FormatStamp(achLine, sizeof(achLine));
    }
    nLen += snprintf(achLine + nLen, sizeof(achLine) - static_cast<size_t>(nLen), "%s: ", t.achName);
    // snprintf returns the length it wanted, not what it wrote, so the offset is checked before
    // the text is appended.
    if (nLen < static_cast<int>(sizeof(achLine)) - 1) {
        va_list ap;
        va_start(ap, szFormat);
        vsnprintf(achLine + nLen, sizeof(achLine) - static_cast<size_t>(nLen), szFormat, ap);
        va_end(ap);
    }

    // DEBUGLOG_LEVEL_ALWAYS gives no exemption here or in DebugLogWriteFile; both compare the
    // plain number.
    if (t.dwStdout == 1 && nLevel <= t.nStdoutLevel) {
        fputs(achLine, stdout);
    }
    if (bRecord) {
        TDebugLogQueueData tData;
        tData.nLevel = nLevel;
        tData.nModule = nModule;
        memset(tData.achLine, 0, sizeof(tData.achLine));
        // Copies no terminator; the zeroed buffer supplies it, as the line has at most 1023
        // characters.
        memcpy(tData.achLine, achLine, strlen(achLine));
        // Points at a local, so the push must not keep the pointer after it returns.
        TNvrQueueItem tItem{1, 0, 0, 0, sizeof(tData), &tData};
        int nRet = NvrQueuePush(&tItem);
        // A failed push is counted, but the line still goes on to the file and the console.
        if (nRet != 0) {
            printf("push loginfo failed,eRet:%d\n", nRet);
            g_dwQueueFail++;
        }
    }
    DebugLogWriteFile(nModule, achLine, nLevel);
    if (bAlways || (nModule != DEBUGLOG_MOD_NVRLOG && t.dwForward == 1 && nLevel <= t.nForwardLevel)) {
        UlxPrintf(TRUE, FALSE, "%s", achLine);
    }
}

// Returns 0 on every path, so the result does not tell whether the line was written.
int DebugLogWriteFile(int nModule, const char *szLine, int nLevel)
{
    if (!ValidModule(nModule) || szLine == nullptr) {
        return 0;
    }
    const TDebugLogModule &t = g_atModule[nModule];
    if (!t.dwFileFlag || nLevel > t.nFileLevel || t.achFilePath[0] == '\0') {
        return 0;
    }
    FILE *pFile = fopen(t.achFilePath, "a+");
    if (pFile == nullptr) {
        return 0;
    }
    fseek(pFile, 0, SEEK_END);
    long lSize = ftell(pFile);
    // Widened before multiplying, since 5000 MB is 5242880000 bytes and would overflow 32 bits.
    // The size is tested before writing, so the last accepted line may pass the limit.
    u64 qwLimit = static_cast<u64>(t.dwFileSizeMB) * 1048576u;
    if (lSize >= 0 && static_cast<u64>(lSize) <= qwLimit) {
        fputs(szLine, pFile);
    }
    fclose(pFile);
    return 0;
}

u32 DebugLogQueueFailCount(void)
{
    return g_dwQueueFail;
}

// Clears the registrations too, so modules can be registered again.
void DebugLogResetForTest(void)
{
    memset(g_atModule, 0, sizeof(g_atModule));
    g_dwQueueFail = 0;
}
