// The player engine's file layer: unbuffered reads and writes on a bare
// descriptor, so that a recording's bytes reach the system as the writer
// hands them over and a failing disk shows at the write that hit it.
#include "file/zidefile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/mfdebug.h"
#include "file/fdread.h"
#include "mediafile/mfcodes.h"

namespace {

// Logs and hands back the code, so methods returning u16 can return it directly; those returning
// BOOL or a position use only the log line and give their own failure value.
u16 NotOpen(const char *szWhere)
{
    MfPrint("[FILE][%s] file is not open\n", szWhere);
    return MF_ERR_BAD_ARG;
}

// A used-up disk quota counts as a full disk.
bool DiskFull(int nErr)
{
    return nErr == ENOSPC || nErr == EDQUOT;
}

} // namespace

CZideFile::CZideFile() : m_pFile(nullptr), m_bDiscMode(FALSE)
{
}

CZideFile::~CZideFile()
{
    Close();
}

// This copy has no disc mode: a path with a "?mode=" query is opened as an ordinary file name.
BOOL CZideFile::IsDiscPath(const char *szPath)
{
    (void)szPath;
    return FALSE;
}

u16 CZideFile::Open(u32 dwMode, const char *szPath)
{
    if (!szPath) {
        return MF_ERR_BAD_ARG;
    }
    // Done before the new open, so a failed Open leaves the object closed rather than on its
    // former file.
    Close();
    const int nFlags = dwMode == ZIDE_OPEN_READ          ? O_RDONLY
                       : dwMode == ZIDE_OPEN_READ_WRITE ? O_RDWR
                                                         : O_WRONLY | O_CREAT | O_TRUNC;
    // O_CLOEXEC keeps the descriptor out of programs started by exec. The 0644 matters only when
    // O_CREAT makes the file, and the umask narrows it.
    m_nFd = open(szPath, nFlags | O_CLOEXEC, 0644);
    if (m_nFd < 0) {
        const int nErr = errno;
        MfPrint("[FILE]open file %s error %d %s\n", szPath, nErr, strerror(nErr));
        return DiskFull(nErr) ? MF_ERR_DISK_FULL : MF_ERR_OPEN;
    }
    MfPrint("[FILE]open file %s suc\n", szPath);
    return MF_OK;
}

BOOL CZideFile::Close()
{
    if (m_nFd >= 0) {
        close(m_nFd);
        // Makes a second Close, such as the destructor's, do nothing; the system may have given
        // the old number to another file by then.
        m_nFd = -1;
    }
    return TRUE;
}

u16 CZideFile::Flush()
{
    // Nothing is held back here.
    return MF_OK;
}

BOOL CZideFile::GetFileSize(u64 *pqwSize)
{
    if (m_nFd < 0) {
        NotOpen("GetFileSize");
        return FALSE;
    }
    // Asking the descriptor leaves the position untouched, so there is nothing to restore.
    struct stat tStat;
    if (fstat(m_nFd, &tStat) != 0) {
        MfPrint("[FILE]Get File Size error %d\n", errno);
        return FALSE;
    }
    *pqwSize = (u64)tStat.st_size;
    return TRUE;
}

s64 CZideFile::Seek(s64 llOffset, int nOrigin)
{
    if (m_nFd < 0) {
        NotOpen("Seek");
        return -1;
    }
    // Moving past the end is allowed; a later write there leaves a gap that reads as zeros.
    const off_t llPos = lseek(m_nFd, (off_t)llOffset, nOrigin);
    if (llPos < 0) {
        MfPrint("[FILE]SetFilePointerEx error %d\n", errno);
        return -1;
    }
    return (s64)llPos;
}

BOOL CZideFile::SeekToBegin(u64 qwOffset)
{
    if (m_nFd < 0) {
        NotOpen("SeekToBegin");
        return FALSE;
    }
    // Offsets from 2^63 up are negative once cast and are refused before any system call.
    return (s64)qwOffset >= 0 && Seek((s64)qwOffset, SEEK_SET) >= 0;
}

u16 CZideFile::Read(void *pBuf, u32 dwSize)
{
    if (m_nFd < 0) {
        return NotOpen("Read");
    }
    u32 dwDone = 0;
    // read may deliver less than asked: if 6 of 10 bytes arrive, the next round asks for 4 at pBuf
    // + 6. A signal that interrupts the call only repeats it.
    while (dwDone < dwSize) {
        const ssize_t n = read(m_nFd, static_cast<u8 *>(pBuf) + dwDone, dwSize - dwDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int nErr = errno;
            MfPrint("[FILE]ReadFile return false, ErrNum : %u, ErrMsg : %s\n", (u32)nErr, strerror(nErr));
            return MF_ERR_READ;
        }
        // End of file; the bytes already read stay in pBuf and the position stays after them.
        if (n == 0) {
            break;
        }
        dwDone += (u32)n;
    }
    // A size of 0 gives the end-of-data code, not success.
    return dwSize > 0 && dwDone == dwSize ? MF_OK : MF_ERR_END_OF_DATA;
}

u16 CZideFile::ReadAt(u64 qwOffset, void *pBuf, u32 dwSize)
{
    if (m_nFd < 0) {
        return NotOpen("ReadAt");
    }
    // The offset is passed along with the read, so no Seek is needed first.
    const s64 llRead = dwSize ? FdReadAt(m_nFd, qwOffset, pBuf, dwSize) : 0;
    if (llRead < 0) {
        const int nErr = errno;
        MfPrint("[FILE]ReadFile return false, ErrNum : %u, ErrMsg : %s\n", (u32)nErr, strerror(nErr));
        return MF_ERR_READ;
    }
    return dwSize > 0 && llRead == (s64)dwSize ? MF_OK : MF_ERR_END_OF_DATA;
}

u16 CZideFile::Write(const void *pBuf, u32 dwSize)
{
    // Tested before the descriptor, so an empty write succeeds even on a closed object.
    if (dwSize == 0) {
        return MF_OK;
    }
    if (m_nFd < 0) {
        return NotOpen("Write");
    }
    u32 dwDone = 0;
    // A disk that is nearly full may take part of the data; the next round then gets the error and
    // its cause. What earlier rounds wrote stays in the file.
    while (dwDone < dwSize) {
        const ssize_t n = write(m_nFd, static_cast<const u8 *>(pBuf) + dwDone, dwSize - dwDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int nErr = errno;
            MfPrint("[FILE]WriteFile return false %d\n", nErr);
            return DiskFull(nErr) ? MF_ERR_DISK_FULL : MF_ERR_WRITE;
        }
        // Stops a write that makes no progress from looping forever; the check below turns it into
        // a write error.
        if (n == 0) {
            break;
        }
        dwDone += (u32)n;
    }
    if (dwDone != dwSize) {
        MfPrint("[FILE]WriteFile need write %d bytes just write %d bytes", (int)dwSize, (int)dwDone);
        return MF_ERR_WRITE;
    }
    return MF_OK;
}
