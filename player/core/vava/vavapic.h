/* Picture-header parsers: whether a frame is a key frame, and the picture
 * size when the frame carries a sequence header. */
#ifndef RENDIX_CORE_VAVA_VAVAPIC_H
#define RENDIX_CORE_VAVA_VAVAPIC_H

#include <stdint.h>

struct TVavaPicInfo {
    int32_t nKeyFrame;  // 1: key frame
    int32_t nWidth;     // unchanged when no sequence header was found
    int32_t nHeight;
};

#define VAVA_PIC_OK 0
#define VAVA_PIC_ERROR (-1)

/* 0, or -1 for a missing start code or a sequence header out of range. */
int GetH264Info(const uint8_t *pbyData, uint32_t dwLen, TVavaPicInfo *ptInfo);
/* Looks at the first 120 bytes only. */
int GetH265Info(const uint8_t *pbyData, uint32_t dwLen, TVavaPicInfo *ptInfo);
int GetSvacInfo(const uint8_t *pbyData, uint32_t dwLen, TVavaPicInfo *ptInfo);
/* MPEG-4 visual: 0 when a picture header was reached, else -1. */
int GetMpeg4Info(const uint8_t *pbyData, uint32_t dwLen, TVavaPicInfo *ptInfo);

#endif
