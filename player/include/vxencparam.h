/* The video encoder's records: its parameters, the encoded frame it hands to
 * the encode callback, the digest record and the run-time information record.
 * Fields keep their order; records with pointers take the x86_64 layout. */
#ifndef RENDIX_VXENCPARAM_H
#define RENDIX_VXENCPARAM_H

#include <stdint.h>

#include "vxencframe.h"

/* Media types */
#define VX_ENC_TYPE_MJPEG 26
#define VX_ENC_TYPE_H264 106
#define VX_ENC_TYPE_H265 111

/* H.264 profiles */
#define VX_ENC_BASELINE 66
#define VX_ENC_MAIN 77
#define VX_ENC_HIGH 100

typedef struct TVEncParam {
    int32_t l32Fps;
    int32_t l32Cap; /* logged only */
    int32_t l32BitRate; /* kbit/s */
    int32_t l32Width;
    int32_t l32Height;
    int32_t l32Qp;
    int32_t l32Key; /* frames from one key frame to the next */
    int32_t l32Profile;
    int32_t l32Level;
    int32_t l32BFrames;
    int32_t l32Type;
    int32_t l32MD5; /* logged only */
} TVEncParam;

#ifdef __cplusplus
static_assert(sizeof(TVEncParam) == 48, "TVEncParam is 48 bytes");
#endif

/* Frame kinds */
#define VX_ENC_KIND_B 0
#define VX_ENC_KIND_KEY 3
#define VX_ENC_KIND_P 4

/* Codecs of an encoded frame */
#define VX_ENC_CODEC_H264 2
#define VX_ENC_CODEC_H265 3
#define VX_ENC_CODEC_MJPEG 7

typedef struct TVEncOutFrame {
    int32_t l32Port;
    int32_t l32FrameKind;
    int32_t l32Codec;
    uint16_t u16Width;
    uint16_t u16Height;
    uint8_t au8Zero[8];
    uint64_t u64NetStamp; /* the input's low 32 bits */
    uint64_t u64RawStamp;
    uint8_t *pbyData; /* the encoder's buffer, valid during the callback */
    uint32_t u32Capacity;
    uint32_t u32Size;
} TVEncOutFrame;

typedef struct TVEncMD5Info {
    char *pchDigest;
    uint32_t u32Len; /* 40 */
} TVEncMD5Info;

/* Run-time information kinds */
#define VX_ENC_RTI_ENCODE 5
#define VX_ENC_RTI_OSD 12

typedef struct TVEncRunTimeInfo {
    int32_t l32Kind;
    int32_t l32Reserved0;
    uint32_t u32FrameId;
    int32_t l32Reserved1;
    int32_t l32Result;
    int32_t al32Reserved[3];
} TVEncRunTimeInfo;

#ifdef __cplusplus
static_assert(sizeof(TVEncRunTimeInfo) == 32, "TVEncRunTimeInfo is 32 bytes");
#endif

typedef void (*PFVEncEncodeCB)(TVEncOutFrame *ptFrame, TVEncMD5Info *ptMD5, void *pUser);
typedef void (*PFVEncObserver)(int nPort, int nFrameRate, int nBitRate);
typedef void (*PFVEncRunTimeInfoCB)(int nPort, TVEncRunTimeInfo *ptInfo, void *pUser);

#endif
