// What the live grid benchmarks share: the demo recorder's 1080p main
// streams, the decoding SDK's counters of a set of players, and the reference
// of as many ffmpeg processes decoding the same addresses to nothing, run
// beside ours in turns with the figures both sides give.
#ifndef BENCH_LIVEGRIDBENCH_H
#define BENCH_LIVEGRIDBENCH_H

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "benchvs.h"
#include "palvex.h"
#include "recsim_fixture.h"

namespace gridbench {

// The seconds each side is measured: 60, or what the variable names.
inline double RunSeconds(const char *szEnv)
{
    const char *psz = getenv(szEnv);
    const double d = psz != nullptr ? atof(psz) : 0;
    return d > 0 ? d : 60.0;
}

// A recorder of nChannels online channels whose main streams are 1080p, live
// loops made before it answers; null (and why on stderr) when it did not start.
inline std::unique_ptr<CRecSim> StartRecorder(const std::string &strState, int nChannels)
{
    std::string strChannels;
    for (int i = 1; i <= nChannels; ++i) {
        strChannels += (i > 1 ? "," : "") + std::string("{\"id\": ") + std::to_string(i) + ", \"name\": \"Camera " +
                       std::to_string(i) + "\", \"online\": true}";
    }
    std::ofstream(strState) << "{\"live\": {\"sizes\": [\"1920x1080\", \"352x288\", \"176x144\"]}, "
                               "\"channels\": [" + strChannels + "]}";
    TRecSimOptions tOptions;
    tOptions.strStateFile = strState;
    tOptions.bPrepareLive = true;
    std::unique_ptr<CRecSim> p(new CRecSim(tOptions));
    if (!p->Start() || p->RtspPort() == 0) {
        fprintf(stderr, "recorder: %s\n", p->LastError().c_str());
        return std::unique_ptr<CRecSim>();
    }
    return p;
}

// The main stream of a channel, without credentials.
inline std::string MainStreamUrl(const CRecSim &tRec, int nChn)
{
    return "rtsp://127.0.0.1:" + std::to_string(tRec.RtspPort()) + "/live/chn" + std::to_string(nChn) + "/enc1";
}

struct TOurs {
    double dRecvFps = 0;
    double dDrawnFps = 0;
    double dUndrawn = 0;  // per stream, over the measured seconds
    double dCpu = 0;
};

// Received and drawn pictures of every handle, summed.
inline void SumFrames(const std::vector<uint32_t> &vHandle, double *pdRecv, double *pdDrawn)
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

// The players' pictures and the process's CPU over dSeconds of fWait(dSeconds),
// per stream.
template <class FWait>
TOurs MeasurePlayers(const std::vector<uint32_t> &vHandle, double dSeconds, FWait fWait)
{
    const double dStreams = static_cast<double>(vHandle.size());
    double dRecv0 = 0;
    double dDrawn0 = 0;
    SumFrames(vHandle, &dRecv0, &dDrawn0);
    const double dWall0 = benchvs::WallNow();
    const double dCpu0 = benchvs::CpuNow();
    fWait(dSeconds);
    const double dCpu = benchvs::CpuNow() - dCpu0;
    double dRecv = 0;
    double dDrawn = 0;
    SumFrames(vHandle, &dRecv, &dDrawn);
    const double dWall = benchvs::WallNow() - dWall0;
    TOurs t;
    t.dRecvFps = (dRecv - dRecv0) / dWall / dStreams;
    t.dDrawnFps = (dDrawn - dDrawn0) / dWall / dStreams;
    // the pictures still held by a start delay are not lost
    t.dUndrawn = std::max(0.0, (dRecv - dRecv0) - (dDrawn - dDrawn0) - 5.0 * dStreams) / dStreams;
    t.dCpu = dCpu / dWall * 100 / dStreams;
    return t;
}

// CPU seconds a process has used so far (user and system), from /proc.
inline double ProcessCpu(pid_t pid)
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
inline double ProgressFrames(const std::string &strFile)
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

// The reference: ffmpeg decoding each address (rtsp:// without credentials)
// to nothing as the demo's administrator, its CPU and its pictures taken over
// dSeconds once each process is well into its stream. Pictures each second
// per stream go to *pdFps; the CPU is percent of one core per stream.
inline double RunFfmpeg(const std::vector<std::string> &vUrl, double dSeconds, double *pdFps)
{
    std::vector<pid_t> vPid;
    std::vector<std::string> vProgress;
    for (size_t i = 0; i < vUrl.size(); ++i) {
        const std::string strUrl = "rtsp://admin:Demo%401234@" + vUrl[i].substr(7);
        const std::string strSeconds = std::to_string(dSeconds + 6);
        vProgress.push_back("/tmp/livegrid_bench_" + std::to_string(getpid()) + "_" + std::to_string(i) + ".txt");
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
    for (size_t i = 0; i < vPid.size(); ++i) {
        dCpu0 += ProcessCpu(vPid[i]);
        dFrames0 += ProgressFrames(vProgress[i]);
    }
    const double dWall0 = benchvs::WallNow();
    usleep(static_cast<useconds_t>(dSeconds * 1e6));
    double dCpu = 0;
    double dFrames = 0;
    for (size_t i = 0; i < vPid.size(); ++i) {
        dCpu += ProcessCpu(vPid[i]);
        dFrames += ProgressFrames(vProgress[i]);
    }
    const double dWall = benchvs::WallNow() - dWall0;
    for (size_t i = 0; i < vPid.size(); ++i) {
        kill(vPid[i], SIGTERM);
        waitpid(vPid[i], nullptr, 0);
        remove(vProgress[i].c_str());
    }
    const double dStreams = static_cast<double>(vUrl.size());
    *pdFps = (dFrames - dFrames0) / dWall / dStreams;
    return (dCpu - dCpu0) / dWall * 100 / dStreams;
}

// Ours (fOurs(TOurs *) is false when a stream did not start) and the ffmpeg
// reference on the same addresses in turns; the counters: pictures received
// and drawn each second per stream and those received but never drawn (the
// goal is none), both CPUs as percent of one core per stream, their ratio
// (above 1: we cost less), the reference's pictures each second (about 25
// when the recorder and the machine kept real time: ref_real_time 1) and the
// core count.
template <class FOurs>
void RunBesideFfmpeg(benchmark::State &state, const std::vector<std::string> &vUrl, double dSeconds, FOurs fOurs)
{
    TOurs tSum;
    double dRefCpu = 0;
    double dRefFps = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        TOurs tNow;
        double dRefCpuNow = 0;
        double dRefFpsNow = 0;
        auto fRunOurs = [&] {
            if (!fOurs(&tNow)) {
                state.SkipWithError("a stream did not start");
            }
        };
        auto fRef = [&] { dRefCpuNow = RunFfmpeg(vUrl, dSeconds, &dRefFpsNow); };
        double dOursTime = 0;
        double dRefTime = 0;
        state.SetIterationTime(benchvs::InTurn(nTurn++, benchvs::WallNow, fRunOurs, fRef, &dOursTime, &dRefTime));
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

}  // namespace gridbench

#endif
