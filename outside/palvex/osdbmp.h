/* The overlay picture a caller hands over as a BMP file in memory: checked
 * (only the one form callers write: "BM", a 40-byte header, 32 bits a pixel,
 * no compression) and copied into rows top first, so that nothing of the
 * caller's buffer is read after the call. */
#ifndef PALVEX_OSDBMP_H
#define PALVEX_OSDBMP_H

#include <stdint.h>

#include <vector>

namespace palvex {

struct TOsdPicture {
    int nWidth = 0;
    int nHeight = 0;
    // 4 bytes a pixel: blue, green, red, alpha; rows top first.
    std::vector<uint8_t> vBgra;
};

/* 0, or DEC_ERR_INVALID_PARAM for anything but that form within nLen bytes
 * (DEC_ERR_NO_RESOURCE when the copy finds no memory). */
int ParseOsdBmp(const uint8_t *pBuf, int nLen, TOsdPicture *pPicture);

}  // namespace palvex

#endif
