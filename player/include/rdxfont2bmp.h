/* OSD text bitmaps: a text drawn in one flat colour, optionally rotated, as a
 * 32-bit bitmap that the caller frees with FreeBmp. */
#ifndef RENDIX_RDXFONT2BMP_H
#define RENDIX_RDXFONT2BMP_H

#include "rdxexport.h"

#include <stdint.h>

typedef struct TFont2BmpImage {
    unsigned char *pData; /* width x height x 4 bytes; the text's bottom row comes first, as the
                           * blending callers read it bottom-up */
    int32_t nWidth;
    int32_t nHeight;
    int32_t nSize;  /* width x height x 4 */
    int32_t nBytes; /* bytes per pixel, always 4 */
} TFont2BmpImage;

/* 0 or an error code of the measuring step (36 null text, 1 empty text, 61 no
 * font, else FreeType's). pOut must come zero-filled; after 0 a bitmap was made
 * exactly when pOut->pData is set. A null szFontPath picks a system font, dpi 0
 * means 72. Texts are UTF-8, lines split at "\n". */
RDX_API int Font2Bmp(const char *szFontPath, const char *szText, unsigned dwColor, int nFontSize, int nRotation,
                     int nDpi, TFont2BmpImage *pOut);
RDX_API void FreeBmp(void *pData);

#endif
