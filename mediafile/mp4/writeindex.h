/*
 * The sample tables of one track being written. Entries are kept big-endian
 * in 1 MB blocks, as they go into the file, so writing a table is one write
 * per megabyte and appending never moves what is there.
 *
 * Recording a sample touches five tables; each first reserves the room its
 * entries need, so that a block that cannot be allocated leaves the sample
 * out of every table (9) instead of out of some.
 */
#ifndef MEDIAFILE_WRITEINDEX_H
#define MEDIAFILE_WRITEINDEX_H

#include <vector>

#include "mp4/refptr.h"
#include "mp4/writeratom.h"

#define MP4_INDEX_BLOCK_SIZE 0x100000u

/* Where the tables' blocks come from (tests make it fail); null restores
 * the heap. */
typedef u8 *(*PFIndexBlockAlloc)(size_t nBytes);
void SetIndexBlockAllocator(PFIndexBlockAlloc pfAlloc);

/* The size of the blocks of tables made from now on, a multiple of 8; 0
 * restores MP4_INDEX_BLOCK_SIZE. The tables and the bytes they write stay
 * the same, only the pieces differ: for a process that builds many small
 * indexes, whose megabyte blocks would cost more than the rest of the work. */
void SetIndexBlockSize(u32 dwBytes);

class CWriteIndexBlocks {
public:
    /* Entries of 4 or 8 bytes. The first block is allocated at once. */
    explicit CWriteIndexBlocks(u32 dwEntryBytes);

    /* Room for qwEntries more entries; false when a block cannot be had. */
    bool Reserve(u64 qwEntries);
    bool Append32(u32 dwValue);
    bool Append64(u64 qwValue);
    /* 0 at or beyond the entry count. */
    u32 Get32(u64 qwIndex) const;
    u64 Get64(u64 qwIndex) const;
    u64 Count() const { return m_qwCount; }
    /* Every used byte, one write per block; the first failure. */
    s32 WriteAll(IWriterAtom *pBox) const;

    u64 BlockCount() const { return m_apBlocks.size(); }

private:
    u8 *Slot();

    std::vector<CRefArray<u8>> m_apBlocks;
    u32 m_dwBlockBytes;
    u32 m_dwEntryBytes;
    u64 m_qwPerBlock;
    u64 m_qwCount;
};

/* 'stsz': one common size while every sample has had it. */
class CWriteIndexSize {
public:
    CWriteIndexSize() : m_tEntries(4), m_dwCommonSize(0), m_dwRun(0), m_dwSampleCount(0) {}
    bool Reserve(u32 dwSize);
    void Add(u32 dwSize);
    s32 Write(CWriterAtom *pStbl);
    u32 SampleCount() const { return m_dwSampleCount; }

private:
    CWriteIndexBlocks m_tEntries;
    u32 m_dwCommonSize;
    u32 m_dwRun;
    u32 m_dwSampleCount;
};

/* 'stts' with the track's time state; times in 100-ns units. */
class CWriteIndexTime {
public:
    explicit CWriteIndexTime(u32 dwTimeScale);
    bool Reserve() { return m_tEntries.Reserve(2); }
    void AddTime(s64 llTime, s64 llEnd);
    /* The movie passes the last end and the decode clock shifted by its start. */
    s32 Write(CWriterAtom *pStbl, bool bFinal, s64 llShiftedLastEnd, s64 llShiftedDecodeClock);

    u32 TimeScale() const { return m_dwTimeScale; }
    u32 SampleCount() const { return m_dwSampleCount; }
    s64 FirstTime() const { return m_llFirstTime; }
    s64 LastEnd() const { return m_llLastEnd; }
    s64 DecodeClock() const { return m_llDecodeClock; }

private:
    void AddDelta(s32 nDelta);

    u32 m_dwTimeScale;
    CWriteIndexBlocks m_tEntries;
    u32 m_dwSamplesInTable;
    u32 m_dwRunDelta;
    u32 m_dwRunLength;
    s64 m_llFirstTime;
    s64 m_llLastStart;
    s64 m_llLastEnd;
    s64 m_llDecodeClock;
    u32 m_dwSampleCount;
};

/* 'stsc': one sample per chunk, so at most one entry. */
class CWriteIndexChunk {
public:
    CWriteIndexChunk() : m_dwDescriptionIndex(1), m_tEntries(4), m_dwChunkCount(0), m_bEntryWritten(false) {}
    bool Reserve() { return m_bEntryWritten || m_tEntries.Reserve(3); }
    void AddChunk();
    s32 Write(CWriterAtom *pStbl);

private:
    u32 m_dwDescriptionIndex;
    CWriteIndexBlocks m_tEntries;
    u32 m_dwChunkCount;
    bool m_bEntryWritten;
};

/* 'stco', or 'co64' with every offset once one reaches 0x80000000. */
class CWriteIndexOffset {
public:
    CWriteIndexOffset() : m_tOffsets32(4), m_tOffsets64(8) {}
    bool Reserve(u64 qwPosition);
    void Add(u64 qwPosition);
    s32 Write(CWriterAtom *pStbl);

private:
    bool Goes64(u64 qwPosition) const { return qwPosition >= 0x80000000ull || m_tOffsets64.Count() > 0; }
    CWriteIndexBlocks m_tOffsets32;
    CWriteIndexBlocks m_tOffsets64;
};

/* 'stss', for video tracks. */
class CWriteIndexSync {
public:
    explicit CWriteIndexSync(bool bNeedsSync)
        : m_bNeedsSync(bNeedsSync), m_bAllSync(true), m_dwSampleCount(0), m_tEntries(4)
    {
    }
    bool Reserve() { return !m_bNeedsSync || m_tEntries.Reserve(1); }
    void Add(bool bKey);
    s32 Write(CWriterAtom *pStbl);

private:
    bool m_bNeedsSync;
    bool m_bAllSync;
    u32 m_dwSampleCount;
    CWriteIndexBlocks m_tEntries;
};

/* floor(llTime × dwScale / 10^7) for a time of 100-ns units that is not
 * negative, without overflow. */
s64 TimeToUnits(s64 llTime, u32 dwScale);

#endif
