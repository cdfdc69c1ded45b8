// The header in front of every block that the base library hands out, so
// that a release finds the pool that gave the block.
#ifndef NETSDK_CORE_BASE_APPMEMBLOCK_H
#define NETSDK_CORE_BASE_APPMEMBLOCK_H

#include <stdint.h>

#include "appbase.h"

#define APP_MEM_MAGIC 0x12235690u

typedef struct TAppMemBlockHead {
    uint32_t dwMagic;
    HAppMemPool hMemPool;
    uint32_t dwSize;
} TAppMemBlockHead;

// Allocates from the pool or heap with the caller's function name as trace tag.
#define APP_MALLOC(hPool, dwSize) AppMemPoolMallocEx((hPool), (dwSize), __func__, __LINE__)
#define APP_FREE(pv) AppMemPoolFreeEx((pv), __func__, __LINE__)

#endif
