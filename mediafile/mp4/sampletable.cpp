/*
 * Answers where a track's samples lie, which of them are key frames and what times they carry,
 * decoding the big-endian box payloads anew on each query instead of copying them into arrays.
 * Read comes first: it holds the boxes through CLoadedBox and cuts entry counts with BoundedCount,
 * and the lookups rely on those counts to stay inside the payload. The sync and time tables also
 * remember where their last walk stopped, which makes queries in rising order cheap. Since even
 * the const KeyFrameAtOrBefore moves such a cursor, calls on one table must not overlap.
 */
#include "mp4/sampletable.h"

#include "common/mfdebug.h"
#include "mp4/mp4bytes.h"

// The payload pointer points into the atom's loaded bytes, so it is good only until Release, and
// the atom must outlive this object. m_pAtom is set only after Load succeeded, which keeps Release
// from unloading a box that was never loaded.
bool CLoadedBox::Hold(CReaderAtom *pAtom)
{
    Release();
    if (!pAtom) {
        return false;
    }
    u8 *pbyBox = pAtom->Load();
    if (!pbyBox) {
        return false;
    }
    m_pAtom = pAtom;
    m_pbyPayload = pbyBox + pAtom->GetHeaderSize();
    m_qwSize = pAtom->GetSize() - pAtom->GetHeaderSize();
    return true;
}

void CLoadedBox::Release()
{
    if (m_pAtom) {
        m_pAtom->Unload();
    }
    m_pAtom = nullptr;
    m_pbyPayload = nullptr;
    m_qwSize = 0;
}

// With a payload of 30 bytes, dwFirst 8 and entries of 8 bytes, (30 - 8) / 8 gives 2, so a
// declared count of 5 becomes 2. The early return keeps the unsigned subtraction from wrapping on
// a short box.
u32 CLoadedBox::FitCount(u32 dwCount, u32 dwFirst, u32 dwEntrySize) const
{
    if (m_qwSize <= dwFirst) {
        return 0;
    }
    u64 qwFit = (m_qwSize - dwFirst) / dwEntrySize;
    return qwFit < dwCount ? (u32)qwFit : dwCount;
}

namespace {

/* A count read as the signed value the tables keep, limited to what fits. */
s32 BoundedCount(const CLoadedBox &tBox, u32 dwCount, u32 dwFirst, u32 dwEntrySize)
{
    u32 dw = tBox.FitCount(dwCount, dwFirst, dwEntrySize);
    return dw > 0x7FFFFFFFu ? 0x7FFFFFFF : (s32)dw;
}

} // namespace

CSampleTable::CSampleTable()
    : m_nSampleCount(0), m_dwMaxSampleSize(0), m_dwConstantSize(0), m_nStscCount(0), m_nChunkCount(0), m_byCo64(0)
{
}

// Needs 'stsz', 'stsc' and one of the two chunk offset boxes. The checks run in that order, so a
// false return can leave the sizes already filled in.
bool CSampleTable::Read(CReaderAtom *pStbl)
{
    if (!pStbl || !m_tStsz.Hold(pStbl->FindChild(Mp4Type("stsz"))) || m_tStsz.Size() < 12) {
        MfPrint("[mp4lib] can not find stsz atom!!!\n");
        return false;
    }
    const u8 *pby = m_tStsz.Payload();
    if (pby[0] != 0) {
        MfPrint("[mp4lib] stsz first byte must be 0!!!\n");
        return false;
    }
    // After the version and flags come the constant size at 4, the sample count at 8 and, when the
    // constant size is 0, one 32-bit size per sample from 12 on.
    m_dwConstantSize = Mp4ReadU32(pby + 4);
    u32 dwCount = Mp4ReadU32(pby + 8);
    if (m_dwConstantSize == 0) {
        /* Per-sample sizes: only those the box holds exist. */
        m_nSampleCount = BoundedCount(m_tStsz, dwCount, 12, 4);
        s32 nMax = 0;
        for (s32 i = 0; i < m_nSampleCount; i++) {
            s32 n = (s32)Mp4ReadU32(pby + 12 + 4 * (u64)i);
            nMax = n > nMax ? n : nMax;
        }
        m_dwMaxSampleSize = (u32)nMax;
    } else {
        // With a constant size the box holds no entries to measure the count against, so it is
        // taken as declared.
        m_nSampleCount = (s32)dwCount;
        m_dwMaxSampleSize = m_dwConstantSize;
    }

    if (!m_tStsc.Hold(pStbl->FindChild(Mp4Type("stsc"))) || m_tStsc.Size() < 8) {
        MfPrint("[mp4lib] can not find stsc atom!!!\n");
        return false;
    }
    m_nStscCount = BoundedCount(m_tStsc, Mp4ReadU32(m_tStsc.Payload() + 4), 8, 12);

    // 'stco' wins when both boxes exist. The flag records the entry width, 4 or 8 bytes, and
    // GetSampleOffset must read with the same width that bounded the count here.
    CReaderAtom *pOffsets = pStbl->FindChild(Mp4Type("stco"));
    m_byCo64 = 0;
    if (!pOffsets) {
        pOffsets = pStbl->FindChild(Mp4Type("co64"));
        m_byCo64 = pOffsets ? 1 : 0;
    }
    if (!m_tChunkOffsets.Hold(pOffsets) || m_tChunkOffsets.Size() < 8) {
        MfPrint("[mp4lib] can not find stco and c064 atom!!!\n");
        return false;
    }
    m_nChunkCount = BoundedCount(m_tChunkOffsets, Mp4ReadU32(m_tChunkOffsets.Payload() + 4), 8, m_byCo64 ? 8 : 4);
    return true;
}

u32 CSampleTable::GetSampleSize(u32 dwSample) const
{
    if (m_dwConstantSize) {
        return m_dwConstantSize;
    }
    if (dwSample >= (u32)m_nSampleCount) {
        return 0;
    }
    return Mp4ReadU32(m_tStsz.Payload() + 12 + 4 * (u64)dwSample);
}

// Each 'stsc' entry gives the first chunk of a run and its samples per chunk. With runs (1, 3) and
// (3, 2), sample 7 passes the first run, which ends at (3 - 1) * 3 = 6, and lands in chunk 3 - 1 +
// (7 - 6) / 2 = 2, counted from 0, at place 1. The result is that chunk's offset plus the size of
// sample 6.
u64 CSampleTable::GetSampleOffset(u32 dwSample) const
{
    if (!m_tChunkOffsets.IsHeld() || dwSample >= (u32)m_nSampleCount) {
        return 0;
    }
    /* Find the sample-to-chunk run that holds the sample. */
    u64 qwChunk = dwSample;
    // Without any 'stsc' entry these starting values stand: each sample is a chunk of its own.
    u32 dwInChunk = 0;
    if (m_nStscCount > 0) {
        const u8 *pby = m_tStsc.Payload();
        u64 qwBefore = 0;
        bool bFound = false;
        for (s32 k = 0; k < m_nStscCount; k++) {
            u64 qwFirst = Mp4ReadU32(pby + 8 + 12 * (u64)k);
            u64 qwPerChunk = Mp4ReadU32(pby + 12 + 12 * (u64)k);
            // The last run has no successor to end it, so it takes all remaining samples; the
            // chunk count check further down limits it.
            if (k + 1 < m_nStscCount) {
                u64 qwNext = Mp4ReadU32(pby + 8 + 12 * (u64)(k + 1));
                /* Chunks out of order hold nothing. */
                u64 qwEnd = qwBefore + (qwNext > qwFirst ? (qwNext - qwFirst) * qwPerChunk : 0);
                if (qwEnd <= dwSample) {
                    qwBefore = qwEnd;
                    continue;
                }
            }
            // Only the last run can arrive here with qwPerChunk 0, since an earlier one ends where
            // it starts and is skipped. It must not reach the division.
            if (qwPerChunk == 0 || qwFirst == 0) {
                return 0; /* a run without samples, or chunks counted from 0 */
            }
            qwChunk = qwFirst - 1 + (dwSample - qwBefore) / qwPerChunk;
            dwInChunk = (u32)((dwSample - qwBefore) % qwPerChunk);
            bFound = true;
            break;
        }
        if (!bFound) {
            return 0;
        }
    }
    /* qwFirst 0 wraps to a huge chunk number, which the check refuses. */
    if (qwChunk >= (u64)m_nChunkCount) {
        return 0;
    }
    // Samples of a chunk lie back to back, so the distance into it is the sum of the sizes before
    // this one.
    u64 qwInChunk = 0;
    if (m_dwConstantSize) {
        qwInChunk = (u64)m_dwConstantSize * dwInChunk;
    } else {
        for (u32 j = dwSample - dwInChunk; j < dwSample; j++) {
            qwInChunk += GetSampleSize(j);
        }
    }
    const u8 *pby = m_tChunkOffsets.Payload();
    u64 qwBase = m_byCo64 ? Mp4ReadU64(pby + 8 + 8 * qwChunk) : Mp4ReadU32(pby + 8 + 4 * qwChunk);
    return qwBase + qwInChunk;
}

CSyncSampleTable::CSyncSampleTable() : m_byVideo(0), m_nEntryCount(0), m_nCursorEntry(0), m_dwCursorSample(0)
{
}

// A missing box is a valid state and returns true. A bad one is released again, so that HasBox
// reports none.
bool CSyncSampleTable::Read(CReaderAtom *pStss)
{
    m_tStss.Release();
    m_nEntryCount = 0;
    if (!pStss) {
        return true;
    }
    if (!m_tStss.Hold(pStss) || m_tStss.Size() < 8 || m_tStss.Payload()[0] != 0) {
        MfPrint("[mp4lib] stss version must be 0!!!\n");
        m_tStss.Release();
        return false;
    }
    m_nEntryCount = BoundedCount(m_tStss, Mp4ReadU32(m_tStss.Payload() + 4), 8, 4);
    if (g_bVxmFileDebug) {
        MfPrint("stss keyframe inx  entries %d\r\n", m_nEntryCount);
        if (m_nEntryCount > 0) {
            MfPrint("\tfirst keyframe  inx %d\r\n", (s32)(GetEntry(0) - 1));
        }
    }
    return true;
}

u32 CSyncSampleTable::GetEntry(s32 n) const
{
    if (n < 0 || n >= m_nEntryCount) {
        return 0;
    }
    return Mp4ReadU32(m_tStss.Payload() + 8 + 4 * (u64)n);
}

// Entries have to rise, because the walk stops at the first one above the sample. With entries 1,
// 26 and 51, sample 30 gives 25 and leaves the cursor at entry 2; sample 60 then starts there and
// gives 50. In a track not marked as video and without entries, each sample is its own key frame.
s32 CSyncSampleTable::KeyFrameAtOrBefore(u32 dwSample) const
{
    if (!m_tStss.IsHeld() || m_nEntryCount <= 0) {
        return m_byVideo ? -1 : (s32)dwSample;
    }
    u32 dwFirst = GetEntry(0) - 1;
    if (dwFirst > dwSample) {
        return (s32)dwFirst;
    }
    /* Every entry before the cursor was not above the sample the cursor
     * served, so a later sample's walk can go on from there. */
    s32 k = 1;
    if (dwSample >= m_dwCursorSample && m_nCursorEntry > 0) {
        k = m_nCursorEntry;
    }
    // Seeded from the entry before the start, so the answer holds even when the cursor is already
    // at the end and the loop does not run.
    s32 nLast = (s32)(GetEntry(k - 1) - 1);
    for (; k < m_nEntryCount; k++) {
        u32 dw = GetEntry(k) - 1;
        if (dw > dwSample) {
            break;
        }
        nLast = (s32)dw;
    }
    m_nCursorEntry = k;
    m_dwCursorSample = dwSample;
    return nLast;
}

CTimeTable::CTimeTable()
    : m_dwTimeScale(0), m_qwStartDelay(0), m_nSttsCount(0), m_nCttsCount(0), m_dwCursorFirst(0), m_dwCursorRun(0),
      m_qwCursorStart(0), m_qwTotalDuration(0), m_nCttsEntry(0), m_dwCttsFirst(0)
{
}

bool CTimeTable::Read(CReaderAtom *pStbl, u32 dwTimeScale, u64 qwStartDelay)
{
    m_dwTimeScale = dwTimeScale;
    m_qwStartDelay = qwStartDelay;
    if (m_dwTimeScale == 0) {
        MfPrint("[mp4lib] file tAudioMediaInfo.dwSamplesPerSecond is 0 \n");
        // ToHundredNs divides by the timescale, so it must not stay 0.
        m_dwTimeScale = 8000;
    }
    if (!pStbl || !m_tStts.Hold(pStbl->FindChild(Mp4Type("stts"))) || m_tStts.Size() < 8) {
        MfPrint("[mp4lib] can not find stts atom!!!\n");
        return false;
    }
    m_nSttsCount = BoundedCount(m_tStts, Mp4ReadU32(m_tStts.Payload() + 4), 8, 8);
    m_qwTotalDuration = 0;
    for (s32 j = 0; j < m_nSttsCount; j++) {
        // Summed in raw timescale units, unlike the cursor, which runs in 100-ns units.
        m_qwTotalDuration += (u64)RunCount(j) * Mp4ReadU32(m_tStts.Payload() + 12 + 8 * (u64)j);
    }
    m_nCttsCount = 0;
    if (m_tCtts.Hold(pStbl->FindChild(Mp4Type("ctts")))) {
        if (m_tCtts.Size() < 8) {
            m_tCtts.Release(); /* too short to say anything: as if absent */
        } else {
            m_nCttsCount = BoundedCount(m_tCtts, Mp4ReadU32(m_tCtts.Payload() + 4), 8, 8);
        }
    }
    ResetCursor();
    m_nCttsEntry = 0;
    m_dwCttsFirst = 0;
    return true;
}

// The first run starts at the start delay, so Read must store m_qwStartDelay before it calls this.
void CTimeTable::ResetCursor()
{
    m_dwCursorRun = 0;
    m_dwCursorFirst = 0;
    m_qwCursorStart = m_qwStartDelay;
}

// At timescale 90000 a value of 3600 gives 3600 * 10000000 / 90000 = 400000, which is 40 ms.
// Fractions are dropped.
u64 CTimeTable::ToHundredNs(u32 dwValue) const
{
    if (dwValue == 0xFFFFFFFFu) {
        return 0;
    }
    s32 n = (s32)dwValue;
    if (n < 0) {
        /* Negative offsets (version-1 composition offsets) keep their sign. */
        return (u64)0 - (u64)(-(s64)n) * 10000000ull / m_dwTimeScale;
    }
    return (u64)n * 10000000ull / m_dwTimeScale;
}

u32 CTimeTable::RunCount(s32 nRun) const
{
    return Mp4ReadU32(m_tStts.Payload() + 8 + 8 * (u64)nRun);
}

// Rounded per sample and multiplied afterwards. TimeForIndex and IndexForTime both step by this
// same value, which keeps their run starts equal.
u64 CTimeTable::RunDelta(s32 nRun) const
{
    return ToHundredNs(Mp4ReadU32(m_tStts.Payload() + 12 + 8 * (u64)nRun));
}

// 'ctts' runs need not line up with 'stts' runs, hence a cursor of its own. It only moves forward;
// a sample before its entry restarts the walk from the first one. Samples past the last entry get
// 0.
u64 CTimeTable::CompositionOffset(u32 dwSample)
{
    if (m_nCttsCount <= 0) {
        return 0;
    }
    if (dwSample < m_dwCttsFirst) {
        m_nCttsEntry = 0;
        m_dwCttsFirst = 0;
    }
    const u8 *pby = m_tCtts.Payload();
    while (m_nCttsEntry < m_nCttsCount) {
        u64 qwEnd = (u64)m_dwCttsFirst + Mp4ReadU32(pby + 8 + 8 * (u64)m_nCttsEntry);
        if (dwSample < qwEnd) {
            return ToHundredNs(Mp4ReadU32(pby + 12 + 8 * (u64)m_nCttsEntry));
        }
        if (qwEnd > 0xFFFFFFFFull) {
            break; /* no 32-bit sample lies past this entry */
        }
        m_dwCttsFirst = (u32)qwEnd;
        m_nCttsEntry++;
    }
    return 0;
}

// With runs of 3 samples at 400000 and then 200000 each, and no start delay, sample 4 decodes at
// 1200000 + (4 - 3) * 200000 = 1400000, to which its composition offset is added.
u64 CTimeTable::TimeForIndex(u32 dwSample)
{
    if (dwSample < m_dwCursorFirst) {
        ResetCursor();
    }
    while ((s32)m_dwCursorRun < m_nSttsCount) {
        u32 dwCount = RunCount((s32)m_dwCursorRun);
        u64 qwDelta = RunDelta((s32)m_dwCursorRun);
        if ((u64)dwSample < (u64)m_dwCursorFirst + dwCount) {
            u64 qwDecode = m_qwCursorStart + (u64)(dwSample - m_dwCursorFirst) * qwDelta;
            u64 qwOffset = CompositionOffset(dwSample);
            u64 qwTime = qwDecode + qwOffset;
            /* A negative offset never takes a time below 0. */
            if ((s64)qwOffset < 0 && qwTime > qwDecode) {
                qwTime = 0;
            }
            return qwTime;
        }
        m_qwCursorStart += (u64)dwCount * qwDelta;
        m_dwCursorFirst += dwCount;
        m_dwCursorRun++;
    }
    return 0;
}

u32 CTimeTable::IndexForTime(u64 qwTime)
{
    if (qwTime < m_qwCursorStart) {
        ResetCursor();
        if (qwTime < m_qwStartDelay) {
            return 0;
        }
    }
    while ((s32)m_dwCursorRun < m_nSttsCount) {
        u32 dwCount = RunCount((s32)m_dwCursorRun);
        u64 qwDelta = RunDelta((s32)m_dwCursorRun);
        // The run's end is shifted by the composition offset of the first sample after it. That
        // lookup moves the composition cursor ahead, so a later query for an earlier sample may
        // restart it.
        u64 qwEnd = m_qwCursorStart + (u64)dwCount * qwDelta + CompositionOffset(m_dwCursorFirst + dwCount);
        if (qwTime < qwEnd) {
            if (qwTime < m_qwCursorStart) {
                return m_dwCursorFirst; /* a negative offset ended the last run early */
            }
            u64 qwInRun = qwTime - m_qwCursorStart;
            if (qwDelta == 0) {
                return m_dwCursorFirst + (u32)qwInRun;
            }
            // Counted from the run's decoding start and rounded down: 900000 into a run of 400000
            // per sample gives its sample 2.
            return m_dwCursorFirst + (u32)((s64)qwInRun / (s64)qwDelta);
        }
        m_qwCursorStart += (u64)dwCount * qwDelta;
        m_dwCursorFirst += dwCount;
        m_dwCursorRun++;
    }
    return 0;
}
