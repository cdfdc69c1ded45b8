/* The stand-in for a hardware decoder's GPU objects in a direct-video
 * surface record: a device identity and NV12 surfaces held in memory. */
#ifndef RENDIX_VIDEO_RENDER_GPUSURFACE_H
#define RENDIX_VIDEO_RENDER_GPUSURFACE_H

#include <stdint.h>

struct TVxGpuDevice {
    int32_t nId;
};

struct TVxGpuSurface {
    int32_t nWidth;
    int32_t nHeight; /* padded lines, e.g. 1088 for a 1080-line picture */
    int32_t nPitch;  /* bytes a row of both planes */
    const uint8_t *pY;
    const uint8_t *pUV; /* interleaved U, V at half height */
};

#endif
