/*
 * Channels: the channel list, the composite-channel capabilities, channel
 * aliases and groups, and the look-up of a channel's text identifier.
 * Records use 1-byte packing; texts are terminated and in the character set
 * that NET_SetCharacterEncoding names.
 */
#ifndef NETSDK_NETSDKCHN_H
#define NETSDK_NETSDKCHN_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* TNetNvrChnListParam.dwNeedMask: 255 asks for everything, device information included. */
#define NET_CHNLIST_NEED_ALIAS 0x1
#define NET_CHNLIST_NEED_STATE 0x2
#define NET_CHNLIST_NEED_ALL 255

/* Most channels of one NET_GetNvrChnList range (last - first <= 32). */
#define NET_CHNLIST_RANGE_MAX 33

/* TNetNvrChnInfo.eOffReason */
#define NET_CHNOFF_UNKNOWN 0
#define NET_CHNOFF_LINKING 1
#define NET_CHNOFF_UNREACH 2
#define NET_CHNOFF_AUTHERR 3
#define NET_CHNOFF_PARAMERR 4
#define NET_CHNOFF_ABNORMAL_ERR 5
#define NET_CHNOFF_NO_STREAM_ERR 6
#define NET_CHNOFF_NO_REGISTER 7
#define NET_CHNOFF_FORBIDDEN 8

/* TNetNvrChnInfo.eProto: one bit */
#define NET_CHNPROTO_ONVIF 0x1
#define NET_CHNPROTO_GB28181 0x2
#define NET_CHNPROTO_RTSP 0x4
#define NET_CHNPROTO_TREL 0x8
#define NET_CHNPROTO_LCAM 0x20
#define NET_CHNPROTO_RTMP 0x40

/* TNetNvrChnInfo.eDevType */
#define NET_CHNDEVTYPE_IPC 1
#define NET_CHNDEVTYPE_DVS 2
#define NET_CHNDEVTYPE_DVR 3
#define NET_CHNDEVTYPE_NVR 4
#define NET_CHNDEVTYPE_SINGLE_SRC_FISHEYE 5
#define NET_CHNDEVTYPE_SINGLE_SRC_UNICASTOV 6

/* TNetCompositeChnCapItem.eChnType (0: a type this SDK does not know) */
#define NET_CHNTYPE_COMPOSITE 1
#define NET_CHNTYPE_COMPOSITE_EXTENC 2
#define NET_CHNTYPE_FROM_REMOTE 3
#define NET_CHNTYPE_TO_REMOTE 4
#define NET_CHNTYPE_IP 5

#define NET_MAX_COMPOSITE_CHN_NUM 16
#define NET_MAX_CHN_ALIAS_NUM 128
#define NET_MAX_CHN_GROUP_NUM 16
#define NET_MAX_GROUP_CHN_NUM 256
#define NET_CHN_ALIAS_LEN 97
/* The buffer of NET_ExportDevList: a device list of at most NET_DEVLIST_TEXT_LEN - 1 characters. */
#define NET_DEVLIST_TEXT_LEN 36864

#pragma pack(push, 1)
/* The query of NET_GetNvrChnList. */
typedef struct TNetNvrChnListParam {
    uint32_t dwNeedMask;   /* NET_CHNLIST_NEED_ bits, or NET_CHNLIST_NEED_ALL */
    int32_t nChnIdStart;  /* first channel of the range, from 1 */
    int32_t nChnIdEnd;    /* last channel of the range */
    char szChnId[256]; /* channel numbers separated by commas; when not empty, sent beside the range */
} TNetNvrChnListParam;

typedef struct TNetNvrChnInfo {
    int32_t nChnId;
    int32_t nDevId;
    char szChnAlias[NET_CHN_ALIAS_LEN];
    int32_t nDevSrcId;
    uint32_t bNoStateInfo; /* the entry carries no state and no device information */
    uint32_t dwReserved1;
    uint32_t bOnline;
    uint32_t bRec;
    uint32_t bMdAlarm;
    uint32_t bVidLostAlarm;
    uint32_t bAlmInAlarm;
    uint32_t bSmartAlarm;
    uint32_t bAccessProtectAlarm;
    uint32_t eOffReason; /* NET_CHNOFF_; written only for a channel that is not online */
    uint32_t dwDevIp;    /* network byte order; 0xFFFFFFFF for a text that is no IPv4 address */
    char szDevIp[65];
    uint32_t eProto; /* NET_CHNPROTO_ */
    uint16_t wPort;
    uint32_t bSsl;
    uint16_t wEncNum;
    uint16_t wMaxVirSrcNum;
    uint16_t wAudEncNum;
    uint16_t wAudDecNum;
    char szDevModel[33];
    char szManufacturer[33];
    char achReserved2[129];
    uint32_t eDevType; /* NET_CHNDEVTYPE_ */
    char szDevVer[64];
    char achReserved3[317];
} TNetNvrChnInfo;

/* wChnNum: on entry the entries ptChnInfo holds, on return the entries filled. */
typedef struct TNetNvrChnList {
    uint16_t wChnNum;
    TNetNvrChnInfo *ptChnInfo;
} TNetNvrChnList;

typedef struct TNetCompositeChnCapItem {
    int32_t nChnId;
    uint32_t eChnType; /* NET_CHNTYPE_ */
    uint32_t bDisplayFirst;
    uint32_t bRecSup;
    uint32_t bRenameSup;
} TNetCompositeChnCapItem;

typedef struct TNetCompositeChnCap {
    uint16_t wChnNum;
    TNetCompositeChnCapItem atChnCap[NET_MAX_COMPOSITE_CHN_NUM];
} TNetCompositeChnCap;

typedef struct TNetChnAliasInfo {
    int32_t nChnId;
    char szChnAlias[NET_CHN_ALIAS_LEN];
    uint32_t bSetDevOsd;  /* the recorder also writes the name into the camera's on-screen display */
    uint32_t bSetDevName; /* the recorder also writes the name as the camera's device name */
} TNetChnAliasInfo;

typedef struct TNetChnAliasList {
    uint16_t wChnNum;
    TNetChnAliasInfo atChnAlias[NET_MAX_CHN_ALIAS_NUM];
} TNetChnAliasList;

typedef struct TNetChnGroup {
    int32_t nGroupId;
    char szGroupAlias[NET_CHN_ALIAS_LEN];
    uint16_t wChnNum;
    int32_t anChnId[NET_MAX_GROUP_CHN_NUM];
} TNetChnGroup;

typedef struct TNetChnGroupList {
    uint16_t wGroupNum;
    TNetChnGroup atGroup[NET_MAX_CHN_GROUP_NUM];
} TNetChnGroupList;
#pragma pack(pop)

/*
 * The channels of a range (or of the numbers in szChnId) with what dwNeedMask asks for. On entry
 * ptChnList->wChnNum is the number of entries of ptChnList->ptChnInfo; on return the number filled.
 * ERR_NET_INVALID_PARAM without a list or array, or, with szChnId empty, for a range other than
 * 1 <= first <= last <= first + 32. A camera session gives its one channel.
 */
NET_API int NET_GetNvrChnList(uint32_t dwHandle, TNetNvrChnListParam tParam, TNetNvrChnList *ptChnList);
NET_API int NET_GetNvrCompositeChnCap(uint32_t dwHandle, TNetCompositeChnCap *ptCap);
/* Groups nGroupIdStart to nGroupIdEnd; the record is cleared first. */
NET_API int NET_GetChnGroupList(uint32_t dwHandle, int nGroupIdStart, int nGroupIdEnd, TNetChnGroupList *ptGroupList);
/* 1 to NET_MAX_CHN_GROUP_NUM groups of at most NET_MAX_GROUP_CHN_NUM channels each. */
NET_API int NET_SetChnGroupList(uint32_t dwHandle, TNetChnGroupList tGroupList);
/* Names of channels nChnIdStart to nChnIdEnd (both from 1); at most NET_MAX_CHN_ALIAS_NUM come back. */
NET_API int NET_GetChnAlias(uint32_t dwHandle, int nChnIdStart, int nChnIdEnd, TNetChnAliasList *ptAliasList);
/* 1 to NET_MAX_CHN_ALIAS_NUM names, each with its two device flags. */
NET_API int NET_SetChnAlias(uint32_t dwHandle, TNetChnAliasList tAliasList);
/* One channel's name alone (no device flags are sent). */
NET_API int NET_SetChnAliasEx(uint32_t dwHandle, int nChnId, const char *pszChnAlias);
/* The channel number of the recorder's text identifier of a channel (sent as it is). */
NET_API int NET_ChnStr2ChnId(uint32_t dwHandle, const char *pszChnStr, int *pnChnId);

/*
 * The recorder's list of added devices as one text into pszDevList (NET_DEVLIST_TEXT_LEN bytes);
 * ERR_NET_RECV_OUT_MEM, with an empty text, for a list that does not fit.
 */
NET_API int NET_ExportDevList(uint32_t dwHandle, char *pszDevList);
/*
 * Loads such a text into the recorder, sent byte for byte. A refused list returns the recorder's
 * error code with the line it refused in *pnErrLine (0 otherwise).
 */
NET_API int NET_ImportDevList(uint32_t dwHandle, const char *pszDevList, int *pnErrLine);

#ifdef __cplusplus
}
#define NETSDKCHN_ASSERT_SIZE static_assert
#else
#define NETSDKCHN_ASSERT_SIZE _Static_assert
#endif

NETSDKCHN_ASSERT_SIZE(sizeof(TNetNvrChnListParam) == 268, "TNetNvrChnListParam is a 268-byte record");
NETSDKCHN_ASSERT_SIZE(sizeof(TNetNvrChnInfo) == 816, "TNetNvrChnInfo is an 816-byte record");
NETSDKCHN_ASSERT_SIZE(sizeof(TNetCompositeChnCap) == 322, "TNetCompositeChnCap is a 322-byte record");
NETSDKCHN_ASSERT_SIZE(sizeof(TNetChnAliasInfo) == 109, "TNetChnAliasInfo is a 109-byte record");
NETSDKCHN_ASSERT_SIZE(sizeof(TNetChnAliasList) == 13954, "TNetChnAliasList is a 13954-byte record");
NETSDKCHN_ASSERT_SIZE(sizeof(TNetChnGroup) == 1127, "TNetChnGroup is a 1127-byte record");
NETSDKCHN_ASSERT_SIZE(sizeof(TNetChnGroupList) == 18034, "TNetChnGroupList is an 18034-byte record");
#undef NETSDKCHN_ASSERT_SIZE

#endif
