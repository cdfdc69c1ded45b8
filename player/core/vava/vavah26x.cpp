// Key frames and picture sizes of H.264 and H.265 frames.
#include <stdint.h>

#include "vavabits.h"
#include "vavanal.h"
#include "vavapic.h"

namespace {
// Enough for any sequence header, scaling lists included; slice headers need far less.
const size_t kHeaderBytes = 4096;
// GetH265Info looks no further than this many bytes into a frame. It is also the size of its
// unescape buffer, which a NAL cut to the window can't outgrow.
const uint32_t kH265Window = 120;
const int64_t kMaxSide = 16384;

bool SizeOk(int64_t nWidth, int64_t nHeight)
{
    // The sides are signed and 64 bits wide, so a crop larger than the picture arrives here as a
    // negative number and is refused instead of wrapping.
    return nWidth > 0 && nHeight > 0 && nWidth <= kMaxSide && nHeight <= kMaxSide;
}

// A list has no fixed length in bits, so it must be walked to find what follows. Once nNext is 0
// no more deltas are coded: a first delta of -8 gives 8 - 8 = 0, and the other entries read
// nothing.
void SkipScalingList(CVavaBits &tBits, unsigned nSize)
{
    int64_t nLast = 8;
    int64_t nNext = 8;
    for (unsigned j = 0; j < nSize && !tBits.Overrun(); ++j) {
        if (nNext != 0) {
            // A damaged delta can be near INT32_MAX; the mod of a wide sum keeps it in 0..255.
            nNext = ((nLast + tBits.Se()) % 256 + 256) % 256;
        }
        nLast = nNext == 0 ? nLast : nNext;
    }
}

// Reads the SPS that follows the NAL header byte, field by field, because each variable-length
// code must be passed to reach the size. ptInfo is written at the very end, so a refused header
// leaves the caller's earlier size in place.
bool H264Sps(CVavaBits &tBits, TVavaPicInfo *ptInfo)
{
    uint32_t dwProfile = tBits.Read(8);
    if (dwProfile != 66 && dwProfile != 77 && dwProfile != 100 && dwProfile != 110 && dwProfile != 122) {
        return false;
    }
    tBits.Skip(16);  // constraint flags, level
    if (tBits.Ue() >= 32) {
        return false;
    }
    if (dwProfile == 100 || dwProfile == 110 || dwProfile == 122) {
        // 4:4:4 (value 3) has one more flag at this point, which isn't read here, so everything
        // after it would be off by a bit.
        if (tBits.Ue() > 2) {  // chroma_format_idc
            return false;
        }
        tBits.Ue();      // bit_depth_luma_minus8
        tBits.Ue();      // bit_depth_chroma_minus8
        tBits.Skip(1);   // qpprime_y_zero_transform_bypass_flag
        if (tBits.ReadBit() != 0) {
            for (unsigned i = 0; i < 8; ++i) {
                if (tBits.ReadBit() != 0) {
                    SkipScalingList(tBits, i < 6 ? 16 : 64);
                }
            }
        }
    }
    if (tBits.Ue() > 12) {  // log2_max_frame_num_minus4
        return false;
    }
    uint32_t dwPocType = tBits.Ue();
    if (dwPocType > 2) {
        return false;
    }
    if (dwPocType == 0) {
        if (tBits.Ue() > 12) {
            return false;
        }
    } else if (dwPocType == 1) {
        tBits.Skip(1);
        tBits.Se();
        tBits.Se();
        uint32_t dwCycle = tBits.Ue();
        // Bounds the loop below, so a damaged count can't keep it running for billions of rounds.
        if (dwCycle > 256) {
            return false;
        }
        for (uint32_t i = 0; i < dwCycle; ++i) {
            tBits.Se();
        }
    }
    tBits.Ue();     // max_num_ref_frames
    tBits.Skip(1);  // gaps_in_frame_num_value_allowed_flag
    // The stream stores the value minus one. The 64-bit type keeps the multiplication by 16 below
    // from wrapping on a damaged value.
    int64_t nWidthMbs = static_cast<int64_t>(tBits.Ue()) + 1;
    int64_t nHeightUnits = static_cast<int64_t>(tBits.Ue()) + 1;
    int64_t nFrameMbsOnly = tBits.ReadBit();
    if (nFrameMbsOnly == 0) {
        tBits.Skip(1);  // mb_adaptive_frame_field_flag
    }
    tBits.Skip(1);  // direct_8x8_inference_flag
    int64_t nWidth = nWidthMbs * 16;
    // Without frame_mbs_only a height unit covers a pair of macroblock rows: 34 units give 2 * 34
    // * 16 = 1088, the same as 68 units with the flag set.
    int64_t nHeight = (2 - nFrameMbsOnly) * nHeightUnits * 16;
    if (tBits.ReadBit() != 0) {
        int64_t nLeft = tBits.Ue();
        int64_t nRight = tBits.Ue();
        int64_t nTop = tBits.Ue();
        int64_t nBottom = tBits.Ue();
        nWidth -= 2 * (nLeft + nRight);
        // A vertical crop unit is 2 lines for frame-only streams and 4 otherwise: a bottom crop of
        // 4 makes 1088 - 2 * 4 = 1080.
        nHeight -= (4 - 2 * nFrameMbsOnly) * (nTop + nBottom);
    }
    if (!SizeOk(nWidth, nHeight)) {
        return false;
    }
    ptInfo->nWidth = static_cast<int32_t>(nWidth);
    ptInfo->nHeight = static_cast<int32_t>(nHeight);
    return true;
}

// The count must be at most 6, which H265Sps checks before the call; the flag arrays and the
// subtraction from 8 rely on it.
void SkipProfileTierLevel(CVavaBits &tBits, uint32_t dwMaxSubLayersMinus1)
{
    tBits.Skip(96);  // general profile, tier and level
    bool abProfile[8] = {};
    bool abLevel[8] = {};
    for (uint32_t i = 0; i < dwMaxSubLayersMinus1; ++i) {
        abProfile[i] = tBits.ReadBit() != 0;
        abLevel[i] = tBits.ReadBit() != 0;
    }
    if (dwMaxSubLayersMinus1 > 0) {
        // The flag pairs are padded to eight as soon as there is one sub-layer: with 2 present, 4
        // bits have been read and 2 * (8 - 2) = 12 are skipped, 16 in total.
        tBits.Skip(2 * (8 - dwMaxSubLayersMinus1));
    }
    for (uint32_t i = 0; i < dwMaxSubLayersMinus1; ++i) {
        tBits.Skip((abProfile[i] ? 88 : 0) + (abLevel[i] ? 8 : 0));
    }
}

bool H265Sps(CVavaBits &tBits, TVavaPicInfo *ptInfo)
{
    tBits.Skip(4);  // sps_video_parameter_set_id
    uint32_t dwMaxSubLayersMinus1 = tBits.Read(3);
    uint32_t dwNesting = tBits.ReadBit();
    if (dwMaxSubLayersMinus1 > 6 || (dwMaxSubLayersMinus1 == 0 && dwNesting != 1)) {
        return false;
    }
    SkipProfileTierLevel(tBits, dwMaxSubLayersMinus1);
    if (tBits.Ue() > 15) {
        return false;
    }
    if (tBits.Ue() != 1) {  // only 4:2:0
        return false;
    }
    // H.265 stores the size directly in luma samples, so there is no plus one and no factor of 16.
    // Only 4:2:0 gets this far, which is why a crop unit is 2 in both directions.
    int64_t nWidth = tBits.Ue();
    int64_t nHeight = tBits.Ue();
    if (tBits.ReadBit() != 0) {
        int64_t nLeft = tBits.Ue();
        int64_t nRight = tBits.Ue();
        int64_t nTop = tBits.Ue();
        int64_t nBottom = tBits.Ue();
        nWidth -= 2 * (nLeft + nRight);
        nHeight -= 2 * (nTop + nBottom);
    }
    if (!SizeOk(nWidth, nHeight)) {
        return false;
    }
    ptInfo->nWidth = static_cast<int32_t>(nWidth);
    ptInfo->nHeight = static_cast<int32_t>(nHeight);
    return true;
}
}  // namespace

// Walks the NAL units of one frame. The size changes only when an SPS is parsed, so for a frame
// without one the result is VAVA_PIC_OK and the caller's size stays.
int GetH264Info(const uint8_t *pbyData, uint32_t dwLen, TVavaPicInfo *ptInfo)
{
    if (pbyData == nullptr || ptInfo == nullptr) {
        return VAVA_PIC_ERROR;
    }
    ptInfo->nKeyFrame = 0;
    CVavaNals tNals(pbyData, dwLen);
    if (!tNals.StartOk()) {
        return VAVA_PIC_ERROR;
    }
    bool bSps = false;
    bool bPps = false;
    uint8_t abyHeader[kHeaderBytes];
    const uint8_t *pbyNal = nullptr;
    size_t nNal = 0;
    while (tNals.Next(pbyNal, nNal)) {
        if (nNal == 0) {
            continue;
        }
        switch (pbyNal[0] & 0x1F) {
        case 7: {
            size_t n = VavaUnescape(pbyNal + 1, nNal - 1, abyHeader, sizeof(abyHeader));
            CVavaBits tBits(abyHeader, n);
            // A refused SPS ends the walk, so an IDR slice behind it is not seen and nKeyFrame
            // stays 0.
            if (!H264Sps(tBits, ptInfo)) {
                return VAVA_PIC_ERROR;
            }
            bSps = true;
            break;
        }
        case 8:
            bPps = true;
            break;
        case 5:
            ptInfo->nKeyFrame = 1;
            break;
        case 1:
            if (bSps && bPps) {
                // 16 bytes are enough: one code takes at most 31 + 1 + 31 = 63 bits, so the two
                // read here need no more than 126 of the 128.
                size_t n = VavaUnescape(pbyNal + 1, nNal - 1, abyHeader, 16);
                CVavaBits tBits(abyHeader, n);
                tBits.Ue();  // first_mb_in_slice
                uint32_t dwSliceType = tBits.Ue();
                if (dwSliceType == 2 || dwSliceType == 7) {
                    ptInfo->nKeyFrame = 1;
                }
            }
            break;
        default:
            break;
        }
    }
    return VAVA_PIC_OK;
}

int GetH265Info(const uint8_t *pbyData, uint32_t dwLen, TVavaPicInfo *ptInfo)
{
    if (pbyData == nullptr || ptInfo == nullptr) {
        return VAVA_PIC_ERROR;
    }
    ptInfo->nKeyFrame = 0;
    // Parameter sets or slices beyond the window are not seen; the frame then keeps the caller's
    // size or counts as no key frame.
    CVavaNals tNals(pbyData, dwLen < kH265Window ? dwLen : kH265Window);
    if (!tNals.StartOk()) {
        return VAVA_PIC_ERROR;
    }
    bool bSps = false;
    bool bPps = false;
    uint8_t abyHeader[kH265Window];
    const uint8_t *pbyNal = nullptr;
    size_t nNal = 0;
    while (tNals.Next(pbyNal, nNal)) {
        if (nNal < 2) {
            continue;
        }
        // The type is in the six bits below the top one: a first byte of 0x42 gives 33, the SPS.
        const uint32_t dwType = (pbyNal[0] >> 1) & 0x3F;
        size_t n = VavaUnescape(pbyNal + 2, nNal - 2, abyHeader, sizeof(abyHeader));
        CVavaBits tBits(abyHeader, n);
        if (dwType == 33) {
            if (!H265Sps(tBits, ptInfo)) {
                return VAVA_PIC_ERROR;
            }
            bSps = true;
        } else if (dwType == 34) {
            bPps = true;
        } else if ((dwType <= 1 || (dwType >= 19 && dwType <= 21)) && bSps && bPps) {
            tBits.Skip(1);  // first_slice_segment_in_pic_flag
            if (dwType >= 16 && dwType <= 23) {
                tBits.Skip(1);  // no_output_of_prior_pics_flag
            }
            tBits.Ue();  // slice_pic_parameter_set_id
            if (tBits.Ue() == 2) {
                ptInfo->nKeyFrame = 1;
            }
        }
    }
    return VAVA_PIC_OK;
}
