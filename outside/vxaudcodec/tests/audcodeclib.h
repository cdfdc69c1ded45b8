// The audio codec library as the audio modules reach it: by name, through
// dlopen and dlsym, with records filled the way they fill them.
#ifndef OUTSIDE_AUDCODECLIB_H
#define OUTSIDE_AUDCODECLIB_H

#include <dlfcn.h>

#include <string>
#include <vector>

#include "testpaths.h"
#include "vxaudcodec.h"

// Binds the codec library at run time and drives its decoder for tests. Load has to succeed before
// a call goes through the function pointers. DecOpen then yields a handle that DecOne feeds one
// payload at a time, while DecAll joins open, decode and close for a whole stream. AudChunks cuts
// a flat byte stream into the payload list that DecAll takes. No destructor unloads the library,
// so the owner calls Unload, after closing its decoder handles.
struct TAudCodecLib {
    void *h = nullptr;
    PFAudDecOpen pfDecOpen = nullptr;
    PFAudDecProcess pfDecProcess = nullptr;
    PFAudDecClose pfDecClose = nullptr;
    PFAudEncOpen pfEncOpen = nullptr;
    PFAudEncProcess pfEncProcess = nullptr;
    PFAudEncClose pfEncClose = nullptr;

    static std::string Path() { return BinaryPath("player/libvxaudcodec.so"); }

    bool Load()
    {
        // RTLD_NOW makes an unresolved symbol fail here instead of at the first call; RTLD_LOCAL
        // keeps the library's names out of the global lookup.
        h = dlopen(Path().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) {
            return false;
        }
        pfDecOpen = reinterpret_cast<PFAudDecOpen>(dlsym(h, "AudDecOpen"));
        pfDecProcess = reinterpret_cast<PFAudDecProcess>(dlsym(h, "AudDecProcess"));
        pfDecClose = reinterpret_cast<PFAudDecClose>(dlsym(h, "AudDecClose"));
        pfEncOpen = reinterpret_cast<PFAudEncOpen>(dlsym(h, "AudEncOpen"));
        pfEncProcess = reinterpret_cast<PFAudEncProcess>(dlsym(h, "AudEncProcess"));
        pfEncClose = reinterpret_cast<PFAudEncClose>(dlsym(h, "AudEncClose"));
        // One missing entry point fails the load, but h stays set, so Unload can still release the
        // library.
        return pfDecOpen && pfDecProcess && pfDecClose && pfEncOpen && pfEncProcess && pfEncClose;
    }

    void Unload()
    {
        if (h != nullptr) {
            // The function pointers keep their old addresses, so they must not be called again
            // before another Load.
            dlclose(h);
            h = nullptr;
        }
    }

    int DecOpen(void **pp, uint32_t dwType, int nBitRate, TAudDecOpusExtra *ptExtra = nullptr) const
    {
        TAudDecParam t = {sizeof(TAudDecParam), dwType, nBitRate, 0, ptExtra};
        TAudDecStatus tStatus = {sizeof(TAudDecStatus), 0, 0, 0};
        // The status record is dropped; callers get only the result code.
        return pfDecOpen(pp, &t, &tStatus);
    }

    // One payload through an open decoder; the PCM is appended to *pabyPcm.
    int DecOne(void *hDec, const std::vector<uint8_t> &abyIn, std::vector<uint8_t> *pabyPcm, int nAacIndex = 0,
               int nChannels = 1, uint32_t dwCap = 32768) const
    {
        std::vector<uint8_t> abyOut(dwCap);
        TAudDecInput tIn = {sizeof(TAudDecInput), abyIn.data(), static_cast<uint32_t>(abyIn.size()), abyOut.data(),
                            dwCap, static_cast<uint32_t>(abyIn.size()), nAacIndex, nChannels, 0};
        TAudDecOutput tOut = {sizeof(TAudDecOutput), 0, 0, 0};
        const int r = pfDecProcess(hDec, &tIn, &tOut);
        if (r == 0) {
            // u32Samples already covers all channels, so two bytes each is the whole size: 640
            // samples make 1280 bytes.
            pabyPcm->insert(pabyPcm->end(), abyOut.begin(), abyOut.begin() + tOut.u32Samples * 2);
        }
        return r;
    }

    // Every payload through a new decoder; *pnFailed counts the refused ones.
    std::vector<uint8_t> DecAll(uint32_t dwType, int nBitRate, const std::vector<std::vector<uint8_t>> &aaby,
                                int *pnFailed, int nAacIndex = 0, int nChannels = 1,
                                TAudDecOpusExtra *ptExtra = nullptr) const
    {
        std::vector<uint8_t> abyPcm;
        *pnFailed = 0;
        void *hDec = nullptr;
        // -1 tells a failed open from a count of refused payloads.
        if (DecOpen(&hDec, dwType, nBitRate, ptExtra) != 0) {
            *pnFailed = -1;
            return abyPcm;
        }
        for (const std::vector<uint8_t> &aby : aaby) {
            if (DecOne(hDec, aby, &abyPcm, nAacIndex, nChannels) != 0) {
                (*pnFailed)++;
            }
        }
        pfDecClose(hDec);
        return abyPcm;
    }
};

// Splits a byte stream into payloads of nChunk bytes (the last may be shorter).
inline std::vector<std::vector<uint8_t>> AudChunks(const std::vector<uint8_t> &aby, size_t nChunk)
{
    std::vector<std::vector<uint8_t>> aaby;
    // nChunk must not be 0, or i would never advance. 400 bytes in chunks of 160 give 160, 160 and
    // 80.
    for (size_t i = 0; i < aby.size(); i += nChunk) {
        aaby.emplace_back(aby.begin() + static_cast<long>(i),
                          aby.begin() + static_cast<long>(i + nChunk < aby.size() ? i + nChunk : aby.size()));
    }
    return aaby;
}

#endif
