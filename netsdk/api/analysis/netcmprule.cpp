// The exported compare-rule calls.
#include "api/analysis/cmprulexml.h"
#include "api/frame/apicall.h"
#include "netsdkcmprule.h"
#include "netsdkerrno.h"

namespace {

// A rule the builder can send whole: a channel text that fits (nothing a rule watches is dropped).
bool RuleOk(const TNetCompareRule *ptRule)
{
    // One more than the longest allowed text, to leave room for the terminator. The text itself is
    // thrown away; the builder is given the rule, not this array.
    char achChn[NET_MAX_COMPARE_RULE_CHN_TEXT + 1];
    // The order matters: the null test short-circuits, so *ptRule is reached only for a real rule.
    // A null rule and a channel text that does not fit both come out as false.
    return ptRule != nullptr && CompareRuleChnText(*ptRule, achChn);
}

}  // namespace

int NET_GetCompareRuleList(uint32_t dwHandle, TNetCompareRuleList *ptList)
{
    // Reading the list or the default rule needs just an output pointer; RuleOk is for rules the
    // caller wants to send.
    return CApiCall("NET_GetCompareRuleList", dwHandle)
        .Check(ptList != nullptr)
        .Get(kOpGetCompareRuleList, [&](char *pszAnswer) { return ParseXmlGetCompareRuleList(pszAnswer, ptList); });
}

int NET_GetDefaultCompareRule(uint32_t dwHandle, TNetCompareRule *ptRule)
{
    return CApiCall("NET_GetDefaultCompareRule", dwHandle)
        .Check(ptRule != nullptr)
        .Get(kOpGetDefCompareRule, [&](char *pszAnswer) { return ParseXmlGetDefCompareRule(pszAnswer, ptRule); });
}

// Sends the caller's rule as a new one and writes the index from the answer into it, so ptRule is
// both input and output.
int NET_CreateCompareRule(uint32_t dwHandle, TNetCompareRule *ptRule)
{
    // LoggedAs takes the end format first and the begin format second, followed by the begin
    // format's arguments. RuleOk covers the null test, which the parser lambda also relies on when
    // it takes the address of ptRule->nIndex.
    return CApiCall("NET_CreateCompareRule", dwHandle)
        .LogLevel(4)
        .LoggedAs("[NET_SetCompareRule] end, nRet=%d\n", "[NET_SetCompareRule] begin, dwHandle=%u\n", dwHandle)
        .Check(RuleOk(ptRule))
        .Get(
            kOpAddCompareRule,
            [&](const char *pszAuth, char *pszBuf, int nLen) {
                // true marks a new rule; NET_EditCompareRule calls the same builder with false.
                return BuildXmlCompareRule(pszAuth, pszBuf, nLen, ptRule, true);
            },
            [&](char *pszAnswer) { return ParseXmlAddCompareRule(pszAnswer, &ptRule->nIndex); });
}

int NET_EditCompareRule(uint32_t dwHandle, TNetCompareRule *ptRule)
{
    // Applies the same RuleOk test as creation, but ends in Set: no answer is parsed back into the
    // rule.
    return CApiCall("NET_EditCompareRule", dwHandle)
        .LogLevel(4)
        .LoggedAs("[NET_SetCompareRule] end, nRet=%d\n", "[NET_EditCompareRule] begin, dwHandle=%u\n", dwHandle)
        .Check(RuleOk(ptRule))
        .Set(kOpEditCompareRule, [&](const char *pszAuth, char *pszBuf, int nLen) {
            return BuildXmlCompareRule(pszAuth, pszBuf, nLen, ptRule, false);
        });
}

int NET_DelCompareRule(uint32_t dwHandle, int32_t nIndex)
{
    // The index goes to the builder unchecked; NET_CreateCompareRule stores such an index in the
    // rule's nIndex.
    return CApiCall("NET_DelCompareRule", dwHandle).Set(kOpDelCompareRule, [&](const char *pszAuth, char *pszBuf,
                                                                               int nLen) {
        return BuildXmlDelCompareRule(pszAuth, pszBuf, nLen, nIndex);
    });
}
