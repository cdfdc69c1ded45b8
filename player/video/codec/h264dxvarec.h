/* The records an H.264 accelerator reads for each picture: the picture
 * parameters, the inverse-quantisation matrices and one slice control entry
 * per slice. Packed, byte for byte as the accelerator takes them; they hold
 * no pointer, so their sizes are the same on every ABI. */
#ifndef RENDIX_VIDEO_CODEC_H264DXVAREC_H
#define RENDIX_VIDEO_CODEC_H264DXVAREC_H

#include <stdint.h>

/* Buffer types of the accelerator's per-picture buffers. */
#define DXVA_BUF_PICTURE_PARAMS 0
#define DXVA_BUF_INVERSE_QUANT 4
#define DXVA_BUF_SLICE_CONTROL 5
#define DXVA_BUF_BITSTREAM 6

/* A picture entry: a 7-bit index and one flag (bottom field in the current
 * picture and the slice lists, long-term in the reference frame list). */
#define DXVA_PIC_INDEX_MASK 0x7F
#define DXVA_PIC_FLAG 0x80
#define DXVA_PIC_UNUSED 0xFF

/* wBitFields of the picture parameters. */
#define DXVA_PP_FIELD_PIC (1u << 0)
#define DXVA_PP_MBAFF (1u << 1)
#define DXVA_PP_RESIDUAL_COLOUR_TRANSFORM (1u << 2)
#define DXVA_PP_SP_FOR_SWITCH (1u << 3)
#define DXVA_PP_CHROMA_FORMAT_SHIFT 4 /* two bits */
#define DXVA_PP_REF_PIC (1u << 6)
#define DXVA_PP_CONSTRAINED_INTRA (1u << 7)
#define DXVA_PP_WEIGHTED_PRED (1u << 8)
#define DXVA_PP_WEIGHTED_BIPRED_SHIFT 9 /* two bits */
#define DXVA_PP_MBS_CONSECUTIVE (1u << 11)
#define DXVA_PP_FRAME_MBS_ONLY (1u << 12)
#define DXVA_PP_TRANSFORM_8X8 (1u << 13)
#define DXVA_PP_MIN_LUMA_BIPRED_8X8 (1u << 14)
#define DXVA_PP_INTRA_PIC (1u << 15)

#pragma pack(push, 1)

typedef struct DXVA_PicParams_H264 {
    uint16_t wFrameWidthInMbsMinus1;
    uint16_t wFrameHeightInMbsMinus1;
    uint8_t CurrPic;
    uint8_t num_ref_frames;
    uint16_t wBitFields;
    uint8_t bit_depth_luma_minus8;
    uint8_t bit_depth_chroma_minus8;
    uint16_t Reserved16Bits;
    uint32_t StatusReportFeedbackNumber;
    uint8_t RefFrameList[16];
    int32_t CurrFieldOrderCnt[2];
    int32_t FieldOrderCntList[16][2];
    int8_t pic_init_qs_minus26;
    int8_t chroma_qp_index_offset;
    int8_t second_chroma_qp_index_offset;
    uint8_t ContinuationFlag;
    int8_t pic_init_qp_minus26;
    uint8_t num_ref_idx_l0_active_minus1;
    uint8_t num_ref_idx_l1_active_minus1;
    uint8_t Reserved8BitsA;
    uint16_t FrameNumList[16];
    uint32_t UsedForReferenceFlags;
    uint16_t NonExistingFrameFlags;
    uint16_t frame_num;
    uint8_t log2_max_frame_num_minus4;
    uint8_t pic_order_cnt_type;
    uint8_t log2_max_pic_order_cnt_lsb_minus4;
    uint8_t delta_pic_order_always_zero_flag;
    uint8_t direct_8x8_inference_flag;
    uint8_t entropy_coding_mode_flag;
    uint8_t pic_order_present_flag;
    uint8_t num_slice_groups_minus1;
    uint8_t slice_group_map_type;
    uint8_t deblocking_filter_control_present_flag;
    uint8_t redundant_pic_cnt_present_flag;
    uint8_t Reserved8BitsB;
    uint16_t slice_group_change_rate_minus1;
    uint8_t SliceGroupMap[810];
} DXVA_PicParams_H264;

/* Scaling lists in zig-zag scan order: 4x4 intra Y, Cb, Cr, inter Y, Cb,
 * Cr; 8x8 intra Y, inter Y. */
typedef struct DXVA_Qmatrix_H264 {
    uint8_t bScalingLists4x4[6][16];
    uint8_t bScalingLists8x8[2][64];
} DXVA_Qmatrix_H264;

typedef struct DXVA_Slice_H264_Short {
    uint32_t BSNALunitDataLocation;
    uint32_t SliceBytesInBuffer;
    uint16_t wBadSliceChopping;
} DXVA_Slice_H264_Short;

/* The short entry's fields first, so the short form is its first 10 bytes. */
typedef struct DXVA_Slice_H264_Long {
    uint32_t BSNALunitDataLocation;
    uint32_t SliceBytesInBuffer;
    uint16_t wBadSliceChopping;
    uint16_t first_mb_in_slice;
    uint16_t NumMbsForSlice;
    uint16_t BitOffsetToSliceData;
    uint8_t slice_type;
    uint8_t luma_log2_weight_denom;
    uint8_t chroma_log2_weight_denom;
    uint8_t num_ref_idx_l0_active_minus1;
    uint8_t num_ref_idx_l1_active_minus1;
    int8_t slice_alpha_c0_offset_div2;
    int8_t slice_beta_offset_div2;
    uint8_t Reserved8Bits;
    /* Index into the picture's RefFrameList, the flag marking a bottom field. */
    uint8_t RefPicList[2][32];
    /* Per list and entry, for Y, Cb and Cr: weight, offset. */
    int16_t Weights[2][32][3][2];
    int8_t slice_qs_delta;
    int8_t slice_qp_delta;
    uint8_t redundant_pic_cnt;
    uint8_t direct_spatial_mv_pred_flag;
    uint8_t cabac_init_idc;
    uint8_t disable_deblocking_filter_idc;
    uint16_t slice_id;
} DXVA_Slice_H264_Long;

#pragma pack(pop)

static_assert(sizeof(DXVA_PicParams_H264) == 1040, "picture parameters are 1040 bytes");
static_assert(sizeof(DXVA_Qmatrix_H264) == 224, "matrices are 224 bytes");
static_assert(sizeof(DXVA_Slice_H264_Short) == 10, "short slice entries are 10 bytes");
static_assert(sizeof(DXVA_Slice_H264_Long) == 864, "long slice entries are 864 bytes");

#endif
