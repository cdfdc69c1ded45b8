/*
 * The recorder's system calls: reboot and shutdown, the check of a user's
 * name and password, the summer-time period of a year, the basic settings
 * (also readable before any login), the plug-in download address, the device
 * information, the camera probe and the record state of a channel range.
 * Records are packed to 1 byte; a text field of n bytes holds at most n-1
 * characters. Addresses and ports are in network byte order.
 */
#ifndef NETSDK_NETSDKSYSTEM_H
#define NETSDK_NETSDKSYSTEM_H

#include <stdint.h>

#include "netsdkconn.h"
#include "netsdkdevinfo.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Menu languages (TNetSysBaseParam.dwLanguage and dwLanguageCap). */
#define NET_SYSLANG_SIMPLIFIED_CHINESE 0x1
#define NET_SYSLANG_TRADITIONAL_CHINESE 0x2
#define NET_SYSLANG_ENGLISH 0x4
#define NET_SYSLANG_SPAIN 0x8
#define NET_SYSLANG_TURKEY 0x10
#define NET_SYSLANG_RUSSIAN 0x20
#define NET_SYSLANG_ARABIC 0x40
#define NET_SYSLANG_CZECH 0x80
#define NET_SYSLANG_KOREAN 0x100

/* Automatic logout times (TNetSysBaseParam.dwAutoLogout and dwAutoLogoutCap). */
#define NET_AUTOLOGOUT_NEVER 0x1
#define NET_AUTOLOGOUT_1MIN 0x2
#define NET_AUTOLOGOUT_2MIN 0x4
#define NET_AUTOLOGOUT_5MIN 0x8
#define NET_AUTOLOGOUT_10MIN 0x10
#define NET_AUTOLOGOUT_20MIN 0x20
#define NET_AUTOLOGOUT_30MIN 0x40

/* The audio that local listening follows (TNetSysBaseParam.eAudListenType). */
#define NET_AUDLISTEN_CHN1 1
#define NET_AUDLISTEN_CHN2 2
#define NET_AUDLISTEN_ALL 3

/* Record states and recorded streams (TNetChnRecState). */
#define NET_RECSTATE_RECORDING 1
#define NET_RECSTATE_STOP 2
#define NET_RECSTATE_CLOSE 3
#define NET_RECSTREAM_MAIN 1
#define NET_RECSTREAM_SECOND 2
#define NET_RECSTREAM_THIRD 4

/* Most entries of one NET_GetChnRecState answer; the range's last id may lie this far beyond its first. */
#define NET_MAX_CHN_RECSTATE_NUM 32

#pragma pack(push, 1)
/* The user that NET_CheckUserInfo checks; both texts are required. */
typedef struct TNetUserCheckInfo {
    char szUserName[97];
    char szPassword[17]; /* in clear */
} TNetUserCheckInfo;

/* One point of the summer-time change (the same record as in TNetSummerInfo). */
typedef TNetSummerTime TNetSummerTimeInfo;

/* The recorder's basic settings; the limits and masks are read only. */
typedef struct TNetSysBaseParam {
    char szDevName[97];
    uint16_t wDevNum;
    uint16_t wDevNumMin;
    uint16_t wDevNumMax;
    uint32_t dwLanguageCap;   /* NET_SYSLANG_ values offered */
    uint32_t dwLanguage;      /* one NET_SYSLANG_ value */
    uint32_t dwAutoLogoutCap; /* NET_AUTOLOGOUT_ values offered */
    uint32_t dwAutoLogout;    /* one NET_AUTOLOGOUT_ value */
    uint8_t byMenuTran;
    uint8_t byMenuTranMin;
    uint8_t byMenuTranMax;
    uint32_t eAudListenType; /* NET_AUDLISTEN_, 0 for none of them */
    uint32_t bBootGuideEnable;
    uint32_t bOptPwdEnable;
} TNetSysBaseParam;

/* Where the recorder offers its plug-in or client package. */
typedef struct TNetPlugInfo {
    uint32_t bSupport;
    uint32_t bEnable;
    char szUrl[512];
} TNetPlugInfo;

/* The recorder's identity and versions. */
typedef struct TNetNvrDevInfo {
    char szDevType[65];
    char szDevSerialNum[65];
    char szDevHWVer[65];
    char szDevMfgDate[65];
    char szDevSoftVer[65];
    int32_t nCpuUsed;
    int32_t nMemUsed;
    uint32_t bDevRomVerSup;
    char szDevRomVer[65];
    char szDevImei[33];
    uint32_t bZelqSupport;
    char szZelqVer[33];
    char szZelqRunningState[65];
} TNetNvrDevInfo;

typedef struct TNetChnRecState {
    int32_t nChnId;
    uint32_t eRecState;   /* NET_RECSTATE_, 0 otherwise */
    uint32_t eStreamType; /* NET_RECSTREAM_, 0 otherwise */
    int32_t nFrameRate;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nBitRate;
    uint32_t bAudioRec;
} TNetChnRecState;

typedef struct TNetChnRecStateList {
    uint32_t dwNum; /* entries filled */
    TNetChnRecState atChnRecState[NET_MAX_CHN_RECSTATE_NUM];
} TNetChnRecStateList;
#pragma pack(pop)

#ifdef __cplusplus
#define NETSDK_SYSTEM_SIZE(T, N) static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#else
#define NETSDK_SYSTEM_SIZE(T, N) _Static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#endif
NETSDK_SYSTEM_SIZE(TNetUserCheckInfo, 114);
NETSDK_SYSTEM_SIZE(TNetSummerTimeInfo, 68);
NETSDK_SYSTEM_SIZE(TNetSysBaseParam, 134);
NETSDK_SYSTEM_SIZE(TNetPlugInfo, 520);
NETSDK_SYSTEM_SIZE(TNetNvrDevInfo, 537);
NETSDK_SYSTEM_SIZE(TNetChnRecState, 32);
NETSDK_SYSTEM_SIZE(TNetChnRecStateList, 1028);
#undef NETSDK_SYSTEM_SIZE

/* Orders the recorder to restart or to switch off; 0 once it took the order. */
NET_API int NET_Reboot(uint32_t dwHandle);
NET_API int NET_Shutdown(uint32_t dwHandle);
/* Checks a user name and password at the session's recorder with a fresh authentication id; the session
 * itself is not touched. 0, or the recorder's refusal (ERR_NET_PASS_ERR for a wrong password). */
NET_API int NET_CheckUserInfo(uint32_t dwHandle, TNetUserCheckInfo tUserInfo);
/* The summer-time period of nYear; fields whose elements the answer lacks keep what the caller put there. */
NET_API int NET_GetSummerInfo(uint32_t dwHandle, int nYear, TNetSummerInfo *ptSummerInfo);

/* The basic settings without a login: no credential is sent, and one redirect is followed. */
NET_API int NET_GetSysBaseParamEx(TConnectParm tConnectParm, TNetSysBaseParam *ptParam);
/* The same over plain HTTP to an IPv4 address. */
NET_API int NET_GetSysBaseParam(uint32_t dwNvrIp, uint16_t wPort, TNetSysBaseParam *ptParam);
/* The same at the address of a session (still without a credential, no redirect followed). */
NET_API int NET_GetSysBaseParamEx2(uint32_t dwHandle, TNetSysBaseParam *ptParam);
/* Writes the settings; the masks and limits are not sent, nor a language, logout time or listening
 * source outside its table. */
NET_API int NET_SetSysBaseParam(uint32_t dwHandle, TNetSysBaseParam tParam);

NET_API int NET_GetPlugInfo(uint32_t dwHandle, TNetPlugInfo *ptPlugInfo);
NET_API int NET_GetNvrDevInfo(uint32_t dwHandle, TNetNvrDevInfo *ptDevInfo);
/* Whether a camera answers at the address: 0 when it does, ERR_NET_PARSE_FAILED when something else
 * answered, ERR_NET_INVALID_PARAM for an address that names no device. */
NET_API int NET_GetIpcDevInfo(TConnectParm tConnectParm);
/* The record state of the channels nChnIdStart..nChnIdEnd (nChnIdEnd - nChnIdStart at most 32); at most
 * NET_MAX_CHN_RECSTATE_NUM entries come back. */
NET_API int NET_GetChnRecState(uint32_t dwHandle, int nChnIdStart, int nChnIdEnd, TNetChnRecStateList *ptList);

#ifdef __cplusplus
}
#endif

#endif
