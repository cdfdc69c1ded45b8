/*
 * Turns monotonic time into milliseconds: 5 s and 250000000 ns give 5250.
 */
#include "tickcount.h"

#include <time.h>

uint32_t GetTickCount(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u);
}
