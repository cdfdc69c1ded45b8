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
#undef NETSDK_DISK_SIZE

NET_API int NET_GetDiskMgrCap(uint32_t dwHandle, TNetDiskMgrCap *ptCap);
/* Logs its begin and end lines. */
NET_API int NET_GetDiskList(uint32_t dwHandle, TNetDiskList *ptList);
/* tCond.nDiskNum above NET_MAX_DISK_NUM (with bAll 0): ERR_NET_INVALID_PARAM, nothing sent. */
NET_API int NET_GetDiskPartUsingInfo(uint32_t dwHandle, TNetDiskIdCond tCond, TNetDiskPartUsingList *ptList);

#ifdef __cplusplus
}
#endif

#endif
