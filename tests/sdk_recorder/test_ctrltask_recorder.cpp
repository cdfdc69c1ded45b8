// The library copy and batch-add tasks through NET_ against the demo
// recorder, which checks each request element by element, copies the
// members into the libraries it keeps and runs the tasks poll by poll:
// refusals before anything is sent, the tasks polled to their ends and their
// failures read, destroyed tasks, a poll over a dropped connection, and
// tables of malformed answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkctrllib.h"
#include "netsdkctrltask.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// Besides finding requests in the log, several of these paths tell Answer and Misbehave which
// endpoint to script.
const char kCopyStartPath[] = "/nvrcgi/ais/CtrlLibMgrMemCopy/Start";
const char kCopyStatePath[] = "/nvrcgi/ais/CtrlLibMgrMemCopy/State";
const char kCopyErrPath[] = "/nvrcgi/ais/CtrlLibMgrMemCopy/ErrInfo";
const char kBatchPreparePath[] = "/nvrcgi/ais/CtrlLibAddList/Prepare";
const char kBatchPrepareExPath[] = "/nvrcgi/ais/CtrlLibAddList/PrepareEx";
const char kBatchStartPath[] = "/nvrcgi/ais/CtrlLibAddList/Start";
const char kBatchStatePath[] = "/nvrcgi/ais/CtrlLibAddList/State";
const char kBatchErrPath[] = "/nvrcgi/ais/CtrlLibAddList/ErrInfo";
const char kBatchJudgePath[] = "/nvrcgi/ais/CtrlLibAddList/JudgContinue";
const char kBatchFreePath[] = "/nvrcgi/ais/CtrlLibAddList/FreeMemNum";

// The name is copied without a bound, so it must fit szLibName together with its terminator.
TNetCtrlLibInfo FaceLibrary(const char *pszName)
{
    TNetCtrlLibInfo t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szLibName, pszName);
    t.eLibType = CTRLLIBTYPE_FACE;
    strcpy(t.szCompareAlg, "v3");
    return t;
}

// The counts follow the vectors while the copying stops at the arrays, so a long vector gives a
// count above what is stored. Tests also overwrite the counts afterwards to get negative or
// oversized ones.
std::unique_ptr<TNetCtrlLibCopy> CopyOf(const char *pszSrc, std::vector<u32> vKeys, std::vector<const char *> vDst)
{
    std::unique_ptr<TNetCtrlLibCopy> p(new TNetCtrlLibCopy);
    memset(p.get(), 0, sizeof(*p));
    strcpy(p->szSrcLibName, pszSrc);
    p->nSrcMemNum = static_cast<s32>(vKeys.size());
    for (size_t i = 0; i < vKeys.size() && i < NET_MAX_COPY_MEMBER_NUM; i++) {
        p->adwPrimaryKey[i] = vKeys[i];
    }
    p->nDstLibNum = static_cast<s32>(vDst.size());
    for (size_t i = 0; i < vDst.size() && i < NET_MAX_COPY_DSTLIB_NUM; i++) {
        strcpy(p->aszDstLibName[i], vDst[i]);
    }
    return p;
}

// Fixture for the copy and batch tests, and the base of the upload tests. Its helpers fill and
// list libraries through the same NET_ calls a client would use.
class CtrlTaskRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // the task calls log at level 4
        ptLog->nStdoutLevel = 4;
        // The record level is raised to 4 if it is lower, and a higher one is kept.
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        ASSERT_TRUE(s_pRec->Reset());
    }

    // Adds face members by name; their keys in order.
    static std::vector<u32> AddFaces(u32 dwHandle, const char *pszLib, std::vector<const char *> vNames)
    {
        for (const char *pszName : vNames) {
            TNetPersonInfo *p = new TNetPersonInfo;
            memset(p, 0, sizeof(*p));
            strcpy(p->szName, pszName);
            p->eSexType = SEX_TYPE_MALE;
            p->eIdType = ID_TYPE_ID;
            const int nRet = NET_AddPerson(dwHandle, pszLib, *p);
            delete p;
            // Checked after the delete and with EXPECT, so a failed add neither leaks the record
            // nor stops the remaining names.
            EXPECT_EQ(NET_OK, nRet);
        }
        // The keys are given out by the recorder, so they are read back by a search. Members that
        // were in the library before are part of the result too.
        return Members(dwHandle, pszLib, nullptr);
    }

    // The keys of a library's members, and their names into *pvNames.
    static std::vector<u32> Members(u32 dwHandle, const char *pszLib, std::vector<std::string> *pvNames)
    {
        TNetPersonSearchCond tCond;
        memset(&tCond, 0, sizeof(tCond));
        strcpy(tCond.szLibName, pszLib);
        // Asks for as many members as one result can hold, so a single search is enough for the
        // small libraries used here.
        tCond.dwNeedNum = NET_MAX_CTRLLIB_MEMBER_NUM;
        std::unique_ptr<TNetPersonSearchResult> pFound(new TNetPersonSearchResult);
        // If the search fails without filling the record, dwReturnNum stays 0 and the loop below
        // does not run over stray data.
        memset(pFound.get(), 0, sizeof(*pFound));
        EXPECT_EQ(NET_OK, NET_SearchPersonLib(dwHandle, tCond, pFound.get()));
        std::vector<u32> vKeys;
        for (u32 i = 0; i < pFound->dwReturnNum; i++) {
            vKeys.push_back(pFound->atPerson[i].dwPrimaryKey);
            if (pvNames != nullptr) {
                // Names are appended, so a caller that reuses its vector for a second library has
                // to clear it first.
                pvNames->push_back(pFound->atPerson[i].szName);
            }
        }
        return vKeys;
    }
};

// ---- copy --------------------------------------------------------------------------------------------------

TEST_F(CtrlTaskRecorder, CopyRunsToItsEndAndReportsTheMembersThatFailed)
{
    const u32 dwHandle = Login();
    // The third destination used below, ghost, is deliberately not created, so copying to it must
    // fail for each member.
    for (const char *pszLib : {"src", "dst1", "dst2"}) {
        ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, FaceLibrary(pszLib)));
    }
    const std::vector<u32> vKeys = AddFaces(dwHandle, "src", {"Ann", "Bob", "Cid"});
    ASSERT_EQ(3u, vKeys.size());
    // Bob is already in dst2, which makes his copy there the one that fails.
    AddFaces(dwHandle, "dst2", {"Bob"});

    s_pRec->ClearLog();
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CtrlLibCopy(dwHandle, *CopyOf("src", vKeys, {"dst1", "dst2", "ghost"})));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_CtrlLibCopy] end, nRet=0\n"));
    EXPECT_THAT(strLog, Not(HasSubstr("[NET_CtrlLibCopy] begin")));
    // The expected text is built from the keys the recorder gave out, because the test cannot know
    // them in advance.
    const std::string strKeys =
        std::to_string(vKeys[0]) + "," + std::to_string(vKeys[1]) + "," + std::to_string(vKeys[2]);
    EXPECT_EQ("CtrlLibMgrMemCopyStartReq(SrcLibName=src,SrcMemList=" + strKeys +
                  ",DstLibList(DstLibName=dst1,DstLibName=dst2,DstLibName=ghost))",
              LoggedOutline(Only(kCopyStartPath)));

    // Polled to its end: processing first, then done with errors.
    std::vector<u32> vSeen;
    // UNKNOWN is not an end state, so the loop is entered. At most five polls are made, and a task
    // that hangs fails the comparison below.
    u32 dwState = EDITCTRLLIB_UNKNOWN;
    for (int i = 0; i < 5 && dwState != EDITCTRLLIB_DONE_ERR; i++) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(NET_OK, NET_GetCtrlLibCopyState(dwHandle, &dwState));
        EXPECT_EQ("", testing::internal::GetCapturedStdout());  // the state poll logs nothing
        vSeen.push_back(dwState);
    }
    EXPECT_EQ((std::vector<u32>{EDITCTRLLIB_PROCESSING, EDITCTRLLIB_DONE_ERR}), vSeen);

    std::unique_ptr<TNetCtrlLibCopyErrInfo> pErr(new TNetCtrlLibCopyErrInfo);
    // The fill is not zero, so the counts and the ends of the strings checked below must have been
    // written by the call.
    memset(pErr.get(), 0x55, sizeof(*pErr));
    ASSERT_EQ(NET_OK, NET_GetCtrlLibCopyErrInfo(dwHandle, pErr.get()));
    EXPECT_STREQ("src", pErr->szSrcLibName);
    // dst1 took all three members and is not listed. dst2 reports Bob alone, and ghost reports all
    // three.
    ASSERT_EQ(2, pErr->nErrLibNum);
    EXPECT_STREQ("dst2", pErr->atErrLib[0].szLibName);
    ASSERT_EQ(1, pErr->atErrLib[0].nMemNum);
    EXPECT_STREQ("Bob", pErr->atErrLib[0].aszMemName[0]);
    EXPECT_STREQ("ghost", pErr->atErrLib[1].szLibName);
    ASSERT_EQ(3, pErr->atErrLib[1].nMemNum);
    EXPECT_STREQ("Cid", pErr->atErrLib[1].aszMemName[2]);

    // The members that could go arrived.
    std::vector<std::string> vNames;
    Members(dwHandle, "dst1", &vNames);
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob", "Cid"}), vNames);
    vNames.clear();
    Members(dwHandle, "dst2", &vNames);
    // Bob was there first and his copy failed, so Ann and Cid follow him in the order of the
    // request.
    EXPECT_EQ((std::vector<std::string>{"Bob", "Ann", "Cid"}), vNames);

    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_DestroyCtrlLibCopyTask(dwHandle));
    const std::string strEnd = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strEnd, HasSubstr("[NET_DestroyCtrlLibCopyTask] end, nRet=0\n"));
    EXPECT_THAT(strEnd, Not(HasSubstr("begin")));
    // After the destroy a state poll still succeeds and reports idle, while a second destroy and
    // the error query are refused with 201.
    ASSERT_EQ(NET_OK, NET_GetCtrlLibCopyState(dwHandle, &dwState));
    EXPECT_EQ(u32{EDITCTRLLIB_IDLE}, dwState);
    // Without a task the recorder refuses, and the codes come through.
    EXPECT_EQ(201, NET_DestroyCtrlLibCopyTask(dwHandle));
    EXPECT_EQ(201, NET_GetCtrlLibCopyErrInfo(dwHandle, pErr.get()));
}

// Checks how counts and texts are brought within bounds: a negative count sends nothing, counts
// above the arrays are cut, and a member text that grows too long is refused outright.
TEST_F(CtrlTaskRecorder, CopyRequestsHoldToTheirArraysAndTheirText)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, FaceLibrary("src")));
    const std::vector<u32> vKeys = AddFaces(dwHandle, "src", {"Ann"});
    ASSERT_EQ(1u, vKeys.size());

    // No destination: the list goes empty; no member: the member text goes empty.
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_CtrlLibCopy(dwHandle, *CopyOf("src", vKeys, {})));
    EXPECT_EQ("CtrlLibMgrMemCopyStartReq(SrcLibName=src,SrcMemList=" + std::to_string(vKeys[0]) + ",DstLibList=)",
              LoggedOutline(Only(kCopyStartPath)));
    s_pRec->ClearLog();
    std::unique_ptr<TNetCtrlLibCopy> pNone = CopyOf("src", {}, {"src"});
    // CopyOf gave a count of 0; -4 must lead to the same empty SrcMemList.
    pNone->nSrcMemNum = -4;
    ASSERT_EQ(NET_OK, NET_CtrlLibCopy(dwHandle, *pNone));
    EXPECT_EQ("CtrlLibMgrMemCopyStartReq(SrcLibName=src,SrcMemList=,DstLibList(DstLibName=src))",
              LoggedOutline(Only(kCopyStartPath)));

    // Counts above the arrays are cut to them: 36 keys of 1..7 characters (186 characters) and 32 names.
    std::unique_ptr<TNetCtrlLibCopy> pFull = CopyOf("src", {}, {});
    // Both counts are far above the arrays, so an SDK that trusted them would read beyond the
    // record.
    pFull->nSrcMemNum = 1000;
    pFull->nDstLibNum = 1000;
    for (u32 i = 0; i < NET_MAX_COPY_MEMBER_NUM; i++) {
        // The small keys keep the joined text short: ten of one digit, eight of two and eighteen
        // of seven, with 35 commas, stay below the 255 characters allowed. A list of seven-digit
        // keys alone would be refused for its length before the cut could be seen.
        pFull->adwPrimaryKey[i] = i < 18 ? i : 1000000 + i;
    }
    for (int i = 0; i < NET_MAX_COPY_DSTLIB_NUM; i++) {
        memset(pFull->aszDstLibName[i], 'a' + i % 26, 64);  // no terminator in the field
    }
    s_pRec->ClearLog();
    EXPECT_EQ(201, NET_CtrlLibCopy(dwHandle, *pFull));  // the recorder has no such member
    const std::string strOutline = LoggedOutline(Only(kCopyStartPath));
    // Marks the step from the short keys to the long ones: index 17 gives 17 and index 18 gives
    // 1000018.
    EXPECT_THAT(strOutline, HasSubstr(",17,1000018,"));
    // 1000035 is the key at index 35, the last in the array; the list ends right after it despite
    // the count of 1000.
    EXPECT_THAT(strOutline, HasSubstr(",1000035,DstLibList("));
    // In the outline each DstLibName has one equals sign, and SrcLibName and SrcMemList add one
    // each. 34 signs less those 2 leave the 32 names of the array.
    EXPECT_EQ(32, static_cast<int>(std::count(strOutline.begin(), strOutline.end(), '=')) - 2);
    // The letter f belongs to index 5 and, since 31 % 26 is 5, to index 31 as well. The trailing
    // comma picks index 5, as the last name is followed by a bracket. Exactly 64 characters show
    // that reading stopped at the end of the field.
    EXPECT_THAT(strOutline, HasSubstr("DstLibName=" + std::string(64, 'f') + ","));

    // A member text past 255 characters is refused before anything is sent; 255 goes.
    std::unique_ptr<TNetCtrlLibCopy> pLong = CopyOf("src", {}, {"src"});
    pLong->nSrcMemNum = NET_MAX_COPY_MEMBER_NUM;
    for (u32 i = 0; i < NET_MAX_COPY_MEMBER_NUM; i++) {
        pLong->adwPrimaryKey[i] = 1000000 + i;  // 36 * 7 + 35 = 287 characters
    }
    s_pRec->ClearLog();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibCopy(dwHandle, *pLong));
    // The refusal happens before the call's end line is logged, so stdout stays empty.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    pLong->nSrcMemNum = 32;  // 32 * 7 + 31 = 255
    EXPECT_EQ(201, NET_CtrlLibCopy(dwHandle, *pLong));
    // Measures the text between the two tags: the position of the closing tag, less that of the
    // opening tag, less the opening tag's own length. Only finds one request because the refused
    // copy above sent none.
    EXPECT_EQ(255u, LoggedRequest(Only(kCopyStartPath)).find("</SrcMemList>") -
                        LoggedRequest(Only(kCopyStartPath)).find("<SrcMemList>") - strlen("<SrcMemList>"));
}

// The SDK refuses a null output or an unknown handle by itself, with its own codes and not the
// recorder's 201.
TEST_F(CtrlTaskRecorder, CopyCallsRefuseBeforeSending)
{
    const u32 dwHandle = Login();
    s_pRec->ClearLog();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCtrlLibCopyState(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCtrlLibCopyErrInfo(dwHandle, nullptr));
    // No request in the log shows that the pointers are checked before the connection is used.
    EXPECT_TRUE(s_pRec->Requests().empty());
    u32 dwState = 0;
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetCtrlLibCopyState(0xDEAD, &dwState));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_DestroyCtrlLibCopyTask(0xDEAD));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_CtrlLibCopy(0xDEAD, *CopyOf("src", {1}, {})));
}

// Loses one poll on the wire and checks both sides: the caller's value is untouched, and the task
// on the recorder has not moved.
TEST_F(CtrlTaskRecorder, CopyStatePollOverADroppedConnectionKeepsTheState)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, FaceLibrary("src")));
    const std::vector<u32> vKeys = AddFaces(dwHandle, "src", {"Ann"});
    // Ann is copied into the library she is already in, so this task ends in DONE_ERR, which the
    // last poll below expects.
    ASSERT_EQ(NET_OK, NET_CtrlLibCopy(dwHandle, *CopyOf("src", vKeys, {"src"})));
    ASSERT_GT(s_pRec->Misbehave(kCopyStatePath, "close_early", {{"close_after", 0}, {"times", 1}}), 0);
    // IDLE is not a state this running task would report, so finding it after the failed poll
    // shows that nothing was stored.
    u32 dwState = EDITCTRLLIB_IDLE;
    EXPECT_EQ(ERR_NET_CONNECT_CLOSED, NET_GetCtrlLibCopyState(dwHandle, &dwState));
    EXPECT_EQ(u32{EDITCTRLLIB_IDLE}, dwState);
    // The dropped poll left the task where it was: the next two polls move it on.
    ASSERT_EQ(NET_OK, NET_GetCtrlLibCopyState(dwHandle, &dwState));
    EXPECT_EQ(u32{EDITCTRLLIB_PROCESSING}, dwState);
    ASSERT_EQ(NET_OK, NET_GetCtrlLibCopyState(dwHandle, &dwState));
    EXPECT_EQ(u32{EDITCTRLLIB_DONE_ERR}, dwState);
}

TEST_F(CtrlTaskRecorder, MalformedCopyAnswersStayWithinTheRecords)
{
    const u32 dwHandle = Login();
    // A full answer (every library and member name past its field) arrives whole.
    auto Lib = [](const std::string &strName, int nNum, int nHeld) {
        // The announced number and the number of members really present are separate arguments, so
        // an answer can promise more than it holds.
        std::string str = "<ErrLibInfo><LibName>" + strName + "</LibName><MemberInfoList num=\"" +
                          std::to_string(nNum) + "\">";
        for (int i = 0; i < nHeld; i++) {
            // Both lengths exceed the 64 characters a name keeps. Index 35 is the last member the
            // record has room for, and its name is the longest.
            str += "<MemberInfo><Name>" + std::string(i == 35 ? 200 : 70, 'm') + "</Name></MemberInfo>";
        }
        return str + "</MemberInfoList></ErrLibInfo>";
    };
    // Together with the loop below this makes forty libraries. Index 31, the last that fits, is
    // named just "l", so the check can tell that entry 31 of the record came from it and not from
    // a later library.
    std::string strForty = Lib(std::string(300, 'l'), 40, 40);
    for (int i = 1; i < 40; i++) {
        strForty += Lib(i == 31 ? "l" : std::string(300, 'l'), 40, 40);
    }
    auto ErrAnswer = [](const std::string &strList) {
        // The source name of 300 characters has to be cut to 96, which is checked for each answer
        // that contains it.
        return "<CtrlLibMgrMemCopyErrInfoResp><SrcLibName>" + std::string(300, 's') + "</SrcLibName>" + strList +
               "</CtrlLibMgrMemCopyErrInfoResp>";
    };
    struct TCase {
        const char *pszName;
        std::string strAnswer;
        int nRet;
        int nErrLibNum; /* -1: not looked at */
    };
    // An announced number with no entries at all counts as an empty list and succeeds. Once some
    // entries are present, fewer than announced is a parse failure, for libraries as for members.
    // Forty announced and forty held succeed, cut to 32 libraries of 36 members.
    const std::vector<TCase> vCases = {
        {"num 40, forty libraries, forty members in the first", ErrAnswer("<ErrLibInfoList num=\"40\">" + strForty + "</ErrLibInfoList>"),
         NET_OK, 32},
        {"num 2 without entries", ErrAnswer("<ErrLibInfoList num=\"2\"/>"), NET_OK, 0},
        {"members announced 2, one held", ErrAnswer("<ErrLibInfoList num=\"1\">" + Lib("a", 2, 1) + "</ErrLibInfoList>"),
         ERR_NET_PARSE_FAILED, -1},
        {"libraries announced 3, two held",
         ErrAnswer("<ErrLibInfoList num=\"3\">" + Lib("a", 0, 0) + Lib("b", 0, 0) + "</ErrLibInfoList>"),
         ERR_NET_PARSE_FAILED, -1},
        {"no ErrLibInfoList", ErrAnswer(""), ERR_NET_PARSE_FAILED, -1},
        {"no num", ErrAnswer("<ErrLibInfoList>" + Lib("a", 0, 0) + "</ErrLibInfoList>"), ERR_NET_PARSE_FAILED, -1},
        {"library without MemberInfoList",
         ErrAnswer("<ErrLibInfoList num=\"1\"><ErrLibInfo><LibName>a</LibName></ErrLibInfo></ErrLibInfoList>"),
         ERR_NET_PARSE_FAILED, -1},
        {"wrong root", "<Other/>", ERR_NET_PARSE_FAILED, -1},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.pszName);
        std::unique_ptr<TNetCtrlLibCopyErrInfo> pErr(new TNetCtrlLibCopyErrInfo);
        // The zero fill gives the expected length 0 for the source name when the root element is
        // wrong and nothing is stored.
        memset(pErr.get(), 0, sizeof(*pErr));
        Answer(kCopyErrPath, t.strAnswer);
        EXPECT_EQ(t.nRet, NET_GetCtrlLibCopyErrInfo(dwHandle, pErr.get()));
        // A failing answer keeps what it filled before it failed.
        EXPECT_EQ(t.strAnswer.find("SrcLibName") != std::string::npos ? 96u : 0u, strlen(pErr->szSrcLibName));
        if (t.nErrLibNum >= 0) {
            EXPECT_EQ(t.nErrLibNum, pErr->nErrLibNum);
        }
        // Just the forty-library case expects 32. Its first and last entries are examined, since
        // an error in the cut would show at these ends.
        if (t.nErrLibNum == 32) {
            EXPECT_EQ(36, pErr->atErrLib[0].nMemNum);
            EXPECT_EQ(96u, strlen(pErr->atErrLib[0].szLibName));
            EXPECT_EQ(std::string(64, 'm'), pErr->atErrLib[0].aszMemName[35]);
            EXPECT_STREQ("l", pErr->atErrLib[31].szLibName);
            EXPECT_EQ(36, pErr->atErrLib[31].nMemNum);
            EXPECT_EQ(std::string(64, 'm'), pErr->atErrLib[31].aszMemName[0]);
        }
    }

    // The state: required, and a word it does not know leaves the value.
    const std::vector<std::pair<std::string, int>> vStates = {
        {"<CtrlLibMgrMemCopyStateResp><State>over_sup_num</State></CtrlLibMgrMemCopyStateResp>", NET_OK},
        {"<CtrlLibMgrMemCopyStateResp><State>bogus</State></CtrlLibMgrMemCopyStateResp>", NET_OK},
        {"<CtrlLibMgrMemCopyStateResp/>", ERR_NET_PARSE_FAILED},
    };
    // Declared outside the loop on purpose: the first case stores OVER_SUP_NUM, and the two after
    // it must leave that value in place. The order of the cases matters.
    u32 dwState = 0;
    for (const auto &t : vStates) {
        SCOPED_TRACE(t.first);
        Answer(kCopyStatePath, t.first);
        EXPECT_EQ(t.second, NET_GetCtrlLibCopyState(dwHandle, &dwState));
        EXPECT_EQ(u32{EDITCTRLLIB_OVER_SUP_NUM}, dwState);
    }
}

// ---- batch -------------------------------------------------------------------------------------------------

TNetBatchCtrlLibPrepare BatchPrepare(const char *pszLib, u32 eAdd)
{
    TNetBatchCtrlLibPrepare t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szLibName, pszLib);
    t.eClientType = BATCHCLIENT_WEB;
    strcpy(t.szMacAdrs, "00:11:22:33:44:55");
    // The cast lets a test pass a value that has no word, such as 3.
    t.eAddType = static_cast<ENetBatchAddType>(eAdd);
    strcpy(t.szFilePath, "/tmp/batch");
    return t;
}

// Takes a batch through its whole life: room left, an interrupted batch found and dropped,
// prepare, start, polls, failures read in pages, destroy.
TEST_F(CtrlTaskRecorder, BatchRunsFromFreeCountToItsFailuresPageByPage)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, FaceLibrary("faces")));
    AddFaces(dwHandle, "faces", {"Ann", "Bob"});
    // 150 failures are more than one page of 100 names can carry, which forces the paging further
    // down.
    ASSERT_TRUE(s_pRec->SetState({{"ctrltask", {{"batch_fails", 150},
                                                {"interrupted", {{"lib", "faces"}, {"client", "web"},
                                                                 {"mac", "aa:bb"}, {"add_type", "only_csv"},
                                                                 {"path", "/old"}}}}}}));

    u32 dwFree = 0;
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_GetBatchCtrlLibFreeMemNum(dwHandle, &dwFree));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_GetBatchCtrlLibFreeMemNum] end, nRet=0\n"));
    // Two members were added, so 998 free places mean that the recorder counts up to 1000.
    EXPECT_EQ(998u, dwFree);

    // The interrupted batch, its library name never passed on; then dropped.
    TNetBatchCtrlLibPrepare tOld;
    // Filled with the letter A and without a terminator, so the empty library name checked below
    // must have been set by the call.
    memset(&tOld, 0x41, sizeof(tOld));
    ASSERT_EQ(NET_OK, NET_GetBatchCtrlLibContinueTask(dwHandle, &tOld));
    EXPECT_EQ(1u, tOld.bContinue);
    EXPECT_STREQ("", tOld.szLibName);
    EXPECT_EQ(BATCHCLIENT_WEB, tOld.eClientType);
    EXPECT_STREQ("aa:bb", tOld.szMacAdrs);
    EXPECT_EQ(BATCHADD_ONLY_CSV, tOld.eAddType);
    EXPECT_STREQ("/old", tOld.szFilePath);
    ASSERT_EQ(NET_OK, NET_CancelContinueCtrlLibBatchTask(dwHandle));
    // With nothing left to continue, the query still succeeds and reports it through bContinue,
    // whereas a second cancel is refused with 201.
    ASSERT_EQ(NET_OK, NET_GetBatchCtrlLibContinueTask(dwHandle, &tOld));
    EXPECT_EQ(0u, tOld.bContinue);
    EXPECT_EQ(201, NET_CancelContinueCtrlLibBatchTask(dwHandle));

    s_pRec->ClearLog();
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_BatchCtrlLibPrepare(dwHandle, BatchPrepare("faces", BATCHADD_PIC_AND_CSV)));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_BatchCtrlLibPrepare] end, nRet=0\n"));
    // FileName and CvsCheckId were zeroed by BatchPrepare and still go out as empty elements; they
    // are not left out.
    EXPECT_EQ("CtrlLibAddListPrepareReq(LibName=faces,ClientType=web,Continue=false,MacAdrs=00:11:22:33:44:55,"
              "AddType=pic_and_csv,FilePath=/tmp/batch,FileName=,CvsCheckId=)",
              LoggedOutline(Only(kBatchPreparePath)));
    TNetCtrlLibBatchState tState = {CTRLLIBBATCH_UNKNOWN, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchState(dwHandle, &tState));
    // Before the start, a poll reports PREPARING. That also leaves tState in a state from which
    // the polling loop below is entered.
    EXPECT_EQ(CTRLLIBBATCH_PREPARING, tState.eState);

    TNetBatchCtrlLibStart tStart;
    memset(&tStart, 0, sizeof(tStart));
    // Differs from the type given to Prepare, so the outline below proves that the start request
    // takes its type from its own record.
    tStart.eAddType = BATCHADD_ONLY_PIC;
    strcpy(tStart.szLibName, "faces");
    strcpy(tStart.szGuiPath, "/gui/pics");
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_StartCtrlLibBatch(dwHandle, tStart));
    EXPECT_EQ("CtrlLibAddListStartReq(AddType=only_pic,LibName=faces,GuiPath=/gui/pics)", LoggedOutline(Only(kBatchStartPath)));

    std::vector<u32> vAdded;
    std::vector<u32> vStates;
    // Ten polls are the upper limit. Each poll adds 60 until the total is reached: 60, 120, then
    // 150 with the end state.
    for (int i = 0; i < 10 && tState.eState != CTRLLIBBATCH_DONE_ERR; i++) {
        ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchState(dwHandle, &tState));
        vAdded.push_back(tState.dwAddNum);
        vStates.push_back(tState.eState);
        EXPECT_EQ(150u, tState.dwTotalNum);
    }
    EXPECT_EQ((std::vector<u32>{60, 120, 150}), vAdded);
    EXPECT_EQ((std::vector<u32>{CTRLLIBBATCH_IMPORTING, CTRLLIBBATCH_IMPORTING, CTRLLIBBATCH_DONE_ERR}), vStates);

    // The failed names, 100 at a time.
    std::unique_ptr<TNetCtrlLibBatchErrInfo> pPage(new TNetCtrlLibBatchErrInfo);
    std::vector<std::string> vNames;
    // Two passes are made, from index 0 with 100 names and from index 100 with the remaining 50.
    // The page is cleared before each, so names of the first cannot be counted again in the
    // second.
    for (u32 dwBegin = 0; dwBegin < 150; dwBegin += NET_MAX_BATCH_ERR_NAME_NUM) {
        memset(pPage.get(), 0, sizeof(*pPage));
        ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchErrInfo(dwHandle, dwBegin, NET_MAX_BATCH_ERR_NAME_NUM, pPage.get()));
        EXPECT_EQ(150u, pPage->dwTotalNum);
        for (int i = 0; i < pPage->nNum; i++) {
            vNames.push_back(pPage->aszName[i]);
        }
    }
    ASSERT_EQ(150u, vNames.size());
    EXPECT_EQ("fail-0", vNames[0]);
    EXPECT_EQ("fail-149", vNames[149]);
    // Two page requests are in the log, so the second is picked by its index and not through Only.
    EXPECT_EQ("CtrlLibAddListErrInfoReq(BeginIndex=100,NeedNum=100)", LoggedOutline(s_pRec->Requests(kBatchErrPath).at(1)));

    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_DestroyCtrlLibBatchTask(dwHandle));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_DestroyCtrlLibBatchTask] end, nRet=0\n"));
    // The state poll still succeeds after the destroy and says idle; a second destroy is refused.
    ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchState(dwHandle, &tState));
    EXPECT_EQ(CTRLLIBBATCH_IDLE, tState.eState);
    EXPECT_EQ(201, NET_DestroyCtrlLibBatchTask(dwHandle));
}

// A value without a word leads to its element being left out, not to a refused call, and the
// recorder accepts the shorter request.
TEST_F(CtrlTaskRecorder, BatchRequestsLeaveOutWordsTheyDoNotKnow)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, FaceLibrary("faces")));
    // Add type 3 and client type 7 have no word, so AddType and ClientType are missing from the
    // outline below.
    TNetBatchCtrlLibPrepare tPrepare = BatchPrepare("faces", 3);
    tPrepare.eClientType = static_cast<ENetBatchClientType>(7);
    // Any non-zero value is meant here as true: 5 goes out as Continue=true.
    tPrepare.bContinue = 5;
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_BatchCtrlLibPrepare(dwHandle, tPrepare));
    EXPECT_EQ("CtrlLibAddListPrepareReq(LibName=faces,Continue=true,MacAdrs=00:11:22:33:44:55,FilePath=/tmp/batch,"
              "FileName=,CvsCheckId=)",
              LoggedOutline(Only(kBatchPreparePath)));
    // One batch at a time: the recorder refuses a second preparation.
    TNetBatchCtrlLibPrepareEx tEx;
    memset(&tEx, 0, sizeof(tEx));
    strcpy(tEx.szLibName, "faces");
    tEx.nFileNum = 4;
    tEx.nTotalSize = 4096;
    // The first preparation still occupies the recorder. The same record is accepted after the
    // destroy, which shows that its contents were not the reason for the 201.
    EXPECT_EQ(201, NET_BatchCtrlLibPrepareEx(dwHandle, tEx));
    ASSERT_EQ(NET_OK, NET_DestroyCtrlLibBatchTask(dwHandle));
    s_pRec->ClearLog();
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_BatchCtrlLibPrepareEx(dwHandle, tEx));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_BatchCtrlLibPrepareEx] end, nRet=0\n"));
    EXPECT_EQ("CtrlLibAddListPrepareExReq(LibName=faces,FileNum=4,TotalSize=4096)", LoggedOutline(Only(kBatchPrepareExPath)));

    TNetBatchCtrlLibStart tStart;
    memset(&tStart, 0, sizeof(tStart));
    tStart.eAddType = static_cast<ENetBatchAddType>(3);
    strcpy(tStart.szLibName, "faces");
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_StartCtrlLibBatch(dwHandle, tStart));
    EXPECT_EQ("CtrlLibAddListStartReq(LibName=faces,GuiPath=)", LoggedOutline(Only(kBatchStartPath)));
    TNetCtrlLibBatchState tState = {CTRLLIBBATCH_UNKNOWN, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchState(dwHandle, &tState));
    // Four files are fewer than the 60 that one poll can add, so the first poll already ends the
    // batch. No failures were set up, hence DONE and not DONE_ERR.
    EXPECT_EQ(CTRLLIBBATCH_DONE, tState.eState);
    EXPECT_EQ(4u, tState.dwAddNum);

    // Refusals before anything is sent.
    s_pRec->ClearLog();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetBatchCtrlLibFreeMemNum(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetBatchCtrlLibContinueTask(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCtrlLibBatchState(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCtrlLibBatchErrInfo(dwHandle, 0, 100, nullptr));
    // The four null pointers above were refused without a single request going out.
    EXPECT_TRUE(s_pRec->Requests().empty());
}

// The batch counterpart of the dropped copy poll; here three fields have to survive the failure
// together.
TEST_F(CtrlTaskRecorder, BatchStatePollOverADroppedConnectionKeepsTheRecord)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, FaceLibrary("faces")));
    ASSERT_EQ(NET_OK, NET_BatchCtrlLibPrepare(dwHandle, BatchPrepare("faces", BATCHADD_ONLY_PIC)));
    TNetBatchCtrlLibStart tStart;
    memset(&tStart, 0, sizeof(tStart));
    strcpy(tStart.szLibName, "faces");
    ASSERT_EQ(NET_OK, NET_StartCtrlLibBatch(dwHandle, tStart));
    // Set up after the start so that it meets the first state poll, and limited to one time so
    // that the next poll gets through.
    ASSERT_GT(s_pRec->Misbehave(kBatchStatePath, "close_early", {{"close_after", 0}, {"times", 1}}), 0);
    // 7 and 8 are markers for dwTotalNum and dwAddNum; this batch would not report them.
    TNetCtrlLibBatchState tState = {CTRLLIBBATCH_IDLE, 7, 8};
    EXPECT_EQ(ERR_NET_CONNECT_CLOSED, NET_GetCtrlLibBatchState(dwHandle, &tState));
    EXPECT_EQ(CTRLLIBBATCH_IDLE, tState.eState);
    EXPECT_EQ(7u, tState.dwTotalNum);
    EXPECT_EQ(8u, tState.dwAddNum);
    // the dropped poll left the task where it was: the next one takes its step
    ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchState(dwHandle, &tState));
    EXPECT_EQ(CTRLLIBBATCH_IMPORTING, tState.eState);
    // 60 and not 120 shows that the lost poll did not advance the batch.
    EXPECT_EQ(60u, tState.dwAddNum);
    ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchState(dwHandle, &tState));
    EXPECT_EQ(120u, tState.dwAddNum);
}

// Runs scripted answers through the batch calls that read. They show which fields are stored
// before a failure and which keep their old value.
TEST_F(CtrlTaskRecorder, MalformedBatchAnswersStayWithinTheRecords)
{
    const u32 dwHandle = Login();
    std::string strNames;
    for (int i = 0; i < 150; i++) {
        // Index 99 is the last entry a page holds, and its name is made longest to show that the
        // cut at 64 works there as well.
        strNames += "<MemberInfo><Name>" + std::string(i == 99 ? 200 : 1, 'n') + "</Name></MemberInfo>";
    }
    strNames += "<MemberInfo/>";
    {
        std::unique_ptr<TNetCtrlLibBatchErrInfo> pPage(new TNetCtrlLibBatchErrInfo);
        memset(pPage.get(), 0, sizeof(*pPage));
        Answer(kBatchErrPath, "<CtrlLibAddListErrInfoResp><TotalNum>4000000000</TotalNum><MemberInfoList>" + strNames +
                                  "</MemberInfoList></CtrlLibAddListErrInfoResp>",
               "CtrlLibAddListErrInfoReq");
        // 150 names are asked for and 151 entries come back, yet the page stops at 100.
        ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchErrInfo(dwHandle, 0, 150, pPage.get()));
        EXPECT_EQ(100, pPage->nNum);
        EXPECT_EQ(4000000000u, pPage->dwTotalNum);
        EXPECT_EQ(std::string(64, 'n'), pPage->aszName[99]);
        // A page without names is empty; one without its list fails.
        pPage->nNum = 9;
        Answer(kBatchErrPath, "<CtrlLibAddListErrInfoResp><MemberInfoList/></CtrlLibAddListErrInfoResp>",
               "CtrlLibAddListErrInfoReq");
        ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchErrInfo(dwHandle, 0, 150, pPage.get()));
        EXPECT_EQ(0, pPage->nNum);
        Answer(kBatchErrPath, "<CtrlLibAddListErrInfoResp><TotalNum>3</TotalNum></CtrlLibAddListErrInfoResp>",
               "CtrlLibAddListErrInfoReq");
        EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetCtrlLibBatchErrInfo(dwHandle, 0, 150, pPage.get()));
        // TotalNum is stored before the missing list is noticed, so it has changed although the
        // call failed.
        EXPECT_EQ(3u, pPage->dwTotalNum);
    }

    struct TCase {
        const char *pszName;
        const char *pszAnswer;
        int nRet;
        u32 eClient;
        u32 eAdd;
    };
    // The two failing cases show the order of reading. Without ClientType the call stops before it
    // gets to AddType, so only_csv is not stored. Without AddType the client is already set to
    // web.
    const std::vector<TCase> vJudge = {
        {"gui", "<CtrlLibAddListJudgContinueResp><ClientType>gui</ClientType><AddType>only_pic</AddType>"
                "</CtrlLibAddListJudgContinueResp>", NET_OK, BATCHCLIENT_GUI, BATCHADD_ONLY_PIC},
        {"unknown words give 0", "<CtrlLibAddListJudgContinueResp><ClientType>tv</ClientType><AddType>x</AddType>"
                                 "</CtrlLibAddListJudgContinueResp>", NET_OK, 0, 0},
        {"no ClientType", "<CtrlLibAddListJudgContinueResp><AddType>only_csv</AddType></CtrlLibAddListJudgContinueResp>",
         ERR_NET_PARSE_FAILED, 0, 0},
        {"no AddType", "<CtrlLibAddListJudgContinueResp><ClientType>web</ClientType></CtrlLibAddListJudgContinueResp>",
         ERR_NET_PARSE_FAILED, BATCHCLIENT_WEB, 0},
    };
    for (const TCase &t : vJudge) {
        SCOPED_TRACE(t.pszName);
        TNetBatchCtrlLibPrepare tOld;
        // The fill makes a zero in the result proof that the call cleared or set the field.
        memset(&tOld, 0x41, sizeof(tOld));
        Answer(kBatchJudgePath, t.pszAnswer);
        EXPECT_EQ(t.nRet, NET_GetBatchCtrlLibContinueTask(dwHandle, &tOld));
        EXPECT_EQ(t.eClient, static_cast<u32>(tOld.eClientType));
        EXPECT_EQ(t.eAdd, static_cast<u32>(tOld.eAddType));
        EXPECT_STREQ("", tOld.szLibName);
    }

    // The state: required; a word it does not know leaves the value; the counts only when sent.
    TNetCtrlLibBatchState tState = {CTRLLIBBATCH_ERR, 5, 6};
    // "later" is no known word, so ERR stays; TotalNum is absent and stays 5; AddNum is present
    // and becomes 9.
    Answer(kBatchStatePath, "<CtrlLibAddListStateResp><State>later</State><AddNum>9</AddNum></CtrlLibAddListStateResp>");
    ASSERT_EQ(NET_OK, NET_GetCtrlLibBatchState(dwHandle, &tState));
    EXPECT_EQ(CTRLLIBBATCH_ERR, tState.eState);
    EXPECT_EQ(5u, tState.dwTotalNum);
    EXPECT_EQ(9u, tState.dwAddNum);
    Answer(kBatchStatePath, "<CtrlLibAddListStateResp><TotalNum>1</TotalNum></CtrlLibAddListStateResp>");
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetCtrlLibBatchState(dwHandle, &tState));
    // Here the failure comes before the counts are stored: the answer carried TotalNum 1, yet 5 is
    // still there.
    EXPECT_EQ(5u, tState.dwTotalNum);

    // The free count stays without its element.
    u32 dwFree = 77;
    Answer(kBatchFreePath, "<CtrlLibAddListFreeMemNumResp/>");
    // A missing element is no error for this call, in contrast to the missing State above.
    ASSERT_EQ(NET_OK, NET_GetBatchCtrlLibFreeMemNum(dwHandle, &dwFree));
    EXPECT_EQ(77u, dwFree);
}

// ---- upload ------------------------------------------------------------------------------------------------

TNetUploadFile UploadOf(const char *pszUrl, const char *pszName, const std::string &strData)
{
    TNetUploadFile t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szUrl, pszUrl);
    strcpy(t.szFileName, pszName);
    // The record borrows the buffer of strData, so the string must stay alive and unchanged until
    // the upload has returned.
    t.pszFileData = strData.data();
    t.nFileSize = static_cast<int32_t>(strData.size());
    return t;
}

// The "upload" events of the recorder's log.
std::vector<nlohmann::json> UploadEvents(CRecSim *pRec)
{
    std::vector<nlohmann::json> v;
    for (const nlohmann::json &t : pRec->ReadLog()) {
        // The default "" makes log entries without an event pass through the comparison and be
        // skipped.
        if (t.value("event", "") == "upload") {
            v.push_back(t);
        }
    }
    return v;
}

// Takes its set-up from CtrlTaskRecorder, so uploads also start with the log open at level 4 and a
// reset recorder.
class UploadRecorder : public CtrlTaskRecorder {
protected:
    // The bytes of a file: every byte value, zeros among them.
    static std::string FileBytes(size_t n)
    {
        std::string str;
        for (size_t i = 0; i < n; i++) {
            // 7 and 256 share no factor, so 256 bytes in a row take each value once: 0, 7, 14 and
            // so on. The zero right at the start would cut the data to nothing if it were handled
            // as a C string.
            str += static_cast<char>((i * 7) % 256);
        }
        return str;
    }

    // Uploads, then checks what the recorder got: the head line by line, the form, the bytes and the cookie.
    void UploadAndCheck(bool bHttps)
    {
        const u32 dwHandle = Login(bHttps);
        const std::string strData = FileBytes(70000);
        s_pRec->ClearLog();
        testing::internal::CaptureStdout();
        ASSERT_EQ(NET_OK, NET_UploadFile(dwHandle, UploadOf("/upload/faces", "member 1.bin", strData)));
        const std::string strLog = testing::internal::GetCapturedStdout();
        // The text between the two checks is the address of the data, which changes from run to
        // run, so the line is compared in two parts around it.
        EXPECT_THAT(strLog, HasSubstr("[NET_UploadFile] start, tUploadFile.szUrl=/upload/faces, "
                                      "tUploadFile.szFileName=member 1.bin, tUploadFile.pszFileData="));
        EXPECT_THAT(strLog, HasSubstr(", tUploadFile.nFileSize=70000\n"));
        EXPECT_THAT(strLog, HasSubstr("[NET_UploadFile] end, nRet=0\n"));

        const nlohmann::json tReq = Only("/upload/faces");
        std::vector<std::string> vHead;
        for (const nlohmann::json &t : tReq["headers"]) {
            // Each logged header is a pair of name and value. Joined, they let the order and the
            // number of header lines be checked.
            vHead.push_back(t[0].get<std::string>() + ":" + t[1].get<std::string>());
        }
        ASSERT_EQ(3u, vHead.size());
        const std::string strType = LoggedHeader(tReq, "Content-Type");
        const std::string strBoundary = strType.substr(strType.find('=') + 1);
        // The boundary value itself starts with two dashes. The delimiter in the body puts two
        // more in front, so four dashes open each delimiter line.
        EXPECT_TRUE(std::regex_match(strBoundary, std::regex("^--[0-9a-f]{67}$"))) << strBoundary;
        const std::string strPart = "--" + strBoundary +
                                    "\r\nContent-Disposition:form-data;name=\"file\"; filename=\"member 1.bin\"\r\n"
                                    "Content-Type:application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n";
        EXPECT_EQ("Content-Type:multipart/form-data; boundary=" + strBoundary, vHead[0]);
        EXPECT_EQ(0u, vHead[1].find("Cookie:"));
        // The 6 counts what surrounds the closing boundary: a line end and two dashes before it
        // make 4, and two dashes after it make 2.
        EXPECT_EQ("Content-Length:" + std::to_string(strPart.size() + strData.size() + strBoundary.size() + 6), vHead[2]);
        // Content-Length ends the body after the closing delimiter, before its line end.
        const std::string strBody = Body(tReq);
        const std::string strWant = strPart + strData + "\r\n--" + strBoundary + "--";
        EXPECT_EQ(strWant.size(), strBody.size());
        EXPECT_EQ(strWant.substr(0, strPart.size()), strBody.substr(0, strPart.size()));
        // Compares all bytes but reports just true or false, so a mismatch does not print 70000
        // bytes of binary; the size and head checks above say where to look.
        EXPECT_TRUE(strBody == strWant);

        const std::vector<nlohmann::json> vEvents = UploadEvents(s_pRec);
        ASSERT_EQ(1u, vEvents.size());
        EXPECT_EQ("file", vEvents[0]["field"]);
        EXPECT_EQ("member 1.bin", vEvents[0]["filename"]);
        EXPECT_EQ(70000, vEvents[0]["length"]);
        const std::string strSum = RunWithInput("sha256sum", strData);
        // The recorder's digest is held against that of the sha256sum tool, computed from the
        // bytes before they were sent.
        EXPECT_EQ(strSum.substr(0, 64), vEvents[0]["sha256"]);
        // The recorder logs the cookie in readable form, as the user name, a colon and the session
        // id.
        const std::string strCookie = vEvents[0]["cookie"];
        EXPECT_TRUE(std::regex_match(strCookie, std::regex("^admin:[0-9a-zA-Z]+$"))) << strCookie;
        // No log line carries the session, its cookie or the head.
        const std::string strId = strCookie.substr(strlen("admin:"));
        EXPECT_THAT(strLog, Not(HasSubstr(strId)));
        // The cookie is checked in its base64 form as well, because a search for the plain id
        // would miss a log line that carries the encoded text.
        EXPECT_THAT(strLog, Not(HasSubstr(RunWithInput("base64 -w0", strCookie))));
        EXPECT_THAT(strLog, Not(HasSubstr("boundary")));
        EXPECT_THAT(strLog, Not(HasSubstr("Content-Disposition")));
    }
};

// Both transports run through the same helper, so a check added there binds them both.
TEST_F(UploadRecorder, FileArrivesWholeUnderItsHead) { UploadAndCheck(false); }

TEST_F(UploadRecorder, FileArrivesWholeOverHttps) { UploadAndCheck(true); }

TEST_F(UploadRecorder, ResultIsTheRecordersStatus)
{
    const u32 dwHandle = Login();
    const std::string strData = FileBytes(10);
    ASSERT_TRUE(s_pRec->SetState({{"uploads", {{"statuscode", 1}}}}));
    // The recorder's status code comes back as the result of the call, without being mapped to one
    // of the SDK's own errors.
    EXPECT_EQ(1, NET_UploadFile(dwHandle, UploadOf("/upload/a", "a.bin", strData)));
    ASSERT_TRUE(s_pRec->SetState({{"uploads", {{"bare", true}}}}));
    EXPECT_EQ(NET_OK, NET_UploadFile(dwHandle, UploadOf("/upload/a", "a.bin", strData)));
    // Both uploads were recorded, also the one that returned 1: the result tells the recorder's
    // verdict, not whether the bytes arrived.
    EXPECT_EQ(2u, UploadEvents(s_pRec).size());
}

TEST_F(UploadRecorder, RefusedArgumentsSendNothing)
{
    const u32 dwHandle = Login();
    const std::string strData = FileBytes(10);
    // In order: no data, a URL without its leading slash, a URL with a blank, and no file name.
    // Then come a name with a line end, which would begin a new header line inside the part, and
    // one with a quote, which would close filename="..." too early.
    std::vector<TNetUploadFile> vBad = {UploadOf("/upload/a", "a.bin", ""), UploadOf("upload/a", "a.bin", strData),
                                        UploadOf("/upload a", "a.bin", strData), UploadOf("/upload/a", "", strData),
                                        UploadOf("/upload/a", "a\r\nX-Evil: 1", strData),
                                        UploadOf("/upload/a", "a\".bin", strData)};
    TNetUploadFile tNegative = UploadOf("/upload/a", "a.bin", strData);
    // Set by hand, because UploadOf takes the size from the string and cannot produce a negative
    // one.
    tNegative.nFileSize = -5;
    vBad.push_back(tNegative);
    s_pRec->ClearLog();
    for (const TNetUploadFile &t : vBad) {
        SCOPED_TRACE(std::string(t.szUrl) + " " + t.szFileName);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UploadFile(dwHandle, t));
        EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("[NET_UploadFile] end")));
    }
    // One check after the loop covers all seven records, since the log was cleared before the
    // first.
    EXPECT_TRUE(s_pRec->Requests().empty());
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_UploadFile(0xDEAD, UploadOf("/upload/a", "a.bin", strData)));
}

TEST_F(UploadRecorder, RecorderClosingMidBodyGivesATransportCode)
{
    const u32 dwHandle = Login();
    // 4 MiB is far more than the 1000 bytes the recorder reads before it closes, so the close
    // falls in the middle of the body.
    const std::string strData = FileBytes(4 * 1024 * 1024);
    ASSERT_GT(s_pRec->Misbehave("/upload/*", "close_in_body", {{"read_bytes", 1000}, {"times", 1}}), 0);
    const int nRet = NET_UploadFile(dwHandle, UploadOf("/upload/big", "big.bin", strData));
    // Which transport code depends on where the close meets the SDK: the
    // connection seen closed, the rest of the body refused, or no answer.
    EXPECT_TRUE(nRet == ERR_NET_CONNECT_CLOSED || nRet == ERR_NET_SEND_FAILED || nRet == ERR_NET_RECV_FAILED)
        << nRet;
    std::vector<nlohmann::json> vCut;
    for (const nlohmann::json &t : s_pRec->ReadLog()) {
        // The recorder logs a cut request under its own event, so it can be told apart from a
        // finished upload.
        if (t.value("event", "") == "request_incomplete") {
            vCut.push_back(t);
        }
    }
    ASSERT_EQ(1u, vCut.size());
    EXPECT_EQ("/upload/big", vCut[0]["path"]);
    EXPECT_EQ(1000, vCut[0]["read"]);
    // A body that was cut short must not count as an upload, not even a partial one.
    EXPECT_TRUE(UploadEvents(s_pRec).empty());
    // The next upload goes whole.
    EXPECT_EQ(NET_OK, NET_UploadFile(dwHandle, UploadOf("/upload/big", "big.bin", strData)));
    // The single event belongs to the second attempt, and its digest shows that nothing of the cut
    // one was mixed in.
    ASSERT_EQ(1u, UploadEvents(s_pRec).size());
    EXPECT_EQ(RunWithInput("sha256sum", strData).substr(0, 64), UploadEvents(s_pRec)[0]["sha256"]);
}

}  // namespace
