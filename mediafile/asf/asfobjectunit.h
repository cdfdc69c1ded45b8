/*
 * The base of every ASF object class: the read and write file bindings, the
 * current file position, an object buffer with little-endian readers and
 * writers, the write of a finished buffer to the file, and debug printing.
 *
 * The object buffer belongs to the caller. It always carries its length, and
 * a reader that has read an Object Size narrows it to that object, so no
 * count or length inside an object can make a read run past either bound.
 * Operations return 1 for success and 0 for failure unless stated.
 */
#ifndef MEDIAFILE_ASFOBJECTUNIT_H
#define MEDIAFILE_ASFOBJECTUNIT_H

#include <stdio.h>

#include "asf/asfguid.h"
#include "ulx/ulxtypes.h"

/* Bytes of the head every ASF object starts with (Object ID, Object Size). */
#define ASF_OBJECT_HEAD_SIZE 24

class CVxvASFObjectUnit {
public:
    CVxvASFObjectUnit();
    virtual ~CVxvASFObjectUnit();
    CVxvASFObjectUnit(const CVxvASFObjectUnit &) = delete;
    CVxvASFObjectUnit &operator=(const CVxvASFObjectUnit &) = delete;

    virtual u16 ReadObject();
    virtual u16 SetReadFile(FILE *pFile, u64 qwPosition);
    virtual void SetDumpFlag(u16 wOn);
    virtual u16 SeekToStart();
    virtual void DumpObject();

    u16 SeekReadFile(u64 qwPosition);
    u16 SetWriteFile(FILE *pFile, u64 qwPosition);
    /* The position after the seek, or -1. */
    s64 FileSeek(FILE *pFile, s64 qwOffset, int nOrigin);
    u16 ReadFromFile(u8 *pbyDest, u32 dwCount);

    /* qwLength: the bytes of pbyBuffer that may be read or written. */
    u16 SetObjectBuffer(u8 *pbyBuffer, u64 qwOffset, u64 qwLength);
    void ClearObjectBuffer();
    /* Reads of the current object stop at qwObjectOffset + qwSize. */
    void LimitToObject(u64 qwObjectOffset, u64 qwSize);
    u64 GetCursorOffset() const { return m_qwCursorOffset; }
    /* Bytes left before the bound. */
    u64 GetRemaining() const;

    u16 ReadU8(u8 *pby);
    u16 ReadU16(u16 *pw);
    u16 ReadU32(u32 *pdw);
    u16 ReadU64(u64 *pqw);
    /* qwOffset not 0: from start + qwOffset; 0: at the cursor. */
    u16 ReadGUID(TAsfGuid *ptGuid, u64 qwOffset);
    u16 ReadBytes(u8 *pbyDest, u32 dwCount, u64 qwOffset);
    u16 Skip(u64 qwCount);

    u16 WriteU8(const u8 *pby);
    u16 WriteU16(const u16 *pw);
    u16 WriteU32(const u32 *pdw);
    u16 WriteU64(const u64 *pqw);
    u16 WriteGUID(const TAsfGuid *ptGuid);
    u16 WriteBytes(const u8 *pbySrc, u32 dwCount);

    u16 WriteDataToFile(const u8 *pbyData, u32 dwLength);

    /* One line of at most 253 characters, CR LF appended, to the console. */
    void DumpPrint(const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
    void DumpHexData(const u8 *pbyData, u32 dwCount);

    s32 LookupGUID(const TAsfGuid *ptGuid, s32 *pnIndex);

    FILE *GetReadFile() const { return m_pReadFile; }
    FILE *GetWriteFile() const { return m_fileforwrite; }
    u64 GetCurrentFilePos() const { return m_qwCurFilePos; }
    void SetStartPosition(u64 qwPosition) { m_qwStartPos = qwPosition; }

protected:
    /* Zeroes the base fields (bindings and buffer included). */
    void ResetUnit();
    /* Object ID and Object Size at the cursor; the rest of the read is kept
     * inside that object. */
    u16 ReadObjectHead(TAsfGuid *ptId, u64 *pqwSize);
    /* dwLen bytes at the cursor into a new zeroed block dwExtra bytes longer,
     * which replaces (and releases) *ppbyOut; nothing is allocated for bytes
     * the object does not hold. */
    u16 ReadIntoNew(u8 **ppbyOut, u32 dwLen, u32 dwExtra, const char *szTrace);
    /* A copy of dwLen bytes into a new zeroed block dwExtra bytes longer. */
    static u8 *CopyToNew(const u8 *pbySrc, u32 dwLen, u32 dwExtra, const char *szTrace);
    /* A dump line "<szClass>::DumpObject - <text>" while wOn. */
    void DumpLine(u16 wOn, const char *szClass, const char *szFormat, ...) __attribute__((format(printf, 4, 5)));
    /* "<szClass>::DumpObject - <szLabel>" and the GUID's table name, or the GUID line. */
    void DumpGuidField(u16 wOn, const char *szClass, const char *szLabel, const TAsfGuid &tGuid, bool bByName);

    u16 m_wDump;
    FILE *m_pReadFile;
    FILE *m_fileforwrite;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    u64 m_qwCurFilePos;
    u64 m_qwStartPos;
    u8 *m_pbyBufStart;
    u8 *m_pbyBufCursor;
    u64 m_qwCursorOffset;
    u64 m_qwBufLength;

private:
    u8 *Take(u64 qwWidth);
    u8 *TakeForWrite(u64 qwWidth);
};

/* A zeroed block from the platform pool; with the memory print on, szTrace
 * is printed with the size and the tick count. Null without memory. */
u8 *AsfAllocMem(u32 dwSize, const char *szTrace);
/* Returns a block to the pool and clears the pointer. */
void AsfFreeMem(u8 **ppby);
template <class T> void AsfFree(T **pp)
{
    u8 *pby = reinterpret_cast<u8 *>(*pp);
    AsfFreeMem(&pby);
    *pp = nullptr;
}

/* Bytes as "%0x%0x  " pairs, "--  " before bytes 8, 24, ..., a newline before
 * bytes 0, 16, ... and after the last, all to the console. */
void AsfPrintHex(const u8 *pbyData, u32 dwCount);

#endif
