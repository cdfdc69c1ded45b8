/* The node table: one record per TCP connection to another platform process (internal). */
#ifndef ULX_NODE_ULXNODE_H
#define ULX_NODE_ULXNODE_H

#include "ulx/ulxbase.h"

#define ULX_NODE_MAX_NUM 10240u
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
    u8 *pRcvBuf;
    u32 dwRcvLen;
    u32 dwCompress;
    u32 MaxSendTime;
    u16 MaxSendEvent;
    u16 MaxSendMsgLength;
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
};

extern TUlxNodePool g_tNodePool;

/* Allocates the table once (both numbers 1 to 10240); later calls change nothing. */
BOOL NodeTableAlloc(u32 dwMaxNode, u32 dwMaxDispatch);
/* Registers a connected socket; 1 and the node number, 0 when the table is full. */
BOOL NodeRegister(u32 dwAddr, ULX_SOCKET tSock, u16 wDiscTime, u8 byDiscHBs, u32 *pdwNode);
/* 1 deleted (receivers told, socket closed), 0 not in use. */
BOOL NodeDelete(u32 dwNode, u32 dwReason);
BOOL NodeInUse(u32 dwNode);
/* 1 and the socket when the node is in use. */
BOOL NodeGetSock(u32 dwNode, ULX_SOCKET *ptSock);
u32 NodeGetAddr(u32 dwNode);
BOOL NodeCompressOn(u32 dwNode);
void NodeSetCompress(u32 dwNode, u32 dwOn);
void NodeCountSend(u32 dwNode, BOOL bTakeBack);
void NodeRecordSend(u32 dwNode, u32 dwMs, u16 wEvent, u16 wLen);
/* Makes the post daemon build its socket set again. */
void NodeWakeDaemon(void);

/* The address bytes in the order the log lines print them. */
#define ULX_IPQUAD(a) ((a)&0xFFu), (((a) >> 8) & 0xFFu), (((a) >> 16) & 0xFFu), (((a) >> 24) & 0xFFu)

#endif
