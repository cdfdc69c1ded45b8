// Comparison libraries, their edit tasks and members, and the picture fetch
// through NET_ against the demo recorder, which checks each request element
// by element and keeps libraries and members, so each change shows in the
// next list or search: refusals before anything is sent, the requests'
// order and words, edit tasks polled to their end, destroyed mid-way and
// polled over a dropped connection, tables of malformed answers, and a JPEG
// made by ImageMagick going in by NET_AddPerson and coming back whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkctrllib.h"
#include "netsdktoolrun.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;
using testing::Not;

namespace {

const char kLibListPath[] = "/nvrcgi/ais/GetCtrlLibInfo";
const char kLibCreatePath[] = "/nvrcgi/ais/CreateCtrlLib";
const char kLibDeletePath[] = "/nvrcgi/ais/DeleteCtrlLib";
// The path ends in Creat, without a final e. The request is looked up under this exact text, so a
// corrected spelling would find nothing.
const char kEditCreatePath[] = "/nvrcgi/ais/EditCtrlLib/Creat";
const char kEditProgressPath[] = "/nvrcgi/ais/EditCtrlLib/Progress";
const char kEditDestroyPath[] = "/nvrcgi/ais/EditCtrlLib/Destroy";
const char kSearchPath[] = "/nvrcgi/ais/SearchCtrlLib";
const char kAddMemberPath[] = "/nvrcgi/ais/AddMember";
const char kEditMemberPath[] = "/nvrcgi/ais/EditMember";
const char kDelMemberPath[] = "/nvrcgi/ais/DelMember";
const char kDelAllPath[] = "/nvrcgi/ais/DelAllMember";
const char kPicPath[] = "/nvrcgi/ais/GetPicData";

std::string Outline(const nlohmann::json &tReq) { return LoggedOutline(tReq); }

// The cleared record has no labels, which a create request shows as an empty UsrDefineLabelList. A
// kind of 0 is allowed and makes the request go out without LibType. The name is copied without a
// length check.
TNetCtrlLibInfo Library(const char *pszName, ENetCtrlLibType eKind)
{
    TNetCtrlLibInfo t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szLibName, pszName);
    t.eLibType = eKind;
    strcpy(t.szCompareAlg, "v3");
    return t;
}

// The record starts without picture, labels or add type; a test sets those it is about. Because
// pszPicData is null, a request made from it carries no picture elements.
std::unique_ptr<TNetPersonInfo> PersonRecord(const char *pszName)
{
    std::unique_ptr<TNetPersonInfo> p(new TNetPersonInfo);
    memset(p.get(), 0, sizeof(*p));
    strcpy(p->szName, pszName);
    p->eSexType = SEX_TYPE_FEMALE;
    p->eIdType = ID_TYPE_ID;
    strcpy(p->szIdNumber, "X1");
    p->tBirthDate = {1990, 4, 5};
    strcpy(p->szAddress, "Main St");
    strcpy(p->szPhoneCode, "555");
    return p;
}

// szCarNote and the labels stay empty, and an add sends them as empty elements rather than leaving
// them out.
TNetCarInfo CarRecord(const char *pszNo)
{
    TNetCarInfo t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szCarNo, pszNo);
    t.eVehicleType = VEHICLE_TYPE_SMALL;
    t.ePlateColor = PLATE_COLOR_BLUE;
    strcpy(t.szCarBrand, "brand");
    strcpy(t.szCarContact, "Bo");
    strcpy(t.szCarPhone, "12");
    return t;
}

// Asks for the first ten members of a library, with no condition on name, identity or birth date.
TNetPersonSearchCond PersonQuery(const char *pszLib)
{
    TNetPersonSearchCond t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szLibName, pszLib);
    t.dwNeedNum = 10;
    return t;
}

// A file that can't be opened gives an empty string and no error, so the caller has to check the
// size.
std::string ReadFile(const std::string &strPath)
{
    std::ifstream tIn(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
}

class CtrlLibRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // the library calls log at level 4
        ptLog->nStdoutLevel = 4;
        // Raises the record level to 4 if it is lower and leaves a higher one alone.
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        // Libraries, members and task numbers start afresh for each test; the edit test, for one,
        // expects its first task to be number 1.
        ASSERT_TRUE(s_pRec->Reset());
        // The buffer has exactly the smallest capacity a fetch accepts. It is filled with a
        // non-zero byte, so a zero behind a fetched picture can only come from the call.
        m_vPic.assign(NET_MIN_PICDATA_BUF_LEN, 'p');
        memset(&m_tPic, 0, sizeof(m_tPic));
        // The record borrows the vector's memory, so m_vPic must not be resized while m_tPic is in
        // use.
        m_tPic.pszPicData = m_vPic.data();
        // This field works both ways: capacity going in, picture length after a successful fetch.
        // A test that fetches again after a success has to set the capacity anew; after a failure
        // it is unchanged.
        m_tPic.nPicDataLen = static_cast<int32_t>(m_vPic.size());
    }

    // A recorder-side picture at a path, from its bytes.
    static void ServePicture(const std::string &strPath, const std::string &strBytes)
    {
        // The recorder's state is JSON, so the bytes travel as base64; -w0 keeps the text on one
        // line. The ASSERT that follows ends just this helper, and the calling test runs on after
        // a failure.
        const std::string strB64 = RunWithInput("base64 -w0", strBytes);
        ASSERT_TRUE(s_pRec->SetState({{"ctrllib", {{"pictures", {{strPath, strB64}}}}}}));
    }

    static int Fetch(u32 dwHandle, const char *pszPath, TNetPicData *ptPic)
    {
        return NET_GetPicData(dwHandle, pszPath, ptPic);
    }

    std::vector<char> m_vPic;
    TNetPicData m_tPic;
};

// ---- libraries and edit tasks --------------------------------------------------------------------------

TEST_F(CtrlLibRecorder, LibrariesAreCreatedListedAndDeleted)
{
    const u32 dwHandle = Login();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCtrlLibList(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DelCtrlLib(dwHandle, nullptr));
    // Both arguments are bad here, and the result shows that the null list is checked before the
    // handle.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCtrlLibList(0xDEAD, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());

    TNetCtrlLibInfo tFaces = Library("faces", CTRLLIBTYPE_FACE);
    tFaces.nLabelNum = 2;
    // A create request sends disabled labels too, with Enable=false. Index is the array position
    // plus one, so atLabel[1] goes as Index 2. The third member, the content, is not sent, as a
    // library defines just the names of its labels.
    tFaces.atLabel[0] = {1, "colour", "ignored"};
    tFaces.atLabel[1] = {0, "owner", ""};
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, tFaces));
    EXPECT_EQ("CreateCtrlLibReq(LibName=faces,LibType=face,CompareAlg=v3,UsrDefineLabelList(LabelInfo(Index=1,"
              "Enable=true,LabelName=colour),LabelInfo(Index=2,Enable=false,LabelName=owner)))",
              Outline(Only(kLibCreatePath)));
    TNetCtrlLibInfo tCars = Library("cars", CTRLLIBTYPE_CAR);
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, tCars));
    // Kind 0 has no word, so LibType is missing from the request; the recorder still accepts the
    // library.
    TNetCtrlLibInfo tNoKind = Library("plain", static_cast<ENetCtrlLibType>(0));
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, tNoKind));
    EXPECT_EQ("CreateCtrlLibReq(LibName=plain,CompareAlg=v3,UsrDefineLabelList=)", Outline(Only(kLibCreatePath)));
    // A name the recorder holds already is refused with its code.
    EXPECT_EQ(201, NET_CreateCtrlLib(dwHandle, tCars));

    std::unique_ptr<TNetCtrlLibList> pList(new TNetCtrlLibList);
    memset(pList.get(), 0, sizeof(*pList));
    ASSERT_EQ(NET_OK, NET_GetCtrlLibList(dwHandle, pList.get()));
    ASSERT_EQ(3, pList->nNum);
    EXPECT_STREQ("faces", pList->atCtrlLib[0].szLibName);
    EXPECT_EQ(2, pList->atCtrlLib[0].nLabelNum);
    EXPECT_EQ(0u, pList->atCtrlLib[0].atLabel[1].bEnable);
    EXPECT_STREQ("owner", pList->atCtrlLib[0].atLabel[1].szLabelName);
    EXPECT_EQ(CTRLLIBTYPE_CAR, pList->atCtrlLib[1].eLibType);
    // The test never set a creator; the name was filled in on the recorder's side.
    EXPECT_STREQ("admin", pList->atCtrlLib[1].szCreater);

    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_DelCtrlLib(dwHandle, "cars"));
    EXPECT_EQ("DeleteCtrlLibReq(LibName=cars)", Outline(Only(kLibDeletePath)));
    ASSERT_EQ(NET_OK, NET_GetCtrlLibList(dwHandle, pList.get()));
    EXPECT_EQ(2, pList->nNum);
    // After the delete the list closes up: "plain" moves from slot 2 to slot 1.
    EXPECT_STREQ("plain", pList->atCtrlLib[1].szLibName);
    EXPECT_EQ(201, NET_DelCtrlLib(dwHandle, "cars"));
}

TEST_F(CtrlLibRecorder, EditTaskRunsToDoneAndRenamesTheLibrary)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, Library("cars", CTRLLIBTYPE_CAR)));
    // The number of members sets the length of the edit task: three cars make three steps.
    for (const char *pszNo : {"A1", "A2", "A3"}) {
        ASSERT_EQ(NET_OK, NET_AddCar(dwHandle, "cars", CarRecord(pszNo)));
    }
    s32 nTaskId = -1;
    TNetCtrlLibInfo tNew = Library("trucks", CTRLLIBTYPE_CAR);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateEditCtrlLibTask(dwHandle, nullptr, tNew, &nTaskId));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateEditCtrlLibTask(dwHandle, "cars", tNew, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetEditCtrlLibState(dwHandle, 1, nullptr));
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_CreateEditCtrlLibTask(dwHandle, "cars", tNew, &nTaskId));
    EXPECT_EQ("EditCtrlLibCreatReq(SrcLibName=cars,LibName=trucks,LibType=car,CompareAlg=v3,UsrDefineLabelList=)",
              Outline(Only(kEditCreatePath)));
    EXPECT_EQ(1, nTaskId);

    std::vector<int> vSeen;
    // The values -1 can't come from a task, so whatever the loop reads afterwards was written by a
    // poll. Starting from EDITCTRLLIB_IDLE lets the loop begin.
    TNetEditCtrlLibState tState = {EDITCTRLLIB_IDLE, -1, -1};
    // Each poll moves the task on by one member: index 1, then 2, then 3 with the state done,
    // which ends the loop. The limit of 10 keeps a task that never finishes from hanging the test.
    for (int i = 0; i < 10 && tState.eState != EDITCTRLLIB_DONE; i++) {
        ASSERT_EQ(NET_OK, NET_GetEditCtrlLibState(dwHandle, nTaskId, &tState));
        vSeen.push_back(tState.nCurEditIndex);
        EXPECT_EQ(3, tState.nTotalEditNum);
    }
    EXPECT_EQ(EDITCTRLLIB_DONE, tState.eState);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), vSeen);
    // Three polls are in the log by now, so the first is picked by position instead of expecting a
    // single one.
    EXPECT_EQ("EditCtrlLibProgressReq(TaskId=1)", Outline(s_pRec->Requests(kEditProgressPath).at(0)));

    testing::internal::CaptureStdout();
    // A finished task still has to be destroyed by its number. That doesn't undo the edit: the
    // list then holds one library, under the new name and with its three cars.
    ASSERT_EQ(NET_OK, NET_DestroyEditCtrlLibTask(dwHandle, nTaskId));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_DestroyEditCtrlLibTask] begin, dwHandle="));
    EXPECT_EQ("EditCtrlLibDestroyReq(TaskId=1)", Outline(Only(kEditDestroyPath)));
    std::unique_ptr<TNetCtrlLibList> pList(new TNetCtrlLibList);
    ASSERT_EQ(NET_OK, NET_GetCtrlLibList(dwHandle, pList.get()));
    ASSERT_EQ(1, pList->nNum);
    EXPECT_STREQ("trucks", pList->atCtrlLib[0].szLibName);
    EXPECT_EQ(3u, pList->atCtrlLib[0].dwNumber);
}

TEST_F(CtrlLibRecorder, EditTaskEndsOnDestroyAndSurvivesADroppedPoll)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, Library("faces", CTRLLIBTYPE_FACE)));
    for (const char *pszName : {"Ann", "Bob"}) {
        ASSERT_EQ(NET_OK, NET_AddPerson(dwHandle, "faces", *PersonRecord(pszName)));
    }
    // With this state a task runs through its members as usual but ends in EDITCTRLLIB_DONE_ERR.
    // It is set before the tasks are created.
    ASSERT_TRUE(s_pRec->SetState({{"ctrllib", {{"edit_fails", true}}}}));
    s32 nFirst = 0;
    s32 nSecond = 0;
    // Two tasks on the same library exist side by side, so the test can destroy the first and then
    // check that the second still runs from its own start.
    ASSERT_EQ(NET_OK, NET_CreateEditCtrlLibTask(dwHandle, "faces", Library("people", CTRLLIBTYPE_FACE), &nFirst));
    ASSERT_EQ(NET_OK, NET_CreateEditCtrlLibTask(dwHandle, "faces", Library("folk", CTRLLIBTYPE_FACE), &nSecond));

    // Destroyed while processing: the task is gone, and the recorder says so to the next poll.
    TNetEditCtrlLibState tState = {EDITCTRLLIB_IDLE, 0, 0};
    ASSERT_EQ(NET_OK, NET_GetEditCtrlLibState(dwHandle, nFirst, &tState));
    EXPECT_EQ(EDITCTRLLIB_PROCESSING, tState.eState);
    ASSERT_EQ(NET_OK, NET_DestroyEditCtrlLibTask(dwHandle, nFirst));
    // This copy is compared byte for byte after the next poll, to show that a poll the recorder
    // refuses leaves the caller's record untouched.
    const TNetEditCtrlLibState tBefore = tState;
    EXPECT_EQ(201, NET_GetEditCtrlLibState(dwHandle, nFirst, &tState));
    EXPECT_EQ(0, memcmp(&tBefore, &tState, sizeof(tState)));
    EXPECT_EQ(201, NET_DestroyEditCtrlLibTask(dwHandle, nFirst));

    // A poll whose connection drops leaves the record as it was; the next poll goes on.
    ASSERT_GT(s_pRec->Misbehave(kEditProgressPath, "close_early", {{"close_after", 0}, {"times", 1}}), 0);
    // A task over two members would not report 77 or 78, so any write by the failed poll would
    // show.
    tState = {EDITCTRLLIB_IDLE, 77, 78};
    EXPECT_EQ(ERR_NET_CONNECT_CLOSED, NET_GetEditCtrlLibState(dwHandle, nSecond, &tState));
    EXPECT_EQ(EDITCTRLLIB_IDLE, tState.eState);
    EXPECT_EQ(77, tState.nCurEditIndex);
    EXPECT_EQ(78, tState.nTotalEditNum);
    // The dropped poll left the task where it was: the next two polls move it on.
    ASSERT_EQ(NET_OK, NET_GetEditCtrlLibState(dwHandle, nSecond, &tState));
    EXPECT_EQ(EDITCTRLLIB_PROCESSING, tState.eState);
    EXPECT_EQ(1, tState.nCurEditIndex);
    ASSERT_EQ(NET_OK, NET_GetEditCtrlLibState(dwHandle, nSecond, &tState));
    // The second of two members ends the task. The index still reaches 2, so the state alone tells
    // a failed task from a good one, and a loop waiting just for EDITCTRLLIB_DONE would not stop
    // here.
    EXPECT_EQ(EDITCTRLLIB_DONE_ERR, tState.eState);
    EXPECT_EQ(2, tState.nCurEditIndex);
}

TEST_F(CtrlLibRecorder, MalformedAnswersFailWithoutWritingPastTheRecords)
{
    const u32 dwHandle = Login();
    std::string strMembers;
    // One more member than the 36 that the matching case announces in ReturnNum. The long names
    // put pressure on the text fields at the same time.
    for (int i = 0; i < 37; i++) {
        strMembers += "<M><PrimaryKey>" + std::to_string(i) + "</PrimaryKey><Face><Name>" + std::string(300, 'n') +
                      "</Name></Face></M>";
    }
    // A case fills one of the two answers. The loop goes by strList: if it is set, the list call
    // runs; if it is empty, the search runs. A case with both would never try its search.
    struct TCase {
        const char *pszName;
        std::string strList; /* the library list answer, or empty */
        std::string strSearch; /* the search answer, or empty */
        int nRet;
    };
    // All three texts are far longer than usual values, so a copy without a bound would run over
    // the neighbouring fields.
    const std::string kLib = "<L><LibName>" + std::string(500, 'x') + "</LibName><Creater>" +
                             std::string(500, 'c') + "</Creater><CreaterUtcTime>" + std::string(100, 't') +
                             "</CreaterUtcTime></L>";
    std::string strForty;
    for (int i = 0; i < 40; i++) {
        strForty += "<L><LibName>" + std::string(100, 'x') + "</LibName></L>";
    }
    // The two calls treat bad counts differently. The list call accepts 40 libraries or five
    // labels and keeps its counts within the record's limits, but fails if fewer libraries arrive
    // than num says. The search fails whenever ReturnNum is 37, differs from the members present
    // in either direction (36 against 37, 3 against 2), or a label index is 4.
    const std::vector<TCase> vCases = {
        {"count 40 (long names)", "<GetCtrlLibInfoResp><CtrlLibList num=\"40\">" + strForty + "</CtrlLibList></GetCtrlLibInfoResp>",
         "", NET_OK},
        {"count 3, two libraries",
         "<GetCtrlLibInfoResp><CtrlLibList num=\"3\">" + kLib + kLib + "</CtrlLibList></GetCtrlLibInfoResp>", "",
         ERR_NET_PARSE_FAILED},
        {"label count 5",
         "<GetCtrlLibInfoResp><CtrlLibList num=\"1\"><L><UsrDefineLabelList num=\"5\"><A/><B/><C/><D/><E/>"
         "</UsrDefineLabelList></L></CtrlLibList></GetCtrlLibInfoResp>",
         "", NET_OK},
        {"ReturnNum 37", "", "<SearchCtrlLibResp><ReturnNum>37</ReturnNum><MemberInfoList/></SearchCtrlLibResp>",
         ERR_NET_PARSE_FAILED},
        {"37 members", "", "<SearchCtrlLibResp><ReturnNum>36</ReturnNum><MemberInfoList>" + strMembers +
                               "</MemberInfoList></SearchCtrlLibResp>",
         ERR_NET_PARSE_FAILED},
        {"two members, ReturnNum 3", "",
         "<SearchCtrlLibResp><ReturnNum>3</ReturnNum><MemberInfoList><M><Face/></M><M><Face/></M></MemberInfoList>"
         "</SearchCtrlLibResp>",
         ERR_NET_PARSE_FAILED},
        {"label index 4", "",
         "<SearchCtrlLibResp><ReturnNum>1</ReturnNum><MemberInfoList><M><Face><UsrDefineLabelList><L><Index>4"
         "</Index></L></UsrDefineLabelList></Face></M></MemberInfoList></SearchCtrlLibResp>",
         ERR_NET_PARSE_FAILED},
    };
    for (const TCase &t : vCases) {
        SCOPED_TRACE(t.pszName);
        // Both records are new for each case and not cleared, so nothing in them may be read
        // unless the call has filled it.
        std::unique_ptr<TNetCtrlLibList> pList(new TNetCtrlLibList);
        std::unique_ptr<TNetPersonSearchResult> pFound(new TNetPersonSearchResult);
        if (!t.strList.empty()) {
            Answer(kLibListPath, t.strList);
            EXPECT_EQ(t.nRet, NET_GetCtrlLibList(dwHandle, pList.get()));
            // The counts are looked at just after a success, since a failed call may leave the
            // fresh record without defined values. Both successful cases carry at least one
            // library, so slot 0 is filled.
            if (t.nRet == NET_OK) {
                EXPECT_LE(pList->nNum, NET_MAX_CTRLLIB_NUM);
                EXPECT_LE(pList->atCtrlLib[0].nLabelNum, NET_MAX_LABEL_NUM);
            }
        } else {
            // The search has no success case in the table; the return code is all that is checked.
            Answer(kSearchPath, t.strSearch, "SearchCtrlLibReq");
            EXPECT_EQ(t.nRet, NET_SearchPersonLib(dwHandle, PersonQuery("faces"), pFound.get()));
        }
    }
}

// ---- members --------------------------------------------------------------------------------------------

TEST_F(CtrlLibRecorder, MemberRequestsCarryTheirElementsInOrder)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, Library("faces", CTRLLIBTYPE_FACE)));
    std::unique_ptr<TNetPersonInfo> pAnn = PersonRecord("Ann");
    // A sex type of 0 is sent as the word "unlimited" and comes back as SEX_TYPE_UNLIMITED, unlike
    // a library kind of 0, which drops its element.
    pAnn->eSexType = static_cast<ENetSexType>(0);
    pAnn->nLabelNum = 3;
    pAnn->atLabel[0] = {1, "colour", "red"};
    // A member's disabled label is left out of the request, but the labels after it keep their
    // positions: atLabel[2] goes as Index 3, not 2. The search puts it back in slot 2 and leaves
    // slot 1 disabled.
    pAnn->atLabel[1] = {0, "skipped", "x"};
    pAnn->atLabel[2] = {1, "team", "blue"};
    pAnn->eAddType = ADDTYPE_DED_UPDATE;
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_AddPerson(dwHandle, "faces", *pAnn));
    EXPECT_EQ("AddMemberReq(LibName=faces,LibType=face,MemberInfo(Face(Name=Ann,SexType=unlimited,IDType=id,"
              "IdNumber=X1,BirthDate(Year=1990,Month=4,Day=5),Address=Main St,PhoneCode=555,UsrDefineLabelList("
              "LabelInfo(Index=1,LabelName=colour,LabelContent=red),LabelInfo(Index=3,LabelName=team,"
              "LabelContent=blue)))),AddType=ded_update)",
              Outline(Only(kAddMemberPath)));

    std::unique_ptr<TNetPersonSearchResult> pFound(new TNetPersonSearchResult);
    memset(pFound.get(), 0, sizeof(*pFound));
    ASSERT_EQ(NET_OK, NET_SearchPersonLib(dwHandle, PersonQuery("faces"), pFound.get()));
    ASSERT_EQ(1u, pFound->dwReturnNum);
    // A copy, because pFound is written again by the later searches while the edit still needs
    // this member's key.
    TNetPersonInfo tAnn = pFound->atPerson[0];
    EXPECT_EQ(SEX_TYPE_UNLIMITED, tAnn.eSexType);
    EXPECT_EQ(0u, tAnn.atLabel[1].bEnable);
    EXPECT_STREQ("blue", tAnn.atLabel[2].szLabelContent);

    strcpy(tAnn.szName, "Anna");
    // The odd add type doesn't stop the edit. The request is compared just up to SexType, so
    // nothing is claimed about its end.
    tAnn.eAddType = static_cast<ENetMemberAddType>(9);
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_EditPerson(dwHandle, "faces", tAnn));
    // The primary key tells the recorder which member to change, so an edit has to start from a
    // record that a search returned. A record made by PersonRecord has key 0.
    EXPECT_THAT(Outline(Only(kEditMemberPath)),
                testing::StartsWith("EditMemberReq(PrimaryKey=" + std::to_string(tAnn.dwPrimaryKey) +
                                    ",LibName=faces,LibType=face,MemberInfo(Face(Name=Anna,SexType=unlimited"));
    s_pRec->ClearLog();
    TNetPersonSearchCond tCond = PersonQuery("faces");
    tCond.dwBeginIndex = 0;
    // The search matches part of a name: "Ann" still finds the member now called "Anna".
    strcpy(tCond.szName, "Ann");
    tCond.eIdType = ID_TYPE_ID;
    tCond.tBirthDate = {1980, 0, 0};  // no end: no birth range at all
    tCond.eEgiType = EGITYPE_FAIL;
    // The flag is sent either way, as true here and as false when it is 0. The unset conditions,
    // by contrast, are missing from QueryCond.
    tCond.bGetTotalNum = 1;
    ASSERT_EQ(NET_OK, NET_SearchPersonLib(dwHandle, tCond, pFound.get()));
    EXPECT_EQ("SearchCtrlLibReq(LibName=faces,LibType=face,BeginIndex=0,NeedNum=10,GetTotalNum=true,QueryCond(Face("
              "Name=Ann,IDType=id,EgiType=fail)))",
              Outline(Only(kSearchPath)));
    EXPECT_STREQ("Anna", pFound->atPerson[0].szName);

    // An empty page reports no member, whatever the record held from the page before.
    strcpy(tCond.szName, "Zed");
    ASSERT_EQ(NET_OK, NET_SearchPersonLib(dwHandle, tCond, pFound.get()));
    EXPECT_EQ(0u, pFound->dwReturnNum);
}

TEST_F(CtrlLibRecorder, CarMembersAndDeletes)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, Library("cars", CTRLLIBTYPE_CAR)));
    // The library's own create request must be out of the log, or the check below that nothing was
    // sent would fail.
    s_pRec->ClearLog();
    // None of these null names reaches the recorder, but the code depends on the call: the add
    // gives ERR_NET_SEND_OUT_MEM, the other two ERR_NET_INVALID_PARAM.
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_AddCar(dwHandle, nullptr, CarRecord("A1")));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_EditCar(dwHandle, nullptr, CarRecord("A1")));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_DelAllPerson(dwHandle, nullptr));
    EXPECT_TRUE(s_pRec->Requests().empty());

    TNetCarInfo tCar = CarRecord("A1");
    tCar.eAddType = ADDTYPE_FORCE;
    ASSERT_EQ(NET_OK, NET_AddCar(dwHandle, "cars", tCar));
    EXPECT_EQ("AddMemberReq(LibName=cars,LibType=car,MemberInfo(Car(CarNo=A1,VehicleType=small,PlateColor=blue,"
              "CarBrand=brand,CarContact=Bo,CarNote=,CarPhone=12,UsrDefineLabelList=)),AddType=force)",
              Outline(Only(kAddMemberPath)));
    ASSERT_EQ(NET_OK, NET_AddCar(dwHandle, "cars", CarRecord("B2")));

    TNetCarSearchCond tCond;
    memset(&tCond, 0, sizeof(tCond));
    strcpy(tCond.szLibName, "cars");
    tCond.dwNeedNum = 36;
    // Just the first of the two cars matches, since "A" is part of A1 and not of B2.
    strcpy(tCond.szCarNo, "A");
    strcpy(tCond.szCarBrand, "brand");  // carried, never sent
    tCond.ePlateColor = PLATE_COLOR_BLUE;
    std::unique_ptr<TNetCarSearchResult> pFound(new TNetCarSearchResult);
    memset(pFound.get(), 0, sizeof(*pFound));
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_SearchCarLib(dwHandle, tCond, pFound.get()));
    EXPECT_EQ("SearchCtrlLibReq(LibName=cars,LibType=car,BeginIndex=0,NeedNum=36,GetTotalNum=false,QueryCond(Car("
              "CarNo=A,PlateColor=blue)))",
              Outline(Only(kSearchPath)));
    ASSERT_EQ(1u, pFound->dwReturnNum);
    // The copy keeps the member's key and fields for the edit and the delete, while pFound is
    // reused by later searches.
    TNetCarInfo tFound = pFound->atCar[0];
    EXPECT_STREQ("A1", tFound.szCarNo);
    EXPECT_STREQ("brand", tFound.szCarBrand);

    strcpy(tFound.szCarNote, "noted");
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_EditCar(dwHandle, "cars", tFound));
    EXPECT_THAT(Outline(Only(kEditMemberPath)),
                testing::StartsWith("EditMemberReq(PrimaryKey=" + std::to_string(tFound.dwPrimaryKey) + ",LibName=cars"));

    TNetDelMemberList tDel;
    memset(&tDel, 0, sizeof(tDel));
    strcpy(tDel.szLibName, "cars");
    // nNum says how many leading entries of adwPrimaryKey are sent. Keys and library name are all
    // the request holds, without a member type, which is why NET_DelPerson can delete a car.
    tDel.nNum = 1;
    tDel.adwPrimaryKey[0] = tFound.dwPrimaryKey;
    s_pRec->ClearLog();
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_DelPerson(dwHandle, tDel));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(", nNum=1\n"));
    EXPECT_EQ("DelMemberReq(LibName=cars,DelMemBerList(MemberInfo(PrimaryKey=" + std::to_string(tFound.dwPrimaryKey) +
                  ")))",
              Outline(Only(kDelMemberPath)));
    // An empty number and a colour of 0 are left out of the query, so this search returns whatever
    // the library holds. Finding B2 alone therefore proves that A1 was deleted, and not merely
    // filtered out.
    tCond.szCarNo[0] = '\0';
    tCond.ePlateColor = static_cast<ENetPlateColor>(0);
    ASSERT_EQ(NET_OK, NET_SearchCarLib(dwHandle, tCond, pFound.get()));
    ASSERT_EQ(1u, pFound->dwReturnNum);
    EXPECT_STREQ("B2", pFound->atCar[0].szCarNo);

    s_pRec->ClearLog();
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_DelAllPerson(dwHandle, "cars"));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_DelAllPerson] begin, pszCtrlLibName=cars\n"));
    EXPECT_EQ("DelAllMemberReq(LibName=cars)", Outline(Only(kDelAllPath)));
    // The library itself outlives the removal of its members: the search succeeds and returns an
    // empty page.
    ASSERT_EQ(NET_OK, NET_SearchCarLib(dwHandle, tCond, pFound.get()));
    EXPECT_EQ(0u, pFound->dwReturnNum);
}

TEST_F(CtrlLibRecorder, PictureLengthsAreCheckedBeforeSending)
{
    const u32 dwHandle = Login();
    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, Library("faces", CTRLLIBTYPE_FACE)));
    // One byte above the limit, so the buffer really backs both lengths tried below, the refused
    // one and the largest accepted one.
    std::vector<char> vBig(NET_MAX_MEMBER_PIC_LEN + 1, '\x7f');
    std::unique_ptr<TNetPersonInfo> p = PersonRecord("Big");
    p->pszPicData = vBig.data();
    p->nPicDataLen = NET_MAX_MEMBER_PIC_LEN + 1;
    s_pRec->ClearLog();
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddPerson(dwHandle, "faces", *p));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_EditPerson(dwHandle, "faces", *p));
    p->nPicDataLen = -1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddPerson(dwHandle, "faces", *p));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_EditPerson(dwHandle, "faces", *p));
    // A length without a picture is refused too, as the null pointer can't supply the ten bytes.
    p->pszPicData = nullptr;
    p->nPicDataLen = 10;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddPerson(dwHandle, "faces", *p));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_AddPerson(dwHandle, nullptr, *PersonRecord("x")));
    // The log was cleared after the library was created, so this shows that all six refusals came
    // before sending.
    EXPECT_TRUE(s_pRec->Requests().empty());

    p->pszPicData = vBig.data();
    // The limit itself is allowed; the refusal starts one byte above it.
    p->nPicDataLen = NET_MAX_MEMBER_PIC_LEN;
    ASSERT_EQ(NET_OK, NET_AddPerson(dwHandle, "faces", *p));
    // An empty picture goes as an empty PicData; none at all sends neither element.
    std::unique_ptr<TNetPersonInfo> pEmpty = PersonRecord("Empty");
    // The pointer, not the length, decides whether the picture elements are sent: here it is set
    // while nPicDataLen is still 0 from PersonRecord.
    pEmpty->pszPicData = vBig.data();
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_AddPerson(dwHandle, "faces", *pEmpty));
    EXPECT_THAT(Outline(Only(kAddMemberPath)), HasSubstr("UsrDefineLabelList=,PicData=,PicDataLen=0))"));
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_AddPerson(dwHandle, "faces", *PersonRecord("None")));
    EXPECT_THAT(Outline(Only(kAddMemberPath)), Not(HasSubstr("PicData")));
}

// ---- pictures -------------------------------------------------------------------------------------------

TEST_F(CtrlLibRecorder, PictureFetchRefusalsAndFailures)
{
    const u32 dwHandle = Login();
    // One byte below the smallest accepted capacity is refused, even though a picture might be
    // small enough to fit.
    m_tPic.nPicDataLen = NET_MIN_PICDATA_BUF_LEN - 1;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, Fetch(dwHandle, "/p.jpg", &m_tPic));
    // Back to a valid capacity, so that the refusals that follow come from their own bad argument.
    m_tPic.nPicDataLen = NET_MIN_PICDATA_BUF_LEN;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, Fetch(dwHandle, nullptr, &m_tPic));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, Fetch(dwHandle, "/p.jpg", nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, Fetch(0xDEAD, "/p.jpg", &m_tPic));
    testing::internal::CaptureStdout();
    // An empty path gets a different code from a null one, and the call returns without logging
    // its end line.
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, Fetch(dwHandle, "", &m_tPic));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("[NET_GetPicData] end")));
    EXPECT_TRUE(s_pRec->Requests().empty());

    // The recorder's refusal: its code, and the capacity stays.
    testing::internal::CaptureStdout();
    // A refusal by the recorder does reach the end line. The length logged there is the untouched
    // capacity, 5242880, which is 5 * 1024 * 1024, and not the size of a picture.
    EXPECT_EQ(201, Fetch(dwHandle, "/nowhere.jpg", &m_tPic));
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("[NET_GetPicData] end, nRet=201, nPicDatalen=5242880\n"));
    EXPECT_EQ(NET_MIN_PICDATA_BUF_LEN, m_tPic.nPicDataLen);
    EXPECT_EQ("GetPicDataReq(PicPath=/nowhere.jpg)", Outline(Only(kPicPath)));
    // an error page is no picture
    ASSERT_GT(s_pRec->Misbehave(kPicPath, "status", {{"status", 404}, {"body", "<html>gone</html>"}, {"times", 1}}), 0);
    EXPECT_EQ(ERR_NET_URL_NO_SUPPORT, Fetch(dwHandle, "/p.jpg", &m_tPic));
    EXPECT_EQ(NET_MIN_PICDATA_BUF_LEN, m_tPic.nPicDataLen);

    // A picture exactly as long as the buffer does not fit. A fetched picture is followed by a
    // zero byte, so the capacity has to be at least the length plus one.
    ServePicture("/big.jpg", std::string(NET_MIN_PICDATA_BUF_LEN, 'b'));
    EXPECT_EQ(ERR_NET_RECV_OUT_MEM, Fetch(dwHandle, "/big.jpg", &m_tPic));
    EXPECT_EQ(NET_MIN_PICDATA_BUF_LEN, m_tPic.nPicDataLen);
}

TEST_F(CtrlLibRecorder, PicturesWithZeroBytesArriveWhole)
{
    const u32 dwHandle = Login();
    std::string strBytes;
    for (int i = 0; i < 70000; i++) {
        // Every seventh byte is zero, starting with the very first, so code that took the picture
        // for a C string would see length 0. The other bytes take the low eight bits of i and so
        // run through the high values as well.
        strBytes += static_cast<char>(i % 7 == 0 ? 0 : i);
    }
    ServePicture("/zeros.bin", strBytes);
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, Fetch(dwHandle, "/zeros.bin", &m_tPic));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_GetPicData] end, nRet=0, nPicDatalen=70000\n"));
    ASSERT_EQ(70000, m_tPic.nPicDataLen);
    // The string is built with its length; built from the pointer alone it would end at the first
    // zero byte.
    EXPECT_EQ(strBytes, std::string(m_tPic.pszPicData, m_tPic.nPicDataLen));
    // The terminator sits behind the picture and is not counted in nPicDataLen. The byte there was
    // 'p' before the fetch.
    EXPECT_EQ('\0', m_tPic.pszPicData[m_tPic.nPicDataLen]);
}

// A JPEG made by ImageMagick goes in with NET_AddPerson, is found by the search and fetched by its path: the
// bytes that come back are the file, and the PicData the recorder got decodes (Python) to the same file.
TEST_F(CtrlLibRecorder, JpegRoundTrip)
{
    const u32 dwHandle = Login();
    const std::string strJpeg = s_pRec->Dir() + "/member.jpg";
    const std::string strBack = s_pRec->Dir() + "/fetched.jpg";
    // convert prints nothing when it succeeds. Error output is joined to the result, so a failure
    // or a missing tool shows its message in the assertion.
    ASSERT_EQ("", RunWithInput("convert -size 160x120 plasma:fractal -quality 90 '" + strJpeg + "' 2>&1", ""));
    std::string strPicture = ReadFile(strJpeg);
    // Also catches a file that could not be read, which ReadFile returns as an empty string.
    ASSERT_GT(strPicture.size(), 1000u);

    ASSERT_EQ(NET_OK, NET_CreateCtrlLib(dwHandle, Library("faces", CTRLLIBTYPE_FACE)));
    std::unique_ptr<TNetPersonInfo> p = PersonRecord("Pic");
    // The record borrows the string's memory, so strPicture must stay alive and unchanged until
    // NET_AddPerson has returned.
    p->pszPicData = &strPicture[0];
    p->nPicDataLen = static_cast<int32_t>(strPicture.size());
    // Leaves the add as the one request in the log, whose body is decoded below.
    s_pRec->ClearLog();
    ASSERT_EQ(NET_OK, NET_AddPerson(dwHandle, "faces", *p));
    const std::string strDecoded = RunWithInput(
        "python3 -c \"import sys,base64,xml.etree.ElementTree as E; r=E.fromstring(sys.stdin.read()); "
        "sys.stdout.buffer.write(base64.b64decode(r.find('.//PicData').text))\"",
        LoggedBody(Only(kAddMemberPath)));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole JPEGs.
    EXPECT_TRUE(strDecoded == strPicture);

    std::unique_ptr<TNetPersonSearchResult> pFound(new TNetPersonSearchResult);
    memset(pFound.get(), 0, sizeof(*pFound));
    ASSERT_EQ(NET_OK, NET_SearchPersonLib(dwHandle, PersonQuery("faces"), pFound.get()));
    ASSERT_EQ(1u, pFound->dwReturnNum);
    // The path was assigned by the recorder. An empty one would make the fetch fail before
    // sending, with a code that hides the real cause.
    ASSERT_NE('\0', pFound->atPerson[0].szPicPath[0]);
    ASSERT_EQ(NET_OK, Fetch(dwHandle, pFound->atPerson[0].szPicPath, &m_tPic));
    {
        // The inner block closes the file, which flushes it, before cmp and file read it.
        std::ofstream tOut(strBack, std::ios::binary);
        tOut.write(m_tPic.pszPicData, m_tPic.nPicDataLen);
    }
    // cmp is silent when the files are equal; a difference, or an error through 2>&1, gives text
    // and fails the check.
    EXPECT_EQ("", RunWithInput("cmp '" + strJpeg + "' '" + strBack + "' 2>&1", ""));
    EXPECT_THAT(RunWithInput("file -b '" + strBack + "'", ""), HasSubstr("JPEG image data"));
}

}  // namespace
