/*
 * The recorder's users: lists (one readable before any login), adding,
 * editing and deleting users, password changes (one without a login, the old
 * password serving as proof), the capabilities that bound users and
 * permissions, and one user's permissions. Records are packed to 1 byte; a
 * text field of n bytes holds at most n-1 characters. Passwords are held in
 * clear here and travel as Base64.
 */
#ifndef NETSDK_NETSDKUSER_H
#define NETSDK_NETSDKUSER_H

#include <stdint.h>

#include "netsdkconn.h"
#include "netsdkexport.h"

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

/* User types (eUserType). */
#define NET_USERTYPE_ADMIN 0
#define NET_USERTYPE_OPERATOR 1
#define NET_USERTYPE_VIEWER 2

/* User types that can be created (TNetUserPermCap.dwUserTypeCap). */
#define NET_USERTYPECAP_OPERATOR 0x1
#define NET_USERTYPECAP_VIEWER 0x2

/* Most entries of a user list, and most default permission sets. */
#define NET_MAX_USER_NUM 128
#define NET_MAX_DEFAULT_PERM_NUM 3

#pragma pack(push, 1)
typedef struct TNetChnPermInfo {
    int32_t nId;
    uint32_t dwPerm;
} TNetChnPermInfo;

typedef struct TNetUserPermInfo {
    char szUserName[97];
    uint32_t bRemoteCtrlSet;
    uint32_t bRemoteCtrlEnable;
    char szRemoteIpInfo[257];
    uint32_t dwSysPerm;
    uint16_t wChnNum; /* entries in atChnPermInfo */
    TNetChnPermInfo atChnPermInfo[NET_MAX_CHNPERM_NUM];
} TNetUserPermInfo;

typedef struct TNetUserInfo {
    char szUserName[97];
    uint32_t bDisable;
    uint16_t wLoginTimes;
    uint32_t eUserType; /* NET_USERTYPE_ */
    int32_t nUserGroupId;
    char szGroupName[97]; /* at most 95 characters */
} TNetUserInfo;

typedef struct TNetUserList {
    uint16_t wUserNum; /* entries filled */
    TNetUserInfo atUserInfo[NET_MAX_USER_NUM];
} TNetUserList;

typedef struct TNetUserAddInfo {
    char szUserName[97];
    char szPassword[17];
    uint32_t eUserType;
    int32_t nUserGroupId;
    uint32_t bRegularUpdatePassword;
    int32_t nPasswordCycle;
} TNetUserAddInfo;

typedef struct TNetUserEditInfo {
    char szOldUserName[97]; /* the user to edit */
    char szUserName[97];    /* its name after the edit */
    char szPassword[17];    /* empty keeps the old one */
    uint32_t eUserType;
    uint32_t bDisable;
    uint32_t bResetPassword;
    int32_t nUserGroupId;
    uint32_t bRegularUpdatePassword;
    int32_t nPasswordCycle;
} TNetUserEditInfo;

typedef struct TNetUserPwdInfo {
    char szUserName[97]; /* empty: the recorder takes the user of the request */
    char szOldPassword[17];
    char szNewPassword[17];
} TNetUserPwdInfo;

/* The permissions a user type gets by default. */
typedef struct TNetDefaultPerm {
    uint32_t eUserType;
    uint32_t dwSysPerm;
    uint32_t dwChnPerm;
} TNetDefaultPerm;

/* What the recorder offers for users and their permissions. */
typedef struct TNetUserPermCap {
    int32_t nUserMaxNum;
    int32_t nUserNameMaxLen;
    int32_t nPasswordMinLen;
    int32_t nPasswordMaxLen;
    uint32_t bDisableUserSup;
    uint32_t dwUserTypeCap; /* NET_USERTYPECAP_ */
    uint32_t bPermSup;
    uint32_t bSysPermSup;
    uint32_t dwSysPermCap; /* NET_SYSPERM_ */
    uint32_t bChnPermSup;
    uint32_t dwChnPermCap; /* CHNPERMTYPE_ */
    uint32_t bRmtCtrlSup;
    int32_t nRmtIpStrMaxLen;
    uint16_t wDefaultPermNum;
    TNetDefaultPerm atDefaultPerm[NET_MAX_DEFAULT_PERM_NUM];
} TNetUserPermCap;
#pragma pack(pop)

/* The user names of the recorder at an address, without a login; one redirect is followed. */
NET_API int NET_GetLightUserListEx(TConnectParm tConnectParm, TNetUserList *ptUserList);
/* The same over plain HTTP to an IPv4 address (network byte order). */
NET_API int NET_GetLightUserList(uint32_t dwNvrIp, uint16_t wPort, TNetUserList *ptUserList);
NET_API int NET_GetUserList(uint32_t dwHandle, TNetUserList *ptUserList);
NET_API int NET_AddUser(uint32_t dwHandle, TNetUserAddInfo tUserInfo);
NET_API int NET_DelUser(uint32_t dwHandle, const char *pszUserName);
NET_API int NET_EditUser(uint32_t dwHandle, TNetUserEditInfo tUserInfo);
/* Changes a password through a session. When the session's own user changed it (an empty szUserName
 * included), the session goes on with the new password. */
NET_API int NET_ModifyUserPwd(uint32_t dwHandle, TNetUserPwdInfo tPwdInfo);
/* Changes a password without a login; one redirect is followed. */
NET_API int NET_ModifyUserPwdEx(TConnectParm tConnectParm, TNetUserPwdInfo tPwdInfo);
NET_API int NET_GetUserPermCapInfo(uint32_t dwHandle, TNetUserPermCap *ptCap);
/* The permissions of the user that ptPerm->szUserName names; the record comes back with the name empty. */
NET_API int NET_GetUserPermInfo(uint32_t dwHandle, TNetUserPermInfo *ptPerm);
/* wChnNum above NET_MAX_CHNPERM_NUM: ERR_NET_INVALID_PARAM. */
NET_API int NET_SetUserPermInfo(uint32_t dwHandle, TNetUserPermInfo tPerm);

#ifdef __cplusplus
}
static_assert(sizeof(TNetChnPermInfo) == 8, "TNetChnPermInfo is an 8-byte record");
static_assert(sizeof(TNetUserPermInfo) == 2416, "TNetUserPermInfo is a 2416-byte record");
static_assert(sizeof(TNetUserInfo) == 208, "TNetUserInfo is a 208-byte record");
static_assert(sizeof(TNetUserList) == 26626, "TNetUserList is a 26626-byte record");
static_assert(sizeof(TNetUserAddInfo) == 130, "TNetUserAddInfo is a 130-byte record");
static_assert(sizeof(TNetUserEditInfo) == 235, "TNetUserEditInfo is a 235-byte record");
static_assert(sizeof(TNetUserPwdInfo) == 131, "TNetUserPwdInfo is a 131-byte record");
static_assert(sizeof(TNetDefaultPerm) == 12, "TNetDefaultPerm is a 12-byte record");
static_assert(sizeof(TNetUserPermCap) == 90, "TNetUserPermCap is a 90-byte record");
#endif

#endif
