/*
 * TCP nodes: connections to other processes that run the platform, and the
 * console shows of nodes and applications. Node connections carry no
 * authentication: any peer that reaches the server node may post messages
 * to this process's applications, which is why the server node listens on
 * 127.0.0.1 only.
 */
#ifndef ULX_ULXNODE_H
#define ULX_ULXNODE_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ULX_NODE_INVALID_SOCK 0xFFFFFFFFu

/* The listening socket of the one server node, or 0xFFFFFFFF. */
ULX_API u32 UlxCreateTcpNode(u16 wPort);
/* dwIp in network order; the node number, or 0. Waits at most 10 s for the connection. */
ULX_API u32 UlxConnectTcpNode(u32 dwIp, u16 wPort);
/* 1 when the node was in use (it is deleted), else 0. */
ULX_API BOOL UlxDisconnectTcpNode(u32 dwNode);
/* 0 registered; 7 node not in use (ULX_DISCONNECT is posted at once); 8 numbers out of range. */
ULX_API u32 UlxNodeDiscCBReg(u32 dwNode, u16 wAppId, u16 wInsId);

ULX_API void UlxNodeShow(void);
ULX_API void UlxAppShow(void);
ULX_API void UlxInstShow(u16 wAppId);
ULX_API void UlxInstShowAll(void);

/* Starts the test agent's applications (nothing starts them by itself); the server node's port. */
ULX_API u16 UlxAgentStart(void);

#ifdef __cplusplus
}
#endif

#endif
