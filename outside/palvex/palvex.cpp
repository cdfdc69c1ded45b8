#include "palvex.h"

#include <atomic>

namespace {
// How many DEC_Init calls are not yet matched by DEC_Cleanup.
std::atomic<int> g_nInitCount{0};
}  // namespace

int DEC_Init(void)
{
    g_nInitCount++;
    return 0;
}

int DEC_Cleanup(void)
{
    int n = g_nInitCount.load();
    while (n > 0 && !g_nInitCount.compare_exchange_weak(n, n - 1)) {
    }
    return 0;
}
