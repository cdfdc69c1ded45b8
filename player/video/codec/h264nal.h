/* Finding and unpacking the NAL units of an access unit: start codes, the
 * emulation-prevention bytes, and the length-prefixed form's table. */
#ifndef RENDIX_VIDEO_CODEC_H264NAL_H
#define RENDIX_VIDEO_CODEC_H264NAL_H

#include <stdint.h>

/* The length-prefixed form: 128 little-endian 32-bit lengths, then the units
 * back to back; converted into a buffer of this size. */
#define H264_LP_TABLE_ENTRIES 128
#define H264_LP_TABLE_BYTES (H264_LP_TABLE_ENTRIES * 4)
#define H264_LP_BUFFER_BYTES 131072

/* Offset of the next 00 00 01 at or after dwFrom, or dwLen when none. */
uint32_t H264FindStartCode(const uint8_t *pbyData, uint32_t dwFrom, uint32_t dwLen);

/* Copies a unit without its emulation-prevention bytes (the 03 of each
 * 00 00 03); pbyDst holds dwLen bytes. Returns the bytes written. */
uint32_t H264Unescape(const uint8_t *pbySrc, uint32_t dwLen, uint8_t *pbyDst);

/* Whether the data holds a 4-byte start code whose unit is of type 30. */
bool H264HasStopUnit(const uint8_t *pbyData, uint32_t dwLen);

/* The length-prefixed form as a byte stream in pbyOut (H264_LP_BUFFER_BYTES):
 * each unit behind 00 00 00 01, then 00 00 01. A length of 0 or with bit 31
 * set ends the table, as does a unit longer than the input left or than the
 * buffer's room. 0, or the code for a first entry that ends the table. */
int H264LengthPrefixedToStream(const uint8_t *pbyData, uint32_t dwLen, uint8_t *pbyOut, uint32_t *pdwOut);

#endif
