/* The image library's records and entry points, shared by the library and the
 * engine that loads it by name. Fields keep their order; on x86_64 pointers
 * take eight bytes and the records their natural layout. */
#ifndef OUTSIDE_VXIMG_H
#define OUTSIDE_VXIMG_H

#include <stdint.h>

/* Unit kinds, the fourth argument of ImageUnitOpen. */
#define VX_IMG_BMP_TO_YUV 7        /* BMP to YUV planes with the bitmap's alpha */
#define VX_IMG_BMP_TO_YUV_TRANS 46 /* as 7, and hands on a transparency byte */
#define VX_IMG_BLEND 8             /* blend with the bitmap's alpha */
#define VX_IMG_BLEND_TRANS 44      /* blend with alpha times the transparency byte */

/* Picture layouts */
#define VX_IMG_I420 420
#define VX_IMG_NV12 42012

/* Error codes */
#define VX_IMG_ERR_ARGUMENT 0xA0500001u /* null record, unknown kind or layout */
#define VX_IMG_ERR_BITMAP 0xA0500002u   /* not an uncompressed 32-bit BMP, or too short */
#define VX_IMG_ERR_NO_MEMORY 0xA0500003u
#define VX_IMG_ERR_CONVERT 0xA0500004u

/* Largest bitmap the conversion takes. */
#define VX_IMG_MAX_WIDTH 12224
#define VX_IMG_MAX_HEIGHT 4352

/* Open parameters of the conversion units (kinds 7 and 46). */
typedef struct TVxImgBmpParam {
    int32_t l32YuvType; /* 420 or 42012 */
    int32_t al32Reserved[2];
    uint8_t u8Transparency;
} TVxImgBmpParam;

/* Conversion input: the BMP file starts two bytes after pu8Bmp, so that its
 * information header lies on a four-byte boundary. */
typedef struct TVxImgBmpInput {
    const uint8_t *pu8Bmp;
    uint32_t u32BmpLen; /* bytes from the BMP file header on */
    uint8_t *pu8Yuv;    /* w * h * 3 / 2 */
    uint8_t *pu8Alpha;  /* w * h */
    uint8_t *pu8Beta;   /* (w / 2) * (h / 2): alpha at chroma resolution */
} TVxImgBmpInput;

/* Conversion output: the logo's size (even, the bitmap's size rounded down)
 * and the transparency byte the blending unit applies (255: none). */
typedef struct TVxImgBmpOutput {
    int32_t l32Width;
    int32_t l32Height;
    uint8_t u8Transparency;
} TVxImgBmpOutput;

/* Open parameters of the blending units (kinds 8 and 44): the logo and where
 * it goes. The unit copies the record at open. */
typedef struct TVxImgLogoParam {
    uint8_t *pu8Yuv;
    uint8_t *pu8Alpha;
    uint8_t *pu8Beta;
    uint8_t u8Transparency;
    int32_t l32LogoWidth;
    int32_t l32LogoHeight;
    int32_t l32YuvType;
    int32_t l32Top;
    int32_t l32Left;
    int32_t al32Zero1[4];
    int32_t l32Two; /* 2 */
    int32_t l32PicWidth;
    int32_t l32PicHeight;
    float f32Zero;
    int32_t l32Forty1; /* 40 */
    int32_t l32Forty2; /* 40 */
    int32_t l32Zero2;
    int32_t l32PicWidth2;
    int32_t l32PicHeight2;
    int32_t l32One; /* 1 */
    int32_t l32Ten; /* 10 */
    int32_t l32YuvType2;
} TVxImgLogoParam;

/* The planes a blending unit writes into: luma, then U and V (for 42012 the
 * interleaved UV plane in pu8U; pu8V unused). Strides are the picture width. */
typedef struct TVxImgPlanes {
    uint8_t *pu8Y;
    uint8_t *pu8U;
    uint8_t *pu8V;
} TVxImgPlanes;

#ifdef __cplusplus
extern "C" {
#endif
/* Open: pParam is TVxImgBmpParam (kinds 7, 46) or TVxImgLogoParam (8, 44);
 * pKind carries the kind as an integer. */
int ImageUnitOpen(void **ppHandle, void *pParam, void *pReserved, void *pKind);
/* Conversion units: TVxImgBmpInput in, TVxImgBmpOutput out.
 * Blending units: TVxImgPlanes in, pOut unused. */
int ImageUnitProcess(void *hHandle, void *pIn, void *pOut);
int ImageUnitClose(void *hHandle);
#ifdef __cplusplus
}
#endif

#endif
