// A wall clock that the tests set by hand, given to the platform as its wall-time source.
#ifndef PLATFORM_TESTS_FAKEWALL_H
#define PLATFORM_TESTS_FAKEWALL_H

#include <time.h>

inline time_t g_tWall = 0;
inline time_t FakeWall(void *) { return g_tWall; }

#endif
