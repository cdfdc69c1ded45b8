// The live view's grid on the decoding SDK: 1, 4 and 16 main streams of the
// demo recorder (1080p H.264, 25 pictures a second) played over RTSP/TCP into
// as many 480 x 270 windows, beside ffmpeg decoding the same addresses to
// nothing (no scaling, no drawing) in as many processes, in one run.
// Counters per stream: pictures received and drawn each second and those
// received but never drawn (the goal is none), the CPU of our process and of
// the ffmpeg processes as percent of one core, their ratio (above 1: we cost
// less than the reference), the reference's pictures each second (about 25
// when the recorder and the machine kept real time: ref_real_time 1) and the
// machine's core count. The X server's own work is not counted.
// Run by hand under scripts/with-xvfb -s "-screen 0 1920x1080x24";
// PALVEX_BENCH_SECONDS shortens the 60 s of each side.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "livegridbench.h"
#include "palvex.h"
#include "recsim_fixture.h"

namespace {

double RunSeconds()
{
    return gridbench::RunSeconds("PALVEX_BENCH_SECONDS");
}
const int kWndW = 480;
const int kWndH = 270;

CRecSim *Recorder()
{
    static std::unique_ptr<CRecSim> s_pRec = [] {
        std::unique_ptr<CRecSim> p = gridbench::StartRecorder("/tmp/palvex_grid_bench_state.json", 16);
        if (p) {
            DEC_Init();
        }
        return p;
    }();
    return s_pRec.get();
}

std::string Url(int nChn)
{
    return gridbench::MainStreamUrl(*Recorder(), nChn);
}

struct TCount {
    std::atomic<uint32_t> dwShown{0};
};

void CountShown(TDecCallBackInfo tInfo)
{
    if (tInfo.nEvent == DEC_EVENT_SHOWN) {
        static_cast<TCount *>(tInfo.pUser)->dwShown = tInfo.dwParam;
    }
}

class CWindows {
public:
    CWindows(int nCount, int nW, int nH) : m_pDisplay(XOpenDisplay(nullptr))
    {
        for (int i = 0; m_pDisplay != nullptr && i < nCount; ++i) {
            const int nPerRow = 1920 / nW;
            Window w = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), i % nPerRow * nW,
                                           i / nPerRow * nH, static_cast<unsigned>(nW), static_cast<unsigned>(nH), 0,
                                           0, 0);
            XMapWindow(m_pDisplay, w);
            m_vWnd.push_back(static_cast<uint32_t>(w));
        }
        if (m_pDisplay != nullptr) {
            XSync(m_pDisplay, False);
        }
    }
    ~CWindows()
    {
        if (m_pDisplay != nullptr) {
            XCloseDisplay(m_pDisplay);
        }
    }
    const std::vector<uint32_t> &Ids() const { return m_vWnd; }

private:
    Display *m_pDisplay;
    std::vector<uint32_t> m_vWnd;
};

// Ours: every stream played into its window, as the live view starts them.
bool RunOurs(int nStreams, const CWindows &windows, gridbench::TOurs *pt)
{
    std::vector<std::unique_ptr<TCount>> vCount;
    std::vector<uint32_t> vHandle;
    for (int i = 0; i < nStreams; ++i) {
        vCount.emplace_back(new TCount);
        TDecRtspTcpPlayParam t;
        memset(&t, 0, sizeof(t));
        strcpy(t.szUserName, "admin");
        strcpy(t.szPassword, "Demo@1234");
        snprintf(t.szUrl, sizeof(t.szUrl), "%s", Url(i + 1).c_str());
        t.dwWnd = windows.Ids()[static_cast<size_t>(i)];
        t.nVideoNum = 1;
        t.nDecodeMode = 4;
        t.nStartDelay = 200;
        t.nTransport = 2;
        t.pfCallBack = &CountShown;
        t.pUser = vCount.back().get();
        t.bLive = 1;
        uint32_t dw = 0;
        if (DEC_StartPlayRtspTcp(t, &dw) != 0) {
            return false;
        }
        vHandle.push_back(dw);
    }
    // every stream under way first (the recorder may still be making a loop)
    bool bAll = false;
    for (int n = 0; n < 3000 && !bAll; ++n) {
        bAll = true;
        for (const auto &p : vCount) {
            bAll = bAll && p->dwShown.load() > 25;
        }
        usleep(100000);
    }
    *pt = gridbench::MeasurePlayers(vHandle, RunSeconds(),
                                    [](double d) { usleep(static_cast<useconds_t>(d * 1e6)); });
    for (uint32_t dw : vHandle) {
        DEC_StopPlay(dw);
    }
    return bAll;
}

void BM_LiveGridIntoWindows(benchmark::State &state)
{
    const int nStreams = static_cast<int>(state.range(0));
    if (Recorder() == nullptr) {
        state.SkipWithError("no demo recorder with RTSP");
        return;
    }
    CWindows windows(nStreams, kWndW, kWndH);
    if (static_cast<int>(windows.Ids().size()) != nStreams) {
        state.SkipWithError("no X server (run under scripts/with-xvfb)");
        return;
    }
    std::vector<std::string> vUrl;
    for (int i = 0; i < nStreams; ++i) {
        vUrl.push_back(Url(i + 1));
    }
    gridbench::RunBesideFfmpeg(state, vUrl, RunSeconds(),
                               [&](gridbench::TOurs *pt) { return RunOurs(nStreams, windows, pt); });
}

BENCHMARK(BM_LiveGridIntoWindows)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
