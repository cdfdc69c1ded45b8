// The recorder's answers of the compare-rule calls: rule lists, the default
// rule and the new rule's number. Each record sits alone on the heap; counts
// must stay within the records and names terminated.
#include <memory>

#include "api/analysis/cmprulexml.h"
#include "fuzztext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pby, size_t n)
{
    FuzzParseAlone(pby, n, ParseXmlAddCompareRule);
    std::unique_ptr<TNetCompareRuleList> pList;
    if (FuzzParseKept(pby, n, ParseXmlGetCompareRuleList, &pList, false) != nullptr) {
        if (pList->nNum < 0 || pList->nNum > NET_MAX_COMPARE_RULE_NUM) {
            abort();
        }
        for (const TNetCompareRule &t : pList->atRule) {
            if (t.nChnNum < 0 || t.nChnNum > NET_MAX_COMPARE_RULE_CHN_NUM) {
                abort();
            }
            FuzzCheckTerminated(t.szRuleName, sizeof(t.szRuleName));
            FuzzCheckTerminated(t.szLibName, sizeof(t.szLibName));
        }
    }
    std::unique_ptr<TNetCompareRule> pRule;
    if (FuzzParseKept(pby, n, ParseXmlGetDefCompareRule, &pRule, false) != nullptr &&
        (pRule->nChnNum < 0 || pRule->nChnNum > NET_MAX_COMPARE_RULE_CHN_NUM)) {
        abort();
    }
    return 0;
}
