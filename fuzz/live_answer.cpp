// The recorder's answer with a live stream's address: the address must stay
// terminated inside its field, and the record alone on the heap lets the
// address checker see a write past it.
#include <memory>

#include "api/live/livexml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::vector<char> vText = FuzzText(pby, n);
    std::unique_ptr<TNetRtspRealStreamUrl> pUrl(new TNetRtspRealStreamUrl());
    if (ParseXmlGetRtspRealStreamUrl(vText.data(), pUrl.get())) {
        FuzzCheckTerminated(pUrl->szRtspUrl, sizeof(pUrl->szRtspUrl) - 1);
    }
    return 0;
}
