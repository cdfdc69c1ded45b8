/* The AI panes keep their own copy of each picture a record brings, so the
 * sender's blocks are never theirs to free. */
#ifndef SCENARA_AIPICTURECOPY_H
#define SCENARA_AIPICTURECOPY_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// An exact-size copy, or null for no data; false when the copy could not be made.
inline bool CopyAiPicture(const uint8_t *pbySrc, int32_t nLen, uint8_t **ppbyDst, int32_t *pnDstLen)
{
    *ppbyDst = nullptr;
    *pnDstLen = 0;
    if (pbySrc == nullptr || nLen <= 0) {
        return true;
    }
    *ppbyDst = static_cast<uint8_t *>(malloc(static_cast<size_t>(nLen)));
    if (*ppbyDst == nullptr) {
        return false;
    }
    memcpy(*ppbyDst, pbySrc, static_cast<size_t>(nLen));
    *pnDstLen = nLen;
    return true;
}

#endif
