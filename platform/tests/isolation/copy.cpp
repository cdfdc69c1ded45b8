// A stand-in deliverable: a shared library with its own copy of the platform.
#include "core/ulxglobal.h"
#include "ulx/ulxbase.h"

extern "C" __attribute__((visibility("default"))) int IsoCopyPrepare(void)
{
    return MemPoolInit(&g_tUlx.tMemPool, nullptr);
}

// Calls the exported allocator by name, so that a wrong binding would pick
// another library's copy.
extern "C" __attribute__((visibility("default"))) void *IsoCopyAlloc(unsigned dwSize)
{
    return UlxAllocMem(dwSize);
}
