/*
 * Splits and rewrites H.264 byte streams: it finds start codes, strips emulation prevention bytes,
 * looks for one special unit type and turns length-prefixed units into a start-code stream. The
 * functions keep no state and work on buffers the caller owns.
 */
#include "video/codec/h264nal.h"

#include <string.h>

#include "video/codec/h264codes.h"

// Returns the offset of the next 00 00 01, or dwLen for none. In 00 00 00 01 the match is at
// offset 1, the second zero.
uint32_t H264FindStartCode(const uint8_t *pbyData, uint32_t dwFrom, uint32_t dwLen)
{
    // A 01 byte is rare in coded data, so searching for it first is fast.
    uint32_t dwAt = dwFrom + 2;
    while (dwAt < dwLen) {
        const void *pv = memchr(pbyData + dwAt, 1, dwLen - dwAt);
        if (pv == nullptr) {
            break;
        }
        dwAt = static_cast<uint32_t>(static_cast<const uint8_t *>(pv) - pbyData);
        if (pbyData[dwAt - 1] == 0 && pbyData[dwAt - 2] == 0) {
            return dwAt - 2;
        }
        ++dwAt;
    }
    return dwLen;
}

// Turns 00 00 03 01 into 00 00 01 and returns 3. pbyDst needs room for dwLen bytes and must not
// overlap the source.
uint32_t H264Unescape(const uint8_t *pbySrc, uint32_t dwLen, uint8_t *pbyDst)
{
    uint32_t dwOut = 0;
    uint32_t dwCopied = 0;
    uint32_t i = 0;
    while (i + 2 < dwLen) {
        if (pbySrc[i + 2] > 3) {
            // No 00 00 03 can start at i, i + 1 or i + 2.
            i += 3;
        } else if (pbySrc[i + 2] == 3 && pbySrc[i] == 0 && pbySrc[i + 1] == 0) {
            memcpy(pbyDst + dwOut, pbySrc + dwCopied, i + 2 - dwCopied);
            dwOut += i + 2 - dwCopied;
            dwCopied = i + 3;
            i += 3;
        } else {
            ++i;
        }
    }
    memcpy(pbyDst + dwOut, pbySrc + dwCopied, dwLen - dwCopied);
    return dwOut + dwLen - dwCopied;
}

// Only a unit of type 30 behind a four-byte start code counts, hence the test for a zero before
// the match.
bool H264HasStopUnit(const uint8_t *pbyData, uint32_t dwLen)
{
    for (uint32_t dwAt = H264FindStartCode(pbyData, 0, dwLen); dwAt < dwLen;
         dwAt = H264FindStartCode(pbyData, dwAt + 3, dwLen)) {
        if (dwAt > 0 && pbyData[dwAt - 1] == 0 && dwAt + 3 < dwLen && (pbyData[dwAt + 3] & 0x1F) == 30) {
            return true;
        }
    }
    return false;
}

// The table holds little-endian lengths, with the units back to back behind it. A bad first entry
// is an error; a later one just ends the output. One 10-byte unit gives 4 + 10 + 3 = 17 bytes.
int H264LengthPrefixedToStream(const uint8_t *pbyData, uint32_t dwLen, uint8_t *pbyOut, uint32_t *pdwOut)
{
    static const uint8_t s_abyStart[4] = {0, 0, 0, 1};
    uint32_t dwOut = 0;
    uint32_t dwIn = H264_LP_TABLE_BYTES;
    if (dwLen < H264_LP_TABLE_BYTES) {
        // Not even the table is there.
        return H264_ERR_LP_FIRST_ENDS;
    }
    for (uint32_t i = 0; i < H264_LP_TABLE_ENTRIES; ++i) {
        const uint8_t *p = pbyData + i * 4;
        const uint32_t dwUnit = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        if (dwUnit == 0 || (dwUnit & 0x80000000u) != 0) {
            if (i == 0) {
                return H264_ERR_LP_FIRST_ENDS;
            }
            break;
        }
        // The unit, its start code and the closing 00 00 01 must fit, and
        // the length must not reach past what was handed in.
        const uint32_t dwRoom = H264_LP_BUFFER_BYTES - 3 - dwOut;
        // Testing dwRoom < 4 first keeps dwRoom - 4 from wrapping around.
        if (dwUnit > dwLen - dwIn || dwRoom < 4 || dwUnit > dwRoom - 4) {
            if (i == 0) {
                return H264_ERR_LP_FIRST_TOO_LARGE;
            }
            break;
        }
        memcpy(pbyOut + dwOut, s_abyStart, 4);
        memcpy(pbyOut + dwOut + 4, pbyData + dwIn, dwUnit);
        dwOut += 4 + dwUnit;
        dwIn += dwUnit;
    }
    memcpy(pbyOut + dwOut, s_abyStart + 1, 3);
    *pdwOut = dwOut + 3;
    return H264_OK;
}
