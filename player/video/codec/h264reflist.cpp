// The reference lists of a slice: the initial order of frames or fields, and
// the short-term modification commands.
#include <algorithm>

#include "ulx/ulxlog.h"
#include "video/codec/h264dpb.h"

namespace {

// One buffer in the sort: its index in m_atBuf and the number it is ordered by. The key is a POC
// for short-term entries of B slices, nFrameNumWrap for those of other slices, and
// dwLongTermFrameIdx for long-term ones, so arrays with different kinds of key must not be mixed.
struct TListCandidate {
    uint8_t byBuf;
    int64_t nKey;
};

// A buffer that holds a single field answers with that field's POC; with both present the smaller
// counts, so top 8 and bottom 9 give 8. It goes by byPresent, not by which fields are still marked
// as reference.
int32_t EntryPocOf(const TH264PicBuf &t)
{
    if (t.byPresent == H264_TOP_FIELD) {
        return t.nTopPoc;
    }
    if (t.byPresent == H264_BOTTOM_FIELD) {
        return t.nBottomPoc;
    }
    return std::min(t.nTopPoc, t.nBottomPoc);
}

// Entries past H264_MAX_REF_LIST are dropped silently, so the callers append without counting.
void AppendEntry(TH264RefList *ptList, uint8_t byBuf, uint8_t byField)
{
    if (ptList->dwCount < H264_MAX_REF_LIST) {
        ptList->at[ptList->dwCount].byBuf = byBuf;
        ptList->at[ptList->dwCount].byField = byField;
        ++ptList->dwCount;
    }
}

// Stable, so candidates with equal keys keep the buffer order in which they were collected.
void SortCandidates(TListCandidate *pt, int n, bool bDescending)
{
    std::stable_sort(pt, pt + n, [bDescending](const TListCandidate &a, const TListCandidate &b) {
        return bDescending ? a.nKey > b.nKey : a.nKey < b.nKey;
    });
}

// Fields taken in turn, the current field's parity first; when one parity
// runs out, the rest of the other follow in order.
void AppendAlternating(const TH264PicBuf *atBuf, const TListCandidate *pt, int n, bool bLong, uint8_t byParity,
                       TH264RefList *ptList)
{
    // One cursor per parity over the same candidates: a frame can be taken twice, once for each of
    // its fields.
    int aiNext[2] = {0, 0};
    // H264_FRAME is both field bits, so the XOR turns top (1) into bottom (2) and back.
    const uint8_t abyField[2] = {byParity, static_cast<uint8_t>(byParity ^ H264_FRAME)};
    int nTurn = 0;
    for (;;) {
        bool abFound[2] = {false, false};
        int aiAt[2] = {-1, -1};
        for (int k = 0; k < 2; ++k) {
            for (int i = aiNext[k]; i < n; ++i) {
                const TH264PicBuf &t = atBuf[pt[i].byBuf];
                // The candidate is listed if either field is marked; here the wanted field itself
                // must be, with the same kind of marking, or the frame is passed over for this
                // parity.
                if (((bLong ? t.byLongRef : t.byShortRef) & abyField[k]) != 0) {
                    abFound[k] = true;
                    aiAt[k] = i;
                    break;
                }
            }
        }
        if (!abFound[0] && !abFound[1]) {
            return;
        }
        // With the current parity marked in A, B and C and the other in A alone, the result is A
        // same, A other, B same, then C same, because the other parity has run out.
        const int k = abFound[nTurn] ? nTurn : 1 - nTurn;
        AppendEntry(ptList, pt[aiAt[k]].byBuf, abyField[k]);
        aiNext[k] = aiAt[k] + 1;
        nTurn = 1 - k;
    }
}

bool SameList(const TH264RefList &a, const TH264RefList &b)
{
    if (a.dwCount != b.dwCount) {
        return false;
    }
    for (uint32_t i = 0; i < a.dwCount; ++i) {
        if (a.at[i].byBuf != b.at[i].byBuf || a.at[i].byField != b.at[i].byField) {
            return false;
        }
    }
    return true;
}

void SwapIfSame(TH264RefList atList[2])
{
    // Compares the full initial lists, before BuildLists cuts them to the active counts. Two lists
    // of A, B, C leave list 1 as B, A, C, so that its first entry differs from that of list 0.
    if (atList[1].dwCount > 1 && SameList(atList[0], atList[1])) {
        std::swap(atList[1].at[0], atList[1].at[1]);
    }
}

}  // namespace

// Appends to lists whose counts the caller has already set to 0. For P and SP slices list 1 is
// left untouched.
void CH264Dpb::InitFrameLists(const TH264ListContext &tCtx, TH264RefList atList[2]) const
{
    const TH264SliceHeader &tSlice = *tCtx.ptSlice;
    TListCandidate atShort[H264_PIC_BUFFERS];
    TListCandidate atLong[H264_PIC_BUFFERS];
    int nShort = 0;
    int nLong = 0;
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        const TH264PicBuf &t = m_atBuf[i];
        if (i == tCtx.nCurBuf) {
            continue;
        }
        // Both fields must carry the same marking. A frame with one field unmarked, or one
        // short-term and one long-term, cannot be referenced as a frame and enters neither array.
        if (t.byShortRef == H264_FRAME) {
            const int64_t nKey = tSlice.dwSliceType == H264_SLICE_B ? EntryPocOf(t) : t.nFrameNumWrap;
            atShort[nShort++] = {static_cast<uint8_t>(i), nKey};
        } else if (t.byLongRef == H264_FRAME) {
            atLong[nLong++] = {static_cast<uint8_t>(i), t.dwLongTermFrameIdx};
        }
    }
    SortCandidates(atLong, nLong, false);
    if (tSlice.dwSliceType != H264_SLICE_B) {
        // Highest nFrameNumWrap first, meaning the latest decoded: 5, 7, 6 become 7, 6, 5.
        // Long-term frames follow by rising index.
        SortCandidates(atShort, nShort, true);
        for (int i = 0; i < nShort; ++i) {
            AppendEntry(&atList[0], atShort[i].byBuf, H264_FRAME);
        }
        for (int i = 0; i < nLong; ++i) {
            AppendEntry(&atList[0], atLong[i].byBuf, H264_FRAME);
        }
        return;
    }
    SortCandidates(atShort, nShort, false);
    // partition_point needs the rising order made just above. For POCs 0, 4, 8, 12 and a current
    // POC of 6, nAfter is 2; list 0 becomes 4, 0, 8, 12 and list 1 becomes 8, 12, 4, 0.
    const int nAfter = static_cast<int>(std::partition_point(atShort, atShort + nShort, [&](const TListCandidate &c) {
                                            return c.nKey <= tCtx.nCurPoc;
                                        }) -
                                        atShort);
    // List 0: before the current picture, nearest first, then after it;
    // list 1 the other way round.
    for (int i = nAfter - 1; i >= 0; --i) {
        AppendEntry(&atList[0], atShort[i].byBuf, H264_FRAME);
    }
    // List 0 already has its earlier pictures, so the later ones can go to both lists in one pass;
    // list 1 gets its earlier ones afterwards.
    for (int i = nAfter; i < nShort; ++i) {
        AppendEntry(&atList[0], atShort[i].byBuf, H264_FRAME);
        AppendEntry(&atList[1], atShort[i].byBuf, H264_FRAME);
    }
    for (int i = nAfter - 1; i >= 0; --i) {
        AppendEntry(&atList[1], atShort[i].byBuf, H264_FRAME);
    }
    for (int i = 0; i < nLong; ++i) {
        AppendEntry(&atList[0], atLong[i].byBuf, H264_FRAME);
        AppendEntry(&atList[1], atLong[i].byBuf, H264_FRAME);
    }
    SwapIfSame(atList);
}

// Works in two stages: whole buffers are put in order as for frames, then AppendAlternating picks
// single fields out of that order. A buffer qualifies here with just one marked field.
void CH264Dpb::InitFieldLists(const TH264ListContext &tCtx, TH264RefList atList[2]) const
{
    const TH264SliceHeader &tSlice = *tCtx.ptSlice;
    TListCandidate atShort[H264_PIC_BUFFERS];
    TListCandidate atLong[H264_PIC_BUFFERS];
    int nShort = 0;
    int nLong = 0;
    // The first field of the current frame counts as well.
    for (int i = 0; i < H264_PIC_BUFFERS; ++i) {
        const TH264PicBuf &t = m_atBuf[i];
        if (t.byShortRef != 0) {
            const int64_t nKey = tSlice.dwSliceType == H264_SLICE_B ? EntryPocOf(t) : t.nFrameNumWrap;
            atShort[nShort++] = {static_cast<uint8_t>(i), nKey};
        }
        // Not an else: a buffer with one short-term and one long-term field belongs in both
        // arrays, and the bLong argument later selects the right field from each.
        if (t.byLongRef != 0) {
            atLong[nLong++] = {static_cast<uint8_t>(i), t.dwLongTermFrameIdx};
        }
    }
    SortCandidates(atLong, nLong, false);
    const uint8_t byParity = tSlice.byStructure;
    if (tSlice.dwSliceType != H264_SLICE_B) {
        SortCandidates(atShort, nShort, true);
        AppendAlternating(m_atBuf, atShort, nShort, false, byParity, &atList[0]);
        AppendAlternating(m_atBuf, atLong, nLong, true, byParity, &atList[0]);
        return;
    }
    SortCandidates(atShort, nShort, false);
    const int nAfter = static_cast<int>(std::partition_point(atShort, atShort + nShort, [&](const TListCandidate &c) {
                                            return c.nKey <= tCtx.nCurPoc;
                                        }) -
                                        atShort);
    // The same nShort buffers for both lists, with the part before the current POC and the part
    // after it in opposite order.
    TListCandidate atOrdered[2][H264_PIC_BUFFERS];
    int n = 0;
    for (int i = nAfter - 1; i >= 0; --i) {
        atOrdered[0][n++] = atShort[i];
    }
    for (int i = nAfter; i < nShort; ++i) {
        atOrdered[0][n++] = atShort[i];
    }
    n = 0;
    for (int i = nAfter; i < nShort; ++i) {
        atOrdered[1][n++] = atShort[i];
    }
    for (int i = nAfter - 1; i >= 0; --i) {
        atOrdered[1][n++] = atShort[i];
    }
    // Separate calls keep long-term fields behind the short-term ones, and each call starts again
    // with the current parity.
    for (int l = 0; l < 2; ++l) {
        AppendAlternating(m_atBuf, atOrdered[l], nShort, false, byParity, &atList[l]);
        AppendAlternating(m_atBuf, atLong, nLong, true, byParity, &atList[l]);
    }
    SwapIfSame(atList);
}

// Each short-term command names a picture by its distance from the previous one, and that picture
// is moved to the next position from the front. The list must already be cut to the active count.
void CH264Dpb::ModifyList(const TH264ListContext &tCtx, int nList, TH264RefList *ptList) const
{
    const TH264SliceHeader &tSlice = *tCtx.ptSlice;
    const bool bField = tSlice.byStructure != H264_FRAME;
    // Fields are numbered at twice the frame rate of counting, the current field being odd. With
    // dwFrameNum 5 and dwMaxFrameNum 16, a frame has number 5 modulo 16 and a field 11 modulo 32.
    const int64_t nMaxPicNum = bField ? 2 * static_cast<int64_t>(tCtx.dwMaxFrameNum) : tCtx.dwMaxFrameNum;
    const int64_t nCurPicNum = bField ? 2 * static_cast<int64_t>(tSlice.dwFrameNum) + 1 : tSlice.dwFrameNum;
    const uint32_t dwActive = tSlice.adwNumRefIdxActive[nList];
    int64_t nPred = nCurPicNum;
    uint32_t dwRefIdx = 0;
    if (nList == 1) {
        UlxPrintf(TRUE, FALSE, "In Reoder function :: sliceNum = %u, slice type = B_SLICE\n", tCtx.dwSliceNo);
    }
    for (uint32_t k = 0; k < tSlice.adwModCount[nList]; ++k) {
        const TH264Modification &tMod = tSlice.aatMod[nList][k];
        if (tMod.dwIdc == 2) {
            UlxPrintf(TRUE, FALSE, "Not surpot LongTerm RefFrame Reorder!\n");
            continue;
        }
        const int64_t nAbsDiff = static_cast<int64_t>(tMod.dwValue) + 1;
        int64_t nNoWrap;
        if (tMod.dwIdc == 0) {
            // With nPred 2, dwValue 4 and a modulus of 16, the distance is 5 and 2 - 5 = -3 wraps
            // to 13.
            nNoWrap = nPred - nAbsDiff;
            if (nNoWrap < 0) {
                nNoWrap += nMaxPicNum;
            }
        } else {
            nNoWrap = nPred + nAbsDiff;
            if (nNoWrap >= nMaxPicNum) {
                nNoWrap -= nMaxPicNum;
            }
        }
        // The next distance counts from this wrapped value, not from the possibly negative nPicNum
        // below.
        nPred = nNoWrap;
        // A number above the current one dates from before the count wrapped: 13 with a current
        // number of 2 becomes -3, which is the form FindShortTerm is given.
        const int64_t nPicNum = nNoWrap > nCurPicNum ? nNoWrap - nMaxPicNum : nNoWrap;
        uint8_t byField = 0;
        const int nBuf = FindShortTerm(nPicNum, tSlice, &byField);
        // Ends the whole modification, not just this command: what earlier commands placed stays,
        // and the remaining commands are dropped.
        if (nBuf < 0 || dwRefIdx >= dwActive) {
            UlxPrintf(TRUE, FALSE,
                      "No Refpicture was found in Global DPB RefList, reoder pos = %u, curpicnum = %lld, "
                      "refpicnum = %lld\n",
                      dwRefIdx, static_cast<long long>(nCurPicNum), static_cast<long long>(nPicNum));
            return;
        }
        // In at dwRefIdx; the same picture further down goes.
        const TH264RefEntry tNew = {static_cast<uint8_t>(nBuf), byField};
        // One entry longer than a list, because the new picture goes in before its old copy or the
        // surplus last entry is cut.
        TH264RefEntry atNew[H264_MAX_REF_LIST + 1];
        uint32_t dwCount = 0;
        for (uint32_t i = 0; i < dwRefIdx && i < ptList->dwCount; ++i) {
            atNew[dwCount++] = ptList->at[i];
        }
        atNew[dwCount++] = tNew;
        // At dwRefIdx 0, moving C in A, B, C, D gives C, A, B, D. The field is compared too, since
        // two fields of one buffer are separate entries.
        for (uint32_t i = dwRefIdx; i < ptList->dwCount; ++i) {
            if (ptList->at[i].byBuf != tNew.byBuf || ptList->at[i].byField != tNew.byField) {
                atNew[dwCount++] = ptList->at[i];
            }
        }
        // A list that was shorter than dwActive can grow here; a full one loses its last entry if
        // the new picture was not in it.
        ptList->dwCount = std::min(dwCount, dwActive);
        std::copy(atNew, atNew + ptList->dwCount, ptList->at);
        ++dwRefIdx;
    }
}

// Intra slices get two empty lists. Otherwise the order of steps matters: initial lists, cut to
// the active counts, then modification, which works on the cut list.
void CH264Dpb::BuildLists(const TH264ListContext &tCtx, TH264RefList atList[2]) const
{
    const TH264SliceHeader &tSlice = *tCtx.ptSlice;
    atList[0].dwCount = 0;
    atList[1].dwCount = 0;
    if (tSlice.dwSliceType == H264_SLICE_I || tSlice.dwSliceType == H264_SLICE_SI) {
        return;
    }
    if (tSlice.byStructure == H264_FRAME) {
        InitFrameLists(tCtx, atList);
    } else {
        InitFieldLists(tCtx, atList);
    }
    for (int l = 0; l < 2; ++l) {
        // A picture cut off here can still return, because ModifyList looks it up among the
        // buffers and not in the list. For P slices the active count of list 1 is 0, which keeps
        // that list empty.
        atList[l].dwCount = std::min(atList[l].dwCount, tSlice.adwNumRefIdxActive[l]);
        if (tSlice.abModification[l]) {
            ModifyList(tCtx, l, &atList[l]);
        }
    }
    // A short list is reported and left as it is; entries from dwCount on have not been filled.
    if (atList[0].dwCount < tSlice.adwNumRefIdxActive[0]) {
        UlxPrintf(TRUE, FALSE, "Number of entries in list 0 smaller than num_ref_idx_l0_active_minus1\n");
    }
    if (atList[1].dwCount < tSlice.adwNumRefIdxActive[1]) {
        UlxPrintf(TRUE, FALSE, "Number of entries in list 1 smaller than num_ref_idx_l1_active_minus1\n");
    }
}
