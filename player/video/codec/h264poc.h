/* Picture order counts of the three kinds, and what the next picture needs
 * of the one just decoded. Counts that leave 32 bits (only a broken stream's)
 * wrap round instead of overflowing. */
#ifndef RENDIX_VIDEO_CODEC_H264POC_H
#define RENDIX_VIDEO_CODEC_H264POC_H

#include <stdint.h>

#include "video/codec/h264ps.h"
#include "video/codec/h264slice.h"

typedef struct TH264PocState {
    /* Kind 0: of the previous reference picture. */
    int32_t nPrevPocMsb;
    int32_t nPrevPocLsb;
    /* Kinds 1 and 2: of the previous picture. */
    uint32_t dwPrevFrameNum;
    uint32_t dwPrevFrameNumOffset;
} TH264PocState;

typedef struct TH264Poc {
    int32_t nTop;
    int32_t nBottom;
    int32_t nPocMsb;
    uint32_t dwFrameNumOffset;
} TH264Poc;

/* The counts of the picture whose first slice is tSlice. */
void H264DerivePoc(const TH264Sps &tSps, const TH264SliceHeader &tSlice, const TH264PocState &tState, TH264Poc *ptPoc);

/* After the picture: with memory_management_control_operation 5 its counts
 * are moved so that the smaller is 0; the state then describes it. */
void H264PocAfterPicture(const TH264Sps &tSps, const TH264SliceHeader &tSlice, TH264Poc *ptPoc,
                         TH264PocState *ptState);

/* The order count of a picture: the smaller of its fields' that are present. */
int32_t H264PicOrderCnt(const TH264Poc &tPoc, uint8_t byStructure);

#endif
