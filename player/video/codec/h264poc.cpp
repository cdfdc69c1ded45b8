/*
 * Computes a picture's place in output order for the three kinds of order count. H264DerivePoc
 * works from the slice header and the state of earlier pictures without changing that state;
 * H264PocAfterPicture must follow once per picture, in decoding order, to bring it up to date. The
 * sums run in unsigned arithmetic and are cut to 32 bits at the end, so a negative term is added
 * as its two's complement.
 */
#include "video/codec/h264poc.h"

namespace {

int32_t WrapPoc(uint64_t qw) { return static_cast<int32_t>(static_cast<uint32_t>(qw)); }

uint32_t FrameNumOffsetOf(const TH264Sps &tSps, const TH264SliceHeader &tSlice, const TH264PocState &tState)
{
    if (tSlice.bIdr) {
        return 0;
    }
    const uint32_t dwMaxFrameNum = 1u << (tSps.dwLog2MaxFrameNumMinus4 + 4);
    // A frame number below the previous one means it wrapped: with a maximum of 16, going from 15
    // to 0 raises the offset by 16.
    return tState.dwPrevFrameNum > tSlice.dwFrameNum ? tState.dwPrevFrameNumOffset + dwMaxFrameNum
                                                     : tState.dwPrevFrameNumOffset;
}

void SetFieldCounts(const TH264SliceHeader &tSlice, uint64_t qwTop, uint64_t qwBottom, TH264Poc *ptPoc)
{
    // The absent field's count is 0 as a filler; H264PicOrderCnt does not look at it for a single
    // field.
    ptPoc->nTop = tSlice.byStructure == H264_BOTTOM_FIELD ? 0 : WrapPoc(qwTop);
    ptPoc->nBottom = tSlice.byStructure == H264_TOP_FIELD ? 0 : WrapPoc(qwBottom);
}

}  // namespace

void H264DerivePoc(const TH264Sps &tSps, const TH264SliceHeader &tSlice, const TH264PocState &tState, TH264Poc *ptPoc)
{
    *ptPoc = TH264Poc{};
    if (tSps.dwPocType == 0) {
        const int64_t nMaxLsb = int64_t{1} << (tSps.dwLog2MaxPocLsbMinus4 + 4);
        const int32_t nPrevMsb = tSlice.bIdr ? 0 : tState.nPrevPocMsb;
        const int64_t nPrevLsb = tSlice.bIdr ? 0 : tState.nPrevPocLsb;
        const int64_t nLsb = tSlice.dwPocLsb;
        uint32_t dwMsb = static_cast<uint32_t>(nPrevMsb);
        // Only the low bits are sent, so a jump of half the range or more is read as a wrap. With
        // a range of 16, previous 14 and now 2 gives 16 + 2 = 18; previous 2 and now 14 gives -16
        // + 14 = -2. A jump of exactly 8 counts as forward either way.
        if (nLsb < nPrevLsb && nPrevLsb - nLsb >= nMaxLsb / 2) {
            dwMsb += static_cast<uint32_t>(nMaxLsb);
        } else if (nLsb > nPrevLsb && nLsb - nPrevLsb > nMaxLsb / 2) {
            dwMsb -= static_cast<uint32_t>(nMaxLsb);
        }
        ptPoc->nPocMsb = static_cast<int32_t>(dwMsb);
        const uint64_t qwTop = static_cast<uint64_t>(dwMsb) + static_cast<uint64_t>(nLsb);
        const uint64_t qwBottom = tSlice.byStructure == H264_FRAME
                                      ? qwTop + static_cast<uint64_t>(static_cast<int64_t>(tSlice.nDeltaPocBottom))
                                      : qwTop;
        SetFieldCounts(tSlice, qwTop, qwBottom, ptPoc);
        return;
    }
    ptPoc->dwFrameNumOffset = FrameNumOffsetOf(tSps, tSlice, tState);
    const bool bRef = tSlice.byNalRefIdc != 0;
    if (tSps.dwPocType == 2) {
        uint64_t qwTemp = 0;
        if (!tSlice.bIdr) {
            // Output follows decoding order: offset 16 and frame number 3 give 38 for a reference
            // picture and 37 for any other, just ahead of it.
            qwTemp = 2 * (static_cast<uint64_t>(ptPoc->dwFrameNumOffset) + tSlice.dwFrameNum) - (bRef ? 0 : 1);
        }
        SetFieldCounts(tSlice, qwTemp, qwTemp, ptPoc);
        return;
    }
    // Kind 1: the expected count from the cycle of reference-frame offsets.
    const uint32_t dwCycle = tSps.dwNumRefFramesInPocCycle;
    // An empty cycle forces 0 here, which also keeps the divisions by dwCycle below from being
    // reached.
    uint64_t qwAbsFrameNum = dwCycle != 0 ? static_cast<uint64_t>(ptPoc->dwFrameNumOffset) + tSlice.dwFrameNum : 0;
    if (!bRef && qwAbsFrameNum > 0) {
        --qwAbsFrameNum;
    }
    uint64_t qwExpected = 0;
    if (qwAbsFrameNum > 0) {
        uint64_t qwDeltaPerCycle = 0;
        for (uint32_t i = 0; i < dwCycle; ++i) {
            qwDeltaPerCycle += static_cast<uint64_t>(static_cast<int64_t>(tSps.anOffsetForRefFrame[i]));
        }
        // With offsets 2 and 4 and a frame number of 5, two full cycles give 2 * 6 = 12 and the
        // first entry of the third adds 2, so 14 is expected.
        const uint64_t qwCycleCnt = (qwAbsFrameNum - 1) / dwCycle;
        const uint64_t qwInCycle = (qwAbsFrameNum - 1) % dwCycle;
        qwExpected = qwCycleCnt * qwDeltaPerCycle;
        for (uint64_t i = 0; i <= qwInCycle; ++i) {
            qwExpected += static_cast<uint64_t>(static_cast<int64_t>(tSps.anOffsetForRefFrame[i]));
        }
    }
    if (!bRef) {
        qwExpected += static_cast<uint64_t>(static_cast<int64_t>(tSps.nOffsetForNonRefPic));
    }
    const uint64_t qwDelta0 = static_cast<uint64_t>(static_cast<int64_t>(tSlice.anDeltaPoc[0]));
    const uint64_t qwTopToBottom = static_cast<uint64_t>(static_cast<int64_t>(tSps.nOffsetForTopToBottomField));
    const uint64_t qwTop = qwExpected + qwDelta0;
    uint64_t qwBottom;
    if (tSlice.byStructure == H264_FRAME) {
        qwBottom = qwTop + qwTopToBottom + static_cast<uint64_t>(static_cast<int64_t>(tSlice.anDeltaPoc[1]));
    } else {
        qwBottom = qwExpected + qwTopToBottom + qwDelta0;
    }
    SetFieldCounts(tSlice, qwTop, qwBottom, ptPoc);
}

int32_t H264PicOrderCnt(const TH264Poc &tPoc, uint8_t byStructure)
{
    if (byStructure == H264_TOP_FIELD) {
        return tPoc.nTop;
    }
    if (byStructure == H264_BOTTOM_FIELD) {
        return tPoc.nBottom;
    }
    return tPoc.nTop < tPoc.nBottom ? tPoc.nTop : tPoc.nBottom;
}

void H264PocAfterPicture(const TH264Sps &tSps, const TH264SliceHeader &tSlice, TH264Poc *ptPoc,
                         TH264PocState *ptState)
{
    if (tSlice.bMmco5) {
        // Taken before either count is changed, since both are moved by the same amount: 10 and 12
        // become 0 and 2.
        const uint32_t dwTemp = static_cast<uint32_t>(H264PicOrderCnt(*ptPoc, tSlice.byStructure));
        if (tSlice.byStructure != H264_BOTTOM_FIELD) {
            ptPoc->nTop = static_cast<int32_t>(static_cast<uint32_t>(ptPoc->nTop) - dwTemp);
        }
        if (tSlice.byStructure != H264_TOP_FIELD) {
            ptPoc->nBottom = static_cast<int32_t>(static_cast<uint32_t>(ptPoc->nBottom) - dwTemp);
        }
    }
    if (tSps.dwPocType == 0) {
        // Non-reference pictures leave this state alone, so the next picture's low bits are
        // compared with the last reference picture's.
        if (tSlice.byNalRefIdc != 0) {
            if (tSlice.bMmco5) {
                ptState->nPrevPocMsb = 0;
                ptState->nPrevPocLsb = tSlice.byStructure == H264_BOTTOM_FIELD ? 0 : ptPoc->nTop;
            } else {
                ptState->nPrevPocMsb = ptPoc->nPocMsb;
                ptState->nPrevPocLsb = static_cast<int32_t>(tSlice.dwPocLsb);
            }
        }
        return;
    }
    ptState->dwPrevFrameNumOffset = tSlice.bMmco5 ? 0 : ptPoc->dwFrameNumOffset;
    ptState->dwPrevFrameNum = tSlice.bMmco5 ? 0 : tSlice.dwFrameNum;
}
