// Rotating log files: the newest file of the family is continued after a
// restart, a full file starts a new one, and the oldest files go so that no
// more than the count limit remain.
#include "log/ulxxlogfile.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "log/ulxsemhold.h"
#include "ulx/ulxlog.h"

namespace {
// Longest path without its terminator: 199 characters in a buffer of 200.
const size_t kMaxPath = ULX_LOGFILE_PATH_LEN - 1;

// Appends when the whole part fits within the path limit.
void AppendIfFits(char *szPath, const char *szPart)
{
    // A part goes in whole or not at all, so a name is never cut in the middle.
    if (strlen(szPath) + strlen(szPart) <= kMaxPath) {
        strcat(szPath, szPart);
    }
}

bool Older(const struct timespec &a, const struct timespec &b)
{
    // Nanoseconds decide only within the same second, which matters when files are written in
    // quick succession.
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace

const char *UlxExeBaseName(void)
{
    static char s_achBase[ULX_LOGFILE_PATH_LEN] = {0};
    static bool s_bRead = false;
    if (!s_bRead) {
        char achPath[4096];
        // readlink adds no terminator, so one byte is kept free for it.
        ssize_t n = readlink("/proc/self/exe", achPath, sizeof(achPath) - 1);
        if (n > 0) {
            achPath[n] = '\0';
            const char *p = strrchr(achPath, '/');
            snprintf(s_achBase, sizeof(s_achBase), "%s", p == nullptr ? "" : p + 1);
        }
        // Set after a failure as well, so the link is read once and "" stays the answer. The
        // result points to static storage that the caller must not free.
        s_bRead = true;
    }
    return s_achBase;
}

CUlxXLogFile::CUlxXLogFile()
    : m_dwType(0), m_dwRollNum(0), m_dwMaxSizeKB(0), m_dwMaxFiles(0), m_dwCurSize(0), m_pFile(nullptr), m_hSem(nullptr)
{
    // The semaphore must exist before SetParam below, which takes it.
    if (!UlxSemBCreate(&m_hSem)) {
        UlxPrintf(FALSE, TRUE, "UlxSemBCreate() 调用失败\n");
    }
    m_achDir[0] = m_achPrefix[0] = m_achPath[0] = '\0';
    SetParam(ULX_LOGFILE_TYPE_ERR, "ulxlog_", "./ulxlog/", 1024, 10);
}

CUlxXLogFile::~CUlxXLogFile()
{
    // Closed without taking the semaphore, which is deleted next; no other thread may still use
    // the object.
    if (m_pFile != nullptr) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    UlxSemDelete(m_hSem);
}

const char *CUlxXLogFile::Suffix() const
{
    // The suffix is part of the family test in ScanFamily, so error and run logs in one directory
    // are counted and rotated apart.
    switch (m_dwType) {
    case ULX_LOGFILE_TYPE_ERR: return ".errlog";
    case ULX_LOGFILE_TYPE_RUN: return ".runlog";
    default: return ".log";
    }
}

void CUlxXLogFile::SetParam(u32 dwType, const char *szName, const char *szDir, u32 dwMaxSizeKB, u32 dwMaxFiles)
{
    // The open file and m_achPath are left alone: writing goes on in the current file until it is
    // full or Close is called. To switch families, call Close first and SetParam after it, as
    // Close also clears the directory and prefix.
    CUlxSemHold g(m_hSem);
    m_dwType = dwType;
    snprintf(m_achDir, sizeof(m_achDir), "%s", szDir == nullptr ? "" : szDir);
    for (char *p = m_achDir; *p != '\0'; p++) {
        if (*p == '\\') {
            *p = '/';
        }
    }
    size_t n = strlen(m_achDir);
    // The directory must end in a slash, since file names are appended to it directly and MakeDir
    // creates a level at each slash. At the full 199 characters there is no room for one more, so
    // the last character is replaced.
    if (n > 0 && m_achDir[n - 1] != '/') {
        if (n < kMaxPath) {
            m_achDir[n] = '/';
            m_achDir[n + 1] = '\0';
        } else {
            m_achDir[n - 1] = '/';
        }
    }
    // The program's name is part of the prefix, so "ulxlog_" in a program called app gives
    // "ulxlog_-app".
    std::string sPrefix = std::string(szName == nullptr ? "" : szName) + "-" + UlxExeBaseName();
    m_achPrefix[0] = '\0';
    strncat(m_achPrefix, sPrefix.c_str(), kMaxPath);
    m_dwMaxSizeKB = dwMaxSizeKB;
    m_dwMaxFiles = dwMaxFiles;
    m_dwRollNum = 0;
}

BOOL CUlxXLogFile::MakeDir()
{
    CUlxSemHold g(m_hSem);
    struct stat st;
    if (m_achDir[0] == '\0' || stat(m_achDir, &st) == 0) {
        return TRUE;
    }
    char achPart[ULX_LOGFILE_PATH_LEN];
    // Creates the levels from left to right: "./ulxlog/" tries "./" and then "./ulxlog/".
    for (size_t i = 0; m_achDir[i] != '\0'; i++) {
        if (m_achDir[i] != '/') {
            continue;
        }
        memcpy(achPart, m_achDir, i + 1);
        achPart[i + 1] = '\0';
        if (stat(achPart, &st) == 0) {
            continue;
        }
        // EEXIST is no failure: another process may have made the directory since the stat above.
        if (mkdir(achPart, 0755) != 0 && errno != EEXIST) {
            printf("make dir[%s] fail\n", achPart);
            return FALSE;
        }
    }
    return TRUE;
}

void CUlxXLogFile::Close()
{
    CUlxSemHold g(m_hSem);
#ifndef ULX_VARIANT_RENDIX
    // With no file open nothing is cleared, so a directory set by SetParam stays usable. The
    // Rendix build clears it in either case.
    if (m_pFile == nullptr) {
        return;
    }
#endif
    if (m_pFile != nullptr) {
        fclose(m_pFile);
    }
    m_pFile = nullptr;
    // With an empty directory WriteLogFile refuses to write until SetParam is called again.
    m_achDir[0] = m_achPrefix[0] = m_achPath[0] = '\0';
    m_dwCurSize = 0;
}

// Calls fn(name, mtime) for every entry of the directory that belongs to the family.
template <class F>
static void ScanFamily(const char *szDir, const char *szPrefix, const char *szSuffix, F fn)
{
    DIR *pDir = opendir(szDir);
    if (pDir == nullptr) {
        return;
    }
    size_t nPrefix = strlen(szPrefix);
    while (struct dirent *pEnt = readdir(pDir)) {
        const char *szName = pEnt->d_name;
        // Passes over "." and ".." as well as hidden files.
        if (szName[0] == '.') {
            continue;
        }
        const char *szDot = strrchr(szName, '.');
        // The suffix is compared from the last dot on, so "x.errlog.bak" does not belong to the
        // error log.
        if (szDot == nullptr || strcmp(szDot, szSuffix) != 0 || strncmp(szName, szPrefix, nPrefix) != 0) {
            continue;
        }
        std::string sPath = std::string(szDir) + szName;
        struct stat st;
        // A file deleted since readdir is skipped, as are directories.
        if (stat(sPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            continue;
        }
        fn(szName, st.st_mtim);
    }
    closedir(pDir);
}

u32 CUlxXLogFile::CountLocked()
{
    // The methods ending in Locked do not take the semaphore themselves; the caller must hold it,
    // as WriteLogFile does throughout.
    u32 n = 0;
    ScanFamily(m_achDir, m_achPrefix, Suffix(), [&n](const char *, const struct timespec &) { n++; });
    return n;
}

void CUlxXLogFile::PickLocked(bool bOldest, char *szPath, const struct timespec *ptAfter, struct timespec *ptFound)
{
    // An empty path tells the caller that no file matched. The buffer must hold
    // ULX_LOGFILE_PATH_LEN characters.
    szPath[0] = '\0';
    bool bAny = false;
    struct timespec tBest = {0, 0};
    std::string sBest;
    ScanFamily(m_achDir, m_achPrefix, Suffix(), [&](const char *szName, const struct timespec &tTime) {
        if (ptAfter != nullptr && !Older(*ptAfter, tTime)) {
            return;
        }
        // Strict comparison: the first one found wins a tie.
        if (!bAny || (bOldest ? Older(tTime, tBest) : Older(tBest, tTime))) {
            bAny = true;
            tBest = tTime;
            sBest = szName;
        }
    });
    if (bAny) {
        AppendIfFits(szPath, m_achDir);
        AppendIfFits(szPath, sBest.c_str());
        // Stored only after the scan, so ptAfter and ptFound may point to the same variable, as in
        // RotateLocked.
        if (ptFound != nullptr) {
            *ptFound = tBest;
        }
    }
}

void CUlxXLogFile::NewNameLocked(char *szPath)
{
    // The number runs from 1 to the count limit and starts over: with a limit of 10, 0 gives 1, 9
    // gives 10 and 10 gives 1. It tells apart files made within the same second. A limit of 0
    // would divide by zero, so the number then stays as it is.
    if (m_dwMaxFiles != 0) {
        m_dwRollNum = m_dwRollNum % m_dwMaxFiles + 1;
    }
    time_t t = UlxOsWallTime();
    struct tm tmNow;
    localtime_r(&t, &tmNow);
    szPath[0] = '\0';
    AppendIfFits(szPath, m_achDir);
    AppendIfFits(szPath, m_achPrefix);
    size_t n = strlen(szPath);
    snprintf(szPath + n, ULX_LOGFILE_PATH_LEN - n, "-%04d-%02d-%02d-%02d-%02d-%02d-%d", tmNow.tm_year + 1900,
             tmNow.tm_mon + 1, tmNow.tm_mday, tmNow.tm_hour, tmNow.tm_min, tmNow.tm_sec, static_cast<int>(m_dwRollNum));
    AppendIfFits(szPath, Suffix());
}

u32 CUlxXLogFile::GetFileNum()
{
    CUlxSemHold g(m_hSem);
    return CountLocked();
}

void CUlxXLogFile::GetEarlyFile(char *szPath)
{
    CUlxSemHold g(m_hSem);
    PickLocked(true, szPath, nullptr, nullptr);
}

void CUlxXLogFile::GetLatestFile(char *szPath)
{
    CUlxSemHold g(m_hSem);
    PickLocked(false, szPath, nullptr, nullptr);
}

void CUlxXLogFile::MakeNewFileName(char *szPath)
{
    CUlxSemHold g(m_hSem);
    // This also advances the roll number, so each call changes the next name even if no file is
    // made.
    NewNameLocked(szPath);
}

#ifdef ULX_VARIANT_RENDIX
// A file that cannot be deleted is passed over: the next candidate is the
// oldest file strictly newer than the last one tried.
void CUlxXLogFile::RotateLocked()
{
    u32 n = CountLocked();
    struct timespec tLast;
    bool bHaveLast = false;
    char achEarly[ULX_LOGFILE_PATH_LEN];
    // Stops at one file below the limit to leave room for the new one: with a limit of 10 and 10
    // files present, one goes. A limit of 0 removes what it can, and n > 0 ends the loop.
    while (n >= m_dwMaxFiles && n > 0) {
        PickLocked(true, achEarly, bHaveLast ? &tLast : nullptr, &tLast);
        if (achEarly[0] == '\0') {
            break;
        }
        bHaveLast = true;
        if (remove(achEarly) != 0) {
            printf("remove file[%s] fail\n", achEarly);
            // n is not lowered, so a newer file is tried in place of this one; the loop ends when
            // no newer one is left.
            continue;
        }
        n--;
    }
}
#else
// A file that cannot be deleted still counts as removed, so rotation always ends.
void CUlxXLogFile::RotateLocked()
{
    u32 n = CountLocked();
    char achEarly[ULX_LOGFILE_PATH_LEN];
    while (n >= m_dwMaxFiles && n > 0) {
        PickLocked(true, achEarly, nullptr, nullptr);
        if (remove(achEarly) != 0) {
            printf("remove file[%s] fail\n", achEarly);
        }
        // Lowered even after a failure; otherwise the same oldest file would be picked without
        // end.
        n--;
    }
}
#endif

void CUlxXLogFile::WriteLogFile(const char *szText)
{
    if (szText == nullptr) {
        return;
    }
    CUlxSemHold g(m_hSem);
    if (m_achDir[0] == '\0') {
        printf("ULX: WriteLogFile log dir is null\n");
        return;
    }
    // The first write after a start or a Close continues the newest file of the family; a new name
    // is made only if there is none.
    if (m_achPath[0] == '\0') {
        if (CountLocked() == 0) {
            NewNameLocked(m_achPath);
        } else {
            PickLocked(false, m_achPath, nullptr, nullptr);
        }
    }
    // The path is checked at each write, because a deleted file would go on taking text through
    // the open handle where nobody could find it.
    struct stat st;
    if (stat(m_achPath, &st) != 0) {
        // Deleted from outside: start it again under the same name.
        if (m_pFile != nullptr) {
            fclose(m_pFile);
            m_pFile = nullptr;
        }
        m_dwCurSize = 0;
    } else {
        if (m_pFile == nullptr) {
            m_pFile = fopen(m_achPath, "a+");
            if (m_pFile == nullptr) {
                return;
            }
            // A continued file counts with the size it already has, so the limit holds across
            // restarts.
            m_dwCurSize = static_cast<u32>(st.st_size);
        }
        // Tested before writing, so a text is never split over two files and a file may exceed the
        // limit by one text. The 64-bit product keeps a limit of 4194304 KB or more from wrapping
        // around.
        if (static_cast<u64>(m_dwCurSize) >= static_cast<u64>(m_dwMaxSizeKB) * 1024u) {
            // Closed before rotating, because the current file may itself be the oldest and be
            // removed, as with a limit of 1.
            fclose(m_pFile);
            m_pFile = nullptr;
            m_dwCurSize = 0;
            RotateLocked();
            NewNameLocked(m_achPath);
        }
    }
    // Reached without a handle after a deletion or a roll; "a+" then creates the file.
    if (m_pFile == nullptr) {
        m_pFile = fopen(m_achPath, "a+");
        if (m_pFile == nullptr) {
#ifdef ULX_VARIANT_RENDIX
            printf("ulx-CUlxXLogFile::WriteLogFile-fopen[%s] fail\n", m_achPath);
#else
            int nErr = errno;
            printf("ulx-CUlxXLogFile::WriteLogFile-fopen[%s] fail, err[%d] %s\n", m_achPath, nErr, strerror(nErr));
#endif
            return;
        }
    }
    size_t nLen = strlen(szText);
    if (fwrite(szText, 1, nLen, m_pFile) != nLen) {
        return;
    }
    m_dwCurSize += static_cast<u32>(nLen);
    // Handed to the system after each text, so a crash of the program does not lose lines held in
    // the stdio buffer.
    fflush(m_pFile);
}
