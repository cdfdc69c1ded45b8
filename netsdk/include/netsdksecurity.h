/*
 * The recorder's security settings: how it authenticates RTSP clients, its
 * security service (SSH, locking after failed logins, the administrator's
 * e-mail), its address filters (a plain form of single IPv4 addresses and an
 * extended form with ranges and MAC addresses), its serial ports, and its
 * security module (status, password-manager server, the module's login).
 * Records are packed to 1 byte; a text field of n bytes holds at most n-1
 * characters; texts go and come in the caller's bytes, unconverted. The
 * module's password is clear in the record and Base64 on the wire.
 */
#ifndef NETSDK_NETSDKSECURITY_H
#define NETSDK_NETSDKSECURITY_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* RTSP authentication methods (eAuthMethod, bits of dwAuthMethodCap). */
#define NET_RTSPAUTH_NONE 0x1
#define NET_RTSPAUTH_BASIC_DIGEST 0x2
#define NET_RTSPAUTH_DIGEST 0x4
/* Filter lists (eIpFilterType, bits of dwIpFilterTypeCap). */
#define NET_IPFILTER_WHITE 0x1
#define NET_IPFILTER_BLACK 0x2
/* Entry modes of the extended filter (eFilterMode, bits of dwFilterModeCap). */
#define NET_FILTERMODE_SINGLE 0x1
#define NET_FILTERMODE_RANGE 0x2
/* Serial port types. */
#define NET_SERIAL_RS232 1
#define NET_SERIAL_RS485 2
/* Serial work types. */
#define NET_SERIALWORK_KEYBOARD 0x1
#define NET_SERIALWORK_ALARMEXTCARD 0x2
#define NET_SERIALWORK_TRANSDATA 0x4
/* Baud rates. */
#define NET_BAUD_2400 0x1
#define NET_BAUD_4800 0x2
#define NET_BAUD_9600 0x4
#define NET_BAUD_19200 0x8
#define NET_BAUD_38400 0x10
#define NET_BAUD_57600 0x20
#define NET_BAUD_115200 0x40
/* Data bits, stop bits, parity, flow control. */
#define NET_DATABIT_5 0x1
#define NET_DATABIT_6 0x2
#define NET_DATABIT_7 0x4
#define NET_DATABIT_8 0x8
#define NET_STOPBIT_1 0x1
#define NET_STOPBIT_2 0x2
#define NET_PARITY_NONE 0x1
#define NET_PARITY_ODD 0x2
#define NET_PARITY_EVEN 0x4
#define NET_FLOWCTRL_NONE 0x1
#define NET_FLOWCTRL_SOFT 0x2
#define NET_FLOWCTRL_HARDWARE 0x4

/* Most entries of one filter list, and most serial aliases. */
#define NET_MAX_ADDR_FILTER_NUM 64
#define NET_MAX_SERIAL_ALIAS_NUM 4

#pragma pack(push, 1)
typedef struct TNetRtspAuthInfo {
    uint32_t eAuthMethod;     /* NET_RTSPAUTH_, 0 for any other */
    uint32_t dwAuthMethodCap; /* offered methods (read only) */
} TNetRtspAuthInfo;

typedef struct TNetSecurityServiceInfo {
    uint32_t bSshEnable;
    uint32_t bIllegalLogInLock;
    char szAdminEmail[65];
    int32_t nLoginTimeMax;
    int32_t nLockTime;
} TNetSecurityServiceInfo;

typedef struct TNetIpAddrFilterList {
    uint32_t dwMaxNum; /* read only, at most 64 */
    uint32_t dwNum;    /* at most 64 */
    char aszIpAddr[NET_MAX_ADDR_FILTER_NUM][16];
} TNetIpAddrFilterList;

typedef struct TNetIpAddrFilterCfg {
    uint32_t bEnable;
    uint32_t eIpFilterType;     /* NET_IPFILTER_ */
    uint32_t dwIpFilterTypeCap; /* read only */
    TNetIpAddrFilterList tBlack;
    TNetIpAddrFilterList tWhite;
} TNetIpAddrFilterCfg;

typedef struct TNetAddrFilterItem {
    uint32_t bIpEnable;
    uint32_t bMacEnable;
    uint32_t eFilterMode; /* NET_FILTERMODE_ */
    char szIpAddr[65];
    char szMac[33];
    char szStartAddr[65];
    char szEndAddr[65];
    char szMask[65];
} TNetAddrFilterItem;

typedef struct TNetAddrFilterList {
    uint32_t dwMaxNum; /* read only, at most 64 */
    uint32_t dwNum;    /* at most 64 */
    TNetAddrFilterItem atItem[NET_MAX_ADDR_FILTER_NUM];
} TNetAddrFilterList;

typedef struct TNetAddrFilterCfg {
    uint32_t bFilterModeCap; /* read: the recorder answered in the extended form */
    uint32_t bEnable;
    uint32_t eIpFilterType;     /* NET_IPFILTER_ */
    uint32_t dwIpFilterTypeCap; /* read only */
    uint32_t bMacSupCap;        /* read only */
    uint32_t dwFilterModeCap;   /* read only */
    TNetAddrFilterList tBlackList;
    TNetAddrFilterList tWhiteList;
} TNetAddrFilterCfg;

typedef struct TNetSerialAlias {
    int32_t nIndex;
    char achAlias[97];
} TNetSerialAlias;

typedef struct TNetDeviceCapability {
    int32_t nSerialAliasNum; /* as announced, at most 4 */
    TNetSerialAlias atSerialAlias[NET_MAX_SERIAL_ALIAS_NUM];
} TNetDeviceCapability;

typedef struct TNetSerialPortInfo {
    uint32_t eSerialType; /* NET_SERIAL_, 0 for another */
    uint32_t bWorkTypeSup;
    uint32_t dwWorkTypeCap;
    uint32_t dwWorkType; /* NET_SERIALWORK_ */
    uint32_t dwBaudRateCap;
    uint32_t dwBaudRate; /* NET_BAUD_ */
    uint32_t dwDataBitCap;
    uint32_t dwDataBit; /* NET_DATABIT_ */
    uint32_t dwStopBitCap;
    uint32_t dwStopBit; /* NET_STOPBIT_ */
    uint32_t dwParityCap;
    uint32_t dwParity; /* NET_PARITY_ */
    uint32_t dwFlowCtrlCap;
    uint32_t dwFlowCtrl; /* NET_FLOWCTRL_ */
    char achName[65];    /* read only */
} TNetSerialPortInfo;

typedef struct TNetOvtrStatus {
    int32_t nStatus;
    int32_t nSigSpeed;
    int32_t nVerifySpeed;
    int32_t nHashSpeed;
    int32_t nEncSpeed;
    int32_t nDecSpeed;
    char achVer[64];
    char achModInfo[128];
} TNetOvtrStatus;

typedef struct TNetOvtrPwdMgrSrvInfo {
    char achIpAddr[32];
    int32_t nPort;
} TNetOvtrPwdMgrSrvInfo;

typedef struct TNetOvtrUserInfo {
    char achUserName[64];
    char achPassword[65];
} TNetOvtrUserInfo;

/* What the module made of a write: the call returns 0 also when it refused it. */
typedef struct TNetOvtrSetResult {
    uint32_t bError;
    char achError[65];
} TNetOvtrSetResult;
#pragma pack(pop)

NET_API int NET_GetRtspAuthInfo(uint32_t dwHandle, TNetRtspAuthInfo *ptInfo);
NET_API int NET_SetRtspAuthInfo(uint32_t dwHandle, TNetRtspAuthInfo tInfo);
NET_API int NET_GetSecurityServiceInfo(uint32_t dwHandle, TNetSecurityServiceInfo *ptInfo);
NET_API int NET_SetSecurityServiceInfo(uint32_t dwHandle, TNetSecurityServiceInfo tInfo);
NET_API int NET_GetIpAddrFilterCfg(uint32_t dwHandle, TNetIpAddrFilterCfg *ptCfg);
/* A list of more than 64 entries is refused (ERR_NET_INVALID_PARAM). */
NET_API int NET_SetIpAddrFilterCfg(uint32_t dwHandle, TNetIpAddrFilterCfg tCfg);
NET_API int NET_GetAddrFilterCfg(uint32_t dwHandle, TNetAddrFilterCfg *ptCfg);
/* A list of more than 64 entries is refused (ERR_NET_INVALID_PARAM). */
NET_API int NET_SetAddrFilterCfg(uint32_t dwHandle, TNetAddrFilterCfg tCfg);

NET_API int NET_GetDeviceCapability(uint32_t dwHandle, TNetDeviceCapability *ptCap);
/* Serial ports are numbered from 1. */
NET_API int NET_GetSerialPortInfo(uint32_t dwHandle, int32_t nSerialId, TNetSerialPortInfo *ptInfo);
NET_API int NET_SetSerialPortInfo(uint32_t dwHandle, int32_t nSerialId, TNetSerialPortInfo tInfo);
NET_API int NET_GetOvtrStatus(uint32_t dwHandle, TNetOvtrStatus *ptStatus);
NET_API int NET_GetOvtrPwdMgrSrvInfo(uint32_t dwHandle, TNetOvtrPwdMgrSrvInfo *ptInfo);
NET_API int NET_SetOvtrPwdMgrSrvInfo(uint32_t dwHandle, TNetOvtrPwdMgrSrvInfo tInfo, TNetOvtrSetResult *ptResult);
NET_API int NET_GetOvtrUserInfo(uint32_t dwHandle, TNetOvtrUserInfo *ptInfo);
NET_API int NET_SetOvtrUserInfo(uint32_t dwHandle, TNetOvtrUserInfo tInfo, TNetOvtrSetResult *ptResult);

#ifdef __cplusplus
}
static_assert(sizeof(TNetRtspAuthInfo) == 8, "TNetRtspAuthInfo is an 8-byte record");
static_assert(sizeof(TNetSecurityServiceInfo) == 81, "TNetSecurityServiceInfo is an 81-byte record");
static_assert(sizeof(TNetIpAddrFilterList) == 1032, "TNetIpAddrFilterList is a 1032-byte record");
static_assert(sizeof(TNetIpAddrFilterCfg) == 2076, "TNetIpAddrFilterCfg is a 2076-byte record");
static_assert(sizeof(TNetAddrFilterItem) == 305, "TNetAddrFilterItem is a 305-byte record");
static_assert(sizeof(TNetAddrFilterList) == 19528, "TNetAddrFilterList is a 19528-byte record");
static_assert(sizeof(TNetAddrFilterCfg) == 39080, "TNetAddrFilterCfg is a 39080-byte record");
static_assert(sizeof(TNetSerialAlias) == 101, "TNetSerialAlias is a 101-byte record");
static_assert(sizeof(TNetDeviceCapability) == 408, "TNetDeviceCapability is a 408-byte record");
static_assert(sizeof(TNetSerialPortInfo) == 121, "TNetSerialPortInfo is a 121-byte record");
static_assert(sizeof(TNetOvtrStatus) == 216, "TNetOvtrStatus is a 216-byte record");
static_assert(sizeof(TNetOvtrPwdMgrSrvInfo) == 36, "TNetOvtrPwdMgrSrvInfo is a 36-byte record");
static_assert(sizeof(TNetOvtrUserInfo) == 129, "TNetOvtrUserInfo is a 129-byte record");
static_assert(sizeof(TNetOvtrSetResult) == 69, "TNetOvtrSetResult is a 69-byte record");
#endif

#endif
