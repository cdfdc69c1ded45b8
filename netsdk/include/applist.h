/*
 * The base library's containers: a bounded doubly linked list of data
 * pointers, and a bounded queue ordered by priority that readers can wait on.
 */
#ifndef NETSDK_APPLIST_H
#define NETSDK_APPLIST_H

#include <stdint.h>

#include "appbase.h"

typedef struct TAppDoubleNode {
    struct TAppDoubleNode *ptPrev;
    struct TAppDoubleNode *ptNext;
    void *pData;
} TAppDoubleNode;

/* Callers walk a list from ptHead through ptNext and never change the links. */
typedef struct TAppDoubleList {
    TAppDoubleNode *ptHead;
    TAppDoubleNode *ptTail;
    HAppLock hLock; /* for the list's users; only destruction takes it */
    HAppMemPool hMemPool;
    uint32_t dwSize;
    uint32_t dwMaxSize; /* 0: no limit */
} TAppDoubleList;
typedef TAppDoubleList *HAppDoubleList;

/* bLock exactly 1 gives the list a binary lock in hLock. */
NET_API uint32_t AppDoubleListCreate(HAppMemPool hMemPool, uint32_t dwMaxSize, int32_t bLock,
                                     HAppDoubleList *phDoubleList);
/* A null target: InsertAfter puts the node first, InsertBefore last. */
NET_API uint32_t AppDoubleListInsertAfter(HAppDoubleList hDoubleList, TAppDoubleNode *ptTarget, void *pData,
                                          TAppDoubleNode **pptNode);
NET_API uint32_t AppDoubleListInsertBefore(HAppDoubleList hDoubleList, TAppDoubleNode *ptTarget, void *pData,
                                           TAppDoubleNode **pptNode);
/* The node must belong to the list; it is freed. */
NET_API uint32_t AppDoubleListRemove(HAppDoubleList hDoubleList, TAppDoubleNode *ptTarget, void **ppData);
/* Frees every node, handing each data pointer to pfnFree (when given), then the list. */
NET_API void AppDoubleListDestroy(HAppDoubleList hDoubleList, PFAppFree pfnFree, void *pArg);

#define APP_QUEUE_DEFAULT_MAX 1048576u

typedef struct TAppQueueNode {
    struct TAppQueueNode *ptNext; /* towards the tail */
    void *pData;
    int32_t nPriority;
} TAppQueueNode;

typedef struct TAppQueue {
    TAppQueueNode *ptTail;
    TAppQueueNode *ptHead; /* next out; null when empty */
    HAppLock hLock;
    HAppLock hCountSem; /* counts the entries that readers may take */
    HAppMemPool hMemPool;
    uint32_t dwSize;
    uint32_t dwMaxSize;
    uint32_t dwTop; /* largest dwSize seen */
} TAppQueue;
typedef TAppQueue *HAppQueue;

/* dwMaxSize 0 becomes APP_QUEUE_DEFAULT_MAX; bLock exactly 1 makes insertion and removal thread-safe. */
NET_API uint32_t AppQueueCreate(HAppMemPool hMemPool, uint32_t dwMaxSize, int32_t bLock, HAppQueue *phQueue);
/* Higher priorities leave first; equal ones in the order they came. */
NET_API uint32_t AppQueueIn(HAppQueue hQueue, void *pData, int32_t nPriority);
/* bForce non-zero: accepted beyond the maximum. */
NET_API uint32_t _AppQueueIn(HAppQueue hQueue, void *pData, int32_t nPriority, int32_t bForce);
/* dwTimeoutMs 0 waits without limit; 106 on time-out. */
NET_API uint32_t AppQueueOut(HAppQueue hQueue, uint32_t dwTimeoutMs, void **ppData);
NET_API int32_t AppQueueGetSize(HAppQueue hQueue);
NET_API void AppQueueDestroy(HAppQueue hQueue, PFAppFree pfnFree, void *pArg);

#endif
