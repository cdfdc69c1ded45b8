// An interpolated picture is the rounded average of its two neighbours: what
// a motion-compensated interpolator falls back to where it finds no motion.
#include <string.h>

#include <new>
#include <vector>

#include "frcdll.h"

// Makes an in-between picture by averaging each sample of the new picture with the one before it.
// The caller owns the instance memory; OpenMTFruc puts a pointer to the heap state at its start
// and a result code at a fixed offset. ResetMTFruc then sets the size and the first picture, each
// GetMultiFrame blends and moves on by one picture, and CloseMTFruc frees the state.
#define FRC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// An empty vPrevious means no reset has succeeded yet, and GetMultiFrame refuses to run. The
// current size stays within the maximum given at open.
struct TFrcState {
    int nMaxWidth;
    int nMaxHeight;
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> vPrevious;  // I420, pitch = width
};

// Returns a reference so that open and close can replace the stored pointer. The memory must have
// been through OpenMTFruc, or its bytes are no valid pointer.
TFrcState *&StateOf(void *pInstance)
{
    return *static_cast<TFrcState **>(pInstance);
}

int32_t &ResultOf(void *pInstance)
{
    return *reinterpret_cast<int32_t *>(static_cast<uint8_t *>(pInstance) + FRC_RESULT_OFFSET);
}

// Chroma sizes round up for odd pictures: 5 x 3 gives 15 + 2 * 3 * 2 = 27 bytes.
size_t I420Size(int w, int h)
{
    return static_cast<size_t>(w) * h + 2 * static_cast<size_t>((w + 1) / 2) * ((h + 1) / 2);
}
}  // namespace

FRC_EXPORT void OpenMTFruc(void *pInstance, int nMaxWidth, int nMaxHeight)
{
    if (pInstance == nullptr) {
        return;
    }
    memset(pInstance, 0, FRC_INSTANCE_SIZE);
    if (nMaxWidth <= 0 || nMaxHeight <= 0 || nMaxWidth > 8192 || nMaxHeight > 8192) {
        // Open returns nothing, so failure is reported here. The state pointer stays null from the
        // memset, which makes later reset and frame calls return 1.
        ResultOf(pInstance) = 1;
        return;
    }
    TFrcState *p = new (std::nothrow) TFrcState;
    if (p == nullptr) {
        ResultOf(pInstance) = 6;
        return;
    }
    p->nMaxWidth = nMaxWidth;
    p->nMaxHeight = nMaxHeight;
    StateOf(pInstance) = p;
}

FRC_EXPORT int ResetMTFruc(void *pInstance, int nWidth, int nHeight, const uint8_t *pPicture, uint8_t *)
{
    TFrcState *p = pInstance != nullptr ? StateOf(pInstance) : nullptr;
    if (p == nullptr || pPicture == nullptr || nWidth <= 0 || nHeight <= 0 || nWidth > p->nMaxWidth ||
        nHeight > p->nMaxHeight) {
        return 1;
    }
    p->nWidth = nWidth;
    p->nHeight = nHeight;
    p->vPrevious.assign(pPicture, pPicture + I420Size(nWidth, nHeight));
    return 0;
}

FRC_EXPORT int CloseMTFruc(void *pInstance)
{
    if (pInstance != nullptr) {
        delete StateOf(pInstance);
        // Clearing the pointer makes a second close harmless, since deleting null does nothing.
        StateOf(pInstance) = nullptr;
    }
    return 0;
}

FRC_EXPORT int GetMultiFrame(void *pInstance, const uint8_t *pPicture, uint8_t *pY, uint8_t *pU, uint8_t *pV,
                             uint8_t *, int nYPitch, int nUPitch, int nVPitch)
{
    TFrcState *p = pInstance != nullptr ? StateOf(pInstance) : nullptr;
    if (p == nullptr || p->vPrevious.empty() || pPicture == nullptr || pY == nullptr || pU == nullptr ||
        pV == nullptr) {
        return 1;
    }
    const int w = p->nWidth;
    const int h = p->nHeight;
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    const uint8_t *aPrev[3] = {p->vPrevious.data(), p->vPrevious.data() + static_cast<size_t>(w) * h,
                               p->vPrevious.data() + static_cast<size_t>(w) * h + static_cast<size_t>(cw) * ch};
    const uint8_t *aCur[3] = {pPicture, pPicture + static_cast<size_t>(w) * h,
                              pPicture + static_cast<size_t>(w) * h + static_cast<size_t>(cw) * ch};
    uint8_t *aOut[3] = {pY, pU, pV};
    const int anPitch[3] = {nYPitch, nUPitch, nVPitch};
    for (int i = 0; i < 3; ++i) {
        const int pw = i == 0 ? w : cw;
        const int ph = i == 0 ? h : ch;
        for (int y = 0; y < ph; ++y) {
            // Input planes are packed at their own width, while each output plane has the caller's
            // pitch.
            const uint8_t *a = aPrev[i] + static_cast<size_t>(y) * pw;
            const uint8_t *b = aCur[i] + static_cast<size_t>(y) * pw;
            uint8_t *o = aOut[i] + static_cast<size_t>(y) * anPitch[i];
            for (int x = 0; x < pw; ++x) {
                // The sum is an int, so 255 + 255 + 1 does not wrap; 10 and 11 give 11.
                o[x] = static_cast<uint8_t>((a[x] + b[x] + 1) / 2);
            }
        }
    }
    // Done after the loop, or the new picture would be averaged with itself.
    p->vPrevious.assign(pPicture, pPicture + I420Size(w, h));
    return 0;
}
