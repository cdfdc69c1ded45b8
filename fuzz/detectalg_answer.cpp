// The recorder's answers of the detection-algorithm getters. Each record sits
// alone on the heap; counts must stay within the records and texts
// terminated.
#include <memory>

#include "api/analysis/detectalgxml.h"
#include "fuzztext.h"

namespace {

// Used both for a channel's own parameters and for each default entry below. A count equal to the
// maximum passes, since it is a number of entries and not an index.
void CheckBody(const TNetDetectAlgParam &t)
{
    if (t.nUploadNum < 0 || t.nUploadNum > NET_MAX_DETECT_UPLOAD_NUM) {
        abort();
    }
    FuzzCheckTerminated(t.szEngineName, sizeof(t.szEngineName));
    FuzzCheckTerminated(t.szCarDefProvince, sizeof(t.szCarDefProvince));
}

// Looks at the three counts only and reads no entry behind them. The abort is what turns a bad
// count into a failure the fuzzer reports.
void CheckLink(const TNetDetectLinkMode &t)
{
    if (t.nOutNum < 0 || t.nOutNum > NET_MAX_LINK_OUT_NUM || t.nPtzNum < 0 || t.nPtzNum > NET_MAX_LINK_PTZ_NUM ||
        t.nUploadNum < 0 || t.nUploadNum > NET_MAX_LINK_UPLOAD_NUM) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    std::unique_ptr<TNetIntellChnList> pChns;
    if (FuzzParseKept(pby, n, ParseXmlGetIntellChnList, &pChns, false) != nullptr) {
        if (pChns->nNum < 0 || pChns->nNum > NET_MAX_INTELL_CHN_NUM) {
            abort();
        }
        // Walks the whole array, not just the first nNum entries: with nNum at 1, the second entry
        // is still checked, so unused entries must hold terminated texts too.
        for (const TNetIntellChnInfo &t : pChns->atIntellChn) {
            FuzzCheckTerminated(t.szChnAlias, sizeof(t.szChnAlias));
            FuzzCheckTerminated(t.szIpAddr, sizeof(t.szIpAddr));
        }
    }
    std::unique_ptr<TNetAipDetectChnAlgList> pAlgs;
    if (FuzzParseKept(pby, n, ParseXmlGetDetectChnAlgList, &pAlgs, false) != nullptr) {
        if (pAlgs->nNum < 0 || pAlgs->nNum > NET_MAX_DETECT_CHN_NUM) {
            abort();
        }
        // Here too the entries past nNum are checked, so an unused one must keep nAlgNum in range.
        for (const TNetAipDetectChn &t : pAlgs->atAiChn) {
            if (t.nAlgNum < 0 || t.nAlgNum > NET_MAX_CHN_DETECT_ALG_NUM) {
                abort();
            }
        }
    }
    std::unique_ptr<TNetDetectAlgParam> pParam;
    if (FuzzParseKept(pby, n, ParseXmlGetChnDetectAlgParam, &pParam, false) != nullptr) {
        CheckBody(*pParam);
    }
    std::unique_ptr<TNetChnDetectAlgDefParam> pDef;
    if (FuzzParseKept(pby, n, ParseXmlGetChnDetectAlgDefParam, &pDef, false) != nullptr) {
        // No count limits this walk, so default entries the answer did not mention must also pass
        // both checks.
        for (const TNetDetectAlgDefParam &t : pDef->atDefParam) {
            CheckBody(t.tParam);
            CheckLink(t.tLinkMode);
        }
    }
    return 0;
}
