// The recorder's monitor-output answers: the capability (its layout words must stay terminated inside
// their field), an output's layout, its bindings, decoder states and snapshots, whose counts must stay
// within their records, and the decoding, display and snapshot-setting answers. Each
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
    FuzzParseAlone(pby, n, &ParseXmlGetDecMode);
    FuzzParseAlone(pby, n, &ParseXmlGetVideoStreamInfo);
    FuzzParseAlone(pby, n, &ParseXmlGetDisMode);
    std::unique_ptr<TNetDecStateList> pStates;
    if (FuzzParseKept(pby, n, &ParseXmlGetDecState, &pStates, false) != nullptr &&
        pStates->nNum > NET_MAX_DEC_STATE_NUM) {
        abort();
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetSnapResult[]> pResults(new TNetSnapResult[2]());
        s32 nNum = 2;
        ParseXmlSnap(vText.data(), &nNum, pResults.get());
        if (nNum > 2) {
            abort();
        }
    }
    FuzzParseAlone(pby, n, &ParseXmlGetSnapCfg);
    FuzzParseAlone(pby, n, &ParseXmlSeriesSnap);
    return 0;
}
