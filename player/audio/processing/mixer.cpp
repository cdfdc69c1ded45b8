// The mixer. Sums are kept in 64 bits in every mode: 32 weighted 16-bit
// inputs can pass 2^31, and the shift and clamp then see the true sum.
#include "audio/processing/mixer.h"

#include <string.h>

#include "audio/processing/fixmath.h"
#include "audio/processing/videomanage.h"

// Adds the selected PCM inputs into 64-bit accumulators, writes the clamped mix, and in two of the
// three modes also writes the mix without each input. AudMixOpen creates an arena and places the
// instance in it; AudMixProcess checks the parameters, clears the accumulators and hands over to
// MixWeighted or Mix32; AudMixClose destroys the arena. The accumulators are scratch space of the
// instance and carry nothing from one call to the next, but two calls at once on one instance
// would mix their sums.
struct TAudMix {
    int64_t anAcc[AUDMIX_MAX_SAMPLES];
    TVideoManage *ptArena;
};

namespace {
// Must hold the whole instance: 2304 accumulators of 8 bytes are already 18432 bytes, before the
// arena pointer and the alignment. Raising AUDMIX_MAX_SAMPLES means raising this too.
const int32_t kMixArenaSize = 18696;
const char *const kszMixTag = "..\\source\\c\\mixer.c";
const int32_t kMixTagLine = 60;

int64_t MixWeight(const TAudMixBuf *pt)
{
    // The upper half of nWeight is ignored and bit 15 is the sign: 0x0100 gives 256, 0xff00 gives
    // -256, which inverts the input at full level.
    return static_cast<int16_t>(static_cast<uint32_t>(pt->nWeight) & 0xffffu);
}

bool MixSelected(uint32_t dwMask, int i)
{
    return ((dwMask >> i) & 1u) != 0;
}

// Every buffer that the call reads or writes is there.
bool MixBuffersGiven(const TAudMixParam *pt)
{
    if (pt->ptOutput == nullptr || pt->ptOutput->pSamples == nullptr) {
        return false;
    }
    const bool bMinus = pt->nMode != AUDMIX_MODE_WEIGHTED;
    // An empty mask needs no input arrays; the mix is then silence. Entries of unselected inputs
    // are not looked at and may be null.
    if (pt->dwMask != 0 && (pt->pptInputs == nullptr || (bMinus && pt->pptMinus == nullptr))) {
        return false;
    }
    for (int i = 0; i < AUDMIX_MAX_INPUTS; ++i) {
        if (!MixSelected(pt->dwMask, i)) {
            continue;
        }
        const TAudMixBuf *ptIn = pt->pptInputs[i];
        if (ptIn == nullptr || ptIn->pSamples == nullptr) {
            return false;
        }
        if (bMinus && (pt->pptMinus[i] == nullptr || pt->pptMinus[i]->pSamples == nullptr)) {
            return false;
        }
    }
    return true;
}

void MixWeighted(TAudMix *ptMix, const TAudMixParam *pt)
{
    const uint32_t n = pt->dwCount;
    int64_t *pnAcc = ptMix->anAcc;
    for (int i = 0; i < AUDMIX_MAX_INPUTS; ++i) {
        if (!MixSelected(pt->dwMask, i)) {
            continue;
        }
        const int64_t nWeight = MixWeight(pt->pptInputs[i]);
        const int16_t *psIn = static_cast<const int16_t *>(pt->pptInputs[i]->pSamples);
        for (uint32_t k = 0; k < n; ++k) {
            pnAcc[k] += nWeight * psIn[k];
        }
    }
    // The inputs are fully summed by now, so in the weighted mode the output may share a buffer
    // with an input. With mix-minus outputs it may not, because the inputs are read again below.
    int16_t *psOut = static_cast<int16_t *>(pt->ptOutput->pSamples);
    for (uint32_t k = 0; k < n; ++k) {
        psOut[k] = FxSat16(pnAcc[k] >> 8);
    }
    if (pt->nMode != AUDMIX_MODE_MINUS) {
        return;
    }
    for (int i = 0; i < AUDMIX_MAX_INPUTS; ++i) {
        if (!MixSelected(pt->dwMask, i)) {
            continue;
        }
        const int64_t nWeight = MixWeight(pt->pptInputs[i]);
        const int16_t *psIn = static_cast<const int16_t *>(pt->pptInputs[i]->pSamples);
        int16_t *psMinus = static_cast<int16_t *>(pt->pptMinus[i]->pSamples);
        for (uint32_t k = 0; k < n; ++k) {
            // Subtracts from the sum before its clamp. Two inputs of 30000 at weight 256 give a
            // mix of 32767, yet each mix-minus is still 30000.
            psMinus[k] = FxSat16((pnAcc[k] - nWeight * psIn[k]) >> 8);
        }
    }
}

void Mix32(TAudMix *ptMix, const TAudMixParam *pt)
{
    const uint32_t n = pt->dwCount;
    int64_t *pnAcc = ptMix->anAcc;
    for (int i = 0; i < AUDMIX_MAX_INPUTS; ++i) {
        if (!MixSelected(pt->dwMask, i)) {
            continue;
        }
        const int32_t *pnIn = static_cast<const int32_t *>(pt->pptInputs[i]->pSamples);
        for (uint32_t k = 0; k < n; ++k) {
            pnAcc[k] += pnIn[k];
        }
    }
    int32_t *pnOut = static_cast<int32_t *>(pt->ptOutput->pSamples);
    for (uint32_t k = 0; k < n; ++k) {
        pnOut[k] = FxSat32(pnAcc[k]);
    }
    for (int i = 0; i < AUDMIX_MAX_INPUTS; ++i) {
        if (!MixSelected(pt->dwMask, i)) {
            continue;
        }
        const int32_t *pnIn = static_cast<const int32_t *>(pt->pptInputs[i]->pSamples);
        int32_t *pnMinus = static_cast<int32_t *>(pt->pptMinus[i]->pSamples);
        for (uint32_t k = 0; k < n; ++k) {
            pnMinus[k] = FxSat32(pnAcc[k] - pnIn[k]);
        }
    }
}
}  // namespace

int AudMixOpen(TAudMix **pptMix, const void *pOpen, void *pReserved)
{
    (void)pReserved;
    if (pptMix == nullptr || pOpen == nullptr) {
        return AUDMIX_ERR_OPEN_ARG;
    }
    TVideoManageParam tParam = {};
    tParam.nSize = kMixArenaSize;
    TVideoManage *ptArena = nullptr;
    if (VideoManageCreate(&ptArena, &tParam) != 0) {
        return AUDMIX_ERR_ARENA;
    }
    TAudMix *ptMix = static_cast<TAudMix *>(
        VideoManageAlloc(ptArena, static_cast<int32_t>(sizeof(TAudMix)), 64, 0xDC, kszMixTag, kMixTagLine));
    if (ptMix == nullptr) {
        // The caller has no handle yet, so the arena must go here or it would leak. *pptMix is
        // written on success alone.
        VideoManageDestroy(ptArena);
        return AUDMIX_ERR_ALLOC;
    }
    ptMix->ptArena = ptArena;
    *pptMix = ptMix;
    return 0;
}

int AudMixProcess(TAudMix *ptMix, const TAudMixParam *ptParam, void *pReserved)
{
    (void)pReserved;
    if (ptMix == nullptr || ptParam == nullptr) {
        return AUDMIX_ERR_PROCESS_ARG;
    }
    const int32_t nMode = ptParam->nMode;
    if (nMode != AUDMIX_MODE_MINUS && nMode != AUDMIX_MODE_32BIT && nMode != AUDMIX_MODE_WEIGHTED) {
        return AUDMIX_ERR_MODE;
    }
    // The mode is checked first because it selects the error code here. The limit protects the
    // fixed accumulator array.
    if (ptParam->dwCount > AUDMIX_MAX_SAMPLES) {
        return nMode == AUDMIX_MODE_32BIT ? AUDMIX_ERR_COUNT32 : AUDMIX_ERR_COUNT16;
    }
    // Comes before the buffer check, so a call with no samples succeeds even with null buffers.
    if (ptParam->dwCount == 0) {
        return 0;
    }
    if (!MixBuffersGiven(ptParam)) {
        return AUDMIX_ERR_PROCESS_ARG;
    }
    // Clears just the dwCount sums this call uses; without it the previous block would be added
    // in.
    memset(ptMix->anAcc, 0, sizeof(ptMix->anAcc[0]) * ptParam->dwCount);
    if (nMode == AUDMIX_MODE_32BIT) {
        Mix32(ptMix, ptParam);
    } else {
        MixWeighted(ptMix, ptParam);
    }
    return 0;
}

int AudMixClose(TAudMix *ptMix)
{
    if (ptMix == nullptr) {
        return 0;
    }
    // The instance lives inside its arena: destroying the arena releases it.
    return VideoManageDestroy(ptMix->ptArena) == 0 ? 0 : AUDMIX_ERR_CLOSE;
}
