// Our figure beside an outside reference's, measured in the same run on the
// same work. The two take turns at going first (ours first in even
// iterations, the reference in odd ones), so that neither always meets the
// caches and the machine warmed or cooled by the other; machine noise falls on
// both alike. The row's time is ours; the counters give both rates and their
// ratio (above 1: ours is faster).
#ifndef BENCH_BENCHVS_H
#define BENCH_BENCHVS_H

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <string>

namespace benchvs {

inline double Seconds(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1)
{
    return std::chrono::duration<double>(t1 - t0).count();
}

// Wall seconds on the steady clock.
inline double WallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds of the whole process (every thread), for work that runs on
// threads of its own.
inline double CpuNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs both once, in the order of turn nTurn, each timed on fnNow; adds
// their durations to *pdOurs and *pdRef and returns ours.
template <class FNow, class FOurs, class FRef>
double InTurn(long long nTurn, FNow fnNow, FOurs fOurs, FRef fRef, double *pdOurs, double *pdRef)
{
    double dOurs = 0;
    double dRef = 0;
    if (nTurn % 2 == 0) {
        const double t0 = fnNow();
        fOurs();
        const double t1 = fnNow();
        fRef();
        const double t2 = fnNow();
        dOurs = t1 - t0;
        dRef = t2 - t1;
    } else {
        const double t0 = fnNow();
        fRef();
        const double t1 = fnNow();
        fOurs();
        const double t2 = fnNow();
        dRef = t1 - t0;
        dOurs = t2 - t1;
    }
    *pdOurs += dOurs;
    *pdRef += dRef;
    return dOurs;
}

// dUnits: the amount of work of one call of either (bytes, operations ...),
// counted in strUnit per second; dScale divides the rates (1e6 for "M").
// fnNow: the clock (WallNow, or CpuNow for work on threads of its own).
template <class FOurs, class FRef, class FNow = double (*)()>
void RunBeside(benchmark::State &state, double dUnits, const std::string &strUnit, const std::string &strRef,
               double dScale, FOurs fOurs, FRef fRef, FNow fnNow = WallNow)
{
    double dOurs = 0;
    double dRef = 0;
    long long nTurn = 0;
    for (auto _ : state) {
        state.SetIterationTime(InTurn(nTurn++, fnNow, fOurs, fRef, &dOurs, &dRef));
    }
    const double dWork = dUnits * static_cast<double>(state.iterations()) / dScale;
    state.counters["ours_" + strUnit] = dWork / dOurs;
    state.counters[strRef + "_" + strUnit] = dWork / dRef;
    state.counters["ratio"] = dRef / dOurs;
}

}  // namespace benchvs

#endif
