/*
 * Camera settings of the whole device: its time zone, its network interface,
 * its recording schedule and its snapshot picture settings. The reads are GETs
 * without the credential document; the writes POST a parameter element.
 */
#ifndef NETSDK_CAMERA_IPCSYSCFG_H
#define NETSDK_CAMERA_IPCSYSCFG_H

#include "core/session/netsdkdata.h"
#include "netsdknetwork.h"
#include "netsdkrecord.h"
#include "netsdktime.h"
#include "ulx/ulxtypes.h"

/* What the camera says of its time: the zone text and the six numbers of its local time (not used). */
typedef struct TIpcSystemTime {
    char achTimeZone[8];
    s32 nYear;
    s32 nMonth;
    s32 nDay;
    s32 nHour;
    s32 nMinute;
    s32 nSecond;
} TIpcSystemTime;

/* The camera's interface as its "tcpipinfo" element carries it. */
typedef struct TIpcTcpIpInfo {
    char achMac[18];
    u32 dwMtu;
    u8 byV4AddrType; /* 0 static, 1 dynamic */
    u32 dwV4AutoDns;
    u32 dwV4SubnetMask; /* network byte order */
    u32 dwV4Gateway;
    u32 dwV4IpAddr;
    char achV4Multicast[260];
    char achV4Dns1[260];
    char achV4Dns2[260];
    u8 byV6Mode; /* 0 auto, 1 manual, 2 route */
    u32 dwV6AutoDns;
    u32 dwV6Prefix;
    u32 dwV6Gateway;
    char achV6IpAddr[260];
    char achV6Multicast[260];
    char achV6Dns1[260];
    char achV6Dns2[260];
} TIpcTcpIpInfo;

/* Each parser reads its own copy of the answer; false when the text is no XML or lacks the element. */
/* Only what stands up to the last "</systemtimeinfo>" is read; the record is cleared first. */
BOOL Analvze_SystemTime(const char *pszAnswer, TIpcSystemTime *ptTime);
/* The record is cleared first; "v4" without "addresstype" and "v6" without "ipmode" are passed over. */
BOOL Analvze_TcpIp(const char *pszAnswer, TIpcTcpIpInfo *ptInfo);

/* eTimeZone from the camera's zone text; no other field is touched. */
s32 IPC_GetSystemTimeParamEx(const TNetHandleInfo &tHandle, TNetSystemTimeParamEx *ptParam);
/* The interface's addressing, DNS, MAC and IPv6 settings; the other fields stay as the caller had them. */
s32 IPC_GetVirEthInfo(const TNetHandleInfo &tHandle, TNetEthIfInfo *ptInfo);
/* Writes the IPv4 settings and the MAC; the camera's MTU and multicast address are read first and sent back. */
s32 IPC_SetVirEthInfo(const TNetHandleInfo &tHandle, TNetEthIfInfo tInfo);
s32 IPC_GetRecScheduleCfg(const TNetHandleInfo &tHandle, TNetRecScheduleCfg *ptCfg);
s32 IPC_GetSnapPicCfg(const TNetHandleInfo &tHandle, _TNetSnapPicCfg *ptCfg);
s32 IPC_SetSnapPicCfg(const TNetHandleInfo &tHandle, _TNetSnapPicCfg tCfg);

#endif
