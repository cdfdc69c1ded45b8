// The recorder's answers of the recording calls: the record manager's
// capabilities, its record and snapshot event lists with the user-defined
// events, and the download port. Each record sits alone on the heap, so the
// address checker sees a parser that writes past it.
#include <memory>

#include "api/record/recxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TNetRecMgrCap> pCap(new TNetRecMgrCap());
        ParseXmlGetRecMgrCap(vText.data(), pCap.get());
    }
    for (bool bSnap : {false, true}) {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<TRecEventOffer> pOffer(new TRecEventOffer());
        ParseXmlGetRecEventOffer(vText.data(), bSnap, pOffer.get());
    }
    {
        std::vector<char> vText = FuzzText(pby, n);
        std::unique_ptr<u16> pPort(new u16(0));
        ParseXmlGetCurDownLoadPort(vText.data(), pPort.get());
    }
    return 0;
}
