/*
 * Builders and parsers of the network calls: Ethernet mode, ports, the bonded
 * port, the extra address, the service ports, and Bluetooth. Builders write
 * the whole message into a buffer of nBufLen bytes and return 1, or 0 when it
 * cannot be written; parsers read the answer in place and return 1, or 0 when
 * it is not usable. No text of these calls is converted between encodings.
 */
#ifndef NETSDK_API_NETWORK_NETXML_H
#define NETSDK_API_NETWORK_NETXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdknetwork.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetNetWorkMode;
extern const TApiOp kOpSetNetWorkMode;
extern const TApiOp kOpGetTcpIp;
extern const TApiOp kOpSetTcpIp;
extern const TApiOp kOpGetBondParam;
extern const TApiOp kOpSetBondParam;
extern const TApiOp kOpGetExtIpList;
extern const TApiOp kOpSetExtIpList;
extern const TApiOp kOpGetProtoPort;
extern const TApiOp kOpSetProtoPort;

extern const CApiWords kEthModeWords;   /* "multiaddr", "faulttol", "loadbal" */
extern const CApiWords kEthSpeedWords;  /* "auto", "10M", "100M", "1000M" */
extern const CApiWords kLinkStateWords; /* "link", "unlink", "unknown" */
extern const CApiWords kV6ModeWords;    /* "auto", "manual", "route" */

/* Clears the record first. */
int ParseXmlGetNetWorkMode(char *pszAnswer, TNetEthMode *ptMode);
int BuildXmlSetNetWorkMode(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetEthMode *ptMode);
/* Clears the record first; a list that announces ports but holds none gives byNum 0. */
int ParseXmlGetTcpIp(char *pszAnswer, TNetEthInfo *ptInfo);
int BuildXmlSetTcpIp(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetEthInfo *ptInfo);
int BuildXmlGetBondParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eMode);
/* Keeps what the answer does not carry. */
int ParseXmlGetBondParam(char *pszAnswer, TNetEthIfInfo *ptInfo);
int BuildXmlSetBondParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eMode, const TNetEthIfInfo *ptInfo);
/* Keeps what the answer does not carry. */
int ParseXmlGetExtIpList(char *pszAnswer, TNetIpExpandInfo *ptInfo);
int BuildXmlSetExtIpList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIpExpandInfo *ptInfo);
/* Clears the record first. */
int ParseXmlGetProtoPort(char *pszAnswer, TNetServerPort *ptPort);
int BuildXmlSetProtoPort(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetServerPort *ptPort);

extern const TApiOp kOpGetBlueToothCfg;
extern const TApiOp kOpSetBlueToothCfg;
extern const TApiOp kOpGetBlueToothPairedList;
extern const TApiOp kOpBlueToothScanDev;
extern const TApiOp kOpGetBlueToothScanList;
extern const TApiOp kOpBlueToothDisConnect;
extern const TApiOp kOpBlueToothMoveUp;
extern const TApiOp kOpBlueToothDelDev;
extern const TApiOp kOpBlueToothConnect;

/* None of the Bluetooth parsers clears its record. */
int ParseXmlGetBlueToothCfg(char *pszAnswer, TNetBlueToothCfg *ptCfg);
int BuildXmlSetBlueToothCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBlueToothCfg *ptCfg);
int ParseXmlGetBlueToothPairedList(char *pszAnswer, TNetBlueToothPairedList *ptList);
int ParseXmlGetBlueToothScanList(char *pszAnswer, TNetBlueToothScanList *ptList);
/* The request of tOp (disconnect, move up, delete) naming one paired device. */
int BuildXmlBlueToothIndex(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nIndex);
int BuildXmlBlueToothConnect(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBlueToothDev *ptDev);

#endif
