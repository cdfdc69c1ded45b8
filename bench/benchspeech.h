// Spoken text made by espeak-ng and cut by sox to raw 16-bit mono at a rate
// and a normalised level: the same speech goes to both sides of a benchmark.
#ifndef BENCH_BENCHSPEECH_H
#define BENCH_BENCHSPEECH_H

#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "benchpaths.h"
#include "filebytes.h"

// The samples, kept as <strStem>_<nRate>.raw in the data folder; empty when
// espeak-ng or sox fails.
inline std::vector<int16_t> BenchSpeech(const std::string &strStem, const std::string &strText, int nWordsPerMinute,
                                        int nRate, int nGainDb)
{
    const std::string strDir = benchpaths::DataDir();
    const std::string strWav = strDir + "/" + strStem + ".wav";
    const std::string strRaw = strDir + "/" + strStem + "_" + std::to_string(nRate) + ".raw";
    const std::string strCmd = "espeak-ng -s " + std::to_string(nWordsPerMinute) + " -w '" + strWav + "' '" +
                               strText + "' && sox -R '" + strWav + "' -t raw -r " + std::to_string(nRate) +
                               " -b 16 -c 1 -e signed-integer '" + strRaw + "' gain -n " + std::to_string(nGainDb);
    if (system(strCmd.c_str()) != 0) {
        return {};
    }
    return ReadPcm(strRaw);
}

#endif
