// Where a benchmark finds what it needs, from the build tree it was built in
// (tests/fixtures/testpaths.h), so that it runs from any folder.
#ifndef BENCH_BENCHPATHS_H
#define BENCH_BENCHPATHS_H

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "testpaths.h"

namespace benchpaths {

// The codec stand-in library built beside the benchmarks; VXCODEC_LIB names another.
inline std::string CodecLib()
{
    const char *sz = getenv("VXCODEC_LIB");
    return sz != nullptr && *sz != '\0' ? std::string(sz) : BinaryPath("player/libvxcodec.so");
}

// A folder of the build tree for data that a benchmark makes once and reuses
// (SCENARA_BENCH_DIR names another).
inline std::string DataDir()
{
    const char *sz = getenv("SCENARA_BENCH_DIR");
    const std::string str = sz != nullptr && *sz != '\0' ? std::string(sz) : BinaryPath("bench/data");
    mkdir(str.c_str(), 0755);
    return str;
}

}  // namespace benchpaths

#endif
