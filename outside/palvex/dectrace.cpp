/*
 * Writes trace lines to the file named by PALVEX_TRACE and routes FFmpeg's log through the same
 * masking. TraceReopen opens, switches or closes the file; until it has opened one, TraceLine does
 * nothing. Text passes MaskSecrets before it is written, both in TraceLine and in the FFmpeg
 * callback, which also copies its lines to stderr. The descriptor is atomic for a cheap test
 * without the lock, while writing and closing happen under the trace mutex.
 */
#include "dectrace.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

#include "urltext.h"

namespace palvex {

namespace {

// Leaked on purpose: play threads may still trace while the process exits.
std::mutex &TraceMutex()
{
    static std::mutex *s_p = new std::mutex;
    return *s_p;
}

std::atomic<int> g_nTraceFd{-1};
// Guarded by TraceMutex; null until the first TraceReopen.
std::string *g_pstrTracePath = nullptr;

void WriteAll(int nFd, const std::string &strText)
{
    size_t nDone = 0;
    while (nDone < strText.size()) {
        // write may take only part of the text, so the loop goes on from where it stopped; on an
        // error the rest is dropped.
        const ssize_t n = write(nFd, strText.data() + nDone, strText.size() - nDone);
        if (n <= 0) {
            return;
        }
        nDone += static_cast<size_t>(n);
    }
}

std::string TimeStamp()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t;
    localtime_r(&ts.tv_sec, &t);
    char ach[32];
    snprintf(ach, sizeof(ach), "%02d:%02d:%02d.%03ld ", t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000);
    return ach;
}

void AvLogCallBack(void *pAvcl, int nLevel, const char *pszFormat, va_list vl)
{
    if (nLevel > av_log_get_level()) {
        return;
    }
    // FFmpeg keeps in this flag whether the next text starts a line, so it must outlive the call.
    // Both are per thread, so that lines built by different threads do not mix.
    static thread_local int t_nPrintPrefix = 1;
    static thread_local std::string t_strPending;
    char ach[2048];
    av_log_format_line2(pAvcl, nLevel, pszFormat, vl, ach, sizeof(ach), &t_nPrintPrefix);
    // FFmpeg builds some lines in several calls; mask whole lines only, so
    // an address split over two calls is still seen whole.
    t_strPending += ach;
    const size_t nEol = t_strPending.rfind('\n');
    // Text without a line end is held back only up to 4096 bytes, which bounds the buffer.
    if (nEol == std::string::npos && t_strPending.size() < 4096) {
        return;
    }
    // Cuts after the last line end: of "ab\ncd" the first 3 characters go out and "cd" waits for
    // the next call.
    const size_t nCut = nEol == std::string::npos ? t_strPending.size() : nEol + 1;
    const std::string strLines = MaskSecrets(t_strPending.substr(0, nCut));
    t_strPending.erase(0, nCut);
    WriteAll(STDERR_FILENO, strLines);
    if (TraceOn()) {
        size_t nFrom = 0;
        while (nFrom < strLines.size()) {
            size_t nTo = strLines.find('\n', nFrom);
            if (nTo == std::string::npos) {
                nTo = strLines.size();
            }
            // Passed on line by line, so each gets its own time stamp.
            TraceLine("av: " + strLines.substr(nFrom, nTo - nFrom));
            nFrom = nTo + 1;
        }
    }
}

}  // namespace

void TraceReopen()
{
    const char *pszPath = getenv("PALVEX_TRACE");
    std::lock_guard<std::mutex> lock(TraceMutex());
    const std::string strPath = pszPath != nullptr ? pszPath : "";
    // An unchanged path keeps the open descriptor, so repeated calls cost little.
    if (g_pstrTracePath != nullptr && *g_pstrTracePath == strPath) {
        return;
    }
    // Set to -1 before the close, so TraceOn stops reporting a descriptor that is going away.
    const int nOld = g_nTraceFd.exchange(-1);
    if (nOld >= 0) {
        close(nOld);
    }
    if (g_pstrTracePath == nullptr) {
        g_pstrTracePath = new std::string;
    }
    *g_pstrTracePath = strPath;
    if (!strPath.empty()) {
        // A failed open stores -1, which simply leaves tracing off.
        g_nTraceFd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
}

bool TraceOn()
{
    return g_nTraceFd.load() >= 0;
}

void TraceLine(const std::string &strLine)
{
    if (!TraceOn()) {
        return;
    }
    const std::string strText = TimeStamp() + MaskSecrets(strLine) + "\n";
    std::lock_guard<std::mutex> lock(TraceMutex());
    // Read again under the lock, since TraceReopen may have closed or replaced the file after the
    // first test.
    const int nFd = g_nTraceFd.load();
    if (nFd >= 0) {
        WriteAll(nFd, strText);
    }
}

std::string TraceFormat(const char *pszFormat, ...)
{
    char ach[1024];
    va_list vl;
    va_start(vl, pszFormat);
    // Longer text is cut to 1023 characters.
    vsnprintf(ach, sizeof(ach), pszFormat, vl);
    va_end(vl);
    return ach;
}

std::string TraceText(const char *pField, size_t nSize)
{
    if (pField == nullptr) {
        return "(null)";
    }
    std::string strOut = "\"";
    // The size is tested before the byte is read, so a field filled to its end without a
    // terminator is not overrun.
    for (size_t i = 0; i < nSize && pField[i] != '\0'; ++i) {
        // Unsigned, so bytes from 0x80 up do not compare as negative and pass unchanged. Control
        // characters are escaped, a line feed as \x0a, which keeps a field on one trace line.
        const unsigned char c = static_cast<unsigned char>(pField[i]);
        if (c == '"' || c == '\\') {
            strOut += '\\';
            strOut += static_cast<char>(c);
        } else if (c < ' ' || c == 0x7f) {
            char ach[8];
            snprintf(ach, sizeof(ach), "\\x%02x", c);
            strOut += ach;
        } else {
            strOut += static_cast<char>(c);
        }
    }
    return strOut + "\"";
}

void InstallAvLog()
{
    static std::once_flag s_once;
    // The callback is global to FFmpeg in the process, so one installation serves all handles.
    std::call_once(s_once, [] { av_log_set_callback(AvLogCallBack); });
}

}  // namespace palvex
