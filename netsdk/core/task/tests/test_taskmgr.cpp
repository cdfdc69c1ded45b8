// The task manager with jobs of its own: wake-up of sleeping workers, records
// per job, the built-in kinds' failure reports, copied file names, and what
// becomes of queued jobs at the stop.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/task/taskmgr.h"
#include "netsdkerrno.h"

namespace {
using namespace std::chrono;

// Runs the task manager on fake jobs and checks what reaches the callbacks. A test queues jobs
// with QueueTask; a worker then calls FakeQuery or FakeExport through kFakeJobs, and OnResult
// appends a TResult to g_vResult and wakes WaitResults. The globals are shared between the test
// thread and the workers, with g_tLock guarding the lists and the meeting counters. SetUp clears
// them and installs the fakes, TearDown stops the manager before the fakes are taken away, and
// each test chooses whether to queue before or after Init.
struct TResult {
    u32 dwHandle;
    s32 nRet;
    uintptr_t dwUser;
    // First four bytes of a query's record, which is the channel id; stays 0 for download kinds.
    u32 dwFirstField;
    u32 dwDataLen;
    u32 eType;
    // The eState of a download's closing call; stays 0 for query kinds.
    u32 dwEndKind;
};

std::mutex g_tLock;
// Serves both WaitResults and the queries that meet inside FakeQuery, so signals use notify_all:
// notify_one could wake the wrong kind of waiter.
std::condition_variable g_tCond;
std::vector<TResult> g_vResult;
std::vector<std::string> g_vFileName;
std::atomic<int> g_nQueries{0};
std::atomic<int> g_nQueryDelayMs{0};
// Queries that wait inside until a second one is inside too: their overlap shows
// that two workers run at once, whatever the machine's speed.
bool g_bMeetInside = false;
int g_nInside = 0;
int g_nMostInside = 0;

void OnResult(u32 dwHandle, s32 nRet, uintptr_t dwUser, void *pData, u32 dwDataLen, u32 eType)
{
    TResult t{dwHandle, nRet, dwUser, 0, dwDataLen, eType, 0};
    // The type decides what pData points to: a channel record for the two query kinds, a
    // TNetDownloadData for the rest. What is needed is copied out here, so the test never touches
    // pData after the callback returns.
    if (eType == INTERTYPE_GetChnVideoEncAsync || eType == INTERTYPE_GetChnAudioEncAsync) {
        memcpy(&t.dwFirstField, pData, sizeof(u32));
    } else {
        t.dwEndKind = static_cast<const TNetDownloadData *>(pData)->eState;
    }
    std::lock_guard<std::mutex> tGuard(g_tLock);
    g_vResult.push_back(t);
    g_tCond.notify_all();
}

// A query that answers with the channel id it found in the record.
s32 FakeQuery(u32 dwHandle, void *pRecord)
{
    (void)dwHandle;
    // Counted before any waiting and apart from the callback, so a query queued without a callback
    // still shows up.
    g_nQueries++;
    std::this_thread::sleep_for(milliseconds(g_nQueryDelayMs.load()));
    if (g_bMeetInside) {
        std::unique_lock<std::mutex> tLock(g_tLock);
        g_nMostInside = std::max(g_nMostInside, ++g_nInside);
        g_tCond.notify_all();
        // The wait tests the high-water mark, not g_nInside. When the second query enters, both
        // counters reach 2, but it may leave and drop g_nInside to 1 before the first wakes;
        // g_nMostInside is still 2 then. The wait also releases g_tLock, without which the second
        // query could not get in.
        g_tCond.wait_for(tLock, seconds(20), [] { return g_nMostInside >= 2; });
        g_nInside--;
    }
    u32 dwChn;
    memcpy(&dwChn, pRecord, sizeof(dwChn));
    // Channel 0 is the failing input; tests that want a failed query queue that channel.
    return dwChn < 1 ? ERR_NET_INVALID_PARAM : NET_OK;
}

s32 FakeExport(u32 dwHandle, const char *pszFileName, PFAsyncResultNty pfCallBack, uintptr_t dwUser)
{
    {
        // The inner block drops g_tLock before the callback runs: OnResult locks the same
        // non-recursive mutex and would deadlock otherwise.
        std::lock_guard<std::mutex> tGuard(g_tLock);
        g_vFileName.push_back(pszFileName != nullptr ? pszFileName : "(null)");
    }
    TNetDownloadData tEnd = {DOWNLOADSTATE_DONE, nullptr, 0};
    if (pfCallBack != nullptr) {
        // Both export slots of kFakeJobs use this function, so the type reported here is the same
        // whichever slot was called.
        pfCallBack(dwHandle, NET_OK, dwUser, &tEnd, sizeof(tEnd), INTERTYPE_CtrlLibExportGetFileAsync);
    }
    return NET_OK;
}

const TTaskJobs kFakeJobs = {FakeQuery, FakeQuery, FakeExport, FakeExport};

// Returns false on timeout. True means at least nCount results, so a test that needs an exact
// number also checks the size. The lock is released on return.
bool WaitResults(size_t nCount, int nMs = 3000)
{
    std::unique_lock<std::mutex> tLock(g_tLock);
    return g_tCond.wait_for(tLock, milliseconds(nMs), [&] { return g_vResult.size() >= nCount; });
}

class TaskMgr : public testing::Test {
protected:
    void SetUp() override
    {
        g_vResult.clear();
        g_vFileName.clear();
        g_nQueries = 0;
        g_nQueryDelayMs = 0;
        g_bMeetInside = false;
        g_nInside = 0;
        g_nMostInside = 0;
        CTaskMgr::SetJobsForTest(&kFakeJobs);
    }
    void TearDown() override
    {
        // The order matters: with the workers stopped first, no job can still be calling the
        // fakes. Downloads left over then get their closing calls, which the next SetUp clears
        // from g_vResult, and only then do the built-in jobs come back.
        CTaskMgr::GetInstance()->QuitTaskMgr();
        CTaskMgr::FailSetAsideDownloads();
        CTaskMgr::SetJobsForTest(nullptr);
    }
};
}  // namespace

// The workers' idle sleep is at most a second; the bound leaves room for a busy machine.
TEST_F(TaskMgr, AJobQueuedWhileTheWorkersSleepStartsWithinASecondRealTime)
{
    ASSERT_TRUE(CTaskMgr::GetInstance()->Init());
    std::this_thread::sleep_for(milliseconds(1200));  // both workers idle
    const auto tStart = steady_clock::now();
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(3, 7, nullptr, INTERTYPE_GetChnVideoEncAsync, OnResult, 99));
    // The wait allows 2000 ms and the check below 1800, so a slightly late start fails with its
    // measured time and not just as a timeout.
    ASSERT_TRUE(WaitResults(1, 2000));
    EXPECT_LT(steady_clock::now() - tStart, milliseconds(1800));
    const TResult t = g_vResult[0];
    EXPECT_EQ(3u, t.dwHandle);
    EXPECT_EQ(NET_OK, t.nRet);
    EXPECT_EQ(99u, t.dwUser);
    EXPECT_EQ(7u, t.dwFirstField);
    EXPECT_EQ(static_cast<u32>(TASKMGR_VIDEOENC_SIZE), t.dwDataLen);
}

TEST_F(TaskMgr, TwoJobsRunSideBySideEachWithItsOwnRecord)
{
    // A plain bool that the workers read without a lock, so it is set before Init starts them.
    g_bMeetInside = true;
    ASSERT_TRUE(CTaskMgr::GetInstance()->Init());
    // Each job passes its channel as the user value too (5 and 5, 9 and 9), so a record mixed up
    // between workers shows as a mismatch below.
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(1, 5, nullptr, INTERTYPE_GetChnVideoEncAsync, OnResult, 5));
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(1, 9, nullptr, INTERTYPE_GetChnAudioEncAsync, OnResult, 9));
    // Longer than the 20 seconds a query may wait inside for its partner.
    ASSERT_TRUE(WaitResults(2, 30000));
    {
        std::lock_guard<std::mutex> tGuard(g_tLock);
        EXPECT_EQ(2, g_nMostInside) << "the two jobs never ran at the same time";
    }
    std::set<uintptr_t> setUser;
    for (const TResult &t : g_vResult) {
        EXPECT_EQ(t.dwUser, t.dwFirstField);
        EXPECT_EQ(t.eType == INTERTYPE_GetChnVideoEncAsync ? 32390u : 1246u, t.dwDataLen);
        setUser.insert(t.dwUser);
    }
    // Two results alone would not prove that both jobs reported; one job reporting twice would
    // leave a single element here.
    EXPECT_EQ((std::set<uintptr_t>{5, 9}), setUser);
}

TEST_F(TaskMgr, ChannelZeroAndMissingCallbacksAndUnknownKinds)
{
    ASSERT_TRUE(CTaskMgr::GetInstance()->Init());
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(1, 4, nullptr, INTERTYPE_GetChnVideoEncAsync, nullptr, 0));
    // An unknown kind is accepted into the queue; it is dropped later without a query or a
    // callback.
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(1, 0, nullptr, 77, OnResult, 0));
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(1, 0, nullptr, INTERTYPE_GetChnVideoEncAsync, OnResult, 1));
    ASSERT_TRUE(WaitResults(1));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, g_vResult[0].nRet);
    // the job without a callback ran its query; the unknown kind ran nothing
    for (int i = 0; i < 100 && g_nQueries.load() < 2; i++) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    // Once the workers are stopped the counters are final, and a late callback can no longer
    // change the size checked below.
    CTaskMgr::GetInstance()->QuitTaskMgr();
    // Channel 4 without a callback and channel 0 make two; kind 77 adds none.
    EXPECT_EQ(2, g_nQueries.load());
    EXPECT_EQ(0u, CTaskMgr::TaskCount());
    EXPECT_EQ(1u, g_vResult.size());
}

TEST_F(TaskMgr, TheFileNameIsCopiedWhenTheJobIsQueued)
{
    char achName[32] = "lib-export-1.db";
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(2, 0, achName, INTERTYPE_CtrlLibExportGetFileAsync, OnResult, 3));
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(2, 0, achName, INTERTYPE_CarPlateExportGetFileAsync, nullptr, 4));
    // Overwritten while both jobs are queued and no worker has been started, so a job that kept
    // only the pointer would export "overwritten".
    strcpy(achName, "overwritten");
    ASSERT_TRUE(CTaskMgr::GetInstance()->Init());
    ASSERT_TRUE(WaitResults(1));
    // The second job has no callback and never appears in g_vResult, so the queue count is polled
    // instead, for up to 100 times 20 ms.
    for (int i = 0; i < 100 && CTaskMgr::TaskCount() > 0; i++) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    CTaskMgr::GetInstance()->QuitTaskMgr();
    EXPECT_EQ((std::vector<std::string>{"lib-export-1.db", "lib-export-1.db"}), g_vFileName);
    EXPECT_EQ(static_cast<u32>(DOWNLOADSTATE_DONE), g_vResult[0].dwEndKind);
}

// A queued download owes its caller a closing call even when it never runs; queued queries do not.
TEST_F(TaskMgr, StopFreesQueuedQueriesAndLeavesDownloadsTheirFailingClose)
{
    // Odd numbers are queries and even ones downloads, so 2 and 4 are the downloads with a
    // callback. Init is not called, so all of them are still queued at the stop.
    for (u32 i = 1; i <= 5; i++) {
        ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(1, i, "name", i % 2 ? INTERTYPE_GetChnVideoEncAsync
                                                                   : INTERTYPE_CtrlLibExportGetFileAsync,
                                              OnResult, i));
    }
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(1, 6, "name", INTERTYPE_CarPlateExportGetFileAsync, nullptr, 6));
    EXPECT_EQ(6u, CTaskMgr::TaskCount());
    CTaskMgr::GetInstance()->QuitTaskMgr();
    EXPECT_EQ(0u, CTaskMgr::TaskCount());
    std::this_thread::sleep_for(milliseconds(50));
    // The stop itself calls nobody back; the closing calls wait for FailSetAsideDownloads.
    EXPECT_TRUE(g_vResult.empty());
    CTaskMgr::FailSetAsideDownloads();
    // Three downloads were queued, but number 6 has no callback to close.
    ASSERT_EQ(2u, g_vResult.size());
    for (size_t i = 0; i < g_vResult.size(); i++) {
        // Index 0 must be user 2 and index 1 user 4: the closing calls keep the order of queueing.
        EXPECT_EQ(2 * (i + 1), g_vResult[i].dwUser);
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, g_vResult[i].nRet);
        EXPECT_EQ(static_cast<u32>(DOWNLOADSTATE_FAIL), g_vResult[i].dwEndKind);
        EXPECT_EQ(static_cast<u32>(INTERTYPE_CtrlLibExportGetFileAsync), g_vResult[i].eType);
    }
    CTaskMgr::FailSetAsideDownloads();  // each closing call comes once
    EXPECT_EQ(2u, g_vResult.size());
    EXPECT_EQ(0, g_nQueries.load());
    EXPECT_TRUE(g_vFileName.empty());
    EXPECT_FALSE(CTaskMgr::AddTask(nullptr));
}

TEST_F(TaskMgr, BuiltInKindsReportThatTheirCallIsNotBuilt)
{
    // Undoes the fakes that SetUp installed, before any worker runs.
    CTaskMgr::SetJobsForTest(nullptr);
    ASSERT_TRUE(CTaskMgr::GetInstance()->Init());
    const u32 aeType[] = {INTERTYPE_GetChnVideoEncAsync, INTERTYPE_GetChnAudioEncAsync,
                          INTERTYPE_CtrlLibExportGetFileAsync, INTERTYPE_CarPlateExportGetFileAsync};
    for (u32 eType : aeType) {
        // The type doubles as the user value. The test relies on both query types being at most 2
        // and both download types above it.
        ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(6, 2, eType > 2 ? "f.db" : nullptr, eType, OnResult, eType));
    }
    ASSERT_TRUE(WaitResults(4));
    for (const TResult &t : g_vResult) {
        EXPECT_EQ(ERR_NET_CALL_NOT_BUILT, t.nRet) << t.eType;
        EXPECT_EQ(t.dwUser, t.eType);
        EXPECT_EQ(6u, t.dwHandle);
        if (t.eType > 2) {
            EXPECT_EQ(static_cast<u32>(DOWNLOADSTATE_FAIL), t.dwEndKind);
        } else {
            // The record carries the channel even though the call failed.
            EXPECT_EQ(2u, t.dwFirstField);
        }
    }
}

TEST_F(TaskMgr, ACallbackMayQueueTheNextJob)
{
    // Captures nothing, so it converts to the plain function pointer QueueTask takes. It runs
    // inside the manager's callback, so the manager must be able to accept a job at that point.
    // The chained job reports straight to OnResult, which ends the chain after one step.
    static auto s_pfChain = [](u32 dwHandle, s32, uintptr_t dwUser, void *pData, u32 dwDataLen, u32 eType) {
        if (dwUser == 1) {
            CTaskMgr::QueueTask(dwHandle, 8, nullptr, INTERTYPE_GetChnVideoEncAsync, OnResult, 2);
        }
        OnResult(dwHandle, 0, dwUser, pData, dwDataLen, eType);
    };
    ASSERT_TRUE(CTaskMgr::GetInstance()->Init());
    ASSERT_TRUE(CTaskMgr::GetInstance()->Init());  // a second start changes nothing
    ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(1, 4, nullptr, INTERTYPE_GetChnVideoEncAsync, s_pfChain, 1));
    ASSERT_TRUE(WaitResults(2));
    // the chained job may finish before its parent's callback records its own result
    std::lock_guard<std::mutex> tGuard(g_tLock);
    ASSERT_EQ(2u, g_vResult.size());
    for (const TResult &t : g_vResult) {
        EXPECT_EQ(t.dwUser == 2 ? 8u : 4u, t.dwFirstField) << t.dwUser;
    }
}
