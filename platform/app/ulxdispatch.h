/* The dispatch pool: one task that writes messages for other nodes to their sockets (internal). */
#ifndef ULX_APP_ULXDISPATCH_H
#define ULX_APP_ULXDISPATCH_H

#include "app/ulxmessage.h"

typedef struct TDispatchPoolState {
    u32 dwTaskId;
    u32 maxMsgWaiting;
    u32 msgIncome;
    u32 msgProcessed;
    u32 msgWaitingTop;
    u32 dwCurNode;
} TDispatchPoolState;

/* Starts the dispatch task with room for dwMaxDispatchMsg waiting messages; TRUE when it runs. */
BOOL DispatchPoolInit(u32 dwMaxDispatchMsg);
/* Asks the dispatch task to end; messages still waiting are dropped. */
void DispatchPoolQuit(void);
/* TRUE once the dispatch task has ended (or never ran). */
BOOL DispatchPoolStopped(u32 dwWaitMs);
/* 0 queued for the node, 1 failed (the message is freed). */
int DispatchNodeMsgPost(CMessage *pMsg, u32 dwNode);
void DispatchPoolGetState(TDispatchPoolState *pt);

#endif
