/*
 * The recorder's log: the log types it keeps, a search that runs as a task
 * on the recorder (create, read pages, have the recorder export the found
 * entries to a file of its own, destroy), entries written into its operation
 * log; its health history, its recent log and its current system states.
 * Records are packed to 1 byte; a text field of n bytes holds at most n-1
 * characters.
 */
#ifndef NETSDK_NETSDKLOG_H
#define NETSDK_NETSDKLOG_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Log main types; a subtype is its main type ORed with one bit of its group (NET_LOGSUB_...). */
#define NET_LOGMAIN_ALL 0x10000000u
#define NET_LOGMAIN_ALARM 0x20000000u
#define NET_LOGMAIN_SYSEXCEPTION 0x40000000u
#define NET_LOGMAIN_USEROPRATE 0x80000000u
#define NET_LOGMAIN_SYSINFO 0x01000000u

/* A few subtypes by name (the recorder's full list of 74 comes with NET_GetLogCap). */
#define NET_LOGSUB_ALL_ALL 0x10000001u
#define NET_LOGSUB_ALARM_ALL 0x20000001u
#define NET_LOGSUB_SYSEXCEPTION_ALL 0x40000001u
#define NET_LOGSUB_USEROPRATE_ALL 0x80000001u
#define NET_LOGSUB_USEROPRATE_LOGIN 0x80000004u
#define NET_LOGSUB_USEROPRATE_OTHER 0x80100000u
#define NET_LOGSUB_SYSINFO_ALL 0x01000001u

/* Log sources (dwSourceMask; dwSourceType holds one). */
#define NET_LOGSRC_ALL 0x1
#define NET_LOGSRC_NVR 0x2
#define NET_LOGSRC_CHN 0x4
#define NET_LOGSRC_USER 0x8

/* Languages of the texts (eLang holds one, the capability's mask any). */
#define NET_LOGLANG_SIMPLIFIED_CHINESE 0x1
#define NET_LOGLANG_TRADITIONAL_CHINESE 0x2
#define NET_LOGLANG_ENGLISH 0x4
#define NET_LOGLANG_SPAIN 0x8
#define NET_LOGLANG_TURKEY 0x10
#define NET_LOGLANG_RUSSIAN 0x20
#define NET_LOGLANG_ARABIC 0x40
#define NET_LOGLANG_CZECH 0x80
#define NET_LOGLANG_KOREAN 0x100

/* Health periods and record kinds. */
#define NET_HEALTH_ONE_MONTH 1
#define NET_HEALTH_TWO_MONTH 2
#define NET_HEALTH_THREE_MONTH 3
#define NET_HEALTH_POWER_OFF 0x1
#define NET_HEALTH_ABNORMAL_REBOOT 0x2
#define NET_HEALTH_NET_ABNORMAL 0x4
#define NET_HEALTH_SHUTDOWN 0x8
#define NET_HEALTH_REBOOT 0x10

/* Recent-log main types. */
#define NET_REALLOG_USEROP 0x80000000u
#define NET_REALLOG_SYSEXP 0x40000000u
#define NET_REALLOG_NVRALM 0x21000000u
#define NET_REALLOG_DEVALM 0x22000000u
#define NET_REALLOG_SYSINFO 0x00100000u
#define NET_REALLOG_ALLALARM 0x24000000u

#define NET_MAX_LOG_MAINTYPE_NUM 5
#define NET_MAX_LOG_SUBTYPE_NUM 25
#define NET_MAX_LOG_PAGE_NUM 100
#define NET_MAX_HEALTH_INFO_NUM 5
#define NET_MAX_HEALTH_DETAIL_NUM 30
#define NET_MAX_REAL_LOG_NUM 100
#define NET_MAX_REAL_STATE_NUM 15

#pragma pack(push, 1)
typedef struct TNetLogCapSubType {
    uint32_t eSubType;
    uint32_t dwSourceMask; /* NET_LOGSRC_ */
} TNetLogCapSubType;

typedef struct TNetLogCapMainType {
    uint32_t eMainType;
    uint16_t wSubTypeNum;
    TNetLogCapSubType atSubType[NET_MAX_LOG_SUBTYPE_NUM];
} TNetLogCapMainType;

typedef struct TNetLogQueryCond {
    char achStartTime[32]; /* as the recorder writes times */
    char achEndTime[32];   /* required */
    uint32_t eMainType;
    uint32_t eSubType;
    uint32_t dwSourceType;  /* one NET_LOGSRC_ bit; used when achSource is empty and nChnId is not above 0 */
    int32_t nChnId;         /* used when above 0 and achSource is empty */
    char achSource[97];     /* used when not empty */
    uint32_t eLang;
    uint32_t dwSdUserDefNo; /* a storage card's user-defined alarm, used in place of eSubType when not 0 */
} TNetLogQueryCond;

typedef struct TNetLogQueryTask {
    uint32_t dwTaskId;
    uint32_t dwTotalNum; /* entries the search found */
} TNetLogQueryTask;

typedef struct TNetLogItem {
    uint32_t dwReserved;
    char achTime[32];
    char achSource[128];
    char achType[64];
    char achDetail[1025];
} TNetLogItem;

typedef struct TNetOperationLog {
    char achType[64];
    char achDetail[1025];
} TNetOperationLog;

typedef struct TNetHealthItem {
    uint32_t eRecordType; /* NET_HEALTH_ kind */
    int32_t nRecordNum;
} TNetHealthItem;

typedef struct TNetHealthInfo {
    int32_t nNum;
    TNetHealthItem atItem[NET_MAX_HEALTH_INFO_NUM];
} TNetHealthInfo;

typedef struct TNetHealthDetailCond {
    uint32_t eTimeType;   /* NET_HEALTH_ period */
    uint32_t eRecordType; /* NET_HEALTH_ kind */
    int32_t nStartIndex;
    int32_t nNeedNum;
} TNetHealthDetailCond;

typedef struct TNetHealthDetail {
    char achSrc[128];
    uint32_t eType;
    char achDescription[513];
    char achTime[32];
} TNetHealthDetail;

typedef struct TNetHealthDetailList {
    int32_t nNum;
    TNetHealthDetail atDetail[NET_MAX_HEALTH_DETAIL_NUM];
} TNetHealthDetailList;

typedef struct TNetRealLogCond {
    uint32_t dwBeginTimeStamp;
    uint32_t dwEndTimeStamp;
} TNetRealLogCond;

typedef struct TNetRealLogItem {
    uint32_t dwTimeStamp;
    char achTime[32];
    uint32_t eMainType; /* NET_REALLOG_ */
    char achType[64];
} TNetRealLogItem;

typedef struct TNetRealLogList {
    uint16_t wLogNum;
    TNetRealLogItem atLog[NET_MAX_REAL_LOG_NUM];
} TNetRealLogList;

typedef struct TNetRealLogDetailCond {
    uint32_t dwTimeStamp;
    char achType[64];
    uint32_t eLang; /* NET_LOGLANG_ */
} TNetRealLogDetailCond;

typedef struct TNetRealLogDetail {
    char achTime[32];
    char achSource[128];
    char achType[64];
    char achDetail[1025];
} TNetRealLogDetail;

typedef struct TNetRealStateList {
    uint16_t wRealStateNum;
    char aachStatus[NET_MAX_REAL_STATE_NUM][32];
} TNetRealStateList;
#pragma pack(pop)

#ifdef __cplusplus
#define NETSDK_LOG_SIZE(T, N) static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#else
#define NETSDK_LOG_SIZE(T, N) _Static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#endif
NETSDK_LOG_SIZE(TNetLogCapSubType, 8);
NETSDK_LOG_SIZE(TNetLogCapMainType, 206);
NETSDK_LOG_SIZE(TNetLogQueryCond, 185);
NETSDK_LOG_SIZE(TNetLogQueryTask, 8);
NETSDK_LOG_SIZE(TNetLogItem, 1253);
NETSDK_LOG_SIZE(TNetOperationLog, 1089);
NETSDK_LOG_SIZE(TNetHealthInfo, 44);
NETSDK_LOG_SIZE(TNetHealthDetailCond, 16);
NETSDK_LOG_SIZE(TNetHealthDetail, 677);
NETSDK_LOG_SIZE(TNetHealthDetailList, 20314);
NETSDK_LOG_SIZE(TNetRealLogCond, 8);
NETSDK_LOG_SIZE(TNetRealLogItem, 104);
NETSDK_LOG_SIZE(TNetRealLogList, 10402);
NETSDK_LOG_SIZE(TNetRealLogDetailCond, 72);
NETSDK_LOG_SIZE(TNetRealLogDetail, 1249);
NETSDK_LOG_SIZE(TNetRealStateList, 482);
#undef NETSDK_LOG_SIZE

/* The log types the recorder keeps: *pnMainTypeNum (1 to 5) entries of atMainType in, the number filled out;
 * the offered languages are ORed into *pdwLangMask when it is given (its bits are not cleared first). */
NET_API int NET_GetLogCap(uint32_t dwHandle, uint32_t *pdwLangMask, TNetLogCapMainType *atMainType,
                          int32_t *pnMainTypeNum);
NET_API int NET_CreateSearchLogTask(uint32_t dwHandle, TNetLogQueryCond tCond, TNetLogQueryTask *ptTask);
/* A page from dwStartPos (counted from 1): *pdwNum (1 to 100) entries wanted, the number filled out. */
NET_API int NET_GetSearchLogResult(uint32_t dwHandle, uint32_t dwTaskId, uint32_t dwStartPos, TNetLogItem *atLog,
                                   uint32_t *pdwNum);
NET_API int NET_DestroySearchLogTask(uint32_t dwHandle, uint32_t dwTaskId);
/* The recorder writes the found entries to a file at pszPath on its side (no control characters). */
NET_API int NET_ExportSearchLogResult(uint32_t dwHandle, uint32_t dwTaskId, const char *pszPath);
/* An entry of the operation log: the type alone (not empty), or a type and its detail text. */
NET_API int NET_WriteOperationLog(uint32_t dwHandle, const char *pszType);
NET_API int NET_WriteOperationLogEx(uint32_t dwHandle, TNetOperationLog tLog);

NET_API int NET_GetHealthState(uint32_t dwHandle, uint32_t eTimeType, TNetHealthInfo *ptInfo);
NET_API int NET_GetHealthStateDetail(uint32_t dwHandle, TNetHealthDetailCond tCond, TNetHealthDetailList *ptList);
NET_API int NET_GetRealLog(uint32_t dwHandle, TNetRealLogCond tCond, TNetRealLogList *ptList);
NET_API int NET_GetRealLogDetail(uint32_t dwHandle, TNetRealLogDetailCond tCond, TNetRealLogDetail *ptDetail);
NET_API int NET_GetRealState(uint32_t dwHandle, TNetRealStateList *ptList);

#ifdef __cplusplus
}
#endif

#endif
