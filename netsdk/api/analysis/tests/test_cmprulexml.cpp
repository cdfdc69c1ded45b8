// The compare-rule parsers on tables of answers (missing required parts,
// counts beyond the list, channel texts of every shape, over-long names) and
// the rule request's channel text held to its limits.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/analysis/cmprulexml.h"
#include "apixmltest.h"
#include "core/memory/memmgr.h"

namespace {

class CmpRuleXml : public ApiXmlTest {
};

// Builds a complete rule. Passing an empty string for the channel or mode part drops that element,
// which is how the cases without a required part are made.
std::string RuleBody(const std::string &strChn = "<Chn>1,2</Chn>", const std::string &strMode = "<Mode>white</Mode>")
{
    return "<Index>4</Index><RuleName>r</RuleName><LibName>lib</LibName><Target>car</Target>" + strMode +
           "<Similarity>75</Similarity>" + strChn + "<AlarmDedupInterval>9</AlarmDedupInterval><CarCule>five</CarCule>";
}

// The attribute text is put directly behind the element name, so it must bring its own leading
// blank.
std::string RuleList(const std::string &strAttr, const std::string &strRules)
{
    return "<GetCompareRuleResp><RuleList" + strAttr + ">" + strRules + "</RuleList></GetCompareRuleResp>";
}

std::string Rules(int n)
{
    std::string str;
    for (int i = 0; i < n; i++) {
        str += "<Rule>" + RuleBody() + "</Rule>";
    }
    return str;
}

TEST_F(CmpRuleXml, RuleListAnswers)
{
    struct TCase {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        s32 nNum;
    };
    // The count is held to 30 rules. Three announced with two present fails but leaves nNum at 3,
    // so nNum means nothing after a 0 return. An element of another name still counts as a rule,
    // and a list without num is refused.
    const std::vector<TCase> vCases = {
        {"45 of 45", RuleList(" num=\"45\"", Rules(45)), 1, 30},
        {"3 with two", RuleList(" num=\"3\"", Rules(2)), 0, 3},
        {"3 with none", RuleList(" num=\"3\"", ""), 1, 0},
        {"3 with another element after two", RuleList(" num=\"3\"", Rules(2) + "<Other>" + RuleBody() + "</Other>"), 1, 3},
        {"no num", RuleList(" count=\"1\"", Rules(1)), 0, 0},
        {"no list", "<GetCompareRuleResp/>", 0, 0},
        {"rule without Mode", RuleList(" num=\"1\"", "<Rule>" + RuleBody("<Chn>1</Chn>", "") + "</Rule>"), 0, 1},
        {"rule without Chn", RuleList(" num=\"1\"", "<Rule>" + RuleBody("") + "</Rule>"), 0, 1},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.pszName);
        std::unique_ptr<TNetCompareRuleList> p(new TNetCompareRuleList);
        // The fill makes sure that a count of 0 was written by the parser and was not there
        // before.
        memset(p.get(), 0x5A, sizeof(*p));
        EXPECT_EQ(t.nRet, ParseXmlGetCompareRuleList(Text(t.strAnswer), p.get()));
        EXPECT_EQ(t.nNum, p->nNum);
        // Without rules, nNum - 1 would index before the array. The last rule is checked so that
        // the one read from the Other element is covered too.
        if (t.nRet == 1 && t.nNum > 0) {
            EXPECT_EQ(4, p->atRule[t.nNum - 1].nIndex);
            EXPECT_EQ(COMPAREMODE_WHITE, p->atRule[0].eMode);
            EXPECT_EQ(CARCULE_FIVE, p->atRule[0].eCarCule);
            EXPECT_EQ(CTRLLIBTYPE_CAR, p->atRule[0].eTarget);
            EXPECT_EQ(9, p->atRule[0].nAlarmDedupInterval);
        }
    }
}

TEST_F(CmpRuleXml, ChannelTexts)
{
    std::string strSeventy;
    for (int i = 1; i <= 70; i++) {
        strSeventy += (i > 1 ? "," : "") + std::to_string(i);
    }
    struct TCase {
        std::string strChn;
        std::vector<s32> vChn;
    };
    // Empty pieces are skipped, so "1,,3" gives two channels and ",5," gives one. A piece that is
    // no number is not skipped: "x" becomes channel 0.
    const std::vector<TCase> vCases = {
        {"", {}}, {"1,,3", {1, 3}}, {"7", {7}}, {",5,", {5}}, {"x,2", {0, 2}},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.strChn);
        // The record is not cleared, so even the zero count of an empty text has to come from the
        // parser.
        std::unique_ptr<TNetCompareRule> p(new TNetCompareRule);
        const std::string strAnswer = "<GetDefCompareRuleResp>" + RuleBody("<Chn>" + t.strChn + "</Chn>") +
                                      "</GetDefCompareRuleResp>";
        ASSERT_EQ(1, ParseXmlGetDefCompareRule(Text(strAnswer), p.get()));
        EXPECT_EQ(std::vector<s32>(p->anChnId, p->anChnId + p->nChnNum), t.vChn);
    }
    std::unique_ptr<TNetCompareRule> p(new TNetCompareRule);
    const std::string strAnswer =
        "<GetDefCompareRuleResp>" + RuleBody("<Chn>" + strSeventy + "</Chn>") + "</GetDefCompareRuleResp>";
    ASSERT_EQ(1, ParseXmlGetDefCompareRule(Text(strAnswer), p.get()));
    // Of the 70 channels the first 64 are kept and the rest dropped without failing the parse, so
    // the last slot holds channel 64.
    EXPECT_EQ(64, p->nChnNum);
    EXPECT_EQ(64, p->anChnId[63]);
}

TEST_F(CmpRuleXml, NamesAreCutBetweenCharacters)
{
    g_eCharacterEncode = CHARACTER_ENCODE_GBK;
    std::string strName;
    for (int i = 0; i < 60; i++) {
        strName += "\xe4\xb8\xad";
    }
    std::unique_ptr<TNetCompareRule> p(new TNetCompareRule);
    std::string strAnswer = "<GetDefCompareRuleResp><RuleName>a" + strName + "</RuleName>" + RuleBody() +
                            "</GetDefCompareRuleResp>";
    // RuleBody brings its own short RuleName. It is removed so that the long name is the only one
    // the parser can find.
    strAnswer.replace(strAnswer.find("<RuleName>r</RuleName>"), strlen("<RuleName>r</RuleName>"), "");
    ASSERT_EQ(1, ParseXmlGetDefCompareRule(Text(strAnswer), p.get()));
    // 94 bytes are 47 whole GBK pairs, which with the "a" make 95. The leading single byte puts
    // the pairs at odd offsets, so a cut by bytes alone could halve one.
    EXPECT_EQ("a" + Gbk(strName).substr(0, 94), std::string(p->szRuleName));
}

TEST_F(CmpRuleXml, ChannelTextLimit)
{
    TNetCompareRule tRule;
    memset(&tRule, 0, sizeof(tRule));
    char achChn[NET_MAX_COMPARE_RULE_CHN_TEXT + 1];
    tRule.nChnNum = 1000;  // held to the array
    for (int i = 0; i < NET_MAX_COMPARE_RULE_CHN_NUM; i++) {
        // One digit per channel gives 64 digits and 63 commas, 127 characters, which is exactly
        // what the text may hold.
        tRule.anChnId[i] = i % 10;
    }
    ASSERT_TRUE(CompareRuleChnText(tRule, achChn));
    EXPECT_EQ(127u, strlen(achChn));
    tRule.anChnId[0] = 10;  // one character more
    // A text over the limit is refused rather than shortened, since a cut list would name wrong
    // channels. The request builder below passes that refusal on and returns 0.
    EXPECT_FALSE(CompareRuleChnText(tRule, achChn));
    TMsg tMsg = Build(MEMTYPE_4K, [&](char *pszBuf, int nLen) {
        return BuildXmlCompareRule(kBlock, pszBuf, nLen, &tRule, true);
    });
    EXPECT_EQ(0, tMsg.nRet);
}

}  // namespace
