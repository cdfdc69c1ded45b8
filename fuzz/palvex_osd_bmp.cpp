// The overlay picture a caller hands the decoding library: a BMP file image
// of the length the caller gives. A picture taken holds exactly its pixels.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "osdbmp.h"
#include "palvex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    // an exact-size heap copy, so that a read past the length is seen
    std::vector<uint8_t> v(pby, pby + n);
    palvex::TOsdPicture t;
    const int nRet = palvex::ParseOsdBmp(v.empty() ? nullptr : v.data(), static_cast<int>(n), &t);
    if (nRet == DEC_OK && (t.nWidth <= 0 || t.nHeight <= 0 ||
                           t.vBgra.size() != static_cast<size_t>(t.nWidth) * static_cast<size_t>(t.nHeight) * 4)) {
        abort();
    }
    return 0;
}
