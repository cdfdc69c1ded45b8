// Builders and parsers of the compare-rule calls.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/analysis/anaread.h"
#include "api/analysis/anawords.h"
#include "api/analysis/cmprulexml.h"
#include "api/frame/apianswer.h"
#include "core/memory/memmgr.h"

namespace {

// Turns compare rules into request messages and reads them back from the answers. The builders
// give ApiBuild a callback that fills the request's root element, after the channel array has been
// joined into one comma-separated text; the parsers give ApiParse a callback that walks the
// answer's tree, and both rule parsers go through ReadRule, which splits that text again. The word
// tables pair enum values with message texts and serve both directions, so a changed word alters
// requests and answers alike. Nothing is kept between calls.
const TApiWord kModes[] = {{COMPAREMODE_BLACK, "black"}, {COMPAREMODE_WHITE, "white"}};
const TApiWord kCarCules[] = {{CARCULE_ALL, "all"},     {CARCULE_SIX, "six"}, {CARCULE_FIVE, "five"},
                              {CARCULE_FOUR, "four"},   {CARCULE_THREE, "three"}, {CARCULE_TWO, "two"},
                              {CARCULE_ONE, "one"}};

// The channel text: each piece between commas (empty pieces skipped) is the next channel.
void ReadChannels(const char *pszText, TNetCompareRule *ptRule)
{
    // Reset first, since the count is also the write index. Text beyond
    // NET_MAX_COMPARE_RULE_CHN_NUM channels is dropped without an error.
    ptRule->nChnNum = 0;
    const char *p = pszText;
    while (*p != '\0' && ptRule->nChnNum < NET_MAX_COMPARE_RULE_CHN_NUM) {
        const char *pEnd = strchr(p, ',');
        const size_t nLen = pEnd != nullptr ? static_cast<size_t>(pEnd - p) : strlen(p);
        if (nLen > 0) {
            // strtol stops at the comma by itself, so the piece needs no terminator of its own; a
            // piece that is no number is stored as 0.
            ptRule->anChnId[ptRule->nChnNum++] = static_cast<s32>(strtol(p, nullptr, 10));
        }
        // The comma is stepped over only if there was one, so the last piece ends exactly on the
        // terminator. "1,,3" gives the pieces "1", "" and "3", and so the channels 1 and 3.
        p += nLen + (pEnd != nullptr ? 1 : 0);
    }
}

// One rule's elements; Mode and Chn are required.
bool ReadRule(const TXmlNode *ptRule, TNetCompareRule *pt)
{
    XmlGetInt(ptRule, "Index", &pt->nIndex);
    ApiGetTextCut(ptRule, "RuleName", pt->szRuleName, sizeof(pt->szRuleName), CHARCONV_FAIL_KEEP);
    ApiGetTextCut(ptRule, "LibName", pt->szLibName, sizeof(pt->szLibName), CHARCONV_FAIL_KEEP);
    AnaGetEnum(ptRule, "Target", kAnaCtrlLibTypeWords, &pt->eTarget);
    // Tested apart because the result of AnaGetEnum is not looked at. Only the presence of the
    // element counts here, and the fields read above stay written when the rule is refused.
    if (ApiChild(ptRule, "Mode") == nullptr) {
        return false;
    }
    AnaGetEnum(ptRule, "Mode", kCompareModeWords, &pt->eMode);
    XmlGetInt(ptRule, "Similarity", &pt->nSimilarity);
    const TXmlNode *ptChn = ApiChild(ptRule, "Chn");
    if (ptChn == nullptr) {
        return false;
    }
    ReadChannels(ptChn->value(), pt);
    XmlGetInt(ptRule, "AlarmDedupInterval", &pt->nAlarmDedupInterval);
    AnaGetEnum(ptRule, "CarCule", kCarCuleWords, &pt->eCarCule);
    return true;
}

}  // namespace

const TApiOp kOpGetCompareRuleList = {"/nvrcgi/ais/GetCompareRule", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpGetDefCompareRule = {"/nvrcgi/ais/GetDefCompareRule", nullptr, MEMTYPE_4K, nullptr};
const TApiOp kOpAddCompareRule = {"/nvrcgi/ais/AddCompareRule", "AddCompareRuleReq", MEMTYPE_4K,
                                  "[BuildXml::rapidxml::print] /nvrcgi/ais/AddCompareRule\n"};
const TApiOp kOpEditCompareRule = {"/nvrcgi/ais/EditCompareRule", "EditCompareRuleReq", MEMTYPE_4K,
                                   "[BuildXml::rapidxml::print] /nvrcgi/ais/AddCompareRule\n"};
const TApiOp kOpDelCompareRule = {"/nvrcgi/ais/DelCompareRule", "DelCompareRuleReq", MEMTYPE_8K,
                                  "[BuildXmlDelCompareRule::rapidxml::print] /nvrcgi/ais/DelCompareRule\n"};

// Const objects get external linkage here through the extern declarations in cmprulexml.h, so that
// include has to stay.
const CApiWords kCompareModeWords(kModes);
const CApiWords kCarCuleWords(kCarCules);

bool CompareRuleChnText(const TNetCompareRule &tRule, char (&achText)[NET_MAX_COMPARE_RULE_CHN_TEXT + 1])
{
    // Only the upper bound is held here; a count of zero or below skips the loop and gives the
    // empty text, which is a success.
    const s32 nNum = tRule.nChnNum > NET_MAX_COMPARE_RULE_CHN_NUM ? NET_MAX_COMPARE_RULE_CHN_NUM : tRule.nChnNum;
    size_t nLen = 0;
    achText[0] = '\0';
    for (s32 i = 0; i < nNum; i++) {
        // The longest piece is a comma and "-2147483648", 12 characters and the terminator, so 16
        // bytes hold any s32.
        char achOne[16];
        const int n = snprintf(achOne, sizeof(achOne), i == 0 ? "%d" : ",%d", tRule.anChnId[i]);
        // The limit leaves out the terminator, for which the array has one byte more. On false the
        // text holds the channels that did fit.
        if (nLen + static_cast<size_t>(n) > NET_MAX_COMPARE_RULE_CHN_TEXT) {
            return false;
        }
        memcpy(achText + nLen, achOne, static_cast<size_t>(n) + 1);
        nLen += static_cast<size_t>(n);
    }
    return true;
}

int BuildXmlCompareRule(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCompareRule *ptRule, bool bAdd)
{
    char achChn[NET_MAX_COMPARE_RULE_CHN_TEXT + 1];
    // The channel text is made before ApiBuild runs, so a null rule or a text too long returns 0
    // with pszBuf untouched.
    if (ptRule == nullptr || !CompareRuleChnText(*ptRule, achChn)) {
        return 0;
    }
    const TNetCompareRule &t = *ptRule;
    return ApiBuild(bAdd ? kOpAddCompareRule : kOpEditCompareRule, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        TXmlNode *ptRoot = r.Root();
        // An edit has to name the rule it changes; an add sends no index, and
        // ParseXmlAddCompareRule picks up the one in the answer.
        if (!bAdd) {
            r.Int(ptRoot, "Index", t.nIndex);
        }
        r.Text(ptRoot, "RuleName", t.szRuleName, sizeof(t.szRuleName));
        r.Text(ptRoot, "LibName", t.szLibName, sizeof(t.szLibName));
        r.Word(ptRoot, "Mode", kCompareModeWords, t.eMode);
        r.Int(ptRoot, "Similarity", t.nSimilarity);
        r.Raw(ptRoot, "Chn", achChn);
        r.Int(ptRoot, "AlarmDedupInterval", t.nAlarmDedupInterval);
        r.Word(ptRoot, "Target", kAnaCtrlLibTypeWords, t.eTarget);
        r.Word(ptRoot, "CarCule", kCarCuleWords, t.eCarCule);
        return true;
    });
}

int BuildXmlDelCompareRule(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nIndex)
{
    return ApiBuild(kOpDelCompareRule, pszAuthInfo, pszBuf, nBufLen, [&](CApiReq &r) {
        r.Int(r.Root(), "Index", nIndex);
        return true;
    });
}

int ParseXmlGetCompareRuleList(char *pszAnswer, TNetCompareRuleList *ptList)
{
    return ptList != nullptr && ApiParse(pszAnswer, "GetCompareRuleResp", [&](const TXmlNode *ptRoot) {
               // Cleared inside the callback, so the caller's list keeps its old content if
               // ApiParse fails before calling it.
               memset(ptList, 0, sizeof(*ptList));
               const TXmlNode *ptRules = ApiChild(ptRoot, "RuleList");
               const char *pszNum = ApiAttr(ptRules, "num");
               if (pszNum == nullptr) {
                   return false;
               }
               // The announced number and the array's capacity are both handed over; the callback
               // fills the slot of the index it is given.
               return AnaReadCounted(ApiChild(ptRules, "Rule"), strtoll(pszNum, nullptr, 10), NET_MAX_COMPARE_RULE_NUM,
                                     &ptList->nNum, [&](const TXmlNode *ptRule, u32 i) {
                                         return ReadRule(ptRule, &ptList->atRule[i]);
                                     });
           });
}

int ParseXmlGetDefCompareRule(char *pszAnswer, TNetCompareRule *ptRule)
{
    return ptRule != nullptr && ApiParse(pszAnswer, "GetDefCompareRuleResp", [&](const TXmlNode *ptRoot) {
               // Here the answer's root itself carries the rule's elements, so ReadRule gets the
               // root and not a child.
               memset(ptRule, 0, sizeof(*ptRule));
               return ReadRule(ptRoot, ptRule);
           });
}

int ParseXmlAddCompareRule(char *pszAnswer, s32 *pnIndex)
{
    // An answer without Index still returns 1, so the caller should preset *pnIndex to a value it
    // can recognise.
    return pnIndex != nullptr && ApiParse(pszAnswer, "AddCompareRuleResp", [&](const TXmlNode *ptRoot) {
               XmlGetInt(ptRoot, "Index", pnIndex);
               return true;
           });
}
