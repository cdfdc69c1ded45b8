// The recorder's answers of the library copy and batch-add tasks: task
// states, the copy's failed libraries and members, the free count, an
// interrupted batch and pages of failed names. Each record sits alone on the
// heap; counts must stay within the records and texts terminated.
#include <memory>

#include "api/analysis/ctrltaskxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlCtrlLibCopyState);
    FuzzParseAlone(pby, n, ParseXmlBatchFreeMemNum);
    FuzzParseAlone(pby, n, ParseXmlBatchState);
    std::unique_ptr<TNetCtrlLibCopyErrInfo> pCopy;
    FuzzParseKept(pby, n, ParseXmlCtrlLibCopyErrInfo, &pCopy, false);
    if (pCopy->nErrLibNum < 0 || pCopy->nErrLibNum > NET_MAX_COPY_DSTLIB_NUM) {
        abort();
    }
    for (const TNetCtrlLibCopyErrLib &t : pCopy->atErrLib) {
        if (t.nMemNum < 0 || t.nMemNum > NET_MAX_COPY_MEMBER_NUM) {
            abort();
        }
        FuzzCheckTerminated(t.szLibName, sizeof(t.szLibName));
    }
    std::unique_ptr<TNetBatchCtrlLibPrepare> pPrepare;
    FuzzParseKept(pby, n, ParseXmlBatchJudgContinue, &pPrepare, false);
    FuzzCheckTerminated(pPrepare->szMacAdrs, sizeof(pPrepare->szMacAdrs));
    FuzzCheckTerminated(pPrepare->szFilePath, sizeof(pPrepare->szFilePath));
    std::unique_ptr<TNetCtrlLibBatchErrInfo> pPage;
    FuzzParseKept(pby, n, ParseXmlBatchErrInfo, &pPage, false);
    if (pPage->nNum < 0 || pPage->nNum > NET_MAX_BATCH_ERR_NAME_NUM) {
        abort();
    }
    for (int i = 0; i < pPage->nNum; i++) {
        FuzzCheckTerminated(pPage->aszName[i], sizeof(pPage->aszName[i]));
    }
    return 0;
}
