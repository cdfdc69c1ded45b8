/* The node table: one record per TCP connection to another platform process (internal). */
#ifndef ULX_NODE_ULXNODE_H
#define ULX_NODE_ULXNODE_H

#include <atomic>

#include "app/ulxmessage.h"
#include "ulx/ulxbase.h"

#define ULX_NODE_MAX_NUM 10240u
#define ULX_NODEMAN_APP 122u
#define ULX_NODE_DISC_RCV 32u

/* Why a node was deleted. */
#define ULX_NODE_DISC_ECHO 1u
#define ULX_NODE_DISC_SEND 2u
#define ULX_NODE_DISC_RECV 3u
#define ULX_NODE_DISC_APP 4u

struct TUlxNode {
    u32 dwInUse;
    u32 dwConnected;
    u32 dwAddr; /* network order */
    ULX_SOCKET tSock;
    u16 awDiscApp[ULX_NODE_DISC_RCV];
    u16 awDiscIns[ULX_NODE_DISC_RCV];
    u8 discCBNum;
    u32 msgRecv;
    u32 msgSend;
    u16 discTime;
    u16 wDiscSecs;
    u32 dwAnswerEcho;
    u32 dwEchoAnswered;
    u8 discHBs;
    u8 byEchoMissed;
    u8 *pRcvBuf;  /* header bytes until the header is complete */
    u32 dwRcvLen;
    CMessage *pRcvMsg; /* then the message block that receives the content */
    u32 dwSkip;               /* content bytes of a refused message still to be read past */
    u32 dwCompress;
    u32 MaxSendTime;
    u16 MaxSendEvent;
    u16 MaxSendMsgLength;
    u32 dwSockHolds;     /* a send is using tSock outside the table lock */
    ULX_SOCKET tCloseLate; /* deleted while held: closed by the last release */
};

struct TUlxNodePool {
    TUlxNode *patNode; /* index 0 unused: nodes are 1..dwMaxNode */
    u32 dwMaxNode;
    u32 dwMaxDispatch;
    ULX_SOCKET tServerSock;
    u16 wServerPort;
    ULX_SEM_HANDLE hSem;
    u16 wDiscAll;
    u16 ConnEcho;
    u16 wDiscApp;
    u16 wDiscSend;
    u16 wDiscRecv;
    u32 dwLastNode;
    u32 dwMaxSendTime; /* slowest send to any node, ms */
    u32 dwMaxRecvTime; /* slowest receive call, ms */
    ULX_SOCKET tLocalOutSock; /* written to wake the post daemon */
    ULX_SOCKET tLocalInSock;  /* the post daemon waits on it */
    std::atomic<BOOL> bDaemonStop; /* set by other threads, read by the daemon */
};

extern TUlxNodePool g_tNodePool;

/* Raises a slowest-time figure of the pool to dwMs when that is slower; any thread, no lock. */
inline void NodeNoteSlowest(u32 *pdwSlowest, u32 dwMs)
{
    u32 dwSeen = __atomic_load_n(pdwSlowest, __ATOMIC_RELAXED);
    while (dwMs > dwSeen &&
           !__atomic_compare_exchange_n(pdwSlowest, &dwSeen, dwMs, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
}

/* Allocates the table once (both numbers 1 to 10240); later calls change nothing. */
BOOL NodeTableAlloc(u32 dwMaxNode, u32 dwMaxDispatch);
/* Registers a connected socket; 1 and the node number, 0 when the table is full. */
BOOL NodeRegister(u32 dwAddr, ULX_SOCKET tSock, u16 wDiscTime, u8 byDiscHBs, u32 *pdwNode);
/* 1 deleted (receivers told, socket closed), 0 not in use. */
BOOL NodeDelete(u32 dwNode, u32 dwReason);
BOOL NodeInUse(u32 dwNode);
/* 1 and the socket when the node is in use. */
BOOL NodeGetSock(u32 dwNode, ULX_SOCKET *ptSock);
/* Like NodeGetSock, and the socket stays open, though the node be deleted,
   until NodeSockRelease; for the one sender, the dispatch task. */
BOOL NodeSockHold(u32 dwNode, ULX_SOCKET *ptSock);
void NodeSockRelease(u32 dwNode);
u32 NodeGetAddr(u32 dwNode);
BOOL NodeCompressOn(u32 dwNode);
void NodeSetCompress(u32 dwNode, u32 dwOn);
void NodeCountSend(u32 dwNode, BOOL bTakeBack);
void NodeRecordSend(u32 dwNode, u32 dwMs, u16 wEvent, u16 wLen);
/* The server node's socket (ULX_INVALID_SOCKET when none) and port, read under the table lock. */
ULX_SOCKET NodeServerSock(u16 *pwPort);
/* Sets both under the table lock; returns the socket it replaced. */
ULX_SOCKET NodeSetServerSock(ULX_SOCKET tSock, u16 wPort);
/* Makes the post daemon build its socket set again. */
void NodeWakeDaemon(void);
/* The wake-up pair of the post daemon (start-up's internal loop-back pair). */
void NodeSetWakePair(ULX_SOCKET tOut, ULX_SOCKET tIn);
/* Once a second on the node manager: echo checks of the nodes that have a period. */
void NodeKeepAliveCheck(void);
/* Frees a half-received message of the node. */
void NodeClearRcvState(TUlxNode *pNode);
/* Reads what one readable node socket holds (at most one recv). */
void NodeMsgRcv(u32 dwNode);
/* The post daemon: accepts on the server node and reads every node socket. */
void *UlxPostDaemon(void *pParam);
/* Runs the post daemon on its own task outside start-up (tests); stop ends it and waits. */
BOOL NodeDaemonStart(void);
void NodeDaemonStop(void);
/* Node manager: frees every node record and starts application 122; TRUE when it runs. */
BOOL NodeManStart(void);
/* TCP_NODELAY, 256 KB buffers and keep-alive; failures are logged with the given texts. */
void NodeSetSockOptions(ULX_SOCKET s, const char *szFail, const char *szKeepFail);
BOOL NodeAnswerEchoOn(u32 dwNode);
void NodeSetEchoAnswered(u32 dwNode);
/* Sets the compression flag; TRUE only when it was off before. */
BOOL NodeCompressAnnounced(u32 dwNode);
/* Every record free again, server port cleared (node manager start). */
void NodeTableReset(void);
void NodeResetDiscCounters(void);
/* The longest time the connect waits, in ms (10 s). */
extern u32 g_dwNodeConnectWaitMs;

/* The address bytes in the order the log lines print them. */
#define ULX_IPQUAD(a) ((a)&0xFFu), (((a) >> 8) & 0xFFu), (((a) >> 16) & 0xFFu), (((a) >> 24) & 0xFFu)

#endif
