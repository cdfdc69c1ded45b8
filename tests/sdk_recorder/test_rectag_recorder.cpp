// Record tags, tag searches and record locks through NET_ against the demo
// recorder: the request documents each call sends (xmllint, iconv), tables of
// malformed answers, a tag's whole life over the recorder's catalogue, a page
// cut off mid-answer, and locks that the record search then sees (sizes
// checked against the served files with stat).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "netsdk.h"
#include "netsdkrecord.h"
#include "netsdkrectag.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Heads the hand-built answers that the tests hand to Answer(); the requests are checked without
// it.
const char kTagXml[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// These paths pick requests out of the recorder's log and say which call a canned answer is for,
// so each must match what the client sends letter for letter, odd spellings included.
const char kOperPath[] = "/nvrcgi/record/Label/Operate";
const char kRecentPath[] = "/nvrcgi/record/Label/GetRecentlyLab";
const char kTagCreatePath[] = "/nvrcgi/record/Label/CreateSearchTask";
const char kTagPagePath[] = "/nvrcgi/record/Label/GetSearchResult";
const char kTagDestroyPath[] = "/nvrcgi/record/Label/DestorySearchTask";
const char kLockInfoPath[] = "/nvrcgi/record/GetLockRecInfo";
const char kLockPath[] = "/nvrcgi/record/LockRec";
const char kUnlockPath[] = "/nvrcgi/record/UnLockRec";

// Builds a tag from the three fields a caller sets. The rest, such as szUri and dwTimeSec, stays
// zero. snprintf cuts an over-long time or name to its field and still ends it with a null.
TNetRecTagInfo Tag(int nChn, const char *pszTime, const std::string &strName)
{
    TNetRecTagInfo t;
    memset(&t, 0, sizeof(t));
    t.nChnId = nChn;
    snprintf(t.szTime, sizeof(t.szTime), "%s", pszTime);
    snprintf(t.szName, sizeof(t.szName), "%s", strName.c_str());
    return t;
}

// The default tOld is an all-zero tag, which suits adding and deleting. Only a rename needs the
// real old tag, because the recorder compares it with what it holds.
TNetRecTagOperate Oper(u32 eType, const TNetRecTagInfo &tTag, const TNetRecTagInfo &tOld = TNetRecTagInfo())
{
    TNetRecTagOperate t;
    memset(&t, 0, sizeof(t));
    t.eOperType = eType;
    t.tRecTag = tTag;
    t.tOldRecTag = tOld;
    return t;
}

// The default window is the whole of July 2023, which covers each tag these tests add, so a test
// normally narrows by channel and key alone. An empty key matches every name.
TNetQueryRecTagCond TagCond(int nChn, const std::string &strKey = "", const char *pszStart = "2023-07-01T00:00:00",
                            const char *pszEnd = "2023-07-31T23:59:59")
{
    TNetQueryRecTagCond t;
    memset(&t, 0, sizeof(t));
    t.nChnId = nChn;
    snprintf(t.szStartTime, sizeof(t.szStartTime), "%s", pszStart);
    snprintf(t.szEndTime, sizeof(t.szEndTime), "%s", pszEnd);
    snprintf(t.szKey, sizeof(t.szKey), "%s", strKey.c_str());
    return t;
}

// Holds bare pointers and copies no text, so the strings must live until Sections() has run; the
// tests pass literals.
struct TSecSpec {
    int nChn;
    const char *pszStart;
    const char *pszEnd;
};

// nNum takes the full size of the vector, while the loop stops at the capacity of atSec. A list
// that is too long would therefore still announce its real count without writing past the array.
TNetRecSectionList Sections(std::vector<TSecSpec> vSec)
{
    TNetRecSectionList t;
    memset(&t, 0, sizeof(t));
    t.nNum = static_cast<s32>(vSec.size());
    for (size_t i = 0; i < vSec.size() && i < NET_MAX_LOCKREC_SEC_NUM; i++) {
        t.atSec[i].nChnId = vSec[i].nChn;
        snprintf(t.atSec[i].szStartTime, sizeof(t.atSec[i].szStartTime), "%s", vSec[i].pszStart);
        snprintf(t.atSec[i].szEndTime, sizeof(t.atSec[i].szEndTime), "%s", vSec[i].pszEnd);
    }
    return t;
}

std::string TagBetween(const std::string &str, const std::string &strOpen, const std::string &strClose)
{
    const size_t nAt = str.find(strOpen);
    if (nAt == std::string::npos) {
        return "<none>";
    }
    const size_t nEnd = str.find(strClose, nAt + strOpen.size());
    return str.substr(nAt + strOpen.size(), nEnd - nAt - strOpen.size());
}

// Repeats one entry to make lists whose real length can differ from the num attribute the test
// writes around them.
std::string Labels(int nCount, const std::string &strLabel)
{
    std::string str;
    for (int i = 0; i < nCount; i++) {
        str += strLabel;
    }
    return str;
}

// A whole tag search as the client runs it: create, pages of 200 from 0 until finished, destroy.
int SearchTags(u32 dwHandle, const TNetQueryRecTagCond &tCond, std::vector<TNetRecTagInfo> *pvTags)
{
    // When the create call fails there is no task to destroy, so the function returns at once with
    // that error and leaves *pvTags as it was.
    u32 dwTask = 0;
    int nRet = NET_CreateQueryRecTagTask(dwHandle, tCond, &dwTask);
    if (nRet != NET_OK) {
        return nRet;
    }
    std::unique_ptr<TNetRecTagList> pList(new TNetRecTagList());
    u32 dwBegin = 0;
    // A steady clock keeps the 30 second limit independent of changes to the system time.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Stays -2 if the time runs out before a finished page, so a search that never ends can be
    // told from an error of the page call.
    nRet = -2;
    while (std::chrono::steady_clock::now() < tEnd) {
        const int nPage = NET_GetQueryRecTagResult(dwHandle, dwTask, dwBegin, NET_MAX_RECTAG_NUM, pList.get());
        if (nPage != NET_OK) {
            nRet = nPage;
            break;
        }
        // Pages are appended, so the caller's vector should start empty. nRecTagNum must lie
        // within the array here; the page call caps it at 200 even when the answer claims more, as
        // PageAnswers checks.
        pvTags->insert(pvTags->end(), pList->atRecTagInfo, pList->atRecTagInfo + pList->nRecTagNum);
        // The next page starts after the tags already taken: 200 tags from index 0 make the next
        // request start at 200. An unfinished page without tags leaves dwBegin alone, so the same
        // position is asked for again after the pause.
        dwBegin += static_cast<u32>(pList->nRecTagNum);
        if (pList->bFinished) {
            nRet = NET_OK;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Runs after a failed page or a timeout too, so the task is not left open on the recorder. Its
    // own result is returned only if the search succeeded; otherwise the earlier error is the one
    // worth reporting.
    const int nDestroy = NET_DestroyQueryRecTagTask(dwHandle, dwTask);
    return nRet == NET_OK ? nDestroy : nRet;
}

// The recorder is started once for the whole suite and reached through s_pRec, so its log can hold
// several calls of a test. Tests that look for a single request clear the log first or check
// before they repeat a call.
class RecTagRecorder : public CSdkCallSuite {
protected:
    // the search key is a password-like element to the request log: kept so the tests see it
    static void SetUpTestSuite()
    {
        TRecSimOptions tOptions;
        tOptions.bLogSecrets = true;
        StartSuite(tOptions);
    }
    static void TearDownTestSuite() { StopSuite(); }
    // the request element without the printer's indentation
    static std::string Flat(const nlohmann::json &tReq) { return std::regex_replace(Request(tReq), std::regex(">\\s+<"), "><"); }
    // Uses EXPECT_EQ because ASSERT_EQ returns without a value and cannot be used in a function
    // that returns one. After a failed search the names gathered so far are returned, in the order
    // the pages gave them.
    std::vector<std::string> Names(u32 dwHandle, const TNetQueryRecTagCond &tCond)
    {
        std::vector<TNetRecTagInfo> vTags;
        EXPECT_EQ(NET_OK, SearchTags(dwHandle, tCond, &vTags));
        std::vector<std::string> v;
        for (const TNetRecTagInfo &t : vTags) {
            v.push_back(t.szName);
        }
        return v;
    }
};

// ---- tag operations --------------------------------------------------------------------------------------

TEST_F(RecTagRecorder, OperationsSendTheirLabels)
{
    // Both tags are handed over in each case, so a missing OldLabel in the request shows that the
    // client leaves it out by operation type and not because the old tag was empty.
    const u32 dwHandle = Login();
    const TNetRecTagInfo tNew = Tag(1, "2023-07-03T08:00:05", "door");
    const TNetRecTagInfo tOld = Tag(1, "2023-07-03T08:00:04", "gate");
    struct TCase {
        u32 eType;
        const char *pszType;  // null: no Type element
        bool bOld;
        int nRet;  // the recorder's: nothing to delete or rename, an unknown operation refused
    } atCase[] = {
        {NET_RECTAG_OPER_ADD, "add", false, 0},
        {NET_RECTAG_OPER_DELETE, "delete", false, 0},
        {NET_RECTAG_OPER_UPDATE, "update", true, 202},
        {3, nullptr, false, 201},
    };
    for (const TCase &c : atCase) {
        SCOPED_TRACE(c.eType);
        // The cases share one path, so the log is emptied to leave Only() a single request to
        // find.
        ASSERT_TRUE(s_pRec->ClearLog());
        EXPECT_EQ(c.nRet, NET_RecTagOperate(dwHandle, Oper(c.eType, tNew, tOld)));
        // The expected strings have no white space between elements, so the request is flattened
        // before the comparison.
        const std::string strReq = Flat(Only(kOperPath));
        EXPECT_TRUE(WellFormed(strReq)) << strReq;
        const std::string strLabel = "<Label><NvrChnID>1</NvrChnID><Time>2023-07-03T08:00:05</Time><Name>door</Name></Label>";
        if (c.pszType != nullptr) {
            EXPECT_THAT(strReq, HasSubstr(std::string("<LabelOperateReq><Type>") + c.pszType + "</Type>" + strLabel));
        } else {
            // The value 3 is none of the three operations. The client still sends the request,
            // only without Type, and leaves it to the recorder to answer 201.
            EXPECT_THAT(strReq, HasSubstr("<LabelOperateReq>" + strLabel));
            EXPECT_THAT(strReq, Not(HasSubstr("<Type")));
        }
        if (c.bOld) {
            EXPECT_THAT(strReq, HasSubstr(strLabel + "<OldLabel><NvrChnID>1</NvrChnID><Time>2023-07-03T08:00:04</Time>"
                                                     "<Name>gate</Name></OldLabel>"));
        } else {
            EXPECT_THAT(strReq, Not(HasSubstr("OldLabel")));
        }
    }
}

// The steps build on each other: the two tags added here are listed, searched, renamed and deleted
// in turn, so a step cannot be moved without changing what later ones expect.
TEST_F(RecTagRecorder, TagLivesOnTheRecorderFromAddToDelete)
{
    const u32 dwHandle = Login();
    // no recording covers a time: the recorder refuses the tag
    EXPECT_EQ(202, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_ADD, Tag(1, "2023-07-05T10:00:00", "none"))));
    // Kept in a variable because the rename further down must present exactly this channel, time
    // and name as the old state.
    const TNetRecTagInfo tDoor = Tag(2, "2023-07-14T11:30:05", "front door");
    ASSERT_EQ(NET_OK, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_ADD, Tag(2, "2023-07-14T11:30:02", "van"))));
    ASSERT_EQ(NET_OK, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_ADD, tDoor)));

    std::unique_ptr<TNetRecentRecTagList> pRecent(new TNetRecentRecTagList());
    // The filler makes the zero channel and empty time below meaningful: they can only be there
    // because the call cleared the record. The recent list brings back names and no channel or
    // time.
    memset(pRecent.get(), 0x5A, sizeof(*pRecent));
    ASSERT_EQ(NET_OK, NET_QueryHistroyRecTag(dwHandle, pRecent.get()));
    ASSERT_EQ(2, pRecent->nRecTagNum);
    EXPECT_STREQ("front door", pRecent->atRecTagInfo[0].szName);  // newest first
    EXPECT_STREQ("van", pRecent->atRecTagInfo[1].szName);
    EXPECT_EQ(0, pRecent->atRecTagInfo[0].nChnId);
    EXPECT_STREQ("", pRecent->atRecTagInfo[0].szTime);
    EXPECT_THAT(Body(Only(kRecentPath)), Not(HasSubstr("Req>")));  // the envelope alone

    std::vector<TNetRecTagInfo> vFound;
    // The key matches part of a name: "door" finds "front door" and leaves out "van".
    ASSERT_EQ(NET_OK, SearchTags(dwHandle, TagCond(2, "door"), &vFound));
    ASSERT_EQ(1u, vFound.size());
    EXPECT_EQ(2, vFound[0].nChnId);
    EXPECT_STREQ("front door", vFound[0].szName);
    EXPECT_STREQ("2023-07-14T11:30:05", vFound[0].szTime);
    // The time of day in seconds: 11 * 3600 + 30 * 60 + 5 = 41405. The date plays no part in it.
    EXPECT_EQ(11u * 3600 + 30 * 60 + 5, vFound[0].dwTimeSec);
    EXPECT_STRNE("", vFound[0].szUri);
    // A search may need several page requests, so the first is taken with front(); it must start
    // at index 0.
    const std::string strPage = Flat(s_pRec->Requests(kTagPagePath).front());
    EXPECT_THAT(strPage, HasSubstr("<BegIndex>0</BegIndex><NeedNum>200</NeedNum>"));
    // This check and the next rely on one search having run so far. The Names() calls below create
    // and destroy further tasks, after which Only() would meet more than one request.
    EXPECT_TRUE(WellFormed(Flat(Only(kTagCreatePath))));
    EXPECT_THAT(Flat(Only(kTagDestroyPath)), HasSubstr("<DestoryLabelSearchTaskReq><TaskID>"));
    // With no key both tags come back, the earlier time first, which is the reverse of the recent
    // list above.
    EXPECT_EQ(std::vector<std::string>({"van", "front door"}), Names(dwHandle, TagCond(2)));
    EXPECT_TRUE(Names(dwHandle, TagCond(1)).empty());

    // rename: the old state must match
    EXPECT_EQ(202, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_UPDATE, Tag(2, tDoor.szTime, "back door"),
                                                    Tag(2, tDoor.szTime, "side door"))));
    // The same rename with the true old name succeeds, which ties the refusal above to the name
    // "side door".
    ASSERT_EQ(NET_OK, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_UPDATE, Tag(2, tDoor.szTime, "back door"), tDoor)));
    // One hit for the key shows that the rename replaced the tag and did not add a second one
    // beside it.
    EXPECT_EQ(std::vector<std::string>({"back door"}), Names(dwHandle, TagCond(2, "door")));
    ASSERT_EQ(NET_OK, NET_QueryHistroyRecTag(dwHandle, pRecent.get()));
    EXPECT_STREQ("back door", pRecent->atRecTagInfo[0].szName);

    ASSERT_EQ(NET_OK, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_DELETE, Tag(2, tDoor.szTime, "back door"))));
    // Repeating the delete finds nothing left to remove and gets the recorder's 202, the same code
    // as a rename whose old state does not match.
    EXPECT_EQ(202, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_DELETE, Tag(2, tDoor.szTime, "back door"))));
    EXPECT_TRUE(Names(dwHandle, TagCond(2, "door")).empty());
    EXPECT_EQ(std::vector<std::string>({"van"}), Names(dwHandle, TagCond(2)));
}

TEST_F(RecTagRecorder, SearchFinishesAfterItsFillTime)
{
    const u32 dwHandle = Login();
    // Set before the tasks are created, so that a search may still be filling when its first page
    // is requested.
    ASSERT_TRUE(s_pRec->SetState({{"rectag", {{"fill_ms", 300}}}}));
    ASSERT_EQ(NET_OK, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_ADD, Tag(1, "2023-07-03T08:10:03", "cat"))));
    u32 dwTask = 0;
    ASSERT_EQ(NET_OK, NET_CreateQueryRecTagTask(dwHandle, TagCond(1), &dwTask));
    std::unique_ptr<TNetRecTagList> pList(new TNetRecTagList());
    ASSERT_EQ(NET_OK, NET_GetQueryRecTagResult(dwHandle, dwTask, 0, 200, pList.get()));
    // Whether 300 ms have passed by now depends on the machine, so the page may already be
    // finished. Only an unfinished page is required to be empty, which keeps the test independent
    // of timing.
    if (pList->bFinished == 0) {
        EXPECT_EQ(0, pList->nRecTagNum);
    }
    // This search creates and destroys a task of its own while dwTask is still open, and polls
    // until the tag appears.
    std::vector<TNetRecTagInfo> vFound;
    ASSERT_EQ(NET_OK, SearchTags(dwHandle, TagCond(1), &vFound));
    ASSERT_EQ(1u, vFound.size());
    EXPECT_STREQ("cat", vFound[0].szName);
    EXPECT_EQ(NET_OK, NET_DestroyQueryRecTagTask(dwHandle, dwTask));
    EXPECT_EQ(201, NET_DestroyQueryRecTagTask(dwHandle, dwTask));  // gone
}

TEST_F(RecTagRecorder, PageCutOffMidAnswerThenEveryTag)
{
    const u32 dwHandle = Login();
    // Names and times run in ascending order, so the index used for adding is also the index
    // expected in the page.
    const char *apszName[] = {"a1", "a2", "a3"};
    const char *apszTime[] = {"2023-07-03T08:00:01", "2023-07-03T08:00:02", "2023-07-03T08:10:04"};
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(NET_OK, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_ADD, Tag(1, apszTime[i], apszName[i]))));
    }
    u32 dwTask = 0;
    ASSERT_EQ(NET_OK, NET_CreateQueryRecTagTask(dwHandle, TagCond(1, "a"), &dwTask));
    // The fault applies to one page request only. The next request on the same path is answered
    // normally, which the retry below depends on.
    ASSERT_GT(s_pRec->Misbehave(kTagPagePath, "close_early", {{"close_after", "mid"}, {"times", 1}}), 0);
    std::unique_ptr<TNetRecTagList> pList(new TNetRecTagList());
    const int nCut = NET_GetQueryRecTagResult(dwHandle, dwTask, 0, 200, pList.get());
    EXPECT_NE(NET_OK, nCut);
    EXPECT_NE(ERR_NET_PARSE_FAILED, nCut);  // the exchange's error, not part of a page
    // The retry uses the same task and start index. All three tags arrive, so the broken exchange
    // neither ended the task nor used up any results.
    ASSERT_EQ(NET_OK, NET_GetQueryRecTagResult(dwHandle, dwTask, 0, 200, pList.get()));
    ASSERT_EQ(3, pList->nRecTagNum);
    EXPECT_EQ(1u, pList->bFinished);
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(apszName[i], pList->atRecTagInfo[i].szName);
    }
    EXPECT_EQ(NET_OK, NET_DestroyQueryRecTagTask(dwHandle, dwTask));
}

TEST_F(RecTagRecorder, EncodingSettingDecidesTheNamesBytes)
{
    const u32 dwHandle = Login();
    // The literals are compared directly with the UTF-8 request text, so they are UTF-8
    // themselves; Gbk() gives the bytes a GBK caller would pass.
    const std::string strGbk = Gbk("车库门");
    // setting 1: the GBK name travels as UTF-8 and comes back as the same GBK bytes
    NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK);
    ASSERT_EQ(NET_OK, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_ADD, Tag(1, "2023-07-03T08:00:06", strGbk))));
    const std::string strSent = TagBetween(Flat(Only(kOperPath)), "<Name>", "</Name>");
    EXPECT_EQ("车库门", strSent);
    EXPECT_EQ(strGbk, Gbk(strSent));  // iconv of the captured Name
    std::unique_ptr<TNetRecentRecTagList> pRecent(new TNetRecentRecTagList());
    ASSERT_EQ(NET_OK, NET_QueryHistroyRecTag(dwHandle, pRecent.get()));
    EXPECT_EQ(strGbk, pRecent->atRecTagInfo[0].szName);
    // Emptied so that the create request of the next search is easy to single out for the key
    // check.
    ASSERT_TRUE(s_pRec->ClearLog());
    std::vector<TNetRecTagInfo> vFound;
    // The search key is converted like a name: a GBK key goes out as UTF-8 and matches inside the
    // stored name, and the name found comes back in GBK.
    ASSERT_EQ(NET_OK, SearchTags(dwHandle, TagCond(1, Gbk("库")), &vFound));
    EXPECT_EQ("库", TagBetween(Flat(Only(kTagCreatePath)), "<Key>", "</Key>"));
    ASSERT_EQ(1u, vFound.size());
    EXPECT_EQ(strGbk, vFound[0].szName);

    // setting 2: names and key byte for byte
    NET_SetCharacterEncoding(CHARACTER_ENCODE_UTF8);
    // The first half already sent an add and a create request, so without this Only() would not
    // find just one on either path.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_RecTagOperate(dwHandle, Oper(NET_RECTAG_OPER_ADD, Tag(1, "2023-07-03T08:00:07", "大门"))));
    EXPECT_EQ("大门", TagBetween(Flat(Only(kOperPath)), "<Name>", "</Name>"));
    ASSERT_EQ(NET_OK, NET_QueryHistroyRecTag(dwHandle, pRecent.get()));
    EXPECT_STREQ("大门", pRecent->atRecTagInfo[0].szName);
    // This tag was added under the GBK setting and now reads as UTF-8. The setting decides the
    // conversion at the client's edge; what the recorder stores does not depend on it.
    EXPECT_STREQ("车库门", pRecent->atRecTagInfo[1].szName);
    u32 dwTask = 0;
    ASSERT_EQ(NET_OK, NET_CreateQueryRecTagTask(dwHandle, TagCond(1, "大"), &dwTask));
    EXPECT_EQ("大", TagBetween(Flat(Only(kTagCreatePath)), "<Key>", "</Key>"));
    EXPECT_EQ(NET_OK, NET_DestroyQueryRecTagTask(dwHandle, dwTask));
}

TEST_F(RecTagRecorder, NullOutputsAreRefusedUnsent)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_QueryHistroyRecTag(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateQueryRecTagTask(dwHandle, TagCond(1), nullptr));
    // No task 1 was created here. The null output has to be noticed before anything is sent, so
    // the id does not matter.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetQueryRecTagResult(dwHandle, 1, 0, 200, nullptr));
    // Placed before the call with the wrong handle, so it speaks for the three null outputs alone.
    EXPECT_TRUE(s_pRec->Requests().empty());
    // The tag's time "x" is no time at all, yet the answer is about the handle.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_RecTagOperate(dwHandle + 1000, Oper(NET_RECTAG_OPER_ADD, Tag(1, "x", "y"))));
}

// ---- tag answers -----------------------------------------------------------------------------------------

TEST_F(RecTagRecorder, PageAnswers)
{
    const u32 dwHandle = Login();
    // Longer than the name field, to show that such a name is cut and not refused.
    const std::string strLong(120, 'n');
    const std::string strGood = "<Label><NvrChnID>3</NvrChnID><Uri>/record/x.mp4</Uri><Time>2023-07-01T08:05:09</Time>"
                                "<Name>ok</Name></Label>";
    // nNum is the count expected in the record even when the call fails. It comes from the num
    // attribute, not from the entries found: num 3 with two labels fails and still leaves 3. A
    // missing list or num gives 0, and 250 is cut to the 200 the record holds, with success.
    struct TCase {
        const char *pszName;
        std::string strInner;
        int nRet;
        int nNum;
    } atCase[] = {
        {"one", "<Finished>true</Finished><LabelList num=\"1\">" + strGood + "</LabelList>", NET_OK, 1},
        {"long name", "<LabelList num=\"1\"><Label><Time>2023-07-01T08:05:09</Time><Name>" + strLong +
                          "</Name></Label></LabelList>", NET_OK, 1},
        {"none", "<LabelList num=\"0\"/>", NET_OK, 0},
        {"no T", "<LabelList num=\"1\"><Label><Time>2023-07-01 08:05:09</Time><Name>a</Name></Label></LabelList>",
         ERR_NET_PARSE_FAILED, 1},
        {"one colon", "<LabelList num=\"1\"><Label><Time>2023-07-01T08:05</Time><Name>a</Name></Label></LabelList>",
         ERR_NET_PARSE_FAILED, 1},
        {"no Time", "<LabelList num=\"1\"><Label><Name>a</Name></Label></LabelList>", ERR_NET_PARSE_FAILED, 1},
        {"no Name", "<LabelList num=\"1\"><Label><Time>2023-07-01T08:05:09</Time></Label></LabelList>",
         ERR_NET_PARSE_FAILED, 1},
        {"short list", "<LabelList num=\"3\">" + Labels(2, strGood) + "</LabelList>", ERR_NET_PARSE_FAILED, 3},
        {"no list", "<Finished>true</Finished>", ERR_NET_PARSE_FAILED, 0},
        {"no num", "<LabelList>" + strGood + "</LabelList>", ERR_NET_PARSE_FAILED, 0},
        {"250", "<LabelList num=\"250\">" + Labels(250, strGood) + "</LabelList>", NET_OK, 200},
    };
    std::unique_ptr<TNetRecTagList> pList(new TNetRecTagList());
    for (const TCase &c : atCase) {
        SCOPED_TRACE(c.pszName);
        // The canned answer stands in for the recorder's own, so the task id 7 used below need not
        // exist.
        Answer(kTagPagePath, std::string(kTagXml) + "<GetLabelSearchResultResp>" + c.strInner +
                                 "</GetLabelSearchResultResp>");
        // Filled with a pattern so that an expected count of 0 proves the call wrote it and did
        // not just leave it.
        memset(pList.get(), 0x5A, sizeof(*pList));
        EXPECT_EQ(c.nRet, NET_GetQueryRecTagResult(dwHandle, 7, 0, 200, pList.get()));
        EXPECT_EQ(c.nNum, pList->nRecTagNum);
    }
    Answer(kTagPagePath, std::string(kTagXml) + "<GetLabelSearchResultResp><Finished>true</Finished>"
                             "<LabelList num=\"1\">" + strGood + "</LabelList></GetLabelSearchResultResp>");
    ASSERT_EQ(NET_OK, NET_GetQueryRecTagResult(dwHandle, 7, 0, 200, pList.get()));
    EXPECT_EQ(1u, pList->bFinished);
    EXPECT_EQ(3, pList->atRecTagInfo[0].nChnId);
    EXPECT_STREQ("/record/x.mp4", pList->atRecTagInfo[0].szUri);
    // 8 * 3600 + 5 * 60 + 9 = 29109 seconds since midnight.
    EXPECT_EQ(29109u, pList->atRecTagInfo[0].dwTimeSec);
    // The list still held the 200 entries of the last case, each with channel 3, because nothing
    // was filled in between. A 0 here therefore comes from the call clearing the record; a memset
    // before it would weaken the check.
    EXPECT_EQ(0, pList->atRecTagInfo[1].nChnId);  // cleared past the entries
    Answer(kTagPagePath, std::string(kTagXml) + "<GetLabelSearchResultResp><LabelList num=\"1\"><Label><Time>"
                             "2023-07-01T08:05:09</Time><Name>" + strLong + "</Name></Label></LabelList>"
                             "</GetLabelSearchResultResp>");
    ASSERT_EQ(NET_OK, NET_GetQueryRecTagResult(dwHandle, 7, 0, 200, pList.get()));
    // 96 of the 120 characters are kept.
    EXPECT_EQ(std::string(96, 'n'), pList->atRecTagInfo[0].szName);
    // This answer has no Finished element, which counts as not finished, although the page before
    // it had set the flag.
    EXPECT_EQ(0u, pList->bFinished);
    const std::string strReq = Flat(s_pRec->Requests(kTagPagePath).back());
    EXPECT_THAT(strReq, HasSubstr("<GetLabelSearchResultReq><TaskID>7</TaskID><BegIndex>0</BegIndex>"
                                  "<NeedNum>200</NeedNum></GetLabelSearchResultReq>"));
}

TEST_F(RecTagRecorder, RecentAndCreateAnswers)
{
    const u32 dwHandle = Login();
    // A name is all a recent entry needs; there is no Time here, while a search page without Time
    // fails to parse.
    const std::string strLabel = "<Label><Name>x</Name></Label>";
    // As with the pages, nNum follows the num attribute: "no Label" announces 1, holds nothing,
    // and fails with 1 left in the record. An explicit num of 0 is a valid empty list, but a
    // missing list is an error.
    struct TCase {
        const char *pszName;
        std::string strInner;
        int nRet;
        int nNum;
    } atCase[] = {
        {"none", "<LabelList num=\"0\"/>", NET_OK, 0},
        {"250", "<LabelList num=\"250\">" + Labels(250, strLabel) + "</LabelList>", NET_OK, 200},
        {"short list", "<LabelList num=\"3\">" + Labels(2, strLabel) + "</LabelList>", ERR_NET_PARSE_FAILED, 3},
        {"no list", "", ERR_NET_PARSE_FAILED, 0},
        {"no num", "<LabelList>" + strLabel + "</LabelList>", ERR_NET_PARSE_FAILED, 0},
        {"no Name", "<LabelList num=\"1\"><Label><Time>1</Time></Label></LabelList>", ERR_NET_PARSE_FAILED, 1},
        {"no Label", "<LabelList num=\"1\"/>", ERR_NET_PARSE_FAILED, 1},
    };
    std::unique_ptr<TNetRecentRecTagList> pList(new TNetRecentRecTagList());
    for (const TCase &c : atCase) {
        SCOPED_TRACE(c.pszName);
        Answer(kRecentPath, std::string(kTagXml) + "<GetRecentlyLabelResp>" + c.strInner + "</GetRecentlyLabelResp>");
        memset(pList.get(), 0x5A, sizeof(*pList));
        EXPECT_EQ(c.nRet, NET_QueryHistroyRecTag(dwHandle, pList.get()));
        EXPECT_EQ(c.nNum, pList->nRecTagNum);
    }
    // a create answer without TaskID: success with the id 0
    Answer(kTagCreatePath, std::string(kTagXml) + "<CreateLabelSearchTaskResp/>");
    // Starts at 99 so that the 0 below must have been written by the call.
    u32 dwTask = 99;
    EXPECT_EQ(NET_OK, NET_CreateQueryRecTagTask(dwHandle, TagCond(1), &dwTask));
    EXPECT_EQ(0u, dwTask);
    // Well-formed XML under another root element is a parse failure, unlike the right root without
    // a TaskID.
    Answer(kTagCreatePath, std::string(kTagXml) + "<Other/>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_CreateQueryRecTagTask(dwHandle, TagCond(1), &dwTask));
}

// ---- locks -----------------------------------------------------------------------------------------------

TEST_F(RecTagRecorder, SectionCountsOutsideTheRecordAreRefusedUnsent)
{
    const u32 dwHandle = Login();
    std::unique_ptr<TNetLockRecInfo> pInfo(new TNetLockRecInfo());
    // Just below the valid range, a negative count, and one more than the 100 sections the record
    // can hold.
    for (int nNum : {0, -1, 101}) {
        SCOPED_TRACE(nNum);
        // The section itself is valid and only the count is then overwritten, so nothing else can
        // explain the refusal.
        TNetRecSectionList tList = Sections({{1, "2023-07-03T00:00:00", "2023-07-03T23:59:59"}});
        tList.nNum = nNum;
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRecInfoBeforeLock(dwHandle, tList, pInfo.get()));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_LockRec(dwHandle, tList));
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UnLockRec(dwHandle, tList));
    }
    // Here the count is valid and the output pointer is the only thing wrong.
    EXPECT_EQ(ERR_NET_INVALID_PARAM,
              NET_GetRecInfoBeforeLock(dwHandle, Sections({{1, "2023-07-03T00:00:00", "2023-07-03T23:59:59"}}), nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());
}

TEST_F(RecTagRecorder, LockInfoAnswers)
{
    const u32 dwHandle = Login();
    // The size is above 4294967295, so it survives only if it is read and stored in 64 bits.
    const std::string strSec = "<Sec><ChnID>2</ChnID><RecSize>5000000000</RecSize><StartTime>2023-07-04T08:05:09"
                               "</StartTime><EndTime>2023-07-04T09:00:00</EndTime></Sec>";
    // The count rules differ from those of the tag lists. A Sec element must be present, so num 0
    // without one fails, while a Sec without num is a success with count 0. 120 sections are cut
    // to 100. Each section also needs a start and an end that can be read as times; plain digits
    // do not qualify.
    struct TCase {
        const char *pszName;
        std::string strInner;
        int nRet;
        int nNum;
    } atCase[] = {
        {"one", "<SecList num=\"1\">" + strSec + "</SecList>", NET_OK, 1},
        {"120", "<SecList num=\"120\">" + Labels(120, strSec) + "</SecList>", NET_OK, 100},
        {"0 without Sec", "<SecList num=\"0\"/>", ERR_NET_PARSE_FAILED, 0},
        {"no num", "<SecList>" + strSec + "</SecList>", NET_OK, 0},
        {"no SecList", "", ERR_NET_PARSE_FAILED, 0},
        {"short list", "<SecList num=\"3\">" + Labels(2, strSec) + "</SecList>", ERR_NET_PARSE_FAILED, 3},
        {"digits only", "<SecList num=\"1\"><Sec><StartTime>20230704080509</StartTime><EndTime>2023-07-04T09:00:00"
                        "</EndTime></Sec></SecList>", ERR_NET_PARSE_FAILED, 1},
        {"empty end", "<SecList num=\"1\"><Sec><StartTime>2023-07-04T08:05:09</StartTime><EndTime/></Sec></SecList>",
         ERR_NET_PARSE_FAILED, 1},
        {"no end", "<SecList num=\"1\"><Sec><StartTime>2023-07-04T08:05:09</StartTime></Sec></SecList>",
         ERR_NET_PARSE_FAILED, 1},
    };
    // The request stays the same for all cases, since the canned answers do not depend on it.
    const TNetRecSectionList tList = Sections({{2, "2023-07-04T08:05:09", "2023-07-04T09:00:00"}});
    std::unique_ptr<TNetLockRecInfo> pInfo(new TNetLockRecInfo());
    for (const TCase &c : atCase) {
        SCOPED_TRACE(c.pszName);
        Answer(kLockInfoPath, std::string(kTagXml) + "<GetLockRecInfoResp>" + c.strInner + "</GetLockRecInfoResp>");
        memset(pInfo.get(), 0x5A, sizeof(*pInfo));
        EXPECT_EQ(c.nRet, NET_GetRecInfoBeforeLock(dwHandle, tList, pInfo.get()));
        EXPECT_EQ(c.nNum, pInfo->nNum);
    }
    // the six numbers without leading zeros, the text kept; a text longer than the field: its first 31, the
    // numbers from the whole text
    const std::string strLongEnd = "2023-07-04T09:00:00.000+08:00 some more text";
    Answer(kLockInfoPath, std::string(kTagXml) + "<GetLockRecInfoResp><SecList num=\"1\"><Sec><ChnID>2</ChnID>"
                              "<RecSize>5000000000</RecSize><StartTime>2023-07-04T08:05:09</StartTime><EndTime>" +
                              strLongEnd + "</EndTime></Sec></SecList></GetLockRecInfoResp>");
    ASSERT_EQ(NET_OK, NET_GetRecInfoBeforeLock(dwHandle, tList, pInfo.get()));
    const TNetLockRecSec &t = pInfo->atSec[0];
    EXPECT_EQ(2, t.nChnId);
    EXPECT_EQ(5000000000ull, t.qwRecSize);
    // Gathered in one array so that a failure shows all the numbers together. The 08 and 09 in the
    // text must be read as decimal; taken as octal they would come out as 0.
    const int anStart[] = {t.tStart.nYear, t.tStart.nMonth, t.tStart.nDay, t.tStart.nHour, t.tStart.nMinute,
                           t.tStart.nSecond, t.tStart.nReserved};
    EXPECT_THAT(anStart, testing::ElementsAre(2023, 7, 4, 8, 5, 9, 0));
    EXPECT_STREQ("2023-07-04T08:05:09", t.tStart.szTime);
    EXPECT_EQ(strLongEnd.substr(0, 31), t.tEnd.szTime);
    EXPECT_EQ(9, t.tEnd.nHour);
    EXPECT_EQ(0, t.tEnd.nSecond);
}

TEST_F(RecTagRecorder, LockedRecordingsFollowTheLocks)
{
    const u32 dwHandle = Login();
    // chn 2 on the 14th holds one recording; chn 1 on the 3rd two (one locked already)
    const TNetRecSectionList tList =
        Sections({{2, "2023-07-14T00:00:00", "2023-07-14T23:59:59"}, {1, "2023-07-03T00:00:00", "2023-07-03T23:59:59"}});
    std::unique_ptr<TNetLockRecInfo> pInfo(new TNetLockRecInfo());
    ASSERT_EQ(NET_OK, NET_GetRecInfoBeforeLock(dwHandle, tList, pInfo.get()));
    const std::string strReq = Flat(Only(kLockInfoPath));
    EXPECT_TRUE(WellFormed(strReq)) << strReq;
    EXPECT_THAT(strReq, HasSubstr("<GetLockRecInfoReq><SecList num=\"2\"><Sec><ChnID>2</ChnID><StartTime>"
                                  "2023-07-14T00:00:00</StartTime><EndTime>2023-07-14T23:59:59</EndTime></Sec>"));
    ASSERT_EQ(2, pInfo->nNum);
    // Takes the expected size from the file the recorder serves, so the test holds no fixed sizes
    // that a change of the media would break.
    const auto Size = [](const char *pszFile) {
        struct stat tStat;
        const std::string strFile = s_pRec->Dir() + "/media/" + pszFile;
        EXPECT_EQ(0, stat(strFile.c_str(), &tStat)) << strFile;
        return static_cast<u64>(tStat.st_size);
    };
    // The answer keeps the order of the request: entry 0 is the channel 2 section and entry 1 the
    // channel 1 section.
    EXPECT_EQ(Size("rec-3-ch2.mp4"), pInfo->atSec[0].qwRecSize);
    // The size of a section is the sum over the recordings it covers, here two files.
    EXPECT_EQ(Size("rec-1-ch1.mp4") + Size("rec-2-ch1.mp4"), pInfo->atSec[1].qwRecSize);
    // The end time agrees with the 23:59:59 that was asked for.
    EXPECT_EQ(2023, pInfo->atSec[0].tEnd.nYear);
    EXPECT_EQ(59, pInfo->atSec[0].tEnd.nSecond);

    // Searches channel 2 on the 14th for one event type and returns a lock flag for each recording
    // found. An empty vector means no match, and {1} means one recording marked as locked. Channel
    // 1 is left out because one of its recordings is locked from the start.
    const auto Found = [&](u32 dwEvent) {
        TNetQueryRecCond tCond;
        memset(&tCond, 0, sizeof(tCond));
        tCond.nChnId = 2;
        tCond.bQueryRecord = 1;
        snprintf(tCond.szStartTime, sizeof(tCond.szStartTime), "2023-07-14T00:00:00");
        snprintf(tCond.szEndTime, sizeof(tCond.szEndTime), "2023-07-14T23:59:59");
        tCond.dwEventType = dwEvent;
        u32 dwTask = 0;
        EXPECT_EQ(NET_OK, NET_CreatQueryRecTask(dwHandle, tCond, &dwTask));
        std::unique_ptr<TNetChnRecList> pList(new TNetChnRecList());
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Each poll asks from position 1 again, where the tag search counts from 0, and nothing is
        // collected between polls: only the list left by the last call is read. The loop ends on
        // an error, a finished list or after 60 seconds.
        while (NET_GetRecTaskResult(dwHandle, dwTask, 1, NET_MAX_REC_ITEM_NUM, pList.get()) == NET_OK &&
               !pList->bIsFinished && std::chrono::steady_clock::now() < tEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        NET_DestroyQueryRecTask(dwHandle, dwTask);
        std::vector<u32> v;
        for (int i = 0; i < pList->nRecNum; i++) {
            v.push_back(pList->atChnRecItem[i].bLocked);
        }
        return v;
    };
    // The starting point: without it, the locked recording found after the lock call could have
    // been locked all along.
    EXPECT_TRUE(Found(NET_RECEVENT_LOCKED).empty());
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_LockRec(dwHandle, tList));
    EXPECT_THAT(Flat(Only(kLockPath)), HasSubstr("<LockRecReq><SecList num=\"2\"><Sec><ChnID>2</ChnID>"));
    // Checked from both sides: the recording now appears under the locked filter with its flag set
    // and is gone from the unlocked one.
    EXPECT_EQ(std::vector<u32>({1}), Found(NET_RECEVENT_LOCKED));
    EXPECT_TRUE(Found(NET_RECEVENT_UNLOCKED).empty());
    ASSERT_EQ(NET_OK, NET_UnLockRec(dwHandle, tList));
    EXPECT_TRUE(WellFormed(Flat(Only(kUnlockPath))));
    // The unlock call takes the same section list and brings the recording back to the unlocked
    // filter with its flag at 0.
    EXPECT_EQ(std::vector<u32>({0}), Found(NET_RECEVENT_UNLOCKED));
    EXPECT_TRUE(Found(NET_RECEVENT_LOCKED).empty());
    // a section the recorder cannot read is its refusal
    EXPECT_EQ(201, NET_LockRec(dwHandle, Sections({{1, "20230703", "2023-07-03T23:59:59"}})));
}

}  // namespace
