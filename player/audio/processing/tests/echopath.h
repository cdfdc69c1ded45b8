// The room the echo canceller's tests and benchmark put the far end through,
// so that both measure the canceller on the same echo.
#ifndef RENDIX_AUDIO_PROCESSING_TESTS_ECHOPATH_H
#define RENDIX_AUDIO_PROCESSING_TESTS_ECHOPATH_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <random>
#include <vector>

// The far end 20 ms late (at 16 kHz), through a random tail decaying over
// about 100 ms with -6 dB of energy in all, plus noise near -70 dBFS.
inline std::vector<int16_t> EchoPath(const std::vector<int16_t> &asFar)
{
    const size_t nBulk = 320;
    std::mt19937 gen(11);
    std::normal_distribution<double> dist(0, 1);
    std::vector<double> adTail(1600);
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

#endif
