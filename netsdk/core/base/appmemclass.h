// The size-class allocator under a memory pool: 18 classes of 32 << k bytes
// whose blocks are kept for reuse, first in, first out.
#ifndef NETSDK_CORE_BASE_APPMEMCLASS_H
#define NETSDK_CORE_BASE_APPMEMCLASS_H

#include <stdint.h>

#include "applist.h"

#define APP_MEM_CLASS_NUM 18
#define APP_MEM_CLASS_MIN 32u

typedef struct TMemPool {
    HAppDoubleList ahOnList[APP_MEM_CLASS_NUM];  // blocks handed out
    HAppDoubleList ahOffList[APP_MEM_CLASS_NUM]; // blocks kept for reuse
    uint32_t dwOnWorkCount;
    uint32_t dwOnWorkSize;
    uint32_t dwTotalSize;
} TMemPool;

// In front of what the class allocator hands out.
typedef struct TMemClassHead {
    uint32_t dwBlockSize;
    TAppDoubleNode *ptNode; /* null for a block above the largest class */
} TMemClassHead;

uint32_t _AppMemPoolCreate(TMemPool **pptMemPool);
void _AppMemPoolDestroy(TMemPool *ptMemPool);
void *_AppMalloc(TMemPool *ptMemPool, uint32_t dwSize);
void _AppFree(TMemPool *ptMemPool, void *pv);
// The class whose blocks hold dwBytes (class header included); APP_MEM_CLASS_NUM or more: too large.
uint32_t AppMemClassOf(uint32_t dwBytes);

#endif
