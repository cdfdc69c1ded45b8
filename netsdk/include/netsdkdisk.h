/*
 * The recorder's disk manager: what it supports, its disks with their
 * partitions, and what each partition stores. Records are packed to 1 byte;
 * a text field of n bytes holds at most n-1 characters. The recorder's own
 * disk-manager result codes are in netsdkerrno.h (ERR_NET_DM...).
 */
#ifndef NETSDK_NETSDKDISK_H
#define NETSDK_NETSDKDISK_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Disk kinds: a disk's eDiskType, and (the first six) bits of the check masks. */
#define NET_DISK_INTERNAL 1
#define NET_DISK_ESATA 2
#define NET_DISK_USB 4
#define NET_DISK_IPSAN 8
#define NET_DISK_NAS 16
#define NET_DISK_RAID 32
#define NET_DISK_LOCAL_SD 64
#define NET_DISK_INTERNAL_SD 128

/* Network disk kinds of TNetDiskMgrCap.dwNetDiskTypeMask. */
#define NET_NETDISK_IPSAN 1
#define NET_NETDISK_NAS 2

/* RAID levels. */
#define NET_RAID_LOCAL_CLOUD 1
#define NET_RAID_0 2
#define NET_RAID_1 4
#define NET_RAID_5 8
#define NET_RAID_6 16
#define NET_RAID_10 32

/* TNetDiskInfo.eDiskStatus */
#define NET_DISK_STATUS_NORMAL 0
#define NET_DISK_STATUS_DORMANCY 1
#define NET_DISK_STATUS_ABNORMAL 2
#define NET_DISK_STATUS_UNINIT 3
#define NET_DISK_STATUS_OFFLINE 4
#define NET_DISK_STATUS_PREPARING 5

/* TNetDiskInfo.eDiskAttr */
#define NET_DISK_ATTR_RW 0
#define NET_DISK_ATTR_RO 1
#define NET_DISK_ATTR_UNKNOWN 2

/* TNetDiskInfo.eSmartState */
#define NET_DISK_SMART_HEALTH 0
#define NET_DISK_SMART_BAD 1
#define NET_DISK_SMART_NOT_SUPPORT 2
#define NET_DISK_SMART_PARA_ERR 3

/* TNetDiskInfo.eUsingType */
#define NET_DISK_USING_NORMAL 0
#define NET_DISK_USING_SMART 1

/* TNetPartUsing.ePartUsingType: 0 for anything else */
#define NET_PART_USING_REC 1
#define NET_PART_USING_IMG 2

#define NET_MAX_DISK_NUM 50
#define NET_MAX_DISK_PART_NUM 4
#define NET_DISK_NAME_LEN 65

/* Storage modes (values and bits of the mode options). */
#define NET_DISK_MODE_QUOTA 1
#define NET_DISK_MODE_GROUP 2

/* States of a disk initialisation task. */
#define NET_DISK_INIT_IDLE 1
#define NET_DISK_INIT_RUNNING 2
#define NET_DISK_INIT_DONE 4
#define NET_DISK_INIT_FAILED 8

/* States of the RAID array (TNetRaidInfo.eRaidStatus), 0 for a state not listed. */
#define NET_RAID_STATUS_CLEAN 1
#define NET_RAID_STATUS_DEGRADED 2
#define NET_RAID_STATUS_RECOVERING 4
#define NET_RAID_STATUS_FAILED 8
#define NET_RAID_STATUS_RESYNCING 16
#define NET_RAID_STATUS_REPAIRING 32
#define NET_RAID_STATUS_INITING 64
#define NET_RAID_STATUS_CHECKING 128
#define NET_RAID_STATUS_DELING 256

/* TNetCreateRaidParam.eCreateType */
#define NET_RAID_CREATE_FAST 1
#define NET_RAID_CREATE_FULL 2

#define NET_MAX_NETDISK_RESULT_NUM 128
#define NET_NETDISK_RESULT_LEN 129
#define NET_MAX_QUOTA_DST_NUM 512
#define NET_MAX_DISK_GROUP_NUM 16
#define NET_MAX_DISK_GROUP_CHN_NUM 128
#define NET_MAX_DISK_GROUP_DISK_NUM 64
#define NET_MAX_RAID_DISK_NUM 16

#pragma pack(push, 1)
typedef struct TNetDiskMgrCap {
    uint32_t dwNetDiskTypeMask; /* NET_NETDISK_ bits */
    uint32_t bRaidSup;
    uint32_t dwRaidTypeMask;     /* NET_RAID_ bits */
    uint32_t dwSmartCheckMask;   /* disk kinds NET_DISK_INTERNAL .. NET_DISK_RAID */
    uint32_t dwBadSectCheckMask; /* the same kinds */
    uint32_t bDiskCustSup;
    uint32_t bSmartStorage;
    uint32_t bUsbDiskInit;
} TNetDiskMgrCap;

typedef struct TNetDiskPartInfo {
    uint8_t byPartId;
    int32_t nPartSize; /* in the recorder's units */
    int32_t nFreeSize;
} TNetDiskPartInfo;

typedef struct TNetDiskInfo {
    uint8_t byDiskId;
    int32_t nCapacity;
    uint32_t eDiskStatus; /* NET_DISK_STATUS_ */
    uint32_t eDiskAttr;   /* NET_DISK_ATTR_ */
    uint32_t bAttrModify; /* the attribute may be changed */
    uint32_t eDiskType;   /* one NET_DISK_ kind, 0 when unknown */
    int32_t nFree;
    uint8_t byGroupId;
    uint32_t eSmartState; /* NET_DISK_SMART_ */
    int32_t nPartNum;
    int32_t nMaxPartNum;
    TNetDiskPartInfo atPart[NET_MAX_DISK_PART_NUM];
    uint32_t eUsingType; /* NET_DISK_USING_ */
    char szNetDiskName[NET_DISK_NAME_LEN];
    char szNetDiskAddr[NET_DISK_NAME_LEN];
} TNetDiskInfo;

typedef struct TNetDiskList {
    int16_t nDiskNum;
    TNetDiskInfo atDisk[NET_MAX_DISK_NUM];
} TNetDiskList;

typedef struct TNetDiskIdCond {
    uint32_t bAll;    /* not 0: every disk, the rest is ignored */
    int32_t nDiskNum; /* 0 to NET_MAX_DISK_NUM */
    uint8_t abyDiskId[NET_MAX_DISK_NUM];
} TNetDiskIdCond;

typedef struct TNetPartUsing {
    uint8_t byPartId;
    uint32_t ePartUsingType; /* NET_PART_USING_ */
} TNetPartUsing;

typedef struct TNetDiskPartUsing {
    uint8_t byDiskId;
    int32_t nPartNum;
    TNetPartUsing atPart[NET_MAX_DISK_PART_NUM];
} TNetDiskPartUsing;

typedef struct TNetDiskPartUsingList {
    int32_t nDiskNum;
    TNetDiskPartUsing atDisk[NET_MAX_DISK_NUM];
} TNetDiskPartUsingList;

typedef struct TNetInitDiskParam {
    uint8_t byDiskId;
    int32_t nPartNum; /* at most NET_MAX_DISK_PART_NUM */
    TNetDiskPartInfo atPart[NET_MAX_DISK_PART_NUM]; /* nFreeSize is not sent */
} TNetInitDiskParam;

typedef struct TNetDiskAttr {
    uint8_t byDiskId;
    uint32_t eDiskAttr; /* NET_DISK_ATTR_RW or NET_DISK_ATTR_RO */
} TNetDiskAttr;

typedef struct TNetDiskAttrList {
    int16_t nDiskNum; /* 1 to NET_MAX_DISK_NUM */
    TNetDiskAttr atDisk[NET_MAX_DISK_NUM];
} TNetDiskAttrList;

typedef struct TNetDiskUsingType {
    uint8_t byDiskId;
    uint32_t eUsingType; /* NET_DISK_USING_ */
} TNetDiskUsingType;

typedef struct TNetDiskUsingTypeList {
    int32_t nDiskNum; /* at most NET_MAX_DISK_NUM */
    TNetDiskUsingType atDisk[NET_MAX_DISK_NUM];
} TNetDiskUsingTypeList;

typedef struct TNetDiskStandbyCfg {
    uint32_t bStandByEnable;
    int32_t nStandbyTime;    /* in the recorder's units */
    int32_t nStandbyTimeMax; /* filled by the read only */
    int32_t nStandbyTimeMin; /* filled by the read only */
} TNetDiskStandbyCfg;

typedef struct TNetNetDiskParam {
    uint32_t eNetDiskType; /* NET_NETDISK_ */
    char szIp[65];
    uint16_t wPort;
    char szUserName[97];
    char szPassword[33];
    char szResult[NET_NETDISK_RESULT_LEN]; /* an add: one text a search returned */
} TNetNetDiskParam;

typedef struct TNetNetDiskResult {
    uint32_t bFinished;
    uint8_t byResultNum;
    char aszResult[NET_MAX_NETDISK_RESULT_NUM][NET_NETDISK_RESULT_LEN];
} TNetNetDiskResult;

typedef struct TNetDiskQuota {
    int32_t nChnId; /* from 1 */
    int32_t nRecQuota;
    int32_t nRecUsed; /* the used and size fields are filled by the read only */
    int32_t nSnapQuota;
    int32_t nSnapUsed;
    int32_t nDigestQuota;
    int32_t nDigestUsed;
    uint64_t ullQuotaFreeSize;
    uint64_t ullDiskAllSize;
} TNetDiskQuota;

typedef struct TNetCopyDiskQuota {
    int32_t nSrcChnId;
    int32_t nDstNum; /* at most NET_MAX_QUOTA_DST_NUM */
    int32_t anDstChnId[NET_MAX_QUOTA_DST_NUM];
} TNetCopyDiskQuota;

typedef struct TNetDiskGroupChn {
    int32_t nGroupId;
    int32_t nChnNum; /* at most NET_MAX_DISK_GROUP_CHN_NUM */
    int32_t anChnId[NET_MAX_DISK_GROUP_CHN_NUM];
} TNetDiskGroupChn;

typedef struct TNetDiskGroupChnCfg {
    int32_t nGroupNum; /* at most NET_MAX_DISK_GROUP_NUM */
    TNetDiskGroupChn atGroup[NET_MAX_DISK_GROUP_NUM];
} TNetDiskGroupChnCfg;

typedef struct TNetDiskGroupDisk {
    int32_t nGroupId;
    int32_t nDiskNum; /* at most NET_MAX_DISK_GROUP_DISK_NUM */
    int32_t anDiskId[NET_MAX_DISK_GROUP_DISK_NUM];
} TNetDiskGroupDisk;

typedef struct TNetDiskGroupDiskCfg {
    int32_t nGroupNum; /* at most NET_MAX_DISK_GROUP_NUM */
    TNetDiskGroupDisk atGroup[NET_MAX_DISK_GROUP_NUM];
} TNetDiskGroupDiskCfg;

typedef struct TNetDiskGroupErr {
    int32_t nDiskId;
    int32_t nGroupId;
    int32_t nErrCode; /* the recorder's code for this disk */
} TNetDiskGroupErr;

typedef struct TNetDiskGroupErrList {
    uint32_t bSuccess; /* 1: every disk was taken, the list is empty */
    int32_t nErrDiskNum;
    TNetDiskGroupErr atErrDisk[NET_MAX_DISK_GROUP_DISK_NUM];
} TNetDiskGroupErrList;

typedef struct TNetRaidDisk {
    int32_t nDiskId;
    uint32_t bHotBackup;
} TNetRaidDisk;

typedef struct TNetCreateRaidParam {
    uint32_t eRaidType;   /* NET_RAID_ level */
    uint32_t eCreateType; /* NET_RAID_CREATE_ */
    char szRaidName[65];
    int32_t nDiskNum; /* at most NET_MAX_RAID_DISK_NUM */
    TNetRaidDisk atDisk[NET_MAX_RAID_DISK_NUM];
} TNetCreateRaidParam;

typedef struct TNetRaidInfo {
    uint32_t eRaidType; /* 0 for a level not listed */
    char szRaidName[65];
    uint64_t ullTotalSize;
    uint32_t eRaidStatus; /* NET_RAID_STATUS_ */
    int32_t nDiskNum;
    TNetRaidDisk atDisk[NET_MAX_RAID_DISK_NUM];
} TNetRaidInfo;

#pragma pack(pop)

#ifdef __cplusplus
#define NETSDK_DISK_SIZE(T, n) static_assert(sizeof(T) == (n), #T " keeps its packed size")
#else
#define NETSDK_DISK_SIZE(T, n) _Static_assert(sizeof(T) == (n), #T " keeps its packed size")
#endif
NETSDK_DISK_SIZE(TNetDiskMgrCap, 32);
NETSDK_DISK_SIZE(TNetDiskPartInfo, 9);
NETSDK_DISK_SIZE(TNetDiskInfo, 208);
NETSDK_DISK_SIZE(TNetDiskList, 10402);
NETSDK_DISK_SIZE(TNetDiskIdCond, 58);
NETSDK_DISK_SIZE(TNetPartUsing, 5);
NETSDK_DISK_SIZE(TNetDiskPartUsing, 25);
NETSDK_DISK_SIZE(TNetDiskPartUsingList, 1254);
NETSDK_DISK_SIZE(TNetInitDiskParam, 41);
NETSDK_DISK_SIZE(TNetDiskAttrList, 252);
NETSDK_DISK_SIZE(TNetDiskUsingTypeList, 254);
NETSDK_DISK_SIZE(TNetDiskStandbyCfg, 16);
NETSDK_DISK_SIZE(TNetNetDiskParam, 330);
NETSDK_DISK_SIZE(TNetNetDiskResult, 16517);
NETSDK_DISK_SIZE(TNetDiskQuota, 44);
NETSDK_DISK_SIZE(TNetCopyDiskQuota, 2056);
NETSDK_DISK_SIZE(TNetDiskGroupChnCfg, 8324);
NETSDK_DISK_SIZE(TNetDiskGroupDiskCfg, 4228);
NETSDK_DISK_SIZE(TNetDiskGroupErrList, 776);
NETSDK_DISK_SIZE(TNetCreateRaidParam, 205);
NETSDK_DISK_SIZE(TNetRaidInfo, 213);
#undef NETSDK_DISK_SIZE

NET_API int NET_GetDiskMgrCap(uint32_t dwHandle, TNetDiskMgrCap *ptCap);
/* Logs its begin and end lines. */
NET_API int NET_GetDiskList(uint32_t dwHandle, TNetDiskList *ptList);
/* tCond.nDiskNum above NET_MAX_DISK_NUM (with bAll 0): ERR_NET_INVALID_PARAM, nothing sent. */
NET_API int NET_GetDiskPartUsingInfo(uint32_t dwHandle, TNetDiskIdCond tCond, TNetDiskPartUsingList *ptList);

/* Disk initialisation, per-disk settings, storage mode and standby. Counts above the records' arrays
 * (nPartNum above NET_MAX_DISK_PART_NUM, nDiskNum above NET_MAX_DISK_NUM): ERR_NET_INVALID_PARAM, nothing
 * sent. The task identifier comes back once the recorder started the task; poll its progress until the
 * state is NET_DISK_INIT_DONE or NET_DISK_INIT_FAILED. */
NET_API int NET_InitDisk(uint32_t dwHandle, TNetInitDiskParam tParam, uint16_t *pwTaskId);
NET_API int NET_InitDiskEx(uint32_t dwHandle, uint8_t byDiskId, uint16_t *pwTaskId);
/* A state word the recorder names outside the task states stays as the caller had it. */
NET_API int NET_QueryDiskInitProgress(uint32_t dwHandle, uint16_t wTaskId, int32_t *pnProgress, uint32_t *pdwState);
NET_API int NET_InitUsbExtDisk(uint32_t dwHandle, const char *pszPartName);
NET_API int NET_EditDiskAttribute(uint32_t dwHandle, TNetDiskAttrList tList);
NET_API int NET_SetDiskUsingType(uint32_t dwHandle, TNetDiskUsingTypeList tList);
/* Only the disk identifiers of the list are sent. */
NET_API int NET_UnmountDisk(uint32_t dwHandle, TNetDiskList tList);
/* pdwCfgMode and pdwModeOpt may be null (nothing is written there). */
NET_API int NET_GetDiskStoreMode(uint32_t dwHandle, uint32_t *pdwCurMode, uint32_t *pdwCfgMode, uint32_t *pdwModeOpt);
NET_API int NET_SetDiskStoreMode(uint32_t dwHandle, uint32_t dwMode);
NET_API int NET_GetDiskAdvanceCfg(uint32_t dwHandle, TNetDiskStandbyCfg *ptCfg);
NET_API int NET_SetDiskAdvanceCfg(uint32_t dwHandle, TNetDiskStandbyCfg tCfg);

/* Network disks: a search on a storage server runs on the recorder; poll its results until bFinished,
 * then add one result with the same server and credentials. */
NET_API int NET_SearchNetDisk(uint32_t dwHandle, TNetNetDiskParam tParam, uint32_t *pdwTaskId);
NET_API int NET_GetNetDisk(uint32_t dwHandle, uint32_t dwTaskId, TNetNetDiskResult *ptResult);
NET_API int NET_AddNetDisk(uint32_t dwHandle, TNetNetDiskParam tParam);

/* Quotas and disk groups. Channels count from 1. Counts above the records' arrays: ERR_NET_INVALID_PARAM,
 * nothing sent. */
NET_API int NET_GetDiskQuotaCfg(uint32_t dwHandle, TNetDiskQuota *ptQuota);
/* nChnId 0 or below sends an empty list; the used and size fields are not sent. */
NET_API int NET_SetDiskQuotaCfg(uint32_t dwHandle, TNetDiskQuota tQuota);
NET_API int NET_CopyChnDiskQuotaCfg(uint32_t dwHandle, TNetCopyDiskQuota tCopy);
NET_API int NET_GetChnDiskGroupCfg(uint32_t dwHandle, TNetDiskGroupChnCfg *ptCfg);
NET_API int NET_SetChnDiskGroupCfg(uint32_t dwHandle, TNetDiskGroupChnCfg tCfg);
/* Disks the recorder refuses are no failure: 0 with bSuccess 0 and the refused disks listed. A null
 * ptErr is found only once the answer is there (ERR_NET_PARSE_FAILED after the request). */
NET_API int NET_SetGroupDiskList(uint32_t dwHandle, TNetDiskGroupDiskCfg tCfg, TNetDiskGroupErrList *ptErr);

/* The recorder's RAID array. Creation, deletion and recovery run on the recorder: poll the status calls,
 * whose result is the recorder's code (ERR_NET_DM_DISK_RAID_CREATING, ERR_NET_DM_DISK_RAID_DELING while
 * the work goes on). A null ptInfo of NET_GetRaidInfo is found only once the answer is there. */
NET_API int NET_CreateRaid(uint32_t dwHandle, TNetCreateRaidParam tParam);
NET_API int NET_GetCreateRaidStatus(uint32_t dwHandle);
NET_API int NET_GetRaidInfo(uint32_t dwHandle, TNetRaidInfo *ptInfo);
NET_API int NET_AddHotBackupDisk(uint32_t dwHandle, int32_t nDiskId);
NET_API int NET_DelHotBackupDisk(uint32_t dwHandle, int32_t nDiskId);
NET_API int NET_DelRaid(uint32_t dwHandle);
NET_API int NET_GetDelRaidStatus(uint32_t dwHandle);
NET_API int NET_RecoveryRaid(uint32_t dwHandle);

#ifdef __cplusplus
}
#endif

#endif
