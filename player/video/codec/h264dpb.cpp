/*
 * Stores decoded H.264 pictures, both as references for prediction and until they are handed out
 * in display order. A picture passes through TakeBuffer and then through MarkPicture if it
 * decoded, or DropPicture if it failed; ChooseOutput afterwards picks what is due. StartIdr
 * belongs before TakeBuffer for an IDR picture, because it can empty every buffer in use. The
 * methods share the buffer array, the order list and the index of a first field still waiting for
 * its pair. The order list holds each buffer index once: buffers in use stand at the front in the
 * order they were taken, free ones behind them.
 */
#include "video/codec/h264dpb.h"

#include <string.h>

namespace {

// H264_FRAME is both field bits together, so the exclusive or swaps top and bottom. An empty mask
// gives H264_FRAME, a case TakeBuffer has to rule out.
uint8_t OppositeField(uint8_t byField) { return static_cast<uint8_t>(byField ^ H264_FRAME); }

// Adding 0x80000000 shifts the signed count to 0..0xFFFFFFFF, so it cannot spill into the run
// number above it. Run 1 with count -4 gives 6442450940, which sorts after run 0 with count 100 at
// 2147483748.
int64_t OutputKeyOf(int64_t nRun, int32_t nPoc) { return nRun * 0x100000000LL + nPoc + 0x80000000LL; }

// While only one field is present its count is used alone: the other is still the zero of an
// emptied buffer and could wrongly win the minimum. With counts 8 and 9 both present the result is
// 8.
int32_t FramePocOf(const TH264PicBuf &t)
{
    if (t.byPresent == H264_TOP_FIELD) {
        return t.nTopPoc;
    }
    if (t.byPresent == H264_BOTTOM_FIELD) {
        return t.nBottomPoc;
    }
    return t.nTopPoc < t.nBottomPoc ? t.nTopPoc : t.nBottomPoc;
}

}  // namespace

CH264Dpb::CH264Dpb() { Reset(); }

void CH264Dpb::Reset()
{
    memset(m_atBuf, 0, sizeof(m_atBuf));
    // Buffer and surface numbers are tied together here, and the order list starts as the plain
    // sequence 0 to 24.
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        m_atBuf[i].bySurface = static_cast<uint8_t>(i);
        m_abyOrder[i] = static_cast<uint8_t>(i);
    }
    m_nUnpaired = -1;
    m_nRun = 0;
    m_nMaxLongTermFrameIdx = -1;
}

int CH264Dpb::InUse() const
{
    int n = 0;
    for (const TH264PicBuf &t : m_atBuf) {
        n += t.bInUse ? 1 : 0;
    }
    return n;
}

// Empties the buffer and moves it to the end of the order list, so the buffer freed longest ago is
// reused first. The index must be one of the list's values, since the search below has no other
// end.
void CH264Dpb::FreeBuffer(int nBuf)
{
    // The surface number is the one field that must outlive the wipe; losing it would point the
    // buffer at surface 0.
    const uint8_t bySurface = m_atBuf[nBuf].bySurface;
    memset(&m_atBuf[nBuf], 0, sizeof(m_atBuf[nBuf]));
    m_atBuf[nBuf].bySurface = bySurface;
    int nAt = 0;
    while (m_abyOrder[nAt] != nBuf) {
        ++nAt;
    }
    // Closes the gap: for a buffer at position 3 the 21 entries behind it move down one, and slot
    // 24 takes the freed index. At the last position the size is zero and nothing moves.
    memmove(&m_abyOrder[nAt], &m_abyOrder[nAt + 1], static_cast<size_t>(H264_PIC_BUFFERS - 1 - nAt));
    m_abyOrder[H264_PIC_BUFFERS - 1] = static_cast<uint8_t>(nBuf);
    if (m_nUnpaired == nBuf) {
        m_nUnpaired = -1;
    }
}

void CH264Dpb::StartIdr(bool bNoOutputOfPriorPics)
{
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        if (bNoOutputOfPriorPics) {
            if (m_atBuf[i].bInUse) {
                FreeBuffer(i);
            }
        } else {
            // The buffers stay in use with only their marks gone, so pictures not yet shown can
            // still be output.
            m_atBuf[i].byShortRef = 0;
            m_atBuf[i].byLongRef = 0;
        }
    }
    m_nUnpaired = -1;
    m_nMaxLongTermFrameIdx = -1;
    // Order counts start again at an IDR picture; the new run number keeps its small counts behind
    // the larger ones of earlier pictures.
    StartOutputRun();
}

int CH264Dpb::TakeBuffer(const TH264SliceHeader &tSlice, bool *pbSecondField)
{
    *pbSecondField = false;
    // The wait for a second field ends here whatever arrives. If the new picture does not match,
    // the first field keeps its buffer but can no longer be completed.
    if (m_nUnpaired >= 0) {
        const TH264PicBuf &t = m_atBuf[m_nUnpaired];
        const int nFirst = m_nUnpaired;
        m_nUnpaired = -1;
        // The test for a frame is needed because a first field that was never marked has byPresent
        // 0, whose opposite is H264_FRAME; without it a frame would be taken for the missing
        // field.
        if (tSlice.byStructure != H264_FRAME && tSlice.byStructure == OppositeField(t.byPresent) &&
            tSlice.dwFrameNum == t.dwFrameNum) {
            *pbSecondField = true;
            return nFirst;
        }
    }
    int nBuf = -1;
    for (int i = 0; i < H264_PIC_BUFFERS && nBuf < 0; ++i) {
        if (!m_atBuf[m_abyOrder[i]].bInUse) {
            nBuf = m_abyOrder[i];
        }
    }
    if (nBuf < 0) {
        // The smallest in output order that no picture refers to, else the
        // smallest reference.
        for (int nPass = 0; nPass < 2 && nBuf < 0; ++nPass) {
            for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
                const TH264PicBuf &t = m_atBuf[m_abyOrder[i]];
                const bool bRef = (t.byShortRef | t.byLongRef) != 0;
                // The second pass accepts any buffer, so a full store still yields one. bOutput is
                // not looked at, so the evicted picture may be one still pending. On equal keys
                // the buffer taken earlier goes.
                if ((nPass == 1 || !bRef) && (nBuf < 0 || t.nOutputKey < m_atBuf[nBuf].nOutputKey)) {
                    nBuf = m_abyOrder[i];
                }
            }
        }
        if (nBuf < 0) {
            return -1;
        }
        FreeBuffer(nBuf);
    }
    TH264PicBuf &t = m_atBuf[nBuf];
    // byPresent stays 0 until MarkPicture, which keeps a picture still being decoded out of the
    // output choice.
    t.bInUse = true;
    t.dwFrameNum = tSlice.dwFrameNum;
    if (tSlice.byStructure != H264_FRAME) {
        m_nUnpaired = nBuf;
    }
    return nBuf;
}

// Undoes TakeBuffer. A failed second field must not free the buffer, because the first field in it
// is already decoded and marked.
void CH264Dpb::DropPicture(int nBuf, bool bSecondField)
{
    if (bSecondField) {
        // The first field stays, still waiting for its pair.
        m_nUnpaired = nBuf;
        return;
    }
    FreeBuffer(nBuf);
}

void CH264Dpb::UpdateFrameNumWrap(uint32_t dwFrameNum, uint32_t dwMaxFrameNum)
{
    for (TH264PicBuf &t : m_atBuf) {
        if (t.byShortRef != 0) {
            // A reference with a larger frame_num than the current one dates from before the
            // counter wrapped. With a maximum of 16 and current frame_num 2, a reference numbered
            // 14 becomes -2 and so sorts as older than one numbered 1.
            t.nFrameNumWrap = t.dwFrameNum > dwFrameNum
                                  ? static_cast<int32_t>(t.dwFrameNum) - static_cast<int32_t>(dwMaxFrameNum)
                                  : static_cast<int32_t>(t.dwFrameNum);
        }
    }
}

// The short-term picture (a frame, or a field when decoding fields) whose
// PicNum is nPicNum.
int CH264Dpb::FindShortTerm(int64_t nPicNum, const TH264SliceHeader &tSlice, uint8_t *pbyField) const
{
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        const TH264PicBuf &t = m_atBuf[i];
        if (tSlice.byStructure == H264_FRAME) {
            // In frame decoding both fields must still carry the mark; a frame with one field
            // unmarked is not found.
            if (t.byShortRef == H264_FRAME && t.nFrameNumWrap == nPicNum) {
                *pbyField = H264_FRAME;
                return i;
            }
            continue;
        }
        for (uint8_t byField = H264_TOP_FIELD; byField <= H264_BOTTOM_FIELD; ++byField) {
            // Fields of the current parity get the odd numbers. With a wrap value of 5 and a top
            // field being decoded, the top field is 11 and the bottom field 10.
            const int64_t nNum = 2 * static_cast<int64_t>(t.nFrameNumWrap) + (byField == tSlice.byStructure ? 1 : 0);
            if ((t.byShortRef & byField) != 0 && nNum == nPicNum) {
                *pbyField = byField;
                return i;
            }
        }
    }
    return -1;
}

// Works as FindShortTerm does, with the long-term frame index in place of FrameNumWrap: index 2
// gives 5 for the field of the current parity and 4 for the other. The sum is 64 bits wide so that
// doubling a large index cannot wrap into a false match.
int CH264Dpb::FindLongTerm(uint32_t dwLongTermPicNum, const TH264SliceHeader &tSlice, uint8_t *pbyField) const
{
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        const TH264PicBuf &t = m_atBuf[i];
        if (tSlice.byStructure == H264_FRAME) {
            if (t.byLongRef == H264_FRAME && t.dwLongTermFrameIdx == dwLongTermPicNum) {
                *pbyField = H264_FRAME;
                return i;
            }
            continue;
        }
        for (uint8_t byField = H264_TOP_FIELD; byField <= H264_BOTTOM_FIELD; ++byField) {
            const uint64_t qwNum = 2 * static_cast<uint64_t>(t.dwLongTermFrameIdx) + (byField == tSlice.byStructure ? 1 : 0);
            if ((t.byLongRef & byField) != 0 && qwNum == dwLongTermPicNum) {
                *pbyField = byField;
                return i;
            }
        }
    }
    return -1;
}

// A long-term frame index names one frame or field pair: whoever else has it loses it.
void CH264Dpb::UnmarkLongTermIndex(uint32_t dwIdx, int nKeepBuf)
{
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        if (i != nKeepBuf && m_atBuf[i].byLongRef != 0 && m_atBuf[i].dwLongTermFrameIdx == dwIdx) {
            m_atBuf[i].byLongRef = 0;
        }
    }
}

// Drops the short-term references with the lowest FrameNumWrap until there is room for the current
// picture, which is not counted. With a limit of 4 and 4 references held, one goes and 3 remain.
// Long-term references count towards the total but are never dropped. FrameNumWrap must be up to
// date beforehand.
void CH264Dpb::SlidingWindow(int nCurBuf, uint32_t dwMaxNumRefFrames)
{
    const uint32_t dwMax = dwMaxNumRefFrames == 0 ? 1 : dwMaxNumRefFrames;
    for (;;) {
        uint32_t dwRefs = 0;
        int nOldest = -1;
        for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
            const TH264PicBuf &t = m_atBuf[i];
            if (i == nCurBuf || (t.byShortRef | t.byLongRef) == 0) {
                continue;
            }
            ++dwRefs;
            if (t.byShortRef != 0 && (nOldest < 0 || t.nFrameNumWrap < m_atBuf[nOldest].nFrameNumWrap)) {
                nOldest = i;
            }
        }
        // Without a short-term picture left the loop has to stop, even above the limit, as nothing
        // else may be removed. Otherwise each round clears one short mark, so it ends.
        if (dwRefs < dwMax || nOldest < 0) {
            return;
        }
        m_atBuf[nOldest].byShortRef = 0;
    }
}

void CH264Dpb::ApplyMmco(int nCurBuf, const TH264SliceHeader &tSlice, bool *pbCurLong)
{
    const bool bField = tSlice.byStructure != H264_FRAME;
    // A field's own number is odd, matching the same-parity rule in FindShortTerm: frame_num 7
    // gives 15 for a field and 7 for a frame. A coded difference of 0 then names the picture
    // numbered one lower, 14 or 6.
    const int64_t nCurPicNum = bField ? 2 * static_cast<int64_t>(tSlice.dwFrameNum) + 1 : tSlice.dwFrameNum;
    for (uint32_t k = 0; k < tSlice.dwMmcoCount; ++k) {
        const TH264Mmco &tOp = tSlice.atMmco[k];
        uint8_t byField = 0;
        int nBuf;
        switch (tOp.dwOp) {
        case 1:
            nBuf = FindShortTerm(nCurPicNum - (static_cast<int64_t>(tOp.dwDifferenceOfPicNumsMinus1) + 1), tSlice,
                                 &byField);
            if (nBuf >= 0) {
                m_atBuf[nBuf].byShortRef &= static_cast<uint8_t>(~byField);
            }
            break;
        case 2:
            nBuf = FindLongTerm(tOp.dwLongTermPicNum, tSlice, &byField);
            if (nBuf >= 0) {
                m_atBuf[nBuf].byLongRef &= static_cast<uint8_t>(~byField);
            }
            break;
        case 3:
            nBuf = FindShortTerm(nCurPicNum - (static_cast<int64_t>(tOp.dwDifferenceOfPicNumsMinus1) + 1), tSlice,
                                 &byField);
            if (nBuf >= 0) {
                TH264PicBuf &t = m_atBuf[nBuf];
                // The other field of the same frame may keep the index.
                if (t.byLongRef != 0 && t.dwLongTermFrameIdx != tOp.dwLongTermFrameIdx) {
                    t.byLongRef = 0;
                }
                // The index is taken from other buffers before it is set here; sparing this buffer
                // lets its two fields share one index.
                UnmarkLongTermIndex(tOp.dwLongTermFrameIdx, nBuf);
                t.byShortRef &= static_cast<uint8_t>(~byField);
                t.byLongRef |= byField;
                t.dwLongTermFrameIdx = tOp.dwLongTermFrameIdx;
            }
            break;
        case 4:
            // The coded value is one above the highest index allowed: 2 keeps indices 0 and 1, and
            // 0 gives -1, which drops every long-term mark. The signed 64-bit type makes the
            // comparison with -1 work.
            m_nMaxLongTermFrameIdx = static_cast<int64_t>(tOp.dwMaxLongTermFrameIdxPlus1) - 1;
            for (TH264PicBuf &t : m_atBuf) {
                if (t.byLongRef != 0 && static_cast<int64_t>(t.dwLongTermFrameIdx) > m_nMaxLongTermFrameIdx) {
                    t.byLongRef = 0;
                }
            }
            break;
        case 5:
            for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
                // The current buffer is spared because it may hold a first field already marked;
                // its frame_num is set to 0 later, in MarkPicture.
                if (i != nCurBuf) {
                    m_atBuf[i].byShortRef = 0;
                    m_atBuf[i].byLongRef = 0;
                }
            }
            m_nMaxLongTermFrameIdx = -1;
            break;
        case 6: {
            TH264PicBuf &t = m_atBuf[nCurBuf];
            // The current picture itself becomes long-term. A first field already holding another
            // index loses its mark, since the buffer stores a single index for both fields.
            UnmarkLongTermIndex(tOp.dwLongTermFrameIdx, nCurBuf);
            if (t.byLongRef != 0 && t.dwLongTermFrameIdx != tOp.dwLongTermFrameIdx) {
                t.byLongRef = 0;
            }
            t.byLongRef |= tSlice.byStructure;
            t.dwLongTermFrameIdx = tOp.dwLongTermFrameIdx;
            *pbCurLong = true;
            break;
        }
        default:
            break;
        }
    }
}

void CH264Dpb::MarkPicture(int nBuf, const TH264SliceHeader &tSlice, const TH264Poc &tPoc, uint32_t dwMaxNumRefFrames,
                           uint32_t dwMaxFrameNum, uint32_t dwOutWidth, uint32_t dwOutHeight, uint32_t dwPictureNo)
{
    TH264PicBuf &t = m_atBuf[nBuf];
    const uint8_t byField = tSlice.byStructure;
    if (tSlice.byNalRefIdc != 0) {
        // Both the sliding window and the commands compare FrameNumWrap, so it is refreshed before
        // either runs.
        UpdateFrameNumWrap(tSlice.dwFrameNum, dwMaxFrameNum);
        bool bCurLong = false;
        if (tSlice.bIdr) {
            // Every other mark went at the set-up.
        } else if (tSlice.bAdaptiveMarking) {
            ApplyMmco(nBuf, tSlice, &bCurLong);
        } else if ((t.byShortRef | t.byLongRef) == 0) {
            // Not the second field of a reference pair: room for this one.
            SlidingWindow(nBuf, dwMaxNumRefFrames);
        }
        // This comes after the commands, so it also catches a first field that one of them has
        // just turned into a long-term one.
        if (!bCurLong && t.byLongRef != 0) {
            // The second field of a long-term first field joins it.
            bCurLong = true;
            t.byLongRef |= byField;
        }
        if (!bCurLong) {
            t.byShortRef |= byField;
        }
    }
    if (tSlice.bMmco5) {
        // After operation 5 later pictures count from zero, so this one has to look like frame_num
        // 0 to them.
        t.dwFrameNum = 0;
    }
    t.byPresent |= byField;
    if ((byField & H264_TOP_FIELD) != 0) {
        t.nTopPoc = tPoc.nTop;
    }
    if ((byField & H264_BOTTOM_FIELD) != 0) {
        t.nBottomPoc = tPoc.nBottom;
    }
    // The key needs byPresent and the counts stored above. It is worked out again for a second
    // field, which may lower it.
    t.nOutputKey = OutputKeyOf(m_nRun, FramePocOf(t));
    t.dwOutWidth = dwOutWidth;
    t.dwOutHeight = dwOutHeight;
    t.dwPictureNo = dwPictureNo;
    if (t.byPresent == H264_FRAME && m_nUnpaired == nBuf) {
        m_nUnpaired = -1;
    }
}

// Picks the smallest key among complete pictures not yet output; a single field does not qualify.
// The buffer stays in use afterwards. As each call marks its choice, calling until -1 drains all
// that is pending.
int CH264Dpb::ChooseAnyOutput()
{
    int nBest = -1;
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        const TH264PicBuf &t = m_atBuf[m_abyOrder[i]];
        if (t.bInUse && t.byPresent == H264_FRAME && !t.bOutput &&
            (nBest < 0 || t.nOutputKey < m_atBuf[nBest].nOutputKey)) {
            nBest = m_abyOrder[i];
        }
    }
    if (nBest >= 0) {
        m_atBuf[nBest].bOutput = true;
    }
    return nBest;
}

int CH264Dpb::ChooseOutput(bool bReorderKnown, uint32_t dwMaxNumReorderFrames)
{
    uint32_t dwPending = 0;
    for (const TH264PicBuf &t : m_atBuf) {
        dwPending += t.bInUse && t.byPresent == H264_FRAME && !t.bOutput ? 1 : 0;
    }
    // With a known depth of 2, a third pending picture makes one due. At most one picture is
    // returned per call.
    const bool bDue = bReorderKnown ? dwPending > dwMaxNumReorderFrames : InUse() >= 2;
    return bDue ? ChooseAnyOutput() : -1;
}

// Does nothing until all 25 buffers are taken. It then frees the earliest taken buffer that has
// been output and carries no reference mark.
void CH264Dpb::RemoveUnused(int nCurBuf, uint32_t dwMaxNumRefFrames)
{
    if (InUse() < H264_PIC_BUFFERS) {
        return;
    }
    uint32_t dwRefs = 0;
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        const TH264PicBuf &t = m_atBuf[m_abyOrder[i]];
        if ((t.byShortRef | t.byLongRef) == 0) {
            if (t.bOutput) {
                FreeBuffer(m_abyOrder[i]);
                return;
            }
        } else {
            ++dwRefs;
        }
    }
    // Reached only when no such buffer exists, so the count is complete. Within the limit nothing
    // is forced out here; TakeBuffer evicts when it next needs room.
    if (dwRefs <= dwMaxNumRefFrames) {
        return;
    }
    int nOldest = -1;
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        if (i != nCurBuf && (nOldest < 0 || m_atBuf[i].nOutputKey < m_atBuf[nOldest].nOutputKey)) {
            nOldest = i;
        }
    }
    FreeBuffer(nOldest);
}
