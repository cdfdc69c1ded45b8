/* The permission record of one user. */
#ifndef NETSDK_NETSDKUSER_H
#define NETSDK_NETSDKUSER_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* System permission bits (dwSysPerm). */
#define NET_SYSPERM_ADMIN 0x1
#define NET_SYSPERM_RECSNAP 0x2
#define NET_SYSPERM_CHN 0x4
#define NET_SYSPERM_NET 0x8
#define NET_SYSPERM_SYS 0x10
#define NET_SYSPERM_DISK 0x20
#define NET_SYSPERM_GUI 0x40
#define NET_SYSPERM_SHUTDOWN 0x80
#define NET_SYSPERM_SCENARIO 0x100
#define NET_SYSPERM_CAMERA 0x200
#define NET_SYSPERM_EVENT 0x400
#define NET_SYSPERM_INTELL 0x800

/* Channel permission bits (TNetChnPermInfo.dwPerm). */
#define CHNPERMTYPE_VIEW 0x1
#define CHNPERMTYPE_LT 0x2
#define CHNPERMTYPE_PB 0x4
#define CHNPERMTYPE_BD 0x8
#define CHNPERMTYPE_IS 0x10
#define CHNPERMTYPE_PTZ 0x20

#define NET_MAX_CHNPERM_NUM 256

#pragma pack(push, 1)
typedef struct TNetChnPermInfo {
    s32 nId;
    u32 dwPerm;
} TNetChnPermInfo;

typedef struct TNetUserPermInfo {
    char szUserName[97];
    u32 bRemoteCtrlSet;
    u32 bRemoteCtrlEnable;
    char szRemoteIpInfo[257];
    u32 dwSysPerm;
    u16 wChnNum; /* entries in atChnPermInfo */
    TNetChnPermInfo atChnPermInfo[NET_MAX_CHNPERM_NUM];
} TNetUserPermInfo;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetChnPermInfo) == 8, "TNetChnPermInfo is an 8-byte record");
static_assert(sizeof(TNetUserPermInfo) == 2416, "TNetUserPermInfo is a 2416-byte record");
#endif

#endif
