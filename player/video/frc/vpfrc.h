/* The frame-rate converter's per-picture call. Until its library binding
 * exists it answers 44 (library missing), so pictures pass unconverted. */
#ifndef RENDIX_VIDEO_FRC_VPFRC_H
#define RENDIX_VIDEO_FRC_VPFRC_H

#include <stdint.h>

#include "rdxframe.h"

int VP_Frc_Process(int nIndex, __tVXFrameInfo *pPicture, uint8_t *pY, int nYPitch, uint8_t *pU, int nUPitch,
                   uint8_t *pV, int nVPitch, uint8_t *pMVector, int bDiscontinuity);

#endif
