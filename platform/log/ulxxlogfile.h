/*
 * One family of rotating log files (the error log or the run log): a
 * directory, a name prefix and a suffix, one current file, and size and
 * count limits.
 */
#ifndef ULX_LOG_ULXXLOGFILE_H
#define ULX_LOG_ULXXLOGFILE_H

#include <stdio.h>
#include <time.h>

#include "ulx/ulxbase.h"

#define ULX_LOGFILE_PATH_LEN 200
#define ULX_LOGFILE_TYPE_ERR 1
#define ULX_LOGFILE_TYPE_RUN 2

class CUlxXLogFile {
public:
    CUlxXLogFile();
    ~CUlxXLogFile();
    CUlxXLogFile(const CUlxXLogFile &) = delete;
    CUlxXLogFile &operator=(const CUlxXLogFile &) = delete;

    void SetParam(u32 dwType, const char *szName, const char *szDir, u32 dwMaxSizeKB, u32 dwMaxFiles);
    BOOL MakeDir();
    void WriteLogFile(const char *szText);
    void Close();

    // Each takes the family's semaphore (the scans run inside WriteLogFile).
    u32 GetFileNum();
    void GetEarlyFile(char *szPath);
    void GetLatestFile(char *szPath);
    void MakeNewFileName(char *szPath);

    const char *Dir() const { return m_achDir; }
    const char *Prefix() const { return m_achPrefix; }
    const char *CurPath() const { return m_achPath; }
    const char *Suffix() const;
    u32 MaxSizeKB() const { return m_dwMaxSizeKB; }
    u32 MaxFiles() const { return m_dwMaxFiles; }
    u32 CurSize() const { return m_dwCurSize; }

private:
    u32 CountLocked();
    // The family's file with the oldest (bOldest) or newest write time; the
    // older revision skips files not newer than *ptAfter when given.
    void PickLocked(bool bOldest, char *szPath, const struct timespec *ptAfter, struct timespec *ptFound);
    void NewNameLocked(char *szPath);
    void RotateLocked();

    u32 m_dwType;
    u32 m_dwRollNum;
    char m_achDir[ULX_LOGFILE_PATH_LEN];
    char m_achPrefix[ULX_LOGFILE_PATH_LEN];
    u32 m_dwMaxSizeKB;
    u32 m_dwMaxFiles;
    u32 m_dwCurSize;
    char m_achPath[ULX_LOGFILE_PATH_LEN];
    FILE *m_pFile;
    ULX_SEM_HANDLE m_hSem;
};

// The base name of the running executable ("" when it cannot be read).
const char *UlxExeBaseName(void);

#endif
