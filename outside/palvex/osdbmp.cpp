/*
 * Checks a 32-bit uncompressed BMP held in memory and copies its pixels into a picture with the
 * top row first. The header fields are put together byte by byte, lowest byte first, so neither
 * the buffer's alignment nor the host's byte order matters. The picture is not touched before the
 * checks have passed.
 */
#include "osdbmp.h"

#include <string.h>

#include <new>

#include "palvex.h"

namespace palvex {

namespace {

const int kFileHeadLen = 14;
const uint32_t kInfoHeadLen = 40;
// Larger than any window; keeps a forged size from asking for gigabytes.
const int64_t kMaxSide = 8192;

uint32_t U32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int ParseOsdBmp(const uint8_t *pBuf, int nLen, TOsdPicture *pPicture)
{
    if (pBuf == nullptr || pPicture == nullptr || nLen < kFileHeadLen + static_cast<int>(kInfoHeadLen) ||
        pBuf[0] != 'B' || pBuf[1] != 'M') {
        return DEC_ERR_INVALID_PARAM;
    }
    const uint32_t dwOffset = U32(pBuf + 10);
    // Width and height are signed in the file. They are widened to 64 bits so that negating the
    // lowest 32-bit height cannot overflow.
    const int64_t llWidth = static_cast<int32_t>(U32(pBuf + 18));
    const int64_t llHeightField = static_cast<int32_t>(U32(pBuf + 22));
    const uint16_t wPlanes = static_cast<uint16_t>(pBuf[26] | pBuf[27] << 8);
    const uint16_t wBits = static_cast<uint16_t>(pBuf[28] | pBuf[29] << 8);
    const uint32_t dwCompression = U32(pBuf + 30);
    // a negative height stores the rows top first
    const bool bTopFirst = llHeightField < 0;
    const int64_t llHeight = bTopFirst ? -llHeightField : llHeightField;
    // The side limits come before the product in the last test. A 2 x 2 picture at offset 54 needs
    // 54 + 2 * 2 * 4 = 70 bytes.
    if (U32(pBuf + 14) != kInfoHeadLen || wPlanes != 1 || wBits != 32 || dwCompression != 0 || llWidth <= 0 ||
        llHeight <= 0 || llWidth > kMaxSide || llHeight > kMaxSide ||
        dwOffset < static_cast<uint32_t>(kFileHeadLen) + kInfoHeadLen ||
        static_cast<int64_t>(dwOffset) + llWidth * llHeight * 4 > nLen) {
        return DEC_ERR_INVALID_PARAM;
    }
    // At 4 bytes a pixel a row is already a multiple of four, so BMP's row padding does not arise.
    const size_t nRow = static_cast<size_t>(llWidth) * 4;
    try {
        pPicture->vBgra.resize(nRow * static_cast<size_t>(llHeight));
    } catch (const std::bad_alloc &) {
        return DEC_ERR_NO_RESOURCE;
    }
    pPicture->nWidth = static_cast<int>(llWidth);
    pPicture->nHeight = static_cast<int>(llHeight);
    for (int64_t y = 0; y < llHeight; ++y) {
        // With three rows stored bottom first, y = 0 reads row 2 and y = 2 reads row 0.
        const int64_t llSrc = bTopFirst ? y : llHeight - 1 - y;
        memcpy(pPicture->vBgra.data() + nRow * static_cast<size_t>(y), pBuf + dwOffset + nRow * static_cast<size_t>(llSrc),
               nRow);
    }
    return DEC_OK;
}

}  // namespace palvex
