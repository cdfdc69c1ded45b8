/*
 * The services that start-up and shut-down bring up and take down, each
 * reached through one hook. A hook whose service is not in the tree yet
 * succeeds and does nothing; the owner of the service fills its body in
 * ulxinithooks.cpp.
 */
#ifndef ULX_CORE_ULXINITHOOKS_H
#define ULX_CORE_ULXINITHOOKS_H

#include "ulx/ulxbase.h"

/* ---- start-up, in the order UlxInit runs them ---- */
/* Node table for dwMaxNodeNum nodes and dwMaxDispatchMsg dispatch messages. */
BOOL UlxHookNodeAlloc(u32 dwMaxNodeNum, u32 dwMaxDispatchMsg);
/* Dispatch pool and its task. */
BOOL UlxHookDispatchInit(u32 dwMaxDispatchMsg);
/* Timer module: 0 on success, else its result code. */
u16 UlxHookTimerInit(void);
/* Console listening socket on wPort. */
BOOL UlxHookTelInit(u16 wPort);
/* The console task's entry (it gets the port as its parameter); null: no task. */
ULX_TASK_ENTRY UlxHookTelDaemonEntry(void);
/* A terminal with a telnet client on the console (bTelNetEnable only). */
void UlxHookTelOpenWindow(void);
/* The post daemon's entry; null: no task. */
ULX_TASK_ENTRY UlxHookPostDaemonEntry(void);
/* Node table and node manager. */
BOOL UlxHookNodeInit(void);

/* ---- shut-down, in the order UlxQuit runs them ---- */
/* Posts ULX_QUIT to instance 0 of every application. */
void UlxHookAppsQuit(void);
void UlxHookDispatchQuit(void);
/* The same, and waits until the dispatch task has ended (a failed start frees the pool its quit message is
 * in right after). */
void UlxHookDispatchStop(void);
/* Closes the console's sockets and its terminal. */
void UlxHookTelClose(void);
/* Waits (g_dwUlxTaskWaitMs in all) until the task of every application asked
 * to end has ended; prints "this still app :%s not quit\n" and waits 500 ms
 * for each application left. */
void UlxHookAppsLeft(void);
void UlxHookTimerQuit(void);

/* ---- undo of a failed start ---- */
void UlxHookNodeFree(void);
/* Ends the node manager and waits (g_dwUlxTaskWaitMs at most) for its task. */
void UlxHookNodeQuit(void);

#endif
