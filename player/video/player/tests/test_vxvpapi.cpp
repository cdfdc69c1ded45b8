// The video player module's flat calls: the shared checks and their order,
// the slots, opening with its render thread and timer registration, frame
// input with its pacing, and clean-up of the render threads. Windows are
// memory surfaces, so no display is needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api/rdxengine.h"
#include "core/ulxinit.h"
#include "rdxplay.h"
#include "core/util/rdxlogtap.h"
#include "rdxlog.h"
#include "ulx/ulxcmd.h"
#include "video/player/vpmgr.h"
#include "video/player/vxvpapi.h"
#include "video/player/vxvtimer.h"
#include "x11window.h"

namespace {
// The first number past the last slot, so it fails the range check whatever players exist.
const int kNoPlayer = VXVP_MAX_PLAYERS;

// Waits (5 s at most, or as told) until the condition holds.
bool WaitFor(const std::function<bool()> &fn, int nSeconds = 5)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    // The condition is tried at least once before the clock counts. A condition that sleeps itself
    // stretches the wait, as the limit is looked at between tries.
    while (!fn()) {
        if (std::chrono::steady_clock::now() > tEnd) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The engine log's lines while it lives; safe to read while threads log.
class CVpLogLines {
public:
    // Collecting starts here, so a test that declares the object after opening its player does not
    // see the lines of the opening.
    CVpLogLines() { RdxLogSetTap(OnLine, this); }
    ~CVpLogLines() { RdxLogSetTap(nullptr, nullptr); }
    bool Has(const std::string &s)
    {
        std::lock_guard<std::mutex> tGuard(m_mtx);
        for (const std::string &sLine : m_tLines) {
            if (sLine.find(s) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    // Called on the thread that logs; the text is copied under the mutex, so szLine is not needed
    // after the return.
    static void OnLine(unsigned, const char *szLine, void *pCtx)
    {
        CVpLogLines *p = static_cast<CVpLogLines *>(pCtx);
        std::lock_guard<std::mutex> tGuard(p->m_mtx);
        p->m_tLines.push_back(szLine);
    }
    std::mutex m_mtx;
    std::vector<std::string> m_tLines;
};

bool AnyLine(CVpLogLines &t, const std::string &s)
{
    return t.Has(s);
}

// Lets a helper thread go and joins it however the test ends.
struct TVpJoin {
    // Both pointers must outlive this object. Declaring it after the flag and the thread ensures
    // that, because locals are destroyed in reverse order.
    std::atomic<bool> *pbRelease;
    std::thread *pThread;
    ~TVpJoin()
    {
        *pbRelease = true;
        // The test may have joined already. A thread that is still joinable when destroyed ends
        // the process, which is what this prevents after a failed ASSERT.
        if (pThread->joinable()) {
            pThread->join();
        }
    }
};

// The timer is keyed by the id of the render thread, so the player number is translated first.
// Gives milliseconds between ticks, or -1 if that thread has no entry.
double IntervalOf(int nPlayer)
{
    TVideoTimerEntry t = {};
    if (!g_cVideoTimer.GetEntry(static_cast<int32_t>(VPRenderThreadId(nPlayer)), &t)) {
        return -1;
    }
    return t.dInterval;
}

// A picture of the given size and rate, its data length exactly w x h x 3 / 2.
struct TTestFrame {
    std::vector<uint8_t> tData;
    __tVXFrameInfo tInfo;
    // The buffer is filled before tInfo points into it. Tests alter single fields of tInfo
    // afterwards to break one rule at a time.
    TTestFrame(int nWidth, int nHeight, int nRate)
        : tData(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 3 / 2, 0x80), tInfo()
    {
        tInfo.pData = tData.data();
        tInfo.dwDataLen = static_cast<uint32_t>(tData.size());
        tInfo.dwPicFormat = RDX_PIC_I420;
        tInfo.wFrameRate = static_cast<uint16_t>(nRate);
        tInfo.wWidth = static_cast<uint16_t>(nWidth);
        tInfo.wHeight = static_cast<uint16_t>(nHeight);
    }
};

// Starts the module around each test and provides one 320x240 memory surface as window. No player
// is created until a test asks for one.
class VideoPlayerApi : public testing::Test {
protected:
    void SetUp() override
    {
        g_dwUlxQuitPauseMs = 0;
        RdxConfigLog(RDX_LOG_CONSOLE, 15, nullptr, 5120, 32);
        ASSERT_EQ(VXVP_OK, VXVP_Startup());
        m_hWnd = PortMemSurfaceCreate(320, 240);
        ASSERT_NE(0u, m_hWnd);
    }
    void TearDown() override
    {
        // Clean-up goes first, so the render threads are done with the window before it is
        // destroyed. A test may have cleaned up itself; the second call then just reports that the
        // module is not started, which is ignored here.
        VXVP_Cleanup();
        PortMemSurfaceDestroy(m_hWnd);
    }

    // A created player opened on the test's window, with its render thread.
    int OpenedPlayer()
    {
        int nPlayer = -1;
        EXPECT_EQ(VXVP_OK, VXVP_Create(&nPlayer));
        // The result is not checked; what the callers rely on is the render thread, and the next
        // line checks that.
        VXVP_Open(nPlayer, m_hWnd, 320, 240);
        EXPECT_NE(0u, VPRenderThreadId(nPlayer));
        return nPlayer;
    }

    TPortWnd m_hWnd = 0;
};
}  // namespace

TEST(VideoPlayerApiLife, EveryCallWaitsForStartupAndStartsOnce)
{
    g_dwUlxQuitPauseMs = 0;
    int n = 0;
    int anOut[4] = {};
    TTestFrame tFrame(16, 16, 25);
    // The player calls name slot 0, which nobody created, and some pass a null or made-up
    // argument. Getting the not-started code anyway shows that this check comes before those on
    // player and arguments.
    const std::vector<std::pair<const char *, std::function<int()>>> tCalls = {
        {"Cleanup", [] { return VXVP_Cleanup(); }},
        {"SetDrawMode", [] { return VXVP_SetDrawMode(0); }},
        {"Create", [&] { return VXVP_Create(&n); }},
        {"Open", [] { return VXVP_Open(0, 1, 320, 240); }},
        {"Close", [] { return VXVP_Close(0); }},
        {"ResetDevice", [] { return VXVP_ResetDevice(0); }},
        {"InputVideoData", [&] { return VXVP_InputVideoData(0, &tFrame.tInfo, 0); }},
        {"GetColor", [&] { return VXVP_GetColor(0, 0, &anOut[0], &anOut[1], &anOut[2], &anOut[3]); }},
        {"ClearWindow", [] { return VXVP_ClearWindow(0, 5); }},
        {"OsdHide", [] { return VXVP_OsdHide(0, 0); }},
        {"vpgetref", [] { return vpgetref(0, nullptr); }},
    };
    for (const auto &t : tCalls) {
        EXPECT_EQ(VXVP_ERR_NOT_STARTED, t.second()) << t.first;
    }
    EXPECT_EQ(VXVP_VERSION, VXVP_GetVersion());

    ASSERT_EQ(VXVP_OK, VXVP_Startup());
    // A second start is refused and does not restart the module, so a single clean-up is enough
    // below.
    EXPECT_EQ(VXVP_ERR_STARTED, VXVP_Startup());
    EXPECT_NE(nullptr, UlxCmdFind(RDX_MODULE_NAME, "vphelp"));
    EXPECT_NE(nullptr, UlxCmdFind(RDX_MODULE_NAME, "vpgetref"));
    EXPECT_NE(nullptr, UlxCmdFind(RDX_MODULE_NAME, "vpsave"));
    ASSERT_EQ(VXVP_OK, VXVP_Cleanup());
    for (const auto &t : tCalls) {
        EXPECT_EQ(VXVP_ERR_NOT_STARTED, t.second()) << t.first << " after clean-up";
    }
    // A second life starts clean.
    ASSERT_EQ(VXVP_OK, VXVP_Startup());
    EXPECT_EQ(VXVP_OK, VXVP_Create(&n));
    // Slot 0 again: the earlier life has left no slot taken.
    EXPECT_EQ(0, n);
    EXPECT_EQ(VXVP_OK, VXVP_Cleanup());
}

// Feeds calls with several faults at once, so the code returned tells which check ran first:
// player number, region, then pointer. Slot 0 is not created, so these argument checks also come
// before the question whether the player exists.
TEST_F(VideoPlayerApi, CommonChecksComeInTheirOrder)
{
    int anOut[4] = {};
    int *pNull = nullptr;
    struct TCase {
        const char *szWhat;
        int nPlayer, nRegion;
        int *pOut;
        int nExpected;
    } atCases[] = {
        {"player before region", kNoPlayer, VXVP_MAX_REGIONS, pNull, VXVP_ERR_PLAYER},
        {"negative player", -1, 0, anOut, VXVP_ERR_PLAYER},
        {"region before pointer", 0, VXVP_MAX_REGIONS, pNull, VXVP_ERR_REGION},
        {"negative region", 0, -1, anOut, VXVP_ERR_REGION},
        {"null result", 0, 14, pNull, VXVP_ERR_NULL},
    };
    for (const TCase &t : atCases) {
        EXPECT_EQ(t.nExpected, VXVP_GetColor(t.nPlayer, t.nRegion, t.pOut, &anOut[1], &anOut[2], &anOut[3]))
            << t.szWhat;
        // VXVP_SetColor has no result pointer, so the cases built around a null one do not apply
        // to it.
        if (t.pOut != nullptr) {
            EXPECT_EQ(t.nExpected, VXVP_SetColor(t.nPlayer, t.nRegion, 64, 64, 64, 64)) << t.szWhat;
        }
    }
    // 15 is refused here while region 14 got as far as the pointer check above, so 14 is the last
    // valid region.
    EXPECT_EQ(VXVP_ERR_REGION, VXVP_SetDisplayRegion(0, 15, nullptr, m_hWnd, 1));
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_GetDrawMode(0, nullptr));
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_GetPlayedFrames(0, nullptr));
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_GetPlayedTime(0, nullptr));
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_GetCurrentFrameRate(0, nullptr));
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_Create(nullptr));
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_InputVideoData(0, nullptr, 0));
    TTestFrame tFrame(16, 16, 25);
    // A record that exists but has no picture data counts as a null pointer, whereas a length of 0
    // with data present is a bad value.
    tFrame.tInfo.pData = nullptr;
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_InputVideoData(0, &tFrame.tInfo, 0));
    tFrame.tInfo.pData = tFrame.tData.data();
    tFrame.tInfo.dwDataLen = 0;
    EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_InputVideoData(0, &tFrame.tInfo, 0));
    // The player's own check follows: slot 0 was never created.
    EXPECT_EQ(VXVP_ERR_PLAYER, VXVP_Delete(0));
}

TEST_F(VideoPlayerApi, SixtyFourSlotsTakenLowestFirst)
{
    for (int i = 0; i < VXVP_MAX_PLAYERS; ++i) {
        int n = -1;
        ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
        EXPECT_EQ(i, n);
    }
    int n = -1;
    EXPECT_EQ(VXVP_ERR_PLAYER, VXVP_Create(&n));
    // A failed create leaves the caller's number as it was.
    EXPECT_EQ(-1, n);
    ASSERT_EQ(VXVP_OK, VXVP_Delete(17));
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    // 17 is the single gap among the taken slots, so it must be the one handed out.
    EXPECT_EQ(17, n);
}

TEST_F(VideoPlayerApi, DrawModeIsSetOnlyWhileNoSlotIsInUse)
{
    EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_SetDrawMode(3));
    EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_SetDrawMode(-1));
    EXPECT_EQ(VXVP_OK, VXVP_SetDrawMode(VXVP_DRAW_DRAWDIB));
    int n = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    EXPECT_EQ(VXVP_ERR_STARTED, VXVP_SetDrawMode(VXVP_DRAW_D3D));
    // With a player in use both checks would refuse this mode, and the bad value wins: the range
    // is looked at before the slots.
    EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_SetDrawMode(3));
    ASSERT_EQ(VXVP_OK, VXVP_Delete(n));
    // Deleting the last player is enough to unlock the setting; no restart of the module is
    // needed.
    EXPECT_EQ(VXVP_OK, VXVP_SetDrawMode(VXVP_DRAW_D3D));
}

TEST_F(VideoPlayerApi, OpenRefusesBadSizesAndUnreadableWindowsWithoutAThread)
{
    int n = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    CVpLogLines tLog;
    // szWho names the function that refuses. Sizes outside 1 to 6112 by 1 to 4096 stop in
    // VXVP_Open, while odd ones such as 101 are inside that range and are turned down by the
    // manager.
    const struct {
        int nWidth, nHeight;
        const char *szWho;
    } atSizes[] = {
        {6113, 4096, "VXVP_Open"}, {6112, 4097, "VXVP_Open"}, {0, 100, "VXVP_Open"},
        {100, 0, "VXVP_Open"},     {101, 100, "CVPMgr::OpenVidPlyer"}, {100, 101, "CVPMgr::OpenVidPlyer"},
    };
    for (const auto &t : atSizes) {
        EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_Open(n, m_hWnd, t.nWidth, t.nHeight)) << t.nWidth << "x" << t.nHeight;
        EXPECT_TRUE(AnyLine(tLog, std::string("<") + t.szWho + "> wid*hig:" + std::to_string(t.nWidth) + "*" +
                                      std::to_string(t.nHeight) + " fail"))
            << t.nWidth << "x" << t.nHeight;
    }
    // A surface that is already destroyed gives an id that is not 0 but has no client area to
    // read, which is reported differently from a missing window.
    const TPortWnd hGone = PortMemSurfaceCreate(64, 64);
    PortMemSurfaceDestroy(hGone);
    EXPECT_EQ(VXVP_ERR_NO_CLIENT_RECT, VXVP_Open(n, hGone, 320, 240));
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_Open(n, 0, 320, 240));
    // None of the refused opens may have left a render thread behind.
    EXPECT_EQ(0u, VPRenderThreadId(n));
    // A slot nobody holds gets no render thread either.
    EXPECT_EQ(VXVP_ERR_PLAYER, VXVP_Open(n + 1, m_hWnd, 320, 240));
    EXPECT_EQ(0u, VPRenderThreadId(n + 1));
    EXPECT_EQ(0, g_cVideoTimer.GetCount());
}

TEST_F(VideoPlayerApi, OpenRegistersOneRenderThreadAtTheRecordRateAndKeepsItAcrossReopens)
{
    const int n = OpenedPlayer();
    const uint32_t dwThread = VPRenderThreadId(n);
    // 40 ms is 1000 / 25: before a frame has come, the rate kept in the player's record is 25.
    EXPECT_DOUBLE_EQ(40.0, IntervalOf(n));
    EXPECT_EQ(VP_TIMER_PERIOD, g_cVideoTimer.GetPeriod());

    ASSERT_EQ(VXVP_OK, VXVP_Close(n));
    // Closing keeps the thread and its timer entry and just clears bOpen, so the reopening below
    // finds the same thread id and the timer count stays at 1.
    EXPECT_EQ(dwThread, VPRenderThreadId(n));
    EXPECT_DOUBLE_EQ(40.0, IntervalOf(n));
    EXPECT_EQ(0, g_cVPMgr.ThreadInfo(n)->bOpen.load());

    VXVP_Open(n, m_hWnd, 320, 240);
    EXPECT_EQ(dwThread, VPRenderThreadId(n));
    EXPECT_EQ(1, g_cVPMgr.ThreadInfo(n)->bOpen.load());
    EXPECT_EQ(1, g_cVideoTimer.GetCount());

    // A second player has a thread of its own.
    const TPortWnd hOther = PortMemSurfaceCreate(320, 240);
    int n2 = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n2));
    VXVP_Open(n2, hOther, 320, 240);
    EXPECT_NE(0u, VPRenderThreadId(n2));
    EXPECT_NE(dwThread, VPRenderThreadId(n2));
    EXPECT_EQ(2, g_cVideoTimer.GetCount());
    // Called here so that the second player is done with hOther before it is destroyed. TearDown
    // then finds the module already cleaned up.
    VXVP_Cleanup();
    PortMemSurfaceDestroy(hOther);
}

TEST_F(VideoPlayerApi, FrameLengthIsCheckedBeforeThePlayerAndThePacing)
{
    const int n = OpenedPlayer();
    CVpLogLines tLog;
    TTestFrame tFrame(1920, 1080, 30);
    // 1920 x 1080 x 3 / 2 is 3110400, so one byte less is the 3110399 that the log line shows. The
    // length must match exactly.
    tFrame.tInfo.dwDataLen -= 1;
    EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_InputVideoData(n, &tFrame.tInfo, 0));
    EXPECT_TRUE(AnyLine(tLog, "<CVPMgr::InputAFrame> len:3110399 != 1920*1080*1.5 fail"));
    EXPECT_DOUBLE_EQ(40.0, IntervalOf(n));  // refused before the rate counted

    const struct {
        int nWidth, nHeight;
    } atSizes[] = {{6114, 100}, {100, 4098}, {0, 100}, {101, 100}};
    for (const auto &t : atSizes) {
        // For width 0 the buffer is made with width 2, which gives 300 bytes. The frame then has
        // data and a length, and the refusal is due to the width in the record.
        TTestFrame tBad(t.nWidth == 0 ? 2 : t.nWidth, t.nHeight, 30);
        tBad.tInfo.wWidth = static_cast<uint16_t>(t.nWidth);
        EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_InputVideoData(n, &tBad.tInfo, 0)) << t.nWidth << "x" << t.nHeight;
    }
    // These frames claimed 30 a second; an interval still at 40 ms shows that a refused frame does
    // not touch the pacing.
    EXPECT_DOUBLE_EQ(40.0, IntervalOf(n));

    tFrame.tInfo.dwDataLen += 1;
    VXVP_InputVideoData(n, &tFrame.tInfo, 0);
    // With the length put right the same frame counts, and 30 a second makes 33.33 ms.
    EXPECT_NEAR(1000.0 / 30, IntervalOf(n), 1e-9);
}

TEST_F(VideoPlayerApi, RateChangesReRegisterAndARatelessFrameWakesTheThreadAtOnce)
{
    const int n = OpenedPlayer();
    TVPThreadInfo *pt = g_cVPMgr.ThreadInfo(n);
    TTestFrame tFrame(320, 240, 25);
    VXVP_InputVideoData(n, &tFrame.tInfo, 0);
    EXPECT_DOUBLE_EQ(40.0, IntervalOf(n));
    tFrame.tInfo.wFrameRate = 30;
    VXVP_InputVideoData(n, &tFrame.tInfo, 0);
    EXPECT_NEAR(33.333333, IntervalOf(n), 1e-5);
    // A new rate replaces the thread's entry instead of adding a second one.
    EXPECT_EQ(1, g_cVideoTimer.GetCount());

    // Silence the timer for this thread: only a direct wake-up can count now.
    // A tick posted before that may still wait in the queue: let the count settle first.
    ASSERT_EQ(1, g_cVideoTimer.RegisterEx(static_cast<int32_t>(VPRenderThreadId(n)), 1e9));
    int nBefore = pt->nMsgCount.load();
    // Looks up to 20 times, 150 ms apart, and stops when two counts agree. nBefore then is a
    // settled base for the exact comparison below.
    for (int i = 0; i < 20; i++) {
        usleep(150 * 1000);
        const int nNow = pt->nMsgCount.load();
        if (nNow == nBefore) {
            break;
        }
        nBefore = nNow;
    }
    tFrame.tInfo.wFrameRate = 0;
    VXVP_InputVideoData(n, &tFrame.tInfo, 0);
    EXPECT_TRUE(WaitFor([&] { return pt->nMsgCount.load() >= nBefore + 1; }));
    // Leaves time for a second message to show up; the wait before it ends with the first.
    usleep(100 * 1000);
    EXPECT_EQ(nBefore + 1, pt->nMsgCount.load()) << "one wake-up, no tick";
    EXPECT_DOUBLE_EQ(1e9, IntervalOf(n));  // the registration is left alone
    // The record is back at 25: a frame at 25 now moves the registration again.
    tFrame.tInfo.wFrameRate = 25;
    VXVP_InputVideoData(n, &tFrame.tInfo, 0);
    // The rate is compared with the player's record and not with the timer. The record already
    // says 25, so nothing is registered and the 1e9 set by the test stays.
    EXPECT_DOUBLE_EQ(1e9, IntervalOf(n));
    tFrame.tInfo.wFrameRate = 50;
    VXVP_InputVideoData(n, &tFrame.tInfo, 0);
    // 50 differs from the record, so this frame does register again, at 1000 / 50 = 20 ms.
    EXPECT_DOUBLE_EQ(20.0, IntervalOf(n));
}

TEST_F(VideoPlayerApi, ArgumentChecksOfTheSettings)
{
    int n = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    for (int nMode : {-1, 5}) {
        EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_ClearWindow(n, nMode)) << nMode;
    }
    // Multiples of 90 are not enough: -90 and 360 are refused as well as 45.
    for (int nAngle : {45, -90, 360}) {
        EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_SetRotateAngle(n, nAngle)) << nAngle;
    }
    // The limit depends on the type: type 0 takes 2 but not 3, type 1 takes 1 but not 2. Negative
    // values are refused for type 2 too, while type 7 accepts 99.
    const struct {
        int nType, nValue, nExpected;
    } atRender[] = {{0, 3, VXVP_ERR_BAD_VALUE}, {0, -1, VXVP_ERR_BAD_VALUE}, {1, 2, VXVP_ERR_BAD_VALUE},
                    {2, -1, VXVP_ERR_BAD_VALUE}, {0, 2, VXVP_OK},            {1, 1, VXVP_OK},
                    {7, 99, VXVP_OK}};
    for (const auto &t : atRender) {
        EXPECT_EQ(t.nExpected, VXVP_ConfigRenderState(n, t.nType, t.nValue)) << t.nType << " " << t.nValue;
    }
    // In order: a negative edge, left beyond 6112, top beyond 4096, then rectangles without width
    // or without height. The last one, 0 wide at the origin, shows that an empty rectangle does
    // not stand for the whole picture; a null pointer is used elsewhere for no rectangle.
    const VXVP_RECT atBad[] = {{-1, 0, 10, 10}, {6113, 0, 6200, 10}, {0, 4097, 10, 4200}, {10, 0, 10, 10},
                               {0, 10, 10, 10}, {0, 0, 0, 10}};
    for (const VXVP_RECT &rc : atBad) {
        EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_SetDisplayRegion(n, 1, &rc, m_hWnd, 1))
            << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
    }
    // The separate OSD window is not supported once its arguments pass.
    EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_OsdCreate(n, 6113, 100));
    EXPECT_EQ(VXVP_ERR_BAD_VALUE, VXVP_OsdCreate(n, 100, 0));
    EXPECT_EQ(VXVP_ERR_NOT_SUPPORTED, VXVP_OsdCreate(n, 100, 100));
    EXPECT_EQ(VXVP_ERR_NULL, VXVP_OsdShow(n, nullptr, 0, 0, 0, 0, 0));
    // An empty text passes the null check, so the answer is that the call is not supported.
    EXPECT_EQ(VXVP_ERR_NOT_SUPPORTED, VXVP_OsdShow(n, "", 0, 0, 0, 0, 0));
    EXPECT_EQ(VXVP_ERR_NOT_SUPPORTED, VXVP_OsdHide(n, 0));
    EXPECT_EQ(VXVP_ERR_PLAYER, VXVP_OsdHide(kNoPlayer, 0));
}

TEST(VideoPlayerApiVersion, VersionTextOnlyWithALength)
{
    char ach[64];
    // Filled with a marker so that bytes the call leaves alone can be recognised.
    memset(ach, '#', sizeof(ach));
    EXPECT_EQ(0x01020000, VXVP_GetVersionEx(ach, nullptr));
    // Without a length pointer the buffer stays untouched, and just the version number is
    // returned.
    EXPECT_EQ('#', ach[0]);
    int nLen = 0;
    // Without a buffer the call still reports the length, so a caller can ask for the size first
    // and then fetch the text.
    EXPECT_EQ(0x01020000, VXVP_GetVersionEx(nullptr, &nLen));
    const std::string sText = "vezoduzurivez 1.2.0 4275 4293";
    EXPECT_EQ(static_cast<int>(sText.size()), nLen);
    EXPECT_EQ(0x01020000, VXVP_GetVersionEx(ach, &nLen));
    EXPECT_EQ(sText, std::string(ach, static_cast<size_t>(nLen)));
    // No terminator is written after the text. A caller must use the length and not treat the
    // buffer as a C string.
    EXPECT_EQ('#', ach[nLen]);
}

TEST_F(VideoPlayerApi, CleanupEndsTheRenderThreadsAndUnregistersThem)
{
    const int n = OpenedPlayer();
    const uint32_t dwThread = VPRenderThreadId(n);
    CVpLogLines tLog;
    ASSERT_EQ(VXVP_OK, VXVP_Cleanup());
    EXPECT_EQ(0, g_cVideoTimer.GetCount());
    EXPECT_EQ(0u, VPRenderThreadId(n));
    // The thread's record can still be read after clean-up; its id is back at 0 and bEnded tells
    // that the thread function has ended.
    EXPECT_EQ(1, g_cVPMgr.ThreadInfo(n)->bEnded.load());
    EXPECT_TRUE(AnyLine(tLog, "<Thread_Render> draw quit"));
    // The platform name of this module was never registered: its removal fails and says so.
    EXPECT_TRUE(AnyLine(tLog, "<CVPMgr::Uninit>"));
    EXPECT_TRUE(AnyLine(tLog, "UlxUnRegistModule libvezoduzurivez.so fail"));
    // The thread left when asked, which is the opposite of the next test, where this text must
    // appear.
    EXPECT_FALSE(AnyLine(tLog, "given up"));
    (void)dwThread;
    // The slot was freed with the rest.
    ASSERT_EQ(VXVP_OK, VXVP_Startup());
    int n2 = -1;
    EXPECT_EQ(VXVP_OK, VXVP_Create(&n2));
    EXPECT_EQ(0, n2);
}

TEST_F(VideoPlayerApi, ARenderThreadThatWillNotQuitIsGivenUpNotKilled)
{
    const int n = OpenedPlayer();
    TVPThreadInfo *pt = g_cVPMgr.ThreadInfo(n);
    // Another thread holds the player while the render thread wants it for
    // its next tick; it lets go only after clean-up has asked 50 times.
    std::atomic<bool> bHeld{false};
    std::atomic<bool> bRelease{false};
    // The lock is taken on a thread of its own, so the test thread stays free to watch the
    // counters and the log.
    std::thread tHolder([&] {
        CAutoLock tGuard(g_cVPMgr.Lock(n));
        bHeld = true;
        while (!bRelease.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    TVpJoin tJoinHolder{&bRelease, &tHolder};
    // The render thread can be seen as stuck just after the lock is really held, so that comes
    // first.
    ASSERT_TRUE(WaitFor([&] { return bHeld.load(); }));
    // Each tick needs the lock: once the count stands still over several
    // 40-ms ticks, the thread is stuck on it.
    ASSERT_TRUE(WaitFor([&] {
        // 200 ms spans five ticks of 40 ms. The count must also be above 0, or a thread that has
        // not begun yet would look the same as a blocked one.
        const int nBefore = pt->nMsgCount.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return nBefore > 0 && pt->nMsgCount.load() == nBefore;
    }));

    CVpLogLines tLog;
    std::atomic<bool> bUnused{false};
    // Clean-up will itself wait for the held player, so it must not run on the thread that is to
    // release it.
    std::thread tCleanup([] { VXVP_Cleanup(); });
    // The clean-up thread has no flag to obey; bUnused merely fills the place the helper needs.
    TVpJoin tJoinCleanup{&bUnused, &tCleanup};
    // The holder lets go once clean-up has given the thread up (50 tries of
    // 100 ms) and waits for the player itself.
    const bool bGivenUp = WaitFor([&] { return AnyLine(tLog, "did not quit, given up"); }, 30);
    // Must come before any ASSERT from here on. On an early return the helper for the clean-up
    // thread would be destroyed first and join it while the holder still kept the lock, and the
    // test would hang.
    bRelease = true;
    tHolder.join();
    tCleanup.join();
    // Checked after both joins, so a failure here leaves no thread running on the test's locals.
    ASSERT_TRUE(bGivenUp);
    EXPECT_TRUE(AnyLine(tLog, std::string("[") + std::to_string(n) + "]<CVPMgr::Uninit> render thread"));
    // The id is cleared although the thread may still be running: the manager has let go of it and
    // not ended it.
    EXPECT_EQ(0u, VPRenderThreadId(n));
    // Let go of, the thread still finds its quit messages and ends by itself.
    EXPECT_TRUE(WaitFor([&] { return AnyLine(tLog, "[" + std::to_string(n) + "]<Thread_Render> draw quit"); }));
}

// Looks the commands up by name in the module's table and calls them through the found pointers,
// as a console would. The first of the ten arguments is the player number where a command needs
// one.
TEST_F(VideoPlayerApi, ConsoleCommandsReachThePlayers)
{
    PFUlxCmd pfGetRef = UlxCmdFind(RDX_MODULE_NAME, "vpgetref");
    PFUlxCmd pfSave = UlxCmdFind(RDX_MODULE_NAME, "vpsave");
    PFUlxCmd pfHelp = UlxCmdFind(RDX_MODULE_NAME, "vphelp");
    ASSERT_NE(nullptr, pfGetRef);
    ASSERT_NE(nullptr, pfSave);
    ASSERT_NE(nullptr, pfHelp);
    // The commands go through the same player check as the flat calls and pass its code on.
    EXPECT_EQ(VXVP_ERR_PLAYER, pfGetRef(kNoPlayer, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(VXVP_ERR_PLAYER, pfSave(kNoPlayer, 7, 0, 0, 0, 0, 0, 0, 0, 0));
    int n = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    // A save can be requested on a player that has no window and no picture yet.
    EXPECT_EQ(VXVP_OK, pfSave(n, 7, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(0, pfHelp(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(VideoPlayerApiInEngine, TheEngineStartsAndStopsTheModule)
{
    g_dwUlxQuitPauseMs = 0;
    ASSERT_EQ(1, PLAYVX_Startup());
    EXPECT_FALSE(g_cVPMgr.OwnsPlatform());  // the engine brought the platform up first
    int n = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&n));
    const TPortWnd hWnd = PortMemSurfaceCreate(64, 48);
    VXVP_Open(n, hWnd, 64, 48);
    EXPECT_NE(0u, VPRenderThreadId(n));
    // The engine's stop must clean the module up too: the thread and timer entry are gone, and a
    // create is refused as before a start.
    PLAYVX_Cleanup();
    EXPECT_EQ(0u, VPRenderThreadId(n));
    EXPECT_EQ(0, g_cVideoTimer.GetCount());
    EXPECT_EQ(VXVP_ERR_NOT_STARTED, VXVP_Create(&n));
    PortMemSurfaceDestroy(hWnd);
}

TEST_F(VideoPlayerApi, OpeningOnAnotherPlayersWindowTakesItOver)
{
    int nA = -1;
    int nB = -1;
    ASSERT_EQ(VXVP_OK, VXVP_Create(&nA));
    ASSERT_EQ(VXVP_OK, VXVP_Create(&nB));
    const TPortWnd hSecond = PortMemSurfaceCreate(160, 120);
    ASSERT_EQ(VXVP_OK, VXVP_Open(nA, m_hWnd, 320, 240));
    // Gives the first player a second window, so the test can tell losing one window from losing
    // the whole player.
    ASSERT_EQ(VXVP_OK, VXVP_SetDisplayRegion(nA, 1, nullptr, hSecond, 1));
    int nMode = -1;
    ASSERT_EQ(VXVP_OK, VXVP_GetDrawMode(nA, &nMode));

    // A slot nobody holds cannot take the window.
    EXPECT_EQ(VXVP_ERR_PLAYER, VXVP_Open(nB + 1, m_hWnd, 320, 240));
    EXPECT_EQ(VXVP_OK, VXVP_GetDrawMode(nA, &nMode));

    ASSERT_EQ(VXVP_OK, VXVP_Open(nB, m_hWnd, 320, 240));
    // The first player still exists, but its main region has lost the renderer, so the question
    // about its draw mode has no answer any more.
    EXPECT_EQ(VXVP_ERR_NO_RENDERER, VXVP_GetDrawMode(nA, &nMode));
    EXPECT_EQ(nullptr, g_cVPMgr.Player(nA)->Renderer(0));
    EXPECT_NE(nullptr, g_cVPMgr.Player(nA)->Renderer(1));  // its other window stays
    EXPECT_EQ(VXVP_OK, VXVP_GetDrawMode(nB, &nMode));
    TTestFrame tFrame(320, 240, 25);
    // The new owner can use the window at once, without the first player being closed.
    EXPECT_EQ(VXVP_OK, VXVP_InputVideoData(nB, &tFrame.tInfo, 0));
    VXVP_Cleanup();
    PortMemSurfaceDestroy(hSecond);
}

TEST_F(VideoPlayerApi, CloseResetsTheSettingsAndResetDeviceKeepsThem)
{
    // The two calls differ in one result, the rotation afterwards: 0 for close and 90 for a device
    // reset. What follows the call is checked the same way for both.
    const struct {
        const char *szWhat;
        std::function<int(int)> fn;
        int nRotateAfter;
    } atCases[] = {
        {"close", [](int n) { return VXVP_Close(n); }, 0},
        {"reset device", [](int n) { return VXVP_ResetDevice(n); }, 90},
    };
    for (const auto &t : atCases) {
        const int n = OpenedPlayer();
        TVPThreadInfo *pt = g_cVPMgr.ThreadInfo(n);
        const uint32_t dwThread = VPRenderThreadId(n);
        ASSERT_EQ(VXVP_OK, VXVP_SetRotateAngle(n, 90)) << t.szWhat;
        ASSERT_EQ(VXVP_OK, t.fn(n)) << t.szWhat;
        EXPECT_EQ(t.nRotateAfter, g_cVPMgr.Player(n)->Region(0)->nRotateAngle) << t.szWhat;
        EXPECT_EQ(0, pt->bOpen.load()) << t.szWhat;
        EXPECT_EQ(1, pt->nState.load()) << t.szWhat;
        // The thread and its pacing stay for the next open.
        EXPECT_EQ(dwThread, VPRenderThreadId(n)) << t.szWhat;
        EXPECT_DOUBLE_EQ(40.0, IntervalOf(n)) << t.szWhat;
        // Frees the slot and the window, so the second case starts from a new player with default
        // settings.
        ASSERT_EQ(VXVP_OK, VXVP_Delete(n)) << t.szWhat;
    }
    EXPECT_EQ(VXVP_ERR_PLAYER, VXVP_ResetDevice(kNoPlayer));
}

TEST_F(VideoPlayerApi, DrawModeAskedWhileOtherThreadsCloseAndReopen)
{
    const int n = OpenedPlayer();
    std::atomic<bool> bStop{false};
    // Closes, reopens and feeds the player without pause, so the questions below fall at arbitrary
    // points of that cycle.
    std::thread tChurn([&] {
        TTestFrame tFrame(320, 240, 25);
        while (!bStop.load()) {
            VXVP_Close(n);
            VXVP_Open(n, m_hWnd, 320, 240);
            VXVP_InputVideoData(n, &tFrame.tInfo, 0);
        }
    });
    // Stops and joins the thread when the test returns, before TearDown cleans up the module and
    // destroys the window it uses.
    TVpJoin tJoin{&bStop, &tChurn};
    int nAnswers = 0;
    for (int i = 0; i < 2000; ++i) {
        int nMode = -1;
        const int nRet = VXVP_GetDrawMode(n, &nMode);
        // While the player is closed the missing renderer is a proper answer. Any other code would
        // mean that the question met a half-closed player.
        ASSERT_TRUE(nRet == VXVP_OK || nRet == VXVP_ERR_NO_RENDERER) << nRet;
        if (nRet == VXVP_OK) {
            ASSERT_TRUE(nMode >= VXVP_DRAW_D3D && nMode <= VXVP_DRAW_DRAWDIB) << nMode;
            ++nAnswers;
        }
    }
    // At least one question must have found an open player, or the check of the mode would not
    // have run.
    EXPECT_GT(nAnswers, 0);
}
