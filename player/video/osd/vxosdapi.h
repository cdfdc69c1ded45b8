/* The OSD overlay module: bitmaps converted once into YUV with alpha and
 * blended into pictures, over 256 background ports of 10 regions each. */
#ifndef RENDIX_VIDEO_OSD_VXOSDAPI_H
#define RENDIX_VIDEO_OSD_VXOSDAPI_H

#include <stdint.h>

#include "rdxexport.h"
#include "vxencframe.h"

#define VX_OSD_MAX_PORTS 256
#define VX_OSD_MAX_REGIONS 10

/* Layouts */
#define VX_OSD_RGB24 24
#define VX_OSD_RGB32 32
#define VX_OSD_I420 420
#define VX_OSD_YUY2 4201
#define VX_OSD_NV12 42012

/* Chroma planes of VX_OSD_ProcessEx: null planes follow the luma as I420. */
typedef struct TVxOsdPlanes {
    uint32_t u32Reserved;
    uint8_t *pbyU; /* or the interleaved UV plane */
    uint8_t *pbyV;
} TVxOsdPlanes;

RDX_API int VX_OSD_Startup(void);
RDX_API int VX_OSD_Cleanup(void);
RDX_API int VX_OSD_GetVersion(void);
RDX_API int VX_OSD_SetBackgroundSize(unsigned *pnPort, int nWidth, int nHeight, int nLayout);
RDX_API int VX_OSD_UpdateBackgroundSize(unsigned nPort, int nWidth, int nHeight, int nLayout);
RDX_API int VX_OSD_DestroyBackgroundSize(unsigned nPort);
/* pbyBmp points at the BMP file header; the caller keeps 2 bytes in front of it. */
RDX_API int VX_OSD_CreateRegionEx(unsigned nPort, uint8_t *pbyBmp, int nLen, int nTop, int nLeft,
                                  int nTransparency);
RDX_API int VX_OSD_CreateRegion(unsigned nPort, uint8_t *pbyBmp, int nLen, int nTop, int nLeft);
RDX_API int VX_OSD_UpdateRegion(unsigned nPort, unsigned nRegion, uint8_t *pbyBmp, int nLen, int nTop, int nLeft);
RDX_API int VX_OSD_DestroyRegion(unsigned nPort, unsigned nRegion);
RDX_API int VX_OSD_ProcessEx(unsigned nPort, TVEncFrame *ptFrame, TVxOsdPlanes *ptPlanes);
RDX_API int VX_OSD_Process(unsigned nPort, TVEncFrame *ptFrame);

/* Console commands */
RDX_API int rdxosdhelp(void);
RDX_API int rdxosdsave(unsigned nPort, unsigned nRegion, const char *szPath);
RDX_API int rdxosdall(void);

#endif
