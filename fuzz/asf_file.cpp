// An ASF recording, with or without the private header in front, read
// through the exported file API (fuzzrecording.h): the header objects, the
// data packets and the simple index of the whole reading path.
#include "fuzzrecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    fuzzrec::ReadRecording(0, pby, n);
    return 0;
}
