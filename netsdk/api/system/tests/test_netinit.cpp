// Start-up and clean-up of the SDK, its setters and conversions, and its debug
// commands through a console connection.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/memmgr.h"
#include "core/session/netsdkdata.h"
#include "core/settings/netsdkglobal.h"
#include "core/task/taskmgr.h"
#include "netsdk.h"
#include "netsdkcarexport.h"
#include "netsdkctrlport.h"
#include "threadcount.h"
#include "telclient.h"
#include "ulx/debuglog.h"
#include "ulx/ulxcore.h"

namespace {
// Drives the SDK's start and stop, its setters, its text conversions and its console commands
// through the exported calls, then looks into the shared managers to see what those calls left
// behind. All tests run on one fixture, whose TearDown takes back the test hooks and cleans up,
// because the managers and settings belong to the process and would otherwise carry over into the
// next test. Tests that need a session call NET_Init first and then enter one directly into the
// session data, so no recorder has to answer.
void *NoMemory(size_t)
{
    return nullptr;
}

// Uses EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a
// value. A failed creation is therefore recorded, and the caller goes on with the handle as it
// stands, which starts at 0.
u32 NewSession()
{
    TConnectParm tParm{};
    u32 dwHandle = 0;
    EXPECT_TRUE(CNetSdkData::GetInstance()->CreateHandle(0x0100007F, 80, "admin", nullptr, "<authenticationinfo/>",
                                                         "id", tParm, &dwHandle, DEVTYPE_NVR, 0));
    return dwHandle;
}

// Only its address matters here: it is registered as the state callback of a session, and its body
// does nothing.
int OnState(u32, TNetNvrState)
{
    return 0;
}

// Serves as a known address that the test compares with what NetSdkGetMsgNty returns.
void OnMsg(TNetWsMsg)
{
}

class NetInit : public testing::Test {
protected:
    void SetUp() override { g_dwUlxQuitPauseMs = 0; }
    // Runs after a failed assertion as well. Null puts the normal allocator and jobs back before
    // NET_Cleanup, which may be a second clean-up for a test that already made one; the SDK
    // accepts that with NET_OK.
    void TearDown() override
    {
        CMemMgr::SetAllocatorForTest(nullptr);
        CTaskMgr::SetJobsForTest(nullptr);
        NET_Cleanup();
    }
};
}  // namespace

TEST_F(NetInit, ASecondStartStartsNothingAndCleanupTakesAllDown)
{
    // Taken before the start as the baseline, since the test process has threads of its own.
    const int nBefore = CountThreads();
    ASSERT_EQ(NET_OK, NET_Init());
    EXPECT_TRUE(IsUlxInitd());
    EXPECT_TRUE(CTaskMgr::GetInstance()->IsRunning());
    EXPECT_NE(nullptr, CNetSdkData::GetInstance()->m_hStateThread);
    // The same request is repeated after the clean-up and must then give null, so the pair shows
    // that blocks are served only while the SDK is up.
    EXPECT_NE(nullptr, CMemMgr::GetInstance()->Alloc(MEMTYPE_1K));
    const int nUp = CountThreads();
    EXPECT_GE(nUp, nBefore + 3);  // the state thread and two workers beside the platform's tasks
    ASSERT_EQ(NET_OK, NET_Init());
    // An exact match, unlike the lower bound above: the second NET_Init answers NET_OK but must
    // not add a thread.
    EXPECT_EQ(nUp, CountThreads());
    // nothing of the SDK goes to the screen until asked
    EXPECT_EQ(0u, DebugLogModule(DEBUGLOG_MOD_NETSDK)->dwForward);

    EXPECT_EQ(NET_OK, NET_Cleanup());
    EXPECT_FALSE(IsUlxInitd());
    EXPECT_FALSE(CTaskMgr::GetInstance()->IsRunning());
    EXPECT_EQ(nullptr, CNetSdkData::GetInstance()->m_hStateThread);
    EXPECT_EQ(nullptr, CMemMgr::GetInstance()->Alloc(MEMTYPE_1K));
    EXPECT_EQ(NET_OK, NET_Cleanup());  // cleaning up twice is harmless
}

TEST_F(NetInit, CleanupAfterAFailedStartAndAStartAfterThat)
{
    // The module is registered ahead of NET_Init so that its screen output can be switched on
    // before the start that is going to fail.
    DebugLogRegist(DEBUGLOG_MOD_NETSDK, "netsdk", "corvalinklog");
    TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    ptMod->dwStdout = 1;
    ptMod->nStdoutLevel = 2;
    // Has to be in place before NET_Init, which is where the memory manager asks for its memory;
    // each request then gets null.
    CMemMgr::SetAllocatorForTest(NoMemory);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ERR_NET_INIT_FAILED, NET_Init());
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, strOut.find("[NET_Init] memmgr init failed.\n")) << strOut;
    EXPECT_FALSE(CTaskMgr::GetInstance()->IsRunning());
    // A start that broke off halfway can still be cleaned up, and the platform layer must be down
    // afterwards.
    EXPECT_EQ(NET_OK, NET_Cleanup());
    EXPECT_FALSE(IsUlxInitd());

    // With the normal allocator back, a start in the same process must succeed, which shows that
    // the failed one left nothing in the way.
    CMemMgr::SetAllocatorForTest(nullptr);
    EXPECT_EQ(NET_OK, NET_Init());
    EXPECT_TRUE(CTaskMgr::GetInstance()->IsRunning());
    // The log module is shared by the process, so the screen output is switched off again for the
    // tests that follow.
    ptMod->dwStdout = 0;
}

// A queued download owes its caller one closing call; one still waiting when the SDK goes down gets it as a
// failure, once everything has stopped and on the thread that cleaned up. Queued encoder queries are
// freed without a call.
TEST_F(NetInit, CleanupClosesQueuedDownloadsWithAFailureOnceAllIsDown)
{
    // What one closing call saw. The state is copied out of the callback's data during the call,
    // so nothing here points into memory of the SDK.
    struct TClose {
        u32 dwHandle;
        s32 nRet;
        uintptr_t dwUser;
        u32 eState;
        u32 eType;
        std::thread::id tThread;
        bool bAllDown;
        s32 nSyncRet;
    };
    // Static because the callbacks and the job are passed as plain function pointers, and a lambda
    // converts to one only when it captures nothing. The lock is needed since callbacks and the
    // test body run on different threads.
    static std::mutex s_tLock;
    static std::vector<TClose> s_vClose;
    static std::atomic<bool> s_bRelease{false};
    static std::atomic<int> s_nQueryCallbacks{0};
    static std::atomic<int> s_nBusy{0};
    s_vClose.clear();
    // Only the first job is filled in. It counts itself as busy and then holds its worker until
    // s_bRelease is set, which lets the test decide how long the workers stay occupied.
    static const TTaskJobs s_tJobs = {
        [](u32, void *) -> s32 {
            s_nBusy++;
            while (!s_bRelease) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return NET_OK;
        },
        nullptr, nullptr, nullptr};
    auto pfQuery = [](u32, s32, uintptr_t, void *, u32, u32) { s_nQueryCallbacks++; };
    auto pfDownload = [](u32 dwHandle, s32 nRet, uintptr_t dwUser, void *pData, u32, u32 eType) {
        // Recorded first, at the moment of the call: workers stopped, state thread gone and
        // platform layer down must all hold already.
        const bool bAllDown = !CTaskMgr::GetInstance()->IsRunning() &&
                              CNetSdkData::GetInstance()->m_hStateThread == nullptr && !IsUlxInitd();
        // The callback may call the SDK: it finds the session gone.
        const s32 nSyncRet = NET_CtrlLibExportGetFile(dwHandle, "again.db", nullptr, 0);
        // The lock is taken only after the SDK call above has returned, so it is not held while
        // SDK code runs.
        std::lock_guard<std::mutex> tGuard(s_tLock);
        s_vClose.push_back({dwHandle, nRet, dwUser, static_cast<TNetDownloadData *>(pData)->eState, eType,
                            std::this_thread::get_id(), bAllDown, nSyncRet});
    };
    // Set before NET_Init so that the workers it starts find the blocking job from the beginning.
    CTaskMgr::SetJobsForTest(&s_tJobs);
    ASSERT_EQ(NET_OK, NET_Init());
    const u32 dwHandle = NewSession();
    // Three queries for two workers: two are taken and block, and the third stays in the queue.
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(NET_OK, CTaskMgr::QueueTask(dwHandle, 1, nullptr, INTERTYPE_GetChnVideoEncAsync, pfQuery, 0));
    }
    // Waits at most 200 times 5 ms, about one second, for both workers to enter the job.
    for (int i = 0; i < 200 && s_nBusy < 2; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // This must hold before the downloads are queued, as a free worker would take one of them and
    // it would no longer be waiting at clean-up.
    ASSERT_EQ(2, s_nBusy.load());  // both workers hold a query, one query waits
    // The user values 31 and 32 tell the two downloads apart in the shared callback.
    ASSERT_EQ(NET_OK, NET_CtrlLibExportGetFileAsync(dwHandle, "lib.db", pfDownload, 31));
    ASSERT_EQ(NET_OK, NET_GetCarPlateExportFileAsync(dwHandle, "plates.csv", pfDownload, 32));
    // One waiting query and two downloads. The two queries the workers hold are no longer counted.
    ASSERT_EQ(3u, CTaskMgr::TaskCount());

    std::thread::id tCleanupThread;
    // The clean-up needs its own thread: it waits for the workers, they wait for s_bRelease, and
    // only the test body sets that. Called directly, it would never return.
    std::thread tCleanup([&] {
        tCleanupThread = std::this_thread::get_id();
        NET_Cleanup();
    });
    // Release the busy queries only once the clean-up has stopped the workers from taking more
    // (a fixed pause was too short for a loaded sanitizer run).
    for (int i = 0; i < 2000 && CTaskMgr::GetInstance()->IsRunning(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(CTaskMgr::GetInstance()->IsRunning());
    {
        std::lock_guard<std::mutex> tGuard(s_tLock);
        EXPECT_TRUE(s_vClose.empty());  // not while a worker still runs
    }
    // The order matters: the check for no closing calls comes before the release, while both
    // workers are still held in their jobs. The join then makes tCleanupThread and the results
    // complete before they are read.
    s_bRelease = true;
    tCleanup.join();

    // The two queries that were running finish with their callback; the third, still queued, is
    // dropped without one, so the count is 2 and not 3.
    EXPECT_EQ(2, s_nQueryCallbacks.load());
    EXPECT_EQ(0u, CTaskMgr::TaskCount());
    // An ASSERT, because the last check indexes both entries.
    ASSERT_EQ(2u, s_vClose.size());
    for (const TClose &t : s_vClose) {
        SCOPED_TRACE(t.dwUser);
        EXPECT_EQ(dwHandle, t.dwHandle);
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, t.nRet);
        EXPECT_EQ(static_cast<u32>(DOWNLOADSTATE_FAIL), t.eState);
        // The reported type must fit the download: 31 was the library export, and the other one,
        // 32, the car plate export.
        EXPECT_EQ(static_cast<u32>(t.dwUser == 31 ? INTERTYPE_CtrlLibExportGetFileAsync
                                                              : INTERTYPE_CarPlateExportGetFileAsync),
                  t.eType);
        EXPECT_EQ(tCleanupThread, t.tThread);
        EXPECT_TRUE(t.bAllDown);
        EXPECT_EQ(ERR_NET_INVALID_HANDLE, t.nSyncRet);
    }
    // With two entries in all, different user values mean that each download was closed exactly
    // once. The order of the two calls is left open.
    EXPECT_NE(s_vClose[0].dwUser, s_vClose[1].dwUser);
}

TEST_F(NetInit, SettersOfSessionsAndOfTheProcess)
{
    ASSERT_EQ(NET_OK, NET_Init());
    const u32 dwHandle = NewSession();
    // Only one session exists, so a handle 10 above it belongs to none.
    const u32 dwUnknown = dwHandle + 10;
    // The accepted range is 1 to 30 with both ends included; 0 and 31 are the nearest values
    // outside it.
    struct {
        u32 dwInterval;
        int nRet;
    } atInterval[] = {{0, ERR_NET_INVALID_PARAM}, {31, ERR_NET_INVALID_PARAM}, {1, NET_OK}, {30, NET_OK}};
    for (const auto &t : atInterval) {
        EXPECT_EQ(t.nRet, NET_SetHeartbeatInterval(dwHandle, t.dwInterval)) << t.dwInterval;
    }
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetHeartbeatInterval(dwUnknown, 5));

    u32 dwStamp = 0;
    // The two time stamp calls report an unknown handle as a bad parameter, while the other
    // setters here answer ERR_NET_INVALID_HANDLE. Callers can see the difference, so it has to
    // stay.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRealLogTimeStamp(dwUnknown, &dwStamp));  // not 6001
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GetRealLogTimeStamp(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_SetRealLogStartTimeStamp(dwUnknown, 1));
    EXPECT_EQ(NET_OK, NET_SetRealLogStartTimeStamp(dwHandle, 1714530030));
    EXPECT_EQ(NET_OK, NET_GetRealLogTimeStamp(dwHandle, &dwStamp));
    EXPECT_EQ(1714530030u, dwStamp);

    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_SetLoginPort(dwUnknown, 8080));
    EXPECT_EQ(NET_OK, NET_SetLoginPort(dwHandle, 8080));
    // Tried with a valid handle, so the refusal can only come from the null callback.
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_RegNvrStateNty(dwHandle, nullptr));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_RegNvrStateNty(dwUnknown, OnState));
    EXPECT_EQ(NET_OK, NET_RegNvrStateNty(dwHandle, OnState));
    EXPECT_TRUE(CNetSdkData::GetInstance()->IsNvrStateDetect(dwHandle));
    EXPECT_EQ(ERR_NET_INVALID_HANDLE, NET_UnregNvrStateNty(dwUnknown));
    EXPECT_EQ(NET_OK, NET_UnregNvrStateNty(dwHandle));

    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_RegMsgNty(nullptr));
    EXPECT_EQ(NET_OK, NET_RegMsgNty(OnMsg));
    EXPECT_EQ(OnMsg, NetSdkGetMsgNty());
    // The value is stored without a range check, even 7 and -3. The list ends with 1, so that is
    // the setting left behind for later tests.
    for (int e : {2, 7, -3, 1}) {
        EXPECT_EQ(NET_OK, NET_SetCharacterEncoding(e));
        EXPECT_EQ(e, g_eCharacterEncode);
    }
}

// Runs without NET_Init, so the conversions must work before the SDK is started. The encoding is
// set to 2 during the test and put back to 1 at its end.
TEST_F(NetInit, ConversionsIgnoreTheEncodingSetting)
{
    NET_SetCharacterEncoding(2);
    char achOut[64];
    // Each two-byte GBK character becomes three bytes in UTF-8, so these six bytes turn into eight
    // plus the terminator. A caller has to size the output for that growth.
    EXPECT_EQ(NET_OK, NET_GBK2UTF8("a\xD6\xD0\xCE\xC4z", achOut));
    EXPECT_STREQ("a\xE4\xB8\xAD\xE6\x96\x87z", achOut);
    EXPECT_EQ(NET_OK, NET_UTF82GBK("a\xE4\xB8\xAD\xE6\x96\x87z", achOut));
    EXPECT_STREQ("a\xD6\xD0\xCE\xC4z", achOut);
    EXPECT_EQ(NET_OK, NET_GBK2UTF8("", achOut));
    EXPECT_STREQ("", achOut);
    // exactly the converted text and its terminator are written
    memset(achOut, 'x', sizeof(achOut));
    EXPECT_EQ(NET_OK, NET_GBK2UTF8("\xD6\xD0", achOut));
    // Built with an explicit length of 5 so that the comparison goes past the terminator: three
    // converted bytes, the zero, and an 'x' from the fill that must be untouched.
    EXPECT_EQ(std::string("\xE4\xB8\xAD\0x", 5), std::string(achOut, 5));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_GBK2UTF8(nullptr, achOut));
    EXPECT_EQ(ERR_NET_INVALID_PARAM, NET_UTF82GBK("a", nullptr));
    NET_SetCharacterEncoding(1);
}

TEST_F(NetInit, DebugCommandsThroughTheConsole)
{
    ASSERT_EQ(NET_OK, NET_Init());
    ASSERT_NE(0, UlxTelPort());
    TDebugLogModule *ptMod = DebugLogModule(DEBUGLOG_MOD_NETSDK);
    // Kept so that the level can be put back at the end, as the module's settings are shared by
    // the process.
    const s32 nRecordBefore = ptMod->nRecordLevel;
    CTelClient tClient(UlxTelPort());
    ASSERT_TRUE(tClient.Connected());
    // The prompt appears once the login is through. Later it also marks the end of each command's
    // output, which is why every command but the last reads up to it.
    EXPECT_NE(std::string::npos, tClient.Login().find("netsdk->"));

    tClient.Send("netsdksetsl 7\r\n");
    std::string str = tClient.ReadUntil("netsdk->");
    EXPECT_EQ(std::string::npos, str.find("Parameter Error!")) << str;
    EXPECT_NE(std::string::npos, str.find("value=0")) << str;
    // Setting a screen level also switches on the forwarding, which is off after a start.
    EXPECT_EQ(1u, ptMod->dwForward);
    EXPECT_EQ(7, ptMod->nForwardLevel);

    // The two levels have different limits: 7 was accepted for the screen but is refused for the
    // file, where 6 is accepted; 8 is refused for the screen as well.
    tClient.Send("netsdksetfl 7\r\n");
    str = tClient.ReadUntil("netsdk->");
    EXPECT_NE(std::string::npos, str.find("Parameter Error!\n")) << str;
    // A refused command must leave the old level in place.
    EXPECT_EQ(nRecordBefore, ptMod->nRecordLevel);
    tClient.Send("netsdksetfl 6\r\n");
    // The answer is not examined, but it has to be awaited: the prompt shows that the command has
    // run before the level is read.
    tClient.ReadUntil("netsdk->");
    EXPECT_EQ(6, ptMod->nRecordLevel);
    tClient.Send("netsdksetsl 8\r\n");
    EXPECT_NE(std::string::npos, tClient.ReadUntil("netsdk->").find("Parameter Error!"));
    EXPECT_EQ(7, ptMod->nForwardLevel);

    tClient.Send("netsdkhelp\r\n");
    str = tClient.ReadUntil("netsdk->");
    EXPECT_NE(std::string::npos, str.find("------------------ netsdk 调试命令 ------------------")) << str;
    EXPECT_NE(std::string::npos, str.find("* 3.netsdksetsl           ------- 设置屏幕打印等级. 参数:u8 byLevel")) << str;
    // The help text must not mention this word.
    EXPECT_EQ(std::string::npos, str.find("httpdump"));
    tClient.Send("netsdkver\r\n");
    EXPECT_NE(std::string::npos, tClient.ReadUntil("netsdk->").find("compile time: "));
    tClient.Send("ulxms\r\n");
    EXPECT_NE(std::string::npos, tClient.ReadUntil("netsdk->").find("libcorvalink.so"));
    tClient.Send("bye\r\n");
    tClient.ReadToClose(2000);
    ptMod->nRecordLevel = nRecordBefore;
}
