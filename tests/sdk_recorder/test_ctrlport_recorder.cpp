// The library export task through NET_ against the demo recorder, which
// checks each request element by element and runs the export as its one
// device task: the key list and the optional elements as the recorder reads
// them, the export from prepare through its states to its files and its end,
// destroyed half-way, and malformed answers held to the caller's records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkctrlport.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

const char kPortPreparePath[] = "/nvrcgi/ais/ExportCtrlLib/Prepare";
const char kPortCreateFilePath[] = "/nvrcgi/ais/ExportCtrlLib/CreateFile";
const char kPortStatePath[] = "/nvrcgi/ais/ExportCtrlLib/State";
const char kPortDestroyPath[] = "/nvrcgi/ais/ExportCtrlLib/Destroy";

TNetCtrlLibExportCfg ExportCfg(u32 dwType, std::vector<u32> vKeys, s32 nKeyNum, u32 dwClient = BATCHCLIENT_WEB)
{
    TNetCtrlLibExportCfg t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szLibName, "Staff");
    strcpy(t.szGuiExportPath, "/mnt/usb1/export");
    memcpy(&t.eExportType, &dwType, sizeof(dwType));
    for (size_t i = 0; i < vKeys.size(); i++) {
        t.adwPrimaryKey[i] = vKeys[i];
    }
    t.nKeyNum = nKeyNum;
    memcpy(&t.eClientType, &dwClient, sizeof(dwClient));
    return t;
}

std::vector<std::string> Names(const TNetCtrlLibExportFileList &tList)
{
    std::vector<std::string> v;
    for (s32 i = 0; i < tList.nNum && i < NET_MAX_EXPORT_FILE_NUM; i++) {
        v.push_back(tList.aszFileName[i]);
    }
    return v;
}

class CtrlPortRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // these calls log at level 4
        ptLog->nStdoutLevel = 4;
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        ASSERT_TRUE(s_pRec->Reset());
    }
};

}  // namespace

TEST_F(CtrlPortRecorder, PrepareSendsTheKeysAndOptionalElementsTheRecorderReads)
{
    const u32 dwHandle = Login();
    std::vector<u32> v50;
    for (u32 i = 0; i < NET_MAX_EXPORT_KEY_NUM; i++) {
        v50.push_back(1000 + i);
    }
    const nlohmann::json tNull;
    struct {
        const char *pszWhat;
        TNetCtrlLibExportCfg tCfg;
        nlohmann::json tType;
        nlohmann::json tKeys;
        nlohmann::json tClient;
    } const atCases[] = {
        {"three keys", ExportCfg(CTRLLIBEXPORT_PART, {17, 23, 40}, 3), "part", {17, 23, 40}, "web"},
        {"no key", ExportCfg(CTRLLIBEXPORT_PART, {17}, 0), "part", nlohmann::json::array(), "web"},
        {"negative count", ExportCfg(CTRLLIBEXPORT_PART, {17}, -4), "part", nlohmann::json::array(), "web"},
        {"fifty keys", ExportCfg(CTRLLIBEXPORT_PART, v50, 50), "part", v50, "web"},
        {"largest key", ExportCfg(CTRLLIBEXPORT_PART, {4294967295u, 0}, 2), "part", {4294967295u, 0}, "web"},
        {"whole", ExportCfg(CTRLLIBEXPORT_WHOLE, {17}, 1, BATCHCLIENT_GUI), "whole", tNull, "gui"},
        {"type 0", ExportCfg(0, {17}, 1), tNull, tNull, "web"},
        {"type 3, client 2", ExportCfg(3, {17}, 1, 2), tNull, tNull, tNull},
    };
    for (const auto &c : atCases) {
        ASSERT_TRUE(s_pRec->ClearLog());
        u32 dwNeed = 0;
        testing::internal::CaptureStdout();
        ASSERT_EQ(NET_OK, NET_CtrlLibExportPrepare(dwHandle, c.tCfg, &dwNeed)) << c.pszWhat;
        const std::string strLog = testing::internal::GetCapturedStdout();
        EXPECT_THAT(strLog, HasSubstr("[NET_CtrlLibExportPrepare] end, nRet=0\n")) << c.pszWhat;
        EXPECT_THAT(strLog, testing::Not(HasSubstr("[NET_CtrlLibExportPrepare] begin"))) << c.pszWhat;
        EXPECT_EQ(1048576u, dwNeed) << c.pszWhat;
        const nlohmann::json tExport = s_pRec->GetState()["ctrlport"]["export"];
        EXPECT_EQ(c.tType, tExport["type"]) << c.pszWhat;
        EXPECT_EQ(c.tKeys, tExport["keys"]) << c.pszWhat;
        EXPECT_EQ(c.tClient, tExport["client"]) << c.pszWhat;
        EXPECT_EQ("Staff", tExport["lib"]) << c.pszWhat;
        EXPECT_EQ("/mnt/usb1/export", tExport["path"]) << c.pszWhat;
        EXPECT_TRUE(WellFormed(Body(Only(kPortPreparePath)))) << c.pszWhat;
    }
    ASSERT_TRUE(s_pRec->ClearLog());
    u32 dwNeed = 0;
    ASSERT_EQ(NET_OK, NET_CtrlLibExportPrepare(dwHandle, ExportCfg(CTRLLIBEXPORT_PART, {17, 23, 40}, 3), &dwNeed));
    EXPECT_EQ("ExportCtrlLibPrepareReq(LibName=Staff,Type=part,KeyList=17,23,40,ClientType=web,"
              "GuiExportPath=/mnt/usb1/export)",
              LoggedOutline(Only(kPortPreparePath)));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibExportPrepare(dwHandle, ExportCfg(0, {}, 0), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_CtrlLibExportPrepare(dwHandle + 100, ExportCfg(0, {}, 0), &dwNeed));
}

TEST_F(CtrlPortRecorder, ExportRunsFromPrepareThroughItsFilesToItsEnd)
{
    const u32 dwHandle = Login();
    ASSERT_TRUE(s_pRec->SetState({{"ctrlport", {{"file_count", 3}, {"need_space", 4000000000u}}}}));
    std::unique_ptr<TNetCtrlLibExportPrepareInfo> pInfo(new TNetCtrlLibExportPrepareInfo());
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CtrlLibExportPrepareEx(dwHandle, ExportCfg(CTRLLIBEXPORT_WHOLE, {}, 0), pInfo.get()));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_CtrlLibExportPrepareEx] end, nRet=0\n"));
    EXPECT_EQ(4000000000u, pInfo->dwNeedSpace);
    const std::vector<std::string> vFiles = {"CtrlLib_1_1.zip", "CtrlLib_1_2.zip", "CtrlLib_1_3.zip"};
    EXPECT_EQ(vFiles, Names(pInfo->tFileList));

    EXPECT_EQ(NET_OK, NET_CtrlLibExportCreateTempFile(dwHandle, "tmp_a.db"));
    EXPECT_EQ(NET_OK, NET_CtrlLibExportCreateTempFile(dwHandle, "tmp_b.db"));
    EXPECT_EQ(NET_OK, NET_CtrlLibExportDelTempFile(dwHandle, "tmp_a.db"));
    EXPECT_EQ(201, NET_CtrlLibExportDelTempFile(dwHandle, "tmp_a.db")) << "gone already";
    EXPECT_EQ(201, NET_CtrlLibExportCreateTempFile(dwHandle, "")) << "the recorder wants a name";
    EXPECT_EQ((std::vector<std::string>{"tmp_b.db"}),
              s_pRec->GetState()["ctrlport"]["temp_files"].get<std::vector<std::string>>());

    std::unique_ptr<TNetCtrlLibExportFileList> pList(new TNetCtrlLibExportFileList());
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CtrlLibExportCreateFile(dwHandle, pList.get()));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_CtrlLibExportCreateFile] end, nRet=0\n"));
    EXPECT_EQ(vFiles, Names(*pList));
    EXPECT_EQ(std::string::npos, Request(Only(kPortCreateFilePath)).find('<')) << "the envelope alone";
    EXPECT_EQ(4096, s_pRec->GetState()["ctrlport"]["files"]["CtrlLib_1_2.zip"]["size"]);

    std::vector<s32> vSeen;
    ENetCtrlLibExportState eState = EXPORTSTATE_IDLE;
    for (int i = 0; i < 6 && eState != EXPORTSTATE_DONE; i++) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(NET_OK, NET_GetCtrlLibExportState(dwHandle, &eState));
        const std::string strLog = testing::internal::GetCapturedStdout();
        EXPECT_THAT(strLog, HasSubstr("[NET_GetCtrlLibExportState] begin, dwHandle=" + std::to_string(dwHandle)));
        EXPECT_THAT(strLog, HasSubstr("[NET_GetCtrlLibExportState] end, nRet=0\n"));
        vSeen.push_back(eState);
    }
    EXPECT_EQ((std::vector<s32>{EXPORTSTATE_CREAT_FILE, EXPORTSTATE_CREAT_FILE_DONE, EXPORTSTATE_EXPORTING,
                                EXPORTSTATE_DONE}),
              vSeen);

    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_DestroyCtrlLibExportTask(dwHandle));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_DestroyCtrlLibExportTask] end, nRet=0\n"));
    EXPECT_EQ(std::string::npos, Request(Only(kPortDestroyPath)).find('<')) << "the envelope alone";
    // No export any more: the recorder's code comes through and the caller's values stay.
    EXPECT_EQ(201, NET_GetCtrlLibExportState(dwHandle, &eState));
    EXPECT_EQ(EXPORTSTATE_DONE, eState);
    pList->nNum = 7;
    EXPECT_EQ(201, NET_CtrlLibExportCreateFile(dwHandle, pList.get()));
    EXPECT_EQ(7, pList->nNum);
    EXPECT_EQ(201, NET_DestroyCtrlLibExportTask(dwHandle));

    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibExportPrepareEx(dwHandle, ExportCfg(0, {}, 0), nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibExportCreateTempFile(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibExportDelTempFile(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibExportCreateFile(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCtrlLibExportState(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_DestroyCtrlLibExportTask(dwHandle + 100));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_GetCtrlLibExportState(dwHandle + 100, &eState));
}

TEST_F(CtrlPortRecorder, ExportEndedWhileExporting)
{
    const u32 dwHandle = Login();
    u32 dwNeed = 0;
    ASSERT_EQ(NET_OK, NET_CtrlLibExportPrepare(dwHandle, ExportCfg(CTRLLIBEXPORT_PART, {5}, 1), &dwNeed));
    ENetCtrlLibExportState eState = EXPORTSTATE_IDLE;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(NET_OK, NET_GetCtrlLibExportState(dwHandle, &eState));
    }
    ASSERT_EQ(EXPORTSTATE_EXPORTING, eState);
    ASSERT_EQ(NET_OK, NET_DestroyCtrlLibExportTask(dwHandle));
    EXPECT_EQ(201, NET_GetCtrlLibExportState(dwHandle, &eState));
    EXPECT_EQ(EXPORTSTATE_EXPORTING, eState);
    EXPECT_TRUE(s_pRec->GetState()["analysis_tasks"]["libexport"].empty());
}

TEST_F(CtrlPortRecorder, FileListAnswersHoldToTheCallersRecord)
{
    const u32 dwHandle = Login();
    std::string str25;
    for (int i = 0; i < 25; i++) {
        str25 += "<File><Name>f" + std::to_string(i) + "</Name></File>";
    }
    std::vector<std::string> v20;
    for (int i = 0; i < 20; i++) {
        v20.push_back("f" + std::to_string(i));
    }
    struct {
        const char *pszWhat;
        std::string strInner;
        int nRet;
        s32 nNum;
        std::vector<std::string> vNames;
    } const atCases[] = {
        {"25 files", "<FileList>" + str25 + "</FileList>", NET_OK, 20, v20},
        {"none", "<FileList/>", NET_OK, 0, {}},
        {"no list", "<Other/>", ERR_NET_PARSE_FAILED, 9, {}},
        // From the first File on, every child counts; one without a name keeps its entry.
        {"mixed", "<FileList><Note/><File><Name>a.zip</Name></File><Extra><Name>b.zip</Name></Extra><File/></FileList>",
         NET_OK, 3, {"a.zip", "b.zip", "kept2"}},
        {"long name", "<FileList><File><Name>" + std::string(600, 'n') + "</Name></File></FileList>", NET_OK, 1,
         {std::string(511, 'n')}},
    };
    for (const auto &c : atCases) {
        for (const char *pszPath : {kPortCreateFilePath, kPortPreparePath}) {
            const bool bCreate = pszPath == kPortCreateFilePath;
            Answer(pszPath, std::string(bCreate ? "<ExportCtrlLibCreateFileResp>" : "<ExportCtrlLibPrepareResp>") +
                                c.strInner +
                                (bCreate ? "</ExportCtrlLibCreateFileResp>" : "</ExportCtrlLibPrepareResp>"));
            std::unique_ptr<TNetCtrlLibExportPrepareInfo> pInfo(new TNetCtrlLibExportPrepareInfo());
            TNetCtrlLibExportFileList &tList = pInfo->tFileList;
            for (int i = 0; i < NET_MAX_EXPORT_FILE_NUM; i++) {
                strcpy(tList.aszFileName[i], ("kept" + std::to_string(i)).c_str());
            }
            tList.nNum = 9;
            pInfo->dwNeedSpace = 77;
            const int nRet = bCreate ? NET_CtrlLibExportCreateFile(dwHandle, &tList)
                                     : NET_CtrlLibExportPrepareEx(dwHandle, ExportCfg(CTRLLIBEXPORT_WHOLE, {}, 0),
                                                                  pInfo.get());
            EXPECT_EQ(c.nRet, nRet) << c.pszWhat << " " << pszPath;
            EXPECT_EQ(c.nNum, tList.nNum) << c.pszWhat << " " << pszPath;
            EXPECT_EQ(c.vNames, std::vector<std::string>(tList.aszFileName, tList.aszFileName + c.vNames.size()))
                << c.pszWhat << " " << pszPath;
            EXPECT_EQ(77u, pInfo->dwNeedSpace) << "no NeedSpace: left as it was";
        }
    }
}

TEST_F(CtrlPortRecorder, ExportStateAnswers)
{
    const u32 dwHandle = Login();
    struct {
        const char *pszInner;
        int nRet;
        ENetCtrlLibExportState eState;
    } const atCases[] = {
        {"<State>idle</State>", NET_OK, EXPORTSTATE_IDLE},
        {"<State>creat_file_done</State>", NET_OK, EXPORTSTATE_CREAT_FILE_DONE},
        {"<State>err</State>", NET_OK, EXPORTSTATE_ERR},
        {"<State>Done</State>", NET_OK, EXPORTSTATE_EXPORTING},
        {"<State>finished</State>", NET_OK, EXPORTSTATE_EXPORTING},
        {"<State/>", NET_OK, EXPORTSTATE_EXPORTING},
        {"", ERR_NET_PARSE_FAILED, EXPORTSTATE_EXPORTING},
    };
    for (const auto &c : atCases) {
        Answer(kPortStatePath, std::string("<ExportCtrlLibStateResp>") + c.pszInner + "</ExportCtrlLibStateResp>");
        ENetCtrlLibExportState eState = EXPORTSTATE_EXPORTING;
        EXPECT_EQ(c.nRet, NET_GetCtrlLibExportState(dwHandle, &eState)) << c.pszInner;
        EXPECT_EQ(c.eState, eState) << c.pszInner;
    }
    Answer(kPortStatePath, "<Other><State>done</State></Other>");
    ENetCtrlLibExportState eState = EXPORTSTATE_EXPORTING;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetCtrlLibExportState(dwHandle, &eState));
    EXPECT_EQ(EXPORTSTATE_EXPORTING, eState);
}
