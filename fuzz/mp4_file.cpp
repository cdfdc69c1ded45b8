// An MP4 recording, as a recorder's download, a disc or a user's folder hands
// it over, read through the exported file API (fuzzrecording.h).
#include "fuzzrecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    fuzzrec::ReadRecording(1, pby, n);
    return 0;
}
