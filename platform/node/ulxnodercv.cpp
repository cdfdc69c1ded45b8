// Turning a node's byte stream into messages: the header first, then the
// content, one recv per call so that no node holds up the others.
#include <errno.h>
#include <string.h>
#include <sys/socket.h>

#include "app/ulxapp.h"
#include "app/ulxpost.h"
#include "app/ulxtrace.h"
#include "app/ulxwire.h"
#include "core/ulxglobal.h"
#include "node/ulxnode.h"
#include "ulx/ulxlog.h"

namespace {
const u32 kSkipChunk = 4096;

// One recv; FALSE (and the node deleted) when the peer closed or failed.
BOOL RecvSome(u32 dwNode, TUlxNode *pNode, void *pBuf, u32 dwWant, u32 *pdwGot, const char *szFail)
{
    u64 qwStart = TickCount64();
    ssize_t n;
    // Other threads delete nodes and close their sockets under the table
    // lock: holding it keeps the descriptor ours for the call, and not
    // waiting keeps the hold short.
    UlxSemTakeByTime(g_tNodePool.hSem);
    BOOL bInUse = pNode->dwInUse != 0 && pNode->tSock != ULX_INVALID_SOCKET;
    do {
        n = bInUse ? recv(pNode->tSock, pBuf, dwWant, MSG_DONTWAIT) : -1;
    } while (n < 0 && bInUse && errno == EINTR);
    int nErrno = n < 0 ? errno : 0;
    int nErr = n < 0 && bInUse ? UlxOsSockLastError() : 0;
    const bool bWaiting = n < 0 && bInUse && (nErrno == EAGAIN || nErrno == EWOULDBLOCK);
    if (n <= 0 && !bWaiting) {
        // Deleted since the daemon looked, or the peer is gone: nothing more comes for this message. Cleared
        // under the lock, so a registration that takes the number again meanwhile finds it clean.
        NodeClearRcvState(pNode);
        pNode->dwSkip = 0;
    }
    const u32 dwAddr = pNode->dwAddr;
    UlxSemGive(g_tNodePool.hSem);
    NodeNoteSlowest(&g_tNodePool.dwMaxRecvTime, static_cast<u32>(TickCount64() - qwStart));
    if (!bInUse || bWaiting) {
        return FALSE;  // gone, or nothing there after all (the next poll says when)
    }
    if (n <= 0) {
        UlxPrintf(TRUE, FALSE, szFail, dwNode, ULX_IPQUAD(dwAddr), nErr);
        NodeDelete(dwNode, ULX_NODE_DISC_RECV);
        return FALSE;
    }
    *pdwGot = static_cast<u32>(n);
    return TRUE;
}

void Deliver(u32 dwNode, TUlxNode *pNode, CMessage *pMsg)
{
    if (g_tUlxLogSet.byRcvTrc && g_tUlx.bInitd) {
        MsgTrace(TRUE, TRUE, pMsg, "\nUlx: message received from node %d\n", dwNode);
    }
    if (pMsg->type == ULX_MSGTYPE_GLOACK) {
        SendAckStore(0, pMsg->content, pMsg->length);
        MsgFree(pMsg);
        return;
    }
    u16 wApp = ULX_GETAPP(pMsg->dstid);
    CAppMailHold tHold(wApp);
    CApp *pApp = tHold.App();
    if (pApp == nullptr || pApp->m_hMailWrite == nullptr) {
        MsgTrace(TRUE, TRUE, pMsg, "\nUlx: node %d (%u.%u.%u.%u) recv msg to unexist app%d\n", dwNode,
                 ULX_IPQUAD(pNode->dwAddr), wApp);
        MsgFree(pMsg);
        return;
    }
    if (pApp->WaitingCount() >= pApp->maxWaiting) {
        MsgFree(pMsg);
        UlxLog(1, "Ulx: node%d (%u.%u.%u.%u) recv msg to app%d dropped\n", dwNode, ULX_IPQUAD(pNode->dwAddr), wApp);
        pApp->MsgCountDropped();
        return;
    }
    pApp->MsgCountIn();
    if (!MailWrite(pApp->m_hMailWrite, pMsg)) {
        pApp->MsgCountDropped();
        MsgFree(pMsg);
        UlxPrintf(TRUE, FALSE, "Ulx: NodeMsgRcv, message from node%d (%u.%u.%u.%u) send to app%d failed, discard it.\n",
                  dwNode, ULX_IPQUAD(pNode->dwAddr), wApp);
        pApp->MsgCountBack();
    }
}

// The header is complete: take a block for the content, or read past a message that cannot be taken.
void HeaderDone(u32 dwNode, TUlxNode *pNode)
{
    CMessage tHead{};
    WireHeadDecode(pNode->pRcvBuf, &tHead);
    UlxFreeMem(pNode->pRcvBuf);
    pNode->pRcvBuf = nullptr;
    pNode->dwRcvLen = 0;
    CMessage *pMsg = tHead.length <= ULX_MAX_MSG_LEN ? MsgAlloc(tHead.length, 0) : nullptr;
    if (pMsg == nullptr) {
        // Reading past the content keeps the stream in step with the next header.
        pNode->dwSkip = tHead.length;
        UlxPrintf(TRUE, FALSE,
                  tHead.length > ULX_MAX_MSG_LEN
                      ? "Ulx: NodeMsgRcv() encountered length error, message from node%d (%u.%u.%u.%u), length=%d, "
                        "alias length=%d.\n"
                      : "Ulx: NodeMsgRcv() encountered length error(UlxAllocMem return NULL), message from node%d "
                        "(%u.%u.%u.%u), length=%d, alias length=%d.\n",
                  dwNode, ULX_IPQUAD(pNode->dwAddr), tHead.length, 0);
        return;
    }
    u8 *pContent = pMsg->content;
    *pMsg = tHead;
    pMsg->content = pContent;
    pMsg->srcnode = dwNode;
    pMsg->dstnode = 0;
    pMsg->output = nullptr;
    pMsg->alias = nullptr;
    pMsg->aliaslen = 0;
    pMsg->dwSendSeq = 0;
    pNode->pRcvMsg = pMsg;
    pNode->dwRcvLen = ULX_WIRE_HEAD_LEN;
}

void MessageDone(u32 dwNode, TUlxNode *pNode)
{
    CMessage *pMsg = pNode->pRcvMsg;
    pNode->pRcvMsg = nullptr;
    pNode->dwRcvLen = 0;
    // The count is read and reset under the table lock.
    UlxSemTakeByTime(g_tNodePool.hSem);
    pNode->msgRecv++;
    UlxSemGive(g_tNodePool.hSem);
    Deliver(dwNode, pNode, pMsg);
}
}  // namespace

void NodeMsgRcv(u32 dwNode)
{
    if (g_tNodePool.patNode == nullptr || !NodeInUse(dwNode)) {
        UlxLog(255, "Ulx: Node %d (%u.%u.%u.%u) not exist but message received.\n", dwNode,
               ULX_IPQUAD(NodeGetAddr(dwNode)));
        CountFailPostApp();
        return;
    }
    TUlxNode *pNode = &g_tNodePool.patNode[dwNode];
    u32 dwGot = 0;
    if (pNode->dwSkip > 0) {
        u8 abySink[kSkipChunk];
        u32 dwWant = pNode->dwSkip < kSkipChunk ? pNode->dwSkip : kSkipChunk;
        if (RecvSome(dwNode, pNode, abySink, dwWant, &dwGot,
                     "Ulx: node %d (%u.%u.%u.%u) recv msg failed, will be deleted. SockErr=%d\n")) {
            pNode->dwSkip -= dwGot;
        }
        return;
    }
    if (pNode->pRcvMsg == nullptr) {
        if (pNode->dwRcvLen == 0) {
            if (pNode->pRcvBuf != nullptr) {
                UlxPrintf(TRUE, FALSE,
                          "Ulx: Node %d (%u.%u.%u.%u) message buffer is not empty when a new message arrives.\n",
                          dwNode, ULX_IPQUAD(pNode->dwAddr));
                return;
            }
            pNode->pRcvBuf = static_cast<u8 *>(UlxAllocMem(ULX_WIRE_HEAD_LEN));
            if (pNode->pRcvBuf == nullptr) {
                UlxPrintf(TRUE, FALSE, "Ulx: Node %d (%u.%u.%u.%u) alloc memory failed.\n", dwNode,
                          ULX_IPQUAD(pNode->dwAddr));
                return;
            }
            memset(pNode->pRcvBuf, 0, ULX_WIRE_HEAD_LEN);
        }
        if (!RecvSome(dwNode, pNode, pNode->pRcvBuf + pNode->dwRcvLen, ULX_WIRE_HEAD_LEN - pNode->dwRcvLen, &dwGot,
                      "Ulx: node %d (%u.%u.%u.%u) recv msg fail, will be deleted. SockErr=%d\n")) {
            return;
        }
        pNode->dwRcvLen += dwGot;
        if (pNode->dwRcvLen < ULX_WIRE_HEAD_LEN) {
            return;
        }
        HeaderDone(dwNode, pNode);
        if (pNode->pRcvMsg != nullptr && pNode->pRcvMsg->length == 0) {
            MessageDone(dwNode, pNode);
        }
        return;
    }
    CMessage *pMsg = pNode->pRcvMsg;
    u32 dwHave = pNode->dwRcvLen - ULX_WIRE_HEAD_LEN;
    if (!RecvSome(dwNode, pNode, pMsg->content + dwHave, pMsg->length - dwHave, &dwGot,
                  "Ulx: node %d (%u.%u.%u.%u) recv msg failed, will be deleted. SockErr=%d\n")) {
        return;
    }
    pNode->dwRcvLen += dwGot;
    if (pNode->dwRcvLen - ULX_WIRE_HEAD_LEN == pMsg->length) {
        MessageDone(dwNode, pNode);
    }
}
