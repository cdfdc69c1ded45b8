/*
 * The base library's socket helpers (UDP and TCP over IPv4 and IPv6) and the
 * process-wide registry of the ports on which the process's servers listen.
 * Ports marked "network" are in network byte order.
 */
#ifndef NETSDK_APPSOCKET_H
#define NETSDK_APPSOCKET_H

#include <stdint.h>

#include "appbase.h"

#define APP_SOCK_UDP 0
#define APP_SOCK_TCP 1

/* The server type that is registered without testing its port. */
#define APP_SERVER_TYPE_UNTESTED 5

typedef struct TAppSocket {
    int32_t eSockType; /* APP_SOCK_UDP or APP_SOCK_TCP */
    int hSocket;       /* -1 when the system refused the socket */
    uint16_t wPort;    /* network: the port of the last AppSocketBind */
} TAppSocket;

typedef struct TAppListenPortInfo {
    int32_t eServerType;
    int32_t bShare; /* non-zero: servers of the same type may share the port */
    TAppNetAddr tIpAddr;
    uint16_t wPort; /* host byte order */
    int32_t eTransSockType;
} TAppListenPortInfo;

NET_API int32_t AppSocketStartUp(void);
NET_API int32_t AppSocketClearUp(void);
NET_API TAppSocket *AppSocketCreate(HAppMemPool hMemPool, int32_t eSockType, int32_t eIpVersion);
NET_API void AppSocketDestroy(TAppSocket *ptSock);
/* IPv4 only; wPort network. */
NET_API uint32_t AppSocketBind(TAppSocket *ptSock, const TAppNetAddr *ptAddr, uint16_t wPort, int32_t bReuseAddr);
/* Bytes received, -1 on error, -2 on time-out (dwTimeoutMs 0: no limit). The addresses may be null. */
NET_API int32_t AppSocketUDPRecv(TAppSocket *ptSock, uint8_t *pbyBuf, uint32_t *pdwBufLen, uint32_t dwTimeoutMs,
                                 TAppNetAddr *ptDstAddr, uint16_t *pwDstPort, TAppNetAddr *ptSrcAddr,
                                 uint16_t *pwSrcPort);
NET_API int32_t AppSocketUDPRecvV6(TAppSocket *ptSock, uint8_t *pbyBuf, uint32_t *pdwBufLen, uint32_t dwTimeoutMs,
                                   TAppNetAddr *ptDstAddr, uint16_t *pwDstPort, TAppNetAddr *ptSrcAddr,
                                   uint16_t *pwSrcPort);
/* Bytes sent, -1 on error (also for nothing sent), -2 on time-out; wDstPort network. */
NET_API int32_t AppSocketUDPSend(TAppSocket *ptSock, const uint8_t *pbyData, uint32_t dwLen, uint32_t dwTimeoutMs,
                                 const TAppNetAddr *ptDstAddr, uint16_t wDstPort);
NET_API uint32_t AppSocketUDPJoinMulticastGroup(TAppSocket *ptSock, const TAppNetAddr *ptGroupAddr,
                                                const TAppNetAddr *ptIfAddr, void *pvUnused, int32_t bLoop);
/* IPv4; the connected socket or null; dwTimeoutMs 0: no limit. */
NET_API TAppSocket *AppSocketTCPConnect(HAppMemPool hMemPool, const TAppNetAddr *ptDstAddr, uint16_t wDstPort,
                                        uint32_t dwTimeoutMs, TAppNetAddr *ptLocalAddr);
/* Receives nothing: 0 when the socket and buffer are given, else -1. */
NET_API int32_t AppSocketTCPRecv(TAppSocket *ptSock, uint8_t *pbyBuf, uint32_t *pdwBufLen, uint32_t dwTimeoutMs);
/* The local address the system would use toward the destination (nothing is sent). */
NET_API uint32_t AppSocketCalLocalAddr(const TAppNetAddr *ptDstAddr, TAppNetAddr *ptLocalAddr);
/* The local address and port as they are: no NAT device is asked. */
NET_API uint32_t AppSocketCalNATAddr(const TAppNetAddr *ptDstAddr, void *pvUnused, uint16_t wLocalPort,
                                     TAppNetAddr *ptNatAddr, uint16_t *pwNatPort);
NET_API int32_t AppSocketIPCmp(const TAppNetAddr *ptA, const TAppNetAddr *ptB);
NET_API uint32_t AppSocketIsIPInRange(const TAppNetAddr *ptTheIP, const TAppNetAddr *ptRangeBeg,
                                      const TAppNetAddr *ptRangeEnd, int32_t *pbInRange);

NET_API uint32_t AppRecordServerListenPort(const TAppListenPortInfo *ptInfo);
/* 0 when the port could be used; changes nothing. */
NET_API uint32_t AppJudgePortIsConflicted(const TAppListenPortInfo *ptInfo);
NET_API uint32_t AppDelServerListenPort(const TAppListenPortInfo *ptInfo);
NET_API void AppShowServerListenPortList(void);

#endif
