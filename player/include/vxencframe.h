/* The raw picture record that the encoder and the OSD module take. Fields keep
 * their order; on x86_64 the pointer takes eight bytes. */
#ifndef RENDIX_VXENCFRAME_H
#define RENDIX_VXENCFRAME_H

#include <stdint.h>

/* Pixel types */
#define VX_PIX_RGB24 101
#define VX_PIX_RGB32 102
#define VX_PIX_YUY2 108
#define VX_PIX_NV12 111
#define VX_PIX_I420 112
#define VX_PIX_NV12_SURFACE 113

typedef struct TVEncFrame {
    uint8_t *pbyData;
    uint32_t u32Len;
    int32_t l32Width;
    int32_t l32Height;
    uint64_t u64NetStamp;
    uint64_t u64RawStamp;
    uint32_t u32FrameId;
    uint32_t u32PixelType; /* RGB pictures are bottom-up */
    uint32_t u32Reserved;
    uint32_t u32FrameRate;
} TVEncFrame;

#endif
