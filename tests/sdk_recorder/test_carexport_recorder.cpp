// The car snapshot combination, the small-video settings and the plate export
// through NET_ against the demo recorder, which checks each request element by
// element and runs the plate export as its one device task: requests that hold
// to their counts and send texts as their bytes, the export polled through its
// states, destroyed half-way, polled over a dropped connection, and malformed
// answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkcarexport.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

// The tests use these paths in two ways: to pick the logged request out of the recorder and to
// script a misbehaving or hand-written answer. They must match what the library requests to the
// letter, or a scripted answer is not met and the lookup finds no request.
const char kCombinationPath[] = "/nvrcgi/ais/CarSnapCombination";
const char kSmallVideoPath[] = "/nvrcgi/ais/GetSmallVideo";
const char kExportCreatePath[] = "/nvrcgi/ais/ExportPlateNum/CreateFile";
const char kExportStatePath[] = "/nvrcgi/ais/ExportPlateNum/State";
const char kExportDestroyPath[] = "/nvrcgi/ais/ExportPlateNum/Destroy";

// Fills four ids whatever nPicNum says, so a test can make the count disagree with the array: 6
// claims more ids than are set, 2 claims fewer, and -1 is no count. Everything not assigned here
// is zero from the memset.
TNetCarSnapCombination Combination(s32 nPicNum)
{
    TNetCarSnapCombination t;
    memset(&t, 0, sizeof(t));
    t.nChnId = 3;
    strcpy(t.szCarNumber, "SCN-4711");
    // The ampersand shows whether texts are escaped: it must arrive as &amp; for the request to
    // stay XML.
    strcpy(t.szSceneAddress, "Ring road & exit 4");
    t.nLaneNum = 2;
    strcpy(t.szDirection, "north");
    t.nIllegalCode = 1208;
    t.nPicNum = nPicNum;
    // Each id catches a different loss. 4294967301 would shrink to 5 in 32 bits, and
    // 18446744073709551615 would print as -1 if taken as signed; 7 and 12 are plain values at both
    // ends, so the order shows as well.
    const u64 aqwIds[] = {7, 4294967296ull + 5, 18446744073709551615ull, 12};
    memcpy(t.aqwFileId, aqwIds, sizeof(aqwIds));
    return t;
}

// The flag and the list are set independently, so a request can ask for every channel and still
// carry a list. The copy loop has no bound of its own: vChns must fit anChnId.
TNetCarPlateExportCfg ExportOf(std::vector<s32> vChns, u32 bAll = 0)
{
    TNetCarPlateExportCfg t;
    memset(&t, 0, sizeof(t));
    t.bAllChn = bAll;
    t.nChnNum = static_cast<s32>(vChns.size());
    for (size_t i = 0; i < vChns.size(); i++) {
        t.anChnId[i] = vChns[i];
    }
    strcpy(t.szStartTime, "2024-05-01T00:00:00");
    strcpy(t.szEndTime, "2024-05-02T00:00:00");
    return t;
}

// Resets the recorder before each test. The tests count on that: they expect the first export to
// be named PlateNum_1.csv and the small-video settings to start at 5 and 30.
class CarExportRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // these calls log at level 4
        ptLog->nStdoutLevel = 4;
        // The record level is only raised: 2 becomes 4, 6 stays 6. The stdout level above is set
        // to exactly 4, since the tests read the begin and end lines from captured stdout.
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // recorder left over from the one before.
        ASSERT_TRUE(s_pRec->Reset());
    }

    // Polls until the state stops changing or ends; the states seen.
    static std::vector<s32> PollAll(u32 dwHandle)
    {
        std::vector<s32> vSeen;
        ENetPlateExportState eState = PLATEEXPORT_IDLE;
        // A full run takes four polls, so six leave room and still end the loop when an export
        // stalls. A stall then shows as six entries in the returned list, which the comparison in
        // the test refuses.
        for (int i = 0; i < 6; i++) {
            // The check is not fatal, because gtest's fatal checks need a void function. After a
            // failed poll eState keeps its last value and that value is recorded once more.
            EXPECT_EQ(NET_OK, NET_GetCarPlateExportState(dwHandle, &eState));
            vSeen.push_back(eState);
            // Both end states are recorded before the loop stops, so the last element tells how
            // the export ended.
            if (eState == PLATEEXPORT_DONE || eState == PLATEEXPORT_ERR) {
                break;
            }
        }
        return vSeen;
    }
};

}  // namespace

// Sends four counts against the same four ids, then looks at what the recorder kept. It checks the
// count attribute and the entries apart, because a request could cut one and not the other.
TEST_F(CarExportRecorder, CombinationSendsAtMostFourIdsInFull)
{
    const u32 dwHandle = Login();
    // The part of the outline that is the same in each case. It also fixes the order of the
    // elements, which is not the order in which Combination() fills the fields.
    const std::string strHead = "CarSnapCombinationReq(ChnId=3,SceneAddress=Ring road &amp; exit 4,Direction=north,"
                                "CarNumber=SCN-4711,IllegalCode=1208,LaneNum=2,";
    // A count of 6 is cut to 4 in both the attribute and the list. 0 gives an empty list element.
    // -1 goes out as it is with no entries, and the refusal is the recorder's, not the library's.
    struct {
        s32 nPicNum;
        int nRet;
        // Compared on the raw request, since the outline shows elements and texts but no
        // attributes.
        const char *pszNum;
        const char *pszList;
    } const atCases[] = {
        {6, NET_OK, "4",
         "CarPicInfoList(CarPicInfo(FileId=7),CarPicInfo(FileId=4294967301),CarPicInfo(FileId=18446744073709551615),"
         "CarPicInfo(FileId=12)))"},
        {2, NET_OK, "2", "CarPicInfoList(CarPicInfo(FileId=7),CarPicInfo(FileId=4294967301)))"},
        {0, NET_OK, "0", "CarPicInfoList=)"},
        // The recorder refuses a negative count, and its code comes through.
        {-1, 201, "-1", "CarPicInfoList=)"},
    };
    for (const auto &c : atCases) {
        // Leaves one request for the path in the log, which is what Only() looks for. Clearing the
        // log does not touch the recorder's state, so the combinations gathered over the passes
        // are still there after the loop.
        ASSERT_TRUE(s_pRec->ClearLog());
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.nRet, NET_CarSnapCombination(dwHandle, Combination(c.nPicNum))) << c.nPicNum;
        const std::string strLog = testing::internal::GetCapturedStdout();
        EXPECT_THAT(strLog, HasSubstr("[NET_CarSnapCombination] begin, dwHandle=" + std::to_string(dwHandle) + "\n"));
        EXPECT_THAT(strLog, HasSubstr("[NET_CarSnapCombination] end, nRet=" + std::to_string(c.nRet) + "\n"));
        const nlohmann::json tReq = Only(kCombinationPath);
        EXPECT_EQ(strHead + c.pszList, LoggedOutline(tReq)) << c.nPicNum;
        // The closing quote belongs to the pattern: without it an expected 4 would also match 40.
        EXPECT_THAT(Request(tReq), HasSubstr(std::string("<CarPicInfoList num=\"") + c.pszNum + "\""));
    }
    const nlohmann::json tKept = s_pRec->GetState()["carexport"]["combinations"];
    // Three of the four passes were accepted; the refused -1 left nothing behind. Entry 0
    // therefore comes from the count of 6 and entry 1 from the count of 2.
    ASSERT_EQ(3u, tKept.size());
    EXPECT_EQ(18446744073709551615ull, tKept[0]["file_ids"][2].get<u64>());
    EXPECT_EQ(1208, tKept[1]["code"]);
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_CarSnapCombination(dwHandle + 100, Combination(1)));
}

TEST_F(CarExportRecorder, CombinationTextsGoAsTheirBytes)
{
    const u32 dwHandle = Login();
    const std::string strScene = Gbk("北京路口");
    const std::string strNumber = Gbk("京A12345");
    // Four characters at two bytes each in GBK; the UTF-8 source has twelve. The check makes sure
    // the conversion took place before its result serves as the expected text.
    ASSERT_EQ(8u, strScene.size());
    TNetCarSnapCombination t = Combination(1);
    strcpy(t.szSceneAddress, strScene.c_str());
    strcpy(t.szCarNumber, strNumber.c_str());
    // A field without its terminator ends at its size.
    memset(t.szDirection, 'w', sizeof(t.szDirection));
    ASSERT_EQ(NET_OK, NET_SetCharacterEncoding(CHARACTER_ENCODE_GBK));
    ASSERT_EQ(NET_OK, NET_CarSnapCombination(dwHandle, t));
    // Looks at the raw bytes. With the GBK setting a call that converted its texts would send
    // twelve UTF-8 bytes for the scene, where these eight are expected unchanged.
    const std::string strBody = Body(Only(kCombinationPath));
    EXPECT_THAT(strBody, HasSubstr("<SceneAddress>" + strScene + "</SceneAddress>"));
    EXPECT_THAT(strBody, HasSubstr("<CarNumber>" + strNumber + "</CarNumber>"));
    // The field is 32 bytes and full, so nothing inside it ends the text. Reading on to the next
    // zero byte would draw in whatever member follows.
    EXPECT_THAT(strBody, HasSubstr("<Direction>" + std::string(32, 'w') + "</Direction>"));
}

TEST_F(CarExportRecorder, SmallVideoFillsWhatTheAnswerNames)
{
    const u32 dwHandle = Login();
    // -1 is none of the values the recorder answers with, so a field the call did not write can be
    // told from one it did.
    TNetSmallVideoParam tParam = {-1, -1};
    ASSERT_EQ(NET_OK, NET_GetSmallVideoParam(dwHandle, &tParam));
    EXPECT_EQ(5, tParam.nStartPreTime);
    EXPECT_EQ(30, tParam.nDuration);
    // Has to come before the second call, after which the path would have two logged requests.
    EXPECT_EQ(std::string::npos, Request(Only(kSmallVideoPath)).find('<')) << "the envelope alone";
    ASSERT_TRUE(s_pRec->SetState({{"carexport", {{"small_video", {{"pre", 12}, {"duration", 90}}}}}}));
    ASSERT_EQ(NET_OK, NET_GetSmallVideoParam(dwHandle, &tParam));
    EXPECT_EQ(12, tParam.nStartPreTime);
    EXPECT_EQ(90, tParam.nDuration);

    Answer(kSmallVideoPath, "<GetSmallVideoResp><Duration>7</Duration></GetSmallVideoResp>");
    tParam = {-1, -1};
    ASSERT_EQ(NET_OK, NET_GetSmallVideoParam(dwHandle, &tParam));
    // The answer names the duration alone. The call writes what it finds and leaves the other
    // field to the caller, so a caller who needs a default must set it beforehand.
    EXPECT_EQ(-1, tParam.nStartPreTime) << "not cleared";
    EXPECT_EQ(7, tParam.nDuration);
    Answer(kSmallVideoPath, "<Other><Duration>8</Duration></Other>");
    // The document parses as XML and even holds a Duration, but under the wrong root, and that
    // counts as a parse failure.
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetSmallVideoParam(dwHandle, &tParam));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetSmallVideoParam(dwHandle, nullptr));
}

// Follows one export from creation over its states to its end, then starts a second one to show
// that nothing of the first carries over.
TEST_F(CarExportRecorder, PlateExportRunsThroughItsStatesAndEnds)
{
    const u32 dwHandle = Login();
    // Set before the export is created, because the file checked below takes its size from it.
    ASSERT_TRUE(s_pRec->SetState({{"carexport", {{"file_size", 1000}}}}));
    char szName[NET_PLATE_EXPORT_FILE_NAME_LEN];
    // No terminator anywhere in the buffer, so the comparison with PlateNum_1.csv holds only if
    // the call writes one itself.
    memset(szName, 'x', sizeof(szName));
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CreateCarPlateExportTask(dwHandle, ExportOf({1, 2, 5}), szName));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_THAT(strLog, HasSubstr("[NET_CreateCarPlateExportTask] begin, dwHandle=" + std::to_string(dwHandle)));
    EXPECT_THAT(strLog, HasSubstr("[NET_CreateCarPlateExportTask] end, nRet=0\n"));
    EXPECT_STREQ("PlateNum_1.csv", szName);
    EXPECT_EQ("ExportPlateNumCreateFileReq(NvrChnIDs=1,2,5,StartTime=2024-05-01T00:00:00,EndTime=2024-05-02T00:00:00)",
              LoggedOutline(Only(kExportCreatePath)));
    const nlohmann::json tFile = s_pRec->GetState()["carexport"]["files"]["PlateNum_1.csv"];
    EXPECT_EQ(1000, tFile["size"]);
    EXPECT_EQ((std::vector<int>{1, 2, 5}), tFile["chns"].get<std::vector<int>>());

    // Each poll moves the recorder's export on by one state, so four polls reach the end and the
    // loop in PollAll() stops there.
    EXPECT_EQ((std::vector<s32>{PLATEEXPORT_CREAT_FILE, PLATEEXPORT_CREAT_FILE_DONE, PLATEEXPORT_EXPORTING,
                                PLATEEXPORT_DONE}),
              PollAll(dwHandle));
    testing::internal::CaptureStdout();
    // An export that is done still occupies the device until it is destroyed; polling to the end
    // does not release it.
    ASSERT_EQ(NET_OK, NET_DestroyCarPlateExportTask(dwHandle));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_DestroyCarPlateExportTask] end, nRet=0\n"));
    // No export any more: the recorder's code comes through and the state stays.
    ENetPlateExportState eState = PLATEEXPORT_DONE;
    EXPECT_EQ(201, NET_GetCarPlateExportState(dwHandle, &eState));
    EXPECT_EQ(PLATEEXPORT_DONE, eState);
    EXPECT_EQ(201, NET_DestroyCarPlateExportTask(dwHandle));

    // Every channel: "all", whatever the list holds; a new export starts over.
    ASSERT_TRUE(s_pRec->ClearLog());
    ASSERT_EQ(NET_OK, NET_CreateCarPlateExportTask(dwHandle, ExportOf({4, 6, 8}, 1), szName));
    EXPECT_EQ("ExportPlateNumCreateFileReq(NvrChnIDs=all,StartTime=2024-05-01T00:00:00,EndTime=2024-05-02T00:00:00)",
              LoggedOutline(Only(kExportCreatePath)));
    // The number goes on from the first export although that one was destroyed.
    EXPECT_STREQ("PlateNum_2.csv", szName);
    ASSERT_EQ(NET_OK, NET_GetCarPlateExportState(dwHandle, &eState));
    // The first poll gives the first state again, while eState still held the DONE of the export
    // before.
    EXPECT_EQ(PLATEEXPORT_CREAT_FILE, eState);
    ASSERT_EQ(NET_OK, NET_DestroyCarPlateExportTask(dwHandle));

    // The second export was destroyed just above, so this refusal comes from the channel and not
    // from a task that is still running.
    EXPECT_EQ(201, NET_CreateCarPlateExportTask(dwHandle, ExportOf({99}), szName)) << "a channel it does not have";
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CreateCarPlateExportTask(dwHandle, ExportOf({1}), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCarPlateExportState(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_DestroyCarPlateExportTask(dwHandle + 100));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetCarPlateExportState(dwHandle + 100, &eState));
}

TEST_F(CarExportRecorder, PlateExportEndedWhileExporting)
{
    const u32 dwHandle = Login();
    char szName[NET_PLATE_EXPORT_FILE_NAME_LEN] = "";
    ASSERT_EQ(NET_OK, NET_CreateCarPlateExportTask(dwHandle, ExportOf({2}), szName));
    ENetPlateExportState eState = PLATEEXPORT_IDLE;
    // Three polls pass through CREAT_FILE and CREAT_FILE_DONE and stop at EXPORTING, one short of
    // the end.
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(NET_OK, NET_GetCarPlateExportState(dwHandle, &eState));
    }
    ASSERT_EQ(PLATEEXPORT_EXPORTING, eState);
    ASSERT_EQ(NET_OK, NET_DestroyCarPlateExportTask(dwHandle));
    EXPECT_EQ(201, NET_GetCarPlateExportState(dwHandle, &eState));
    EXPECT_EQ(PLATEEXPORT_EXPORTING, eState);
    // The recorder holds no task entry any more, which the refused poll alone would not prove.
    EXPECT_TRUE(s_pRec->GetState()["analysis_tasks"]["plateexport"].empty());
}

TEST_F(CarExportRecorder, PlateExportPollOverADroppedConnectionKeepsTheState)
{
    const u32 dwHandle = Login();
    char szName[NET_PLATE_EXPORT_FILE_NAME_LEN] = "";
    ASSERT_EQ(NET_OK, NET_CreateCarPlateExportTask(dwHandle, ExportOf({2}), szName));
    // ERR serves as a marker: this export does not reach it by itself, so it stays visible when a
    // failed poll writes nothing.
    ENetPlateExportState eState = PLATEEXPORT_ERR;
    for (const char *pszHow : {"close_early", "reset"}) {
        ASSERT_GT(s_pRec->Misbehave(kExportStatePath, pszHow, {{"close_after", 0}, {"times", 1}}), 0);
        const int nRet = NET_GetCarPlateExportState(dwHandle, &eState);
        // Both codes are accepted, since a broken connection can show up as a close or as a failed
        // receive.
        EXPECT_TRUE(nRet == ERR_NET_CONNECT_CLOSED || nRet == ERR_NET_RECV_FAILED) << pszHow << ": " << nRet;
        EXPECT_EQ(PLATEEXPORT_ERR, eState) << pszHow;
    }
    // The same handle works again without a new login: the session outlives the two broken
    // exchanges. Which state comes back is left open, because the dropped polls may have moved the
    // export on.
    ASSERT_EQ(NET_OK, NET_GetCarPlateExportState(dwHandle, &eState));
    EXPECT_NE(PLATEEXPORT_ERR, eState);
}

TEST_F(CarExportRecorder, PlateExportAnswersHoldToTheCallersFields)
{
    const u32 dwHandle = Login();
    // The answers try the length, the absence of the name and a wrong root. 70 characters are cut
    // to 63 plus the terminator, which fills the 64 bytes; without a name the caller's text stays,
    // and the call still succeeds.
    struct {
        const char *pszWhat;
        std::string strBody;
        int nRet;
        std::string strName;
    } const atNames[] = {
        {"70 characters", "<ExportPlateNumCreateFileResp><FileName>" + std::string(70, 'f') +
                              "</FileName></ExportPlateNumCreateFileResp>",
         NET_OK, std::string(63, 'f')},
        {"no name", "<ExportPlateNumCreateFileResp/>", NET_OK, "kept"},
        {"no root", "<Other><FileName>a.csv</FileName></Other>", ERR_NET_PARSE_FAILED, "kept"},
    };
    for (const auto &c : atNames) {
        Answer(kExportCreatePath, c.strBody);
        // Eight bytes more than the call is told of. The first of them, at index 64, must still be
        // 'z' afterwards.
        char szName[NET_PLATE_EXPORT_FILE_NAME_LEN + 8];
        memset(szName, 'z', sizeof(szName));
        strcpy(szName, "kept");
        EXPECT_EQ(c.nRet, NET_CreateCarPlateExportTask(dwHandle, ExportOf({1}), szName)) << c.pszWhat;
        EXPECT_EQ(c.strName, szName) << c.pszWhat;
        EXPECT_EQ('z', szName[NET_PLATE_EXPORT_FILE_NAME_LEN]) << c.pszWhat << ": nothing past the 64 bytes";
    }

    // The state texts are matched exactly: "Done" and "done " with a blank are unknown. An unknown
    // or absent state is no error; the caller's value stays, here EXPORTING.
    struct {
        const char *pszState;
        int nRet;
        ENetPlateExportState eState;
    } const atStates[] = {
        {"<State>idle</State>", NET_OK, PLATEEXPORT_IDLE},
        {"<State>creat_file_done</State>", NET_OK, PLATEEXPORT_CREAT_FILE_DONE},
        {"<State>err</State>", NET_OK, PLATEEXPORT_ERR},
        {"<State>Done</State>", NET_OK, PLATEEXPORT_EXPORTING},
        {"<State>done </State>", NET_OK, PLATEEXPORT_EXPORTING},
        {"", NET_OK, PLATEEXPORT_EXPORTING},
    };
    for (const auto &c : atStates) {
        Answer(kExportStatePath, std::string("<ExportPlateNumStateResp>") + c.pszState + "</ExportPlateNumStateResp>");
        // Set anew for each case, so that a state from the case before cannot pass for one that
        // was left alone.
        ENetPlateExportState eState = PLATEEXPORT_EXPORTING;
        EXPECT_EQ(c.nRet, NET_GetCarPlateExportState(dwHandle, &eState)) << c.pszState;
        EXPECT_EQ(c.eState, eState) << c.pszState;
    }
    Answer(kExportStatePath, "<Other><State>done</State></Other>");
    ENetPlateExportState eState = PLATEEXPORT_EXPORTING;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetCarPlateExportState(dwHandle, &eState));
    EXPECT_EQ(PLATEEXPORT_EXPORTING, eState);
}
