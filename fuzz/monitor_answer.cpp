// The recorder's monitor-output answers: the capability (its layout words must stay terminated inside
// their field), an output's layout and its bindings, whose counts must stay within their records. Each
// record sits alone on the heap, so the address checker sees a write past it.
#include <memory>

#include "api/live/monitorxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetFrameCap> pCap;
    if (FuzzParseKept(pby, n, &ParseXmlGetFrameCap, &pCap, false) != nullptr) {
        FuzzCheckTerminated(pCap->achLayoutStyle, sizeof(pCap->achLayoutStyle));
    }
    std::unique_ptr<TNetFrameStyle> pStyle;
    if (FuzzParseKept(pby, n, &ParseXmlGetFrameStyle, &pStyle, false) != nullptr &&
        pStyle->wWindowNum > NET_FRAME_MAX_WINDOW_NUM) {
        abort();
    }
    std::unique_ptr<TNetBindList> pList;
    if (FuzzParseKept(pby, n, &ParseXmlGetBindList, &pList, false) != nullptr && pList->wBindNum > NET_MAX_BIND_NUM) {
        abort();
    }
    return 0;
}
