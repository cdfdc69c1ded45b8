/* The frame records as dump and replay files hold them: 56 and 64 bytes,
 * little-endian, each field at its fixed offset, the data pointer written as
 * zero (and read back as null). */
#ifndef RENDIX_CORE_UTIL_RDXRECFORM_H
#define RENDIX_CORE_UTIL_RDXRECFORM_H

#include <stdint.h>

#include "rdxframe.h"

#define RDX_RAWDATA_FILE_SIZE 56
#define RDX_FRAMEINFO_FILE_SIZE 64

void RdxRawDataToFile(const tagRawData *pt, uint8_t abyOut[RDX_RAWDATA_FILE_SIZE]);
void RdxRawDataFromFile(const uint8_t abyIn[RDX_RAWDATA_FILE_SIZE], tagRawData *pt);
void RdxFrameInfoToFile(const __tVXFrameInfo *pt, uint8_t abyOut[RDX_FRAMEINFO_FILE_SIZE]);
void RdxFrameInfoFromFile(const uint8_t abyIn[RDX_FRAMEINFO_FILE_SIZE], __tVXFrameInfo *pt);

/* An end-of-stream record: the drain flag and no payload. */
bool RdxIsEndOfStream(const tagRawData *pt);
/* A key frame: frame type 0 with a payload (the end-of-stream record is none). */
bool RdxIsKeyFrame(const tagRawData *pt);

#endif
