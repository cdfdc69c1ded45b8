// The export-file downloads through NET_ against the demo recorder, which
// serves the library export's files and the plate file in several writes:
// the pieces joined are the served file (checked by sha256sum against the
// recorder's own digest), then exactly one closing call with the result;
// refusals, dropped connections, error pages and unsafe names; the queued
// forms on the task manager's workers; an export from prepare to its files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netsdk.h"
#include "netsdkcarexport.h"
#include "netsdkctrlport.h"
#include "sdkcallsuite.h"

using testing::HasSubstr;

namespace {

// What one download's callbacks brought.
struct TDownSeen {
    // Guards the fields below, which a queued download fills from a worker thread while the test
    // waits.
    std::mutex tLock;
    std::condition_variable tCond;
    std::vector<std::string> vPieces;
    // Runs parallel to vPieces: the nRet passed with each piece.
    std::vector<s32> vPieceRet;
    int nDone = 0;
    int nFail = 0;
    // Stays -1 until the closing call, so a download that did not end cannot pass for NET_OK.
    s32 nEndRet = -1;
    u32 dwHandle = 0;
    u32 eType = 0;
    bool bBadLen = false;
    bool bAfterEnd = false;  // a call came after the closing one
    // One entry per callback, the closing call included.
    std::vector<std::thread::id> vThreads;

    // Takes no lock, so for a queued download call it only after WaitEnd() has returned true.
    std::string Joined()
    {
        std::string s;
        for (const std::string &p : vPieces) {
            s += p;
        }
        return s;
    }
    // Waits for the closing call of a queued download (bounded).
    bool WaitEnd()
    {
        std::unique_lock<std::mutex> tGuard(tLock);
        // The predicate is tested before the first wait, so a closing call that came earlier is
        // not missed. The result is false when 30 seconds pass without one.
        return tCond.wait_for(tGuard, std::chrono::seconds(30), [this] { return nDone + nFail > 0; });
    }
};

// The SDK gets a bare address, so the TDownSeen must outlive the download; for a queued one that
// means waiting for its end before leaving the scope.
uintptr_t DownUser(TDownSeen &t)
{
    return reinterpret_cast<uintptr_t>(&t);
}

// Records each call under the lock. The flags are only ever raised, so one bad call stays visible
// however many good ones follow.
void OnDown(u32 dwHandle, s32 nRet, uintptr_t dwUser, void *pData, u32 dwDataLen, u32 eType)
{
    TDownSeen *pt = reinterpret_cast<TDownSeen *>(dwUser);
    const TNetDownloadData *ptData = static_cast<const TNetDownloadData *>(pData);
    std::lock_guard<std::mutex> tGuard(pt->tLock);
    pt->bBadLen = pt->bBadLen || dwDataLen != sizeof(TNetDownloadData);
    // Evaluated before the counters change below, so the closing call does not flag itself, while
    // a late piece or a second closing call does.
    pt->bAfterEnd = pt->bAfterEnd || pt->nDone + pt->nFail > 0;
    pt->dwHandle = dwHandle;
    pt->eType = eType;
    pt->vThreads.push_back(std::this_thread::get_id());
    switch (ptData->eState) {
    case DOWNLOADSTATE_DATA:
        // The bytes are copied because the receive block is reused for later pieces. The explicit
        // length keeps zero bytes inside the data.
        pt->vPieces.emplace_back(reinterpret_cast<const char *>(ptData->pbyData),
                                 static_cast<size_t>(ptData->nDataLen));
        pt->vPieceRet.push_back(nRet);
        break;
    case DOWNLOADSTATE_DONE:
    case DOWNLOADSTATE_FAIL:
        (ptData->eState == DOWNLOADSTATE_DONE ? pt->nDone : pt->nFail)++;
        pt->nEndRet = nRet;
        // A closing call must carry neither pointer nor length; anything else is recorded as a bad
        // length.
        pt->bBadLen = pt->bBadLen || ptData->pbyData != nullptr || ptData->nDataLen != 0;
        // Notifying under the lock keeps the waiter from returning, and its TDownSeen from being
        // destroyed, while notify_all() is still running.
        pt->tCond.notify_all();
        break;
    }
}

// sha256sum's digest of the bytes.
std::string Sha256SumOf(const std::string &strBytes)
{
    // A SHA-256 digest is 32 bytes, so 64 hex digits; the cut drops the file name that sha256sum
    // prints after it.
    return RunWithInput("sha256sum", strBytes).substr(0, 64);
}

TNetCtrlLibExportCfg WholeExport()
{
    TNetCtrlLibExportCfg t;
    // Fields not set below stay zero, so the request depends on no leftover stack bytes.
    memset(&t, 0, sizeof(t));
    strcpy(t.szLibName, "Staff");
    t.eExportType = CTRLLIBEXPORT_WHOLE;
    t.eClientType = BATCHCLIENT_GUI;
    return t;
}

class ExportFileRecorder : public CSdkCallSuite {
protected:
    void SetUp() override
    {
        CSdkCallSuite::SetUp();
        TDebugLogModule *ptLog = DebugLogModule(DEBUGLOG_MOD_NETSDK);  // the downloads log at level 4
        // The tests read the SDK's log from captured stdout, so level 4 has to reach it.
        ptLog->nStdoutLevel = 4;
        // Only raised, not lowered: a record level of 2 becomes 4, one of 6 stays 6.
        ptLog->nRecordLevel = ptLog->nRecordLevel > 4 ? ptLog->nRecordLevel : 4;
        // Sizes, pauses and misbehaviours set by one test would otherwise carry over into the
        // next.
        ASSERT_TRUE(s_pRec->Reset());
    }

    // A library export whose files the recorder has written; their names.
    std::vector<std::string> MakeExport(u32 dwHandle, int nSize, int nFiles = 1)
    {
        // Size and count must be set before the export is prepared. The checks here are EXPECT
        // because ASSERT cannot be used in a function that returns a value; callers therefore
        // assert the number of names they get.
        EXPECT_TRUE(s_pRec->SetState({{"ctrlport", {{"file_size", nSize}, {"file_count", nFiles}}}}));
        u32 dwNeed = 0;
        EXPECT_EQ(NET_OK, NET_CtrlLibExportPrepare(dwHandle, WholeExport(), &dwNeed));
        // The parentheses zero a plain struct, so a failed call leaves nNum at 0 and the result
        // empty.
        std::unique_ptr<TNetCtrlLibExportFileList> pList(new TNetCtrlLibExportFileList());
        EXPECT_EQ(NET_OK, NET_CtrlLibExportCreateFile(dwHandle, pList.get()));
        std::vector<std::string> v;
        for (s32 i = 0; i < pList->nNum; i++) {
            v.push_back(pList->aszFileName[i]);
        }
        return v;
    }

    // The recorder's own digest of a file; the section is "ctrlport" for library exports and
    // "carexport" for plate files. Without a digest the result is empty, which cannot equal the 64
    // digits of Sha256SumOf(), so the comparison fails rather than passing unnoticed.
    static std::string ServedDigest(const char *pszSection, const std::string &strName)
    {
        const nlohmann::json t = s_pRec->GetState()[pszSection]["files"][strName]["sha256"];
        return t.is_string() ? t.get<std::string>() : "";
    }
};

}  // namespace

TEST_F(ExportFileRecorder, FivePiecesJoinToTheServedFileThenOneDone)
{
    const u32 dwHandle = Login();
    const std::vector<std::string> vNames = MakeExport(dwHandle, 5000);
    ASSERT_EQ(1u, vNames.size());
    // The pause keeps the five writes apart. Without it TCP may deliver several in one receive,
    // and the count of five pieces below would not hold.
    ASSERT_TRUE(s_pRec->SetState({{"exportfile", {{"pieces", 5}, {"pause_ms", 150}}}}));
    ASSERT_TRUE(s_pRec->ClearLog());
    TDownSeen tSeen;
    testing::internal::CaptureStdout();
    EXPECT_EQ(NET_OK, NET_CtrlLibExportGetFile(dwHandle, vNames[0].c_str(), OnDown, DownUser(tSeen)));
    // The capture ends right after the call, so strLog holds the output of this download alone.
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(5u, tSeen.vPieces.size());
    EXPECT_EQ(std::vector<s32>(tSeen.vPieces.size(), NET_OK), tSeen.vPieceRet);
    EXPECT_EQ(5000u, tSeen.Joined().size());
    EXPECT_EQ(ServedDigest("ctrlport", vNames[0]), Sha256SumOf(tSeen.Joined()));
    EXPECT_EQ(1, tSeen.nDone);
    EXPECT_EQ(0, tSeen.nFail);
    EXPECT_EQ(NET_OK, tSeen.nEndRet);
    EXPECT_FALSE(tSeen.bAfterEnd);
    EXPECT_FALSE(tSeen.bBadLen);
    EXPECT_EQ(dwHandle, tSeen.dwHandle);
    // The synchronous call reports the same kind as the queued one, although the constant's name
    // ends in Async.
    EXPECT_EQ(static_cast<u32>(INTERTYPE_CtrlLibExportGetFileAsync), tSeen.eType);
    // Builds a list of the same length filled with this thread's id, so a single call from another
    // thread breaks the equality.
    EXPECT_EQ(std::vector<std::thread::id>(tSeen.vThreads.size(), std::this_thread::get_id()), tSeen.vThreads)
        << "every call on the caller's thread";
    EXPECT_THAT(strLog, HasSubstr("[NET_CtrlLibExportGetFile] szUrl = /exportctrllib/" + vNames[0] + "\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_CtrlLibExportGetFile] pfCallBack != NULL, nRet=0\n"));
    EXPECT_THAT(strLog, HasSubstr("[NET_CtrlLibExportGetFile] end, nRet=0\n"));
    const nlohmann::json tReq = Only("/exportctrllib/" + vNames[0]);
    EXPECT_EQ("GET", tReq["method"]);
    EXPECT_EQ("session", tReq["auth"]["result"]) << "the envelope carries the session's block";
    // This GET has a body: the session's block travels in the XML envelope, not in the URL.
    EXPECT_THAT(Body(tReq), HasSubstr("<contentroot><authenticationinfo"));
}

TEST_F(ExportFileRecorder, PlateFileComesWholeWithItsOwnKind)
{
    const u32 dwHandle = Login();
    TNetCarPlateExportCfg tCfg;
    memset(&tCfg, 0, sizeof(tCfg));
    tCfg.nChnNum = 1;
    tCfg.anChnId[0] = 1;
    strcpy(tCfg.szStartTime, "2024-05-01T00:00:00");
    strcpy(tCfg.szEndTime, "2024-05-01T23:59:59");
    // The size has to be set before the task is created, since creating it is what yields the file
    // and its name.
    ASSERT_TRUE(s_pRec->SetState({{"carexport", {{"file_size", 70000}}}}));
    char achName[NET_PLATE_EXPORT_FILE_NAME_LEN] = "";
    ASSERT_EQ(NET_OK, NET_CreateCarPlateExportTask(dwHandle, tCfg, achName));
    TDownSeen tSeen;
    testing::internal::CaptureStdout();
    EXPECT_EQ(NET_OK, NET_GetCarPlateExportFile(dwHandle, achName, OnDown, DownUser(tSeen)));
    const std::string strLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(70000u, tSeen.Joined().size());
    EXPECT_EQ(ServedDigest("carexport", achName), Sha256SumOf(tSeen.Joined()));
    // find() returning 0 means that the file begins with the heading line; a match further in
    // would give another number.
    EXPECT_EQ(0u, tSeen.Joined().find("plate,channel,time\r\n"));
    EXPECT_EQ(1, tSeen.nDone);
    EXPECT_EQ(static_cast<u32>(INTERTYPE_CarPlateExportGetFileAsync), tSeen.eType);
    EXPECT_THAT(strLog, HasSubstr("[NET_GetCarPlateExportFile] szUrl = /ExportPlateNum/" + std::string(achName)));
    EXPECT_THAT(strLog, HasSubstr("[NET_GetCarPlateExportFile] end, nRet=0\n"));
}

// Larger than the 1 MB receive block: the block is reused, the file arrives whole.
TEST_F(ExportFileRecorder, ThreeMegabyteFileCompletes)
{
    const u32 dwHandle = Login();
    // 3 * 1048576 + 17 = 3145745 bytes. The odd 17 keep the size from being a multiple of the
    // block, so a short remainder must arrive too.
    const int nSize = 3 * 1024 * 1024 + 17;
    const std::vector<std::string> vNames = MakeExport(dwHandle, nSize);
    ASSERT_EQ(1u, vNames.size());
    TDownSeen tSeen;
    EXPECT_EQ(NET_OK, NET_CtrlLibExportGetFile(dwHandle, vNames[0].c_str(), OnDown, DownUser(tSeen)));
    // The number of pieces is not checked, as it depends on how the network splits the data; size
    // and digest do not.
    EXPECT_EQ(static_cast<size_t>(nSize), tSeen.Joined().size());
    EXPECT_EQ(ServedDigest("ctrlport", vNames[0]), Sha256SumOf(tSeen.Joined()));
    EXPECT_EQ(1, tSeen.nDone);
    EXPECT_EQ(0, tSeen.nFail);
}

// Every failure after the request was sent ends with one FAIL call carrying the code the call returns, and
// no piece of an error page is handed on.
TEST_F(ExportFileRecorder, FailuresEndWithOneFailCall)
{
    const u32 dwHandle = Login();
    const std::vector<std::string> vNames = MakeExport(dwHandle, 200000);
    ASSERT_EQ(1u, vNames.size());
    const std::string strPath = "/exportctrllib/" + vNames[0];
    // Each row runs twice, with and without a callback, and nWant must come back from both calls
    // and in the closing call. A row with a null pszKind relies on the name alone to fail.
    struct {
        const char *pszWhat;
        std::string strName;
        const char *pszKind;  // a misbehaviour of the recorder, or null
        nlohmann::json tParams;
        // A download hands a 302 back as its result, whereas the capability and language queries
        // follow one redirect. A 404 and a 500 both end as ERR_NET_PARSE_FAILED.
        s32 nWant;
        bool bPieces;  // DATA calls came before the end
    } const atCases[] = {
        {"unknown name: 404", "NoSuchFile.zip", nullptr, nullptr, ERR_NET_PARSE_FAILED, false},
        {"dropped mid-body", vNames[0], "close_early", {{"close_after", "mid"}}, ERR_NET_CONNECT_CLOSED, true},
        {"error status", vNames[0], "status", {{"status", 500}, {"body", "oops"}}, ERR_NET_PARSE_FAILED, false},
        {"redirect", vNames[0], "redirect", {{"location", "http://127.0.0.1:1/x"}}, 302, false},
    };
    for (const auto &c : atCases) {
        // The misbehaviours are set without a count so that they last for both calls of a row;
        // they must be removed before the next one.
        ASSERT_TRUE(s_pRec->ClearMisbehaviours());
        if (c.pszKind != nullptr) {
            ASSERT_NE(0, s_pRec->Misbehave(strPath, c.pszKind, c.tParams)) << c.pszWhat;
        }
        TDownSeen tSeen;
        EXPECT_EQ(c.nWant, NET_CtrlLibExportGetFile(dwHandle, c.strName.c_str(), OnDown,
                                                    DownUser(tSeen)))
            << c.pszWhat;
        EXPECT_EQ(c.bPieces, !tSeen.vPieces.empty()) << c.pszWhat;
        EXPECT_EQ(0, tSeen.nDone) << c.pszWhat;
        EXPECT_EQ(1, tSeen.nFail) << c.pszWhat;
        EXPECT_EQ(c.nWant, tSeen.nEndRet) << c.pszWhat;
        EXPECT_FALSE(tSeen.bAfterEnd) << c.pszWhat;
        if (c.bPieces) {
            // Some bytes came, but fewer than the 200000 of the file: the pieces before the drop
            // are handed on, and only the FAIL call tells that the file is incomplete.
            EXPECT_LT(tSeen.Joined().size(), 200000u) << c.pszWhat;
        }
        // Without a callback the result is the same and nothing is called.
        EXPECT_EQ(c.nWant, NET_CtrlLibExportGetFile(dwHandle, c.strName.c_str(), nullptr, 0)) << c.pszWhat;
    }
    ASSERT_TRUE(s_pRec->ClearMisbehaviours());
    EXPECT_EQ(NET_OK, NET_CtrlLibExportGetFile(dwHandle, vNames[0].c_str(), nullptr, 0)) << "received and dropped";
}

TEST_F(ExportFileRecorder, UnreachableRecorderGivesConnectFailureOnce)
{
    // The session was opened while the recorder ran, so the handle is accepted and the failure
    // comes from connecting.
    const u32 dwHandle = LoginToStoppedRecorder();
    ASSERT_NE(0u, dwHandle);
    TDownSeen tSeen;
    EXPECT_EQ(ERR_NET_CONNECT_FAILED,
              NET_GetCarPlateExportFile(dwHandle, "PlateNum_1.csv", OnDown, DownUser(tSeen)));
    EXPECT_TRUE(tSeen.vPieces.empty());
    // A failed connect already counts as a download that ends with a FAIL call, unlike the refused
    // names and handles in the next test.
    EXPECT_EQ(1, tSeen.nFail);
    EXPECT_EQ(0, tSeen.nDone);
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, tSeen.nEndRet);
    EXPECT_EQ(ERR_NET_CONNECT_FAILED, NET_GetCarPlateExportFile(dwHandle, "PlateNum_1.csv", nullptr, 0));
}

// A name that could leave the export folder or change the request line never leaves the SDK; neither does
// any call that fails before its request is sent, and the synchronous form then calls nothing.
TEST_F(ExportFileRecorder, UnsafeNamesAndEarlyFailuresSendNothing)
{
    const u32 dwHandle = Login();
    // "/exportctrllib/" has 15 characters, so this name has 240 and the path 255. One more letter
    // makes 256 and is refused.
    const std::string strLongest(255 - strlen("/exportctrllib/"), 'n');
    // Empty and dot names, both kinds of slash, the URL marks ? and #, blanks and control
    // characters, and percent forms. "a%20b" shows that an escape is refused even when it hides no
    // path separator.
    const std::string apszBad[] = {"",    ".",     "..",     "a/b",  "../etc", "a\\b", "a?b", "a#b",
                                   "a b", "a\tb",  "a\rb",   "a\x7f", "%2e%2e%2fx", "a%20b", strLongest + "n"};
    for (const std::string &strName : apszBad) {
        // Both functions have the same signature, so one loop holds the two synchronous downloads
        // to the same rules.
        for (auto pfGet : {NET_CtrlLibExportGetFile, NET_GetCarPlateExportFile}) {
            TDownSeen tSeen;
            EXPECT_EQ(ERR_NET_INVALID_PARAM,
                      pfGet(dwHandle, strName.c_str(), OnDown, DownUser(tSeen)))
                << "[" << strName << "]";
            // None of the three counts can be negative, so a sum of 0 means that each is 0.
            EXPECT_EQ(0, tSeen.nDone + tSeen.nFail + static_cast<int>(tSeen.vPieces.size())) << "[" << strName << "]";
        }
    }
    TDownSeen tSeen;
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibExportGetFile(dwHandle, nullptr, OnDown, DownUser(tSeen)));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE,
              NET_CtrlLibExportGetFile(dwHandle + 100, "CtrlLib_1_1.zip", OnDown, DownUser(tSeen)));
    EXPECT_EQ(0, tSeen.nDone + tSeen.nFail);
    EXPECT_TRUE(s_pRec->Requests().empty());
    // The longest path that fits goes out (and finds no file).
    EXPECT_EQ(ERR_NET_PARSE_FAILED, NET_CtrlLibExportGetFile(dwHandle, strLongest.c_str(), nullptr, 0));
    // Proves that the 240-character name really went out, so the refusal of the longer one is due
    // to its length.
    EXPECT_EQ("GET", Only("/exportctrllib/" + strLongest)["method"]);
}

TEST_F(ExportFileRecorder, QueuedDownloadsRunOnAWorkerAndAlwaysEnd)
{
    const u32 dwHandle = Login();
    const std::vector<std::string> vNames = MakeExport(dwHandle, 300000, 2);
    ASSERT_EQ(2u, vNames.size());
    // The caller's text may go at once: the queue keeps its own copy.
    std::unique_ptr<char[]> pName(new char[64]);
    strcpy(pName.get(), vNames[1].c_str());
    TDownSeen tGood;
    testing::internal::CaptureStdout();
    EXPECT_EQ(NET_OK, NET_CtrlLibExportGetFileAsync(dwHandle, pName.get(), OnDown, DownUser(tGood)));
    // The match stops at "0x" because the callback's address differs from run to run.
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("[NET_CtrlLibExportGetFileAsync] end, pszFileName=" + vNames[1] + ", pfCallBack=0x"));
    // Overwriting before freeing makes a kept pointer show: the worker would ask for a name of x's
    // instead of the file.
    memset(pName.get(), 'x', 63);
    pName.reset();
    // Failures before the request is sent still end with one FAIL call carrying their code.
    TDownSeen tBadHandle;
    TDownSeen tBadName;
    // The queued form returns NET_OK even for a bad handle, because handle and name are checked on
    // the worker. The caller learns the error only from the FAIL call.
    EXPECT_EQ(NET_OK, NET_GetCarPlateExportFileAsync(dwHandle + 100, "PlateNum_1.csv", OnDown,
                                                     DownUser(tBadHandle)));
    EXPECT_EQ(NET_OK, NET_CtrlLibExportGetFileAsync(dwHandle, "../secret", OnDown, DownUser(tBadName)));
    // All three ends are awaited before any field is read, since the worker writes to these
    // objects until its closing call.
    ASSERT_TRUE(tGood.WaitEnd());
    ASSERT_TRUE(tBadHandle.WaitEnd());
    ASSERT_TRUE(tBadName.WaitEnd());

    EXPECT_EQ(1, tGood.nDone);
    EXPECT_EQ(NET_OK, tGood.nEndRet);
    EXPECT_EQ(ServedDigest("ctrlport", vNames[1]), Sha256SumOf(tGood.Joined()));
    EXPECT_EQ(300000u, tGood.Joined().size());
    // Guards the vThreads[0] below, which would be out of range if no call had come.
    ASSERT_FALSE(tGood.vThreads.empty());
    EXPECT_NE(std::this_thread::get_id(), tGood.vThreads[0]) << "on a worker thread";
    // The calls of one download all come from the same worker, so a callback sees its pieces one
    // after another.
    EXPECT_EQ(std::vector<std::thread::id>(tGood.vThreads.size(), tGood.vThreads[0]), tGood.vThreads);
    EXPECT_EQ(static_cast<u32>(INTERTYPE_CtrlLibExportGetFileAsync), tGood.eType);

    EXPECT_EQ(1, tBadHandle.nFail);
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, tBadHandle.nEndRet);
    EXPECT_EQ(static_cast<u32>(INTERTYPE_CarPlateExportGetFileAsync), tBadHandle.eType);
    EXPECT_TRUE(tBadHandle.vPieces.empty());
    EXPECT_EQ(1, tBadName.nFail);
    EXPECT_EQ(ERR_NET_INVALID_PARAM, tBadName.nEndRet);
    for (TDownSeen *pt : {&tGood, &tBadHandle, &tBadName}) {
        EXPECT_FALSE(pt->bAfterEnd);
        EXPECT_FALSE(pt->bBadLen);
    }
    // A null name or callback is refused at once.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_CtrlLibExportGetFileAsync(dwHandle, nullptr, OnDown, 0));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetCarPlateExportFileAsync(dwHandle, "PlateNum_1.csv", nullptr, 0));
}

// The whole export as a client runs it: prepare, let the recorder write its files, poll to "done", fetch
// every file (one directly, one queued), end the export.
TEST_F(ExportFileRecorder, ExportFromPrepareToDownloadedFiles)
{
    const u32 dwHandle = Login();
    ASSERT_TRUE(s_pRec->SetState({{"ctrlport", {{"file_size", 150000}, {"file_count", 2}}}}));
    std::unique_ptr<TNetCtrlLibExportPrepareInfo> pInfo(new TNetCtrlLibExportPrepareInfo());
    ASSERT_EQ(NET_OK, NET_CtrlLibExportPrepareEx(dwHandle, WholeExport(), pInfo.get()));
    // The prepare call already reports the two files; the names used for downloading come from the
    // create call below.
    ASSERT_EQ(2, pInfo->tFileList.nNum);
    std::unique_ptr<TNetCtrlLibExportFileList> pList(new TNetCtrlLibExportFileList());
    ASSERT_EQ(NET_OK, NET_CtrlLibExportCreateFile(dwHandle, pList.get()));
    ASSERT_EQ(2, pList->nNum);
    ENetCtrlLibExportState eState = EXPORTSTATE_IDLE;
    // At most ten queries without a pause between them; the assertion after the loop catches an
    // export that is still not done.
    for (int i = 0; i < 10 && eState != EXPORTSTATE_DONE; i++) {
        ASSERT_EQ(NET_OK, NET_GetCtrlLibExportState(dwHandle, &eState));
    }
    ASSERT_EQ(EXPORTSTATE_DONE, eState);
    TDownSeen tFirst;
    TDownSeen tSecond;
    EXPECT_EQ(NET_OK, NET_CtrlLibExportGetFile(dwHandle, pList->aszFileName[0], OnDown, DownUser(tFirst)));
    EXPECT_EQ(NET_OK, NET_CtrlLibExportGetFileAsync(dwHandle, pList->aszFileName[1], OnDown,
                                                    DownUser(tSecond)));
    // tFirst needs no wait, because the synchronous call returns only after its closing call.
    ASSERT_TRUE(tSecond.WaitEnd());
    EXPECT_EQ(1, tFirst.nDone);
    EXPECT_EQ(1, tSecond.nDone);
    EXPECT_EQ(ServedDigest("ctrlport", pList->aszFileName[0]), Sha256SumOf(tFirst.Joined()));
    EXPECT_EQ(ServedDigest("ctrlport", pList->aszFileName[1]), Sha256SumOf(tSecond.Joined()));
    // Differing contents make sure that two downloads of the same file could not pass both digest
    // checks.
    EXPECT_NE(tFirst.Joined(), tSecond.Joined());
    ASSERT_EQ(NET_OK, NET_DestroyCtrlLibExportTask(dwHandle));
    // Destroying the task removes it from the recorder, whose code 201 comes back through the
    // state query.
    EXPECT_EQ(201, NET_GetCtrlLibExportState(dwHandle, &eState)) << "the export is gone";
}
