/*
 * The recorder's maintenance: its external disks, a disk's SMART test and
 * geometry, a bad-sector check that runs as a task on the recorder; its
 * configuration exported to or imported from a file on its side, an upgrade
 * from a package on one of its disks, factory defaults, the kind of its last
 * recovery and the schedule of its automatic maintenance.
 * Records are packed to 1 byte; a text field of n bytes holds at most n-1
 * characters.
 */
#ifndef NETSDK_NETSDKMAINT_H
#define NETSDK_NETSDKMAINT_H

#include <stddef.h>
#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_EXDISK_NUM 16
#define NET_MAX_SMART_ATTR_NUM 32
#define NET_MAX_BAD_SECTOR_NUM 50
#define NET_UPGRADE_STATE_LEN 16

/* External disk types (one bit each). */
#define NET_EXDISK_INTERNAL 0x1u
#define NET_EXDISK_ESATA 0x2u
#define NET_EXDISK_USB 0x4u
#define NET_EXDISK_IPSAN 0x8u
#define NET_EXDISK_NAS 0x10u
#define NET_EXDISK_RAID 0x20u

/* SMART verdicts and attribute states. */
#define NET_SMART_PASSED 1u
#define NET_SMART_WARNING 2u
#define NET_SMART_NO_PASSED 3u
#define NET_SMART_ATTR_OK 1u
#define NET_SMART_ATTR_NOT_OK 2u

/* Bad-sector check: scopes, task commands and task states. */
#define NET_BADSECTOR_KEY_AREA 1u
#define NET_BADSECTOR_COMPLETE 2u
#define NET_BADSECTOR_CMD_PAUSE 1u
#define NET_BADSECTOR_CMD_CONTINUE 2u
#define NET_BADSECTOR_NO_RUN 1u
#define NET_BADSECTOR_RUNNING 2u
#define NET_BADSECTOR_PAUSE 3u
#define NET_BADSECTOR_ERROR 4u
#define NET_BADSECTOR_FINISH 5u

/* Kinds of the last recovery. */
#define NET_RECOVER_NO 0u
#define NET_RECOVER_ALL 1u

/* Schedules of the automatic maintenance. */
#define NET_AUTOMAINT_DISABLE 0u
#define NET_AUTOMAINT_BYDATE 1u
#define NET_AUTOMAINT_BYWEEK 2u
#define NET_AUTOMAINT_BYMONTH 3u

#pragma pack(push, 1)
typedef struct TNetExDisk {
    int32_t nCapacity;
    uint32_t eType; /* NET_EXDISK_ */
    char achPartition[32];
    char achMount[64];
    int32_t nFree; /* never below 0 */
    char achFSType[16];
} TNetExDisk;

typedef struct TNetExDiskList {
    int32_t nDiskNum; /* as the recorder announced it, at most 16; may exceed the entries it sent */
    TNetExDisk atDisk[NET_MAX_EXDISK_NUM];
} TNetExDiskList;

typedef struct TNetDiskSmartAttr {
    int32_t nId;
    char achName[64];
    int32_t nFlag;
    int32_t nValue;
    int32_t nWorst;
    int32_t nThresh;
    char achRawValue[16];
    uint32_t eStatus; /* NET_SMART_ATTR_ */
} TNetDiskSmartAttr;

typedef struct TNetDiskSmartInfo {
    char achModel[64];
    char achSerialNo[64];
    int32_t nTemperature;
    int32_t nUseTime;
    uint32_t eResult; /* NET_SMART_; 0 for a verdict the SDK does not know */
    int32_t nAttrNum;
    TNetDiskSmartAttr atAttr[NET_MAX_SMART_ATTR_NUM];
} TNetDiskSmartInfo;

typedef struct TNetDiskGeoInfo {
    int32_t nCylinderNum;
    int32_t nHeadNum;
    int32_t nSectorNum;
    int32_t nSectorSize;
    uint64_t qwLbaTotalSize;
    uint64_t qwGeoStart;
} TNetDiskGeoInfo;

typedef struct TNetBadSectorTaskInfo {
    int32_t nTaskId;
    int32_t nDiskId;
    uint32_t eCheckType; /* NET_BADSECTOR_KEY_AREA, NET_BADSECTOR_COMPLETE */
    uint32_t eState;     /* NET_BADSECTOR_NO_RUN .. NET_BADSECTOR_FINISH */
} TNetBadSectorTaskInfo;

typedef struct TNetBadSectorItem {
    uint64_t qwLba;
    int32_t nCylinderId;
    int32_t nHeadId;
    int32_t nSectorId;
    int32_t nSectorNum;
    int32_t nTimeCount;
    char achErrInfo[32];
} TNetBadSectorItem;

typedef struct TNetBadSectorResult {
    uint32_t eState;
    uint64_t qwCurCheckLba; /* the block address the check has reached */
    int32_t nResultNum;
    TNetBadSectorItem atResult[NET_MAX_BAD_SECTOR_NUM];
} TNetBadSectorResult;

typedef struct TNetUpgradePrepare {
    uint8_t abyCheckInfo[256]; /* the package's check information: its first 132 bytes are sent */
    char achPartition[32];
    char achMount[64];
    char achFilePath[512];
    char achFSType[16];
} TNetUpgradePrepare;

typedef struct TNetFactoryDef {
    char achType[16]; /* the kind of reset, as the recorder words it */
    uint32_t bChnCfg;
    uint32_t bRecCfg;
    uint32_t bNetCfg;
    uint32_t bBaseCfg;
    uint32_t bEventCfg;
    uint32_t bIntellCfg;
} TNetFactoryDef;

typedef struct TNetAutoMaintainCfg {
    uint32_t eType; /* NET_AUTOMAINT_ */
    int32_t nDay;   /* with NET_AUTOMAINT_BYWEEK and NET_AUTOMAINT_BYMONTH only */
    int32_t nHour;
    int32_t nMinute;
    int32_t nSecond;
} TNetAutoMaintainCfg;
#pragma pack(pop)

#ifdef __cplusplus
#define NETSDK_MAINT_SIZE(T, N) static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#define NETSDK_MAINT_AT(T, F, N) static_assert(offsetof(T, F) == N, #T "." #F " sits at " #N)
#else
#define NETSDK_MAINT_SIZE(T, N) _Static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#define NETSDK_MAINT_AT(T, F, N) _Static_assert(offsetof(T, F) == N, #T "." #F " sits at " #N)
#endif
NETSDK_MAINT_SIZE(TNetExDisk, 124);
NETSDK_MAINT_SIZE(TNetExDiskList, 1988);
NETSDK_MAINT_SIZE(TNetDiskSmartAttr, 104);
NETSDK_MAINT_SIZE(TNetDiskSmartInfo, 3472);
NETSDK_MAINT_SIZE(TNetDiskGeoInfo, 32);
NETSDK_MAINT_SIZE(TNetBadSectorTaskInfo, 16);
NETSDK_MAINT_SIZE(TNetBadSectorItem, 60);
NETSDK_MAINT_SIZE(TNetBadSectorResult, 3016);
NETSDK_MAINT_SIZE(TNetUpgradePrepare, 880);
NETSDK_MAINT_SIZE(TNetFactoryDef, 40);
NETSDK_MAINT_SIZE(TNetAutoMaintainCfg, 20);
NETSDK_MAINT_AT(TNetBadSectorResult, qwCurCheckLba, 4);
NETSDK_MAINT_AT(TNetBadSectorResult, atResult, 16);
NETSDK_MAINT_AT(TNetDiskGeoInfo, qwGeoStart, 24);
#undef NETSDK_MAINT_SIZE
#undef NETSDK_MAINT_AT

/* Disks. A disk id is above 0; the recorder answers ERR_NET_DM_DISK_ID_INVALID for one it does not have. */
NET_API int NET_GetExDiskList(uint32_t dwHandle, TNetExDiskList *ptList);
NET_API int NET_DiskSmartTest(uint32_t dwHandle, int32_t nDiskId, TNetDiskSmartInfo *ptInfo);
NET_API int NET_GetDiskGeometryInfo(uint32_t dwHandle, int32_t nDiskId, TNetDiskGeoInfo *ptInfo);

/* The bad-sector check: create (the task id out), read the recorder's task, pause or continue, read the state,
 * the position reached and up to 50 bad sectors from qwStartPos, stop. A scope or command outside its values
 * leaves its element out of the request. */
NET_API int NET_GetBadSectorCheckTaskInfo(uint32_t dwHandle, TNetBadSectorTaskInfo *ptInfo);
NET_API int NET_CreateBadSectorCheckTask(uint32_t dwHandle, int32_t nDiskId, uint32_t eCheckType, int32_t *pnTaskId);
NET_API int NET_BadSectorCheckTaskCtrl(uint32_t dwHandle, int32_t nTaskId, uint32_t eCmd);
NET_API int NET_StopBadSectorCheckTask(uint32_t dwHandle, int32_t nTaskId);
NET_API int NET_GetBadSectorCheckResult(uint32_t dwHandle, int32_t nTaskId, uint64_t qwStartPos,
                                        TNetBadSectorResult *ptResult);

/* The configuration, exported to or imported from a file at pszFilePath on the recorder's side (null: an
 * empty path is sent). */
NET_API int NET_ExportCfg(uint32_t dwHandle, const char *pszFilePath);
NET_API int NET_ImportCfg(uint32_t dwHandle, const char *pszFilePath);
/* An upgrade from a package on the recorder; its state, as the recorder words it, into pszState (16 bytes),
 * which keeps its text when the recorder names none. */
NET_API int NET_UpgradePrepare(uint32_t dwHandle, TNetUpgradePrepare tPrepare);
NET_API int NET_QueryUpgradeState(uint32_t dwHandle, char *pszState);
NET_API int NET_SetSystemFactoryDef(uint32_t dwHandle, TNetFactoryDef tDef);
/* NET_RECOVER_ */
NET_API int NET_GetRecoverFactoryInfo(uint32_t dwHandle, uint32_t *peRecoverType);
NET_API int NET_GetAutoServiceCfg(uint32_t dwHandle, TNetAutoMaintainCfg *ptCfg);
NET_API int NET_SetAutoServiceCfg(uint32_t dwHandle, TNetAutoMaintainCfg tCfg);

#ifdef __cplusplus
}
#endif

#endif
