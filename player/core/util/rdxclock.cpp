/*
 * Reads time through a swappable function pointer that starts at the monotonic clock, so a
 * replacement counter must tick in nanoseconds to fit the fixed frequency of 1e9.
 */
#include "core/util/rdxclock.h"

#include <time.h>

#include <atomic>

namespace {
int64_t MonotonicNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::atomic<PFRdxPerfCounter> g_pfCounter{MonotonicNs};
}  // namespace

int64_t RdxPerfCounter()
{
    return g_pfCounter.load(std::memory_order_relaxed)();
}

double RdxPerfFrequency()
{
    return 1e9;
}

void RdxSetPerfCounter(PFRdxPerfCounter pfCounter)
{
    g_pfCounter = pfCounter != nullptr ? pfCounter : MonotonicNs;
}
