// Key frames and picture sizes of MPEG-4 visual frames.
#include <stdint.h>

#include "vavabits.h"
#include "vavapic.h"

namespace {
// Reads the layer header bit by bit just far enough to reach width and height; fields in between
// are skipped because their presence shifts the later positions. ptInfo is written only after the
// last check, so a false return leaves the old size in place.
bool ObjectLayer(CVavaBits &tBits, TVavaPicInfo *ptInfo)
{
    tBits.Skip(1);  // random_accessible_vol
    uint32_t dwType = tBits.Read(8);
    if (dwType != 0 && dwType != 1 && dwType != 16 && dwType != 17) {
        return false;
    }
    if (tBits.ReadBit() != 0) {
        tBits.Skip(7);  // verid, priority
    }
    if (tBits.Read(4) == 15) {
        tBits.Skip(16);  // extended pixel aspect ratio
    }
    if (tBits.ReadBit() != 0) {
        tBits.Skip(3);  // chroma format, low delay
        if (tBits.ReadBit() != 0) {
            tBits.Skip(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1);
        }
    }
    if (tBits.Read(2) != 0) {  // rectangular only
        return false;
    }
    tBits.Skip(1);
    uint32_t dwResolution = tBits.Read(16);
    tBits.Skip(1);
    if (tBits.ReadBit() != 0) {
        // The skipped field is as wide as needed for values below dwResolution, and at least one
        // bit: a resolution of 25 gives 5 bits, since 16 is too small and 32 is enough.
        unsigned nBits = 1;
        while (nBits < 16 && (1u << nBits) < dwResolution) {
            ++nBits;
        }
        tBits.Skip(nBits);
    }
    tBits.Skip(1);
    uint32_t dwWidth = tBits.Read(13);
    tBits.Skip(1);
    uint32_t dwHeight = tBits.Read(13);
    if (tBits.Overrun() || dwWidth == 0 || dwHeight == 0) {
        return false;
    }
    ptInfo->nWidth = static_cast<int32_t>(dwWidth);
    ptInfo->nHeight = static_cast<int32_t>(dwHeight);
    return true;
}
}  // namespace

// Walks the start codes in order, taking the size from an object layer if one comes first, and
// stops at the first picture header. Without an object layer the size fields stay as the caller
// set them.
int GetMpeg4Info(const uint8_t *pbyData, uint32_t dwLen, TVavaPicInfo *ptInfo)
{
    if (pbyData == nullptr || ptInfo == nullptr) {
        return VAVA_PIC_ERROR;
    }
    ptInfo->nKeyFrame = 0;
    for (uint32_t i = 0; i + 4 <= dwLen; ++i) {
        if (pbyData[i] != 0 || pbyData[i + 1] != 0 || pbyData[i + 2] != 1) {
            continue;
        }
        const uint8_t byCode = pbyData[i + 3];
        CVavaBits tBits(pbyData + i + 4, dwLen - i - 4);
        if (byCode >= 0x20 && byCode <= 0x2F) {
            if (!ObjectLayer(tBits, ptInfo)) {
                return VAVA_PIC_ERROR;
            }
        } else if (byCode == 0xB6) {
            if (i + 4 >= dwLen) {
                return VAVA_PIC_ERROR;
            }
            // The two bits after the picture start code are the coding type; 0 is an intra
            // picture, which decodes without others.
            if (tBits.Read(2) == 0) {
                ptInfo->nKeyFrame = 1;
            }
            return VAVA_PIC_OK;
        }
        // With the loop's own increment this steps over the whole four-byte start code.
        i += 3;
    }
    return VAVA_PIC_ERROR;
}
