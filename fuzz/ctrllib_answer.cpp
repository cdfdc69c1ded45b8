// The recorder's answers of the library calls: library lists with their
// labels, edit-task ids and progress, member search pages of both kinds. Each
// record sits alone on the heap; counts must stay within the records and
// texts terminated.
#include <memory>

#include "api/analysis/ctrllibxml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlCreateEditCtrlLibTask);
    FuzzParseAlone(pby, n, ParseXmlGetEditCtrlLibState);
    {
        std::vector<char> vText = FuzzText(pby, n);
        ParseXmlAddMember(vText.data());
    }
    std::unique_ptr<TNetCtrlLibList> pList;
    if (FuzzParseKept(pby, n, ParseXmlGetCtrlLibList, &pList, false) != nullptr) {
        if (pList->nNum > NET_MAX_CTRLLIB_NUM) {
            abort();
        }
        for (const TNetCtrlLibInfo &t : pList->atCtrlLib) {
            if (t.nLabelNum > NET_MAX_CUSTOM_LABEL_NUM) {
                abort();
            }
            FuzzCheckTerminated(t.szLibName, sizeof(t.szLibName));
            FuzzCheckTerminated(t.szCreater, sizeof(t.szCreater));
        }
    }
    std::unique_ptr<TNetPersonSearchResult> pPersons;
    if (FuzzParseKept(pby, n, ParseXmlSearchPersonLib, &pPersons, true) != nullptr) {
        if (pPersons->dwReturnNum > NET_MAX_CTRLLIB_MEMBER_NUM) {
            abort();
        }
        for (const TNetPersonInfo &t : pPersons->atPerson) {
            FuzzCheckTerminated(t.szName, sizeof(t.szName));
            FuzzCheckTerminated(t.szPicPath, sizeof(t.szPicPath));
        }
    }
    std::unique_ptr<TNetCarSearchResult> pCars;
    if (FuzzParseKept(pby, n, ParseXmlSearchCarLib, &pCars, true) != nullptr &&
        pCars->dwReturnNum > NET_MAX_CTRLLIB_MEMBER_NUM) {
        abort();
    }
    return 0;
}
