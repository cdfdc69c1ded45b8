/*
 * The base library's memory pool: blocks from 18 power-of-two classes
 * (32 bytes to 4 MiB) kept for reuse, with an optional limit on the bytes
 * handed out. Every block carries a header that names its pool, so a
 * release needs no handle; a null pool is the C heap with the same header.
 */
#ifndef NETSDK_APPMEMPOOL_H
#define NETSDK_APPMEMPOOL_H

#include <stdint.h>

#include "appbase.h"

/* dwMaxSize 0: no limit; bLock exactly 1: the pool may be used from any thread. */
NET_API uint32_t AppMemPoolCreate(uint32_t dwMaxSize, int32_t bLock, uint32_t dwReserved, HAppMemPool *phMemPool);
/* Frees every class block, also those still handed out. */
NET_API void AppMemPoolDestroy(HAppMemPool hMemPool);
/* szFile and dwLine only tag the memory trace (by convention the caller's function and line). */
NET_API void *AppMemPoolMallocEx(HAppMemPool hMemPool, uint32_t dwSize, const char *szFile, uint32_t dwLine);
/* Blocks never shrink: a smaller size returns the same pointer. */
NET_API void *AppMemPoolReallocEx(HAppMemPool hMemPool, void *pvMem, uint32_t dwNewSize, const char *szFile,
                                  uint32_t dwLine);
NET_API void AppMemPoolFreeEx(void *pvMem, const char *szFile, uint32_t dwLine);
NET_API void AppMemPoolShow(HAppMemPool hMemPool, PFAppPrint pfnPrint, void *pArg);

#endif
