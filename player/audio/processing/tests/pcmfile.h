// Mono WAV files for the processing tests, which hand them to sox and
// espeak-ng; raw PCM is read through the fixtures' ReadPcm.
#ifndef RENDIX_AUDIO_PROCESSING_TESTS_PCMFILE_H
#define RENDIX_AUDIO_PROCESSING_TESTS_PCMFILE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "filebytes.h"

// A 16-bit mono WAV file of the samples; false when it cannot be written.
inline bool WriteWavMono(const std::string &strPath, const std::vector<int16_t> &as, int nRate)
{
    std::vector<uint8_t> aby;
    auto Put = [&aby](uint32_t dw, int nBytes) {
        for (int i = 0; i < nBytes; ++i) {
            aby.push_back(static_cast<uint8_t>(dw >> (8 * i)));
        }
    };
    auto PutTag = [&aby](const char *sz) { aby.insert(aby.end(), sz, sz + 4); };
    const uint32_t dwData = static_cast<uint32_t>(as.size() * 2);
    PutTag("RIFF");
    Put(36 + dwData, 4);
    PutTag("WAVE");
    PutTag("fmt ");
    Put(16, 4);
    Put(1, 2);  // PCM
    Put(1, 2);  // mono
    Put(static_cast<uint32_t>(nRate), 4);
    Put(static_cast<uint32_t>(nRate) * 2, 4);
    Put(2, 2);
    Put(16, 2);
    PutTag("data");
    Put(dwData, 4);
    for (int16_t s : as) {
        Put(static_cast<uint16_t>(s), 2);
    }
    return WriteFileBytes(strPath, aby);
}

#endif
