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


extern const TApiOp kOpGetStaticRouteList;
extern const TApiOp kOpSetStaticRouteList;
extern const TApiOp kOpGetMulticastCfg;
extern const TApiOp kOpSetMulticastCfg;
extern const TApiOp kOpGetPppoe;
extern const TApiOp kOpSetPppoe;
extern const TApiOp kOpGetPppoeStatus;
extern const TApiOp kOpGetPortMapMode;
extern const TApiOp kOpGetUpnp;
extern const TApiOp kOpSetUpnp;
extern const TApiOp kOpGetManualPortMap;
extern const TApiOp kOpSetManualPortMap;
extern const TApiOp kOpGetDdns;
extern const TApiOp kOpSetDdns;
extern const TApiOp kOpGetDdnsStatus;

/* Keeps what the answer does not carry; a list announcing routes but holding none gives nNum 0. */
int ParseXmlGetStaticRouteList(char *pszAnswer, TNetStaticRouteList *ptList);
int BuildXmlSetStaticRouteList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetStaticRouteList *ptList);
/* Keeps what the answer does not carry. */
int ParseXmlGetMulticastCfg(char *pszAnswer, TNetMulticastCfg *ptCfg);
int BuildXmlSetMulticastCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetMulticastCfg *ptCfg);
/* Clears the record first; the password comes Base64 and is decoded. */
int ParseXmlGetPPPoe(char *pszAnswer, TNetPppoeCfg *ptCfg);
int BuildXmlSetPPPoe(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPppoeCfg *ptCfg);
int ParseXmlGetPPPoEStatus(char *pszAnswer, TNetPppoeStatus *ptStatus);
int ParseXmlGetPortMapMode(char *pszAnswer, u32 *peMode);
/* bUpnp: the UPnP form (Mode, Alias and State), else the manual one. Clears the record first. */
int ParseXmlGetPortMapParam(char *pszAnswer, TNetPortMapCfg *ptCfg, bool bUpnp);
int BuildXmlSetPortMapParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPortMapCfg *ptCfg, bool bUpnp);
/* Clears the record first; the password is taken as it comes. */
int ParseXmlGetDDNS(char *pszAnswer, TNetDdnsCfg *ptCfg);
int BuildXmlSetDDNS(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetDdnsCfg *ptCfg);
int ParseXmlGetDDNSStatus(char *pszAnswer, TNetDdnsState *ptState);

extern const TApiOp kOpGetAllInterFace;
extern const TApiOp kOpCaptureStart;
extern const TApiOp kOpCaptureStop;
extern const TApiOp kOpCaptureState;
extern const TApiOp kOpPingStart;
extern const TApiOp kOpGetNetBand;

/* Keeps what the answer does not carry. */
int ParseXmlGetAllInterFaceParam(char *pszAnswer, TNetInterFaceList *ptList);
int BuildXmlCaptureStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCaptureStartParam *ptParam);
int ParseXmlCaptureStop(char *pszAnswer, TNetCaptureFile *ptFile);
int ParseXmlCaptureState(char *pszAnswer, TNetCaptureState *ptState);
int BuildXmlPingStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPingParam *ptParam);
int ParseXmlPingStart(char *pszAnswer, s32 *pnTaskId);
/* The path of a device task's (ping, mail test) result or stop request: "%d" of the id in pszFmt, into 64 bytes. */
void NetTaskPath(const char *pszFmt, s32 nTaskId, char (&achPath)[64]);
int ParseXmlPingResult(char *pszAnswer, TNetPingResult *ptResult);
int ParseXmlGetNetBandInfo(char *pszAnswer, TNetBandInfo *ptInfo);

#endif
