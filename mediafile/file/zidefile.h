/*
 * The file under the MP4 library: a buffered standard stream with a 512 KB
 * buffer of its own, or, for a path whose query asks for "dvdencrypt", a
 * recording read raw from an encrypted disc. A file that exists already gets
 * no more buffer than it has bytes (64 KB at least): side copies of an index
 * are small, and a repair or a player opens several at once.
 *
 * The player engine's copy (zidefile_engine.cpp) works on a bare descriptor
 * instead: 0, 18 short read or end, 10 other read error, 11 short write, 21
 * disk full, 6 not open.
 */
#ifndef MEDIAFILE_ZIDEFILE_H
#define MEDIAFILE_ZIDEFILE_H

#include <stdio.h>

#include <memory>

#include "file/discreader.h"
#include "ulx/ulxtypes.h"

#define ZIDE_FILE_BUFFER_SIZE 0x80000u
#define ZIDE_FILE_READ_BUFFER_MIN 0x10000u

enum EZideOpenMode {
    ZIDE_OPEN_READ = 1,
    ZIDE_OPEN_READ_WRITE = 3,
    ZIDE_OPEN_CREATE = 2 /* any other value creates for writing */
};

class CZideFile {
public:
    CZideFile();
    ~CZideFile();
    CZideFile(const CZideFile &) = delete;
    CZideFile &operator=(const CZideFile &) = delete;

    u16 Open(u32 dwMode, const char *szPath);
    BOOL Close();
    BOOL GetFileSize(u64 *pqwSize);
    s64 Seek(s64 llOffset, int nOrigin);
    BOOL SeekToBegin(u64 qwOffset);
    u16 Read(void *pBuf, u32 dwSize);
    /* SeekToBegin, then Read, with their codes and log lines, but the
     * stream's position and buffer stay as they were: for a file opened
     * for reading only, whose reader keeps a buffer of its own. */
    u16 ReadAt(u64 qwOffset, void *pBuf, u32 dwSize);
    u16 Write(const void *pBuf, u32 dwSize);
    /* Pushes buffered bytes to the system: 0, 21 disk full, 11 other failure. */
    u16 Flush();

    BOOL IsOpen() const { return m_pFile != nullptr || m_nFd >= 0 || m_tDisc.m_hFile != nullptr; }
    BOOL IsDiscMode() const { return m_bDiscMode; }
    const TDiscState &DiscState() const { return m_tDisc; }

    /* Whether szPath asks for the encrypted-disc reader. */
    static BOOL IsDiscPath(const char *szPath);

private:
    FILE *m_pFile;
    int m_nFd = -1; /* the engine copy's descriptor; both copies keep one layout */
    std::unique_ptr<char[]> m_pchBuffer; /* outlives the stream it buffers */
    BOOL m_bDiscMode;
    TDiscState m_tDisc;
};

#endif
