// The recorder's answers of the record tags and locks: recent names, tag
// search creation and pages with their time texts, lock section sizes with
// their split times. Each record sits alone on the heap; counts must stay
// within the record's arrays and texts terminated.
#include <stdlib.h>

#include <memory>

#include "api/record/rectagxml.h"
#include "fuzztext.h"

namespace {

void CheckTags(int32_t nNum, const TNetRecTagInfo *ptTags)
{
    if (nNum < 0 || nNum > NET_MAX_RECTAG_NUM) {
        abort();
    }
    for (int i = 0; i < NET_MAX_RECTAG_NUM; i++) {
        FuzzCheckTerminated(ptTags[i].szName, sizeof(ptTags[i].szName));
        FuzzCheckTerminated(ptTags[i].szUri, sizeof(ptTags[i].szUri));
        FuzzCheckTerminated(ptTags[i].szTime, sizeof(ptTags[i].szTime));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetRecentRecTagList> pRecent;
    const TNetRecentRecTagList *ptRecent = FuzzParseKept(pby, n, ParseXmlRecTagRecent, &pRecent, false);
    CheckTags(ptRecent->nRecTagNum, ptRecent->atRecTagInfo);
    FuzzParseAlone(pby, n, ParseXmlRecTagCreateTask);

    std::unique_ptr<TNetRecTagList> pPage;
    const TNetRecTagList *ptPage = FuzzParseKept(pby, n, ParseXmlRecTagTaskPage, &pPage, false);
    CheckTags(ptPage->nRecTagNum, ptPage->atRecTagInfo);

    std::unique_ptr<TNetLockRecInfo> pLock;
    const TNetLockRecInfo *ptLock = FuzzParseKept(pby, n, ParseXmlLockRecInfo, &pLock, false);
    if (ptLock->nNum < 0 || ptLock->nNum > NET_MAX_LOCKREC_SEC_NUM) {
        abort();
    }
    for (const TNetLockRecSec &t : ptLock->atSec) {
        FuzzCheckTerminated(t.tStart.szTime, sizeof(t.tStart.szTime));
        FuzzCheckTerminated(t.tEnd.szTime, sizeof(t.tEnd.szTime));
    }
    return 0;
}
