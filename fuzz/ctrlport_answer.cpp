// The library export and import answers: the file lists stay within their 20
// names of 512 bytes and the failed names within 100 of 65, each terminated,
// the counts within their arrays.
#include <stdlib.h>

#include "api/analysis/ctrlimportxml.h"
#include "api/analysis/ctrlportxml.h"
#include "fuzztext.h"

namespace {

void CheckList(const TNetCtrlLibExportFileList &tList)
{
    if (tList.nNum < 0 || tList.nNum > NET_MAX_EXPORT_FILE_NUM) {
        abort();
    }
    for (s32 i = 0; i < tList.nNum; i++) {
        FuzzCheckTerminated(tList.aszFileName[i], NET_EXPORT_FILE_NAME_LEN);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlCtrlLibExportPrepare);
    FuzzParseAlone(pby, n, ParseXmlGetCtrlLibExportState);
    std::unique_ptr<TNetCtrlLibExportFileList> pList;
    if (FuzzParseKept(pby, n, ParseXmlCtrlLibExportCreateFile, &pList, true) != nullptr) {
        CheckList(*pList);
    }
    std::unique_ptr<TNetCtrlLibExportPrepareInfo> pInfo;
    if (FuzzParseKept(pby, n, ParseXmlCtrlLibExportPrepareEx, &pInfo, true) != nullptr) {
        CheckList(pInfo->tFileList);
    }
    FuzzParseAlone(pby, n, ParseXmlGetCtrlLibImportState);
    std::unique_ptr<TNetCtrlLibImportErrInfo> pErr;
    if (FuzzParseKept(pby, n, ParseXmlGetCtrlLibImportErrInfo, &pErr, true) != nullptr) {
        if (pErr->nNum < 0 || pErr->nNum > NET_MAX_IMPORT_ERR_NAME_NUM) {
            abort();
        }
        for (s32 i = 0; i < pErr->nNum; i++) {
            FuzzCheckTerminated(pErr->aszName[i], sizeof(pErr->aszName[i]));
        }
    }
    return 0;
}
