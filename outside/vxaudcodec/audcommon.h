// What the codec library's decoder and encoder share: the export mark, sample
// reading at the open widths, and the codecs written here (G.711, DVI4).
#ifndef OUTSIDE_VXAUDCODEC_AUDCOMMON_H
#define OUTSIDE_VXAUDCODEC_AUDCOMMON_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define VXAUD_API extern "C" __attribute__((visibility("default")))

// One sample of interleaved PCM at 8 (unsigned), 16 or 32 (signed) bits.
inline int16_t AudPcm16At(const uint8_t *pby, int nBits, size_t i)
{
    if (nBits == 8) {
        return static_cast<int16_t>((pby[i] - 128) * 256);
    }
    if (nBits == 32) {
        int32_t l;
        memcpy(&l, pby + i * 4, 4);
        return static_cast<int16_t>(l >> 16);
    }
    int16_t s;
    memcpy(&s, pby + i * 2, 2);
    return s;
}

inline float AudFloatAt(const uint8_t *pby, int nBits, size_t i)
{
    if (nBits == 32) {
        int32_t l;
        memcpy(&l, pby + i * 4, 4);
        return static_cast<float>(l) / 2147483648.0f;
    }
    return AudPcm16At(pby, nBits, i) / 32768.0f;
}

int16_t AudAlawToLinear(uint8_t by);
int16_t AudUlawToLinear(uint8_t by);
uint8_t AudLinearToAlaw(int16_t s);
uint8_t AudLinearToUlaw(int16_t s);

// DVI4 state carried from block to block; each block's header repeats it.
struct TAudDviState {
    int nPredicted = 0;
    int nIndex = 0;
};
const size_t kAudDviHeader = 4;
// Decodes a block (header, then two samples a byte) into (nLen - 4) * 2
// samples; false for a block shorter than its header or a bad step index.
bool AudDviDecode(const uint8_t *pby, size_t nLen, int16_t *psOut);
// Encodes nSamples (even) into a block of 4 + nSamples / 2 bytes.
void AudDviEncode(TAudDviState *ptState, const int16_t *psIn, size_t nSamples, uint8_t *pbyOut);

#endif
