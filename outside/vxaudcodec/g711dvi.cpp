// G.711 and DVI4 (IMA ADPCM with the state in each block's header), written
// here because they are a few lines each and must match the standard tables.
#include "audcommon.h"

// The XOR undoes A-law's inversion of every other bit. The added 8 puts the result in the middle
// of its step, and from segment 1 on 0x108 also restores the implied leading bit. 0xd5 gives 8 and
// 0x55 gives -8; no code gives 0.
int16_t AudAlawToLinear(uint8_t by)
{
    by ^= 0x55;
    int n = (by & 0x0f) << 4;
    const int nSeg = (by & 0x70) >> 4;
    if (nSeg == 0) {
        n += 8;
    } else {
        n = (n + 0x108) << (nSeg - 1);
    }
    return static_cast<int16_t>((by & 0x80) ? n : -n);
}

// Mu-law is sent inverted and with a bias of 0x84, taken off again at the end: 0xff gives 0, 0x00
// gives -32124.
int16_t AudUlawToLinear(uint8_t by)
{
    by = static_cast<uint8_t>(~by);
    int n = (((by & 0x0f) << 3) + 0x84) << ((by & 0x70) >> 4);
    return static_cast<int16_t>((by & 0x80) ? 0x84 - n : n - 0x84);
}

namespace {
// First value above each segment (A-law on 13 bits, mu-law on 14).
const int g_anAlawEnd[8] = {0x1f, 0x3f, 0x7f, 0xff, 0x1ff, 0x3ff, 0x7ff, 0xfff};
const int g_anUlawEnd[8] = {0x3f, 0x7f, 0xff, 0x1ff, 0x3ff, 0x7ff, 0xfff, 0x1fff};

// Returns 8 for a value above the last end; the callers test for it.
int SegmentOf(int n, const int *anEnd)
{
    int i = 0;
    while (i < 8 && n > anEnd[i]) {
        i++;
    }
    return i;
}

// Indexed 0 to 88, the range that DviStep and AudDviDecode enforce.
const int g_anDviStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int g_anDviIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// Applies one code to the state: the decoder's step, which the encoder repeats
// so that both stay in step.
int16_t DviStep(TAudDviState *pt, int nCode)
{
    const int nStep = g_anDviStep[pt->nIndex];
    // The eighth of a step is always added, as rounding. At index 0 the step is 7, so code 7 moves
    // by 0 + 7 + 3 + 1 = 11 and raises the index to 8.
    int nDiff = nStep >> 3;
    if (nCode & 4) {
        nDiff += nStep;
    }
    if (nCode & 2) {
        nDiff += nStep >> 1;
    }
    if (nCode & 1) {
        nDiff += nStep >> 2;
    }
    int n = (nCode & 8) ? pt->nPredicted - nDiff : pt->nPredicted + nDiff;
    n = n < -32768 ? -32768 : (n > 32767 ? 32767 : n);
    pt->nPredicted = n;
    const int nIndex = pt->nIndex + g_anDviIndexStep[nCode & 7];
    pt->nIndex = nIndex < 0 ? 0 : (nIndex > 88 ? 88 : nIndex);
    return static_cast<int16_t>(n);
}
}  // namespace

// Works on 13 bits; -n - 1 folds the negative side onto 0 and up. 1000 becomes 125, segment 2,
// code 0xfa, which decodes to 1008.
uint8_t AudLinearToAlaw(int16_t s)
{
    int n = s >> 3;
    int nMask = 0xd5;
    if (n < 0) {
        nMask = 0x55;
        n = -n - 1;
    }
    const int nSeg = SegmentOf(n, g_anAlawEnd);
    if (nSeg >= 8) {
        return static_cast<uint8_t>(0x7f ^ nMask);
    }
    int nCode = nSeg << 4;
    nCode |= nSeg < 2 ? (n >> 1) & 0x0f : (n >> nSeg) & 0x0f;
    return static_cast<uint8_t>(nCode ^ nMask);
}

// Works on 14 bits: 1000 becomes 250, plus the bias 33 is 283, segment 3, code 0xce, which decodes
// to 988. A clipped value reaches 8192, just past the last segment, and takes the outermost code.
uint8_t AudLinearToUlaw(int16_t s)
{
    int n = s >> 2;
    int nMask = 0xff;
    if (n < 0) {
        n = -n;
        nMask = 0x7f;
    }
    if (n > 8159) {
        n = 8159;
    }
    n += 0x84 >> 2;
    const int nSeg = SegmentOf(n, g_anUlawEnd);
    if (nSeg >= 8) {
        return static_cast<uint8_t>(0x7f ^ nMask);
    }
    return static_cast<uint8_t>(((nSeg << 4) | ((n >> (nSeg + 1)) & 0x0f)) ^ nMask);
}

bool AudDviDecode(const uint8_t *pby, size_t nLen, int16_t *psOut)
{
    // A larger index would read beyond the step table.
    if (nLen < kAudDviHeader || pby[2] > 88) {
        return false;
    }
    // The state starts from the block's own header, so a lost block does not disturb the next one.
    TAudDviState t;
    t.nPredicted = static_cast<int16_t>((pby[0] << 8) | pby[1]);
    t.nIndex = pby[2];
    for (size_t i = kAudDviHeader; i < nLen; i++) {
        *psOut++ = DviStep(&t, pby[i] >> 4);
        *psOut++ = DviStep(&t, pby[i] & 0x0f);
    }
    return true;
}

namespace {
// Compares the difference with the step, its half and its quarter. From predictor 0 and index 0,
// sample 10 passes 7, then 3, and gives code 6.
int DviCode(TAudDviState *pt, int nSample)
{
    int nDiff = nSample - pt->nPredicted;
    int nCode = 0;
    if (nDiff < 0) {
        nCode = 8;
        nDiff = -nDiff;
    }
    int nStep = g_anDviStep[pt->nIndex];
    for (int nBit = 4; nBit > 0; nBit >>= 1) {
        if (nDiff >= nStep) {
            nCode |= nBit;
            nDiff -= nStep;
        }
        nStep >>= 1;
    }
    // Moves the predictor to what the decoder will compute, not to the true sample, so that errors
    // do not build up.
    DviStep(pt, nCode);
    return nCode;
}
}  // namespace

void AudDviEncode(TAudDviState *ptState, const int16_t *psIn, size_t nSamples, uint8_t *pbyOut)
{
    // Written before any sample is coded: the header must hold the state the block starts from.
    const uint16_t wPredicted = static_cast<uint16_t>(ptState->nPredicted);
    pbyOut[0] = static_cast<uint8_t>(wPredicted >> 8);
    pbyOut[1] = static_cast<uint8_t>(wPredicted);
    pbyOut[2] = static_cast<uint8_t>(ptState->nIndex);
    pbyOut[3] = 0;
    for (size_t i = 0; i + 1 < nSamples; i += 2) {
        const int nHigh = DviCode(ptState, psIn[i]);
        const int nLow = DviCode(ptState, psIn[i + 1]);
        pbyOut[kAudDviHeader + i / 2] = static_cast<uint8_t>((nHigh << 4) | nLow);
    }
}
