/*
 * The lowest services of the platform library: the memory pool and its size
 * classes, the task list, task creation, binary semaphores, mailboxes, the
 * socket helpers, the 64-bit millisecond clock and the local time.
 */
#ifndef ULX_ULXBASE_H
#define ULX_ULXBASE_H

#include "ulx/ulxos.h"
#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- memory pool ---- */
#define ULX_MEM_SMALL_CLASSES 16
#define ULX_MEM_LARGE_CLASSES 16
#define ULX_MEM_CLASS_NUM (ULX_MEM_SMALL_CLASSES + ULX_MEM_LARGE_CLASSES)
#define ULX_MEM_MIN_BLOCK 64u
#define ULX_MEM_MAX_SMALL_BLOCK (2u * 1024u * 1024u)
/* Mark of the instance-timer class: odd, so no pool address can equal it. */
#define ULX_INST_TIMER_MARK ((uintptr_t)0x5A5A0001u)

typedef struct TUlxMemStack TUlxMemStack;
/* A class's blocks as one group of threads takes and keeps them. */
typedef struct TUlxMemCache TUlxMemCache;

/* In front of every block's usable bytes. */
typedef struct TUlxMemBlkHead {
    uintptr_t dwMark;
    TUlxMemStack *pOwner;
    u32 dwFree;
    u32 dwSlot; /* its place in the class's table of blocks */
    struct TUlxMemBlkHead *pNext; /* next on the free list */
    TUlxMemCache *pCache;         /* the cache it was taken through, and kept in while free */
    void *pData;
} TUlxMemBlkHead;

/* Caches of a class: threads are spread over them, so that threads taking
 * and keeping blocks of one class rarely wait for each other. */
#define ULX_MEM_CACHES 16

/* A count kept in one line per cache, so that threads on different caches
 * never write the same line; its value is the sum of the lines, exact
 * whenever no take or return is under way. */
typedef struct TUlxMemCountLine {
    u32 dwCount;
    u8 abyPad[64 - sizeof(u32)];
} TUlxMemCountLine;

#ifdef __cplusplus
struct TUlxStripedCount {
    TUlxMemCountLine atLine[ULX_MEM_CACHES];
    operator u32() const
    {
        u32 dwSum = 0;
        for (const TUlxMemCountLine &t : atLine) {
            dwSum += __atomic_load_n(&t.dwCount, __ATOMIC_RELAXED);
        }
        return dwSum;
    }
};
#else
typedef struct TUlxStripedCount {
    TUlxMemCountLine atLine[ULX_MEM_CACHES];
} TUlxStripedCount;
#endif

/* One size class ("stack"). Its record is aligned to 64 bytes. */
struct TUlxMemStack {
    /* Free blocks: line i counts those of cache i. */
    TUlxStripedCount m_dwStackAvailbleBlkNum;
    u32 dwHolding; /* caches with a block in use; changes when one starts or stops holding */
    u8 abyHoldingLine[64 - sizeof(u32)];
    u32 m_dwdStackTotalBlkNum;
    u32 dwFreeRatio;
    /* Taken, with every cache's lock, whenever the counts must be read
     * together or the total changes (a class whose threshold is below 100
     * has one cache, and its lock alone does); held for a few list operations. */
    u32 dwLock;
    u32 m_dwStackMemBlkSize;
    uintptr_t dwMark;
    TUlxMemCache *apCache[ULX_MEM_CACHES];
    /* Every block of the class, free or in use (the first m_dwdStackTotalBlkNum
     * entries), so that destroying the class frees them all. It changes only
     * when a block is made or released, never when one is taken or kept. */
    TUlxMemBlkHead **ppBlocks;
    u32 dwBlockRoom;
};

typedef struct TUlxMemPoolConf {
    u32 dwFreeRatio;   /* percent */
    u32 dwLargeStepMB; /* 0: no classes above 2 MB */
} TUlxMemPoolConf;

typedef struct TUlxMemPool {
    u32 dwFreeRatio;
    u32 dwLargeStepMB;
    ULX_SEM_HANDLE hSem;
    u32 bInited;
    TUlxMemStack *apStack[ULX_MEM_CLASS_NUM];
} TUlxMemPool;

TUlxMemStack *StackCreate(u32 dwBlkSize, uintptr_t dwMark);
BOOL StackDestroy(TUlxMemStack *pStack);
void StackDelete(TUlxMemStack *pStack);
void *StackAlloc(TUlxMemStack *pStack);
void StackReturn(TUlxMemStack *pStack, void *p);

/* Prepares a pool record in place (threshold 100, step 0, its semaphore). */
BOOL MemPoolPrepare(TUlxMemPool *pPool);
BOOL MemPoolInit(TUlxMemPool *pPool, const TUlxMemPoolConf *pConf);
BOOL MemPoolDestroy(TUlxMemPool *pPool);
BOOL MemPoolCreate(TUlxMemPool **ppPool, const TUlxMemPoolConf *pConf);
BOOL MemPoolDelete(TUlxMemPool *pPool);
void *UlxPoolAlloc(TUlxMemPool *pPool, u32 dwSize);
/* The size class that UlxPoolAlloc would use, or -1. */
int UlxPoolClassIndex(const TUlxMemPool *pPool, u32 dwSize);

ULX_API void *UlxAllocMem(u32 dwSize);
ULX_API void UlxFreeMem(void *p);
ULX_API void UlxMemShow(void);

/* ---- task list ---- */
#define ULX_TASK_NAME_LEN 40

typedef struct TUlxTaskNode {
    u32 dwThreadId;
    ULX_TASK_HANDLE hThread;
    char achName[ULX_TASK_NAME_LEN];
    struct TUlxTaskNode *pNext;
} TUlxTaskNode;

typedef struct TUlxTaskList {
    TUlxTaskNode *pHead;
    ULX_SEM_HANDLE hSem;
} TUlxTaskList;

BOOL TaskListInit(TUlxTaskList *pList);
BOOL TaskListAdd(TUlxTaskList *pList, ULX_TASK_HANDLE hThread, u32 dwThreadId, const char *szName);
TUlxTaskNode *TaskListFirst(TUlxTaskList *pList);
TUlxTaskNode *TaskListNext(TUlxTaskList *pList, u32 dwThreadId);
void TaskListRemove(TUlxTaskList *pList, u32 dwThreadId);
/* Unlinks the record of that thread (the first record for 0) and hands it to
 * the caller, so that a task removing itself meanwhile cannot free it; null
 * when there is none. Free it with TaskNodeFree. */
TUlxTaskNode *TaskListTake(TUlxTaskList *pList, u32 dwThreadId);
void TaskNodeFree(TUlxTaskNode *pNode);
void TaskListClear(TUlxTaskList *pList);
void TaskListDestroy(TUlxTaskList *pList);

/* ---- tasks and semaphores ---- */
/* Platform priority 0 (most urgent) to 255, mapped to a thread priority. */
int UlxTaskPriorityMap(u32 dwPriority);
ULX_TASK_HANDLE UlxTaskCreate(ULX_TASK_ENTRY pfEntry, u32 dwStackSize, u32 dwPriority, void *pParam,
                              u32 *pdwThreadId);

BOOL UlxSemBCreate(ULX_SEM_HANDLE *phSem);
BOOL UlxSemTake(ULX_SEM_HANDLE hSem);
void UlxSemTakeByTime(ULX_SEM_HANDLE hSem);
void UlxSemGive(ULX_SEM_HANDLE hSem);
void UlxSemDelete(ULX_SEM_HANDLE hSem);

/* ---- mailboxes: one FIFO of message pointers with a read and a write end ---- */
typedef ULX_FIFO_HANDLE ULX_MAIL_HANDLE;
BOOL MailCreate(u32 dwCapacity, ULX_MAIL_HANDLE *phRead, ULX_MAIL_HANDLE *phWrite);
BOOL MailWrite(ULX_MAIL_HANDLE hWrite, void *pMsg);
void MailClose(ULX_MAIL_HANDLE hRead, ULX_MAIL_HANDLE hWrite);

/* ---- sockets ---- */
BOOL SockInit(void);
#ifdef ULX_VARIANT_RENDIX
/* bStopOnError 0: every send error is retried like a full buffer. */
BOOL SockSend(ULX_SOCKET s, const void *pBuf, u32 dwLen, BOOL bStopOnError);
#else
BOOL SockSend(ULX_SOCKET s, const void *pBuf, u32 dwLen);
#endif
BOOL SockRecv(ULX_SOCKET s, void *pBuf, u32 dwLen, u32 *pdwRecv);
BOOL SockClose(ULX_SOCKET s);

/* ---- time ---- */
typedef struct TUlxTime {
    u16 wYear;
    u16 wMonth;
    u16 wDay;
    u16 wHour;
    u16 wMinute;
    u16 wSecond;
} TUlxTime;

u64 TickCount64(void);
u64 TickCount64Locked(void);
BOOL UlxLocalTime(TUlxTime *ptTime);

#ifdef __cplusplus
}
#endif

#endif
