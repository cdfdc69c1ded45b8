// The decode module and its streams: slots, the status machine driven by the
// codec thread, the waits, codec creation and the stream-flushed signal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logcapture.h"
#include "vdfixture.h"
#include "rdxlog.h"
#include "rdxplay.h"
#include "ulx/ulxcmd.h"
#include "video/decode/vxvdapi.h"

namespace {
// Drives the decode module through its port functions and checks results, stream status, callbacks
// and the life of the codec threads. PortIn brings a port to the wanted status; the stream object
// behind it is then read through VXVD_StreamAt. Status changes are carried out by the stream's
// codec thread while the caller waits, so a callback that blocks also holds up the caller. Thread
// ends are seen from outside, by the thread's entry under /proc, and the flush callbacks note what
// they receive in a TFlushSeen shared under its lock. Tests that replace the thread maker or the
// wait limit put them back before going on.
bool TaskAlive(uint32_t dwTid)
{
    struct stat st;
    return stat(("/proc/self/task/" + std::to_string(dwTid)).c_str(), &st) == 0;
}

// A detached thread leaves /proc a moment after its function returned.
bool TaskGoneSoon(uint32_t dwTid)
{
    // At most 500 naps of 10 ms, so a thread that never ends fails the test after some five
    // seconds instead of hanging it.
    for (int i = 0; i < 500 && TaskAlive(dwTid); ++i) {
        usleep(10000);
    }
    return !TaskAlive(dwTid);
}

// Counts matching lines, not matches: a line holding the text twice adds one.
int LinesWith(const COutputOrder &t, const std::string &s)
{
    int n = 0;
    for (const std::string &sLine : t.m_tLines) {
        n += sLine.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
}

// The stop signal's receivers: counts and what they were handed.
struct TFlushSeen {
    std::mutex tLock;
    std::condition_variable tCond;
    int nDecCalls = 0;
    int nYuvCalls = 0;
    std::vector<int> anPorts;
    // Sticky: once a callback got a frame or a nonzero extra value it stays true, so one check at
    // the end covers all calls.
    bool bFrameGiven = false;
    void *pContext = nullptr;
    // While true, OnDecFlush does not return, which keeps the codec thread inside the stop signal.
    bool bBlock = false;
};

void OnDecFlush(int nPort, __tVXFrameInfo *pFrame, void *pContext)
{
    TFlushSeen *p = static_cast<TFlushSeen *>(pContext);
    std::unique_lock<std::mutex> g(p->tLock);
    p->nDecCalls++;
    p->anPorts.push_back(nPort);
    p->bFrameGiven |= pFrame != nullptr;
    // The wait gives up tLock, so the test can take it to clear bBlock. The call is counted before
    // the wait and shows up even while blocked.
    p->tCond.wait(g, [p] { return !p->bBlock; });
}

void OnYuvFlush(int nPort, __tVXFrameInfo *pFrame, int nValue, void *pContext, int nExtra)
{
    TFlushSeen *p = static_cast<TFlushSeen *>(pContext);
    std::lock_guard<std::mutex> g(p->tLock);
    p->nYuvCalls++;
    p->anPorts.push_back(nPort);
    p->bFrameGiven |= pFrame != nullptr || nValue != 0 || nExtra != 0;
    p->pContext = pContext;
}

// A null handle is how a failed thread creation looks to the module.
ULX_TASK_HANDLE NoThread(ULX_TASK_ENTRY, void *, u32, u32 *) { return nullptr; }
}  // namespace

TEST_F(VDModule, TwoHundredFiftySixPortsThenNoSlotAndADeletedPortIsReused)
{
    std::vector<uint32_t> adwTid;
    for (int i = 0; i < VD_MAX_PORTS; ++i) {
        int nPort = -1;
        ASSERT_EQ(0, VXVD_Create(0, &nPort));
        ASSERT_EQ(i, nPort);
        adwTid.push_back(VXVD_StreamAt(i)->GetCodecThreadId());
        ASSERT_TRUE(TaskAlive(adwTid.back()));
    }
    int nPort = -1;
    EXPECT_EQ(32, VXVD_Create(0, &nPort));
    EXPECT_EQ(-1, nPort);

    // Deleting ends the thread but keeps the stream object in its slot as CLOSED, and the next
    // create takes up that same object. The pointer can therefore be compared before and after.
    CVDStream *pFive = VXVD_StreamAt(5);
    EXPECT_EQ(0, VXVD_Delete(5));
    EXPECT_TRUE(TaskGoneSoon(adwTid[5]));
    EXPECT_EQ(VD_STATUS_CLOSED, pFive->GetStatus());
    EXPECT_EQ(0, VXVD_Create(0, &nPort));
    EXPECT_EQ(5, nPort);
    EXPECT_EQ(pFive, VXVD_StreamAt(5));
    // The reused stream runs on a new thread, so the list needs its id for the check after the
    // cleanup.
    adwTid[5] = pFive->GetCodecThreadId();

    EXPECT_EQ(0, VXVD_Cleanup());
    for (uint32_t dwTid : adwTid) {
        EXPECT_TRUE(TaskGoneSoon(dwTid)) << dwTid;
    }
    EXPECT_EQ(nullptr, VXVD_StreamAt(0));
}

TEST_F(VDModule, BadPortsAndEmptySlotsAnswer1025)
{
    // Below the range, one past the last port, and a valid number whose slot was never filled.
    for (int nPort : {-1, 256, 10}) {
        EXPECT_EQ(VD_ERR_PORT, VXVD_Open(nPort, 1024)) << nPort;
        EXPECT_EQ(VD_ERR_PORT, VXVD_StartVideoDec(nPort));
        EXPECT_EQ(VD_ERR_PORT, VXVD_Close(nPort));
        EXPECT_EQ(VD_ERR_PORT, VXVD_Delete(nPort));
        EXPECT_EQ(VD_ERR_PORT, VXVD_SetDecoderMode(1, nPort));
    }
    int nPort = -1;
    EXPECT_EQ(36, VXVD_Create(0, nullptr));
    EXPECT_EQ(0, VXVD_Create(0, &nPort));
}

// Each operation from each status it meets: the result and the status after it.
TEST_F(VDModule, OperationsFollowTheTransitionTable)
{
    struct TCase {
        int nFrom;
        const char *szOp;
        int nResult;
        int nTo;
    };
    // Result 2 refuses an operation and leaves the status alone, while 0 also covers requests
    // already fulfilled: stopping an OPENED stream or closing a CREATED one succeeds without a
    // change. A running stream can be neither closed nor deleted; it has to go through stop and
    // close first.
    const TCase atCase[] = {
        {VD_STATUS_CREATED, "open", 0, VD_STATUS_OPENED},    {VD_STATUS_OPENED, "open", 2, VD_STATUS_OPENED},
        {VD_STATUS_CREATED, "start", 2, VD_STATUS_CREATED},  {VD_STATUS_OPENED, "start", 0, VD_STATUS_STARTED},
        {VD_STATUS_STARTED, "start", 2, VD_STATUS_STARTED},  {VD_STATUS_OPENED, "stop", 0, VD_STATUS_OPENED},
        {VD_STATUS_CREATED, "stop", 0, VD_STATUS_CREATED},   {VD_STATUS_STARTED, "stop", 0, VD_STATUS_OPENED},
        {VD_STATUS_PAUSED, "stop", 0, VD_STATUS_OPENED},     {VD_STATUS_STARTED, "pause", 0, VD_STATUS_PAUSED},
        {VD_STATUS_PAUSED, "pause", 0, VD_STATUS_PAUSED},    {VD_STATUS_OPENED, "pause", 2, VD_STATUS_OPENED},
        {VD_STATUS_PAUSED, "resume", 0, VD_STATUS_STARTED},  {VD_STATUS_STARTED, "resume", 2, VD_STATUS_STARTED},
        {VD_STATUS_OPENED, "close", 0, VD_STATUS_CREATED},   {VD_STATUS_CREATED, "close", 0, VD_STATUS_CREATED},
        {VD_STATUS_STARTED, "close", 2, VD_STATUS_STARTED},  {VD_STATUS_CREATED, "delete", 0, VD_STATUS_CLOSED},
        {VD_STATUS_OPENED, "delete", 2, VD_STATUS_OPENED},   {VD_STATUS_STARTED, "delete", 2, VD_STATUS_STARTED},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(std::string(t.szOp) + " from " + std::to_string(t.nFrom));
        // Each row gets a port of its own, so the status left by one row cannot affect the next.
        const int nPort = PortIn(t.nFrom);
        const std::string s = t.szOp;
        const int nResult = s == "open"     ? VXVD_Open(nPort, 4096)
                            : s == "start"  ? VXVD_StartVideoDec(nPort)
                            : s == "stop"   ? VXVD_StopVideoDec(nPort)
                            : s == "pause"  ? VXVD_PauseVideoDec(nPort)
                            : s == "resume" ? VXVD_ResumeVideoDec(nPort)
                            : s == "close"  ? VXVD_Close(nPort)
                                            : VXVD_Delete(nPort);
        EXPECT_EQ(t.nResult, nResult);
        EXPECT_EQ(t.nTo, VXVD_StreamAt(nPort)->GetStatus());
    }
}

TEST_F(VDModule, PauseOnAPausedStreamGoesThroughTheThreadAgain)
{
    const int nPort = PortIn(VD_STATUS_PAUSED);
    COutputOrder tLog;
    EXPECT_EQ(0, VXVD_PauseVideoDec(nPort));
    EXPECT_EQ(VD_STATUS_PAUSED, VXVD_StreamAt(nPort)->GetStatus());
    // The log is captured only after PortIn, so this line comes from the second pause. The text
    // must match the module's own spelling.
    EXPECT_EQ(1, LinesWith(tLog, "changed to PAUSD status"));
}

TEST_F(VDModule, ADeletedStreamRunsAFullLifeAgain)
{
    const int nPort = PortIn(VD_STATUS_STARTED);
    ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
    ASSERT_EQ(0, VXVD_Close(nPort));
    // Read before the delete, since the stream has no codec thread afterwards.
    const uint32_t dwTid = VXVD_StreamAt(nPort)->GetCodecThreadId();
    ASSERT_EQ(0, VXVD_Delete(nPort));
    EXPECT_TRUE(TaskGoneSoon(dwTid));
    EXPECT_FALSE(VXVD_StreamAt(nPort)->HasCodecThread());
    EXPECT_EQ(2, VXVD_SetOutputMode(nPort, 1, nullptr));  // closed streams take no settings
    EXPECT_EQ(nPort, PortIn(VD_STATUS_STARTED));
}

// An idle codec thread naps (80 ms) between looks at its status; a start or a
// delete wakes it, so that a whole life costs milliseconds, not two naps.
TEST_F(VDModule, RequestsWakeTheIdleCodecThreadRealTime)
{
    const auto tStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; i++) {
        const int nPort = PortIn(VD_STATUS_STARTED);
        ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
        ASSERT_EQ(0, VXVD_Close(nPort));
        ASSERT_EQ(0, VXVD_Delete(nPort));
    }
    const auto tTook = std::chrono::steady_clock::now() - tStart;
    // Ten lives with a single 80 ms nap each would already take 800 ms, so the limit fails as soon
    // as requests stop waking the thread.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(tTook).count(), 800);
}

TEST_F(VDModule, DecoderModesMapToRenderModes)
{
    const int nPort = PortIn(VD_STATUS_CREATED);
    struct TCase {
        int nDecoderMode;
        int nResult;
        int nRenderMode;
    };
    // The order of rows matters. Mode 2 comes after the row that set render mode 3, which shows
    // that it really maps to 1; the invalid 5 and -1 then have to leave that 1 in place.
    const TCase atCase[] = {{0, 0, 0}, {1, 0, 1}, {3, 0, 2}, {4, 0, 3}, {2, 0, 1}, {5, 1, 1}, {-1, 1, 1}};
    for (const TCase &t : atCase) {
        EXPECT_EQ(t.nResult, VXVD_SetDecoderMode(t.nDecoderMode, nPort)) << t.nDecoderMode;
        EXPECT_EQ(t.nRenderMode, VXVD_StreamAt(nPort)->GetRenderMode()) << t.nDecoderMode;
    }
    const int nStarted = PortIn(VD_STATUS_STARTED);
    EXPECT_EQ(0, VXVD_SetRenderMode(nStarted, 2));
    const int nPaused = PortIn(VD_STATUS_PAUSED);
    EXPECT_EQ(2, VXVD_SetRenderMode(nPaused, 2));
}

TEST_F(VDModule, HardwareSettingsMapToCodecKindsOnlyBeforeStart)
{
    const int nPort = PortIn(VD_STATUS_OPENED);
    // Setting and kind do not share their numbering, and 9 shows an unlisted setting ending up as
    // VX_CODEC_HW_MAIN like 2.
    const int anKind[][2] = {{0, VX_CODEC_SOFT}, {1, VX_CODEC_HW}, {3, VX_CODEC_HW_INTEL}, {2, VX_CODEC_HW_MAIN},
                             {9, VX_CODEC_HW_MAIN}};
    for (const auto &an : anKind) {
        EXPECT_EQ(0, VXVD_EnableHwAcceleration(nPort, an[0]));
        EXPECT_EQ(an[1], VXVD_StreamAt(nPort)->GetRequestedKind()) << an[0];
    }
    const int nStarted = PortIn(VD_STATUS_STARTED);
    EXPECT_EQ(2, VXVD_EnableHwAcceleration(nStarted, 2));
    EXPECT_EQ(VX_CODEC_SOFT, VXVD_StreamAt(nStarted)->GetRequestedKind());
}

TEST_F(VDModule, VersionTextWithoutTerminator)
{
    EXPECT_EQ(VXVD_VERSION, VXVD_GetVersionEx(nullptr, nullptr));
    const std::string sWant = "VXVIDEODECODE 1.2.0 4229 4293";
    int nLen = 0;
    char achBuf[64];
    // The filler makes a write past the text visible: the byte after the reported length must
    // still be 'x', so callers have to use nLen and not rely on a closing zero.
    memset(achBuf, 'x', sizeof(achBuf));
    // Version 1.2.0 is packed with 1 in the top byte and 2 in the next.
    EXPECT_EQ(0x01020000, VXVD_GetVersionEx(&nLen, achBuf));
    ASSERT_EQ(static_cast<int>(sWant.size()), nLen);
    EXPECT_EQ(sWant, std::string(achBuf, nLen));
    EXPECT_EQ('x', achBuf[nLen]);
}

TEST_F(VDModule, AWaitThatRunsOutGives1031AndLeavesTheStatus)
{
    const int nPort = PortIn(VD_STATUS_STARTED);
    TFlushSeen tSeen;
    tSeen.bBlock = true;  // the thread stays in the stop status until released
    ASSERT_EQ(2, VXVD_SetDecCallBack(nPort, OnDecFlush, &tSeen));  // only while CREATED or OPENED
    // The callback is refused while STARTED, so the stream is stopped once just to install it.
    ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnDecFlush, &tSeen));
    ASSERT_EQ(0, VXVD_StartVideoDec(nPort));

    VDSetWaitLimitMs(30);
    // The codec thread sits in OnDecFlush, so OPENED is not reached within 30 ms. The request is
    // not taken back: the status stays at STOP and the thread finishes the stop later.
    EXPECT_EQ(VD_ERR_WAIT, VXVD_StopVideoDec(nPort));
    EXPECT_EQ(VD_STATUS_STOP, VXVD_StreamAt(nPort)->GetStatus());
    {
        // Clearing the flag under the lock keeps the change from slipping in between the
        // callback's test of it and its sleep, where the notify would be lost.
        std::lock_guard<std::mutex> g(tSeen.tLock);
        tSeen.bBlock = false;
    }
    tSeen.tCond.notify_all();
    // The short limit has to go before the next wait, which must last until the released thread
    // reaches OPENED.
    VDSetWaitLimitMs(0);
    EXPECT_EQ(0, VXVD_StreamAt(nPort)->WaitStatus(VD_STATUS_OPENED));
    EXPECT_EQ(0, VXVD_StopVideoDec(nPort));
}

TEST_F(VDModule, AThreadThatCannotBeMadeLeavesTheSlotFree)
{
    VDSetThreadCreate(NoThread);
    int nPort = -1;
    EXPECT_EQ(8, VXVD_Create(0, &nPort));
    EXPECT_EQ(-1, nPort);
    // The stream object exists even though its thread does not. Being CLOSED it counts as free, so
    // the next create gets port 0 again.
    ASSERT_NE(nullptr, VXVD_StreamAt(0));
    EXPECT_EQ(VD_STATUS_CLOSED, VXVD_StreamAt(0)->GetStatus());
    VDSetThreadCreate(nullptr);
    EXPECT_EQ(0, VXVD_Create(0, &nPort));
    EXPECT_EQ(0, nPort);
}

TEST_F(VDModule, StoppingSignalsEachCallbackOnceWithPortMinusOne)
{
    const int nPort = PortIn(VD_STATUS_OPENED);
    TFlushSeen tSeen;
    ASSERT_EQ(0, VXVD_SetDecCallBack(nPort, OnDecFlush, &tSeen));
    ASSERT_EQ(0, VXVD_SetYUVDataCallback(nPort, OnYuvFlush, &tSeen));
    for (int nRun = 1; nRun <= 2; ++nRun) {
        ASSERT_EQ(0, VXVD_StartVideoDec(nPort));
        ASSERT_EQ(0, VXVD_PauseVideoDec(nPort));
        ASSERT_EQ(0, VXVD_ResumeVideoDec(nPort));
        ASSERT_EQ(0, VXVD_StopVideoDec(nPort));
        EXPECT_EQ(0, VXVD_StopVideoDec(nPort));  // already stopped: no second signal
        std::lock_guard<std::mutex> g(tSeen.tLock);
        EXPECT_EQ(nRun, tSeen.nDecCalls);
        EXPECT_EQ(nRun, tSeen.nYuvCalls);
    }
    // Two runs with two callbacks each make four entries, and pausing and resuming within a run
    // adds none.
    EXPECT_EQ(std::vector<int>(4, -1), tSeen.anPorts);
    EXPECT_FALSE(tSeen.bFrameGiven);
    EXPECT_EQ(&tSeen, tSeen.pContext);
}

TEST_F(VDModule, CallbacksAndSettersOnlyWhileCreatedOrOpened)
{
    const int nCreated = PortIn(VD_STATUS_CREATED);
    const int nStarted = PortIn(VD_STATUS_STARTED);
    // The context is a plain int, while OnDecFlush and OnYuvFlush read theirs as a TFlushSeen, so
    // nCreated must not be started and stopped in this test.
    int nUser = 0;
    struct TCase {
        int nPort;
        int nWant;
    };
    for (const TCase &t : {TCase{nCreated, 0}, TCase{nStarted, 2}}) {
        EXPECT_EQ(t.nWant, VXVD_SetDecCallBack(t.nPort, OnDecFlush, &nUser));
        EXPECT_EQ(t.nWant, VXVD_SetYUVDataCallback(t.nPort, OnYuvFlush, &nUser));
        EXPECT_EQ(t.nWant, VXVD_SetAllocateMMCallback(t.nPort, nullptr, &nUser));
        EXPECT_EQ(t.nWant, VXVD_SetRunTimeInfoCallBack(t.nPort, nullptr, &nUser));
        EXPECT_EQ(t.nWant, VXVD_SetSourceCallback(t.nPort, nullptr, &nUser, 1));
    }
    EXPECT_EQ(34, VXVD_SetModuRegion(nCreated));
    // Preset to -1 so that the 0 read back is known to come from the call.
    int nValue = -1;
    EXPECT_EQ(0, VXVD_GetDecodeFrameType(nStarted, &nValue));
    EXPECT_EQ(0, nValue);
    nValue = -1;
    EXPECT_EQ(0, VXVD_GetDecodeDelay(nStarted, &nValue));
    EXPECT_EQ(0, nValue);
    EXPECT_EQ(0, VXVD_SetTSSampleRate(nStarted, 90000));
}

TEST_F(VDModule, ModuleSettingsAreCheckedInOrderAndKeptUntilClose)
{
    // Kind setting 2 makes a hardware codec here, which takes every module.
    const int nPort = PortIn(VD_STATUS_OPENED, 2);
    ASSERT_EQ(VX_CODEC_HW, VXVD_StreamAt(nPort)->GetCodecKind());
    struct TCase {
        int nFlags;
        TVDModuConfig t;
        int nResult;
        int nFlagsAfter;
    };
    // The value slots are 0 denoise, 1 sharpen, 2 frame rate conversion, 3 stabilise and 4 to 7
    // adjust. Only slots whose flag is given are checked: the denoise rows leave the rest at 0.
    // Denoise refuses 256 and sharpen -1, conversion takes 2 but not 3, and adjust takes -256 and
    // 255 but not 256.
    const TCase atCase[] = {
        {VX_MODU_DENOISE | VX_MODU_SHARPEN, {{10, 20, 0, 0, 0, 0, 0, 0}}, 0, VX_MODU_DENOISE | VX_MODU_SHARPEN},
        {VX_MODU_DENOISE, {{256, 0, 0, 0, 0, 0, 0, 0}}, 1, 0},
        {VX_MODU_FRC, {{0, 0, 3, 0, 0, 0, 0, 0}}, 1, 0},
        {VX_MODU_FRC | VX_MODU_STABILISE, {{0, 0, 2, 1, 0, 0, 0, 0}}, 0, VX_MODU_FRC | VX_MODU_STABILISE},
        // denoise is set before the bad adjust value stops the call
        {VX_MODU_DENOISE | VX_MODU_ADJUST, {{5, 0, 0, 0, -256, 255, 0, 256}}, 1, VX_MODU_DENOISE},
        {VX_MODU_ADJUST, {{0, 0, 0, 0, -256, 255, 0, -1}}, 0, VX_MODU_ADJUST},
        {VX_MODU_SHARPEN, {{0, -1, 0, 0, 0, 0, 0, 0}}, 1, 0},
    };
    for (const TCase &t : atCase) {
        SCOPED_TRACE(t.nFlags);
        // Each row starts with the low four bits cleared, or flags of the row before would show up
        // in its result. The adjust bit outlasts this clear, which is why the comparison below is
        // masked with 0xF.
        EXPECT_EQ(0, VXVD_SetModuConfig(nPort, nullptr, VX_MODU_ALL, 0));  // clears bits 0..3 only
        EXPECT_EQ(t.nResult, VXVD_SetModuConfig(nPort, &t.t, t.nFlags, 1));
        EXPECT_EQ(t.nFlagsAfter & 0xF, VXVD_StreamAt(nPort)->GetModuFlags() & 0xF);
    }
    TVDModuConfig tOut;
    int nFlags = 0;
    EXPECT_EQ(0, VXVD_GetModuConfig(nPort, &tOut, &nFlags));
    // Left over from the row that set adjust to -1: the refused sharpen row after it changed
    // neither this value nor the adjust bit.
    EXPECT_EQ(-1, tOut.anValue[7]);
    EXPECT_NE(0, nFlags & VX_MODU_ADJUST);

    ASSERT_EQ(0, VXVD_SetRenderMode(nPort, 0));
    // The value 1 is within range, so the refusal can only come from the render mode.
    const TVDModuConfig tFrc = {{0, 0, 1, 0, 0, 0, 0, 0}};
    EXPECT_EQ(2, VXVD_SetModuConfig(nPort, &tFrc, VX_MODU_FRC, 1));  // needs render mode 1

    EXPECT_EQ(0, VXVD_Close(nPort));
    // The settings can still be read after closing, but flags and values are back to 0.
    EXPECT_EQ(0, VXVD_GetModuConfig(nPort, &tOut, &nFlags));
    EXPECT_EQ(0, nFlags);
    EXPECT_EQ(0, tOut.anValue[7]);
}

TEST_F(VDModule, ASoftwareCodecTakesOnlyFrameRateConversion)
{
    const int nPort = PortIn(VD_STATUS_OPENED, 0);
    ASSERT_EQ(VX_CODEC_SOFT, VXVD_StreamAt(nPort)->GetCodecKind());
    const TVDModuConfig t = {{10, 0, 1, 0, 0, 0, 0, 0}};
    EXPECT_EQ(34, VXVD_SetModuConfig(nPort, &t, VX_MODU_DENOISE, 1));
    // With frame rate conversion among the flags the call passes, and the denoise bit is recorded
    // along with it. A set flag therefore does not prove that a software codec supports the
    // module.
    EXPECT_EQ(0, VXVD_SetModuConfig(nPort, &t, VX_MODU_DENOISE | VX_MODU_FRC, 1));
    EXPECT_EQ(VX_MODU_DENOISE | VX_MODU_FRC, VXVD_StreamAt(nPort)->GetModuFlags());
}

TEST_F(VDModule, DecodeStateTypes)
{
    const int nPort = PortIn(VD_STATUS_CREATED);
    const int32_t anOne[2] = {1, 1};
    // One more than the processors online, so type 4 has to refuse it on whatever machine the test
    // runs.
    const int32_t anTooMany[2] = {1, static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)) + 1};
    struct TCase {
        const int32_t *pn;
        int nType;
        int nResult;
    };
    const TCase atCase[] = {{anOne, 0, 1},       {anOne, 7, 1}, {nullptr, 1, 1}, {anOne, 1, 0}, {anOne, 2, 0},
                            {anOne, 3, 0},       {anOne, 5, 0}, {anOne, 6, 0},   {anTooMany, 4, VD_ERR_CPUS},
                            {anOne, 4, 0}};
    for (const TCase &t : atCase) {
        EXPECT_EQ(t.nResult, VXVD_SetDecodeState(nPort, t.pn, t.nType)) << t.nType;
    }
    // Type 4 with a count of 1 is the last row, after the refused larger count.
    EXPECT_EQ(1, VXVD_StreamAt(nPort)->GetDecThreadNum());
}

// The re-make rules: hardware is retried from software only while it has not
// failed, kind 3 never forces a re-make, and a new output mode always does.
TEST_F(VDModule, CodecsAreRemadeByTheirRules)
{
    // Without adapters kind 1 fails in the factory: no codec until the first frame.
    const int nPort = PortIn(VD_STATUS_OPENED, 1);
    CVDStream *p = VXVD_StreamAt(nPort);
    EXPECT_EQ(-1, p->GetCodecKind());
    EXPECT_EQ(0, p->MakeCodecNow());
    EXPECT_EQ(VX_CODEC_SOFT, p->GetCodecKind());  // fell back, hardware marked failed
    // A re-made codec would not carry this number. Comparing addresses would be weaker, as a new
    // object may be placed where the old one was.
    p->CodecForTests()->m_nLastFrameID = 4711;    // marks this codec object

    auto Kept = [&]() { return p->CodecForTests() != nullptr && p->CodecForTests()->m_nLastFrameID == 4711; };
    EXPECT_EQ(0, p->MakeCodecNow());
    EXPECT_TRUE(Kept());  // hardware failed: no retry
    ASSERT_EQ(0, VXVD_EnableHwAcceleration(nPort, 2));
    EXPECT_EQ(0, p->MakeCodecNow());
    EXPECT_TRUE(Kept());  // kind 3 never forces a re-make
    ASSERT_EQ(0, VXVD_SetOutputMode(nPort, 1, nullptr));
    EXPECT_EQ(0, p->MakeCodecNow());
    EXPECT_FALSE(Kept());  // output mode changed
    EXPECT_EQ(VX_CODEC_HW, p->GetCodecKind());  // made anew for kind 3, which the factory always serves

    // A hardware codec goes when software is asked for.
    const int nHw = PortIn(VD_STATUS_OPENED, 2);
    CVDStream *pHw = VXVD_StreamAt(nHw);
    ASSERT_EQ(VX_CODEC_HW, pHw->GetCodecKind());
    ASSERT_EQ(0, VXVD_EnableHwAcceleration(nHw, 0));
    EXPECT_EQ(0, pHw->MakeCodecNow());
    EXPECT_EQ(VX_CODEC_SOFT, pHw->GetCodecKind());

    // Software with hardware not yet failed: the hardware is tried again.
    const int nSoft = PortIn(VD_STATUS_OPENED, 0);
    CVDStream *pSoft = VXVD_StreamAt(nSoft);
    pSoft->CodecForTests()->m_nLastFrameID = 4711;
    ASSERT_EQ(0, VXVD_EnableHwAcceleration(nSoft, 1));
    EXPECT_EQ(0, pSoft->MakeCodecNow());
    // The kind alone cannot show the retry: hardware fails here and software is made again, so
    // only the missing mark tells the new codec from the old.
    EXPECT_NE(4711, pSoft->CodecForTests()->m_nLastFrameID);
    EXPECT_EQ(VX_CODEC_SOFT, pSoft->GetCodecKind());
}

TEST_F(VDModule, ConsoleCommandsAreInTheEngineTable)
{
    EXPECT_NE(nullptr, UlxCmdFind("librendix.so", "vdhelp"));
    EXPECT_NE(nullptr, UlxCmdFind("librendix.so", "vdsurface"));
    // Port 300 lies outside the table, and the command still returns 0.
    EXPECT_EQ(0, vdsurface(300));
    const int nPort = PortIn(VD_STATUS_CREATED, 2);
    EXPECT_EQ(0, vdsurface(nPort));
}

TEST_F(VDModule, CleanupEndsStreamsInEveryStatus)
{
    std::vector<uint32_t> adwTid;
    for (int nStatus : {VD_STATUS_CREATED, VD_STATUS_OPENED, VD_STATUS_STARTED, VD_STATUS_PAUSED}) {
        adwTid.push_back(VXVD_StreamAt(PortIn(nStatus))->GetCodecThreadId());
    }
    COutputOrder tLog;
    EXPECT_EQ(0, VXVD_Cleanup());
    for (uint32_t dwTid : adwTid) {
        EXPECT_TRUE(TaskGoneSoon(dwTid)) << dwTid;
    }
    EXPECT_EQ(1, LinesWith(tLog, "ClearAll"));
    // The failed unregistering is only logged; the cleanup above returns 0 all the same.
    EXPECT_EQ(1, LinesWith(tLog, "UlxUnRegistModule libvxvideodecode.so fail"));
}

// Callers on several threads drive their own ports while others are made and
// removed; run under ThreadSanitizer this shows the stream lock covers the
// fields that callers and codec threads share.
TEST_F(VDModule, PortsLiveSideBySideOnManyThreads)
{
    std::atomic<int> nFailures{0};
    // One full life per round. The && chain stops at the first call that fails, and the port is
    // deleted before tSeen leaves its scope, so the codec thread has ended its use of the context
    // by then. Four threads with five rounds each make 20 lives.
    auto Life = [&](int nRounds) {
        for (int i = 0; i < nRounds; ++i) {
            int nPort = -1;
            TFlushSeen tSeen;
            bool bOk = VXVD_Create(0, &nPort) == 0 && VXVD_SetDecCallBack(nPort, OnDecFlush, &tSeen) == 0 &&
                       VXVD_Open(nPort, 8192) == 0 && VXVD_StartVideoDec(nPort) == 0 &&
                       VXVD_PauseVideoDec(nPort) == 0 && VXVD_ResumeVideoDec(nPort) == 0 &&
                       VXVD_StopVideoDec(nPort) == 0 && VXVD_Close(nPort) == 0 && VXVD_Delete(nPort) == 0;
            std::lock_guard<std::mutex> g(tSeen.tLock);
            // Each life has a single stop, so exactly one flush call must have arrived, despite
            // the pause and resume before it.
            if (!bOk || tSeen.nDecCalls != 1) {
                nFailures++;
            }
        }
    };
    std::vector<std::thread> at;
    for (int i = 0; i < 4; ++i) {
        at.emplace_back(Life, 5);
    }
    for (std::thread &t : at) {
        t.join();
    }
    EXPECT_EQ(0, nFailures.load());
}

TEST_F(VDModule, TheEngineStartsAndStopsTheModule)
{
    // The module is already up when a test begins, so it is taken down first to let the engine's
    // start be the one that brings it up.
    EXPECT_EQ(0, VXVD_Cleanup());
    // The engine's own start brings the module up without taking the platform over.
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_FALSE(VXVD_OwnsPlatform());
    int nPort = -1;
    ASSERT_EQ(0, VXVD_Create(0, &nPort));
    const uint32_t dwTid = VXVD_StreamAt(nPort)->GetCodecThreadId();
    PLAYVX_Cleanup();
    EXPECT_TRUE(TaskGoneSoon(dwTid));
    EXPECT_EQ(nullptr, VXVD_StreamAt(nPort));
    // Brings the module back up, so the test leaves it running as it found it.
    ASSERT_EQ(0, VXVD_Startup());
}
