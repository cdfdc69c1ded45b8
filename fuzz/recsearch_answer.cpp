// The recorder's answers of the record searches: month maps, search task
// creation, result pages with their start-time texts, and cut recordings.
// Each record sits alone on the heap; the page's counts must stay within
// the record's arrays and its texts terminated.
#include <stdlib.h>

#include <memory>

#include "api/record/recsearchxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetChnMonthRec> pMonth;
    const TNetChnMonthRec *ptMonth = FuzzParseKept(pby, n, ParseXmlGetMonthMap, &pMonth, true);
    if (ptMonth != nullptr && ptMonth->nChnNum > NET_MAX_MONTHREC_CHN_NUM) {
        abort();
    }
    FuzzParseAlone(pby, n, ParseXmlRecCreateTask);

    std::unique_ptr<TNetChnRecList> pList;
    const TNetChnRecList *ptList = FuzzParseKept(pby, n, ParseXmlRecTaskPage, &pList, false);
    if (ptList->nRecNum > NET_MAX_REC_ITEM_NUM) {
        abort();
    }
    for (const TNetChnRecItem &t : ptList->atChnRecItem) {
        FuzzCheckTerminated(t.szStartTime, sizeof(t.szStartTime));
        FuzzCheckTerminated(t.szRecUrl, sizeof(t.szRecUrl));
        FuzzCheckTerminated(t.szThumbnailUrl, sizeof(t.szThumbnailUrl));
    }

    std::unique_ptr<TNetCutRecList> pCut;
    const TNetCutRecList *ptCut = FuzzParseKept(pby, n, ParseXmlCutRecQuery, &pCut, false);
    if (ptCut->nReturnNum > NET_MAX_REC_ITEM_NUM) {
        abort();
    }
    return 0;
}
