// Compare rules through NET_ against the demo recorder, which checks each
// request element by element and keeps the rules: refusals before anything
// is sent (a channel text too long), the add and edit requests' order and
// words, the recorder's numbering, its default rule, deletions, a GBK name
// round trip and the log texts of the create and edit calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "netsdk.h"
#include "netsdkcmprule.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

const char kRuleAddPath[] = "/nvrcgi/ais/AddCompareRule";
const char kRuleEditPath[] = "/nvrcgi/ais/EditCompareRule";
const char kRuleDelPath[] = "/nvrcgi/ais/DelCompareRule";

// Zeroing the whole record first leaves nIndex, the unused channel slots and the rest of both name
// buffers at 0. The strcpy calls check no length, so a name passed in must fit szRuleName with its
// terminator.
std::unique_ptr<TNetCompareRule> NewRule(const char *pszName)
{
    std::unique_ptr<TNetCompareRule> p(new TNetCompareRule);
    memset(p.get(), 0, sizeof(*p));
    strcpy(p->szRuleName, pszName);
    strcpy(p->szLibName, "faces");
    p->eTarget = CTRLLIBTYPE_FACE;
    p->eMode = COMPAREMODE_BLACK;
    // nChnNum says how many leading entries of anChnId count. The numbers 3 and 1 are out of order
    // on purpose of the check below: they must come out as Chn=3,1, in array order and unsorted.
    p->nChnNum = 2;
    p->anChnId[0] = 3;
    p->anChnId[1] = 1;
    p->nSimilarity = 85;
    p->nAlarmDedupInterval = 20;
    p->eCarCule = CARCULE_SIX;
    return p;
}

class CmpRuleRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // the rule writers log at level 4
        ptLog->nStdoutLevel = 4;
        // The record level is only ever raised: 3 becomes 4, while 6 stays 6. The stdout level is
        // set to 4 outright, since the tests capture the log lines from stdout.
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        // Both tests count on a recorder without rules: the first expects numbering to start at 1,
        // the second a list of exactly one rule.
        ASSERT_TRUE(s_pRec->Reset());
    }
};

TEST_F(CmpRuleRecorder, RulesAreCreatedEditedListedAndDeleted)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCompareRuleList(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetDefaultCompareRule(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_EditCompareRule(dwHandle, nullptr));
    std::unique_ptr<TNetCompareRule> pLong = NewRule("long");
    pLong->nChnNum = 64;
    for (int i = 0; i < 64; i++) {
        // The numbers run from 10 to 73, so 128 digits and 63 commas make up the text.
        pLong->anChnId[i] = 10 + i;  // 64 numbers of two digits: 191 characters
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateCompareRule(dwHandle, pLong.get()));
    const std::string strRefused = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strRefused, HasSubstr("[NET_SetCompareRule] begin, dwHandle="));
    // A refused call logs its begin line and returns before the end line. The text names
    // NET_SetCompareRule although NET_CreateCompareRule was called, so a search of the log has to
    // use that name.
    EXPECT_THAT(strRefused, testing::Not(HasSubstr("end, nRet")));
    // The log has not been cleared since the login, so this covers the three null calls above as
    // well.
    EXPECT_TRUE(s_pRec->Requests().empty());

    std::unique_ptr<TNetCompareRule> pRule = NewRule("first");
    pRule->nIndex = 99;  // never sent by an add
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CreateCompareRule(dwHandle, pRule.get()));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_SetCompareRule] end, nRet=0\n"));
    EXPECT_EQ("AddCompareRuleReq(RuleName=first,LibName=faces,Mode=black,Similarity=85,Chn=3,1,"
              "AlarmDedupInterval=20,Target=face,CarCule=six)",
              LoggedOutline(Only(kRuleAddPath)));
    // The create call writes the recorder's number back into the caller's record, here over the
    // 99. The edit further down relies on it.
    EXPECT_EQ(1, pRule->nIndex);
    std::unique_ptr<TNetCompareRule> pSecond = NewRule("second");
    // Neither value has a word in the protocol, so the request leaves out Mode and CarCule
    // altogether instead of sending them empty.
    pSecond->eMode = static_cast<ENetCompareMode>(0);
    pSecond->eCarCule = static_cast<ENetCarCule>(3);
    // The first add went to the same path and must be gone before the second is looked up there.
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_CreateCompareRule(dwHandle, pSecond.get()));
    EXPECT_EQ("AddCompareRuleReq(RuleName=second,LibName=faces,Similarity=85,Chn=3,1,AlarmDedupInterval=20,"
              "Target=face)",
              LoggedOutline(Only(kRuleAddPath)));
    EXPECT_EQ(2, pSecond->nIndex);

    // With no channels the edit still sends an empty Chn element, which clears the stored
    // channels; the list below then shows nChnNum 0. nIndex is still 1 from the create and picks
    // the rule to edit.
    pRule->nChnNum = 0;
    pRule->eMode = COMPAREMODE_WHITE;
    s_pRec->ClearLog();
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_EditCompareRule(dwHandle, pRule.get()));
    const std::string strEdit = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strEdit, HasSubstr("[NET_EditCompareRule] begin, dwHandle="));
    EXPECT_THAT(strEdit, HasSubstr("[NET_SetCompareRule] end, nRet=0\n"));
    EXPECT_EQ("EditCompareRuleReq(Index=1,RuleName=first,LibName=faces,Mode=white,Similarity=85,Chn=,"
              "AlarmDedupInterval=20,Target=face,CarCule=six)",
              LoggedOutline(Only(kRuleEditPath)));

    std::unique_ptr<TNetCompareRuleList> pList(new TNetCompareRuleList);
    // The fill makes every byte non-zero, so the 0 found later in atRule[2].nIndex proves that the
    // call also clears the slot behind the last rule.
    memset(pList.get(), 0x5A, sizeof(*pList));
    ASSERT_EQ(NET_OK, NET_GetCompareRuleList(dwHandle, pList.get()));
    ASSERT_EQ(2, pList->nNum);
    EXPECT_EQ(COMPAREMODE_WHITE, pList->atRule[0].eMode);
    EXPECT_EQ(0, pList->atRule[0].nChnNum);
    EXPECT_STREQ("second", pList->atRule[1].szRuleName);
    EXPECT_EQ(COMPAREMODE_BLACK, pList->atRule[1].eMode);  // the recorder's default for a rule sent without
    EXPECT_EQ(CARCULE_ALL, pList->atRule[1].eCarCule);
    EXPECT_EQ(0, pList->atRule[2].nIndex);

    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_DelCompareRule(dwHandle, 1));
    EXPECT_EQ("DelCompareRuleReq(Index=1)", LoggedOutline(Only(kRuleDelPath)));
    // Rule 1 is already gone, and the recorder's own code comes back to the caller unchanged.
    EXPECT_EQ(201, NET_DelCompareRule(dwHandle, 1));
    ASSERT_EQ(NET_OK, NET_GetCompareRuleList(dwHandle, pList.get()));
    ASSERT_EQ(1, pList->nNum);
    // Rule 2 moves up to slot 0 but keeps its number, so a position in the list must not be used
    // as a rule number.
    EXPECT_EQ(2, pList->atRule[0].nIndex);
}

TEST_F(CmpRuleRecorder, DefaultRuleAndAGbkNameRoundTrip)
{
    const u32 dwHandle = Login();
    // The empty piece in "1,,3" is skipped and takes no slot: nChnNum becomes 2 and anChnId[1] is
    // 3. The state names no index, so the 0 expected in nIndex has to be written over the 0x5A
    // fill.
    ASSERT_TRUE(s_pRec->SetState({{"cmprule", {{"default", {{"RuleName", "template"}, {"LibName", "lib"},
                                                             {"Mode", "white"}, {"Similarity", "70"},
                                                             {"Chn", "1,,3"}, {"AlarmDedupInterval", "5"},
                                                             {"Target", "car"}, {"CarCule", "four"}}}}}}));
    std::unique_ptr<TNetCompareRule> pDef(new TNetCompareRule);
    memset(pDef.get(), 0x5A, sizeof(*pDef));
    ASSERT_EQ(NET_OK, NET_GetDefaultCompareRule(dwHandle, pDef.get()));
    EXPECT_STREQ("template", pDef->szRuleName);
    EXPECT_EQ(0, pDef->nIndex);
    EXPECT_EQ(2, pDef->nChnNum);
    EXPECT_EQ(3, pDef->anChnId[1]);
    EXPECT_EQ(CARCULE_FOUR, pDef->eCarCule);
    EXPECT_EQ(CTRLLIBTYPE_CAR, pDef->eTarget);

    // 96 bytes of GBK: 48 Han characters, sent as UTF-8 and read back whole.
    std::string strUtf8;
    // One character takes three bytes in UTF-8 and two in GBK, so the name is 144 bytes in the
    // request and 96 in the record.
    for (int i = 0; i < 48; i++) {
        strUtf8 += "\xe4\xb8\xad";
    }
    const std::string strGbk = Gbk(strUtf8);
    ASSERT_EQ(96u, strGbk.size());
    std::unique_ptr<TNetCompareRule> pRule = NewRule("");
    // memcpy adds no terminator; the zero that ends the name comes from the cleared record.
    memcpy(pRule->szRuleName, strGbk.data(), strGbk.size());
    // The setting has to precede both calls: the create converts the name from GBK to UTF-8, and
    // the list converts it back.
    ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK));
    ASSERT_EQ(NET_OK, NET_CreateCompareRule(dwHandle, pRule.get()));
    EXPECT_THAT(LoggedBody(Only(kRuleAddPath)), HasSubstr("<RuleName>" + strUtf8 + "</RuleName>"));
    std::unique_ptr<TNetCompareRuleList> pList(new TNetCompareRuleList);
    ASSERT_EQ(NET_OK, NET_GetCompareRuleList(dwHandle, pList.get()));
    ASSERT_EQ(1, pList->nNum);
    EXPECT_EQ(strGbk, pList->atRule[0].szRuleName);
}

}  // namespace
