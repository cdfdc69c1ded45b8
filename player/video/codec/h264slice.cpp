/*
 * Reads an H.264 slice header into a TH264SliceHeader and decides whether a slice opens a new
 * picture. The PPS id in the header selects the PPS, and that selects the SPS; the two decide
 * which later fields are present and how wide some are, so both sets must be parsed beforehand and
 * the reads must keep their order. Helpers read the parts of variable length, namely list
 * modifications, weights and reference marking, using counts set earlier in the header. Running
 * out of bits is checked through Failed() at chosen points, not after each read. The new-picture
 * test then compares two headers parsed this way.
 */
#include "video/codec/h264slice.h"

#include <stddef.h>
#include <string.h>

#include "video/codec/h264bits.h"
#include "video/codec/h264codes.h"

namespace {

// Stores commands until the closing 3. nError is the caller's code for this list, so that a bad
// command in list 0 and one in list 1 can be told apart; running out of data has its own code.
int ReadModifications(CH264Bits &tBits, TH264SliceHeader *pt, int nList, int nError)
{
    pt->abModification[nList] = tBits.Flag();
    if (!pt->abModification[nList]) {
        return H264_OK;
    }
    for (;;) {
        const uint32_t dwIdc = tBits.Ue();
        // Checked before dwIdc is used. It also catches a failed read of the value in the previous
        // round.
        if (tBits.Failed()) {
            return H264_BITSTREAM_ERROR;
        }
        if (dwIdc == 3) {
            return H264_OK;
        }
        // Tested before storing and after the check for 3, so a full array followed by the closing
        // 3 is still accepted.
        if (dwIdc > 3 || pt->adwModCount[nList] == H264_MAX_MODIFICATIONS) {
            return nError;
        }
        TH264Modification &t = pt->aatMod[nList][pt->adwModCount[nList]++];
        t.dwIdc = dwIdc;
        t.dwValue = tBits.Ue();
    }
}

// A denominator above 7 is no stream's; it would also overflow the default weight.
const uint32_t kMaxWeightDenom = 7;

// Fills entries up to the active count and leaves those beyond it uncleared. The denominators must
// have been checked against kMaxWeightDenom first, since they are used as shift counts.
void ReadWeights(CH264Bits &tBits, TH264SliceHeader *pt, int nList)
{
    // The default stands for a factor of one at this denominator: 5 gives 32, and 32 / 2^5 is 1.
    const int32_t nLumaDefault = 1 << pt->dwLumaLog2WeightDenom;
    const int32_t nChromaDefault = 1 << pt->dwChromaLog2WeightDenom;
    for (uint32_t i = 0; i < pt->adwNumRefIdxActive[nList]; ++i) {
        TH264Weights &t = pt->aatWeights[nList][i];
        t.bLuma = tBits.Flag();
        if (t.bLuma) {
            t.anLuma[0] = tBits.Se();
            t.anLuma[1] = tBits.Se();
        } else {
            t.anLuma[0] = nLumaDefault;
            t.anLuma[1] = 0;
        }
        // One flag covers Cb and Cr together, so it is read ahead of the loop.
        t.bChroma = tBits.Flag();
        for (int j = 0; j < 2; ++j) {
            if (t.bChroma) {
                t.aanChroma[j][0] = tBits.Se();
                t.aanChroma[j][1] = tBits.Se();
            } else {
                t.aanChroma[j][0] = nChromaDefault;
                t.aanChroma[j][1] = 0;
            }
        }
    }
}

// An IDR slice sends two flags and no commands; other slices send one flag and, if it is set,
// commands up to a closing 0.
int ReadMarking(CH264Bits &tBits, TH264SliceHeader *pt)
{
    if (pt->bIdr) {
        pt->bNoOutputOfPriorPics = tBits.Flag();
        pt->bLongTermReference = tBits.Flag();
        return pt->bLongTermReference ? H264_ERR_SLICE_IDR_LONG_TERM : H264_OK;
    }
    pt->bAdaptiveMarking = tBits.Flag();
    if (!pt->bAdaptiveMarking) {
        return H264_OK;
    }
    for (;;) {
        const uint32_t dwOp = tBits.Ue();
        // The closing 0 does not count against the limit, so H264_MAX_MMCO commands followed by it
        // still pass.
        if (tBits.Failed() || dwOp > 6 || (dwOp != 0 && pt->dwMmcoCount == H264_MAX_MMCO)) {
            return H264_BITSTREAM_ERROR;
        }
        if (dwOp == 0) {
            return H264_OK;
        }
        TH264Mmco &t = pt->atMmco[pt->dwMmcoCount++];
        t.dwOp = dwOp;
        // The order of these tests is the order in the stream: operation 3 has two operands, the
        // picture number difference and then the long-term index. Operation 5 has none.
        if (dwOp == 1 || dwOp == 3) {
            t.dwDifferenceOfPicNumsMinus1 = tBits.Ue();
        }
        if (dwOp == 2) {
            t.dwLongTermPicNum = tBits.Ue();
        }
        if (dwOp == 3 || dwOp == 6) {
            t.dwLongTermFrameIdx = tBits.Ue();
        }
        if (dwOp == 4) {
            t.dwMaxLongTermFrameIdxPlus1 = tBits.Ue();
        }
        if (dwOp == 5) {
            pt->bMmco5 = true;
        }
    }
}

}  // namespace

// On failure *pt is left partly filled, so it must not be used unless H264_OK is returned. atPps
// needs H264_MAX_PPS entries, as the id is checked against that alone.
int H264ParseSliceHeader(CH264Bits &tBits, uint8_t byHeader, const TH264Sps *atSps, const TH264Pps *atPps,
                         TH264SliceHeader *pt)
{
    // Only what a header may leave unsent needs clearing; the lists and
    // weights are read up to the counts set here.
    memset(pt, 0, offsetof(TH264SliceHeader, aatMod));
    // These three lie between the two large arrays, outside both memsets. A member added between
    // aatMod and bNoOutputOfPriorPics must be cleared by hand as well.
    pt->bPredWeightTable = false;
    pt->dwLumaLog2WeightDenom = 0;
    pt->dwChromaLog2WeightDenom = 0;
    memset(&pt->bNoOutputOfPriorPics, 0, sizeof(*pt) - offsetof(TH264SliceHeader, bNoOutputOfPriorPics));
    // Low five bits are the type, the two above them the reference level: 0x65 gives type 5, an
    // IDR slice, and level 3.
    pt->byNalType = byHeader & 0x1F;
    pt->byNalRefIdc = (byHeader >> 5) & 3;
    pt->bIdr = pt->byNalType == 5;

    pt->dwFirstMb = tBits.Ue();
    const uint32_t dwType = tBits.Ue();
    if (dwType > 9) {
        return H264_ERR_SLICE_TYPE;
    }
    // Types 5 to 9 mean the same as 0 to 4, with the promise that the whole picture has that type:
    // 7 becomes 2 (I) with bSliceTypeFixed set.
    pt->dwSliceType = dwType % 5;
    pt->bSliceTypeFixed = dwType > 4;
    pt->dwPpsId = tBits.Ue();
    if (pt->dwPpsId >= H264_MAX_PPS) {
        return H264_ERR_SLICE_PPS_ID;
    }
    const TH264Pps &tPps = atPps[pt->dwPpsId];
    if (!tPps.bValid) {
        return H264_ERR_SLICE_PPS_INVALID;
    }
    pt->dwSpsId = tPps.dwSpsId;
    const TH264Sps &tSps = atSps[tPps.dwSpsId];
    if (!tSps.bValid) {
        return H264_ERR_SLICE_SPS_INVALID;
    }
    // The SPS gives the width less 4, so a stored 0 means a 4-bit frame number.
    pt->dwFrameNum = tBits.U(tSps.dwLog2MaxFrameNumMinus4 + 4);
    pt->byStructure = H264_FRAME;
    if (!tSps.bFrameMbsOnly) {
        pt->bFieldPic = tBits.Flag();
        if (pt->bFieldPic) {
            pt->bBottomField = tBits.Flag();
            pt->byStructure = pt->bBottomField ? H264_BOTTOM_FIELD : H264_TOP_FIELD;
        }
    }
    pt->bMbaff = tSps.bMbAdaptiveFrameField && !pt->bFieldPic;
    // Macroblocks (pairs in MBAFF) of this picture: the first one must be in it.
    const uint64_t qwPicMbs = static_cast<uint64_t>(tSps.dwWidthInMbs) * tSps.dwMapUnitHeightInMbs *
                              (tSps.bFrameMbsOnly || pt->bFieldPic ? 1 : 2) / (pt->bMbaff ? 2 : 1);
    // With 120 macroblocks across and 34 map units down in a stream that allows fields, the limit
    // is 8160 for a frame, 4080 for a field and 4080 pairs for MBAFF.
    if (pt->dwFirstMb >= qwPicMbs) {
        return H264_BITSTREAM_ERROR;
    }
    if (pt->bIdr) {
        pt->dwIdrPicId = tBits.Ue();
    }
    // Other POC types send nothing here and the fields stay 0. The bottom delta exists just for
    // frames, as a single field has no second POC to describe.
    if (tSps.dwPocType == 0) {
        pt->dwPocLsb = tBits.U(tSps.dwLog2MaxPocLsbMinus4 + 4);
        if (tPps.bBottomFieldPicOrderInFramePresent && !pt->bFieldPic) {
            pt->nDeltaPocBottom = tBits.Se();
        }
    } else if (tSps.dwPocType == 1 && !tSps.bDeltaPicOrderAlwaysZero) {
        pt->anDeltaPoc[0] = tBits.Se();
        if (tPps.bBottomFieldPicOrderInFramePresent && !pt->bFieldPic) {
            pt->anDeltaPoc[1] = tBits.Se();
        }
    }
    if (tPps.bRedundantPicCntPresent) {
        pt->dwRedundantPicCnt = tBits.Ue();
    }
    const uint32_t dwSt = pt->dwSliceType;
    if (dwSt == H264_SLICE_B) {
        pt->bDirectSpatialMvPred = tBits.Flag();
    }
    if (dwSt == H264_SLICE_P || dwSt == H264_SLICE_SP || dwSt == H264_SLICE_B) {
        pt->adwNumRefIdxActive[0] = tPps.dwNumRefIdxL0DefaultActiveMinus1 + 1;
        pt->adwNumRefIdxActive[1] = dwSt == H264_SLICE_B ? tPps.dwNumRefIdxL1DefaultActiveMinus1 + 1 : 0;
        pt->bNumRefIdxOverride = tBits.Flag();
        if (pt->bNumRefIdxOverride) {
            const uint32_t dwL0 = tBits.Ue();
            // Compared before adding 1, so that a huge value cannot wrap to 0; 31 is the largest
            // accepted and gives 32 entries, the size of aatWeights.
            if (dwL0 >= H264_MAX_REF_IDX) {
                return H264_ERR_SLICE_L0_ACTIVE;
            }
            pt->adwNumRefIdxActive[0] = dwL0 + 1;
            if (dwSt == H264_SLICE_B) {
                const uint32_t dwL1 = tBits.Ue();
                if (dwL1 >= H264_MAX_REF_IDX) {
                    return H264_ERR_SLICE_L1_ACTIVE;
                }
                pt->adwNumRefIdxActive[1] = dwL1 + 1;
            }
        }
    }
    if (dwSt != H264_SLICE_I && dwSt != H264_SLICE_SI) {
        int nResult = ReadModifications(tBits, pt, 0, H264_ERR_SLICE_L0_MODIFICATION);
        if (nResult == H264_OK && dwSt == H264_SLICE_B) {
            nResult = ReadModifications(tBits, pt, 1, H264_ERR_SLICE_L1_MODIFICATION);
        }
        if (nResult != H264_OK) {
            return nResult;
        }
    }
    // Explicit weights are sent for B slices when dwWeightedBipredIdc is 1; with 2 they are
    // derived from POC distances, so no table follows.
    if ((tPps.bWeightedPred && (dwSt == H264_SLICE_P || dwSt == H264_SLICE_SP)) ||
        (tPps.dwWeightedBipredIdc == 1 && dwSt == H264_SLICE_B)) {
        pt->bPredWeightTable = true;
        pt->dwLumaLog2WeightDenom = tBits.Ue();
        pt->dwChromaLog2WeightDenom = tBits.Ue();
        if (pt->dwLumaLog2WeightDenom > kMaxWeightDenom || pt->dwChromaLog2WeightDenom > kMaxWeightDenom) {
            return H264_BITSTREAM_ERROR;
        }
        ReadWeights(tBits, pt, 0);
        if (dwSt == H264_SLICE_B) {
            ReadWeights(tBits, pt, 1);
        }
    }
    // A picture that is not used for reference sends no marking, and its marking fields stay 0.
    if (pt->byNalRefIdc != 0) {
        const int nResult = ReadMarking(tBits, pt);
        if (nResult != H264_OK) {
            return nResult;
        }
    }
    if (tPps.bEntropyCodingMode && dwSt != H264_SLICE_I && dwSt != H264_SLICE_SI) {
        pt->dwCabacInitIdc = tBits.Ue();
    }
    pt->nSliceQpDelta = tBits.Se();
    // Tested before the QP, so that a truncated header is reported as such and not as a bad QP.
    if (tBits.Failed()) {
        return H264_BITSTREAM_ERROR;
    }
    // Added in 64 bits because the delta is unchecked and could overflow 32. An initial QP of 30
    // with a delta of 25 gives 55 and is refused.
    const int64_t nQp = static_cast<int64_t>(tPps.nPicInitQp) + pt->nSliceQpDelta;
    if (nQp < 0 || nQp > 51) {
        return H264_ERR_SLICE_QP;
    }
    pt->nSliceQp = static_cast<int32_t>(nQp);
    // Read so that the fields behind them are read from their place.
    if (dwSt == H264_SLICE_SP) {
        pt->bSpForSwitch = tBits.Flag();
    }
    if (dwSt == H264_SLICE_SP || dwSt == H264_SLICE_SI) {
        pt->nSliceQsDelta = tBits.Se();
    }
    if (tPps.bDeblockingFilterControlPresent) {
        pt->dwDisableDeblockingFilterIdc = tBits.Ue();
        // A failed read may also land here, so the reader decides which of the two errors is
        // returned.
        if (pt->dwDisableDeblockingFilterIdc > 2) {
            return tBits.Failed() ? H264_BITSTREAM_ERROR : H264_ERR_SLICE_FILTER_IDC;
        }
        // 1 turns the filter off and no offsets follow; they stay 0.
        if (pt->dwDisableDeblockingFilterIdc != 1) {
            pt->nSliceAlphaC0OffsetDiv2 = tBits.Se();
            pt->nSliceBetaOffsetDiv2 = tBits.Se();
            if (pt->nSliceAlphaC0OffsetDiv2 < -6 || pt->nSliceAlphaC0OffsetDiv2 > 6 ||
                pt->nSliceBetaOffsetDiv2 < -6 || pt->nSliceBetaOffsetDiv2 > 6) {
                return H264_ERR_SLICE_FILTER_OFFSET;
            }
        }
    }
    if (tBits.Failed()) {
        return H264_BITSTREAM_ERROR;
    }
    // Set last, so it stays 0 in a header that was refused.
    pt->dwHeaderBits = tBits.Pos();
    return H264_OK;
}

// Both headers must have parsed without error, and tSps must be the sequence they use, because its
// POC type selects the fields compared.
bool H264StartsNewPicture(const TH264SliceHeader &tPrev, const TH264SliceHeader &tNext, const TH264Sps &tSps)
{
    if (tNext.dwFirstMb == 0) {
        return true;
    }
    // The reference level matters just as zero or not: 1 and 3 can share a picture, 0 and 2
    // cannot.
    if (tNext.dwFrameNum != tPrev.dwFrameNum || tNext.dwPpsId != tPrev.dwPpsId ||
        tNext.byStructure != tPrev.byStructure || tNext.bIdr != tPrev.bIdr ||
        (tNext.byNalRefIdc == 0) != (tPrev.byNalRefIdc == 0)) {
        return true;
    }
    if (tSps.dwPocType == 0 &&
        (tNext.dwPocLsb != tPrev.dwPocLsb || tNext.nDeltaPocBottom != tPrev.nDeltaPocBottom)) {
        return true;
    }
    if (tSps.dwPocType == 1 &&
        (tNext.anDeltaPoc[0] != tPrev.anDeltaPoc[0] || tNext.anDeltaPoc[1] != tPrev.anDeltaPoc[1])) {
        return true;
    }
    // Two IDR pictures in a row can agree in frame number and POC, leaving the IDR id to tell them
    // apart. bIdr is already known to be equal in both headers.
    return tNext.bIdr && tNext.dwIdrPicId != tPrev.dwIdrPicId;
}
