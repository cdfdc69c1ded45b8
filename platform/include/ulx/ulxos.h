/*
 * The operating-system layer under the platform library: threads, semaphores,
 * events, the pointer FIFO behind every mailbox, the millisecond clock and
 * socket error codes. Everything above this header is free of POSIX details.
 */
#ifndef ULX_ULXOS_H
#define ULX_ULXOS_H

#include <time.h>

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif


/* ---- threads ---- */
typedef struct TUlxOsThread *ULX_TASK_HANDLE;
typedef void *(*ULX_TASK_ENTRY)(void *pParam);

/* Thread priorities in the scale that the platform's callers were written for. */
enum EUlxThreadPriority {
    ULX_THREAD_PRIORITY_TIME_CRITICAL = 15,
    ULX_THREAD_PRIORITY_HIGHEST = 2,
    ULX_THREAD_PRIORITY_ABOVE_NORMAL = 1,
    ULX_THREAD_PRIORITY_NORMAL = 0,
    ULX_THREAD_PRIORITY_BELOW_NORMAL = -1,
    ULX_THREAD_PRIORITY_LOWEST = -2
};

/* Starts a thread; the stack size is a hint (see ulxos_thread.cpp). */
ULX_TASK_HANDLE UlxOsThreadCreate(ULX_TASK_ENTRY pfEntry, void *pParam, u32 dwStackSize, u32 *pdwThreadId);
/* Applies a thread priority as far as the system allows; never fails the caller. */
void UlxOsThreadSetPriority(ULX_TASK_HANDLE hThread, int nPriority);
/* TRUE once the thread has ended, waiting at most dwMs (ULX_WAIT_FOREVER: no limit). */
BOOL UlxOsThreadWait(ULX_TASK_HANDLE hThread, u32 dwMs);
/* Gives the handle up; a thread still running goes on and cleans up after itself. */
void UlxOsThreadClose(ULX_TASK_HANDLE hThread);
u32 UlxOsThreadId(ULX_TASK_HANDLE hThread);
u32 UlxOsCurrentThreadId(void);
void UlxOsSleep(u32 dwMs);

#define ULX_WAIT_FOREVER 0xFFFFFFFFu

/* ---- semaphores (counting, with a maximum) ---- */
typedef struct TUlxOsSem *ULX_SEM_HANDLE;
ULX_SEM_HANDLE UlxOsSemCreate(u32 dwInitial, u32 dwMax);
/* TRUE when a count was taken within dwMs. */
BOOL UlxOsSemTake(ULX_SEM_HANDLE hSem, u32 dwMs);
/* FALSE when the count is already at its maximum. */
BOOL UlxOsSemGive(ULX_SEM_HANDLE hSem);
void UlxOsSemDelete(ULX_SEM_HANDLE hSem);
u32 UlxOsSemCount(ULX_SEM_HANDLE hSem);

/* ---- events ---- */
typedef struct TUlxOsEvent *ULX_EVENT_HANDLE;
ULX_EVENT_HANDLE UlxOsEventCreate(BOOL bManualReset, BOOL bInitialSet);
void UlxOsEventSet(ULX_EVENT_HANDLE hEvent);
void UlxOsEventReset(ULX_EVENT_HANDLE hEvent);
/* TRUE when the event was set within dwMs; an auto-reset event is cleared again. */
BOOL UlxOsEventWait(ULX_EVENT_HANDLE hEvent, u32 dwMs);
void UlxOsEventDelete(ULX_EVENT_HANDLE hEvent);

/* ---- bounded FIFO of pointers: the mailboxes and queues of the platform ---- */
typedef struct TUlxOsFifo *ULX_FIFO_HANDLE;
ULX_FIFO_HANDLE UlxOsFifoCreate(u32 dwCapacity);
/* Never blocks: FALSE when the FIFO is full or closed. */
BOOL UlxOsFifoPush(ULX_FIFO_HANDLE hFifo, void *pItem);
/* TRUE with an item; FALSE on time-out, or once the FIFO is closed and empty. */
BOOL UlxOsFifoPop(ULX_FIFO_HANDLE hFifo, void **ppItem, u32 dwMs);
u32 UlxOsFifoCount(ULX_FIFO_HANDLE hFifo);
/* Refuses further pushes and wakes every waiting reader. */
void UlxOsFifoClose(ULX_FIFO_HANDLE hFifo);
void UlxOsFifoDelete(ULX_FIFO_HANDLE hFifo);

/* ---- clock ---- */
/* The 32-bit millisecond tick; tests replace its source to drive time. */
typedef u32 (*PFUlxTickSource)(void *pCtx);
typedef time_t (*PFUlxWallSource)(void *pCtx);
u32 UlxOsTick32(void);
/* Sleeps until UlxOsTick32() reaches dwTarget (at once when it has); with a
 * replaced tick source, a plain sleep of the difference, at most 20 ms. */
void UlxOsSleepToTick(u32 dwTarget);
void UlxOsSetTickSource(PFUlxTickSource pfSource, void *pCtx);
/* Seconds since the epoch; tests replace its source as well. */
time_t UlxOsWallTime(void);
void UlxOsSetWallSource(PFUlxWallSource pfSource, void *pCtx);

/* ---- sockets ---- */
typedef int ULX_SOCKET;
#define ULX_INVALID_SOCKET (-1)

/* Error numbers in the form the platform's callers test for. */
#define ULX_WSAEINTR 10004
#define ULX_WSAEBADF 10009
#define ULX_WSAEACCES 10013
#define ULX_WSAEFAULT 10014
#define ULX_WSAEINVAL 10022
#define ULX_WSAEMFILE 10024
#define ULX_WSAEWOULDBLOCK 10035
#define ULX_WSAEINPROGRESS 10036
#define ULX_WSAEALREADY 10037
#define ULX_WSAENOTSOCK 10038
#define ULX_WSAEMSGSIZE 10040
#define ULX_WSAEADDRINUSE 10048
#define ULX_WSAEADDRNOTAVAIL 10049
#define ULX_WSAENETDOWN 10050
#define ULX_WSAENETUNREACH 10051
#define ULX_WSAECONNABORTED 10053
#define ULX_WSAECONNRESET 10054
#define ULX_WSAENOBUFS 10055
#define ULX_WSAEISCONN 10056
#define ULX_WSAENOTCONN 10057
#define ULX_WSAESHUTDOWN 10058
#define ULX_WSAETIMEDOUT 10060
#define ULX_WSAECONNREFUSED 10061
#define ULX_WSAEHOSTUNREACH 10065

/* Maps a system error number to the code above (other numbers pass through). */
int UlxOsSockErrFromErrno(int nErrno);
/* The code of the calling thread's last socket failure. */
int UlxOsSockLastError(void);
BOOL UlxOsSockSetNonBlocking(ULX_SOCKET s, BOOL bOn);

#ifdef __cplusplus
}
#endif

#endif
