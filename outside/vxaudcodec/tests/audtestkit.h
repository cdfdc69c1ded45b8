// What the audio library tests share: a scratch folder, files made by the
// outside tools, and the measures (SNR at the best lag, correlation, sox's
// frequency) that compare our PCM with theirs.
#ifndef OUTSIDE_AUDTESTKIT_H
#define OUTSIDE_AUDTESTKIT_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolrun.h"

inline std::string AudMakeTempDir(const char *szTag)
{
    std::string s = std::string("/tmp/") + szTag + ".XXXXXX";
    std::vector<char> ach(s.begin(), s.end());
    ach.push_back('\0');
    return mkdtemp(ach.data()) != nullptr ? std::string(ach.data()) : std::string();
}

inline std::vector<uint8_t> AudReadFile(const std::string &sPath)
{
    std::ifstream t(sPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(t), std::istreambuf_iterator<char>());
}

inline bool AudWriteFile(const std::string &sPath, const std::vector<uint8_t> &aby)
{
    std::ofstream t(sPath, std::ios::binary);
    t.write(reinterpret_cast<const char *>(aby.data()), static_cast<std::streamsize>(aby.size()));
    return static_cast<bool>(t);
}

inline std::vector<int16_t> AudAsPcm16(const std::vector<uint8_t> &aby)
{
    std::vector<int16_t> as(aby.size() / 2);
    memcpy(as.data(), aby.data(), as.size() * 2);
    return as;
}

// Samples of any width as floats in [-1, 1).
inline std::vector<double> AudAsDouble(const std::vector<uint8_t> &aby, int nBits)
{
    std::vector<double> ad;
    const size_t nBytes = static_cast<size_t>(nBits / 8);
    for (size_t i = 0; i + nBytes <= aby.size(); i += nBytes) {
        if (nBits == 8) {
            ad.push_back((aby[i] - 128) / 128.0);
        } else if (nBits == 16) {
            int16_t s;
            memcpy(&s, &aby[i], 2);
            ad.push_back(s / 32768.0);
        } else {
            int32_t l;
            memcpy(&l, &aby[i], 4);
            ad.push_back(l / 2147483648.0);
        }
    }
    return ad;
}

// The SNR in dB of b against the reference a over the samples both cover,
// with b shifted by nLag.
inline double AudSnrAt(const std::vector<double> &a, const std::vector<double> &b, int nLag, size_t nCount)
{
    double dSig = 0;
    double dErr = 0;
    for (size_t i = 0; i < a.size() && i < nCount; i++) {
        const long j = static_cast<long>(i) + nLag;
        if (j < 0 || j >= static_cast<long>(b.size())) {
            continue;
        }
        dSig += a[i] * a[i];
        dErr += (a[i] - b[j]) * (a[i] - b[j]);
    }
    return dSig == 0 ? -1000 : (dErr == 0 ? 200.0 : 10 * log10(dSig / dErr));
}

// The SNR at the lag of b (within ±nMaxLag) that fits the first second or so best.
inline double AudBestSnr(const std::vector<double> &a, const std::vector<double> &b, int nMaxLag, int *pnLag = nullptr)
{
    int nBest = 0;
    double dBest = -1000;
    for (int nLag = -nMaxLag; nLag <= nMaxLag; nLag++) {
        const double d = AudSnrAt(a, b, nLag, 32768);
        if (d > dBest) {
            dBest = d;
            nBest = nLag;
        }
    }
    if (pnLag != nullptr) {
        *pnLag = nBest;
    }
    return AudSnrAt(a, b, nBest, a.size());
}

// The largest normalised cross-correlation of b with a within ±nMaxLag.
inline double AudBestCorrelation(const std::vector<double> &a, const std::vector<double> &b, int nMaxLag)
{
    double dBest = -1;
    for (int nLag = -nMaxLag; nLag <= nMaxLag; nLag++) {
        double dAB = 0;
        double dAA = 0;
        double dBB = 0;
        for (size_t i = 0; i < a.size(); i++) {
            const long j = static_cast<long>(i) + nLag;
            if (j < 0 || j >= static_cast<long>(b.size())) {
                continue;
            }
            dAB += a[i] * b[j];
            dAA += a[i] * a[i];
            dBB += b[j] * b[j];
        }
        if (dAA > 0 && dBB > 0 && dAB / sqrt(dAA * dBB) > dBest) {
            dBest = dAB / sqrt(dAA * dBB);
        }
    }
    return dBest;
}

// sox's "Rough frequency" of a raw signed 16-bit file; -1 when sox gives none.
inline double AudSoxFrequency(const std::string &sRaw, int nRate, int nChannels)
{
    const std::string s = RunTool("sox -t raw -e signed -b 16 -r " + std::to_string(nRate) + " -c " +
                                  std::to_string(nChannels) + " '" + sRaw + "' -n stat 2>&1");
    const size_t n = s.find("Rough   frequency:");
    return n == std::string::npos ? -1 : atof(s.c_str() + n + 18);
}

#endif
