// Frames of pixel type 113: the NV12 video-memory surface read through its
// record at its own pitch, and the surfaces the encoder refuses.
#include <gtest/gtest.h>

#include <vector>

#include "standinsurface.h"
#include "video/codec/vxbasecodec.h"
#include "video/encode/vxsoftenc.h"

namespace {
// Fills an NV12 surface with a known pattern and builds the matching I420 picture next to it, then
// has the encoder read the surface and compares its ring slot with that picture. The same frame
// and record are reused for the refusals: a surface that is still locked, one in another format,
// and a null pointer.
const int kSfW = 100; /* the surface's pitch (128) is wider than its rows */
const int kSfH = 36;

TEST(SoftEncSurface, ReadsTheNv12SurfaceAtItsPitch)
{
    CRdxMemSurface *pSurface = CRdxMemSurface::Create(kSfW, kSfH, RDX_FMT_NV12, RDX_POOL_DEFAULT, 0, nullptr);
    ASSERT_NE(nullptr, pSurface);
    TRdxLockedRect tLocked = {};
    ASSERT_EQ(0, pSurface->LockRect(&tLocked, nullptr, 0));
    // Without padding at the row ends, a reader that ignored the pitch would pass unnoticed.
    ASSERT_GT(tLocked.nPitch, kSfW);
    uint8_t *pby = static_cast<uint8_t *>(tLocked.pBits);
    std::vector<uint8_t> vWant(size_t(kSfW) * kSfH * 3 / 2);
    for (int y = 0; y < kSfH; y++) {
        for (int x = 0; x < kSfW; x++) {
            // Each row starts 3 higher than the one above, so a slip by a row or a column changes
            // the values.
            pby[y * tLocked.nPitch + x] = vWant[size_t(y) * kSfW + x] = uint8_t(x + 3 * y);
        }
    }
    // Luma takes 3600 bytes; U follows with 900 and V with another 900, 5400 in all.
    uint8_t *pbyU = vWant.data() + kSfW * kSfH, *pbyV = pbyU + kSfW * kSfH / 4;
    for (int y = 0; y < kSfH / 2; y++) {
        for (int x = 0; x < kSfW / 2; x++) {
            uint8_t *pbyUV = pby + (kSfH + y) * tLocked.nPitch + 2 * x;
            // U varies along the row and V down the rows, so exchanged planes cannot match.
            pbyUV[0] = pbyU[y * kSfW / 2 + x] = uint8_t(50 + x);
            pbyUV[1] = pbyV[y * kSfW / 2 + x] = uint8_t(200 - y);
        }
    }
    pSurface->UnlockRect();

    TVEncOwner tOwner = {};
    CVxSoftEnc tEnc;
    tEnc.m_ptOwner = &tOwner;
    TVxSurfaceRecord tRecord = {};
    tRecord.pSurface = pSurface;
    // For this pixel type the data pointer leads to the record, not to pixels, and the length is
    // the record's size.
    TVEncFrame f = {reinterpret_cast<uint8_t *>(&tRecord), uint32_t(sizeof(tRecord)), kSfW, kSfH, 0, 0, 9,
                    VX_PIX_NV12_SURFACE, 0, 25};
    TVEncParam tParam = {25, 0, 500, kSfW, kSfH, 0, 25, 66, 0, 0, VX_ENC_TYPE_H264, 0};
    ASSERT_EQ(0, tEnc.VideoFrameWrite(&f, &tParam));
    const uint8_t *pbySlot = tEnc.m_pYuvBuf + VX_ENC_SLOT_PICTURE;
    EXPECT_EQ(vWant, std::vector<uint8_t>(pbySlot, pbySlot + vWant.size()));
    // The picture in the slot starts on a 16-byte boundary.
    EXPECT_EQ(0, reinterpret_cast<uintptr_t>(pbySlot) % 16);
    // Unlocked again: a second lock succeeds.
    EXPECT_EQ(0, pSurface->LockRect(&tLocked, nullptr, 0));

    // Locked by someone else, then the refusals.
    EXPECT_EQ(VX_ENC_SURF_LOCKED, tEnc.VideoFrameWrite(&f, &tParam));
    pSurface->UnlockRect();
    CRdxMemSurface *pRgb = CRdxMemSurface::Create(kSfW, kSfH, RDX_FMT_X8R8G8B8, RDX_POOL_DEFAULT, 0, nullptr);
    ASSERT_NE(nullptr, pRgb);
    tRecord.pSurface = pRgb;
    EXPECT_EQ(VX_ENC_SURF_FORMAT, tEnc.VideoFrameWrite(&f, &tParam));
    tRecord.pSurface = nullptr;
    EXPECT_EQ(VX_ENC_SURF_NULL, tEnc.VideoFrameWrite(&f, &tParam));
    // The refused frames took no slot; the one accepted at the start is still waiting.
    EXPECT_EQ(1, tEnc.m_nCount);
    pRgb->Release();
    pSurface->Release();
}
}  // namespace
