// The library export task through NET_ against the demo recorder, which
// checks each request element by element and runs the export as its one
// device task: the key list and the optional elements as the recorder reads
// them, the export from prepare through its states to its files and its end,
// destroyed half-way, the import sent in pieces that the recorder assembles
// (checked by sha256sum), the piece limits, and malformed answers held to the
// caller's records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "netsdk.h"
#include "netsdkctrlport.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

// The tests use these paths to pick a request out of the recorder's log or to script the
// recorder's answer; Prepare and CreateFile serve both uses.
const char kPortPreparePath[] = "/nvrcgi/ais/ExportCtrlLib/Prepare";
const char kPortCreateFilePath[] = "/nvrcgi/ais/ExportCtrlLib/CreateFile";
const char kPortStatePath[] = "/nvrcgi/ais/ExportCtrlLib/State";
const char kPortDestroyPath[] = "/nvrcgi/ais/ExportCtrlLib/Destroy";

// Builds a request whose parts may disagree on purpose: nKeyNum is independent of vKeys, so one
// stored key can go with a count of 0 or -4. The keys are copied without a bound, so a caller must
// not pass more than adwPrimaryKey holds.
TNetCtrlLibExportCfg ExportCfg(u32 dwType, std::vector<u32> vKeys, s32 nKeyNum, u32 dwClient = BATCHCLIENT_WEB)
{
    TNetCtrlLibExportCfg t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szLibName, "Staff");
    strcpy(t.szGuiExportPath, "/mnt/usb1/export");
    // Copying the raw u32 puts values into the enum field that have no enumerator, such as type 0
    // or 3; the client type below is set the same way.
    memcpy(&t.eExportType, &dwType, sizeof(dwType));
    for (size_t i = 0; i < vKeys.size(); i++) {
        t.adwPrimaryKey[i] = vKeys[i];
    }
    t.nKeyNum = nKeyNum;
    memcpy(&t.eClientType, &dwClient, sizeof(dwClient));
    return t;
}

// Stops at both nNum and the array's size, so a count that is too large cannot read past
// aszFileName, and a negative count gives an empty list.
std::vector<std::string> Names(const TNetCtrlLibExportFileList &tList)
{
    std::vector<std::string> v;
    for (s32 i = 0; i < tList.nNum && i < NET_MAX_EXPORT_FILE_NUM; i++) {
        v.push_back(tList.aszFileName[i]);
    }
    return v;
}

// Fixture for the export and import tests. It opens the log level so that captured stdout can be
// compared, and hands each test a reset recorder.
class CtrlPortRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // these calls log at level 4
        ptLog->nStdoutLevel = 4;
        // The record level is raised but not lowered: 3 becomes 4, while 6 stays 6.
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        // Tests below expect 201 once no task exists and count pieces from zero, so a task left on
        // the recorder would break them. A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(s_pRec->Reset());
    }
};

}  // namespace

// Sends a table of configurations through the same call and reads the outcome back from the
// recorder's parsed state, so keys are compared as numbers and not as request text.
TEST_F(CtrlPortRecorder, PrepareSendsTheKeysAndOptionalElementsTheRecorderReads)
{
    const u32 dwHandle = Login();
    std::vector<u32> v50;
    // Distinct values up to the constant's limit make a key that is lost or moved anywhere in the
    // list show up in the comparison.
    for (u32 i = 0; i < NET_MAX_EXPORT_KEY_NUM; i++) {
        v50.push_back(1000 + i);
    }
    // Null stands for an element the recorder did not get. That differs from an empty array, which
    // means the key list was sent with nothing in it.
    const nlohmann::json tNull;
    // The count decides what goes out: {17} with count 0 or -4 gives an empty list. Whole exports
    // carry no key list even with a key stored. Types 0 and 3 and client 2 have no word, so their
    // elements are left out. Key 4294967295 would turn negative if formatted as signed, and the 0
    // after it shows that zero does not end the list.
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
        // Only looks for this pass's request, so the requests of earlier passes have to be out of
        // the log first.
        ASSERT_TRUE(s_pRec->ClearLog());
        u32 dwNeed = 0;
        testing::internal::CaptureStdout();
        ASSERT_EQ(NET_OK, NET_CtrlLibExportPrepare(dwHandle, c.tCfg, &dwNeed)) << c.pszWhat;
        const std::string strLog = testing::internal::GetCapturedStdout();
        EXPECT_THAT(strLog, HasSubstr("[NET_CtrlLibExportPrepare] end, nRet=0\n")) << c.pszWhat;
        // Prepare logs its end but no begin line, unlike the state polls further down, which log
        // both.
        EXPECT_THAT(strLog, testing::Not(HasSubstr("[NET_CtrlLibExportPrepare] begin"))) << c.pszWhat;
        // This test sets no need_space, so the figure is the one the recorder reports after a
        // reset.
        EXPECT_EQ(1048576u, dwNeed) << c.pszWhat;
        // Read anew on each pass, because GetState gives the state at the time of the call and the
        // next Prepare replaces the export.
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
    // Comparing the whole outline pins down what the parsed state cannot show: the order of the
    // elements and the comma-joined form of the key list.
    EXPECT_EQ("ExportCtrlLibPrepareReq(LibName=Staff,Type=part,KeyList=17,23,40,ClientType=web,"
              "GuiExportPath=/mnt/usb1/export)",
              LoggedOutline(Only(kPortPreparePath)));
    // Every field full: a 96-byte name, a 511-byte path and 36 keys of ten digits go in both forms.
    std::vector<u32> vLong(NET_MAX_EXPORT_KEY_NUM, 4000000000u);
    TNetCtrlLibExportCfg tFull = ExportCfg(CTRLLIBEXPORT_PART, vLong, NET_MAX_EXPORT_KEY_NUM);
    // Filling one byte less than the field leaves the zero from ExportCfg's memset as the
    // terminator.
    memset(tFull.szLibName, 'L', sizeof(tFull.szLibName) - 1);
    memset(tFull.szGuiExportPath, 'p', sizeof(tFull.szGuiExportPath) - 1);
    // The log now holds more than one Prepare request, so the results from here on are read from
    // the recorder's state and not through Only.
    EXPECT_EQ(NET_OK, NET_CtrlLibExportPrepare(dwHandle, tFull, &dwNeed));
    EXPECT_EQ(vLong, s_pRec->GetState()["ctrlport"]["export"]["keys"].get<std::vector<u32>>());
    EXPECT_EQ(std::string(511, 'p'), s_pRec->GetState()["ctrlport"]["export"]["path"]);
    std::unique_ptr<TNetCtrlLibExportPrepareInfo> pInfo(new TNetCtrlLibExportPrepareInfo());
    EXPECT_EQ(NET_OK, NET_CtrlLibExportPrepareEx(dwHandle, tFull, pInfo.get()));
    // The missing output pointer is refused by the SDK itself, with its own code and not the
    // recorder's 201.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibExportPrepare(dwHandle, ExportCfg(0, {}, 0), nullptr));
    // Relies on handles not reaching 100 above the one just given out.
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_CtrlLibExportPrepare(dwHandle + 100, ExportCfg(0, {}, 0), &dwNeed));
}

// Walks one export task in the order the recorder demands: prepare, create files, poll to the end,
// destroy. The state moves one step with each poll, and once the task is destroyed the same calls
// get the recorder's 201.
TEST_F(CtrlPortRecorder, ExportRunsFromPrepareThroughItsFilesToItsEnd)
{
    const u32 dwHandle = Login();
    // Must be set before Prepare, whose answer carries both values. 4000000000 lies above
    // 2147483647, so a signed conversion of NeedSpace would show.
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
    // The 201 comes from the recorder and passes through the SDK unchanged as the return value.
    EXPECT_EQ(201, NET_CtrlLibExportDelTempFile(dwHandle, "tmp_a.db")) << "gone already";
    // An empty name is still sent and refused by the recorder, whereas a null pointer is refused
    // by the SDK with ERR_NET_INVALID_PARAM, as checked at the end of this test.
    EXPECT_EQ(201, NET_CtrlLibExportCreateTempFile(dwHandle, "")) << "the recorder wants a name";
    EXPECT_EQ((std::vector<std::string>{"tmp_b.db"}),
              s_pRec->GetState()["ctrlport"]["temp_files"].get<std::vector<std::string>>());

    std::unique_ptr<TNetCtrlLibExportFileList> pList(new TNetCtrlLibExportFileList());
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CtrlLibExportCreateFile(dwHandle, pList.get()));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_CtrlLibExportCreateFile] end, nRet=0\n"));
    EXPECT_EQ(vFiles, Names(*pList));
    EXPECT_EQ(std::string::npos, Request(Only(kPortCreateFilePath)).find('<')) << "the envelope alone";
    // Looks at the recorder's own file table, which shows that CreateFile made the files there and
    // did not merely return their names.
    EXPECT_EQ(4096, s_pRec->GetState()["ctrlport"]["files"]["CtrlLib_1_2.zip"]["size"]);

    std::vector<s32> vSeen;
    ENetCtrlLibExportState eState = EXPORTSTATE_IDLE;
    // Six polls are the upper limit, so a task that does not finish fails the comparison below and
    // does not hang the test. The expected run takes four polls and leaves through
    // EXPORTSTATE_DONE.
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
    // The refused poll must not write to its output: eState still holds what the last successful
    // poll stored.
    EXPECT_EQ(EXPORTSTATE_DONE, eState);
    // 7 is a marker that cannot come from this recorder's three files, so finding it again proves
    // the count was not touched.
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

// Ends an export before it is done. Three polls step through CREAT_FILE and CREAT_FILE_DONE to
// EXPORTING, and Destroy has to work from there too.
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
    // The refused poll alone could have another cause; the empty task list shows that the recorder
    // really dropped the export.
    EXPECT_TRUE(s_pRec->GetState()["analysis_tasks"]["libexport"].empty());
}

// CreateFile and PrepareEx both return a FileList, so each scripted answer is run through both
// calls and must give the same result. Answer replaces the recorder's reply, so no export has to
// exist.
TEST_F(CtrlPortRecorder, FileListAnswersHoldToTheCallersRecord)
{
    const u32 dwHandle = Login();
    std::string str25;
    // Five entries more than the record's 20, to show that the surplus is dropped and the call
    // still succeeds.
    for (int i = 0; i < 25; i++) {
        str25 += "<File><Name>f" + std::to_string(i) + "</Name></File>";
    }
    std::vector<std::string> v20;
    for (int i = 0; i < 20; i++) {
        v20.push_back("f" + std::to_string(i));
    }
    // An nNum of 9 is the preset marker, so the case without a list expects the count untouched,
    // while an empty list sets it to 0. In the mixed case Note is skipped, then a.zip, b.zip and
    // the nameless File fill entries 0 to 2, and the last keeps its old text kept2.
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
            // This compares pointers, not text. It works because the loop takes its values from
            // the same two arrays.
            const bool bCreate = pszPath == kPortCreateFilePath;
            Answer(pszPath, std::string(bCreate ? "<ExportCtrlLibCreateFileResp>" : "<ExportCtrlLibPrepareResp>") +
                                c.strInner +
                                (bCreate ? "</ExportCtrlLibCreateFileResp>" : "</ExportCtrlLibPrepareResp>"));
            std::unique_ptr<TNetCtrlLibExportPrepareInfo> pInfo(new TNetCtrlLibExportPrepareInfo());
            TNetCtrlLibExportFileList &tList = pInfo->tFileList;
            // Numbered fillers tell which entry was left alone; an empty string could not be told
            // apart from a name that was cleared.
            for (int i = 0; i < NET_MAX_EXPORT_FILE_NUM; i++) {
                strcpy(tList.aszFileName[i], ("kept" + std::to_string(i)).c_str());
            }
            tList.nNum = 9;
            pInfo->dwNeedSpace = 77;
            // CreateFile gets just the list inside pInfo, while PrepareEx gets the whole record;
            // the checks below read the same tList in both cases.
            const int nRet = bCreate ? NET_CtrlLibExportCreateFile(dwHandle, &tList)
                                     : NET_CtrlLibExportPrepareEx(dwHandle, ExportCfg(CTRLLIBEXPORT_WHOLE, {}, 0),
                                                                  pInfo.get());
            EXPECT_EQ(c.nRet, nRet) << c.pszWhat << " " << pszPath;
            EXPECT_EQ(c.nNum, tList.nNum) << c.pszWhat << " " << pszPath;
            // Compares as many entries as the case names, so cases with an empty vNames check the
            // count and the return code but no entry.
            EXPECT_EQ(c.vNames, std::vector<std::string>(tList.aszFileName, tList.aszFileName + c.vNames.size()))
                << c.pszWhat << " " << pszPath;
            EXPECT_EQ(77u, pInfo->dwNeedSpace) << "no NeedSpace: left as it was";
        }
    }
}

// Separates three outcomes: a known word sets the state, an unknown or empty State succeeds
// without changing it, and a missing State or a wrong root fails without changing it.
TEST_F(CtrlPortRecorder, ExportStateAnswers)
{
    const u32 dwHandle = Login();
    // Words are matched with their case: "Done" is not "done" and leaves the preset
    // EXPORTSTATE_EXPORTING in place.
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
        // Set afresh in each pass, so a state left by the previous case cannot pass for one that
        // was kept.
        ENetCtrlLibExportState eState = EXPORTSTATE_EXPORTING;
        EXPECT_EQ(c.nRet, NET_GetCtrlLibExportState(dwHandle, &eState)) << c.pszInner;
        EXPECT_EQ(c.eState, eState) << c.pszInner;
    }
    Answer(kPortStatePath, "<Other><State>done</State></Other>");
    ENetCtrlLibExportState eState = EXPORTSTATE_EXPORTING;
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_GetCtrlLibExportState(dwHandle, &eState));
    EXPECT_EQ(EXPORTSTATE_EXPORTING, eState);
}

namespace {

const char kImportSendPath[] = "/nvrcgi/ais/ImportCtrlLib/SendData";
const char kImportStatePath[] = "/nvrcgi/ais/ImportCtrlLib/State";
const char kImportErrInfoPath[] = "/nvrcgi/ais/ImportCtrlLib/ErrInfo";

// The record borrows the bytes: pData points into vFile, which has to outlive the send. nLen is
// not checked against the vector, which lets a test announce -1 or an oversized piece.
TNetCtrlLibImportData Piece(const std::vector<u8> &vFile, s32 nBegin, s32 nLen)
{
    TNetCtrlLibImportData t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szFileName, "staff_import.zip");
    t.nDataBeginPos = nBegin;
    t.nDataLen = nLen;
    t.pData = vFile.data() + nBegin;
    return t;
}

TNetCtrlLibImportStart ImportStart(u32 dwClient = BATCHCLIENT_GUI)
{
    TNetCtrlLibImportStart t;
    memset(&t, 0, sizeof(t));
    strcpy(t.szLibName, "Staff");
    // Copied as raw bytes so that a client value without an enumerator, such as 2, can be sent.
    memcpy(&t.eClientType, &dwClient, sizeof(dwClient));
    strcpy(t.szGuiPath, "/mnt/usb1/import");
    return t;
}

// Bytes that no short period repeats, so a piece placed at the wrong offset changes the digest.
std::vector<u8> ImportFile(size_t nSize)
{
    std::vector<u8> v(nSize);
    // A fixed start value gives the same bytes on each run, so a failing digest can be reproduced.
    u32 dwState = 0x12345678;
    for (size_t i = 0; i < nSize; i++) {
        // The multiplication is meant to wrap modulo 2^32, which is well defined for the unsigned
        // type.
        dwState = dwState * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat quickly: its
        // lowest byte alone would start over after at most 256 steps.
        v[i] = static_cast<u8>(dwState >> 24);
    }
    return v;
}

// sha256sum's digest of the bytes.
std::string Sha256Sum(const std::vector<u8> &vBytes)
{
    // Both iterators are passed so that zero bytes stay in the input. sha256sum prints 64 hex
    // digits followed by a file name, and the cut keeps just the digits.
    return RunWithInput("sha256sum", std::string(vBytes.begin(), vBytes.end())).substr(0, 64);
}

}  // namespace

// Follows one import through its required order: announce the size, send the pieces, start, poll,
// read the failures, destroy.
TEST_F(CtrlPortRecorder, ImportRunsFromPiecesThroughItsStatesToItsErrors)
{
    const u32 dwHandle = Login();
    const size_t kPiece = NET_MAX_IMPORT_PIECE_LEN;
    const std::vector<u8> vFile = ImportFile(10 * kPiece);
    testing::internal::CaptureStdout();
    ASSERT_EQ(NET_OK, NET_CtrlLibImportPrepare(dwHandle, static_cast<u32>(vFile.size())));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_CtrlLibImportPrepare] end, nRet=0\n"));
    // The pieces go out of order: the recorder places each by its offset.
    for (int i = 9; i >= 0; i--) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(NET_OK, NET_CtrlLibImportSend(dwHandle, Piece(vFile, i * kPiece, kPiece))) << i;
        // NET_CtrlLibImportSend writes its end line under the tag NET_GetCtrlLibImportSend, so a
        // search of the log needs that spelling.
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[NET_GetCtrlLibImportSend] end, nRet=0\n"));
    }
    nlohmann::json tImport = s_pRec->GetState()["ctrlport"]["import"];
    EXPECT_EQ(10, tImport["pieces"]);
    EXPECT_EQ(vFile.size(), tImport["assembled"].get<size_t>());
    // The size alone would also match with pieces swapped. The digest matches only if the piece
    // sent first landed at offset 9 * kPiece, the next at 8 * kPiece, and so on.
    EXPECT_EQ(Sha256Sum(vFile), tImport["sha256"]);
    EXPECT_EQ("staff_import.zip", tImport["file"]);

    ASSERT_EQ(NET_OK, NET_StartCtrlLibImport(dwHandle, ImportStart()));
    // tImport is a copy from before the start, so the fields that the start adds need a fresh
    // read.
    tImport = s_pRec->GetState()["ctrlport"]["import"];
    EXPECT_EQ("Staff", tImport["lib"]);
    EXPECT_EQ("gui", tImport["client"]);
    EXPECT_EQ("/mnt/usb1/import", tImport["path"]);

    std::vector<std::vector<u32>> vSeen;
    TNetCtrlLibImportState tState;
    for (int i = 0; i < 6; i++) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(NET_OK, NET_GetCtrlLibImportState(dwHandle, &tState));
        const std::string strLog = testing::internal::GetCapturedStdout();
        EXPECT_THAT(strLog, HasSubstr("[NET_GetCtrlLibImportState] begin, dwHandle=" + std::to_string(dwHandle)));
        // State, index and total of a poll are kept as one row, which lets the whole run be
        // compared at once: 0, 4, 8, then 10 of 10.
        vSeen.push_back({static_cast<u32>(tState.eState), tState.dwCurIndex, tState.dwTotalNum});
        if (tState.eState == IMPORTSTATE_DONE_ERR) {
            break;
        }
    }
    EXPECT_EQ((std::vector<std::vector<u32>>{{IMPORTSTATE_PREPARING, 0, 10},
                                             {IMPORTSTATE_IMPORTING, 4, 10},
                                             {IMPORTSTATE_IMPORTING, 8, 10},
                                             {IMPORTSTATE_DONE_ERR, 10, 10}}),
              vSeen);

    ASSERT_TRUE(s_pRec->SetState({{"ctrlport", {{"import_errors", {"Ann", "Bo", "Cy"}}}}}));
    std::unique_ptr<TNetCtrlLibImportErrInfo> pErr(new TNetCtrlLibImportErrInfo());
    testing::internal::CaptureStdout();
    // Begin index 1 skips Ann, and of the five names asked for only Bo and Cy remain. The total
    // still counts all three.
    ASSERT_EQ(NET_OK, NET_GetCtrlLibImportErrInfo(dwHandle, {1, 5}, pErr.get()));
    // Unlike the other import calls checked here, this one leaves no line with its name in the
    // log.
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::Not(HasSubstr("NET_GetCtrlLibImportErrInfo")));
    EXPECT_EQ("ImportCtrlLibErrInfoReq(BeginIndex=1,NeedNum=5)", LoggedOutline(Only(kImportErrInfoPath)));
    EXPECT_EQ(3u, pErr->dwTotalNum);
    ASSERT_EQ(2, pErr->nNum);
    EXPECT_STREQ("Bo", pErr->aszName[0]);
    EXPECT_STREQ("Cy", pErr->aszName[1]);

    ASSERT_EQ(NET_OK, NET_DestroyCtrlLibImportTask(dwHandle));
    EXPECT_EQ(201, NET_GetCtrlLibImportState(dwHandle, &tState));
    // The piece itself is within the SDK's limits, so the 201 can only come from the recorder.
    EXPECT_EQ(201, NET_CtrlLibImportSend(dwHandle, Piece(vFile, 0, 16))) << "no import any more";
    EXPECT_EQ(201, NET_DestroyCtrlLibImportTask(dwHandle));
}

TEST_F(CtrlPortRecorder, ImportPiecesHoldToTheirLimits)
{
    const u32 dwHandle = Login();
    // One byte more than announced, for a piece that runs past the end.
    const std::vector<u8> vFile = ImportFile(NET_MAX_IMPORT_PIECE_LEN + 2);
    // With M for NET_MAX_IMPORT_PIECE_LEN, vFile holds M + 2 bytes and M + 1 are announced. The
    // import therefore needs one full piece and one piece of a single byte, and vFile still has a
    // byte beyond that.
    const std::vector<u8> vAnnounced(vFile.begin(), vFile.end() - 1);
    ASSERT_EQ(NET_OK, NET_CtrlLibImportPrepare(dwHandle, static_cast<u32>(vAnnounced.size())));
    // Leaves the log empty so that the count of SendData requests below covers just the three
    // refused pieces.
    ASSERT_TRUE(s_pRec->ClearLog());
    // A piece one byte too long has its own code, ERR_NET_SEND_OUT_MEM; a negative length or
    // missing data gives ERR_NET_INVALID_PARAM.
    EXPECT_EQ(ERR_NET_SEND_OUT_MEM, NET_CtrlLibImportSend(dwHandle, Piece(vFile, 0, NET_MAX_IMPORT_PIECE_LEN + 1)));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibImportSend(dwHandle, Piece(vFile, 0, -1)));
    TNetCtrlLibImportData tNoData = Piece(vFile, 0, 5);
    tNoData.pData = nullptr;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibImportSend(dwHandle, tNoData));
    EXPECT_EQ(0u, s_pRec->Requests(kImportSendPath).size()) << "nothing sent";
    EXPECT_EQ(201, NET_StartCtrlLibImport(dwHandle, ImportStart())) << "the file is not all there";

    // A piece whose connection drops leaves nothing on the recorder; sent again, it counts once.
    ASSERT_GT(s_pRec->Misbehave(kImportSendPath, "close_in_body", {{"read_bytes", 1000}, {"times", 1}}), 0);
    // The recorder closes after 1000 bytes of the body. Which code results depends on whether the
    // SDK notices while sending or while waiting for the answer, so three are accepted.
    const int nDropped = NET_CtrlLibImportSend(dwHandle, Piece(vFile, 0, NET_MAX_IMPORT_PIECE_LEN));
    EXPECT_TRUE(nDropped == ERR_NET_CONNECT_CLOSED || nDropped == ERR_NET_SEND_FAILED ||
                nDropped == ERR_NET_RECV_FAILED)
        << nDropped;
    EXPECT_EQ(0, s_pRec->GetState()["ctrlport"]["import"]["pieces"]);
    EXPECT_EQ(0, s_pRec->GetState()["ctrlport"]["import"]["assembled"]);
    ASSERT_EQ(NET_OK, NET_CtrlLibImportSend(dwHandle, Piece(vFile, 0, NET_MAX_IMPORT_PIECE_LEN)));
    // Offset M plus 2 bytes ends at M + 2, one past the announced M + 1. The SDK lets it through,
    // since the length is within its limit, and the recorder refuses it.
    EXPECT_EQ(201, NET_CtrlLibImportSend(dwHandle, Piece(vFile, NET_MAX_IMPORT_PIECE_LEN, 2)))
        << "past the announced size";
    ASSERT_EQ(NET_OK, NET_CtrlLibImportSend(dwHandle, Piece(vFile, NET_MAX_IMPORT_PIECE_LEN, 1)));
    EXPECT_EQ(Sha256Sum(vAnnounced), s_pRec->GetState()["ctrlport"]["import"]["sha256"]);
    // The dropped piece and the refused one are not counted, which leaves the full piece and the
    // final byte.
    EXPECT_EQ(2, s_pRec->GetState()["ctrlport"]["import"]["pieces"]);
    ASSERT_EQ(NET_OK, NET_StartCtrlLibImport(dwHandle, ImportStart(2)));
    EXPECT_TRUE(s_pRec->GetState()["ctrlport"]["import"]["client"].is_null()) << "client 2 sends none";

    // Destroyed half-way: the task is gone.
    TNetCtrlLibImportState tState;
    ASSERT_EQ(NET_OK, NET_GetCtrlLibImportState(dwHandle, &tState));
    ASSERT_EQ(NET_OK, NET_DestroyCtrlLibImportTask(dwHandle));
    EXPECT_TRUE(s_pRec->GetState()["analysis_tasks"]["libimport"].empty());
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCtrlLibImportState(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCtrlLibImportErrInfo(dwHandle, {0, 1}, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_CtrlLibImportPrepare(dwHandle + 100, 5));
}

// Feeds scripted answers to the two reading calls, which treat old contents differently: the state
// record is cleared, while the error record keeps what the answer does not replace.
TEST_F(CtrlPortRecorder, ImportAnswersHoldToTheCallersRecords)
{
    const u32 dwHandle = Login();
    // Absent or unknown values are expected as 0. The last row also expects 0 for the counts it
    // does send, because without State the call fails before storing them.
    struct {
        const char *pszInner;
        int nRet;
        u32 dwState;
        u32 dwTotal;
        u32 dwCur;
    } const atStates[] = {
        {"<State>sending</State><TotalNum>7</TotalNum><CurIndex>2</CurIndex>", NET_OK, IMPORTSTATE_SENDING, 7, 2},
        {"<State>over_sup_num</State>", NET_OK, IMPORTSTATE_OVER_SUP_NUM, 0, 0},
        {"<State>err</State>", NET_OK, IMPORTSTATE_ERR, 0, 0},
        {"<State>Done</State><TotalNum>3</TotalNum>", NET_OK, 0, 3, 0},
        {"<TotalNum>7</TotalNum><CurIndex>2</CurIndex>", ERR_NET_PARSE_FAILED, 0, 0, 0},
    };
    for (const auto &c : atStates) {
        Answer(kImportStatePath, std::string("<ImportCtrlLibStateResp>") + c.pszInner + "</ImportCtrlLibStateResp>");
        TNetCtrlLibImportState tState;
        // A non-zero fill makes sure that the zeros expected in the table were written by the
        // call.
        memset(&tState, 0x5a, sizeof(tState));
        EXPECT_EQ(c.nRet, NET_GetCtrlLibImportState(dwHandle, &tState)) << c.pszInner;
        EXPECT_EQ(c.dwState, static_cast<u32>(tState.eState)) << c.pszInner;
        EXPECT_EQ(c.dwTotal, tState.dwTotalNum) << c.pszInner;
        EXPECT_EQ(c.dwCur, tState.dwCurIndex) << c.pszInner;
    }

    std::string str120;
    for (int i = 0; i < 120; i++) {
        str120 += "<MemberInfo><Name>m" + std::to_string(i) + "</Name></MemberInfo>";
    }
    // 120 names are cut to the 100 the record holds. In the mixed case Other is skipped, the empty
    // MemberInfo counts but leaves kept0, and X supplies the second name. Without the list the
    // preset count 9 stays. A name of 200 characters is cut to 64.
    struct {
        const char *pszWhat;
        std::string strInner;
        int nRet;
        s32 nNum;
        std::vector<std::string> vNames;
    } const atErrs[] = {
        {"120 names", "<TotalNum>120</TotalNum><MemberInfoList>" + str120 + "</MemberInfoList>", NET_OK, 100,
         {"m0", "m1"}},
        {"no list", "<TotalNum>4</TotalNum>", ERR_NET_PARSE_FAILED, 9, {"kept0"}},
        {"mixed", "<MemberInfoList><Other/><MemberInfo/><X><Name>x</Name></X></MemberInfoList>", NET_OK, 2,
         {"kept0", "x"}},
        {"long name", "<MemberInfoList><MemberInfo><Name>" + std::string(200, 'n') + "</Name></MemberInfo>"
                      "</MemberInfoList>", NET_OK, 1, {std::string(64, 'n')}},
    };
    for (const auto &c : atErrs) {
        Answer(kImportErrInfoPath, "<ImportCtrlLibErrInfoResp>" + c.strInner + "</ImportCtrlLibErrInfoResp>");
        std::unique_ptr<TNetCtrlLibImportErrInfo> pErr(new TNetCtrlLibImportErrInfo());
        for (int i = 0; i < NET_MAX_IMPORT_ERR_NAME_NUM; i++) {
            strcpy(pErr->aszName[i], ("kept" + std::to_string(i)).c_str());
        }
        pErr->nNum = 9;
        // Asks for 200 names, more than the record can hold, so the limit has to come from the
        // record and not from the request.
        EXPECT_EQ(c.nRet, NET_GetCtrlLibImportErrInfo(dwHandle, {0, 200}, pErr.get())) << c.pszWhat;
        EXPECT_EQ(c.nNum, pErr->nNum) << c.pszWhat;
        EXPECT_EQ(c.vNames, std::vector<std::string>(pErr->aszName, pErr->aszName + c.vNames.size())) << c.pszWhat;
    }
}
