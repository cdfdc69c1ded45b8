/* The sequence and picture parameter sets that an H.264 accelerator's
 * per-picture records stand for, written back as NAL units so that a
 * software decoder can decode the picture's slices. */
#ifndef SCENARA_PORT_D3D9_H264REBUILD_H
#define SCENARA_PORT_D3D9_H264REBUILD_H

#include <stdint.h>

#include <vector>

#include "video/codec/h264dxvarec.h"

/* The pic_parameter_set_id of a slice NAL unit (header byte first), or -1. */
int RdxSlicePpsId(const uint8_t *pbyNal, uint32_t dwLen);

/* Appends 00 00 00 01 + SPS and 00 00 00 01 + PPS (id nPpsId). The sets ask
 * for no reordering, so each picture leaves the decoder as it is decoded.
 * false for what the records cannot say (order count type 1, slice groups,
 * other than 8-bit 4:2:0). */
bool RdxRebuildParameterSets(const DXVA_PicParams_H264 &tPic, const DXVA_Qmatrix_H264 &tQm, int nPpsId,
                             std::vector<uint8_t> *pabyOut);

#endif
