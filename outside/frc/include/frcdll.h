/* The frame-rate conversion library the engine loads from its own folder
 * (libFRC_DLL.so). Pictures are I420 with the luma pitch equal to the width.
 * The caller owns a 132-byte instance area that every call receives. */
#ifndef SCENARA_OUTSIDE_FRCDLL_H
#define SCENARA_OUTSIDE_FRCDLL_H

#include <stdint.h>

#define FRC_INSTANCE_SIZE 132
#define FRC_RESULT_OFFSET 120 /* OpenMTFruc's result word in the instance area */

#ifdef __cplusplus
extern "C" {
#endif

/* Opens an instance for pictures up to nMaxWidth x nMaxHeight; the result
 * (0, or non-zero for sizes it cannot serve or no memory) is left at
 * FRC_RESULT_OFFSET. */
typedef void (*PFrcOpen)(void *pInstance, int nMaxWidth, int nMaxHeight);
/* Starts over at pPicture (nWidth x nHeight); motion vectors are not used. */
typedef int (*PFrcReset)(void *pInstance, int nWidth, int nHeight, const uint8_t *pPicture, uint8_t *pMVector);
typedef int (*PFrcClose)(void *pInstance);
/* Writes the picture between the previous one and pPicture into the three
 * planes, then keeps pPicture as the previous one. */
typedef int (*PFrcGetMultiFrame)(void *pInstance, const uint8_t *pPicture, uint8_t *pY, uint8_t *pU, uint8_t *pV,
                                 uint8_t *pMVector, int nYPitch, int nUPitch, int nVPitch);

#ifdef __cplusplus
}
#endif

#endif
