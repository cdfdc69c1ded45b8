/*
 * Runs one file either through a buffered standard stream or through the disc reader, as the
 * path's query decides. Open sets m_bDiscMode, and reads, writes and SeekToBegin look at that flag
 * before they look at m_pFile. On a stream, Read and Write share one position, so a caller moves
 * first and transfers next, while ReadAt goes to the descriptor beneath and leaves that position
 * alone. Transfers are whole or they fail with a code from mfcodes.h; Seek gives a position or -1.
 */
#include "file/zidefile.h"

#include <ctype.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include "common/mfdebug.h"
#include "file/fdread.h"
#include "mediafile/mfcodes.h"
#include "ulx/ulxos.h"

namespace {

// Exclusive limit: a file part of 511 characters is accepted, one of 512 is refused.
const size_t DISC_FILE_PART_MAX = 512;
const size_t MODE_WORD_MAX = 127;

void LogNotOpen(const char *szWhere)
{
    MfPrint("[FILE][%s] file is not open\n", szWhere);
}

} // namespace

CZideFile::CZideFile() : m_pFile(nullptr), m_bDiscMode(FALSE)
{
}

CZideFile::~CZideFile()
{
    Close();
}

BOOL CZideFile::IsDiscPath(const char *szPath)
{
    // The first '?' decides, so "a?b.mp4?mode=dvdencrypt" is an ordinary path: "b.mp4" follows
    // that '?', not "mode=".
    const char *pQuery = szPath ? strchr(szPath, '?') : nullptr;
    if (!pQuery || strncmp(pQuery + 1, "mode=", 5) != 0) {
        return FALSE;
    }
    const char *pWord = pQuery + 6;
    size_t n = 0;
    // The cast matters because isspace is undefined for negative char values. With the limit of
    // 127, 117 other characters before the ten of "dvdencrypt" still match, 120 do not.
    while (pWord[n] && n < MODE_WORD_MAX && !isspace((unsigned char)pWord[n])) {
        n++;
    }
    // A match anywhere in the word counts, so "xdvdencrypty&z=1" asks for the disc too.
    return std::string(pWord, n).find("dvdencrypt") != std::string::npos;
}

u16 CZideFile::Open(u32 dwMode, const char *szPath)
{
    if (!szPath) {
        return MF_ERR_BAD_ARG;
    }
    m_bDiscMode = IsDiscPath(szPath);
    if (m_bDiscMode) {
        const char *pQuery = strrchr(szPath, '?');
        size_t nLen = pQuery ? (size_t)(pQuery - szPath) : 0;
        if (!pQuery || nLen >= DISC_FILE_PART_MAX) {
            return MF_ERR_BAD_ARG;
        }
        std::string strFile(szPath, nLen);
        MfPrint("ready to find file:%s\n", strFile.c_str());
        // An open disc is not replaced: the caller has to Close first, whereas the stream branch
        // below closes its old stream itself.
        if (m_tDisc.m_hFile) {
            MfPrint("file handle is open\n");
            return MF_ERR_OPEN;
        }
        return DiscOpen(&m_tDisc, strFile.c_str()) ? MF_OK : MF_ERR_OPEN;
    }

    // Without this the old stream would leak, and the reset of m_pchBuffer below would free memory
    // it still uses.
    if (m_pFile) {
        Close();
    }
    const char *szMode = dwMode == ZIDE_OPEN_READ ? "rb" : dwMode == ZIDE_OPEN_READ_WRITE ? "rb+" : "wb";
    m_pFile = fopen(szPath, szMode);
    if (!m_pFile) {
        // Saved at once, since the calls that log the failure may change errno.
        int nErr = errno;
        MfPrint("[FILE]open file %s error %d %s\n", szPath, nErr, strerror(nErr));
        return nErr == ENOSPC ? MF_ERR_DISK_FULL : MF_ERR_OPEN;
    }
    MfPrint("[FILE]open file %s suc\n", szPath);
    size_t nBuffer = ZIDE_FILE_BUFFER_SIZE;
    struct stat tStat;
    // Only modes that keep the contents are sized by the file. 100 bytes get the 65536 minimum,
    // 70000 round up to 73728 (18 pages of 4096), and 600000 keep the full 524288.
    if ((dwMode == ZIDE_OPEN_READ || dwMode == ZIDE_OPEN_READ_WRITE) && fstat(fileno(m_pFile), &tStat) == 0 && tStat.st_size < (off_t)nBuffer) {
        nBuffer = tStat.st_size < (off_t)ZIDE_FILE_READ_BUFFER_MIN ? ZIDE_FILE_READ_BUFFER_MIN
                                                                   : ((size_t)tStat.st_size + 4095) / 4096 * 4096;
    }
    // Running out of memory here is not an error: the stream then keeps its default buffer.
    // setvbuf has to come before any other operation on the stream.
    m_pchBuffer.reset(new (std::nothrow) char[nBuffer]);
    if (m_pchBuffer) {
        setvbuf(m_pFile, m_pchBuffer.get(), _IOFBF, nBuffer);
    }
    return MF_OK;
}

// Returns TRUE whatever fflush and fclose report, so a caller that must know whether its bytes
// arrived calls Flush first. Closing twice is harmless.
BOOL CZideFile::Close()
{
    if (m_tDisc.m_hFile || m_tDisc.pbyBuffer) {
        DiscClose(&m_tDisc);
    }
    if (m_pFile) {
        fflush(m_pFile);
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    // Only now may the buffer go, because fclose still writes out of it.
    m_pchBuffer.reset();
    return TRUE;
}

u16 CZideFile::Flush()
{
    if (m_bDiscMode || !m_pFile) {
        return MF_OK;
    }
    if (fflush(m_pFile) != 0) {
        int nErr = errno;
        MfPrint("[FILE]flush error %d %s\n", nErr, strerror(nErr));
        return nErr == ENOSPC ? MF_ERR_DISK_FULL : MF_ERR_WRITE;
    }
    return MF_OK;
}

// A stream is measured by moving to its end and back: at position 3 of a 10-byte file it stores 10
// and returns to 3. Bytes still in the buffer count, as the move writes them out.
BOOL CZideFile::GetFileSize(u64 *pqwSize)
{
    if (m_bDiscMode) {
        *pqwSize = m_tDisc.qwFileSize;
        return TRUE;
    }
    if (!m_pFile) {
        LogNotOpen("GetFileSize");
        return FALSE;
    }
    s64 llCur = Seek(0, SEEK_CUR);
    if (llCur < 0) {
        MfPrint("[GetFileSize]Seek(0, SEEK_CUR) error %d %s\n", errno, strerror(errno));
        return FALSE;
    }
    s64 llEnd = Seek(0, SEEK_END);
    if (llEnd < 0) {
        MfPrint("[GetFileSize]Seek(0L, SEEK_END) error %d %s\n", errno, strerror(errno));
        return FALSE;
    }
    *pqwSize = (u64)llEnd;
    Seek(llCur, SEEK_SET);
    return TRUE;
}

// Works on the stream only, so it gives -1 when none is open. fseeko reports just success, hence
// the ftello for the new position.
s64 CZideFile::Seek(s64 llOffset, int nOrigin)
{
    if (!m_pFile) {
        LogNotOpen("Seek");
        return -1;
    }
    if (fseeko(m_pFile, (off_t)llOffset, nOrigin) != 0) {
        int nErr = errno;
        MfPrint("[Seek] fseeko(%llu) failed! error %d %s \n", (unsigned long long)llOffset, nErr, strerror(nErr));
        return -1;
    }
    return (s64)ftello(m_pFile);
}

BOOL CZideFile::SeekToBegin(u64 qwOffset)
{
    if (m_bDiscMode) {
        return DiscSeek(&m_tDisc, qwOffset);
    }
    if (!m_pFile) {
        LogNotOpen("SeekToBegin");
        return FALSE;
    }
    // Offsets from 2^63 up turn negative in the cast and are refused by fseeko.
    if (Seek((s64)qwOffset, SEEK_SET) == -1) {
        MfPrint("SeekToBegin %llu, %d, %d\n", (unsigned long long)qwOffset, SEEK_SET, errno);
        return FALSE;
    }
    return TRUE;
}

u16 CZideFile::Read(void *pBuf, u32 dwSize)
{
    /* The clock is read only for the timing line: on every read or write it
     * costs about as much as one served from the stream's buffer. */
    const bool bTimed = g_dwVxmFileDebugLevel > 1;
    const u32 dwStart = bTimed ? UlxOsTick32() : 0;
    if (m_bDiscMode) {
        s64 llRead = DiscRead(&m_tDisc, dwSize, pBuf);
        if (bTimed && dwSize > 4) {
            MfPrint("[Dvd]Read  %d bytes %u, time cost %u\n", dwSize, (u32)llRead, UlxOsTick32() - dwStart);
        }
        // A short disc read is MF_ERR_READ, not the end-of-data code a stream gives.
        return (llRead < 0 || (u64)llRead != dwSize) ? MF_ERR_READ : MF_OK;
    }
    if (!m_pFile) {
        LogNotOpen("Read");
        return MF_ERR_BAD_ARG;
    }
    // Asking for one item of dwSize bytes makes the result all or nothing: 3 bytes wanted with 2
    // left gives 0 items, though the position has moved.
    size_t nItems = fread(pBuf, dwSize, 1, m_pFile);
    if (bTimed) {
        MfPrint("[FILE]fread  %ld bytes %llu, time cost %u\n", (long)dwSize, (unsigned long long)nItems,
                UlxOsTick32() - dwStart);
    }
    if (nItems == 1) {
        return MF_OK;
    }
    int nErr = errno;
    MfPrint("[mp4lib] [Read] read error %d %s\n", nErr, strerror(nErr));
    // Both flags stick to the stream until cleared, and clearing them lets the caller seek back
    // and read on.
    if (feof(m_pFile)) {
        clearerr(m_pFile);
        return MF_ERR_END_OF_DATA;
    }
    if (ferror(m_pFile)) {
        clearerr(m_pFile);
        return MF_ERR_STREAM;
    }
    // Reached for a size of 0, where fread returns 0 and sets neither flag.
    return MF_ERR_END_OF_DATA;
}

// Bytes that Write left in the stream's buffer are not seen here, since the read goes straight to
// the descriptor.
u16 CZideFile::ReadAt(u64 qwOffset, void *pBuf, u32 dwSize)
{
    if (m_bDiscMode || !m_pFile || (s64)qwOffset < 0) {
        /* The disc reader moves through its own buffer; the others fail
         * the move as a seek would. */
        if (!SeekToBegin(qwOffset)) {
            // A failed move on an open file is a read error; on a closed one it is a bad argument,
            // as in Read.
            return IsOpen() ? MF_ERR_READ : MF_ERR_BAD_ARG;
        }
        return Read(pBuf, dwSize);
    }
    const bool bTimed = g_dwVxmFileDebugLevel > 1;
    const u32 dwStart = bTimed ? UlxOsTick32() : 0;
    /* As fread: nothing is read for a size of 0, which counts as a short read. */
    s64 llRead = dwSize ? FdReadAt(fileno(m_pFile), qwOffset, pBuf, dwSize) : 0;
    const int nErr = errno;
    const bool bWhole = dwSize > 0 && llRead == (s64)dwSize;
    if (bTimed) {
        MfPrint("[FILE]fread  %ld bytes %llu, time cost %u\n", (long)dwSize, bWhole ? 1ull : 0ull,
                UlxOsTick32() - dwStart);
    }
    if (bWhole) {
        return MF_OK;
    }
    MfPrint("[mp4lib] [Read] read error %d %s\n", nErr, strerror(nErr));
    // Four bytes asked for three before the end give 3, which is end of data; only a negative
    // result is a stream error.
    return llRead < 0 ? MF_ERR_STREAM : MF_ERR_END_OF_DATA;
}

u16 CZideFile::Write(const void *pBuf, u32 dwSize)
{
    const bool bTimed = g_dwVxmFileDebugLevel > 1;
    const u32 dwStart = bTimed ? UlxOsTick32() : 0;
    if (g_bVxmFileDebug) {
        MfPrint("[FILE] cBytes %d ++++++++++++++++++++++++++++++++\n", dwSize);
    }
    // Answered before the open check, so it succeeds on a closed object as well. fwrite would
    // return 0 items for it, which reads as a failure below.
    if (dwSize == 0) {
        MfPrint("[%s][mp4lib][FILE] cBytes is 0, return \n", "CZideFile::Write");
        return MF_OK;
    }
    if (m_bDiscMode) {
        return MF_ERR_WRITE;
    }
    if (!m_pFile) {
        LogNotOpen("Write");
        return MF_ERR_BAD_ARG;
    }
    // Cleared so that an ENOSPC left by an earlier call cannot be taken for a full disk now.
    errno = 0;
    size_t nItems = fwrite(pBuf, dwSize, 1, m_pFile);
    if (bTimed) {
        MfPrint("[FILE]fwrite %d bytes %u, time cost %u\n", dwSize, (u32)nItems, UlxOsTick32() - dwStart);
    }
    // Success may mean only that the bytes are in the buffer; a full disk can then show first at
    // Flush.
    if (nItems == 1) {
        return MF_OK;
    }
    int nErr = errno;
    clearerr(m_pFile);
    MfPrint("[FILE]WriteFile need write %d bytes just write %d bytes, errno=%d, errmsg:%s\n", dwSize, 0, nErr,
            strerror(nErr));
    return nErr == ENOSPC ? MF_ERR_DISK_FULL : MF_ERR_WRITE;
}
