/*
 * Parses sequence and picture parameter sets from an unescaped unit whose header byte the caller
 * has already read. Each parser zeroes its result, reads the fields strictly in stream order,
 * since one skipped field would shift all that follow, and refuses values outside what the decoder
 * handles. The id and H264_OK are given only after a complete parse, so the caller should store
 * the set only then. Limits checked here bound later shifts and array indexes, among them those in
 * the order-count code.
 */
#include "video/codec/h264ps.h"

#include <string.h>

#include "ulx/ulxlog.h"
#include "video/codec/h264bits.h"
#include "video/codec/h264codes.h"

namespace {

// A list as sent; a first delta that gives 0 asks for the default list.
void ReadPsScalingList(CH264Bits &tBits, uint8_t *pbyList, unsigned nSize, uint8_t *pbyUseDefault)
{
    uint32_t dwLast = 8;
    uint32_t dwNext = 8;
    *pbyUseDefault = 0;
    // Each entry is sent as a difference from the last. Once a sum is 0, no more are read and the
    // last value fills the rest: differences 8, 0, -16 give 16, 16, then 16 to the end. The mask
    // makes sums wrap modulo 256.
    for (unsigned j = 0; j < nSize; ++j) {
        if (dwNext != 0) {
            dwNext = (dwLast + static_cast<uint32_t>(tBits.Se())) & 0xFFu;
            if (j == 0 && dwNext == 0) {
                *pbyUseDefault = 1;
            }
        }
        pbyList[j] = static_cast<uint8_t>(dwNext == 0 ? dwLast : dwNext);
        dwLast = pbyList[j];
    }
}

// Lists 0 to 5 are 4x4 and the later ones 8x8, stored from index 0 again. An absent list keeps the
// zeros from the caller's memset and a present mark of 0.
void ReadPsScalingLists(CH264Bits &tBits, unsigned nLists, TH264ScalingLists *pt)
{
    for (unsigned i = 0; i < nLists; ++i) {
        pt->abyListPresent[i] = tBits.Flag() ? 1 : 0;
        if (pt->abyListPresent[i] != 0) {
            if (i < 6) {
                ReadPsScalingList(tBits, pt->aaby4x4[i], 16, &pt->abyUseDefault[i]);
            } else {
                ReadPsScalingList(tBits, pt->aaby8x8[i - 6], 64, &pt->abyUseDefault[i]);
            }
        }
    }
}

void SkipHrdParameters(CH264Bits &tBits)
{
    const uint32_t dwCount = tBits.Ue() + 1;
    tBits.U(8); // bit_rate_scale, cpb_size_scale
    // The count comes from the stream, so the loop is capped at 32 and stops once the reader
    // fails; a damaged count cannot keep it running.
    for (uint32_t i = 0; i < dwCount && i < 32 && !tBits.Failed(); ++i) {
        tBits.Ue();
        tBits.Ue();
        tBits.U(1);
    }
    tBits.U(20); // the four delay and offset lengths
}

// Only as far as the reorder depth: the rest of the VUI does not matter
// here. A VUI that ends early leaves the depth unknown.
void ReadReorderDepth(CH264Bits &tBits, TH264Sps *ptSps)
{
    // The 8 bits are read only if the flag is set. Value 255 means an explicit ratio follows, as
    // two 16-bit numbers.
    if (tBits.Flag() && tBits.U(8) == 255) { // aspect_ratio_info_present_flag, aspect_ratio_idc
        tBits.U(32);
    }
    if (tBits.Flag()) { // overscan_info_present_flag
        tBits.U(1);
    }
    if (tBits.Flag()) { // video_signal_type_present_flag
        tBits.U(4);
        if (tBits.Flag()) {
            tBits.U(24);
        }
    }
    if (tBits.Flag()) { // chroma_loc_info_present_flag
        tBits.Ue();
        tBits.Ue();
    }
    if (tBits.Flag()) { // timing_info_present_flag
        tBits.U(32);
        tBits.U(32);
        tBits.U(1);
    }
    const bool bNalHrd = tBits.Flag();
    if (bNalHrd) {
        SkipHrdParameters(tBits);
    }
    const bool bVclHrd = tBits.Flag();
    if (bVclHrd) {
        SkipHrdParameters(tBits);
    }
    if (bNalHrd || bVclHrd) {
        tBits.U(1); // low_delay_hrd_flag
    }
    tBits.U(1); // pic_struct_present_flag
    if (!tBits.Flag()) { // bitstream_restriction_flag
        return;
    }
    tBits.U(1);
    for (int i = 0; i < 4; ++i) {
        tBits.Ue();
    }
    const uint32_t dwReorder = tBits.Ue();
    tBits.Ue(); // max_dec_frame_buffering
    // Checked once after all the reads: if any of them failed, the depth may be made up of missing
    // bits and is not kept.
    if (!tBits.Failed()) {
        ptSps->bReorderKnown = true;
        // More could never wait in the picture buffers.
        ptSps->dwMaxNumReorderFrames = dwReorder > 16 ? 16 : dwReorder;
    }
}

}  // namespace

// pvHandle serves only the log line. ptSps may be left partly filled on an error, so callers pass
// a temporary.
int H264ParseSps(CH264Bits &tBits, uint32_t dwMaxWidth, uint32_t dwMaxHeight, TH264Sps *ptSps, uint32_t *pdwId,
                 const void *pvHandle)
{
    memset(ptSps, 0, sizeof(*ptSps));
    ptSps->byProfileIdc = static_cast<uint8_t>(tBits.U(8));
    tBits.U(8); // constraint_set flags, reserved bits
    ptSps->byLevelIdc = static_cast<uint8_t>(tBits.U(8));
    if (tBits.Failed()) {
        return H264_BITSTREAM_ERROR;
    }
    // Baseline, Main and High; only High (100) carries the chroma, bit-depth and scaling fields
    // read below.
    if (ptSps->byProfileIdc != 66 && ptSps->byProfileIdc != 77 && ptSps->byProfileIdc != 100) {
        return H264_ERR_SPS_PROFILE;
    }
    const uint32_t dwId = tBits.Ue();
    if (dwId >= H264_MAX_SPS) {
        return H264_ERR_SPS_ID;
    }
    if (ptSps->byProfileIdc == 100) {
        // Only 4:2:0 chroma is taken, and the two depths below must be 0, which means 8 bits per
        // sample.
        if (tBits.Ue() != 1) {
            return tBits.Failed() ? H264_BITSTREAM_ERROR : H264_ERR_SPS_CHROMA_FORMAT;
        }
        if (tBits.Ue() != 0) {
            return H264_ERR_SPS_BIT_DEPTH_LUMA;
        }
        if (tBits.Ue() != 0) {
            return H264_ERR_SPS_BIT_DEPTH_CHROMA;
        }
        tBits.U(1); // qpprime_y_zero_transform_bypass_flag
        ptSps->tScaling.bPresent = tBits.Flag();
        if (ptSps->tScaling.bPresent) {
            ReadPsScalingLists(tBits, 8, &ptSps->tScaling);
        }
    }
    ptSps->dwLog2MaxFrameNumMinus4 = tBits.Ue();
    // Keeps 1 << (value + 4) between 16 and 65536 wherever the maximum frame number is computed.
    if (ptSps->dwLog2MaxFrameNumMinus4 > 12) {
        return H264_ERR_SPS_MAX_FRAME_NUM;
    }
    ptSps->dwPocType = tBits.Ue();
    if (ptSps->dwPocType > 2) {
        return H264_ERR_SPS_POC_TYPE;
    }
    if (ptSps->dwPocType == 0) {
        ptSps->dwLog2MaxPocLsbMinus4 = tBits.Ue();
        if (ptSps->dwLog2MaxPocLsbMinus4 > 12) {
            return H264_ERR_SPS_MAX_POC_LSB;
        }
    } else if (ptSps->dwPocType == 1) {
        ptSps->bDeltaPicOrderAlwaysZero = tBits.Flag();
        ptSps->nOffsetForNonRefPic = tBits.Se();
        ptSps->nOffsetForTopToBottomField = tBits.Se();
        ptSps->dwNumRefFramesInPocCycle = tBits.Ue();
        if (ptSps->dwNumRefFramesInPocCycle > H264_MAX_POC_CYCLE) {
            return H264_ERR_SPS_POC_CYCLE;
        }
        for (uint32_t i = 0; i < ptSps->dwNumRefFramesInPocCycle; ++i) {
            ptSps->anOffsetForRefFrame[i] = tBits.Se();
        }
    }
    ptSps->dwMaxNumRefFrames = tBits.Ue();
    if (ptSps->dwMaxNumRefFrames > 24) {
        return H264_ERR_SPS_MAX_REF_FRAMES;
    }
    tBits.U(1); // gaps_in_frame_num_value_allowed_flag
    const uint32_t dwWidthMbs = tBits.Ue() + 1;
    const uint32_t dwMapUnits = tBits.Ue() + 1;
    ptSps->bFrameMbsOnly = tBits.Flag();
    if (tBits.Failed()) {
        return H264_BITSTREAM_ERROR;
    }
    // Both are at most 2^32 - 1 here; compare in 64 bits.
    const uint64_t qwWidth = static_cast<uint64_t>(dwWidthMbs) * 16;
    const uint64_t qwHeight = static_cast<uint64_t>(dwMapUnits) * 16 * (ptSps->bFrameMbsOnly ? 1 : 2);
    // The limits are rounded up to whole macroblocks: for 1080 lines the bound is 1088, which 68
    // map units reach in a frame-only stream and 34 in one that allows fields.
    if (qwWidth > ((dwMaxWidth + 15) & ~15u) || qwHeight > ((dwMaxHeight + 15) & ~15u)) {
        return H264_ERR_SPS_SIZE;
    }
    ptSps->dwWidthInMbs = dwWidthMbs;
    ptSps->dwMapUnitHeightInMbs = dwMapUnits;
    ptSps->dwWidth = static_cast<uint32_t>(qwWidth);
    ptSps->dwHeight = static_cast<uint32_t>(qwHeight);
    if (!ptSps->bFrameMbsOnly) {
        ptSps->bMbAdaptiveFrameField = tBits.Flag();
    }
    ptSps->bDirect8x8Inference = tBits.Flag();
    // The standard demands the flag whenever fields are allowed, so this is a bitstream error even
    // though the reader has not failed.
    if (!ptSps->bDirect8x8Inference && !ptSps->bFrameMbsOnly) {
        UlxPrintf(TRUE, FALSE, "err BitStream handle:%p\n", pvHandle);
        return H264_BITSTREAM_ERROR;
    }
    const uint32_t dwMapHeight = dwMapUnits * 16;
    if (tBits.Flag()) { // frame_cropping_flag
        for (int i = 0; i < 4; ++i) {
            const uint32_t dwOffset = tBits.Ue();
            // Beyond any picture: keeps the doubling and the sums in range.
            ptSps->adwCrop[i] = dwOffset > 0xFFFF ? 0x20000 : dwOffset * 2;
        }
        // Equality is refused as well, so at least one column remains and the subtraction below
        // cannot wrap; the rows are treated alike.
        if (ptSps->adwCrop[0] + ptSps->adwCrop[1] >= ptSps->dwWidth) {
            return H264_ERR_SPS_CROP_WIDTH;
        }
        if (ptSps->adwCrop[2] + ptSps->adwCrop[3] >= dwMapHeight) {
            return H264_ERR_SPS_CROP_HEIGHT;
        }
    }
    ptSps->dwOutWidth = ptSps->dwWidth - ptSps->adwCrop[0] - ptSps->adwCrop[1];
    // With fields allowed, map height and crop count rows of one field, hence the doubling: 34
    // units give 544, a bottom offset of 2 takes off 4, and 540 * 2 = 1080.
    ptSps->dwOutHeight = (dwMapHeight - ptSps->adwCrop[2] - ptSps->adwCrop[3]) * (ptSps->bFrameMbsOnly ? 1 : 2);
    const bool bVui = tBits.Flag();
    // Checked before the VUI is read, so a set that breaks off inside its VUI is still accepted.
    if (tBits.Failed()) {
        return H264_BITSTREAM_ERROR;
    }
    if (bVui) {
        ReadReorderDepth(tBits, ptSps);
    }
    ptSps->bValid = true;
    *pdwId = dwId;
    return H264_OK;
}

int H264ParsePps(CH264Bits &tBits, TH264Pps *ptPps, uint32_t *pdwId)
{
    memset(ptPps, 0, sizeof(*ptPps));
    const uint32_t dwId = tBits.Ue();
    if (dwId >= H264_MAX_PPS) {
        return H264_ERR_PPS_ID;
    }
    // Only the range is checked; the sequence set with this id need not have arrived yet.
    ptPps->dwSpsId = tBits.Ue();
    if (ptPps->dwSpsId >= H264_MAX_SPS) {
        return H264_ERR_PPS_SPS_ID;
    }
    ptPps->bEntropyCodingMode = tBits.Flag();
    ptPps->bBottomFieldPicOrderInFramePresent = tBits.Flag();
    if (tBits.Ue() != 0) {
        return tBits.Failed() ? H264_BITSTREAM_ERROR : H264_ERR_PPS_SLICE_GROUPS;
    }
    ptPps->dwNumRefIdxL0DefaultActiveMinus1 = tBits.Ue();
    if (ptPps->dwNumRefIdxL0DefaultActiveMinus1 > 31) {
        return H264_ERR_PPS_L0_DEFAULT;
    }
    ptPps->dwNumRefIdxL1DefaultActiveMinus1 = tBits.Ue();
    if (ptPps->dwNumRefIdxL1DefaultActiveMinus1 > 31) {
        return H264_ERR_PPS_L1_DEFAULT;
    }
    ptPps->bWeightedPred = tBits.Flag();
    ptPps->dwWeightedBipredIdc = tBits.U(2);
    if (ptPps->dwWeightedBipredIdc > 2) {
        return H264_ERR_PPS_BIPRED_IDC;
    }
    const int32_t nQpMinus26 = tBits.Se();
    // Limits the stored initial QP to 0 to 51.
    if (nQpMinus26 < -26 || nQpMinus26 > 25) {
        return H264_ERR_PPS_INIT_QP;
    }
    ptPps->nPicInitQp = 26 + nQpMinus26;
    ptPps->nPicInitQsMinus26 = tBits.Se();
    ptPps->nChromaQpIndexOffset = tBits.Se();
    if (ptPps->nChromaQpIndexOffset < -12 || ptPps->nChromaQpIndexOffset > 12) {
        return H264_ERR_PPS_CHROMA_QP_OFFSET;
    }
    ptPps->bDeblockingFilterControlPresent = tBits.Flag();
    ptPps->bConstrainedIntraPred = tBits.Flag();
    ptPps->bRedundantPicCntPresent = tBits.Flag();
    if (tBits.Failed()) {
        return H264_BITSTREAM_ERROR;
    }
    // The fields from here on are optional, and a set may end before them; MoreData tells the two
    // cases apart.
    if (tBits.MoreData()) {
        ptPps->bTransform8x8Mode = tBits.Flag();
        ptPps->tScaling.bPresent = tBits.Flag();
        if (ptPps->tScaling.bPresent) {
            // The two 8x8 lists are sent only when the 8x8 transform is on; reading eight
            // regardless would take the following bits for lists.
            ReadPsScalingLists(tBits, ptPps->bTransform8x8Mode ? 8 : 6, &ptPps->tScaling);
        }
        ptPps->nSecondChromaQpIndexOffset = tBits.Se();
        if (tBits.Failed()) {
            return H264_BITSTREAM_ERROR;
        }
        if (ptPps->nSecondChromaQpIndexOffset < -12 || ptPps->nSecondChromaQpIndexOffset > 12) {
            return H264_ERR_PPS_SECOND_CHROMA_QP_OFFSET;
        }
    } else {
        // Without its own value, the second chroma plane uses the offset of the first, which has
        // already been checked.
        ptPps->nSecondChromaQpIndexOffset = ptPps->nChromaQpIndexOffset;
    }
    ptPps->bValid = true;
    *pdwId = dwId;
    return H264_OK;
}
