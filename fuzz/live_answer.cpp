// The recorder's live-view answers: a live stream's address, which must stay
// terminated inside its field, and an output's volume. Each record sits alone
// on the heap, so the address checker sees a write past it.
#include <memory>

#include "api/live/livexml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetRtspRealStreamUrl> pUrl(new TNetRtspRealStreamUrl());
        if (ParseXmlGetRtspRealStreamUrl(vText.data(), pUrl.get())) {
            FuzzCheckTerminated(pUrl->szRtspUrl, sizeof(pUrl->szRtspUrl) - 1);
        }
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetVolume> pVolume(new TNetVolume());
        ParseXmlGetVolume(vText.data(), pVolume.get());
    }
    return 0;
}
