// Signals for the echo tests: espeak-ng speech made 16 kHz by sox, the far
// end through a synthetic room, and the echo reduction over far-active parts.
#ifndef RENDIX_AUDIO_PROCESSING_TESTS_ECHOPATH_H
#define RENDIX_AUDIO_PROCESSING_TESTS_ECHOPATH_H

#include <math.h>
#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "pcmfile.h"
#include "toolrun.h"

// Speech in 16-bit mono at 16 kHz, normalised to the peak; empty when the
// tools fail. The files stay in strDir.
inline std::vector<int16_t> EchoSpeech(const std::string &strDir, const std::string &strName,
                                       const std::string &strVoice, const std::string &strText, int nPeakDb)
{
    const std::string strWav = strDir + "/" + strName + ".wav";
    const std::string strRaw = strDir + "/" + strName + ".raw";
    RunTool("espeak-ng -v " + strVoice + " -s 160 -w '" + strWav + "' '" + strText + "' 2>&1");
    RunTool("sox -R '" + strWav + "' -t raw -r 16000 -b 16 -c 1 -e signed-integer '" + strRaw + "' gain -n " +
            std::to_string(nPeakDb) + " 2>&1");
    return ReadPcm(strRaw);
}

// The far end through the room: nBulk samples late, a random tail of nTail
// taps decaying with a 20 ms time constant and -6 dB of energy in all, and
// noise near -70 dBFS. The same seed each time, so runs repeat.
inline std::vector<int16_t> EchoRoom(const std::vector<int16_t> &asFar, size_t nBulk, size_t nTail = 1600)
{
    std::mt19937 gen(11);
    std::normal_distribution<double> dist(0, 1);
    std::vector<double> adTail(nTail);
    double dEnergy = 0;
    for (size_t n = 0; n < adTail.size(); ++n) {
        adTail[n] = dist(gen) * exp(-static_cast<double>(n) / 320.0);
        dEnergy += adTail[n] * adTail[n];
    }
    for (double &d : adTail) {
        d *= sqrt(0.25 / dEnergy);
    }
    std::vector<int16_t> as(asFar.size());
    for (size_t n = 0; n < as.size(); ++n) {
        double d = 10 * dist(gen);
        for (size_t t = 0; t < adTail.size() && t + nBulk <= n; ++t) {
            d += adTail[t] * asFar[n - nBulk - t];
        }
        as[n] = static_cast<int16_t>(lround(d > 32767 ? 32767 : d < -32768 ? -32768 : d));
    }
    return as;
}

inline double EchoEnergy(const std::vector<int16_t> &as, size_t nFrom, size_t nLen)
{
    double d = 0;
    for (size_t n = nFrom; n < nFrom + nLen && n < as.size(); ++n) {
        d += static_cast<double>(as[n]) * as[n];
    }
    return d;
}

// ERLE in dB over the 20 ms frames from nFrom on whose far end, nBulk
// earlier, carries at least 0.3 of the mean energy, leaving out the frames
// that touch [nSkipFrom, nSkipEnd); NaN when there is none.
inline double EchoErle(const std::vector<int16_t> &asFar, const std::vector<int16_t> &asNear,
                       const std::vector<int16_t> &asOut, size_t nBulk, size_t nFrom, size_t nSkipFrom = 0,
                       size_t nSkipEnd = 0)
{
    const size_t nFrame = 320;
    const double dFarMean = EchoEnergy(asFar, 0, asFar.size()) / static_cast<double>(asFar.size()) * nFrame;
    double dNear = 0, dOut = 0;
    for (size_t n = nFrom; n + nFrame <= asOut.size() && n + nFrame <= asNear.size(); n += nFrame) {
        const bool bSkipped = n + nFrame > nSkipFrom && n < nSkipEnd;
        if (!bSkipped && n >= nBulk && EchoEnergy(asFar, n - nBulk, nFrame) > 0.3 * dFarMean) {
            dNear += EchoEnergy(asNear, n, nFrame);
            dOut += EchoEnergy(asOut, n, nFrame);
        }
    }
    return dNear > 0 ? 10 * log10(dNear / (dOut + 1)) : NAN;
}

// Correlation of y with x delayed by the lag that fits best (the cancellers'
// delay lies within 400 samples), over [nFrom, nEnd).
inline double EchoCorrelation(const std::vector<int16_t> &asX, const std::vector<int16_t> &asY, size_t nFrom,
                              size_t nEnd)
{
    double dBest = 0;
    for (size_t nLag = 0; nLag <= 400; ++nLag) {
        double dXY = 0, dXX = 0, dYY = 0;
        for (size_t n = nFrom + nLag; n < nEnd; ++n) {
            const double x = asX[n - nLag], y = asY[n];
            dXY += x * y;
            dXX += x * x;
            dYY += y * y;
        }
        dBest = dXY / sqrt(dXX * dYY + 1) > dBest ? dXY / sqrt(dXX * dYY + 1) : dBest;
    }
    return dBest;
}

#endif
