/* The channel list records: one entry per channel of the device. */
#ifndef NETSDK_NETSDKCHN_H
#define NETSDK_NETSDKCHN_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* TNetNvrChnInfo.eDevType */
#define NET_CHNDEVTYPE_IPC 1
#define NET_CHNDEVTYPE_DVS 2
#define NET_CHNDEVTYPE_DVR 3
#define NET_CHNDEVTYPE_NVR 4
#define NET_CHNDEVTYPE_SINGLE_SRC_FISHEYE 5
#define NET_CHNDEVTYPE_SINGLE_SRC_UNICASTOV 6

#pragma pack(push, 1)
typedef struct TNetNvrChnInfo {
    s32 nChnId;
    s32 nDevId;
    char szChnAlias[97];
    s32 nDevSrcId;
    u32 bNoStateInfo; /* the entry carries no state and no device information */
    u32 dwReserved1;
    u32 bOnline;
    u32 bRec;
    u32 bMdAlarm;
    u32 bVidLostAlarm;
    u32 bAlmInAlarm;
    u32 bSmartAlarm;
    u32 bAccessProtectAlarm;
    u32 eOffReason;
    u32 dwDevIp; /* network byte order */
    char szDevIp[65];
    u32 eProto;
    u16 wPort;
    u32 bSsl;
    u16 wEncNum;
    u16 wMaxVirSrcNum;
    u16 wAudEncNum;
    u16 wAudDecNum;
    char szDevModel[33];
    char szManufacturer[33];
    char achReserved2[129];
    u32 eDevType;
    char szDevVer[64];
    char achReserved3[317];
} TNetNvrChnInfo;

/* wChnNum: on entry the entries ptChnInfo holds, on return the entries filled. */
typedef struct TNetNvrChnList {
    u16 wChnNum;
    TNetNvrChnInfo *ptChnInfo;
} TNetNvrChnList;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetNvrChnInfo) == 816, "TNetNvrChnInfo is an 816-byte record");
#endif

#endif
