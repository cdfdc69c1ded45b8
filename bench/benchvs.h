// Our figure beside an outside reference's, measured in the same run on the
// same work. The two take turns at going first (ours first in even
// iterations, the reference in odd ones), so that neither always meets the
// caches and the machine warmed or cooled by the other; machine noise falls on
// both alike. The row's time is ours; the counters give both rates and their
// ratio (above 1: ours is faster), over all turns, and the median of the
// turns' own ratios, which one slow turn cannot move far. Untimed warm-up
// turns, where asked for, put first-run costs (page faults, lazy binding,
// files made the first time) on neither side.
#ifndef BENCH_BENCHVS_H
#define BENCH_BENCHVS_H

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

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

// Runs both nTurns times untimed, the reference first.
template <class FOurs, class FRef>
void WarmUp(int nTurns, FOurs fOurs, FRef fRef)
{
    for (int i = 0; i < nTurns; i++) {
        fRef();
        fOurs();
    }
}

// The median of the values (0 for none).
inline double Median(std::vector<double> ad)
{
    if (ad.empty()) {
        return 0;
    }
    std::sort(ad.begin(), ad.end());
    const size_t n = ad.size();
    return n % 2 ? ad[n / 2] : (ad[n / 2 - 1] + ad[n / 2]) / 2;
}

// Collects the turns' own ratios (the reference's time over ours).
class CTurnRatios {
public:
    void Add(double dOurs, double dRef)
    {
        if (dOurs > 0) {
            m_ad.push_back(dRef / dOurs);
        }
    }
    double Median() const { return benchvs::Median(m_ad); }

private:
    std::vector<double> m_ad;
};

// dUnits: the amount of work of one call of either (bytes, operations ...),
// counted in strUnit per second; dScale divides the rates (1e6 for "M").
// fnNow: the clock (WallNow, or CpuNow for work on threads of its own).
// nWarmUps: untimed turns of both before the timed ones.
template <class FOurs, class FRef, class FNow = double (*)()>
void RunBeside(benchmark::State &state, double dUnits, const std::string &strUnit, const std::string &strRef,
               double dScale, FOurs fOurs, FRef fRef, FNow fnNow = WallNow, int nWarmUps = 0)
{
    WarmUp(nWarmUps, fOurs, fRef);
    double dOurs = 0;
    double dRef = 0;
    long long nTurn = 0;
    CTurnRatios tRatios;
    for (auto _ : state) {
        const double dRefBefore = dRef;
        const double dTurn = InTurn(nTurn++, fnNow, fOurs, fRef, &dOurs, &dRef);
        tRatios.Add(dTurn, dRef - dRefBefore);
        state.SetIterationTime(dTurn);
    }
    const double dWork = dUnits * static_cast<double>(state.iterations()) / dScale;
    state.counters["ours_" + strUnit] = dWork / dOurs;
    state.counters[strRef + "_" + strUnit] = dWork / dRef;
    state.counters["ratio"] = dRef / dOurs;
    state.counters["ratio_median"] = tRatios.Median();
}

}  // namespace benchvs

#endif
