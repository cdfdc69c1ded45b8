// Key frames and picture sizes of SVAC frames.
#include <stdint.h>

#include "vavabits.h"
#include "vavanal.h"
#include "vavapic.h"

namespace {
// Caps how much of each unit is unescaped, and sizes the stack buffer that receives it.
const size_t kHeaderBytes = 256;
const uint32_t kMaxWidth = 1920;
const uint32_t kMaxHeight = 1088;

// Reads fields in bitstream order, so no read may be dropped or moved. The size and slice flag are
// stored only once every check has passed.
bool SvacSequence(CVavaBits &tBits, TVavaPicInfo *ptInfo, bool &bSliceFlag)
{
    uint32_t dwProfile = tBits.Read(8);
    if (dwProfile != 0x11 && dwProfile != 0x22 && dwProfile != 0x33) {
        return false;
    }
    if (tBits.Ue() >= 32) {
        return false;
    }
    if (tBits.Read(2) != 1) {
        return false;
    }
    if (tBits.Ue() != 0 || tBits.Ue() != 0) {
        return false;
    }
    // Sizes are coded as 16-pixel blocks minus one: 119 gives 1920 and 67 gives 1088, the largest
    // accepted. Widening to 64 bits before the addition keeps a huge code from wrapping past the
    // limit.
    uint64_t qwWidth = (static_cast<uint64_t>(tBits.Ue()) + 1) * 16;
    uint64_t qwHeight = (static_cast<uint64_t>(tBits.Ue()) + 1) * 16;
    if (qwWidth > kMaxWidth || qwHeight > kMaxHeight) {
        return false;
    }
    bSliceFlag = tBits.ReadBit() != 0;
    tBits.Skip(3);
    ptInfo->nWidth = static_cast<int32_t>(qwWidth);
    ptInfo->nHeight = static_cast<int32_t>(qwHeight);
    return true;
}
}  // namespace

int GetSvacInfo(const uint8_t *pbyData, uint32_t dwLen, TVavaPicInfo *ptInfo)
{
    if (pbyData == nullptr || ptInfo == nullptr) {
        return VAVA_PIC_ERROR;
    }
    ptInfo->nKeyFrame = 0;
    CVavaNals tNals(pbyData, dwLen);
    if (!tNals.StartOk()) {
        return VAVA_PIC_ERROR;
    }
    bool bSequence = false;
    bool bPicture = false;
    bool bSliceFlag = false;
    uint8_t abyHeader[kHeaderBytes];
    const uint8_t *pbyNal = nullptr;
    size_t nNal = 0;
    while (tNals.Next(pbyNal, nNal)) {
        if (nNal == 0) {
            continue;
        }
        // The type sits in bits 2 to 5 of the first byte: 0x1C gives 7.
        const uint32_t dwType = (pbyNal[0] >> 2) & 0x0F;
        size_t n = VavaUnescape(pbyNal + 1, nNal - 1, abyHeader, sizeof(abyHeader));
        CVavaBits tBits(abyHeader, n);
        if (dwType == 7) {
            if (!SvacSequence(tBits, ptInfo, bSliceFlag)) {
                return VAVA_PIC_ERROR;
            }
            bSequence = true;
        } else if (dwType == 8) {
            bPicture = true;
        } else if (dwType == 1 || dwType == 2) {
            if (dwType == 2) {
                // Type 2 marks a key frame even when no headers came before it.
                ptInfo->nKeyFrame = 1;
            }
            // The slice header's layout depends on bSliceFlag, which is known only after a
            // sequence header.
            if (bSequence && bPicture) {
                tBits.Ue();  // picture parameter set
                if (bSliceFlag) {
                    tBits.Skip(1);
                }
                uint32_t dwSliceType = tBits.Ue();
                if (dwSliceType == 2 || dwSliceType == 5) {
                    ptInfo->nKeyFrame = 1;
                }
            }
        }
    }
    // Without a sequence header this still succeeds, leaving the caller's width and height
    // untouched.
    return VAVA_PIC_OK;
}
