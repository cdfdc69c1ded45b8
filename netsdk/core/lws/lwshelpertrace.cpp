// The layer's settings and its trace file: one line per stack created and per
// connection prepared, time-stamped, in a file that starts again when it
// grows beyond 1 MiB.
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "core/lws/lwshelperint.h"

namespace {
// Holds the process-wide trace path, CA path and message size limit, and appends formatted lines
// to the trace file. One mutex guards the settings and the file writing; getters copy strings into
// the caller's buffer, so no pointer into a guarded string gets out. LwsHelperTrace formats its
// line before taking the mutex, then opens, writes and closes the file on each call.
const long kTraceFileMax = 1048576;
const size_t kTraceLineMax = 2047;

std::mutex g_mtxSettings;
std::string g_strTracePath = LWS_HELPER_DEFAULT_TRACE_FILE;
std::string g_strCaFile;
uint32_t g_dwMaxMsgSize = LWS_HELPER_DEFAULT_MAX_MSG_SIZE;

void CopyOut(const std::string &str, char *szBuf, uint32_t dwBufSize)
{
    // A null or zero-sized buffer is left alone. Longer text is cut and still terminated: "/a/b"
    // into 4 bytes gives "/a/".
    if (szBuf != nullptr && dwBufSize != 0) {
        snprintf(szBuf, dwBufSize, "%s", str.c_str());
    }
}

// Makes each missing folder of the file's path (0755), so a default under ./log works from a fresh start.
void MakeParentDirs(const std::string &strPath)
{
    // Searching from position 1 skips a leading slash: "/a/b/c.log" makes "/a", then "/a/b". The
    // first real failure ends the walk, and the caller's fopen then decides.
    for (size_t nPos = strPath.find('/', 1); nPos != std::string::npos; nPos = strPath.find('/', nPos + 1)) {
        std::string strDir = strPath.substr(0, nPos);
        if (mkdir(strDir.c_str(), 0755) != 0 && errno != EEXIST) {
            return;
        }
    }
}
}  // namespace

void LwsHelperSetMaxMsgSize(uint32_t dwMaxSize)
{
    std::lock_guard<std::mutex> tGuard(g_mtxSettings);
    g_dwMaxMsgSize = dwMaxSize == 0 ? LWS_HELPER_DEFAULT_MAX_MSG_SIZE : dwMaxSize;
}

uint32_t LwsHelperGetMaxMsgSize(void)
{
    std::lock_guard<std::mutex> tGuard(g_mtxSettings);
    return g_dwMaxMsgSize;
}

void LwsHelperSetTraceFilePath(const char *szPath)
{
    std::lock_guard<std::mutex> tGuard(g_mtxSettings);
    g_strTracePath = (szPath == nullptr || szPath[0] == '\0') ? LWS_HELPER_DEFAULT_TRACE_FILE : szPath;
}

void LwsHelperGetTraceFilePath(char *szBuf, uint32_t dwBufSize)
{
    std::lock_guard<std::mutex> tGuard(g_mtxSettings);
    CopyOut(g_strTracePath, szBuf, dwBufSize);
}

void LwsHelperSetCaFilePath(const char *szPath)
{
    std::lock_guard<std::mutex> tGuard(g_mtxSettings);
    g_strCaFile = szPath == nullptr ? "" : szPath;
}

void LwsHelperGetCaFilePath(char *szBuf, uint32_t dwBufSize)
{
    std::lock_guard<std::mutex> tGuard(g_mtxSettings);
    CopyOut(g_strCaFile, szBuf, dwBufSize);
}

void LwsHelperCopyCaFilePath(char *szBuf, uint32_t dwBufSize)
{
    LwsHelperGetCaFilePath(szBuf, dwBufSize);
}

void LwsHelperTrace(const char *szFormat, ...)
{
    char achLine[kTraceLineMax + 1];
    va_list ap;
    va_start(ap, szFormat);
    int nLen = vsnprintf(achLine, sizeof(achLine), szFormat, ap);
    va_end(ap);
    // vsnprintf returns the length the text needs, so 2047 characters fit, while 2048 drops the
    // whole line instead of writing a cut one.
    if (nLen <= 0 || static_cast<size_t>(nLen) > kTraceLineMax) {
        printf("[error]:vsprintf() failed.\n");
        return;
    }
    struct timeval tNow;
    gettimeofday(&tNow, nullptr);
    struct tm tLocal;
    localtime_r(&tNow.tv_sec, &tLocal);

    std::lock_guard<std::mutex> tGuard(g_mtxSettings);
    MakeParentDirs(g_strTracePath);
    FILE *pf = fopen(g_strTracePath.c_str(), "a");
    if (pf == nullptr) {
        return;
    }
    // The position after opening for append may not be the end, hence the seek. The size is tested
    // before writing: a file of exactly 1048576 bytes still takes one more line, and the next call
    // starts it again.
    if (ftell(pf) > kTraceFileMax || (fseek(pf, 0, SEEK_END) == 0 && ftell(pf) > kTraceFileMax)) {
        fclose(pf);
        pf = fopen(g_strTracePath.c_str(), "w+");
        if (pf == nullptr) {
            return;
        }
    }
    fprintf(pf, "[%02d-%02d %02d:%02d:%02d.%03d] %s", tLocal.tm_mon + 1, tLocal.tm_mday, tLocal.tm_hour,
            tLocal.tm_min, tLocal.tm_sec, static_cast<int>(tNow.tv_usec / 1000), achLine);
    fclose(pf);
}
