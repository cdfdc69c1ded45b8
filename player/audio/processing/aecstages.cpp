/* The stages after the echo canceller on each 160-sample block: the noise
 * suppressor's block processor, the gain control's digital path with a
 * fixed table, and a nine-band peaking equaliser in Q24. */
#include "audio/processing/aeccore.h"

const int32_t g_anAecGainTable[AGC_TABLE_SIZE] = {
    11480,  16475,  22960,  32950,  45916,  65888,  91820,  121836, 129148, 130572, 130764,
    130784, 130796, 130796, 130784, 130796, 130796, 130784, 130796, 130796, 130784, 130796,
    130796, 130784, 130796, 130796, 130784, 130796, 130796, 130784, 130796, 130796,
};

namespace {
/* Centre and bandwidth terms of the bands at 31.25 Hz to 7 kHz. */
const int32_t kanEqTerms[AEC_EQ_BANDS][2] = {
    {-16775932, 16639427}, {-16772081, 16502760}, {-16757007, 16236974},
    {-16696429, 15713577}, {-16454846, 14713223}, {-15500126, 12873610},
    {-11863283, 9686330},  {0, 4495441},          {15500126, 5695097},
};
const int32_t kOne24 = 1 << 24;

void MakeCoefs(TAecEqBand *pb)
{
    const int64_t a = g_asAecEqGain[pb->nDb + AEC_EQ_MAX_DB];
    const int64_t c = pb->nWidth;
    const int64_t k = ((kOne24 - c) * a) >> 13;
    const int64_t e = c + kOne24;
    pb->nB0 = static_cast<int32_t>(k + e / 2);
    pb->nB2 = static_cast<int32_t>(e / 2 - k);
    pb->nB1 = pb->nA1 = static_cast<int32_t>((pb->nCentre * e) >> 24);
    pb->nA2 = static_cast<int32_t>(c);
    pb->nMadeForDb = pb->nDb;
}

int64_t MulQ24(int64_t nCoef, int64_t nX)
{
    return (nCoef * nX) >> 24;
}
}  // namespace

void AecEqInit(TAecEq *pt)
{
    for (int i = 0; i < AEC_EQ_BANDS; ++i) {
        TAecEqBand &b = pt->atBand[i];
        b = TAecEqBand();
        b.nCentre = kanEqTerms[i][0];
        b.nWidth = kanEqTerms[i][1];
        MakeCoefs(&b);
    }
}

int AecEqSetGain(TAecEq *pt, int nBand, int nDb)
{
    if (nBand < 0 || nBand >= AEC_EQ_BANDS || nDb < -AEC_EQ_MAX_DB || nDb > AEC_EQ_MAX_DB) {
        return -1;
    }
    pt->atBand[nBand].nDb = nDb;
    return 0;
}

void AecEqStage(TAecEq *pt, int16_t *psBlock)
{
    int32_t anX[AEC_BLOCK];
    for (int n = 0; n < AEC_BLOCK; ++n) {
        anX[n] = static_cast<int32_t>(psBlock[n]) * 2048;
    }
    for (int i = 0; i < AEC_EQ_BANDS; ++i) {
        TAecEqBand &b = pt->atBand[i];
        if (b.nDb != b.nMadeForDb) {
            MakeCoefs(&b);
        }
        if (b.nDb == 0) {
            continue;
        }
        for (int n = 0; n < AEC_BLOCK; ++n) {
            const int64_t y = MulQ24(b.nB0, anX[n]) + MulQ24(b.nB1, b.anX[0]) + MulQ24(b.nB2, b.anX[1]) -
                              MulQ24(b.nA1, b.anY[0]) - MulQ24(b.nA2, b.anY[1]);
            b.anX[1] = b.anX[0];
            b.anX[0] = anX[n];
            b.anY[1] = b.anY[0];
            b.anY[0] = FxSat32(y);
            anX[n] = b.anY[0];
        }
    }
    for (int n = 0; n < AEC_BLOCK; ++n) {
        psBlock[n] = anX[n] < -67106816 ? INT16_MIN : FxSat16(anX[n] >> 11);
    }
}

int AecStagesInit(TAecStages *pt)
{
    AecEqInit(&pt->tEq);
    AgcGainInit(&pt->tGain, g_anAecGainTable);
    return NsxInit(&pt->tNs, 16000);
}

int AecNsStage(TAecStages *pt, int16_t *psBlock, int nMode)
{
    // A mode the suppressor refuses leaves the one it has.
    (void)NsxSetMode(&pt->tNs, nMode);
    return NsxProcessBlock(&pt->tNs, psBlock, nullptr, psBlock, nullptr);
}

int AecGainStage(TAecStages *pt, int16_t *psBlock)
{
    return AgcDigitalProcess(&pt->tGain, psBlock, nullptr, 16000, nullptr) == 0 ? 0 : -1;
}
