// The recorder's picture search pages: the count kept within the record, every
// item's texts terminated within their fields and its user-defined events 0 or 1.
#include <stdlib.h>

#include <memory>

#include "api/record/recpicxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetSnapPicList> pList;
    const TNetSnapPicList *ptList = FuzzParseKept(pby, n, ParseXmlSnapPicQuery, &pList, false);
    if (ptList->nNum < 0 || ptList->nNum > NET_MAX_SNAPPIC_NUM) {
        abort();
    }
    for (int i = 0; i < NET_MAX_SNAPPIC_NUM; i++) {
        const TNetSnapPicInfo &t = ptList->atSnapPicInfo[i];
        FuzzCheckTerminated(t.szUri, sizeof(t.szUri));
        FuzzCheckTerminated(t.szTime, sizeof(t.szTime));
        for (uint32_t b : t.abUsrDefEvent) {
            if (b > 1) {
                abort();
            }
        }
    }
    return 0;
}
