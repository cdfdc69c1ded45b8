// The node table: registration, lookups and deletion, all under the table lock.
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/ulxapp.h"
#include "node/ulxnode.h"
#include "ulx/ulxlog.h"
#include "ulx/ulxnode.h"

TUlxNodePool g_tNodePool;

namespace {
struct CNodePoolLoader {
    CNodePoolLoader()
    {
        g_tNodePool.tServerSock = ULX_INVALID_SOCKET;
        g_tNodePool.tLocalOutSock = ULX_INVALID_SOCKET;
        g_tNodePool.tLocalInSock = ULX_INVALID_SOCKET;
        UlxSemBCreate(&g_tNodePool.hSem);
    }
};
CNodePoolLoader g_tNodeLoader;

void ResetReceivers(TUlxNode *pNode)
{
    for (u32 i = 0; i < ULX_NODE_DISC_RCV; i++) {
        pNode->awDiscApp[i] = 0;
        pNode->awDiscIns[i] = ULX_INS_ALIAS;
    }
    pNode->discCBNum = 0;
}

void InitFree(TUlxNode *pNode)
{
    memset(pNode, 0, sizeof(*pNode));
    pNode->tSock = ULX_INVALID_SOCKET;
    pNode->tCloseLate = ULX_INVALID_SOCKET;
    pNode->dwAnswerEcho = 1;
    ResetReceivers(pNode);
}

// Valid and used; the caller holds the lock.
TUlxNode *UsedNode(u32 dwNode)
{
    if (g_tNodePool.patNode == nullptr || dwNode == 0 || dwNode > g_tNodePool.dwMaxNode) {
        return nullptr;
    }
    TUlxNode *pNode = &g_tNodePool.patNode[dwNode];
    return pNode->dwInUse != 0 ? pNode : nullptr;
}

void CountDisconnect(u32 dwReason)
{
    g_tNodePool.wDiscAll++;
    switch (dwReason) {
    case ULX_NODE_DISC_ECHO: g_tNodePool.ConnEcho++; break;
    case ULX_NODE_DISC_SEND: g_tNodePool.wDiscSend++; break;
    case ULX_NODE_DISC_RECV: g_tNodePool.wDiscRecv++; break;
    case ULX_NODE_DISC_APP: g_tNodePool.wDiscApp++; break;
    default: break;
    }
}
}  // namespace

BOOL NodeTableAlloc(u32 dwMaxNode, u32 dwMaxDispatch)
{
    if (dwMaxNode == 0 || dwMaxNode > ULX_NODE_MAX_NUM || dwMaxDispatch == 0 || dwMaxDispatch > ULX_NODE_MAX_NUM) {
        return FALSE;
    }
    UlxSemTakeByTime(g_tNodePool.hSem);
    if (g_tNodePool.patNode == nullptr) {
        TUlxNode *pat = static_cast<TUlxNode *>(calloc(dwMaxNode + 1, sizeof(TUlxNode)));
        if (pat == nullptr) {
            UlxSemGive(g_tNodePool.hSem);
            return FALSE;
        }
        for (u32 i = 0; i <= dwMaxNode; i++) {
            InitFree(&pat[i]);
        }
        g_tNodePool.patNode = pat;
        g_tNodePool.dwMaxNode = dwMaxNode;
        g_tNodePool.dwMaxDispatch = dwMaxDispatch;
    }
    UlxSemGive(g_tNodePool.hSem);
    return TRUE;
}

BOOL NodeRegister(u32 dwAddr, ULX_SOCKET tSock, u16 wDiscTime, u8 byDiscHBs, u32 *pdwNode)
{
    if (g_tNodePool.patNode == nullptr) {
        return FALSE;
    }
    UlxSemTakeByTime(g_tNodePool.hSem);
    u32 dwMax = g_tNodePool.dwMaxNode;
    u32 dwNode = g_tNodePool.dwLastNode;
    TUlxNode *pNode = nullptr;
    for (u32 i = 0; i < dwMax; i++) {
        dwNode = (dwNode + 1) % (dwMax + 1);
        if (dwNode == 0) {
            dwNode = 1;
        }
        if (g_tNodePool.patNode[dwNode].dwInUse == 0) {
            pNode = &g_tNodePool.patNode[dwNode];
            break;
        }
    }
    if (pNode == nullptr) {
        UlxSemGive(g_tNodePool.hSem);
        return FALSE;
    }
    pNode->dwInUse = 1;
    pNode->dwConnected = 1;
    pNode->dwAddr = dwAddr;
    pNode->tSock = tSock;
    pNode->msgRecv = 0;
    pNode->msgSend = 0;
    pNode->discTime = wDiscTime;
    pNode->wDiscSecs = 0;
    pNode->discHBs = byDiscHBs;
    pNode->byEchoMissed = 0;
    pNode->dwAnswerEcho = 1;
    pNode->dwEchoAnswered = 1;
    pNode->dwCompress = 0;
    pNode->MaxSendTime = 0;
    pNode->MaxSendEvent = 0;
    pNode->MaxSendMsgLength = 0;
    g_tNodePool.dwLastNode = dwNode;
    if (pNode->pRcvBuf != nullptr || pNode->pRcvMsg != nullptr || pNode->dwRcvLen != 0) {
        UlxLog(1, "Ulx: Found an corrupted node!\n");
        NodeClearRcvState(pNode);
    }
    pNode->dwSkip = 0;
    UlxSemGive(g_tNodePool.hSem);
    if (pdwNode != nullptr) {
        *pdwNode = dwNode;
    }
    return TRUE;
}

BOOL NodeDelete(u32 dwNode, u32 dwReason)
{
    if (g_tNodePool.patNode == nullptr) {
        return FALSE;
    }
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    if (pNode == nullptr) {
        UlxSemGive(g_tNodePool.hSem);
        return FALSE;
    }
    if (pNode->discCBNum > 0) {
        u32 dwNum = pNode->discCBNum;
        u16 awApp[ULX_NODE_DISC_RCV];
        u16 awIns[ULX_NODE_DISC_RCV];
        memcpy(awApp, pNode->awDiscApp, sizeof(awApp));
        memcpy(awIns, pNode->awDiscIns, sizeof(awIns));
        UlxSemGive(g_tNodePool.hSem);
        u32 dwContent = dwNode;
        for (u32 i = 0; i < dwNum && i < ULX_NODE_DISC_RCV; i++) {
            UlxPrintf(TRUE, FALSE, "Ulx: post ULX_DISCONNECT message to apps: %d,%d for node: %d\n", awApp[i],
                      awIns[i], dwNode);
            UlxPost(ULX_MAKEID(awApp[i], awIns[i]), ULX_DISCONNECT, &dwContent, sizeof(dwContent), 0, 0, 0);
        }
        UlxSemTakeByTime(g_tNodePool.hSem);
        if (pNode->dwInUse == 0) {  // deleted by someone else meanwhile
            UlxSemGive(g_tNodePool.hSem);
            return FALSE;
        }
    }
    if (pNode->tSock != ULX_INVALID_SOCKET) {
        // A post daemon waiting on the socket, or a send, lets go at once.
        shutdown(pNode->tSock, SHUT_RDWR);
        if (pNode->dwSockHolds > 0 && pNode->tCloseLate == ULX_INVALID_SOCKET) {
            pNode->tCloseLate = pNode->tSock;  // the send still uses the number
        } else {
            SockClose(pNode->tSock);
        }
    }
    CountDisconnect(dwReason);
    UlxPrintf(TRUE, FALSE, "[ulx]: node(%u) discon.reason is %u.\n", dwNode, dwReason);
    pNode->tSock = ULX_INVALID_SOCKET;
    pNode->dwInUse = 0;
    pNode->dwConnected = 0;
    ResetReceivers(pNode);
    pNode->discTime = 1;
    pNode->wDiscSecs = 0;
    pNode->discHBs = 3;
    pNode->byEchoMissed = 0;
    pNode->dwEchoAnswered = 0;
    pNode->dwCompress = 0;
    pNode->MaxSendTime = 0;
    pNode->MaxSendEvent = 0;
    pNode->MaxSendMsgLength = 0;
    UlxSemGive(g_tNodePool.hSem);
    NodeWakeDaemon();
    return TRUE;
}

BOOL NodeInUse(u32 dwNode)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    BOOL b = UsedNode(dwNode) != nullptr ? TRUE : FALSE;
    UlxSemGive(g_tNodePool.hSem);
    return b;
}

BOOL NodeGetSock(u32 dwNode, ULX_SOCKET *ptSock)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    if (pNode != nullptr && ptSock != nullptr) {
        *ptSock = pNode->tSock;
    }
    UlxSemGive(g_tNodePool.hSem);
    return pNode != nullptr ? TRUE : FALSE;
}

BOOL NodeSockHold(u32 dwNode, ULX_SOCKET *ptSock)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    if (pNode != nullptr) {
        pNode->dwSockHolds++;
        *ptSock = pNode->tSock;
    }
    UlxSemGive(g_tNodePool.hSem);
    return pNode != nullptr ? TRUE : FALSE;
}

void NodeSockRelease(u32 dwNode)
{
    if (g_tNodePool.patNode == nullptr || dwNode == 0 || dwNode > g_tNodePool.dwMaxNode) {
        return;
    }
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = &g_tNodePool.patNode[dwNode];
    if (pNode->dwSockHolds > 0 && --pNode->dwSockHolds == 0 && pNode->tCloseLate != ULX_INVALID_SOCKET) {
        SockClose(pNode->tCloseLate);
        pNode->tCloseLate = ULX_INVALID_SOCKET;
    }
    UlxSemGive(g_tNodePool.hSem);
}

u32 NodeGetAddr(u32 dwNode)
{
    if (g_tNodePool.patNode == nullptr || dwNode == 0 || dwNode > g_tNodePool.dwMaxNode) {
        return 0;
    }
    UlxSemTakeByTime(g_tNodePool.hSem);
    u32 dwAddr = g_tNodePool.patNode[dwNode].dwAddr;
    UlxSemGive(g_tNodePool.hSem);
    return dwAddr;
}

BOOL NodeCompressOn(u32 dwNode)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    BOOL b = pNode != nullptr && pNode->dwCompress != 0 ? TRUE : FALSE;
    UlxSemGive(g_tNodePool.hSem);
    return b;
}

void NodeSetCompress(u32 dwNode, u32 dwOn)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    if (pNode != nullptr) {
        pNode->dwCompress = dwOn;
    }
    UlxSemGive(g_tNodePool.hSem);
}

void NodeCountSend(u32 dwNode, BOOL bTakeBack)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    if (pNode != nullptr) {
        if (!bTakeBack) {
            pNode->msgSend++;
        } else if (pNode->msgSend > 0) {
            pNode->msgSend--;
        }
    }
    UlxSemGive(g_tNodePool.hSem);
}

void NodeRecordSend(u32 dwNode, u32 dwMs, u16 wEvent, u16 wLen)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    if (pNode != nullptr && dwMs >= pNode->MaxSendTime) {
        pNode->MaxSendTime = dwMs;
        pNode->MaxSendEvent = wEvent;
        pNode->MaxSendMsgLength = wLen;
    }
    UlxSemGive(g_tNodePool.hSem);
}

ULX_SOCKET NodeServerSock(u16 *pwPort)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    ULX_SOCKET s = g_tNodePool.tServerSock;
    if (pwPort != nullptr) {
        *pwPort = g_tNodePool.wServerPort;
    }
    UlxSemGive(g_tNodePool.hSem);
    return s;
}

ULX_SOCKET NodeSetServerSock(ULX_SOCKET tSock, u16 wPort)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    ULX_SOCKET sOld = g_tNodePool.tServerSock;
    g_tNodePool.tServerSock = tSock;
    g_tNodePool.wServerPort = wPort;
    UlxSemGive(g_tNodePool.hSem);
    return sOld;
}

void NodeWakeDaemon(void)
{
    ULX_SOCKET tOut = g_tNodePool.tLocalOutSock;
    if (tOut == ULX_INVALID_SOCKET) {
        return;
    }
    u8 abyWake[sizeof(CMessage)] = {0};  // destination node 0: only a wake-up
    ssize_t n = send(tOut, abyWake, sizeof(abyWake), MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)n;
}

void NodeSetWakePair(ULX_SOCKET tOut, ULX_SOCKET tIn)
{
    g_tNodePool.tLocalOutSock = tOut;
    g_tNodePool.tLocalInSock = tIn;
}

u32 UlxNodeDiscCBReg(u32 dwNode, u16 wAppId, u16 wInsId)
{
    if (dwNode == 0 || dwNode > g_tNodePool.dwMaxNode || wAppId == 0 || wAppId > ULX_MAX_APP_NUM) {
        return 8;
    }
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    if (pNode != nullptr) {
        pNode->awDiscApp[0] = wAppId;
        pNode->awDiscIns[0] = wInsId;
        pNode->discCBNum = 1;
    }
    UlxSemGive(g_tNodePool.hSem);
    if (pNode == nullptr) {
        u32 dwContent = dwNode;
        UlxPost(ULX_MAKEID(wAppId, wInsId), ULX_DISCONNECT, &dwContent, sizeof(dwContent), 0, 0, 0);
        return 7;
    }
    return 0;
}

void NodeKeepAliveCheck(void)
{
    if (g_tNodePool.patNode == nullptr) {
        return;
    }
    const u32 dwManId = ULX_MAKEID(ULX_NODEMAN_APP, 1);
    UlxSemTakeByTime(g_tNodePool.hSem);
    for (u32 dwNode = 1; dwNode <= g_tNodePool.dwMaxNode; dwNode++) {
        TUlxNode *pNode = &g_tNodePool.patNode[dwNode];
        if (pNode->dwInUse == 0 || pNode->discTime == 0) {
            continue;
        }
        if (pNode->tSock == ULX_INVALID_SOCKET) {
            UlxLog(1, "Ulx: connection with node %d (%u.%u.%u.%u) had errors, delete it.\n", dwNode,
                   ULX_IPQUAD(pNode->dwAddr));
            UlxSemGive(g_tNodePool.hSem);
            NodeDelete(dwNode, ULX_NODE_DISC_SEND);
            UlxSemTakeByTime(g_tNodePool.hSem);
            continue;
        }
        if (++pNode->wDiscSecs < pNode->discTime) {
            continue;
        }
        pNode->wDiscSecs = 0;
        BOOL bDelete = FALSE;
        if (pNode->dwEchoAnswered) {
            pNode->dwEchoAnswered = 0;
            pNode->byEchoMissed = 0;
        } else if (++pNode->byEchoMissed >= pNode->discHBs) {
            pNode->byEchoMissed = 0;
            bDelete = TRUE;
            UlxLog(1, "Ulx: connection daemon checked node %d (%u.%u.%u.%u) disconnect, delete it.\n", dwNode,
                   ULX_IPQUAD(pNode->dwAddr));
        }
        UlxSemGive(g_tNodePool.hSem);
        if (bDelete) {
            NodeDelete(dwNode, ULX_NODE_DISC_ECHO);
        } else {
            UlxPost(dwManId, ULX_NETBRAECHO, nullptr, 0, dwNode, dwManId, 0);
        }
        UlxSemTakeByTime(g_tNodePool.hSem);
    }
    UlxSemGive(g_tNodePool.hSem);
}

BOOL NodeAnswerEchoOn(u32 dwNode)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    BOOL b = pNode != nullptr && pNode->dwAnswerEcho != 0 ? TRUE : FALSE;
    UlxSemGive(g_tNodePool.hSem);
    return b;
}

void NodeSetEchoAnswered(u32 dwNode)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    if (pNode != nullptr) {
        pNode->dwEchoAnswered = 1;
    }
    UlxSemGive(g_tNodePool.hSem);
}

BOOL NodeCompressAnnounced(u32 dwNode)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    TUlxNode *pNode = UsedNode(dwNode);
    BOOL bChanged = FALSE;
    if (pNode != nullptr && pNode->dwCompress == 0) {
        pNode->dwCompress = 1;
        bChanged = TRUE;
    }
    UlxSemGive(g_tNodePool.hSem);
    return bChanged;
}

void NodeTableReset(void)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    for (u32 i = 0; g_tNodePool.patNode != nullptr && i <= g_tNodePool.dwMaxNode; i++) {
        InitFree(&g_tNodePool.patNode[i]);
    }
    g_tNodePool.wServerPort = 0;
    UlxSemGive(g_tNodePool.hSem);
}

void NodeResetDiscCounters(void)
{
    UlxSemTakeByTime(g_tNodePool.hSem);
    g_tNodePool.wDiscAll = g_tNodePool.ConnEcho = g_tNodePool.wDiscApp = 0;
    g_tNodePool.wDiscSend = g_tNodePool.wDiscRecv = 0;
    UlxSemGive(g_tNodePool.hSem);
}

void NodeClearRcvState(TUlxNode *pNode)
{
    if (pNode->pRcvBuf != nullptr) {
        UlxFreeMem(pNode->pRcvBuf);
    }
    MsgFree(pNode->pRcvMsg);
    pNode->pRcvBuf = nullptr;
    pNode->pRcvMsg = nullptr;
    pNode->dwRcvLen = 0;
}
