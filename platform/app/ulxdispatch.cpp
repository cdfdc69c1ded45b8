// The dispatch task: the only writer of node sockets, so that messages to one
// node leave in the order they were posted.
#include <stdio.h>
#include <errno.h>
#include <string.h>
#include <sys/socket.h>

#include "app/ulxdispatch.h"
#include "app/ulxpost.h"
#include "app/ulxtrace.h"
#include "app/ulxwire.h"
#include "core/ulxglobal.h"
#include "node/ulxnode.h"
#include "ulx/ulxlog.h"

namespace {
// Queues messages for other nodes and writes them to the node sockets from a single task.
// DispatchNodeMsgPost puts a message into the mailbox; DispatchTask pops it, checks its length and
// node number and passes it to SendToNode, which encodes it and sends it. The mailbox ends and
// counters live in g_tPool and are changed under hSem. DispatchPoolInit must have succeeded before
// a post can be queued. DispatchPoolQuit ends the task with a message through the same mailbox,
// and DispatchPoolStopped waits for that end.
const u32 kDispatchStack = 0xA000;
const u32 kDispatchPriority = 60;  // the "highest" band of the priority table
const u32 kMailSlotsPerMsg = 7;    // a 28-byte-per-message pipe of 4-byte pointers
const char kTaskName[] = "UlxDispatchTask";

// One static instance holds the whole state of the pool. The constructor leaves the mailbox ends
// null, and a null hWrite is how posts and quits recognise that no task is there to serve them.
struct TDispatchPool {
    ULX_TASK_HANDLE hTask;
    u32 dwTaskId;
    ULX_MAIL_HANDLE hRead;
    ULX_MAIL_HANDLE hWrite;
    u32 maxMsgWaiting;
    u32 msgIncome;
    u32 msgProcessed;
    // Highest number of waiting messages seen since the last successful DispatchPoolInit; it never
    // falls while the task runs.
    u32 msgWaitingTop;
    // Node of the latest post, which is not necessarily the node being sent to at the moment.
    u32 dwCurNode;
    ULX_SEM_HANDLE hSem;     // guards the counters and the mailbox ends
    ULX_SEM_HANDLE hIdleSem; // released whenever the queue runs empty
    ULX_EVENT_HANDLE hEnded; // set when the task has ended
    // One buffer is enough because only the dispatch task encodes into it; a second sending task
    // would need its own.
    u8 abySend[ULX_WIRE_HEAD_LEN + ULX_MAX_MSG_LEN];
    TDispatchPool()
        : hTask(nullptr), dwTaskId(0), hRead(nullptr), hWrite(nullptr), maxMsgWaiting(0), msgIncome(0),
          msgProcessed(0), msgWaitingTop(0), dwCurNode(0)
    {
        UlxSemBCreate(&hSem);
        hIdleSem = nullptr;
        hEnded = UlxOsEventCreate(TRUE, TRUE);
    }
};
TDispatchPool g_tPool;

// Repeats send until the whole buffer is out, since a stream socket may accept only part of it.
// With 100 bytes and a first result of 60, the second call starts at byte 60 with 40 left. On
// failure some bytes may already have gone out, so the stream cannot simply be continued with
// another message.
BOOL SendBuf(ULX_SOCKET s, const u8 *p, u32 dwLen, int *pnErr)
{
    while (dwLen > 0) {
        // Without MSG_NOSIGNAL, writing to a connection closed by the peer would raise SIGPIPE,
        // which ends the process by default.
        ssize_t n = send(s, p, dwLen, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *pnErr = UlxOsSockLastError();
            UlxLog(1, "Ulx: sock send error, errno %d\n", *pnErr);
            return FALSE;
        }
        p += n;
        dwLen -= static_cast<u32>(n);
    }
    return TRUE;
}

// Takes over pMsg and frees it on every path, so the caller must not touch it afterwards. The node
// number is copied first because it is still needed for logging and for NodeDelete after the
// message is gone.
void SendToNode(CMessage *pMsg)
{
    u32 dwNode = pMsg->dstnode;
    u32 dwAddr = NodeGetAddr(dwNode);
    ULX_SOCKET tSock = ULX_INVALID_SOCKET;
    // A successful hold must be matched by NodeSockRelease. It covers the whole send and is given
    // back before the result is examined, so NodeDelete below runs without it.
    if (!NodeSockHold(dwNode, &tSock)) {
        MsgFree(pMsg);
        UlxLog(255, "Ulx: dispatch task to node %d (%u.%u.%u.%u) not exists.\n", dwNode, ULX_IPQUAD(dwAddr));
        CountFailDispNode();
        return;
    }
    if (g_tUlxLogSet.bySendTrc) {
        UlxTrcPrintf(TRUE, TRUE, "Ulx : Start Send a massage to node %d\r\n", dwNode);
        MsgTrace(TRUE, TRUE, pMsg, "\nUlx: message send to node %d\n", dwNode);
    }
    // Head and content are joined in one buffer and go out as one run of bytes. DispatchTask has
    // already limited the length to ULX_MAX_MSG_LEN, which is what makes the content fit behind
    // the head.
    u32 dwTotal = ULX_WIRE_HEAD_LEN + pMsg->length;
    WireHeadEncode(pMsg, g_tPool.abySend);
    if (pMsg->length > 0 && pMsg->content != nullptr) {
        memcpy(g_tPool.abySend + ULX_WIRE_HEAD_LEN, pMsg->content, pMsg->length);
    }
    u64 qwStart = TickCount64();
    int nErr = 0;
    BOOL bOk = SendBuf(tSock, g_tPool.abySend, dwTotal, &nErr);
    NodeSockRelease(dwNode);
    u32 dwMs = static_cast<u32>(TickCount64() - qwStart);
    NodeNoteSlowest(&g_tNodePool.dwMaxSendTime, dwMs);
    if (!bOk) {
        MsgFree(pMsg);
        UlxLog(1, "Ulx:  Dispatchtask send message to node %d (%u.%u.%u.%u) fail.\n", dwNode, ULX_IPQUAD(dwAddr));
        UlxLog(1, "\nUlx: send errno = %d\n", nErr);
        if (g_tUlxLogSet.bySendTrc) {
            UlxTrcPrintf(TRUE, TRUE, "Ulx : End Send a massage to node %d error\r\n", dwNode);
        }
        // A failed send costs the node its connection, as the peer may have received only part of
        // a message.
        NodeDelete(dwNode, ULX_NODE_DISC_SEND);
        return;
    }
    if (g_tUlxLogSet.bySendTrc) {
        UlxTrcPrintf(TRUE, TRUE, "Ulx : End Send a massage to node %d\r\n", dwNode);
    }
    u16 wEvent = pMsg->event;
    // For a compressed message the event to record is taken from the first two content bytes, low
    // byte first: 0x34 followed by 0x12 gives 0x1234.
    if (wEvent == ULX_COMPRESS_MSG && pMsg->length >= 2) {
        wEvent = static_cast<u16>(pMsg->content[0] | (pMsg->content[1] << 8));
    }
    NodeRecordSend(dwNode, dwMs, wEvent, static_cast<u16>(dwTotal));
    MsgFree(pMsg);
}

// Runs in the dispatch task itself as its last work. The mailbox ends are taken out of the pool
// under the lock first, so later posts find hWrite null and fail instead of writing into a mailbox
// that is being closed.
void EndTask()
{
    UlxSemTakeByTime(g_tPool.hSem);
    ULX_MAIL_HANDLE hRead = g_tPool.hRead;
    ULX_MAIL_HANDLE hWrite = g_tPool.hWrite;
    g_tPool.hRead = g_tPool.hWrite = nullptr;
    UlxSemGive(g_tPool.hSem);
    // Messages behind the quit message are never sent.
    void *p = nullptr;
    // A wait of 0 makes the pop fail as soon as the mailbox is empty, which ends the loop.
    while (UlxOsFifoPop(hRead, &p, 0)) {
        MsgFree(static_cast<CMessage *>(p));
    }
    MailClose(hRead, hWrite);
    u32 dwTaskId = g_tPool.dwTaskId;
    g_tPool.hTask = nullptr;
    g_tPool.dwTaskId = 0;
    TaskListRemove(&g_tUlx.tTaskList, dwTaskId);
    // Set last, so that whoever waits in DispatchPoolStopped goes on only after the mailbox is
    // closed and the task list entry removed.
    UlxOsEventSet(g_tPool.hEnded);
}

void *DispatchTask(void *)
{
    for (;;) {
        void *p = nullptr;
        if (!UlxOsFifoPop(g_tPool.hRead, &p, ULX_WAIT_FOREVER)) {
            UlxLog(1, "Ulx: dispatch task UlxRevMsg fail, ret=%d, lenrcv=%d, errno:%d.\n", -1, 0, 0);
            EndTask();
            return nullptr;
        }
        CMessage *pMsg = static_cast<CMessage *>(p);
        UlxSemTakeByTime(g_tPool.hSem);
        g_tPool.msgProcessed++;
        // A message counts as processed when it is popped, before it is sent. With 5 posted, the
        // fifth pop makes both counters equal and releases hIdleSem while that message is still to
        // be written.
        BOOL bIdle = g_tPool.msgProcessed >= g_tPool.msgIncome;
        UlxSemGive(g_tPool.hSem);
        if (bIdle && g_tPool.hIdleSem != nullptr) {
            UlxOsSemGive(g_tPool.hIdleSem);
        }
        if (pMsg == nullptr) {
            continue;
        }
        // The quit message waits its turn in the queue, so messages posted before it are still
        // handled.
        if (pMsg->event == ULX_QUIT) {
            MsgFree(pMsg);
            EndTask();
#ifdef ULX_VARIANT_RENDIX
            printf("DispatchTask exit\n");
            fflush(stdout);
#endif
            return nullptr;
        }
        u32 dwNode = pMsg->dstnode;
        // Guards the fixed send buffer: a longer content would run past its end in SendToNode.
        if (pMsg->length > ULX_MAX_MSG_LEN) {
            UlxLog(1,
                   "Ulx: dispatch task to node %d (%u.%u.%u.%u) message length error, message length=%d, alias "
                   "length=%d.\n",
                   dwNode, ULX_IPQUAD(NodeGetAddr(dwNode)), pMsg->length, pMsg->aliaslen);
            MsgFree(pMsg);
            continue;
        }
        if (dwNode == 0 || dwNode > g_tNodePool.dwMaxNode) {
            UlxLog(1, "Ulx: system error: internal message to out dispatch queue\n");
            UlxLog(1, "pMsg srcnode(%d) dstnode(%d) dstid(%d) srcid(%d) type(%d) event(%d) length(%d)\n",
                   pMsg->srcnode, pMsg->dstnode, pMsg->dstid, pMsg->srcid, pMsg->type, pMsg->event, pMsg->length);
            MsgFree(pMsg);
            continue;
        }
        SendToNode(pMsg);
    }
}
}  // namespace

// Calling this while the task runs returns TRUE and changes nothing, so a different
// dwMaxDispatchMsg has no effect then. The lock is held throughout, which keeps posts out until
// the mailbox, counters and task belong together.
BOOL DispatchPoolInit(u32 dwMaxDispatchMsg)
{
    UlxSemTakeByTime(g_tPool.hSem);
    if (g_tPool.hTask != nullptr) {
        UlxSemGive(g_tPool.hSem);
        return TRUE;
    }
    // A limit of 100 messages asks for 700 slots.
    if (!MailCreate(dwMaxDispatchMsg * kMailSlotsPerMsg, &g_tPool.hRead, &g_tPool.hWrite)) {
        UlxSemGive(g_tPool.hSem);
        return FALSE;
    }
    if (g_tPool.hIdleSem == nullptr) {
        g_tPool.hIdleSem = UlxOsSemCreate(0, 1);
    }
    g_tPool.maxMsgWaiting = dwMaxDispatchMsg;
    g_tPool.msgIncome = g_tPool.msgProcessed = g_tPool.msgWaitingTop = 0;
    // Must come before the task is created, or the event would still report the pool as stopped
    // while the task is running.
    UlxOsEventReset(g_tPool.hEnded);
    g_tPool.hTask = UlxTaskCreate(DispatchTask, kDispatchStack, kDispatchPriority, nullptr, &g_tPool.dwTaskId);
    if (g_tPool.hTask == nullptr) {
        // Undoes the steps above, so that posts fail cleanly, DispatchPoolStopped reports TRUE and
        // a later call can try again.
        MailClose(g_tPool.hRead, g_tPool.hWrite);
        g_tPool.hRead = g_tPool.hWrite = nullptr;
        UlxOsEventSet(g_tPool.hEnded);
        UlxSemGive(g_tPool.hSem);
        return FALSE;
    }
    if (!TaskListAdd(&g_tUlx.tTaskList, g_tPool.hTask, g_tPool.dwTaskId, kTaskName)) {
        UlxOsThreadClose(g_tPool.hTask);
    }
    UlxSemGive(g_tPool.hSem);
    return TRUE;
}

// Only queues the request and returns; use DispatchPoolStopped to learn when the task has really
// ended.
void DispatchPoolQuit(void)
{
    CMessage *pQuit = MsgAlloc(0, 0);
    if (pQuit == nullptr) {
#ifdef ULX_VARIANT_RENDIX
        UlxPrintf(TRUE, FALSE, "[ulx]CDispatchPool::Quit error du to UlxAllocMem return NULL\n");
#endif
        return;
    }
    pQuit->event = ULX_QUIT;
    UlxSemTakeByTime(g_tPool.hSem);
    BOOL bOk = g_tPool.hWrite != nullptr && MailWrite(g_tPool.hWrite, pQuit);
    if (bOk) {
        // The task counts every pop, the quit message included, so it must be counted as income
        // too or the two counters would drift apart.
        g_tPool.msgIncome++;
    }
    UlxSemGive(g_tPool.hSem);
    if (!bOk) {
        MsgFree(pQuit);
        UlxPrintf(TRUE, FALSE, "Ulx: send message to mailbox failed in UlxQuit().\n");
    }
}

BOOL DispatchPoolStopped(u32 dwWaitMs)
{
    return UlxOsEventWait(g_tPool.hEnded, dwWaitMs);
}

// Owns pMsg from the call on: it goes to the dispatch task on success and is freed on failure. A
// caller must therefore not free or reuse it after either result.
int DispatchNodeMsgPost(CMessage *pMsg, u32 dwNode)
{
    if (pMsg == nullptr) {
        UlxPrintf(TRUE, FALSE, "this arg is NULL\n");
        return 1;
    }
    NodeCountSend(dwNode, FALSE);
    UlxSemTakeByTime(g_tPool.hSem);
    g_tPool.msgIncome++;
    // With 10 posted and 7 popped, 3 are waiting, this message included.
    u32 dwWaiting = g_tPool.msgIncome - g_tPool.msgProcessed;
    if (dwWaiting > g_tPool.msgWaitingTop) {
        g_tPool.msgWaitingTop = dwWaiting;
    }
    g_tPool.dwCurNode = dwNode;
    BOOL bOk = g_tPool.hWrite != nullptr && MailWrite(g_tPool.hWrite, pMsg);
    if (!bOk) {
        // Takes back the count made above, since the task will never pop this message. Both steps
        // happen under one lock, so no other holder of the lock sees the count in between.
        g_tPool.msgIncome--;
    }
    UlxSemGive(g_tPool.hSem);
    if (!bOk) {
        MsgFree(pMsg);
        UlxLog(1, "Ulx: send message failed in CDispatchPool::NodeMsgPost().\n");
        NodeCountSend(dwNode, TRUE);
        return 1;
    }
    return 0;
}

// Copies all figures under one lock, so that msgIncome and msgProcessed in the result fit
// together.
void DispatchPoolGetState(TDispatchPoolState *pt)
{
    if (pt == nullptr) {
        return;
    }
    UlxSemTakeByTime(g_tPool.hSem);
    pt->dwTaskId = g_tPool.dwTaskId;
    pt->maxMsgWaiting = g_tPool.maxMsgWaiting;
    pt->msgIncome = g_tPool.msgIncome;
    pt->msgProcessed = g_tPool.msgProcessed;
    pt->msgWaitingTop = g_tPool.msgWaitingTop;
    pt->dwCurNode = g_tPool.dwCurNode;
    UlxSemGive(g_tPool.hSem);
}
