// What the audio decode and encode benchmarks share: the codec library loaded
// the way the engine loads it, and a callback that counts the bytes it is handed.
#ifndef BENCH_AUDCODECBENCH_H
#define BENCH_AUDCODECBENCH_H

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdint.h>

#include "rdxdllmanage.h"
#include "rdxlog.h"
#include "testpaths.h"
#include "rdxframe.h"

struct TAudBenchSink {
    uint64_t qwBytes = 0;
    static void OnFrame(int, __tVXFrameInfo *pFrame, void *pContext)
    {
        static_cast<TAudBenchSink *>(pContext)->qwBytes += pFrame->dwDataLen;
    }
};

// libvxaudcodec.so started up; null (and the benchmark skipped) when it is not built.
inline void *AudBenchLoadCodec(benchmark::State &state)
{
    RdxConfigLog(RDX_LOG_STDOUT, RDX_LOG_ERROR, nullptr, 5120, 32);
    void *hLib = dlopen(BinaryPath("player/libvxaudcodec.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (hLib == nullptr) {
        state.SkipWithError("libvxaudcodec.so is not built");
        return nullptr;
    }
    Dll_StartUp(hLib);
    return hLib;
}

// After the module's own clean-up.
inline void AudBenchUnloadCodec(void *hLib)
{
    Dll_CleanUp();
    dlclose(hLib);
}

inline void AudBenchCount(benchmark::State &state, int nFailed, size_t nFrames, uint64_t qwOurs, uint64_t qwRef)
{
    state.counters["failed_frames"] = nFailed;
    state.counters["frames"] = static_cast<double>(nFrames);
    benchmark::DoNotOptimize(qwOurs);
    benchmark::DoNotOptimize(qwRef);
}

#endif
