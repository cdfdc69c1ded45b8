/* The frame-rate conversion stage: one instance of the outside library per
 * decoder index, opened, reset and closed as the pictures come, and asked for
 * the picture between each two consecutive ones. */
#ifndef RENDIX_VIDEO_FRC_VPFRC_H
#define RENDIX_VIDEO_FRC_VPFRC_H

#include <stdint.h>

#include "rdxframe.h"

/* Answered when the instance was opened or reset at this picture: there is no
 * picture in the caller's planes. */
#define VP_FRC_NO_PICTURE (-1)

/* 0: the caller's planes hold the picture before pPicture; VP_FRC_NO_PICTURE;
 * 32 index above 63; 44 library missing; 6 no memory; or OpenMTFruc's result. */
int VP_Frc_Process(int nIndex, __tVXFrameInfo *pPicture, uint8_t *pY, int nYPitch, uint8_t *pU, int nUPitch,
                   uint8_t *pV, int nVPitch, uint8_t *pMVector, int bDiscontinuity);

/* 0 once the library is loaded from the engine's folder, else 44. */
int VX_DLL_LoadComDll(void);

#endif
