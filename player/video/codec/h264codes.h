/* Results of the H.264 slice parser and the accelerated decoder built on it;
 * the 0xA40000xx codes are negative as int. */
#ifndef RENDIX_VIDEO_CODEC_H264CODES_H
#define RENDIX_VIDEO_CODEC_H264CODES_H

/* Success is 0, but not every other value is an error: H264_NO_PICTURE is positive and the errors
   are negative. Testing for less than 0 separates them, testing for non-zero does not. */
#define H264_OK 0
#define H264_NO_PICTURE 1
/* A read past the end of a unit, or a refused parameter set. */
#define H264_BITSTREAM_ERROR (-2)

/* The unsigned literal does not fit a 32-bit int, so the cast wraps it: 0xA4000004 becomes
   -1543503868. Compare results with these macros and not with the bare literal, and convert to
   uint32_t before printing to see the hex form written here. The cast also makes the macros usable
   from C++ only. */
#define H264_ERR_NULL_DECODER static_cast<int>(0xA4000004u)
#define H264_ERR_NULL_INPUT static_cast<int>(0xA4000005u)
#define H264_ERR_NULL_DATA static_cast<int>(0xA4000006u)
#define H264_ERR_NULL_OUTPUT static_cast<int>(0xA4000007u)
#define H264_ERR_WORK_MEMORY static_cast<int>(0xA400000Du)
#define H264_ERR_SLICE_BUFFER static_cast<int>(0xA400001Cu)

/* Access-unit framing. */
#define H264_ERR_LP_FIRST_TOO_LARGE static_cast<int>(0xA4000021u)
#define H264_ERR_LP_FIRST_ENDS static_cast<int>(0xA4000022u)
#define H264_ERR_NAL_TYPE static_cast<int>(0xA4000023u)
#define H264_ERR_NO_START_CODE static_cast<int>(0xA4000024u)
#define H264_ERR_LP_BUFFER static_cast<int>(0xA400004Du)
#define H264_ERR_AU_TOO_LARGE static_cast<int>(0xA4000059u)
#define H264_ERR_EMPTY_INPUT static_cast<int>(0xA400005Cu)
/* The groups follow the parsing stage, not the number, so this code lies far from its neighbours.
   Check a new value against the whole list, not just its own group. */
#define H264_ERR_NAL_HEADER static_cast<int>(0xA4000071u)

/* Sequence parameter set. */
#define H264_ERR_SPS_ID static_cast<int>(0xA4000026u)
#define H264_ERR_SPS_CHROMA_FORMAT static_cast<int>(0xA4000027u)
#define H264_ERR_SPS_BIT_DEPTH_LUMA static_cast<int>(0xA4000028u)
#define H264_ERR_SPS_BIT_DEPTH_CHROMA static_cast<int>(0xA4000029u)
#define H264_ERR_SPS_MAX_FRAME_NUM static_cast<int>(0xA400002Au)
#define H264_ERR_SPS_POC_TYPE static_cast<int>(0xA400002Bu)
#define H264_ERR_SPS_MAX_POC_LSB static_cast<int>(0xA400002Cu)
#define H264_ERR_SPS_POC_CYCLE static_cast<int>(0xA400002Du)
#define H264_ERR_SPS_MAX_REF_FRAMES static_cast<int>(0xA400002Eu)
#define H264_ERR_SPS_SIZE static_cast<int>(0xA400002Fu)
/* From here the values leave the run 0x26 to 0x2F, so a range test cannot pick out the sequence
   parameter set errors. */
#define H264_ERR_SPS_PROFILE static_cast<int>(0xA4000047u)
#define H264_ERR_SPS_CROP_WIDTH static_cast<int>(0xA400005Au)
#define H264_ERR_SPS_CROP_HEIGHT static_cast<int>(0xA400005Bu)

/* Picture parameter set. */
#define H264_ERR_PPS_SPS_ID static_cast<int>(0xA4000030u)
#define H264_ERR_PPS_ID static_cast<int>(0xA4000031u)
#define H264_ERR_PPS_SLICE_GROUPS static_cast<int>(0xA4000032u)
#define H264_ERR_PPS_L0_DEFAULT static_cast<int>(0xA4000033u)
#define H264_ERR_PPS_L1_DEFAULT static_cast<int>(0xA4000034u)
/* The value 0x35 is not defined in this list; the numbers step from 0x34 to 0x36. */
#define H264_ERR_PPS_BIPRED_IDC static_cast<int>(0xA4000036u)
#define H264_ERR_PPS_INIT_QP static_cast<int>(0xA4000037u)
#define H264_ERR_PPS_CHROMA_QP_OFFSET static_cast<int>(0xA4000038u)
#define H264_ERR_PPS_SECOND_CHROMA_QP_OFFSET static_cast<int>(0xA4000039u)

/* Slice header. */
#define H264_ERR_SLICE_TYPE static_cast<int>(0xA4000025u)
/* Values in this group run from 0x3A to 0x4B with gaps, and 0x45, 0x46 and 0x47 within that span
   belong to other groups. */
#define H264_ERR_SLICE_PPS_ID static_cast<int>(0xA400003Au)
#define H264_ERR_SLICE_PPS_INVALID static_cast<int>(0xA400003Bu)
#define H264_ERR_SLICE_SPS_INVALID static_cast<int>(0xA400003Cu)
#define H264_ERR_SLICE_L0_ACTIVE static_cast<int>(0xA400003Du)
#define H264_ERR_SLICE_L1_ACTIVE static_cast<int>(0xA400003Eu)
#define H264_ERR_SLICE_L0_MODIFICATION static_cast<int>(0xA4000040u)
#define H264_ERR_SLICE_L1_MODIFICATION static_cast<int>(0xA4000041u)
#define H264_ERR_SLICE_IDR_LONG_TERM static_cast<int>(0xA4000042u)
#define H264_ERR_SLICE_FILTER_OFFSET static_cast<int>(0xA4000044u)
#define H264_ERR_SLICE_QP static_cast<int>(0xA400004Au)
#define H264_ERR_SLICE_FILTER_IDC static_cast<int>(0xA400004Bu)

/* Picture set-up. */
#define H264_ERR_NO_PICTURE_BUFFER static_cast<int>(0xA4000045u)
/* More slices in one picture than the slice control buffer holds. */
#define H264_ERR_TOO_MANY_SLICES static_cast<int>(0xA4000046u)

#endif
