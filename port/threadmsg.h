/* Per-thread message queues standing in for thread messages: a thread makes
 * its queue with its first message call, any thread posts to it by thread id
 * (the kernel's, as the platform's tasks report it), and the owner takes
 * messages in order, blocking when the queue is empty. Posting to a thread
 * with no queue fails, as it does for a thread that has not yet asked for
 * messages; the queue goes away when its thread ends. */
#ifndef SCENARA_PORT_THREADMSG_H
#define SCENARA_PORT_THREADMSG_H

#include <stdint.h>

#define WM_QUIT 0x0012u
#define WM_USER 0x0400u

/* Messages a queue holds before posts to it fail. */
#define PORT_MSG_QUEUE_LIMIT 10000

struct TThreadMsg {
    uint32_t dwThreadId; /* the receiving thread */
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

/* The calling thread's id, the one that posts name. */
uint32_t PortCurrentThreadId(void);

/* Makes the calling thread's queue if it has none yet. */
void PortMsgQueueCreate(void);

/* 1 when queued; 0 when the thread has no queue or its queue is full. */
int PostThreadMessage(uint32_t dwThreadId, uint32_t uMsg, uintptr_t wParam, intptr_t lParam);

/* Waits for the calling thread's next message: 1 for a message, 0 for
 * WM_QUIT (still written to pMsg), -1 for a null pMsg. */
int GetMessage(TThreadMsg *pMsg);

/* Takes the next message without waiting: 1 when one was taken, else 0. */
int PeekMessage(TThreadMsg *pMsg);

#endif
