/* Filling the accelerator's records from the parameter sets, the slice
 * headers and the picture buffers, and laying out the bitstream buffer. */
#ifndef RENDIX_VIDEO_CODEC_H264DXVAFILL_H
#define RENDIX_VIDEO_CODEC_H264DXVAFILL_H

#include <stdint.h>

#include "video/codec/h264dpb.h"
#include "video/codec/h264dxvarec.h"

/* Where a slice's NAL unit (no start code) lies in the slice-data buffer. */
typedef struct TH264SliceNal {
    uint32_t dwOffset;
    uint32_t dwLength;
} TH264SliceNal;

/* The picture parameters at the picture's first slice. */
void H264FillPicParams(const TH264Sps &tSps, const TH264Pps &tPps, const TH264SliceHeader &tSlice,
                       const CH264Dpb &tDpb, int nCurBuf, const TH264Poc &tPoc, uint32_t dwFeedbackNo,
                       DXVA_PicParams_H264 *ptPic);

/* The matrices: flat without lists, else the lists of the sets with the
 * standard's fall-back rules (the sequence's, then the picture's). */
void H264FillQmatrix(const TH264Sps &tSps, const TH264Pps &tPps, DXVA_Qmatrix_H264 *ptQm);

/* A slice's entry; the bitstream fields are filled by H264BuildBitstream. */
void H264FillSliceEntry(const TH264SliceHeader &tSlice, const TH264RefList atList[2], const CH264Dpb &tDpb,
                        const DXVA_PicParams_H264 &tPic, uint16_t wSliceId, DXVA_Slice_H264_Long *ptEntry);

/* The bitstream buffer: each slice behind 00 00 01, zeros up to a multiple
 * of 128 bytes (counted into the last slice); fills each entry's location,
 * byte count and macroblock count. 0, or -1 when a slice does not fit. */
int H264BuildBitstream(const uint8_t *pbySliceData, const TH264SliceNal *atNal, DXVA_Slice_H264_Long *atEntry,
                       uint32_t dwCount, uint32_t dwPicMbs, uint8_t *pbyBuf, uint32_t dwCap, uint32_t *pdwUsed);

#endif
