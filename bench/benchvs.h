// Our figure beside an outside reference's, measured in the same run: each
// iteration runs ours and then the reference on the same work, so machine
// noise falls on both alike. The row's time is ours; the counters give both
// rates and their ratio (above 1: ours is faster).
#ifndef BENCH_BENCHVS_H
#define BENCH_BENCHVS_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace benchvs {

inline double Seconds(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1)
{
    return std::chrono::duration<double>(t1 - t0).count();
}

// dUnits: the amount of work of one call of either (bytes, operations ...),
// counted in pszUnit per second; dScale divides the rates (1e6 for "M").
template <class FOurs, class FRef>
void RunBeside(benchmark::State &state, double dUnits, const std::string &strUnit, const std::string &strRef,
               double dScale, FOurs fOurs, FRef fRef)
{
    double dOurs = 0;
    double dRef = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        fOurs();
        const auto t1 = std::chrono::steady_clock::now();
        fRef();
        const auto t2 = std::chrono::steady_clock::now();
        dOurs += Seconds(t0, t1);
        dRef += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    const double dWork = dUnits * static_cast<double>(state.iterations()) / dScale;
    state.counters["ours_" + strUnit] = dWork / dOurs;
    state.counters[strRef + "_" + strUnit] = dWork / dRef;
    state.counters["ratio"] = dRef / dOurs;
}

}  // namespace benchvs

#endif
