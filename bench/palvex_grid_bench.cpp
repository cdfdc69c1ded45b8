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
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

double RunSeconds()
{
    const char *psz = getenv("PALVEX_BENCH_SECONDS");
    const double d = psz != nullptr ? atof(psz) : 0;
    return d > 0 ? d : 60.0;
}
const int kWndW = 480;
const int kWndH = 270;

CRecSim *Recorder()
{
    static std::unique_ptr<CRecSim> s_pRec = [] {
        const std::string strState = "/tmp/palvex_grid_bench_state.json";
        std::string strChannels;
        for (int i = 1; i <= 16; ++i) {
            strChannels += (i > 1 ? "," : "") + std::string("{\"id\": ") + std::to_string(i) +
                           ", \"name\": \"C" + std::to_string(i) + "\", \"online\": true}";
        }
        std::ofstream(strState) << "{\"live\": {\"sizes\": [\"1920x1080\", \"352x288\", \"176x144\"]}, "
                                   "\"channels\": [" + strChannels + "]}";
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

std::string Url(int nChn)
{
    return "rtsp://127.0.0.1:" + std::to_string(Recorder()->RtspPort()) + "/live/chn" + std::to_string(nChn) + "/enc1";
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

struct TOurs {
    double dRecvFps = 0;
    double dDrawnFps = 0;
    double dUndrawn = 0;  // per stream, over the measured seconds
    double dCpu = 0;
};

// Received and drawn pictures of every handle, summed.
void SumFrames(const std::vector<uint32_t> &vHandle, double *pdRecv, double *pdDrawn)
{
    *pdRecv = 0;
    *pdDrawn = 0;
    for (uint32_t dw : vHandle) {
        TDecStatistics t;
        memset(&t, 0, sizeof(t));
        DEC_GetDecStatisticsEx(dw, 2, &t);
        *pdRecv += t.dwVideoRecvFrame;
        *pdDrawn += t.dwDrawnFrames;
    }
}

// Ours: every stream played into its window, as the live view starts them.
bool RunOurs(int nStreams, const CWindows &windows, TOurs *pt)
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
    double dRecv0 = 0;
    double dDrawn0 = 0;
    SumFrames(vHandle, &dRecv0, &dDrawn0);
    const double dWall0 = benchvs::WallNow();
    const double dCpu0 = benchvs::CpuNow();
    usleep(static_cast<useconds_t>(RunSeconds() * 1e6));
    const double dCpu = benchvs::CpuNow() - dCpu0;
    double dRecv = 0;
    double dDrawn = 0;
    SumFrames(vHandle, &dRecv, &dDrawn);
    const double dWall = benchvs::WallNow() - dWall0;
    for (uint32_t dw : vHandle) {
        DEC_StopPlay(dw);
    }
    pt->dRecvFps = (dRecv - dRecv0) / dWall / nStreams;
    pt->dDrawnFps = (dDrawn - dDrawn0) / dWall / nStreams;
    // the pictures still held by the start delay are not lost
    pt->dUndrawn = std::max(0.0, (dRecv - dRecv0) - (dDrawn - dDrawn0) - 5.0 * nStreams) / nStreams;
    pt->dCpu = dCpu / dWall * 100 / nStreams;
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

// The last "frame=" that ffmpeg's progress file holds.
double ProgressFrames(const std::string &strFile)
{
    std::ifstream file(strFile);
    double d = 0;
    for (std::string strLine; std::getline(file, strLine);) {
        if (strLine.compare(0, 6, "frame=") == 0) {
            d = atof(strLine.c_str() + 6);
        }
    }
    return d;
}

// The reference: ffmpeg decoding each stream to nothing, its CPU and its
// pictures taken over the same seconds once each process is well into its
// stream. Pictures each second per stream go to *pdFps.
double RunFfmpeg(int nStreams, double *pdFps)
{
    std::vector<pid_t> vPid;
    std::vector<std::string> vProgress;
    for (int i = 0; i < nStreams; ++i) {
        const std::string strUrl = "rtsp://admin:Demo%401234@" + Url(i + 1).substr(7);
        const std::string strSeconds = std::to_string(RunSeconds() + 6);
        vProgress.push_back("/tmp/palvex_grid_bench_" + std::to_string(getpid()) + "_" + std::to_string(i) + ".txt");
        remove(vProgress.back().c_str());
        const pid_t pid = fork();
        if (pid == 0) {
            const int nNull = open("/dev/null", O_RDWR);
            dup2(nNull, 0);
            dup2(nNull, 1);
            dup2(nNull, 2);
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-progress", vProgress.back().c_str(),
                   "-stats_period", "0.2", "-rtsp_transport", "tcp", "-allowed_media_types", "video", "-threads", "1",
                   "-i", strUrl.c_str(), "-t", strSeconds.c_str(), "-an", "-f", "null", "-",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        vPid.push_back(pid);
    }
    usleep(3000 * 1000);
    double dCpu0 = 0;
    double dFrames0 = 0;
    for (int i = 0; i < nStreams; ++i) {
        dCpu0 += ProcessCpu(vPid[static_cast<size_t>(i)]);
        dFrames0 += ProgressFrames(vProgress[static_cast<size_t>(i)]);
    }
    const double dWall0 = benchvs::WallNow();
    usleep(static_cast<useconds_t>(RunSeconds() * 1e6));
    double dCpu = 0;
    double dFrames = 0;
    for (int i = 0; i < nStreams; ++i) {
        dCpu += ProcessCpu(vPid[static_cast<size_t>(i)]);
        dFrames += ProgressFrames(vProgress[static_cast<size_t>(i)]);
    }
    const double dWall = benchvs::WallNow() - dWall0;
    for (size_t i = 0; i < vPid.size(); ++i) {
        kill(vPid[i], SIGTERM);
        waitpid(vPid[i], nullptr, 0);
        remove(vProgress[i].c_str());
    }
    *pdFps = (dFrames - dFrames0) / dWall / nStreams;
    return (dCpu - dCpu0) / dWall * 100 / nStreams;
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
    TOurs tSum;
    double dRefCpu = 0;
    double dRefFps = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        TOurs tNow;
        double dRefCpuNow = 0;
        double dRefFpsNow = 0;
        auto fOurs = [&] {
            if (!RunOurs(nStreams, windows, &tNow)) {
                state.SkipWithError("a stream did not start");
            }
        };
        auto fRef = [&] { dRefCpuNow = RunFfmpeg(nStreams, &dRefFpsNow); };
        double dOursTime = 0;
        double dRefTime = 0;
        state.SetIterationTime(benchvs::InTurn(nTurn++, benchvs::WallNow, fOurs, fRef, &dOursTime, &dRefTime));
        tSum.dRecvFps += tNow.dRecvFps;
        tSum.dDrawnFps += tNow.dDrawnFps;
        tSum.dUndrawn += tNow.dUndrawn;
        tSum.dCpu += tNow.dCpu;
        dRefCpu += dRefCpuNow;
        dRefFps += dRefFpsNow;
    }
    const double dN = static_cast<double>(state.iterations());
    state.counters["cores"] = static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
    state.counters["ours_recv_fps"] = tSum.dRecvFps / dN;
    state.counters["ours_drawn_fps"] = tSum.dDrawnFps / dN;
    state.counters["ours_undrawn"] = tSum.dUndrawn / dN;
    state.counters["ours_cpu_pct"] = tSum.dCpu / dN;
    state.counters["ref_fps"] = dRefFps / dN;
    state.counters["ref_real_time"] = dRefFps / dN >= 24 ? 1 : 0;
    state.counters["ref_cpu_pct"] = dRefCpu / dN;
    state.counters["ratio"] = tSum.dCpu > 0 ? dRefCpu / tSum.dCpu : 0;
}

BENCHMARK(BM_LiveGridIntoWindows)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
