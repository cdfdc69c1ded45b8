/*
 * Translates parsed H.264 headers and the state of the picture buffers into the packed records a
 * DXVA accelerator reads, and packs the slice data behind them. The picture parameters come first,
 * because their RefFrameList is what H264FillSliceEntry looks up to turn buffer numbers into list
 * positions. H264BuildBitstream comes last: it completes the slice entries and reads the first
 * macroblock of the following entry, so all entries must be filled by then. Nothing is kept
 * between calls; the results live in the caller's records.
 */
#include "video/codec/h264dxvafill.h"

#include <string.h>

namespace {

// The standard's default scaling lists, in zig-zag scan order.
const uint8_t kDefault4x4Intra[16] = {6, 13, 13, 20, 20, 20, 28, 28, 28, 28, 32, 32, 32, 37, 37, 42};
const uint8_t kDefault4x4Inter[16] = {10, 14, 14, 20, 20, 20, 24, 24, 24, 24, 27, 27, 27, 30, 30, 34};
const uint8_t kDefault8x8Intra[64] = {6,  10, 10, 13, 11, 13, 16, 16, 16, 16, 18, 18, 18, 18, 18, 23,
                                      23, 23, 23, 23, 23, 25, 25, 25, 25, 25, 25, 25, 27, 27, 27, 27,
                                      27, 27, 27, 27, 29, 29, 29, 29, 29, 29, 29, 31, 31, 31, 31, 31,
                                      31, 33, 33, 33, 33, 33, 36, 36, 36, 36, 38, 38, 38, 40, 40, 42};
const uint8_t kDefault8x8Inter[64] = {9,  13, 13, 15, 13, 15, 17, 17, 17, 17, 19, 19, 19, 19, 19, 21,
                                      21, 21, 21, 21, 21, 22, 22, 22, 22, 22, 22, 22, 24, 24, 24, 24,
                                      24, 24, 24, 24, 25, 25, 25, 25, 25, 25, 25, 27, 27, 27, 27, 27,
                                      27, 28, 28, 28, 28, 28, 30, 30, 30, 30, 32, 32, 32, 33, 33, 35};

// Lists 0 to 2 are 4x4 intra, 3 to 5 are 4x4 inter, 6 is 8x8 intra and 7 is 8x8 inter. The three
// colour components of a 4x4 kind share one default.
const uint8_t *DefaultListOf(int i)
{
    if (i < 3) {
        return kDefault4x4Intra;
    }
    if (i < 6) {
        return kDefault4x4Inter;
    }
    return i == 6 ? kDefault8x8Intra : kDefault8x8Inter;
}

// Maps the running list number 0 to 7 onto the two arrays, so list 7 is the second 8x8 list. The
// caller must pick the size to match, 16 or 64 bytes.
uint8_t *QmListOf(DXVA_Qmatrix_H264 *pt, int i) { return i < 6 ? pt->bScalingLists4x4[i] : pt->bScalingLists8x8[i - 6]; }
const uint8_t *QmListOf(const DXVA_Qmatrix_H264 *pt, int i)
{
    return i < 6 ? pt->bScalingLists4x4[i] : pt->bScalingLists8x8[i - 6];
}

const uint8_t *SentListOf(const TH264ScalingLists &t, int i) { return i < 6 ? t.aaby4x4[i] : t.aaby8x8[i - 6]; }

// One set's lists over the ones it falls back on: a list not sent takes
// the previous list of its kind, or for the first of a kind, the fall-back's.
void ResolveLists(const TH264ScalingLists &t, const DXVA_Qmatrix_H264 *ptFallBack, DXVA_Qmatrix_H264 *ptOut)
{
    // The order matters: a list that was not sent copies its predecessor from ptOut, which must
    // already be resolved. If list 0 is sent and lists 1 and 2 are not, all three end up equal.
    for (int i = 0; i < 8; ++i) {
        const size_t nSize = i < 6 ? 16 : 64;
        // Lists 0, 3, 6 and 7 have no predecessor of their kind. List 3 must not copy list 2,
        // which is intra while list 3 is inter.
        const bool bFirstOfKind = i == 0 || i == 3 || i >= 6;
        const uint8_t *pbyFrom;
        if (t.abyListPresent[i] == 0) {
            if (!bFirstOfKind) {
                pbyFrom = QmListOf(ptOut, i - 1);
            } else {
                // A null fall-back means the standard's defaults, as for the sequence's own lists.
                pbyFrom = ptFallBack != nullptr ? QmListOf(ptFallBack, i) : DefaultListOf(i);
            }
        } else if (t.abyUseDefault[i] != 0) {
            pbyFrom = DefaultListOf(i);
        } else {
            pbyFrom = SentListOf(t, i);
        }
        memmove(QmListOf(ptOut, i), pbyFrom, nSize);
    }
}

// Finds the position in RefFrameList that holds a surface, or DXVA_PIC_UNUSED if none does.
uint8_t RefFrameIndexOf(const DXVA_PicParams_H264 &tPic, uint8_t bySurface)
{
    for (uint8_t i = 0; i < 16; ++i) {
        // The unused mark is tested first, because masked it would read as surface 127. The mask
        // removes the long-term flag, which is not part of the surface number.
        if (tPic.RefFrameList[i] != DXVA_PIC_UNUSED && (tPic.RefFrameList[i] & DXVA_PIC_INDEX_MASK) == bySurface) {
            return i;
        }
    }
    return DXVA_PIC_UNUSED;
}

}  // namespace

// Must run before MarkPicture handles the current picture, so that the reference list shows the
// marks this picture is predicted from. When a second field is decoded, its own buffer can appear
// in the list through the first field.
void H264FillPicParams(const TH264Sps &tSps, const TH264Pps &tPps, const TH264SliceHeader &tSlice,
                       const CH264Dpb &tDpb, int nCurBuf, const TH264Poc &tPoc, uint32_t dwFeedbackNo,
                       DXVA_PicParams_H264 *pt)
{
    // Fields not set below keep zero, among them the bit depths above 8, the slice group fields
    // and NonExistingFrameFlags.
    memset(pt, 0, sizeof(*pt));
    pt->wFrameWidthInMbsMinus1 = static_cast<uint16_t>(tSps.dwWidthInMbs - 1);
    // When a stream may contain fields, a map unit covers two macroblock rows of the frame. 34
    // units then mean 68 rows, stored as 67.
    pt->wFrameHeightInMbsMinus1 = static_cast<uint16_t>(tSps.dwMapUnitHeightInMbs * (tSps.bFrameMbsOnly ? 1 : 2) - 1);
    // CurrPic carries the surface in its low 7 bits; the flag is set only for a bottom field, so a
    // frame and a top field look alike here and are told apart by the field bit in wBitFields.
    pt->CurrPic = static_cast<uint8_t>(tDpb.Buffer(nCurBuf).bySurface |
                                       (tSlice.byStructure == H264_BOTTOM_FIELD ? DXVA_PIC_FLAG : 0));
    pt->num_ref_frames = static_cast<uint8_t>(tSps.dwMaxNumRefFrames);
    // The chroma format is fixed at 1, which is 4:2:0.
    unsigned uBits = (1u << DXVA_PP_CHROMA_FORMAT_SHIFT) | DXVA_PP_MBS_CONSECUTIVE |
                     (tPps.dwWeightedBipredIdc << DXVA_PP_WEIGHTED_BIPRED_SHIFT);
    uBits |= tSlice.bFieldPic ? DXVA_PP_FIELD_PIC : 0;
    uBits |= tSlice.bMbaff ? DXVA_PP_MBAFF : 0;
    uBits |= tSlice.byNalRefIdc != 0 ? DXVA_PP_REF_PIC : 0;
    uBits |= tPps.bConstrainedIntraPred ? DXVA_PP_CONSTRAINED_INTRA : 0;
    uBits |= tPps.bWeightedPred ? DXVA_PP_WEIGHTED_PRED : 0;
    uBits |= tSps.bFrameMbsOnly ? DXVA_PP_FRAME_MBS_ONLY : 0;
    uBits |= tPps.bTransform8x8Mode ? DXVA_PP_TRANSFORM_8X8 : 0;
    // Level numbers are ten times the level, so this starts at level 3.1, from which the standard
    // restricts small bi-predicted blocks.
    uBits |= tSps.byLevelIdc > 30 ? DXVA_PP_MIN_LUMA_BIPRED_8X8 : 0;
    uBits |= tSlice.dwSliceType == H264_SLICE_I || tSlice.dwSliceType == H264_SLICE_SI ? DXVA_PP_INTRA_PIC : 0;
    pt->wBitFields = static_cast<uint16_t>(uBits);
    pt->Reserved16Bits = 3;
    pt->StatusReportFeedbackNumber = dwFeedbackNo;

    // The references, from the end of the buffer list.
    memset(pt->RefFrameList, DXVA_PIC_UNUSED, sizeof(pt->RefFrameList));
    int nRef = 0;
    // Going backwards meets the most recently taken buffers first, so if more than 16 were marked,
    // the ones taken earliest would be left out.
    for (int i = H264_PIC_BUFFERS - 1; i >= 0 && nRef < 16; --i) {
        const TH264PicBuf &t = tDpb.Buffer(tDpb.Order(i));
        const uint8_t byFields = t.byShortRef | t.byLongRef;
        if (!t.bInUse || byFields == 0) {
            continue;
        }
        // One long-term field is enough to list the whole entry as long-term, and FrameNumList
        // then holds the long-term index instead of frame_num.
        const bool bLong = t.byLongRef != 0;
        pt->RefFrameList[nRef] = static_cast<uint8_t>(t.bySurface | (bLong ? DXVA_PIC_FLAG : 0));
        pt->FrameNumList[nRef] = static_cast<uint16_t>(bLong ? t.dwLongTermFrameIdx : t.dwFrameNum);
        if ((byFields & H264_TOP_FIELD) != 0) {
            pt->FieldOrderCntList[nRef][0] = t.nTopPoc;
            // Each entry owns two bits, top then bottom. Entry 3 with both fields marked sets bits
            // 6 and 7, that is 0xC0. The limit of 16 entries keeps the shift within 32 bits.
            pt->UsedForReferenceFlags |= 1u << (2 * nRef);
        }
        if ((byFields & H264_BOTTOM_FIELD) != 0) {
            pt->FieldOrderCntList[nRef][1] = t.nBottomPoc;
            pt->UsedForReferenceFlags |= 2u << (2 * nRef);
        }
        ++nRef;
    }
    // The same basis as the references' counts above.
    if (tSlice.byStructure != H264_BOTTOM_FIELD) {
        pt->CurrFieldOrderCnt[0] = tPoc.nTop;
    }
    if (tSlice.byStructure != H264_TOP_FIELD) {
        pt->CurrFieldOrderCnt[1] = tPoc.nBottom;
    }

    pt->pic_init_qs_minus26 = static_cast<int8_t>(tPps.nPicInitQsMinus26);
    pt->chroma_qp_index_offset = static_cast<int8_t>(tPps.nChromaQpIndexOffset);
    pt->second_chroma_qp_index_offset = static_cast<int8_t>(tPps.nSecondChromaQpIndexOffset);
    pt->ContinuationFlag = 1;
    // nPicInitQp holds the full value, so 26 is taken off here: 28 is stored as 2. The QS value
    // above already comes without it.
    pt->pic_init_qp_minus26 = static_cast<int8_t>(tPps.nPicInitQp - 26);
    // These are the defaults of the picture parameter set; the counts that apply to a slice go
    // into its own entry.
    pt->num_ref_idx_l0_active_minus1 = static_cast<uint8_t>(tPps.dwNumRefIdxL0DefaultActiveMinus1);
    pt->num_ref_idx_l1_active_minus1 = static_cast<uint8_t>(tPps.dwNumRefIdxL1DefaultActiveMinus1);
    pt->frame_num = static_cast<uint16_t>(tSlice.dwFrameNum);
    pt->log2_max_frame_num_minus4 = static_cast<uint8_t>(tSps.dwLog2MaxFrameNumMinus4);
    pt->pic_order_cnt_type = static_cast<uint8_t>(tSps.dwPocType);
    pt->log2_max_pic_order_cnt_lsb_minus4 = static_cast<uint8_t>(tSps.dwLog2MaxPocLsbMinus4);
    pt->delta_pic_order_always_zero_flag = tSps.bDeltaPicOrderAlwaysZero ? 1 : 0;
    pt->direct_8x8_inference_flag = tSps.bDirect8x8Inference ? 1 : 0;
    pt->entropy_coding_mode_flag = tPps.bEntropyCodingMode ? 1 : 0;
    pt->pic_order_present_flag = tPps.bBottomFieldPicOrderInFramePresent ? 1 : 0;
    pt->deblocking_filter_control_present_flag = tPps.bDeblockingFilterControlPresent ? 1 : 0;
    pt->redundant_pic_cnt_present_flag = tPps.bRedundantPicCntPresent ? 1 : 0;
}

// Resolves the sequence's lists first, because the picture's lists may fall back on them. With
// neither set carrying lists the result is flat.
void H264FillQmatrix(const TH264Sps &tSps, const TH264Pps &tPps, DXVA_Qmatrix_H264 *ptQm)
{
    memset(ptQm, 16, sizeof(*ptQm));
    DXVA_Qmatrix_H264 tSeq;
    // 16 is the neutral scaling factor, so this is the flat matrix used when the sequence sends no
    // lists.
    memset(&tSeq, 16, sizeof(tSeq));
    if (tSps.tScaling.bPresent) {
        ResolveLists(tSps.tScaling, nullptr, &tSeq);
    }
    if (tPps.tScaling.bPresent) {
        // Without sequence lists the picture's fall back on the defaults.
        ResolveLists(tPps.tScaling, tSps.tScaling.bPresent ? &tSeq : nullptr, ptQm);
    } else {
        *ptQm = tSeq;
    }
}

// tPic must be the record already filled for the same picture, since the reference indices written
// here are positions in its RefFrameList. The location, byte count and macroblock count stay zero
// until H264BuildBitstream sets them; filling an entry again afterwards would wipe them.
void H264FillSliceEntry(const TH264SliceHeader &tSlice, const TH264RefList atList[2], const CH264Dpb &tDpb,
                        const DXVA_PicParams_H264 &tPic, uint16_t wSliceId, DXVA_Slice_H264_Long *pt)
{
    memset(pt, 0, sizeof(*pt));
    pt->first_mb_in_slice = static_cast<uint16_t>(tSlice.dwFirstMb);
    pt->BitOffsetToSliceData = static_cast<uint16_t>(tSlice.dwHeaderBits);
    pt->slice_type = static_cast<uint8_t>(tSlice.dwSliceType + (tSlice.bSliceTypeFixed ? 5 : 0));
    pt->luma_log2_weight_denom = static_cast<uint8_t>(tSlice.dwLumaLog2WeightDenom);
    pt->chroma_log2_weight_denom = static_cast<uint8_t>(tSlice.dwChromaLog2WeightDenom);
    for (int l = 0; l < 2; ++l) {
        const uint32_t dwActive = tSlice.adwNumRefIdxActive[l];
        // An unused list has a count of 0, which would wrap to 255 without this case.
        const uint8_t byMinus1 = static_cast<uint8_t>(dwActive == 0 ? 0 : dwActive - 1);
        (l == 0 ? pt->num_ref_idx_l0_active_minus1 : pt->num_ref_idx_l1_active_minus1) = byMinus1;
        memset(pt->RefPicList[l], DXVA_PIC_UNUSED, sizeof(pt->RefPicList[l]));
        // The list can hold more entries than the record has room for, hence the second limit.
        for (uint32_t i = 0; i < atList[l].dwCount && i < 32; ++i) {
            const TH264RefEntry &e = atList[l].at[i];
            const uint8_t byIndex = RefFrameIndexOf(tPic, tDpb.Buffer(e.byBuf).bySurface);
            // A picture missing from RefFrameList leaves its slot at 0xFF. The later entries keep
            // their positions, which matters because the coded reference indices count them. Index
            // 2 as a bottom field is written as 0x82.
            if (byIndex != DXVA_PIC_UNUSED) {
                pt->RefPicList[l][i] = static_cast<uint8_t>(byIndex | (e.byField == H264_BOTTOM_FIELD ? DXVA_PIC_FLAG : 0));
            }
        }
        // Without a weight table the weights stay zero from the wipe above.
        if (!tSlice.bPredWeightTable) {
            continue;
        }
        for (uint32_t i = 0; i < dwActive && i < 32; ++i) {
            const TH264Weights &w = tSlice.aatWeights[l][i];
            pt->Weights[l][i][0][0] = static_cast<int16_t>(w.anLuma[0]);
            pt->Weights[l][i][0][1] = static_cast<int16_t>(w.anLuma[1]);
            for (int c = 0; c < 2; ++c) {
                // Component 0 is luma, so the two chroma components go to 1 and 2; each pair is
                // weight, then offset.
                pt->Weights[l][i][1 + c][0] = static_cast<int16_t>(w.aanChroma[c][0]);
                pt->Weights[l][i][1 + c][1] = static_cast<int16_t>(w.aanChroma[c][1]);
            }
        }
    }
    pt->slice_alpha_c0_offset_div2 = static_cast<int8_t>(tSlice.nSliceAlphaC0OffsetDiv2);
    pt->slice_beta_offset_div2 = static_cast<int8_t>(tSlice.nSliceBetaOffsetDiv2);
    pt->slice_qs_delta = static_cast<int8_t>(tSlice.nSliceQsDelta);
    pt->slice_qp_delta = static_cast<int8_t>(tSlice.nSliceQpDelta);
    pt->redundant_pic_cnt = static_cast<uint8_t>(tSlice.dwRedundantPicCnt);
    pt->direct_spatial_mv_pred_flag = tSlice.bDirectSpatialMvPred ? 1 : 0;
    pt->cabac_init_idc = static_cast<uint8_t>(tSlice.dwCabacInitIdc);
    pt->disable_deblocking_filter_idc = static_cast<uint8_t>(tSlice.dwDisableDeblockingFilterIdc);
    pt->slice_id = wSliceId;
}

// Entries must come in ascending order of first macroblock. On failure *pdwUsed is left unset,
// while slices before the failing one have already been copied and their entries changed.
int H264BuildBitstream(const uint8_t *pbySliceData, const TH264SliceNal *atNal, DXVA_Slice_H264_Long *atEntry,
                       uint32_t dwCount, uint32_t dwPicMbs, uint8_t *pbyBuf, uint32_t dwCap, uint32_t *pdwUsed)
{
    static const uint8_t s_abyStartCode[3] = {0, 0, 1};
    uint32_t dwPos = 0;
    for (uint32_t i = 0; i < dwCount; ++i) {
        const uint32_t dwLen = atNal[i].dwLength;
        // Written as subtractions so that a huge length cannot overflow. The first test must pass
        // before the second is evaluated, or its difference would wrap. With 10 bytes left, a
        // slice of 8 fails because the start code needs 3 more.
        if (dwLen > dwCap - dwPos || 3 > dwCap - dwPos - dwLen) {
            return -1;
        }
        memcpy(pbyBuf + dwPos, s_abyStartCode, 3);
        memcpy(pbyBuf + dwPos + 3, pbySliceData + atNal[i].dwOffset, dwLen);
        atEntry[i].BSNALunitDataLocation = dwPos;
        atEntry[i].SliceBytesInBuffer = dwLen + 3;
        atEntry[i].wBadSliceChopping = 0;
        // A slice runs up to the next one's first macroblock, and the last runs to the end of the
        // picture. Starts of 0 and 40 in a picture of 99 macroblocks give 40 and 59.
        const uint32_t dwNextMb = i + 1 < dwCount ? atEntry[i + 1].first_mb_in_slice : dwPicMbs;
        atEntry[i].NumMbsForSlice = static_cast<uint16_t>(dwNextMb - atEntry[i].first_mb_in_slice);
        dwPos += dwLen + 3;
    }
    // The outer remainder turns a full 128 into 0 when the data already ends on a boundary: 300
    // bytes get 84 more to reach 384, while 256 get none.
    uint32_t dwPad = (128 - dwPos % 128) % 128;
    // A buffer too small for the padding shortens it instead of failing, so the total is then not
    // a multiple of 128.
    if (dwPad > dwCap - dwPos) {
        dwPad = dwCap - dwPos;
    }
    memset(pbyBuf + dwPos, 0, dwPad);
    // The padding has to belong to a slice for the byte counts to cover the whole buffer. With no
    // slices there is no entry to extend, and the used size is 0.
    if (dwCount > 0) {
        atEntry[dwCount - 1].SliceBytesInBuffer += dwPad;
    }
    *pdwUsed = dwPos + dwPad;
    return 0;
}
