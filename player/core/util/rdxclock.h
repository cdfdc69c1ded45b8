// The engine's high-resolution counter (CLOCK_MONOTONIC in nanoseconds); tests
// put their own counter in its place.
#ifndef RENDIX_CORE_UTIL_RDXCLOCK_H
#define RENDIX_CORE_UTIL_RDXCLOCK_H

#include <stdint.h>

typedef int64_t (*PFRdxPerfCounter)(void);

int64_t RdxPerfCounter();
// Counter ticks per second.
double RdxPerfFrequency();
// Null restores the monotonic clock.
void RdxSetPerfCounter(PFRdxPerfCounter pfCounter);

#endif
