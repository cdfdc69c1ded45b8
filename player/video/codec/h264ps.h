/* Sequence and picture parameter sets: what the slice parser keeps of them,
 * and their parsing with the limits this decoder takes. */
#ifndef RENDIX_VIDEO_CODEC_H264PS_H
#define RENDIX_VIDEO_CODEC_H264PS_H

#include <stdint.h>

class CH264Bits;

#define H264_MAX_SPS 32
#define H264_MAX_PPS 256
#define H264_MAX_POC_CYCLE 256

/* Scaling lists as sent (zig-zag scan order): six 4x4 lists (intra Y, Cb,
 * Cr, inter Y, Cb, Cr), then the 8x8 intra Y and inter Y lists. */
typedef struct TH264ScalingLists {
    bool bPresent;
    uint8_t abyListPresent[8];
    uint8_t abyUseDefault[8];
    uint8_t aaby4x4[6][16];
    uint8_t aaby8x8[2][64];
} TH264ScalingLists;

typedef struct TH264Sps {
    bool bValid;
    uint8_t byProfileIdc;
    uint8_t byLevelIdc;
    TH264ScalingLists tScaling;
    uint32_t dwLog2MaxFrameNumMinus4;
    uint32_t dwPocType;
    uint32_t dwLog2MaxPocLsbMinus4;
    bool bDeltaPicOrderAlwaysZero;
    int32_t nOffsetForNonRefPic;
    int32_t nOffsetForTopToBottomField;
    uint32_t dwNumRefFramesInPocCycle;
    int32_t anOffsetForRefFrame[H264_MAX_POC_CYCLE];
    uint32_t dwMaxNumRefFrames;
    uint32_t dwWidthInMbs;
    uint32_t dwMapUnitHeightInMbs;
    /* In pixels; the height is the frame's (both fields). */
    uint32_t dwWidth;
    uint32_t dwHeight;
    bool bFrameMbsOnly;
    bool bMbAdaptiveFrameField;
    bool bDirect8x8Inference;
    /* Left, right, top, bottom, doubled into pixels (lines of a field
     * when not frame_mbs_only). */
    uint32_t adwCrop[4];
    uint32_t dwOutWidth;
    uint32_t dwOutHeight;
    /* From the VUI: how many pictures may wait for reordering. */
    bool bReorderKnown;
    uint32_t dwMaxNumReorderFrames;
} TH264Sps;

typedef struct TH264Pps {
    bool bValid;
    uint32_t dwSpsId;
    bool bEntropyCodingMode;
    bool bBottomFieldPicOrderInFramePresent;
    uint32_t dwNumRefIdxL0DefaultActiveMinus1;
    uint32_t dwNumRefIdxL1DefaultActiveMinus1;
    bool bWeightedPred;
    uint32_t dwWeightedBipredIdc;
    int32_t nPicInitQp;
    int32_t nPicInitQsMinus26;
    int32_t nChromaQpIndexOffset;
    int32_t nSecondChromaQpIndexOffset;
    bool bDeblockingFilterControlPresent;
    bool bConstrainedIntraPred;
    bool bRedundantPicCntPresent;
    bool bTransform8x8Mode;
    TH264ScalingLists tScaling;
} TH264Pps;

/* The reader stands after the NAL header byte. Each gives 0 with the set in
 * *ptSps / *ptPps and its id, an error code, or H264_BITSTREAM_ERROR when the
 * unit ends early or the set is refused. The size limit is the decoder's
 * opened size rounded up to 16. */
int H264ParseSps(CH264Bits &tBits, uint32_t dwMaxWidth, uint32_t dwMaxHeight, TH264Sps *ptSps, uint32_t *pdwId,
                 const void *pvHandle);
int H264ParsePps(CH264Bits &tBits, TH264Pps *ptPps, uint32_t *pdwId);

#endif
