// The recorder's face, person and car snapshot search pages. Each record sits
// alone on the heap; counts must stay within the arrays and texts terminated.
#include <memory>

#include "api/analysis/snapsearchxml.h"
#include "fuzztext.h"

// One input is tried on the face, person and car parsers in turn, each with a list of its own. A
// list is inspected only when FuzzParseKept returns non-null, and a count or text out of bounds
// ends in abort().
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetFaceSnapList> pFace;
    if (FuzzParseKept(pby, n, ParseXmlFaceSnapSearch, &pFace, true) != nullptr) {
        // A count equal to the limit passes, as it means a full array.
        if (pFace->dwItemNum > NET_MAX_SEARCH_ITEM_NUM) {
            abort();
        }
        // Covers every slot, also those past dwItemNum, so the parser must leave unused texts
        // terminated.
        for (const TNetFaceSnapItem &t : pFace->atItem) {
            FuzzCheckTerminated(t.szPicPath, sizeof(t.szPicPath));
            FuzzCheckTerminated(t.szOrgPicUrl, sizeof(t.szOrgPicUrl));
        }
        // This text belongs to the page, not to an item, so it is checked even when the page is
        // empty.
        FuzzCheckTerminated(pFace->szLastResultTime, sizeof(pFace->szLastResultTime));
    }
    std::unique_ptr<TNetPersonSnapList> pPerson;
    if (FuzzParseKept(pby, n, ParseXmlPersonSnapSearch, &pPerson, true) != nullptr) {
        if (pPerson->dwItemNum > NET_MAX_SEARCH_ITEM_NUM) {
            abort();
        }
        for (const TNetPersonSnapItem &t : pPerson->atItem) {
            FuzzCheckTerminated(t.szPicPath, sizeof(t.szPicPath));
        }
    }
    std::unique_ptr<TNetCarSnapList> pCar;
    if (FuzzParseKept(pby, n, ParseXmlCarSnapSearch, &pCar, true) != nullptr) {
        if (pCar->dwItemNum > NET_MAX_SEARCH_ITEM_NUM) {
            abort();
        }
        for (const TNetCarSnapItem &t : pCar->atItem) {
            FuzzCheckTerminated(t.szCarNumber, sizeof(t.szCarNumber));
            FuzzCheckTerminated(t.szCarBrand, sizeof(t.szCarBrand));
            FuzzCheckTerminated(t.szEventDesc, sizeof(t.szEventDesc));
        }
    }
    return 0;
}
