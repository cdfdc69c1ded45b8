/*
 * Gives ASF objects bounded access to a memory buffer and plain access to a file. Typed reads and
 * writes share one cursor, and all of them move it through Take, which refuses to pass the current
 * limit. ReadObjectHead narrows that limit to the object being parsed. The buffer and the FILE
 * handles belong to the caller and are never freed or closed here. Most methods return 1 for
 * success and 0 for failure. The free functions at the end allocate, release and print memory.
 */
#include "asf/asfobjectunit.h"

#include <errno.h>
#include <stdarg.h>
#include <string.h>

#include "asf/asfbytes.h"
#include "common/mfdebug.h"
#include "ulx/ulxbase.h"

CVxvASFObjectUnit::CVxvASFObjectUnit()
{
    ResetUnit();
}

CVxvASFObjectUnit::~CVxvASFObjectUnit()
{
    ResetUnit();
}

// Only forgets the files and the buffer, so it can serve both the constructor and the destructor.
void CVxvASFObjectUnit::ResetUnit()
{
    m_wDump = 0;
    m_pReadFile = nullptr;
    m_fileforwrite = nullptr;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    m_qwCurFilePos = 0;
    m_qwStartPos = 0;
    ClearObjectBuffer();
}

u16 CVxvASFObjectUnit::ReadObject()
{
    return 1;
}

void CVxvASFObjectUnit::SetDumpFlag(u16 wOn)
{
    m_wDump = wOn;
}

// Returns the new absolute position, or -1. With offset 0 and SEEK_CUR it serves as a way to ask
// for the current position.
s64 CVxvASFObjectUnit::FileSeek(FILE *pFile, s64 qwOffset, int nOrigin)
{
    if (!pFile || fseeko(pFile, (off_t)qwOffset, nOrigin) != 0) {
        MfPrint("[FSeek] _fseeki64(%llu) failed!\n", (unsigned long long)qwOffset);
        return -1;
    }
    return (s64)ftello(pFile);
}

u16 CVxvASFObjectUnit::SetReadFile(FILE *pFile, u64 qwPosition)
{
    if (!pFile) {
        return 0;
    }
    // The file and position are stored before the seek, so they stay set even when 0 is returned.
    // SeekReadFile, in contrast, changes the position only after success.
    m_pReadFile = pFile;
    m_qwCurFilePos = qwPosition;
    if (FileSeek(pFile, (s64)qwPosition, SEEK_SET) < 0) {
        return 0;
    }
    return ftello(pFile) == -1 ? 0 : 1;
}

u16 CVxvASFObjectUnit::SeekReadFile(u64 qwPosition)
{
    if (!m_pReadFile || FileSeek(m_pReadFile, (s64)qwPosition, SEEK_SET) < 0) {
        return 0;
    }
    m_qwCurFilePos = qwPosition;
    return 1;
}

// The first file given is kept. A later call with another handle only moves the position in the
// first one, until ResetUnit clears it.
u16 CVxvASFObjectUnit::SetWriteFile(FILE *pFile, u64 qwPosition)
{
    if (!m_fileforwrite) {
        m_fileforwrite = pFile;
    }
    if (!m_fileforwrite) {
        return 0;
    }
    return FileSeek(m_fileforwrite, (s64)qwPosition, SEEK_SET) < 0 ? 0 : 1;
}

u16 CVxvASFObjectUnit::SeekToStart()
{
    // Without a read file there is nothing to move, and this counts as success.
    if (!m_pReadFile) {
        m_qwCurFilePos = 0;
        return 1;
    }
    s64 qw = FileSeek(m_pReadFile, (s64)m_qwStartPos, SEEK_SET);
    if (qw < 0) {
        return 0;
    }
    m_qwCurFilePos = (u64)qw;
    return 1;
}

u16 CVxvASFObjectUnit::ReadFromFile(u8 *pbyDest, u32 dwCount)
{
    if (!m_pReadFile || !pbyDest) {
        return 0;
    }
    size_t n = fread(pbyDest, 1, dwCount, m_pReadFile);
    // Must be read before FileSeek, because a successful seek clears the end-of-file mark.
    bool bEof = feof(m_pReadFile) != 0;
    s64 qw = FileSeek(m_pReadFile, 0, SEEK_CUR);
    if (qw >= 0) {
        m_qwCurFilePos = (u64)qw;
    }
    /* A file that ends early is not a failure: the caller sees the zeros it left. */
    return (n == dwCount || bEof) ? 1 : 0;
}

// qwLength is counted from pbyBuffer, not from the offset: offset 24 and length 100 leave 76
// bytes. An offset equal to the length is accepted and leaves none.
u16 CVxvASFObjectUnit::SetObjectBuffer(u8 *pbyBuffer, u64 qwOffset, u64 qwLength)
{
    if (!pbyBuffer || qwOffset > qwLength) {
        return 0;
    }
    m_pbyBufStart = pbyBuffer;
    m_qwBufLength = qwLength;
    m_qwCursorOffset = qwOffset;
    m_pbyBufCursor = pbyBuffer + qwOffset;
    return 1;
}

void CVxvASFObjectUnit::ClearObjectBuffer()
{
    m_pbyBufStart = nullptr;
    m_pbyBufCursor = nullptr;
    m_qwCursorOffset = 0;
    m_qwBufLength = 0;
}

// Can only lower the limit. With 200 bytes in the buffer, an object at 30 of size 50 sets the
// limit to 80, while a size of 500 changes nothing. To go on to data after the object, the caller
// sets the buffer again.
void CVxvASFObjectUnit::LimitToObject(u64 qwObjectOffset, u64 qwSize)
{
    u64 qwEnd = qwObjectOffset + qwSize;
    // The sum wrapped around, so the size is not usable and the old limit stays.
    if (qwEnd < qwObjectOffset) {
        return;
    }
    if (qwEnd < m_qwBufLength) {
        m_qwBufLength = qwEnd;
    }
}

u64 CVxvASFObjectUnit::GetRemaining() const
{
    // The cursor can lie beyond the limit: an object at 0 that gives its size as 10 has already
    // had 24 bytes read. The plain unsigned difference would then be huge.
    return m_qwCursorOffset < m_qwBufLength ? m_qwBufLength - m_qwCursorOffset : 0;
}

// Returns the address of the next qwWidth bytes and steps over them, or returns null and leaves
// the cursor where it was. A width of 0 succeeds whenever a buffer is set, so empty fields read
// without error.
u8 *CVxvASFObjectUnit::Take(u64 qwWidth)
{
    if (!m_pbyBufStart || !m_pbyBufCursor || qwWidth > GetRemaining()) {
        return nullptr;
    }
    u8 *pby = m_pbyBufCursor;
    m_qwCursorOffset += qwWidth;
    m_pbyBufCursor = m_pbyBufStart + m_qwCursorOffset;
    return pby;
}

u8 *CVxvASFObjectUnit::TakeForWrite(u64 qwWidth)
{
    return Take(qwWidth);
}

u16 CVxvASFObjectUnit::ReadU8(u8 *pby)
{
    // The destination is tested before Take, so a null pointer does not use up bytes. The other
    // typed reads and writes follow the same pattern.
    u8 *p = pby ? Take(1) : nullptr;
    if (!p) {
        return 0;
    }
    *pby = *p;
    return 1;
}

u16 CVxvASFObjectUnit::ReadU16(u16 *pw)
{
    u8 *p = pw ? Take(2) : nullptr;
    if (!p) {
        return 0;
    }
    *pw = AsfGetU16(p);
    return 1;
}

u16 CVxvASFObjectUnit::ReadU32(u32 *pdw)
{
    u8 *p = pdw ? Take(4) : nullptr;
    if (!p) {
        return 0;
    }
    *pdw = AsfGetU32(p);
    return 1;
}

u16 CVxvASFObjectUnit::ReadU64(u64 *pqw)
{
    u8 *p = pqw ? Take(8) : nullptr;
    if (!p) {
        return 0;
    }
    *pqw = AsfGetU64(p);
    return 1;
}

u16 CVxvASFObjectUnit::ReadGUID(TAsfGuid *ptGuid, u64 qwOffset)
{
    if (!ptGuid || !m_pbyBufStart || !m_pbyBufCursor) {
        return 0;
    }
    // Offset 0 means "from the cursor"; any other value is counted from the start of the buffer.
    // The jump is not undone if the read then fails: offset 40 in a buffer of 50 returns 0 and
    // leaves the cursor at 40. ReadBytes works the same way.
    if (qwOffset != 0) {
        if (qwOffset > m_qwBufLength) {
            return 0;
        }
        m_qwCursorOffset = qwOffset;
        m_pbyBufCursor = m_pbyBufStart + qwOffset;
    }
    u8 *p = Take(16);
    if (!p) {
        return 0;
    }
    *ptGuid = AsfGuidFromBytes(p);
    return 1;
}

u16 CVxvASFObjectUnit::ReadBytes(u8 *pbyDest, u32 dwCount, u64 qwOffset)
{
    if (!pbyDest || !m_pbyBufStart || !m_pbyBufCursor) {
        return 0;
    }
    if (qwOffset != 0) {
        if (qwOffset > m_qwBufLength) {
            return 0;
        }
        m_qwCursorOffset = qwOffset;
        m_pbyBufCursor = m_pbyBufStart + qwOffset;
    }
    u8 *p = Take(dwCount);
    if (!p) {
        return 0;
    }
    memcpy(pbyDest, p, dwCount);
    return 1;
}

u16 CVxvASFObjectUnit::Skip(u64 qwCount)
{
    return Take(qwCount) ? 1 : 0;
}

u16 CVxvASFObjectUnit::WriteU8(const u8 *pby)
{
    u8 *p = pby ? TakeForWrite(1) : nullptr;
    if (!p) {
        return 0;
    }
    *p = *pby;
    return 1;
}

u16 CVxvASFObjectUnit::WriteU16(const u16 *pw)
{
    u8 *p = pw ? TakeForWrite(2) : nullptr;
    if (!p) {
        return 0;
    }
    AsfPutU16(p, *pw);
    return 1;
}

u16 CVxvASFObjectUnit::WriteU32(const u32 *pdw)
{
    u8 *p = pdw ? TakeForWrite(4) : nullptr;
    if (!p) {
        return 0;
    }
    AsfPutU32(p, *pdw);
    return 1;
}

u16 CVxvASFObjectUnit::WriteU64(const u64 *pqw)
{
    u8 *p = pqw ? TakeForWrite(8) : nullptr;
    if (!p) {
        return 0;
    }
    AsfPutU64(p, *pqw);
    return 1;
}

u16 CVxvASFObjectUnit::WriteGUID(const TAsfGuid *ptGuid)
{
    u8 *p = ptGuid ? TakeForWrite(16) : nullptr;
    if (!p) {
        return 0;
    }
    AsfGuidToBytes(*ptGuid, p);
    return 1;
}

u16 CVxvASFObjectUnit::WriteBytes(const u8 *pbySrc, u32 dwCount)
{
    u8 *p = pbySrc ? TakeForWrite(dwCount) : nullptr;
    if (!p) {
        return 0;
    }
    memcpy(p, pbySrc, dwCount);
    return 1;
}

u16 CVxvASFObjectUnit::WriteDataToFile(const u8 *pbyData, u32 dwLength)
{
    bool bFail = false;
    if (!m_fileforwrite) {
        MfPrint("m_fileforwrite is null\n");
        bFail = true;
    }
    if (!pbyData) {
        MfPrint("data buf for write is null\n");
        bFail = true;
    }
    if (bFail) {
        return 0;
    }
    size_t n = fwrite(pbyData, 1, dwLength, m_fileforwrite);
    if (n == 0 && dwLength != 0) {
        // Saved at once, since the print call may change errno.
        int nErr = errno;
        MfPrint("[FILE]WriteFile need write %d bytes just write %d bytes, errno=%d, errmsg:%s\n", (int)dwLength, (int)n,
                nErr, strerror(nErr));
    }
    // The position is taken from the file itself, so it is also right after a short write.
    s64 qw = FileSeek(m_fileforwrite, 0, SEEK_CUR);
    if (qw >= 0) {
        m_qwCurFilePos = (u64)qw;
    }
    if (n != dwLength) {
        MfPrint("[asfunitobject]writedatatofile: write data to file length != want to write,inlength is [%u],return "
                "is[%u], file desc:[0x%lx]\n",
                dwLength, (u32)n, (unsigned long)(uintptr_t)m_fileforwrite);
        return 0;
    }
    return 1;
}

void CVxvASFObjectUnit::DumpPrint(const char *szFormat, ...)
{
    char ach[256];
    va_list tArgs;
    va_start(tArgs, szFormat);
    // At most 253 characters and a null are written, which leaves room in the 256 bytes for the
    // line end and the final null. A text of 300 characters is cut to 253, and the three closing
    // bytes go to indexes 253 to 255.
    int n = vsnprintf(ach, 254, szFormat, tArgs);
    va_end(tArgs);
    size_t dwLen = n < 0 ? 0 : (n > 253 ? 253 : (size_t)n);
    ach[dwLen] = '\r';
    ach[dwLen + 1] = '\n';
    ach[dwLen + 2] = '\0';
    // Printed through "%s" so that a percent sign in the finished text is not taken as a format.
    MfPrint("%s", ach);
}

void CVxvASFObjectUnit::DumpHexData(const u8 *pbyData, u32 dwCount)
{
    AsfPrintHex(pbyData, dwCount);
}

void AsfPrintHex(const u8 *pbyData, u32 dwCount)
{
    if (!pbyData || dwCount == 0) {
        return;
    }
    for (u32 i = 0; i < dwCount; i++) {
        if (i % 16 == 0) {
            MfPrint("\n");
        } else if (i % 16 == 8) {
            MfPrint("--  ");
        }
        // Each half of the byte is printed as one digit, so 0x05 appears as 05.
        MfPrint("%0x%0x  ", pbyData[i] >> 4, pbyData[i] & 0x0F);
    }
    MfPrint("\n");
}

s32 CVxvASFObjectUnit::LookupGUID(const TAsfGuid *ptGuid, s32 *pnIndex)
{
    // The leading :: picks the free function. Without it this method would call itself without
    // end.
    return ::LookupGUID(ptGuid, pnIndex);
}

void CVxvASFObjectUnit::DumpObject()
{
    if (!m_wDump) {
        return;
    }
    DumpPrint("CVxvASFObjectUnit::DumpObject - Dumping Object Unit.\n");
    DumpPrint("CVxvASFObjectUnit::DumpObject - GUID: %d\n", (int)m_tObjectID.Data1);
    DumpPrint("CVxvASFObjectUnit::DumpObject - Object Size: %d\n", (int)m_qwObjectSize);
    DumpPrint("CVxvASFObjectUnit::DumpObject - File Position: %d\n", (int)m_qwCurFilePos);
    DumpPrint("\n");
}

// Takes 24 bytes, the 16 of the GUID and the 8 of the size. The start is noted first because an
// ASF object's size includes this head: at cursor 100 with size 60, the limit becomes 160 and 36
// bytes remain for the body.
u16 CVxvASFObjectUnit::ReadObjectHead(TAsfGuid *ptId, u64 *pqwSize)
{
    u64 qwStart = m_qwCursorOffset;
    if (!ReadGUID(ptId, 0) || !ReadU64(pqwSize)) {
        return 0;
    }
    LimitToObject(qwStart, *pqwSize);
    return 1;
}

u16 CVxvASFObjectUnit::ReadIntoNew(u8 **ppbyOut, u32 dwLen, u32 dwExtra, const char *szTrace)
{
    // The length is checked against the remaining bytes before anything is allocated, so a wrong
    // length in the file cannot ask for a huge block. The sum is made in 64 bits because
    // 0xFFFFFFFF + 2 would wrap to 1 in 32.
    if (dwLen > GetRemaining() || (u64)dwLen + dwExtra > 0xFFFFFFFFull) {
        return 0;
    }
    u8 *pby = AsfAllocMem(dwLen + dwExtra, szTrace);
    if (!pby) {
        return 0;
    }
    if (!ReadBytes(pby, dwLen, 0)) {
        AsfFreeMem(&pby);
        return 0;
    }
    // The old block is released only now, so a failure leaves the caller's data as it was.
    // *ppbyOut must therefore be null or a block that AsfFreeMem can release.
    AsfFreeMem(ppbyOut);
    *ppbyOut = pby;
    return 1;
}

// The dwExtra bytes after the copy are zero, since AsfAllocMem clears the block. The caller owns
// the result and releases it with AsfFreeMem.
u8 *CVxvASFObjectUnit::CopyToNew(const u8 *pbySrc, u32 dwLen, u32 dwExtra, const char *szTrace)
{
    if (!pbySrc || dwLen == 0 || (u64)dwLen + dwExtra > 0xFFFFFFFFull) {
        return nullptr;
    }
    u8 *pby = AsfAllocMem(dwLen + dwExtra, szTrace);
    if (pby) {
        memcpy(pby, pbySrc, dwLen);
    }
    return pby;
}

void CVxvASFObjectUnit::DumpLine(u16 wOn, const char *szClass, const char *szFormat, ...)
{
    if (!wOn) {
        return;
    }
    char ach[256];
    int n = snprintf(ach, sizeof(ach), "%s::DumpObject - ", szClass);
    if (n < 0 || n >= (int)sizeof(ach)) {
        return;
    }
    va_list tArgs;
    va_start(tArgs, szFormat);
    vsnprintf(ach + n, sizeof(ach) - n, szFormat, tArgs);
    va_end(tArgs);
    DumpPrint("%s", ach);
}

void CVxvASFObjectUnit::DumpGuidField(u16 wOn, const char *szClass, const char *szLabel, const TAsfGuid &tGuid,
                                      bool bByName)
{
    if (!wOn) {
        return;
    }
    s32 nIndex = ::LookupGUID(&tGuid, nullptr);
    // An unknown GUID gives index 61, which must not reach the table. It is printed as hex digits
    // instead.
    if (bByName && nIndex >= 0 && nIndex < ASF_GUID_COUNT) {
        DumpLine(wOn, szClass, "%s%s\n", szLabel, g_atAsfGuidTable[nIndex].szName);
        return;
    }
    DumpLine(wOn, szClass, "%s", szLabel);
    AsfPrintGuid(tGuid);
}

// Returns zeroed memory, which ReadIntoNew and CopyToNew rely on for their extra bytes. A size of
// 0 gives null, so null does not always mean that memory ran out.
u8 *AsfAllocMem(u32 dwSize, const char *szTrace)
{
    if (dwSize == 0) {
        return nullptr;
    }
    u8 *pby = static_cast<u8 *>(UlxAllocMem(dwSize));
    if (!pby) {
        return nullptr;
    }
    memset(pby, 0, dwSize);
    if (g_bAsfMemPrint && szTrace) {
        // szTrace is itself the format, so it has to take exactly two ints, the size and then the
        // tick.
        MfPrint(szTrace, (int)dwSize, (int)UlxOsTick32());
    }
    return pby;
}

// Takes the address of the pointer so that it can be set to null, and a second call on the same
// variable does nothing.
void AsfFreeMem(u8 **ppby)
{
    if (ppby && *ppby) {
        UlxFreeMem(*ppby);
        *ppby = nullptr;
    }
}
