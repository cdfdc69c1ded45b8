// Live channels of the demo recorder played into windows of a real X server
// (the test runs under scripts/with-xvfb): the events, the pictures as xwd
// sees them against ffmpeg's decode of the recorder's loop files, the stream
// faults the recorder makes on demand, stopping from every thread there is,
// the codes for bad arguments, and the trace.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include "palvex.h"
#include "palvextestkit.h"
#include "palvexsuite.h"
#include "threadcount.h"

using namespace palvextest;

namespace {

const int kW = 352;
const int kH = 288;
const char kPassword[] = "Demo@1234";

class PalvexPlay : public CPalvexSuite {
protected:
    static void SetUpTestSuite()
    {
        StartSuite("palvex-play", R"({
          "live": {"sizes": ["352x288", "176x144", "176x144"]},
          "channels": [
            {"id": 1, "name": "One", "online": true},
            {"id": 2, "name": "Two", "online": true},
            {"id": 3, "name": "Rules", "online": true, "rules": [{"width": 704, "height": 576, "shapes": [
              {"type": "rect", "points": [[10, 20], [300, 200]], "line": [255, 0, 0], "width": 2, "fill": null},
              {"type": "polygon", "points": [[0, 0], [100, 0], [50, 80]], "line": [0, 255, 0], "width": 1,
               "fill": [0, 64, 0]},
              {"type": "text", "at": [10, 10], "text": "Gate", "size": 12, "weight": 5, "color": [255, 255, 0]}]}]}
          ]})");
    }

    static std::string LoopFile(int nChn, const char *pszSize = "352x288")
    {
        return s_pRec->Dir() + "/media/live-v1-ch" + std::to_string(nChn) + "-s1-" + pszSize + ".h264";
    }
};

// A handle started as the live view starts one; stopped when the test ends.
class CPlay {
public:
    CPlay(const TDecRtspTcpPlayParam &t) { m_nRet = DEC_StartPlayRtspTcp(t, &m_dwHandle); }
    ~CPlay() { Stop(); }
    int Stop()
    {
        const uint32_t dw = m_dwHandle;
        m_dwHandle = 0;
        return dw != 0 ? DEC_StopPlay(dw) : DEC_ERR_INVALID_HANDLE;
    }
    int Ret() const { return m_nRet; }
    uint32_t Handle() const { return m_dwHandle; }

private:
    int m_nRet = -1;
    uint32_t m_dwHandle = 0;
};

// The block of the channel's colour (w/16, h/8, w/6 x h/5), inside its edges.
struct TBlock {
    int x, y, w, h;
};
TBlock BlockOf(int nW, int nH)
{
    return TBlock{nW / 16 + 4, nH / 8 + 4, nW / 6 - 8, nH / 5 - 8};
}

void ExpectPicture(const TShot &shot, const std::vector<std::vector<uint8_t>> &vOwn,
                   const std::vector<std::vector<uint8_t>> &vOther, double dMin, const std::string &strName)
{
    ASSERT_FALSE(vOwn.empty());
    const auto best = BestMatch(shot.vRgb, vOwn);
    EXPECT_GT(best.second, dMin) << strName << ": no loop frame matches " << shot.strPng;
    if (!vOther.empty() && best.first >= 0 && best.first < static_cast<int>(vOther.size())) {
        // another channel's picture of the same moment differs in its block and its number
        EXPECT_LT(Psnr(shot.vRgb, vOther[best.first]), best.second - 6) << strName;
    }
    // the still part: the channel's block, as ImageMagick compares it
    const TBlock b = BlockOf(shot.nWidth, shot.nHeight);
    const std::string strShot =
        SavePng(Crop(shot.vRgb, shot.nWidth, b.x, b.y, b.w, b.h), b.w, b.h, strName + "-block");
    const std::string strLoop = SavePng(Crop(vOwn[best.first < 0 ? 0 : best.first], shot.nWidth, b.x, b.y, b.w, b.h),
                                        b.w, b.h, strName + "-loopblock");
    EXPECT_GT(ImageMagickPsnr(strShot, strLoop), dMin) << strName;
}

TEST_F(PalvexPlay, PicturesOfTheChannelFillTheWindowAndFollowItsSize)
{
    CTestWindow wnd1(kW, kH, 0, 0);  // room to grow to 528 x 432
    CTestWindow wnd2(kW, kH, 600, 0);
    ASSERT_TRUE(wnd1.Ok() && wnd2.Ok());
    CEventLog log1;
    CEventLog log2;
    // the recorder makes a stream's mount at its first play, which a loaded
    // machine takes long for: one at a time, then both play side by side
    CPlay play1(LiveParam(Url(1), wnd1.Id(), &CEventLog::CallBack, &log1));
    ASSERT_EQ(0, play1.Ret());
    ASSERT_TRUE(log1.WaitFor(DEC_EVENT_SHOWN, 3, 30000)) << "no pictures";
    // the form the live view asks for with audio: the video plays, the audio waits for its calls
    CPlay play2(LiveParam(Url(2) + "/audio1", wnd2.Id(), &CEventLog::CallBack, &log2));
    ASSERT_EQ(0, play2.Ret());
    EXPECT_NE(play1.Handle(), play2.Handle());
    ASSERT_TRUE(log2.WaitFor(DEC_EVENT_SHOWN, 3, 30000)) << "no pictures";
    const TShot shot = Screenshot(wnd1.Id(), "live-ch1");
    ASSERT_EQ(kW, shot.nWidth);
    const auto vLoop1 = FfmpegFrames(LoopFile(1), kW, kH);
    const auto vLoop2 = FfmpegFrames(LoopFile(2), kW, kH);
    EXPECT_EQ(100u, vLoop1.size());
    ExpectPicture(shot, vLoop1, vLoop2, 30, "live-ch1");
    ExpectPicture(Screenshot(wnd2.Id(), "live-ch2"), vLoop2, vLoop1, 30, "live-ch2");

    // bigger and smaller: the next pictures are scaled to the window
    const struct {
        int w, h;
    } atSize[] = {{528, 432}, {176, 144}};
    for (const auto &t : atSize) {
        const std::string strName = "live-ch1-" + std::to_string(t.w) + "x" + std::to_string(t.h);
        wnd1.Resize(t.w, t.h);
        ASSERT_TRUE(log1.WaitFor(DEC_EVENT_SHOWN, log1.Count(DEC_EVENT_SHOWN) + 3, 30000));
        const TShot scaled = Screenshot(wnd1.Id(), strName);
        ASSERT_EQ(t.w, scaled.nWidth);
        ASSERT_EQ(t.h, scaled.nHeight);
        const std::string strScale = "scale=" + std::to_string(t.w) + ":" + std::to_string(t.h) + ":flags=bilinear";
        ExpectPicture(scaled, FfmpegFrames(LoopFile(1), t.w, t.h, strScale), {}, 25, strName);
    }
    EXPECT_EQ(0, play1.Stop());
    EXPECT_EQ(1, log1.Count(DEC_EVENT_READY));
    EXPECT_EQ(0, log1.Count(DEC_EVENT_TEARDOWN));
    const std::vector<TEvent> v = log1.Events();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(DEC_EVENT_READY, v[0].nEvent);
    EXPECT_EQ(play2.Handle(), log2.Events()[0].dwHandle);
}

TEST_F(PalvexPlay, RealTimeShownComesAtLeastOnceASecond)
{
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    CPlay play(LiveParam(Url(1), wnd.Id(), &CEventLog::CallBack, &log));
    ASSERT_EQ(0, play.Ret());
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 1, 30000));
    // The first one comes with the first picture, then a few each second.
    const double dFirst = log.Now();
    usleep(4000 * 1000);
    EXPECT_EQ(0, play.Stop());
    double dLast = -1;
    double dGap = 0;
    int nShown = 0;
    for (const TEvent &t : log.Events()) {
        if (t.nEvent == DEC_EVENT_SHOWN) {
            dGap = dLast < 0 ? 0 : std::max(dGap, t.dAt - dLast);
            dLast = t.dAt;
            ++nShown;
        }
    }
    EXPECT_LE(dGap, 1.0);
    EXPECT_GE(nShown, 8) << "in " << log.Now() - dFirst << " s";
    EXPECT_EQ(1, log.Count(DEC_EVENT_READY));
}

TEST_F(PalvexPlay, WrongPasswordTearsDownWithoutReady)
{
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    CPlay play(LiveParam(Url(1), wnd.Id(), &CEventLog::CallBack, &log, "admin", "Wrong@5678"));
    ASSERT_EQ(0, play.Ret());
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_TEARDOWN, 1, 15000));
    const std::vector<TEvent> v = log.Events();
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(static_cast<uint32_t>(DEC_TEARDOWN_REFUSED), v[0].dwParam);
    EXPECT_EQ(play.Handle(), v[0].dwHandle);
    // the handle stays until it is stopped
    EXPECT_EQ(0, play.Stop());
}

TEST_F(PalvexPlay, RealTimeStallStopsPicturesAndResumeBringsThemBack)
{
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    CPlay play(LiveParam(Url(1), wnd.Id(), &CEventLog::CallBack, &log));
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 2, 30000));
    ASSERT_TRUE(s_pRec->RtspStall(1));
    const double dStall = log.Now();
    usleep(3500 * 1000);
    const double dQuietFrom = dStall + 2.0;
    for (const TEvent &t : log.Events()) {
        EXPECT_FALSE(t.nEvent == DEC_EVENT_SHOWN && t.dAt > dQuietFrom) << "pictures " << t.dAt - dStall
                                                                         << " s after the stall";
    }
    const int nBefore = log.Count(DEC_EVENT_SHOWN);
    ASSERT_TRUE(s_pRec->RtspResume(1));
    EXPECT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, nBefore + 2, 5000)) << "no pictures after resume";
    EXPECT_EQ(0, log.Count(DEC_EVENT_TEARDOWN));
    EXPECT_EQ(1, log.Count(DEC_EVENT_READY));
}

TEST_F(PalvexPlay, StoppedListenerTearsDown)
{
    CTestWindow wnd(kW, kH);
    ASSERT_TRUE(wnd.Ok());
    CEventLog log;
    CPlay play(LiveParam(Url(1), wnd.Id(), &CEventLog::CallBack, &log));
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 1, 30000));
    ASSERT_TRUE(s_pRec->RtspStop());
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_TEARDOWN, 1, 15000));
    const std::vector<TEvent> v = log.Events();
    const uint32_t dwReason = v.back().dwParam;
    EXPECT_TRUE(dwReason == DEC_TEARDOWN_ENDED || dwReason == DEC_TEARDOWN_LOST) << dwReason;
    // nothing after it
    const size_t nAfter = v.size();
    usleep(500 * 1000);
    EXPECT_EQ(nAfter, log.Events().size());
    EXPECT_EQ(DEC_EVENT_TEARDOWN, log.Events().back().nEvent);

    // a handle started while nothing listens is refused at once
    CEventLog logLate;
    CPlay late(LiveParam(Url(1), wnd.Id(), &CEventLog::CallBack, &logLate));
    ASSERT_TRUE(logLate.WaitFor(DEC_EVENT_TEARDOWN, 1, 15000));
    EXPECT_EQ(static_cast<uint32_t>(DEC_TEARDOWN_REFUSED), logLate.Events()[0].dwParam);
    EXPECT_TRUE(s_pRec->RtspStart());
}

// Each stop returns only when no callback of its handle runs or will run:
// a callback that runs after the stop returned finds its handle's flag up.
struct TWatched {
    std::atomic<bool> bStopped{false};
    std::atomic<int> nLate{0};
    std::atomic<int> nCalls{0};
};

void WatchedCallBack(TDecCallBackInfo tInfo)
{
    TWatched *p = static_cast<TWatched *>(tInfo.pUser);
    p->nCalls++;
    usleep(2000);  // widen the window in which a stop may land
    if (p->bStopped.load()) {
        p->nLate++;
    }
}

TEST_F(PalvexPlay, StopFromAnotherThreadLeavesNoCallbackRunning)
{
    const int kHandles = 4;
    std::vector<std::unique_ptr<CTestWindow>> vWnd;
    std::vector<std::unique_ptr<TWatched>> vWatch;
    std::vector<uint32_t> vHandle;
    for (int round = 0; round < 3; ++round) {
        vWnd.clear();
        vWatch.clear();
        vHandle.clear();
        for (int i = 0; i < kHandles; ++i) {
            vWnd.emplace_back(new CTestWindow(176, 144));
            vWatch.emplace_back(new TWatched);
            uint32_t dw = 0;
            ASSERT_EQ(0, DEC_StartPlayRtspTcp(LiveParam(Url(1 + i % 2), vWnd.back()->Id(), &WatchedCallBack,
                                                        vWatch.back().get()),
                                              &dw));
            vHandle.push_back(dw);
        }
        for (int i = 0; i < kHandles; ++i) {
            for (int n = 0; n < 300 && vWatch[i]->nCalls.load() < 2 + round; ++n) {
                usleep(20000);
            }
        }
        std::vector<std::thread> vStoppers;
        for (int i = 0; i < kHandles; ++i) {
            vStoppers.emplace_back([&, i] {
                EXPECT_EQ(0, DEC_StopPlay(vHandle[i]));
                vWatch[i]->bStopped = true;
            });
        }
        for (std::thread &t : vStoppers) {
            t.join();
        }
        usleep(100 * 1000);
        for (int i = 0; i < kHandles; ++i) {
            EXPECT_EQ(0, vWatch[i]->nLate.load()) << "handle " << vHandle[i];
            EXPECT_GE(vWatch[i]->nCalls.load(), 1);
        }
    }
}

// Inside its own callback a handle cannot be stopped; other calls work there,
// also stopping another handle.
struct TInside {
    uint32_t dwOwn = 0;
    uint32_t dwOther = 0;
    std::atomic<bool> bDone{false};
    int nStopOwn = -1;
    int nSetCallBack = -1;
    int nSync = -1;
    int nStopOther = -1;
    bool bInsideOwnThread = false;
};

void InsideCallBack(TDecCallBackInfo tInfo)
{
    TInside *p = static_cast<TInside *>(tInfo.pUser);
    if (tInfo.nEvent != DEC_EVENT_SHOWN || p->bDone.load() || p->dwOwn == 0) {
        return;
    }
    p->nStopOwn = DEC_StopPlay(p->dwOwn);
    p->nSetCallBack = DEC_SetPlayCallBack(p->dwOwn, &InsideCallBack, p);
    p->nSync = DEC_VerticalSyncEnable(p->dwOwn, 1);
    p->nStopOther = DEC_StopPlay(p->dwOther);
    p->bDone = true;
}

TEST_F(PalvexPlay, InsideItsOwnCallbackAHandleCannotBeStopped)
{
    CTestWindow wnd1(176, 144);
    CTestWindow wnd2(176, 144);
    CEventLog logOther;
    CPlay other(LiveParam(Url(2), wnd2.Id(), &CEventLog::CallBack, &logOther));
    ASSERT_EQ(0, other.Ret());
    TInside tInside;
    tInside.dwOther = other.Handle();
    // started without a callback, which is set once the handle is known
    CPlay own(LiveParam(Url(1), wnd1.Id(), nullptr, nullptr));
    ASSERT_EQ(0, own.Ret());
    tInside.dwOwn = own.Handle();
    ASSERT_EQ(0, DEC_SetPlayCallBack(own.Handle(), &InsideCallBack, &tInside));
    for (int n = 0; n < 300 && !tInside.bDone.load(); ++n) {
        usleep(50000);
    }
    ASSERT_TRUE(tInside.bDone.load());
    EXPECT_EQ(DEC_ERR_IN_CALLBACK, tInside.nStopOwn);
    EXPECT_EQ(0, tInside.nSetCallBack);
    EXPECT_EQ(0, tInside.nSync);
    EXPECT_EQ(0, tInside.nStopOther);
    EXPECT_EQ(DEC_ERR_INVALID_HANDLE, other.Stop());  // already stopped from the callback
    EXPECT_EQ(0, own.Stop());
}

// Two handles whose callbacks stop each other at the same moment: one stop
// is refused instead of both waiting for ever.
struct TCross {
    uint32_t dwTarget = 0;
    std::atomic<int> *pnArrived = nullptr;
    std::atomic<bool> bDone{false};
    int nRet = -1;
};

void CrossCallBack(TDecCallBackInfo tInfo)
{
    TCross *p = static_cast<TCross *>(tInfo.pUser);
    if (tInfo.nEvent != DEC_EVENT_SHOWN || p->bDone.load() || p->dwTarget == 0) {
        return;
    }
    (*p->pnArrived)++;
    for (int n = 0; n < 500 && p->pnArrived->load() < 2; ++n) {
        usleep(10000);
    }
    p->nRet = DEC_StopPlay(p->dwTarget);
    p->bDone = true;
}

TEST_F(PalvexPlay, HandlesStoppingEachOtherFromTheirCallbacksDoNotHang)
{
    CTestWindow wnd1(176, 144);
    CTestWindow wnd2(176, 144);
    std::atomic<int> nArrived{0};
    TCross a;
    TCross b;
    a.pnArrived = b.pnArrived = &nArrived;
    CPlay playA(LiveParam(Url(1), wnd1.Id(), nullptr, nullptr));
    CPlay playB(LiveParam(Url(2), wnd2.Id(), nullptr, nullptr));
    a.dwTarget = playB.Handle();
    b.dwTarget = playA.Handle();
    ASSERT_EQ(0, DEC_SetPlayCallBack(playA.Handle(), &CrossCallBack, &a));
    ASSERT_EQ(0, DEC_SetPlayCallBack(playB.Handle(), &CrossCallBack, &b));
    for (int n = 0; n < 600 && !(a.bDone.load() && b.bDone.load()); ++n) {
        usleep(50000);
    }
    ASSERT_TRUE(a.bDone.load() && b.bDone.load());
    // one stopped the other; the other was refused
    EXPECT_EQ(1, (a.nRet == 0) + (b.nRet == 0)) << a.nRet << " " << b.nRet;
    EXPECT_EQ(1, (a.nRet == DEC_ERR_IN_CALLBACK) + (b.nRet == DEC_ERR_IN_CALLBACK));
    // the survivor is stopped here, the other is gone
    EXPECT_EQ(1, (playA.Stop() == 0) + (playB.Stop() == 0));
}

int CountSockets()
{
    int n = 0;
    DIR *p = opendir("/proc/self/fd");
    while (dirent *pEntry = p != nullptr ? readdir(p) : nullptr) {
        char achLink[256] = {};
        const std::string strPath = std::string("/proc/self/fd/") + pEntry->d_name;
        if (readlink(strPath.c_str(), achLink, sizeof(achLink) - 1) > 0 && strncmp(achLink, "socket:", 7) == 0) {
            ++n;
        }
    }
    if (p != nullptr) {
        closedir(p);
    }
    return n;
}

TEST_F(PalvexPlay, FiftyStartsAndStopsLeaveNoThreadOrSocket)
{
    CTestWindow wnd(176, 144);
    ASSERT_TRUE(wnd.Ok());
    {
        // the start calls' shared window check opens its connection once
        CEventLog log;
        CPlay warm(LiveParam(Url(1), wnd.Id(), &CEventLog::CallBack, &log));
        ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 1, 30000));
    }
    const int nThreads = CountThreads();
    const int nSockets = CountSockets();
    for (int i = 0; i < 50; ++i) {
        CEventLog log;
        uint32_t dw = 0;
        ASSERT_EQ(0, DEC_StartPlayRtspTcp(LiveParam(Url(1 + i % 2), wnd.Id(), &CEventLog::CallBack, &log), &dw));
        // half of them stop while the stream is still being set up
        if (i % 2 == 0) {
            EXPECT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 1, 30000)) << "cycle " << i;
        } else if (i % 4 == 1) {
            usleep(20000);
        }
        ASSERT_EQ(0, DEC_StopPlay(dw));
    }
    // a joined thread may stay listed a moment longer on a busy machine
    for (int n = 0; n < 50 && CountThreads() != nThreads; ++n) {
        usleep(100000);
    }
    EXPECT_EQ(nThreads, CountThreads());
    EXPECT_EQ(nSockets, CountSockets());
    const std::string strSs =
        RunOutput("ss -tnp 'dport = :" + std::to_string(s_pRec->RtspPort()) + "' | grep 'pid=" +
                  std::to_string(getpid()) + ",' ; true");
    EXPECT_EQ("", strSs);
    // every session ended at the recorder too (a busy recorder drops a closed client's late)
    std::vector<nlohmann::json> vSessions;
    for (int n = 0; n < 600; ++n) {
        vSessions = s_pRec->RtspSessions();
        if (vSessions.empty()) {
            break;
        }
        usleep(100000);
    }
    EXPECT_TRUE(vSessions.empty()) << nlohmann::json(vSessions).dump();
}

TEST_F(PalvexPlay, BadArgumentsGiveCodes)
{
    CTestWindow wnd(176, 144);
    ASSERT_TRUE(wnd.Ok());
    const TDecRtspTcpPlayParam tGood = LiveParam(Url(1), wnd.Id(), nullptr, nullptr);
    uint32_t dwStopped = 0;
    ASSERT_EQ(0, DEC_StartPlayRtspTcp(tGood, &dwStopped));
    ASSERT_EQ(0, DEC_StopPlay(dwStopped));

    CTestWindow gone(16, 16);
    const uint32_t dwGone = gone.Id();
    gone.Destroy();
    const struct {
        const char *pszName;
        void (*pfBreak)(TDecRtspTcpPlayParam *, uint32_t);
        int nWant;
    } atStart[] = {
        {"user without end", [](TDecRtspTcpPlayParam *p, uint32_t) { memset(p->szUserName, 'u', 65); },
         DEC_ERR_INVALID_PARAM},
        {"password without end", [](TDecRtspTcpPlayParam *p, uint32_t) { memset(p->szPassword, 'p', 65); },
         DEC_ERR_INVALID_PARAM},
        {"address without end", [](TDecRtspTcpPlayParam *p, uint32_t) { memset(p->szUrl, 'r', 514); },
         DEC_ERR_INVALID_PARAM},
        {"empty address", [](TDecRtspTcpPlayParam *p, uint32_t) { p->szUrl[0] = 0; }, DEC_ERR_INVALID_PARAM},
        {"http address", [](TDecRtspTcpPlayParam *p, uint32_t) { strcpy(p->szUrl, "http://127.0.0.1/live"); },
         DEC_ERR_INVALID_PARAM},
        {"line break in the address",
         [](TDecRtspTcpPlayParam *p, uint32_t) { strcpy(p->szUrl, "rtsp://127.0.0.1/a\r\nX: 1"); },
         DEC_ERR_INVALID_PARAM},
        {"all-zero record", [](TDecRtspTcpPlayParam *p, uint32_t) { memset(p, 0, sizeof(*p)); },
         DEC_ERR_INVALID_PARAM},
        {"no window", [](TDecRtspTcpPlayParam *p, uint32_t) { p->dwWnd = 0; }, DEC_ERR_NO_WINDOW},
        {"destroyed window", [](TDecRtspTcpPlayParam *p, uint32_t dw) { p->dwWnd = dw; }, DEC_ERR_NO_WINDOW},
        {"never a window", [](TDecRtspTcpPlayParam *p, uint32_t) { p->dwWnd = 0x1fffff0; }, DEC_ERR_NO_WINDOW},
    };
    for (const auto &t : atStart) {
        TDecRtspTcpPlayParam tParam = tGood;
        t.pfBreak(&tParam, dwGone);
        uint32_t dw = 0xdeadbeef;
        EXPECT_EQ(t.nWant, DEC_StartPlayRtspTcp(tParam, &dw)) << t.pszName;
        EXPECT_EQ(0u, dw) << t.pszName;
    }
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartPlayRtspTcp(tGood, nullptr));

    const struct {
        const char *pszName;
        uint32_t dwHandle;
    } atHandle[] = {{"zero", 0}, {"never given", 0x7ffffff0}, {"stopped", dwStopped}};
    for (const auto &t : atHandle) {
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopPlay(t.dwHandle)) << t.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_SetPlayCallBack(t.dwHandle, &CEventLog::CallBack, nullptr)) << t.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_SetIntellRuleInfoCallBack(t.dwHandle, nullptr, nullptr)) << t.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_VerticalSyncEnable(t.dwHandle, 1)) << t.pszName;
        EXPECT_EQ(0, DEC_IsLocalRecording(t.dwHandle)) << t.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_PlayAudio(t.dwHandle, 2)) << t.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_SetAudioVolume(t.dwHandle, 100)) << t.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_LocalSnapshot(t.dwHandle, "/tmp/x.jpg")) << t.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StartLocalRecord(t.dwHandle, "/tmp/x.mp4", 0)) << t.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopLocalRecord(t.dwHandle)) << t.pszName;
        EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_SetDisplayRegion(t.dwHandle, TDecDisplayRegion{0, 10, 0, 10, 0, 1}))
            << t.pszName;
    }

    // an empty RTP record names no sender
    uint32_t dw = 0xdeadbeef;
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartPlayRtp(TDecRtpPlayParam(), &dw));
    EXPECT_EQ(0u, dw);
    // an empty capture record names no receiver, and gets no handle
    dw = 0xdeadbeef;
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartAudioCaptureAndSend(TDecAudioCaptureParam(), &dw));
    EXPECT_EQ(0u, dw);
    EXPECT_EQ(0, DEC_IsAudioCapture(dw));
    EXPECT_EQ(DEC_ERR_INVALID_HANDLE, DEC_StopAudioCaptureAndSend(0x7ffffff0));
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_LocalSnapshot(1, nullptr));
    EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_StartLocalRecord(1, "", 0));
    // a region must have a size; all zero (or disabled) is the whole picture
    for (const TDecDisplayRegion &t : {TDecDisplayRegion{10, 5, 0, 10, 0, 1}, TDecDisplayRegion{0, 10, 10, 10, 0, 1},
                                       TDecDisplayRegion{-2, 10, 0, 10, 0, 1}}) {
        EXPECT_EQ(DEC_ERR_INVALID_PARAM, DEC_SetDisplayRegion(1, t));
    }

    // after the last clean-up nothing starts until the next start-up
    ASSERT_EQ(0, DEC_Cleanup());
    EXPECT_EQ(DEC_ERR_NOT_INIT, DEC_StartPlayRtspTcp(tGood, &dw));
    ASSERT_EQ(0, DEC_Init());
}

TEST_F(PalvexPlay, ADestroyedWindowEndsItsHandleOnly)
{
    CTestWindow kept(176, 144);
    std::unique_ptr<CTestWindow> pGone(new CTestWindow(176, 144));
    CEventLog logKept;
    CEventLog logGone;
    CPlay playKept(LiveParam(Url(1), kept.Id(), &CEventLog::CallBack, &logKept));
    CPlay playGone(LiveParam(Url(2), pGone->Id(), &CEventLog::CallBack, &logGone));
    ASSERT_TRUE(logGone.WaitFor(DEC_EVENT_SHOWN, 2, 30000));
    pGone.reset();
    ASSERT_TRUE(logGone.WaitFor(DEC_EVENT_TEARDOWN, 1, 10000));
    EXPECT_EQ(static_cast<uint32_t>(DEC_TEARDOWN_NO_WINDOW), logGone.Events().back().dwParam);
    const int nKept = logKept.Count(DEC_EVENT_SHOWN);
    EXPECT_TRUE(logKept.WaitFor(DEC_EVENT_SHOWN, nKept + 2, 10000));
    EXPECT_EQ(0, logKept.Count(DEC_EVENT_TEARDOWN));
    EXPECT_EQ(0, playGone.Stop());
}

TEST_F(PalvexPlay, ACallBackSetAfterTheStartHearsWhatCameBefore)
{
    CTestWindow wnd(176, 144);
    // the stream was refused before anyone listened
    CPlay refused(LiveParam(Url(1), wnd.Id(), nullptr, nullptr, "admin", "Wrong@5678"));
    ASSERT_EQ(0, refused.Ret());
    usleep(1500 * 1000);
    CEventLog logRefused;
    ASSERT_EQ(0, DEC_SetPlayCallBack(refused.Handle(), &CEventLog::CallBack, &logRefused));
    ASSERT_TRUE(logRefused.WaitFor(DEC_EVENT_TEARDOWN, 1, 5000));
    EXPECT_EQ(1u, logRefused.Events().size());

    // the stream played before anyone listened: ready still comes first
    CPlay played(LiveParam(Url(1), wnd.Id(), nullptr, nullptr));
    ASSERT_EQ(0, played.Ret());
    usleep(1500 * 1000);
    CEventLog log;
    ASSERT_EQ(0, DEC_SetPlayCallBack(played.Handle(), &CEventLog::CallBack, &log));
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 1, 5000));
    EXPECT_EQ(DEC_EVENT_READY, log.Events()[0].nEvent);
    EXPECT_EQ(1, log.Count(DEC_EVENT_READY));
}

struct TRules {
    std::mutex mtx;
    std::vector<TDecIntellRuleInfo> v;
    int nCount = 0;
};

void RulesCallBack(TDecIntellRuleInfo tInfo, void *pUser)
{
    TRules *p = static_cast<TRules *>(pUser);
    std::lock_guard<std::mutex> lock(p->mtx);
    ++p->nCount;
    if (p->v.size() < 5) {
        p->v.push_back(tInfo);
    }
}

// The first rule message's payload (after its UUID) as ffmpeg's header trace of the stream reads it.
std::vector<int> TracedRulePayload(const std::string &strUrl)
{
    const std::string strOut =
        RunOutput("timeout 20 ffmpeg -hide_banner -nostdin -rtsp_transport tcp -i '" + strUrl +
                  "' -c copy -bsf:v trace_headers -frames:v 3 -f null - 2>&1 | grep user_data_payload_byte");
    std::vector<int> v;
    std::istringstream in(strOut);
    std::string strLine;
    while (std::getline(in, strLine)) {
        const size_t nAt = strLine.find("user_data_payload_byte[");
        const size_t nEq = strLine.rfind(" = ");
        if (nAt == std::string::npos || nEq == std::string::npos) {
            continue;
        }
        if (atoi(strLine.c_str() + nAt + 23) == 0 && !v.empty()) {
            break;  // the next picture's message
        }
        v.push_back(atoi(strLine.c_str() + nEq + 3));
    }
    return v;
}

TEST_F(PalvexPlay, TheStreamsRulesReachTheRuleCallBack)
{
    CTestWindow wnd(176, 144);
    CEventLog log;
    CPlay play(LiveParam(Url(3), wnd.Id(), &CEventLog::CallBack, &log));
    std::unique_ptr<TRules> pRules(new TRules);
    ASSERT_EQ(0, DEC_SetIntellRuleInfoCallBack(play.Handle(), &RulesCallBack, pRules.get()));
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 3, 30000));
    usleep(1000 * 1000);
    // one record with every picture shown (paused, neither moves)
    ASSERT_EQ(0, DEC_PausePlay(play.Handle()));
    usleep(300 * 1000);
    TDecStatistics tStats;
    ASSERT_EQ(0, DEC_GetDecStatistics(play.Handle(), &tStats));
    {
        std::lock_guard<std::mutex> lock(pRules->mtx);
        EXPECT_GT(pRules->nCount, 10);
        EXPECT_NEAR(static_cast<double>(tStats.dwDrawnFrames + tStats.dwSkippedFrames), pRules->nCount, 1.0);
    }
    // a null callback unregisters: no record follows the next pictures
    ASSERT_EQ(0, DEC_SetIntellRuleInfoCallBack(play.Handle(), nullptr, nullptr));
    const int nBefore = [&pRules] {
        std::lock_guard<std::mutex> lock(pRules->mtx);
        return pRules->nCount;
    }();
    ASSERT_EQ(0, DEC_ResumePlay(play.Handle()));
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, log.Count(DEC_EVENT_SHOWN) + 3, 10000));
    {
        std::lock_guard<std::mutex> lock(pRules->mtx);
        EXPECT_EQ(nBefore, pRules->nCount);
    }
    const uint32_t dwHandle = play.Handle();
    ASSERT_EQ(0, play.Stop());
    ASSERT_FALSE(pRules->v.empty());
    const TDecIntellRuleInfo &t = pRules->v.back();
    EXPECT_EQ(dwHandle, t.dwHandle);
    ASSERT_EQ(1, t.nRuleNum);
    EXPECT_EQ(704, t.atRule[0].nWidth);
    EXPECT_EQ(576, t.atRule[0].nHeight);
    ASSERT_EQ(3u, t.atRule[0].dwShapeNum);
    const TDecIntellShape *pShape = t.atRule[0].atShape;
    EXPECT_EQ(1, pShape[0].nType);
    EXPECT_EQ(300, pShape[0].tFigure.wX2);
    EXPECT_EQ(255, pShape[0].tFigure.byLineR);
    EXPECT_NE(0, pShape[0].tFigure.bNoFill);
    EXPECT_EQ(7, pShape[1].nType);
    EXPECT_EQ(3, pShape[1].tPolygon.wPointNum);
    EXPECT_EQ(80, pShape[1].tPolygon.atPoint[2].wY);
    EXPECT_EQ(0, pShape[1].tPolygon.bNoFill);
    EXPECT_EQ(64, pShape[1].tPolygon.byFillG);
    EXPECT_EQ(5, pShape[2].nType);
    EXPECT_STREQ("Gate", pShape[2].tText.szText);
    EXPECT_EQ(5, pShape[2].tText.nWeight);
    // ffmpeg's own reading of the stream's message: the same rule, byte for byte
    const std::vector<int> vPayload =
        TracedRulePayload("rtsp://admin:Demo%401234@" + Url(3).substr(strlen("rtsp://")));
    const std::vector<int> vWant = {1, 1, 704 >> 8, 704 & 0xff, 576 >> 8, 576 & 0xff, 3,
                                    // the rectangle: type, length, 10, 20, 300, 200, red, width 2, no fill
                                    1, 16, 0, 10, 0, 20, 300 >> 8, 300 & 0xff, 0, 200, 255, 0, 0, 2, 0};
    ASSERT_GE(vPayload.size(), vWant.size()) << "ffmpeg's trace shows no rule message";
    EXPECT_EQ(vWant, std::vector<int>(vPayload.begin(), vPayload.begin() + static_cast<long>(vWant.size())));

    // ffprobe names such a message with every picture of the rules channel (it prints no bytes of it), and none on another
    const auto pfProbed = [](const std::string &strUrl) {
        const std::string strOut = RunOutput("timeout 20 ffprobe -v error -rtsp_transport tcp -select_streams v:0 "
                                             "-read_intervals %+#5 -show_frames '" + strUrl + "'");
        int nFrames = 0;
        int nSei = 0;
        for (size_t n = strOut.find("[FRAME]"); n != std::string::npos; n = strOut.find("[FRAME]", n + 1)) {
            ++nFrames;
        }
        for (size_t n = strOut.find("User Data Unregistered SEI"); n != std::string::npos;
             n = strOut.find("User Data Unregistered SEI", n + 1)) {
            ++nSei;
        }
        return std::make_pair(nFrames, nSei);
    };
    const auto probedRules = pfProbed("rtsp://admin:Demo%401234@" + Url(3).substr(strlen("rtsp://")));
    EXPECT_EQ(5, probedRules.first);
    EXPECT_EQ(probedRules.first, probedRules.second);
    const auto probedPlain = pfProbed("rtsp://admin:Demo%401234@" + Url(1).substr(strlen("rtsp://")));
    EXPECT_EQ(5, probedPlain.first);
    EXPECT_EQ(0, probedPlain.second);

    // a channel without rules delivers none
    CPlay plain(LiveParam(Url(1), wnd.Id(), &CEventLog::CallBack, &log));
    std::unique_ptr<TRules> pNone(new TRules);
    ASSERT_EQ(0, DEC_SetIntellRuleInfoCallBack(plain.Handle(), &RulesCallBack, pNone.get()));
    ASSERT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, log.Count(DEC_EVENT_SHOWN) + 3, 30000));
    ASSERT_EQ(0, plain.Stop());
    EXPECT_TRUE(pNone->v.empty());
}

std::string ReadAll(const std::string &strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST_F(PalvexPlay, TraceAndFfmpegLogHoldNoSecret)
{
    const std::string strTrace = ArtefactDir() + "/trace.txt";
    const std::string strErr = ArtefactDir() + "/stderr.txt";
    remove(strTrace.c_str());
    setenv("PALVEX_TRACE", strTrace.c_str(), 1);
    ASSERT_EQ(0, DEC_Init());  // reads the variable again
    // FFmpeg's most talkative level prints every request with its Authorization
    const int nLevel = av_log_get_level();
    av_log_set_level(AV_LOG_TRACE);
    fflush(stderr);
    const int nSavedErr = dup(STDERR_FILENO);
    const int nErrFd = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(nErrFd, STDERR_FILENO);
    uint32_t dwPlayed = 0;
    {
        CTestWindow wnd(176, 144);
        CEventLog log;
        // the address names the user too, as an override in the settings may
        const std::string strWithUser =
            "rtsp://admin:Demo%401234@127.0.0.1:" + std::to_string(s_pRec->RtspPort()) + "/live/chn1/enc1";
        CPlay played(LiveParam(strWithUser, wnd.Id(), &CEventLog::CallBack, &log, "admin", kPassword));
        dwPlayed = played.Handle();
        CEventLog logWrong;
        CPlay wrong(LiveParam(Url(2), wnd.Id(), &CEventLog::CallBack, &logWrong, "admin", "Wrong@5678"));
        EXPECT_TRUE(log.WaitFor(DEC_EVENT_SHOWN, 1, 30000));
        EXPECT_TRUE(logWrong.WaitFor(DEC_EVENT_TEARDOWN, 1, 15000));
    }
    fflush(stderr);
    dup2(nSavedErr, STDERR_FILENO);
    close(nSavedErr);
    close(nErrFd);
    av_log_set_level(nLevel);
    unsetenv("PALVEX_TRACE");
    ASSERT_EQ(0, DEC_Init());  // closes the trace
    ASSERT_EQ(0, DEC_Cleanup());
    ASSERT_EQ(0, DEC_Cleanup());

    const std::string strTraceText = ReadAll(strTrace);
    const std::string strErrText = ReadAll(strErr);
    for (const std::string *p : {&strTraceText, &strErrText}) {
        for (const char *pszSecret : {"Demo@1234", "Demo%401234", "Wrong@5678", "Wrong%405678",
                                      "YWRtaW46RGVtb0AxMjM0" /* Basic admin:Demo@1234 */}) {
            EXPECT_EQ(std::string::npos, p->find(pszSecret))
                << pszSecret << " in " << (p == &strErrText ? strErr : strTrace);
        }
    }
    // what was there to mask went through the masking
    EXPECT_NE(std::string::npos, strErrText.find("Authorization: ***")) << strErr;
    // one line per call, with its arguments and result, and the events
    const std::string strHandle = std::to_string(dwPlayed);
    EXPECT_NE(std::string::npos, strTraceText.find("szPassword=\"***\"")) << strTrace;
    EXPECT_NE(std::string::npos,
              strTraceText.find("szUrl=\"rtsp://127.0.0.1:" + std::to_string(s_pRec->RtspPort()) + "/live/chn1/enc1\""))
        << strTrace;
    EXPECT_NE(std::string::npos, strTraceText.find(") = 0, handle=" + strHandle + "\n")) << strTrace;
    EXPECT_NE(std::string::npos, strTraceText.find("event(dwHandle=" + strHandle + ", nEvent=1, dwParam=0)"))
        << strTrace;
    EXPECT_NE(std::string::npos, strTraceText.find("DEC_StopPlay(dwHandle=" + strHandle + ") = 0\n")) << strTrace;
    EXPECT_NE(std::string::npos, strTraceText.find("nEvent=2, dwParam=2)")) << strTrace;
    EXPECT_NE(std::string::npos, strTraceText.find("av: ")) << strTrace;
}

TEST_F(PalvexPlay, RealTimeSetUpAndDataTimeOutsTearDown)
{
    // a server that takes the connection and never answers
    const int nListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tAddr{};
    tAddr.sin_family = AF_INET;
    tAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(nListen, reinterpret_cast<sockaddr *>(&tAddr), sizeof(tAddr)));
    ASSERT_EQ(0, listen(nListen, 4));
    socklen_t nLen = sizeof(tAddr);
    getsockname(nListen, reinterpret_cast<sockaddr *>(&tAddr), &nLen);
    CTestWindow wnd(176, 144);
    CEventLog logSilent;
    CPlay silent(LiveParam("rtsp://127.0.0.1:" + std::to_string(ntohs(tAddr.sin_port)) + "/live/chn1/enc1",
                           wnd.Id(), &CEventLog::CallBack, &logSilent));
    // a stream that stops sending and never comes back
    CEventLog logStalled;
    CPlay stalled(LiveParam(Url(2), wnd.Id(), &CEventLog::CallBack, &logStalled));
    ASSERT_TRUE(logStalled.WaitFor(DEC_EVENT_SHOWN, 1, 30000));
    ASSERT_TRUE(s_pRec->RtspStall(2));
    const double dStall = logStalled.Now();

    ASSERT_TRUE(logSilent.WaitFor(DEC_EVENT_TEARDOWN, 1, 30000));
    ASSERT_TRUE(logStalled.WaitFor(DEC_EVENT_TEARDOWN, 1, 30000));
    const TEvent tSilent = logSilent.Events().back();
    const TEvent tStalled = logStalled.Events().back();
    EXPECT_EQ(static_cast<uint32_t>(DEC_TEARDOWN_TIMEOUT), tSilent.dwParam);
    EXPECT_EQ(static_cast<uint32_t>(DEC_TEARDOWN_TIMEOUT), tStalled.dwParam);
    // ten seconds each, within generous margins
    EXPECT_GT(tSilent.dAt, 8.0);
    EXPECT_LT(tSilent.dAt, 16.0);
    EXPECT_GT(tStalled.dAt - dStall, 8.0);
    // counted once: not again from a picture the interrupted read still handed out
    EXPECT_LT(tStalled.dAt - dStall, 16.0);
    // nor were such pictures shown: the last came before the stall
    for (const TEvent &t : logStalled.Events()) {
        EXPECT_FALSE(t.nEvent == DEC_EVENT_SHOWN && t.dAt > dStall + 2.0)
            << "a picture " << t.dAt - dStall << " s after the stall";
    }
    EXPECT_EQ(0, logSilent.Count(DEC_EVENT_READY));
    close(nListen);
}

}  // namespace
