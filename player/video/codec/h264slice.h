/* A slice header as the slice parser keeps it, and its parsing. */
#ifndef RENDIX_VIDEO_CODEC_H264SLICE_H
#define RENDIX_VIDEO_CODEC_H264SLICE_H

#include <stdint.h>

#include "video/codec/h264ps.h"

class CH264Bits;

#define H264_SLICE_P 0
#define H264_SLICE_B 1
#define H264_SLICE_I 2
#define H264_SLICE_SP 3
#define H264_SLICE_SI 4

/* Picture structure: which fields a picture (or a picture buffer) holds. */
#define H264_TOP_FIELD 1
#define H264_BOTTOM_FIELD 2
#define H264_FRAME 3

#define H264_MAX_MODIFICATIONS 48
#define H264_MAX_REF_IDX 32
#define H264_MAX_MMCO 16

typedef struct TH264Modification {
    uint32_t dwIdc; /* 0 subtract, 1 add, 2 long-term */
    uint32_t dwValue; /* abs_diff_pic_num_minus1 or long_term_pic_num */
} TH264Modification;

typedef struct TH264Mmco {
    uint32_t dwOp;
    uint32_t dwDifferenceOfPicNumsMinus1;
    uint32_t dwLongTermPicNum;
    uint32_t dwLongTermFrameIdx;
    uint32_t dwMaxLongTermFrameIdxPlus1;
} TH264Mmco;

/* Per list and entry: luma weight and offset, then Cb and Cr weight and offset. */
typedef struct TH264Weights {
    int32_t anLuma[2];
    int32_t aanChroma[2][2];
    bool bLuma;
    bool bChroma;
} TH264Weights;

typedef struct TH264SliceHeader {
    uint8_t byNalType;
    uint8_t byNalRefIdc;
    bool bIdr;
    uint32_t dwFirstMb;
    uint32_t dwSliceType; /* 0..4 */
    bool bSliceTypeFixed; /* sent as 5..9 */
    uint32_t dwPpsId;
    uint32_t dwSpsId;
    uint32_t dwFrameNum;
    bool bFieldPic;
    bool bBottomField;
    uint8_t byStructure;
    bool bMbaff;
    uint32_t dwIdrPicId;
    uint32_t dwPocLsb;
    int32_t nDeltaPocBottom;
    int32_t anDeltaPoc[2];
    uint32_t dwRedundantPicCnt;
    bool bDirectSpatialMvPred;
    bool bNumRefIdxOverride;
    /* Active counts (num_ref_idx_lX_active_minus1 + 1; 0 for a list the slice has not). */
    uint32_t adwNumRefIdxActive[2];
    bool abModification[2];
    uint32_t adwModCount[2];
    TH264Modification aatMod[2][H264_MAX_MODIFICATIONS];
    bool bPredWeightTable;
    uint32_t dwLumaLog2WeightDenom;
    uint32_t dwChromaLog2WeightDenom;
    TH264Weights aatWeights[2][H264_MAX_REF_IDX];
    bool bNoOutputOfPriorPics;
    bool bLongTermReference;
    bool bAdaptiveMarking;
    uint32_t dwMmcoCount;
    TH264Mmco atMmco[H264_MAX_MMCO];
    bool bMmco5;
    uint32_t dwCabacInitIdc;
    int32_t nSliceQpDelta;
    int32_t nSliceQp;
    bool bSpForSwitch;
    int32_t nSliceQsDelta;
    uint32_t dwDisableDeblockingFilterIdc;
    int32_t nSliceAlphaC0OffsetDiv2;
    int32_t nSliceBetaOffsetDiv2;
    /* Where the slice data begins: the reader's bit position at the end
     * of the header, counted from the NAL header byte. */
    uint32_t dwHeaderBits;
} TH264SliceHeader;

/* The reader stands after the NAL header byte (byHeader). 0, an error code,
 * or H264_BITSTREAM_ERROR when the unit ends early or a value is beyond
 * what any picture can use. */
int H264ParseSliceHeader(CH264Bits &tBits, uint8_t byHeader, const TH264Sps *atSps, const TH264Pps *atPps,
                         TH264SliceHeader *ptSlice);

/* Whether the slice is the first of a picture other than the one of ptPrev
 * (the rules of a new primary coded picture). */
bool H264StartsNewPicture(const TH264SliceHeader &tPrev, const TH264SliceHeader &tNext, const TH264Sps &tSps);

#endif
