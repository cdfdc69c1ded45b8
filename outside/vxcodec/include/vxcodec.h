/* The video codec library's records and entry points, shared by the library
 * and the engine that loads it by name. Fields keep their order; on x86_64
 * pointers take eight bytes and the records their natural layout. */
#ifndef OUTSIDE_VXCODEC_H
#define OUTSIDE_VXCODEC_H

#include <stdint.h>

/* Decoder types (u32DecType) */
#define VX_DEC_MPEG2_B 0
#define VX_DEC_H261 1
#define VX_DEC_H263 2
#define VX_DEC_H264 3
#define VX_DEC_MPEG2 4
#define VX_DEC_MPEG4 5
#define VX_DEC_MJPEG 7
#define VX_DEC_H265 11
#define VX_DEC_SVAC 12

/* Results of VideoUnitDecoderProcess besides error codes */
#define VX_DEC_PICTURE 0
#define VX_DEC_NO_OUT 1
/* Decode mode flag: faster decoding (the loop filter is skipped) */
#define VX_DEC_MODE_FAST 0x10

/* Error codes: the first three are severe (the frame is dropped). */
#define VX_ERR_NO_MEMORY 0xA0400016u
#define VX_ERR_TOO_LARGE 0xA0400017u   /* a picture above the open maximum */
#define VX_ERR_BAD_ARGUMENT 0xA0400018u /* null handle or record */
#define VX_ERR_BITSTREAM 0xA0000001u
#define VX_ERR_UNSUPPORTED 0xA0000002u /* a type without a decoder */

/* Thread extension: type 105, multi-thread setting, thread count. */
typedef struct TVxDecThreadExt {
    uint32_t u32Type;
    int32_t l32MultiThread;
    int32_t l32ThreadNum;
} TVxDecThreadExt;

#define VX_DEC_OPEN_RESERVED ((5296 - 60) / 4)

typedef struct TVxDecOpenParam {
    uint32_t u32DecType;
    int32_t l32DecPacketMode;
    int32_t l32DecMaxWidth;
    int32_t l32DecMaxHeight;
    TVxDecThreadExt *ptThreadExt; /* null: one thread */
    int32_t al32Reserved1[2];
    int32_t l32OutYUVType; /* 420 */
    int32_t l32OutIsInterlace;
    int32_t l32OutWidth;
    int32_t l32OutHeight;
    int32_t l32OutYStride;
    int32_t l32OutUVStride;
    int32_t l32ImageQuality;
    int32_t al32Reserved2[VX_DEC_OPEN_RESERVED];
    int32_t *pl32Extra; /* {1, 0} */
} TVxDecOpenParam;

typedef struct tDecInput {
    const uint8_t *pu8Stream;
    uint32_t u32StreamLen;
    uint32_t u32Reserved;
    uint32_t vInResParam; /* the caller's counter, handed back with the picture it produced */
    uint8_t u8Drain;      /* 1: no new data, hand out what is held */
    uint8_t u8WantMV;
    uint8_t au8Reserved[2];
    int32_t l32DecMode;
} tDecInput;

typedef struct tDecOutput {
    uint8_t *pu8OutBuf; /* I420 at the open strides: Y, then U, then V */
    int32_t l32Width;
    int32_t l32Height;
    int32_t al32Reserved[3];
    uint32_t vOutResParam; /* vInResParam of the input the picture came from */
    uint8_t u8NoMore;      /* draining: nothing more to hand out */
    uint8_t au8Reserved[7];
    uint8_t *pu8MVector;
} tDecOutput;

/* Encoder types (u32EncType) */
#define VX_ENC_H264 3
#define VX_ENC_JPEG 7
#define VX_ENC_H265 11
/* Profile flags (l32Profile of H.264); JPEG keeps its quality (1..100) there */
#define VX_ENC_PROFILE_MAIN 0x8000
#define VX_ENC_PROFILE_HIGH 0x10000
/* Output frame kinds */
#define VX_ENC_FRAME_KEY 1
#define VX_ENC_FRAME_P 2
#define VX_ENC_FRAME_SKIP 3
/* Output bound when the caller gives no capacity (JPEG: width x height x 2) */
#define VX_ENC_OUT_DEFAULT 2097152u
#define VX_ERR_OUTPUT_FULL 0xA0000003u

/* The record the encoder's extension and control pointers lead to. */
typedef struct TVxEncExt {
    uint32_t u32Type;
    int32_t al32Value[11];
} TVxEncExt;

/* The encoder parameter record: the codec block, then the picture format block. */
typedef struct TVxEncParam {
    uint32_t u32EncType;
    int32_t l32Reserved0;
    int32_t l32Width;
    int32_t l32Height;
    int32_t l32FrameRate;
    int32_t l32MaxFrameRate;
    int32_t l32BitRate;    /* bits per second */
    int32_t l32MaxBitRate; /* bits per second */
    int32_t l32MaxQP;
    int32_t l32MinQP;
    int32_t l32KeyInterval; /* frames from one key frame to the next */
    int32_t l32Profile;     /* VX_ENC_PROFILE_*; JPEG: quality */
    int32_t l32FrameRate2;
    int32_t al32Reserved1[2];
    TVxEncExt *ptExt;
    int32_t al32Reserved2[2];
    /* picture format block: input, then output */
    int32_t l32InYUVType; /* 420 */
    int32_t l32InIsInterlace;
    int32_t l32InWidth;
    int32_t l32InHeight;
    int32_t l32InYStride;
    int32_t l32InUVStride;
    int32_t l32OutYUVType;
    int32_t l32OutIsInterlace;
    int32_t l32OutWidth;
    int32_t l32OutHeight;
    int32_t l32OutYStride;
    int32_t l32OutUVStride;
    int32_t l32Quality; /* JPEG */
    int32_t l32Reserved3;
} TVxEncParam;

typedef struct TVxEncInput {
    uint8_t *pu8YUV; /* I420 at the block's input strides */
    int32_t l32ForceKey;
    int32_t l32Reserved;
} TVxEncInput;

typedef struct TVxEncOutput {
    uint8_t *pu8Bitstream;
    uint32_t u32Len; /* in: capacity when not 0; out: bytes written */
    int32_t l32FrameType; /* VX_ENC_FRAME_* */
} TVxEncOutput;

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*PFVideoUnitEncoderOpen)(void **ppHandle, TVxEncParam *ptParam, void *pArg);
typedef int (*PFVideoUnitEncoderSetParam)(void *hHandle, TVxEncParam *ptParam);
typedef int (*PFVideoUnitEncoderProcess)(void *hHandle, TVxEncInput *ptIn, TVxEncOutput *ptOut);
typedef int (*PFVideoUnitEncoderClose)(void *hHandle);

typedef int (*PFVideoUnitDecoderOpen)(void **ppHandle, TVxDecOpenParam *ptParam, void *pArg);
typedef int (*PFVideoUnitDecoderProcess)(void *hHandle, tDecInput *ptIn, tDecOutput *ptOut);
typedef int (*PFVideoUnitDecoderAnalyzeErrorCode)(void *hHandle, int nError, int nTextCap, char *szText);
typedef int (*PFVideoUnitDecoderClose)(void *hHandle);

#ifdef __cplusplus
}
#endif

#endif
