// The stream library's log and its debug commands.
#include "vavalog.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "core/api/rdxsettings.h"
#include "ulx/ulxcmd.h"
#include "ulx/ulxlog.h"

namespace {
const size_t kMessageMax = 1024;
// The files are used as a ring, tspslog0.log to tspslog2.log.
const int kFileCount = 3;
// The running process moves on once a file has 4194305 bytes or more; at its first write it goes
// on with a file of up to 4194303.
const long kRotateSize = 0x400001;
const long kReuseSize = 0x3FFFFF;
const char kVersion[] = "Vava version: V1.0.0, compile time: " __DATE__ " " __TIME__;

std::atomic<int> g_nDebugLevel{VAVA_DEBUG_NONE};
std::atomic<bool> g_bFileOn{false};
std::atomic<bool> g_bWriteOpen{false};

// Guards g_nFileIndex and the choosing, clearing and writing of the files.
std::mutex g_tFileLock;
int g_nFileIndex = -1;  // -1: not chosen yet in this process

// nLevel is a set of bits and the debug level the number of one bit: level 4 prints messages that
// have 1 << 4 = 16 set.
bool Selected(int nLevel)
{
    int nDebug = g_nDebugLevel.load(std::memory_order_relaxed);
    if (nLevel == VAVA_LOG_ALWAYS || nDebug == VAVA_DEBUG_ALL) {
        return true;
    }
    // The range check comes before the shift, which is undefined for a negative count or one of 32
    // and more.
    return nDebug >= 0 && nDebug < 32 && (static_cast<unsigned>(nLevel) & (1u << nDebug)) != 0;
}

void Print(const char *szText)
{
    printf("[VaVa] %s\n", szText);
    UlxPrintf(TRUE, FALSE, "[VaVa] %s\n", szText);
}

std::string FileName(const std::string &sDir, int nIndex)
{
    return sDir + "/tspslog" + std::to_string(nIndex) + ".log";
}

long FileSize(const std::string &sPath)
{
    struct stat tStat;
    // A missing file gives -1, which ChooseFile takes as free and which never reaches kRotateSize.
    return stat(sPath.c_str(), &tStat) == 0 ? static_cast<long>(tStat.st_size) : -1;
}

// The first write of the process picks the file to go on with: the first
// that is missing or still has room; the one after it is cleared so that the
// oldest is the one dropped next.
void ChooseFile(const std::string &sDir)
{
    int nIndex = -1;
    for (int i = 0; i < kFileCount; ++i) {
        long nSize = FileSize(FileName(sDir, i));
        if (nSize < 0 || nSize <= kReuseSize) {
            nIndex = i;
            break;
        }
    }
    // No file has room left, so the ring starts again at file 0, emptied first.
    if (nIndex < 0) {
        nIndex = 0;
        unlink(FileName(sDir, 0).c_str());
    }
    unlink(FileName(sDir, (nIndex + 1) % kFileCount).c_str());
    g_nFileIndex = nIndex;
}

FILE *OpenLogFile(const std::string &sPath, bool bTruncate)
{
    // O_NOFOLLOW makes the open fail if the log name is a symbolic link, and mode 0600 gives a new
    // file to its owner alone.
    int nFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (bTruncate ? O_TRUNC : O_APPEND);
    int fd = open(sPath.c_str(), nFlags, 0600);
    if (fd < 0) {
        perror("fopen");
        return nullptr;
    }
    FILE *pFile = fdopen(fd, bTruncate ? "w" : "a");
    if (pFile == nullptr) {
        perror("fopen");
        // When fdopen fails the descriptor still belongs to this function; after success the
        // caller's fclose closes it along with the stream.
        close(fd);
    }
    return pFile;
}

void WriteFile(const char *szText)
{
    std::string sBase = RdxDebugDir();
    if (sBase.empty()) {
        return;
    }
    std::string sDir = sBase + "/tspslog";
    // From the second message on the directory is normally there, so EEXIST is no failure.
    if (mkdir(sDir.c_str(), 0700) != 0 && errno != EEXIST) {
        perror("mkdir");
        return;
    }
    // Held until the line is written, so two threads can neither rotate at once nor mix their
    // lines.
    std::lock_guard<std::mutex> tGuard(g_tFileLock);
    if (g_nFileIndex < 0) {
        ChooseFile(sDir);
    }
    bool bTruncate = false;
    if (FileSize(FileName(sDir, g_nFileIndex)) >= kRotateSize) {
        // Going from file 1 to 2 removes 2 and 0 and keeps 1, so the previous file stays readable
        // next to the new one.
        g_nFileIndex = (g_nFileIndex + 1) % kFileCount;
        unlink(FileName(sDir, g_nFileIndex).c_str());
        unlink(FileName(sDir, (g_nFileIndex + 1) % kFileCount).c_str());
        bTruncate = true;
    }
    FILE *pFile = OpenLogFile(FileName(sDir, g_nFileIndex), bTruncate);
    if (pFile == nullptr) {
        return;
    }
    time_t tNow = time(nullptr);
    struct tm tLocal;
    localtime_r(&tNow, &tLocal);
    char achTime[64];
    snprintf(achTime, sizeof(achTime), "%04d-%02d-%02d %02d:%2d:%02d", tLocal.tm_year + 1900, tLocal.tm_mon + 1,
             tLocal.tm_mday, tLocal.tm_hour, tLocal.tm_min, tLocal.tm_sec);
    fprintf(pFile, "[%s] : %s", achTime, szText);
    fclose(pFile);
}

// Printing and file output are decided separately: with the files on, a warning is written even if
// its level isn't selected for print. The text is formatted only when at least one of the two
// wants it.
void Emit(int nLevel, bool bFile, const char *szFormat, va_list ap)
{
    bool bPrint = Selected(nLevel);
    bFile = bFile && g_bFileOn.load(std::memory_order_relaxed);
    if (!bPrint && !bFile) {
        return;
    }
    char achText[kMessageMax + 1];
    // Text beyond kMessageMax characters is cut; the extra byte of the buffer holds the
    // terminator.
    vsnprintf(achText, sizeof(achText), szFormat, ap);
    if (bPrint) {
        Print(achText);
    }
    if (bFile) {
        WriteFile(achText);
    }
}
}  // namespace

void VavaLog(int nLevel, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    Emit(nLevel, false, szFormat, ap);
    va_end(ap);
}

// Differs from VavaLog in that the message may also go to the log files, once tspslog has switched
// them on.
void VavaWarn(int nLevel, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    Emit(nLevel, true, szFormat, ap);
    va_end(ap);
}

int VavaDebugLevel(void)
{
    return g_nDebugLevel.load();
}

bool VavaLogFileOn(void)
{
    return g_bFileOn.load();
}

void VavaLogFileRestart(void)
{
    std::lock_guard<std::mutex> tGuard(g_tFileLock);
    // The next write calls ChooseFile again, as if the process had just started.
    g_nFileIndex = -1;
}

void tspsver(void)
{
    VavaLog(VAVA_LOG_ALWAYS, "%s", kVersion);
}

void tspshelp(void)
{
    VavaLog(VAVA_LOG_ALWAYS, ">>> Vava help:\n");
    VavaLog(VAVA_LOG_ALWAYS, "%s", kVersion);
    VavaLog(VAVA_LOG_ALWAYS, "-> APIs:\n");
    VavaLog(VAVA_LOG_ALWAYS, "tspspd(level): print level. 0 none, 1 TS write, 2 TS read, 3 PS write, 4 PS read, 255 all");
    VavaLog(VAVA_LOG_ALWAYS, "tspslog(on): reader warnings into the log files, 1 on, 0 off");
    VavaLog(VAVA_LOG_ALWAYS, "tswopen(): marks the writing side open");
}

void tspspd(int nLevel)
{
    // Any number is stored as it is; Selected copes with one that names no bit by printing just
    // the messages that are always shown.
    g_nDebugLevel.store(nLevel);
}

void tspslog(int nOn)
{
    g_bFileOn.store(nOn != 0);
}

void tswopen(void)
{
    g_bWriteOpen.store(true);
}

void VavaRegistDebugCmds(const char *szModule)
{
    UlxCmdRegister(szModule, "tspsver", ULX_CMD(tspsver), "version of the stream library");
    UlxCmdRegister(szModule, "tspshelp", ULX_CMD(tspshelp), "the stream library's commands");
    UlxCmdRegister(szModule, "tspspd", ULX_CMD(tspspd), "stream library print level: 0, 1-4, 255");
    UlxCmdRegister(szModule, "tspslog", ULX_CMD(tspslog), "stream reader warnings to files, 1 on, 0 off");
    UlxCmdRegister(szModule, "tswopen", ULX_CMD(tswopen), "marks the stream writing side open");
}
