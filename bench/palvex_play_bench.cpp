// Live view's load on the decoding SDK: N live channels of the demo recorder
// played over RTSP/TCP into N windows at once (16 CIF streams into 320 x 240
// windows, 4 720p streams into 640 x 360), beside ffmpeg decoding the same
// streams to nothing (no scaling, no drawing) in N processes, in one run.
// Counters: pictures shown per stream each second (25 is the stream's rate),
// the CPU of our process and of the ffmpeg processes as percent of one core
// per stream, and their ratio (above 1: we cost less than the reference).
// The X server's own work of putting the pictures is not counted. Run under
// scripts/with-xvfb (a screen of 1920 x 1080 holds the windows).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchvs.h"
#include "palvex.h"
#include "recsim_fixture.h"

namespace {

const double kRunSeconds = 5.0;

CRecSim *Recorder()
{
    static std::unique_ptr<CRecSim> s_pRec = [] {
        const std::string strState = "/tmp/palvex_play_bench_state.json";
        std::string strChannels;
        for (int i = 1; i <= 16; ++i) {
            strChannels += (i > 1 ? "," : "") + std::string("{\"id\": ") + std::to_string(i) +
                           ", \"name\": \"C" + std::to_string(i) + "\", \"online\": true}";
        }
        std::ofstream(strState) << "{\"live\": {\"sizes\": [\"1280x720\", \"352x288\", \"176x144\"]}, \"channels\": [" +
                                       strChannels + "]}";
        TRecSimOptions tOptions;
        tOptions.strStateFile = strState;
        tOptions.vecExtraArgs = {"--prepare-live"};
        std::unique_ptr<CRecSim> p(new CRecSim(tOptions));
        if (!p->Start() || p->RtspPort() == 0) {
            fprintf(stderr, "recorder: %s\n", p->LastError().c_str());
            return std::unique_ptr<CRecSim>();
        }
        DEC_Init();
        return p;
    }();
    return s_pRec.get();
}

std::string Url(int nChn, int nEnc)
{
    return "rtsp://127.0.0.1:" + std::to_string(Recorder()->RtspPort()) + "/live/chn" + std::to_string(nChn) + "/enc" +
           std::to_string(nEnc);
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

// Ours: every stream played into its window; pictures per stream each second
// and process CPU over the measured seconds.
bool RunOurs(int nStreams, int nEnc, const CWindows &windows, double *pdFps, double *pdCpu)
{
    std::vector<std::unique_ptr<TCount>> vCount;
    std::vector<uint32_t> vHandle;
    for (int i = 0; i < nStreams; ++i) {
        vCount.emplace_back(new TCount);
        TDecRtspTcpPlayParam t;
        memset(&t, 0, sizeof(t));
        strcpy(t.szUserName, "admin");
        strcpy(t.szPassword, "Demo@1234");
        snprintf(t.szUrl, sizeof(t.szUrl), "%s", Url(i + 1, nEnc).c_str());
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
    for (int n = 0; n < 1200 && !bAll; ++n) {
        bAll = true;
        for (const auto &p : vCount) {
            bAll = bAll && p->dwShown.load() > 25;
        }
        usleep(100000);
    }
    uint32_t dwShown0 = 0;
    for (const auto &p : vCount) {
        dwShown0 += p->dwShown.load();
    }
    const double dWall0 = benchvs::WallNow();
    const double dCpu0 = benchvs::CpuNow();
    usleep(static_cast<useconds_t>(kRunSeconds * 1e6));
    const double dCpu = benchvs::CpuNow() - dCpu0;
    const double dWall = benchvs::WallNow() - dWall0;
    uint32_t dwShown = 0;
    for (const auto &p : vCount) {
        dwShown += p->dwShown.load();
    }
    for (uint32_t dw : vHandle) {
        DEC_StopPlay(dw);
    }
    *pdFps = (dwShown - dwShown0) / dWall / nStreams;
    *pdCpu = dCpu / dWall * 100 / nStreams;
    return bAll;
}

// CPU seconds a process has used so far (user and system), from /proc.
double ProcessCpu(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string strStat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t nParen = strStat.rfind(')');
    if (nParen == std::string::npos) {
        return 0;
    }
    // fields after the name: state is the 3rd field, utime the 14th, stime the 15th
    unsigned long ulUser = 0;
    unsigned long ulSys = 0;
    sscanf(strStat.c_str() + nParen + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ulUser, &ulSys);
    return static_cast<double>(ulUser + ulSys) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The reference: ffmpeg decoding each stream to nothing, its CPU taken over
// the same seconds once each process is a second into its stream.
double RunFfmpeg(int nStreams, int nEnc)
{
    std::vector<pid_t> vPid;
    for (int i = 0; i < nStreams; ++i) {
        const std::string strUrl = "rtsp://admin:Demo%401234@" + Url(i + 1, nEnc).substr(7);
        const std::string strSeconds = std::to_string(kRunSeconds + 3);
        const pid_t pid = fork();
        if (pid == 0) {
            const int nNull = open("/dev/null", O_RDWR);
            dup2(nNull, 0);
            dup2(nNull, 1);
            dup2(nNull, 2);
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-allowed_media_types",
                   "video", "-threads", "1", "-i", strUrl.c_str(), "-t", strSeconds.c_str(), "-an", "-f", "null", "-",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        vPid.push_back(pid);
    }
    usleep(1500 * 1000);
    double dCpu0 = 0;
    for (pid_t pid : vPid) {
        dCpu0 += ProcessCpu(pid);
    }
    const double dWall0 = benchvs::WallNow();
    usleep(static_cast<useconds_t>(kRunSeconds * 1e6));
    double dCpu = 0;
    for (pid_t pid : vPid) {
        dCpu += ProcessCpu(pid);
    }
    const double dWall = benchvs::WallNow() - dWall0;
    for (pid_t pid : vPid) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return (dCpu - dCpu0) / dWall * 100 / nStreams;
}

void BM_LiveStreamsIntoWindows(benchmark::State &state)
{
    const int nStreams = static_cast<int>(state.range(0));
    const int nEnc = static_cast<int>(state.range(1));
    const int nW = nEnc == 1 ? 640 : 320;
    const int nH = nEnc == 1 ? 360 : 240;
    if (Recorder() == nullptr) {
        state.SkipWithError("no demo recorder with RTSP");
        return;
    }
    CWindows windows(nStreams, nW, nH);
    if (static_cast<int>(windows.Ids().size()) != nStreams) {
        state.SkipWithError("no X server (run under scripts/with-xvfb)");
        return;
    }
    double dFps = 0;
    double dCpu = 0;
    double dRefCpu = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        double dFpsNow = 0;
        double dCpuNow = 0;
        double dRefNow = 0;
        auto fOurs = [&] {
            if (!RunOurs(nStreams, nEnc, windows, &dFpsNow, &dCpuNow)) {
                state.SkipWithError("a stream did not start");
            }
        };
        auto fRef = [&] { dRefNow = RunFfmpeg(nStreams, nEnc); };
        double dOursTime = 0;
        double dRefTime = 0;
        state.SetIterationTime(benchvs::InTurn(nTurn++, benchvs::WallNow, fOurs, fRef, &dOursTime, &dRefTime));
        dFps += dFpsNow;
        dCpu += dCpuNow;
        dRefCpu += dRefNow;
    }
    const double dN = static_cast<double>(state.iterations());
    state.counters["ours_fps_per_stream"] = dFps / dN;
    state.counters["ours_cpu_pct_per_stream"] = dCpu / dN;
    state.counters["ffmpeg_decode_cpu_pct_per_stream"] = dRefCpu / dN;
    state.counters["ratio"] = dCpu > 0 ? dRefCpu / dCpu : 0;
}

BENCHMARK(BM_LiveStreamsIntoWindows)
    ->Args({16, 2})
    ->Args({4, 1})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
