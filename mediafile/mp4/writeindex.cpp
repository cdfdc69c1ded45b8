/*
 * Collects the sample tables of a track (sizes, times, chunks, offsets and sync samples) while
 * samples arrive, and writes each as an MP4 box. Entries are kept in fixed-size blocks, already in
 * file byte order, so a box is written by copying blocks out. The Add methods do not report a
 * failed append; the Reserve methods get the memory beforehand, so a caller reserves first and
 * adds after that succeeds. Size, time and chunk tables fold repeated values together as they
 * grow.
 */
#include "mp4/writeindex.h"

#include <new>

#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "mp4/mp4bytes.h"

namespace {

u8 *HeapBlock(size_t nBytes)
{
    return new (std::nothrow) u8[nBytes];
}

// The blocks it returns are taken over by CRefArray, so a replacement must supply memory that
// CRefArray can release.
PFIndexBlockAlloc g_pfBlockAlloc = HeapBlock;
u32 g_dwBlockBytes = MP4_INDEX_BLOCK_SIZE;

/* The first result that is not 0. */
s32 Keep(s32 nFirst, s32 nNext)
{
    // Both arguments are evaluated before the call, so a later write or Close still runs after a
    // failure, and the first error is the one reported.
    return nFirst ? nFirst : nNext;
}

/* The box header, version and flags, and the entry count. */
CRefPtr<CWriterAtom> CreateTableBox(CWriterAtom *pStbl, const char (&szType)[5], u32 dwCount, s32 *pnRet)
{
    // Sets *pnRet on both paths. A null box means there is nothing to close; otherwise the caller
    // must close the box even if *pnRet holds an error.
    CRefPtr<CWriterAtom> pBox = CreateAtom(pStbl, Mp4Type(szType));
    if (!pBox) {
        *pnRet = MF_ERR_NO_MEMORY;
        return pBox;
    }
    s32 nRet = pBox->WriteU32(0);
    *pnRet = Keep(nRet, pBox->WriteU32(dwCount));
    return pBox;
}

} // namespace

void SetIndexBlockAllocator(PFIndexBlockAlloc pfAlloc)
{
    g_pfBlockAlloc = pfAlloc ? pfAlloc : HeapBlock;
}

void SetIndexBlockSize(u32 dwBytes)
{
    // Rounds down to a multiple of 8 so that 4-byte and 8-byte entries do not straddle blocks: 100
    // becomes 96. Below 8 the default returns. Tables that already exist keep the size they were
    // built with.
    g_dwBlockBytes = dwBytes >= 8 ? dwBytes / 8 * 8 : MP4_INDEX_BLOCK_SIZE;
}

s64 TimeToUnits(s64 llTime, u32 dwScale)
{
    const s64 TEN_MILLION = 10000000;
    // Whole seconds and the remainder are scaled apart to keep the products small. At scale 90000,
    // 15000000 gives 90000 + 45000 = 135000; fractions of a unit are cut off.
    return llTime / TEN_MILLION * (s64)dwScale + llTime % TEN_MILLION * (s64)dwScale / TEN_MILLION;
}

CWriteIndexBlocks::CWriteIndexBlocks(u32 dwEntryBytes)
    : m_dwBlockBytes(g_dwBlockBytes), m_dwEntryBytes(dwEntryBytes), m_qwPerBlock(m_dwBlockBytes / dwEntryBytes),
      m_qwCount(0)
{
    /* A failure here is met again, and reported, at the first append. */
    Reserve(1);
}

// Makes room for this many entries beyond those in use, without counting them. With 24 per block
// and 23 used, asking for 2 needs 25 places and so a second block. Blocks obtained before a
// failure are kept for later.
bool CWriteIndexBlocks::Reserve(u64 qwEntries)
{
    u64 qwNeed = m_qwCount + qwEntries;
    while (m_apBlocks.size() * m_qwPerBlock < qwNeed) {
        CRefArray<u8> pBlock(g_pfBlockAlloc(m_dwBlockBytes));
        if (!pBlock) {
            MfPrint("[mp4lib] index block malloc error\n");
            return false;
        }
        m_apBlocks.push_back(pBlock);
    }
    return true;
}

u8 *CWriteIndexBlocks::Slot()
{
    if (!Reserve(1)) {
        return nullptr;
    }
    // With 24 entries of 4 bytes per block, entry 25 lies in block 1 at byte 4.
    u8 *p = m_apBlocks[m_qwCount / m_qwPerBlock].Get() + (m_qwCount % m_qwPerBlock) * m_dwEntryBytes;
    m_qwCount++;
    return p;
}

// For tables of 4-byte entries; Append64 needs 8-byte ones, since the slot size is fixed at
// construction.
bool CWriteIndexBlocks::Append32(u32 dwValue)
{
    u8 *p = Slot();
    if (p) {
        Mp4PutU32(p, dwValue);
    }
    return p != nullptr;
}

bool CWriteIndexBlocks::Append64(u64 qwValue)
{
    u8 *p = Slot();
    if (p) {
        Mp4PutU64(p, qwValue);
    }
    return p != nullptr;
}

u32 CWriteIndexBlocks::Get32(u64 qwIndex) const
{
    // Past the end the answer is 0, which looks the same as a stored 0.
    if (qwIndex >= m_qwCount) {
        return 0;
    }
    return Mp4ReadU32(m_apBlocks[qwIndex / m_qwPerBlock].Get() + (qwIndex % m_qwPerBlock) * m_dwEntryBytes);
}

u64 CWriteIndexBlocks::Get64(u64 qwIndex) const
{
    if (qwIndex >= m_qwCount) {
        return 0;
    }
    return Mp4ReadU64(m_apBlocks[qwIndex / m_qwPerBlock].Get() + (qwIndex % m_qwPerBlock) * m_dwEntryBytes);
}

s32 CWriteIndexBlocks::WriteAll(IWriterAtom *pBox) const
{
    u64 qwLeft = m_qwCount;
    for (size_t i = 0; qwLeft > 0; i++) {
        // The last block in use may be partly filled, and blocks that are merely reserved are not
        // written.
        u64 qwHere = qwLeft < m_qwPerBlock ? qwLeft : m_qwPerBlock;
        s32 nRet = pBox->Write(m_apBlocks[i].Get(), (u32)(qwHere * m_dwEntryBytes));
        if (nRet != 0) {
            return nRet;
        }
        qwLeft -= qwHere;
    }
    return 0;
}

// A uniform run needs no entries. The first differing size needs the whole run plus itself: after
// three samples of 160 bytes, a 200 asks for 4.
bool CWriteIndexSize::Reserve(u32 dwSize)
{
    if (m_dwSampleCount == 0) {
        return true;
    }
    if (m_dwRun > 0) {
        return dwSize == m_dwCommonSize || m_tEntries.Reserve((u64)m_dwRun + 1);
    }
    return m_tEntries.Reserve(1);
}

// Moves from no samples, to a run of one common size, to a full table, and does not go back. A
// size of 0 is logged but still counted, because the sample numbers of the other tables must stay
// in step.
void CWriteIndexSize::Add(u32 dwSize)
{
    if (dwSize == 0) {
        MfPrint("[mp4lib]CWriteIndexSize is 0!\n");
    }
    if (m_dwSampleCount == 0) {
        m_dwCommonSize = dwSize;
        m_dwRun = 1;
        m_dwSampleCount = 1;
        return;
    }
    if (m_dwRun > 0) {
        if (dwSize == m_dwCommonSize) {
            m_dwRun++;
            m_dwSampleCount++;
            return;
        }
        // The run must be spelled out before the new size is added, so that entries stay in sample
        // order.
        for (u32 i = 0; i < m_dwRun; i++) {
            m_tEntries.Append32(m_dwCommonSize);
        }
        m_dwRun = 0;
    }
    m_tEntries.Append32(dwSize);
    m_dwSampleCount++;
}

s32 CWriteIndexSize::Write(CWriterAtom *pStbl)
{
    CRefPtr<CWriterAtom> pBox = CreateAtom(pStbl, Mp4Type("stsz"));
    if (!pBox) {
        return MF_ERR_NO_MEMORY;
    }
    s32 nRet = pBox->WriteU32(0);
    // A size of 0 in this field tells readers that a size per sample follows; otherwise the common
    // size covers all of them.
    nRet = Keep(nRet, pBox->WriteU32(m_tEntries.Count() ? 0 : m_dwCommonSize));
    nRet = Keep(nRet, pBox->WriteU32(m_dwSampleCount));
    if (m_tEntries.Count()) {
        nRet = Keep(nRet, m_tEntries.WriteAll(pBox.Get()));
    }
    return Keep(nRet, pBox->Close());
}

CWriteIndexTime::CWriteIndexTime(u32 dwTimeScale)
    : m_dwTimeScale(dwTimeScale), m_tEntries(4), m_dwSamplesInTable(0), m_dwRunDelta(0), m_dwRunLength(0),
      m_llFirstTime(-1), m_llLastStart(0), m_llLastEnd(0), m_llDecodeClock(0), m_dwSampleCount(0)
{
}

// Adds one sample duration, at least 1. The clock advances by the value stored, so the next delta
// makes up for the change: at clock 3000 a sample timed 3000 gets 1, and one at 6000 then gets
// 2999.
void CWriteIndexTime::AddDelta(s32 nDelta)
{
    if (nDelta <= 0) {
        nDelta = 1;
    }
    if (m_dwRunLength > 0 && (u32)nDelta == m_dwRunDelta) {
        m_dwRunLength++;
    } else {
        if (m_dwRunLength > 0) {
            m_tEntries.Append32(m_dwRunLength);
            m_tEntries.Append32(m_dwRunDelta);
        }
        m_dwRunDelta = (u32)nDelta;
        m_dwRunLength = 1;
    }
    m_dwSamplesInTable++;
    m_llDecodeClock += nDelta;
}

// A sample's duration is known only when the next one arrives, so this call stores the delta of
// the previous sample. The first merely sets the clock. Measuring against the clock keeps rounding
// errors from adding up.
void CWriteIndexTime::AddTime(s64 llTime, s64 llEnd)
{
    if (m_dwSampleCount == 0) {
        m_llFirstTime = llTime;
        m_llDecodeClock = TimeToUnits(llTime, m_dwTimeScale);
    } else {
        AddDelta((s32)(TimeToUnits(llTime, m_dwTimeScale) - m_llDecodeClock));
    }
    m_llLastStart = llTime;
    m_llLastEnd = llEnd;
    m_dwSampleCount++;
}

// Writes stts as pairs of run length and delta. With bFinal the last sample gets its duration from
// the shifted end time and clock; without it, that sample is not yet in the table. The four
// reserved entries cover a run closed by AddDelta and the one closed here.
s32 CWriteIndexTime::Write(CWriterAtom *pStbl, bool bFinal, s64 llShiftedLastEnd, s64 llShiftedDecodeClock)
{
    if (m_dwSampleCount == 0) {
        return 0;
    }
    /* The last sample's delta and the closing of the run. */
    if (!m_tEntries.Reserve(4)) {
        return MF_ERR_NO_MEMORY;
    }
    if (bFinal) {
        AddDelta((s32)(TimeToUnits(llShiftedLastEnd, m_dwTimeScale) - llShiftedDecodeClock));
    }
    if (m_dwRunLength > 0) {
        m_tEntries.Append32(m_dwRunLength);
        m_tEntries.Append32(m_dwRunDelta);
        // Keeps a second Write from storing the same run twice; the next delta starts a new pair.
        m_dwRunLength = 0;
    }
    s32 nRet;
    CRefPtr<CWriterAtom> pBox = CreateTableBox(pStbl, "stts", (u32)(m_tEntries.Count() / 2), &nRet);
    if (!pBox) {
        return nRet;
    }
    if (nRet == 0) {
        nRet = m_tEntries.WriteAll(pBox.Get());
    }
    return Keep(nRet, pBox->Close());
}

void CWriteIndexChunk::AddChunk()
{
    // A single entry (first chunk, one sample per chunk, description index) holds for all chunks
    // after it, so later calls only count.
    if (!m_bEntryWritten) {
        m_tEntries.Append32(m_dwChunkCount + 1);
        m_tEntries.Append32(1);
        m_tEntries.Append32(m_dwDescriptionIndex);
        m_bEntryWritten = true;
    }
    m_dwChunkCount++;
}

s32 CWriteIndexChunk::Write(CWriterAtom *pStbl)
{
    s32 nRet;
    CRefPtr<CWriterAtom> pBox = CreateTableBox(pStbl, "stsc", (u32)(m_tEntries.Count() / 3), &nRet);
    if (!pBox) {
        return nRet;
    }
    if (nRet == 0) {
        nRet = m_tEntries.WriteAll(pBox.Get());
    }
    return Keep(nRet, pBox->Close());
}

bool CWriteIndexOffset::Reserve(u64 qwPosition)
{
    return Goes64(qwPosition) ? m_tOffsets64.Reserve(1) : m_tOffsets32.Reserve(1);
}

// Must follow Reserve for the same position, as each picks the table through Goes64.
void CWriteIndexOffset::Add(u64 qwPosition)
{
    if (Goes64(qwPosition)) {
        m_tOffsets64.Append64(qwPosition);
    } else {
        m_tOffsets32.Append32((u32)qwPosition);
    }
}

s32 CWriteIndexOffset::Write(CWriterAtom *pStbl)
{
    s32 nRet;
    // One large offset turns the whole box into co64. The small offsets are written first, so the
    // result is in chunk order only if no small one is added after a large one.
    if (m_tOffsets64.Count() > 0) {
        CRefPtr<CWriterAtom> pBox =
            CreateTableBox(pStbl, "co64", (u32)(m_tOffsets32.Count() + m_tOffsets64.Count()), &nRet);
        if (!pBox) {
            return nRet;
        }
        /* The earlier small offsets, widened in pieces. */
        u8 abyWide[8 * 1024];
        u64 qwDone = 0;
        while (nRet == 0 && qwDone < m_tOffsets32.Count()) {
            u32 dwHere = 0;
            // Fills the buffer with up to 1024 offsets of 8 bytes; 2500 offsets go out as 1024,
            // 1024 and 452.
            for (; dwHere < 1024 && qwDone < m_tOffsets32.Count(); dwHere++, qwDone++) {
                Mp4PutU64(abyWide + 8 * dwHere, m_tOffsets32.Get32(qwDone));
            }
            nRet = pBox->Write(abyWide, 8 * dwHere);
        }
        if (nRet == 0) {
            nRet = m_tOffsets64.WriteAll(pBox.Get());
        }
        return Keep(nRet, pBox->Close());
    }
    if (m_tOffsets32.Count() > 0) {
        CRefPtr<CWriterAtom> pBox = CreateTableBox(pStbl, "stco", (u32)m_tOffsets32.Count(), &nRet);
        if (!pBox) {
            return nRet;
        }
        if (nRet == 0) {
            nRet = m_tOffsets32.WriteAll(pBox.Get());
        }
        return Keep(nRet, pBox->Close());
    }
    return 0;
}

// Sample numbers start at 1, so a key frame arriving when two samples are counted is stored as 3.
// One sample in a stream that needs sync marks is enough to make the box necessary, key frame or
// not.
void CWriteIndexSync::Add(bool bKey)
{
    if (m_bNeedsSync) {
        m_bAllSync = false;
        if (bKey) {
            m_tEntries.Append32(m_dwSampleCount + 1);
        }
    }
    m_dwSampleCount++;
}

s32 CWriteIndexSync::Write(CWriterAtom *pStbl)
{
    // In MP4 a missing stss box means that every sample is a sync sample, whereas an empty one
    // means that none is.
    if (m_bAllSync) {
        return 0;
    }
    s32 nRet;
    CRefPtr<CWriterAtom> pBox = CreateTableBox(pStbl, "stss", (u32)m_tEntries.Count(), &nRet);
    if (!pBox) {
        return nRet;
    }
    if (nRet == 0) {
        nRet = m_tEntries.WriteAll(pBox.Get());
    }
    return Keep(nRet, pBox->Close());
}
