/*
 * How the recorder itself reaches management platforms: the makers' own
 * platform (Trel), the GB28181 application (one platform per index) and the
 * GB28181 client, the ONVIF service, the public-security platforms (per
 * index) and client, the COI, Pigeon (per index) and Pdns platforms, and the
 * cloud service. Fields ending in Max or Min hold the
 * bounds the recorder announces for the element of that name; the getters fill
 * them and the setters never send them. Records are packed without gaps; texts
 * are NUL-terminated. Texts marked "converted" follow the SDK's character
 * setting (GBK or UTF-8) and are never cut inside a character.
 */
#ifndef NETSDK_NETSDKPLATFORM_H
#define NETSDK_NETSDKPLATFORM_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_GB_MAX_ENC_CHN_NUM 260
#define NET_GB_MAX_ALM_CHN_NUM 256

/* GB28181 security level; also used as bits (TNetGb28181Cfg.dwSecurityLevOpt). */
typedef enum ENetGbSecurityLev {
    GBSECLEV_NO = 1,
    GBSECLEV_CLASS_A = 2,
    GBSECLEV_CLASS_B = 4,
    GBSECLEV_CLASS_C = 8
} ENetGbSecurityLev;

typedef enum ENetOnvifAuth {
    ONVIFAUTH_NONE = 1,
    ONVIFAUTH_DIGEST = 2
} ENetOnvifAuth;

/* States of the further platforms; a word the SDK does not know leaves the caller's value. */
typedef enum ENetCoiStatus {
    COISTATUS_NONE = 1,
    COISTATUS_CONNING = 2,
    COISTATUS_CONN_BEGIN_FAIL = 3,
    COISTATUS_CONN_OK = 4,
    COISTATUS_CONN_FAIL = 5,
    COISTATUS_REGING = 6,
    COISTATUS_REG_OK = 7,
    COISTATUS_REG_FAIL = 8,
    COISTATUS_KPLV_TIMEOUT = 9,
    COISTATUS_KPLV_ERR = 10
} ENetCoiStatus;

typedef enum ENetPigeonStatus {
    PIGEONSTATUS_NONE = 1,
    PIGEONSTATUS_CONNING = 2,
    PIGEONSTATUS_CONN_OK = 3,
    PIGEONSTATUS_LOGIN_OK = 4,
    PIGEONSTATUS_REG_OK = 5
} ENetPigeonStatus;

typedef enum ENetPdnsStatus {
    PDNSSTATUS_NONE = 1,
    PDNSSTATUS_PDNS_REGING = 2,
    PDNSSTATUS_PDNS_REG_FAIL = 3,
    PDNSSTATUS_WS_CONNING = 4,
    PDNSSTATUS_WS_CONN_FAIL = 5,
    PDNSSTATUS_WS_REGING = 6,
    PDNSSTATUS_WS_REG_OK = 7,
    PDNSSTATUS_WS_REG_FAIL = 8
} ENetPdnsStatus;

typedef enum ENetCloudStatus {
    CLOUDSTATUS_NOTEXE = 1,
    CLOUDSTATUS_BEGINING = 2,
    CLOUDSTATUS_SUCCESS = 3,
    CLOUDSTATUS_FAILD = 4
} ENetCloudStatus;

/* Public-security transport; also used as bits (TNetPubSecCfg.dwTransMethOpt). */
typedef enum ENetPubSecTransMeth {
    TRANSMETH_HTTP = 1,
    TRANSMETH_HTTPS = 2
} ENetPubSecTransMeth;

typedef enum ENetCloudBmpType {
    CLOUDBMP_IOS = 1,
    CLOUDBMP_ANDROID = 2,
    CLOUDBMP_SN = 3
} ENetCloudBmpType;

#define NET_CLOUD_MAX_BMP_NUM 4
#define NET_CLOUD_BMP_SIZE 8192

#pragma pack(push, 1)

typedef struct TNetTrelCfg {
    uint32_t bEnable;
    uint32_t bSendNatPack;
    char szAddressType[8]; /* as the recorder words it */
    char szPlatAddr[32];
    int32_t nPlatAddrMax;
    char szPlatDomain[32];
    int32_t nPlatPort;
    int32_t nPlatPortMax;
    int32_t nPlatPortMin;
    char szUUID[64]; /* the recorder's identifier on the platform */
    int32_t nUUIDMax;
    char szPassword[64]; /* plain text both ways: the platform needs it so */
    int32_t nPasswordMax;
    uint32_t bReportSlaveChn;
    uint32_t bReportZeroChn;
} TNetTrelCfg;

typedef struct TNetGbEncChn {
    char szID[32];   /* the channel's GB28181 code */
    char szName[65]; /* converted */
    int32_t nChnID;
    int32_t nEncID;
} TNetGbEncChn;

typedef struct TNetGbAlmChn {
    char szID[32];
    char szName[65]; /* converted */
    char szSource[32];
    int32_t nAlarmNum;
} TNetGbAlmChn;

typedef struct TNetGb28181Cfg {
    uint32_t bEnable;
    int32_t nLocalPort;
    char szDevID[33];
    int32_t nDevIDMax;
    char szDevName[193]; /* converted */
    int32_t nDevNameMax;
    char szPlatID[33];
    int32_t nPlatIDMax;
    char szPlatIP[193]; /* converted */
    int32_t nPlatPort;
    char szUserName[193]; /* converted */
    int32_t nUserNameMax;
    char szPassword[65]; /* Base64 on the wire */
    int32_t nPasswordMax;
    int32_t nEncChnNum; /* entries of atEncChn in use; a read stores the entries it found, at most 260 */
    int32_t nEncChnMin;
    int32_t nEncChnMax;
    TNetGbEncChn atEncChn[NET_GB_MAX_ENC_CHN_NUM];
    int32_t nAlmChnNum; /* as nEncChnNum, at most 256 */
    int32_t nAlmChnMin; /* 0 after a read */
    int32_t nAlmChnMax;
    TNetGbAlmChn atAlmChn[NET_GB_MAX_ALM_CHN_NUM];
    int32_t nReletSpan; /* registration renewal interval */
    int32_t nReletSpanMin;
    int32_t nReletSpanMax;
    int32_t nKplvSpan; /* keep-alive interval */
    int32_t nKplvSpanMin;
    int32_t nKplvSpanMax;
    int32_t nKplvTimeOutMaxTimes;
    int32_t nKplvTimeOutMaxTimesMin;
    int32_t nKplvTimeOutMaxTimesMax;
    char szOwner[769]; /* converted */
    int32_t nOwnerMax;
    char szCivilCode[257];
    int32_t nCivilCodeMax;
    char szPoliceRgn[257];
    int32_t nPoliceRgnMax;
    char szSetupAddress[769]; /* converted */
    int32_t nSetupAddressMax;
    char szExtendCfgOpt[512]; /* never sent */
    char szExtendCfg[1024];   /* converted */
    int32_t nExtendCfgMax;
    char szGbOrderOpt[128]; /* never sent */
    char szGbOrder[64];
    uint32_t bSecurityLevSupport; /* never sent */
    uint32_t dwSecurityLevOpt;    /* ENetGbSecurityLev bits offered; never sent */
    ENetGbSecurityLev eSecurityLev; /* another value: not sent */
} TNetGb28181Cfg;

typedef struct TNetGb28181CltCfg {
    char szGbID[64];
    int32_t nGbIDMin;
    int32_t nGbIDMax;
    int32_t nLocalPort;
    int32_t nKplvSpan;
    int32_t nKplvSpanMin;
    int32_t nKplvSpanMax;
    int32_t nKplvTimeOutMaxTimes;
    int32_t nKplvTimeOutMaxTimesMin;
    int32_t nKplvTimeOutMaxTimesMax;
} TNetGb28181CltCfg;

typedef struct TNetOnvifCfg {
    uint32_t bEnable;
    char szUrl[257]; /* never sent */
    ENetOnvifAuth eAuth; /* another value: only Enable is sent */
} TNetOnvifCfg;

/* Registration with one public-security platform. */
typedef struct TNetPubSecCfg {
    uint32_t bEnable;
    char szServerIp[65];
    int32_t nServerPort;
    char szUserName[193]; /* converted */
    int32_t nUserNameMax;
    char szPassword[65]; /* Base64 on the wire */
    int32_t nPasswordMax;
    int32_t nKeepAlive;
    int32_t nKeepAliveMax;
    int32_t nKeepAliveMin;
    char szID[33]; /* the recorder's code on the platform */
    int32_t nIDMax;
    char szSetupAddress[97]; /* converted */
    int32_t nSetupAddressMax;
    char szCivilCode[97]; /* converted */
    int32_t nCivilCodeMax;
    char szCollectorOrg[97]; /* converted */
    int32_t nCollectorOrgMax;
    uint32_t bIntervalSupport; /* never sent */
    int32_t nInterval;
    int32_t nIntervalMin;
    int32_t nIntervalMax;
    ENetPubSecTransMeth eTransMeth; /* another value: no TransMeth is sent */
    uint32_t dwTransMethOpt;        /* ENetPubSecTransMeth bits offered; never sent */
} TNetPubSecCfg;

typedef struct TNetPubSecCltCfg {
    uint16_t wServerPort;
    uint16_t wHttpsPort;
    char szUserName[97]; /* converted */
    char szPassword[33]; /* Base64 on the wire; empty: left as the recorder has it */
} TNetPubSecCltCfg;

typedef struct TNetCoiCfg {
    uint32_t bEnable;
    char szServerIP[257]; /* converted */
    int32_t nServerPort;
    int32_t nServerPortMax;
    int32_t nServerPortMin;
    char szUrl[257]; /* converted */
    int32_t nUrlMax;
    char szDevID[33]; /* converted */
    int32_t nDevIDMax;
    uint32_t bBlackLibSupport; /* never sent */
    char szBlackLib[97];       /* converted */
    uint32_t bWhiteLibSupport; /* never sent */
    char szWhiteLib[97];       /* converted */
} TNetCoiCfg;

typedef struct TNetPigeonCfg {
    int32_t nPlatIndex; /* chosen by the caller before a read */
    uint32_t bEnable;
    char szServerIP[65]; /* converted, as are all texts below */
    int32_t nServerPort;
    int32_t nServerPortMax;
    int32_t nServerPortMin;
    char szUnitName[257];
    int32_t nUnitNameMin;
    int32_t nUnitNameMax;
    char szUnitNumber[257];
    int32_t nUnitNumberMin;
    int32_t nUnitNumberMax;
    char szUsername[257];
    int32_t nUsernameMin;
    int32_t nUsernameMax;
    char szUserNumber[257];
    int32_t nUserNumberMin;
    int32_t nUserNumberMax;
} TNetPigeonCfg;

typedef struct TNetPdnsCfg {
    uint32_t bEnable;
    char szServerIP[257]; /* converted */
    int32_t nServerIPMax;
    int32_t nServerPort;
    int32_t nServerPortMin;
    int32_t nServerPortMax;
    char szSN[257];
    char szAppId[65]; /* converted */
    int32_t nAppIdMin;
    int32_t nAppIdMax;
    char szAppKey[193]; /* Base64 on the wire */
    int32_t nAppKeyMin;
    int32_t nAppKeyMax;
    char szName[65]; /* converted */
    int32_t nNameMin;
    int32_t nNameMax;
} TNetPdnsCfg;

typedef struct TNetCloudBmp {
    ENetCloudBmpType eType;
    int32_t nBmpLen; /* as the recorder states it */
    uint8_t abyBmpData[NET_CLOUD_BMP_SIZE];
} TNetCloudBmp;

typedef struct TNetCloudCfg {
    uint32_t bEnable;
    char szUmID[128]; /* the recorder's identifier at the cloud service */
    int32_t nBmpNum;
    TNetCloudBmp atBmp[NET_CLOUD_MAX_BMP_NUM];
} TNetCloudCfg;

#pragma pack(pop)

/* The getters clear the record before they read; on ERR_NET_PARSE_FAILED it holds what was read up to the
 * element that failed. Registration states: 1 when the platform accepted the recorder, else 0. */
NET_API int NET_GetNetTrel(uint32_t dwHandle, TNetTrelCfg *ptCfg);
NET_API int NET_SetNetTrel(uint32_t dwHandle, TNetTrelCfg tCfg);
NET_API int NET_GetTrelRegStatus(uint32_t dwHandle, uint32_t *pbRegistered);
NET_API int NET_GetNetGB28181(uint32_t dwHandle, int32_t nPlatIndex, TNetGb28181Cfg *ptCfg);
NET_API int NET_SetNetGB28181(uint32_t dwHandle, int32_t nPlatIndex, const TNetGb28181Cfg *ptCfg);
NET_API int NET_GetGB28181RegStatus(uint32_t dwHandle, int32_t nPlatIndex, uint32_t *pbRegistered);
NET_API int NET_GetNetOnvif(uint32_t dwHandle, TNetOnvifCfg *ptCfg);
NET_API int NET_SetNetOnvif(uint32_t dwHandle, TNetOnvifCfg tCfg);
NET_API int NET_GetGB28181CtlInfo(uint32_t dwHandle, TNetGb28181CltCfg *ptCfg);
NET_API int NET_SetGB28181CtlInfo(uint32_t dwHandle, TNetGb28181CltCfg tCfg);

/* Public security, COI, Pigeon, Pdns and the cloud service. Getters return ERR_NET_INVALID_PARAM for a null
 * pointer. The public-security registration: 1 when the platform accepted the recorder, else 0. */
NET_API int NET_GetPubSecRegStatus(uint32_t dwHandle, int32_t nPlatIndex, uint32_t *pbRegistered);
NET_API int NET_GetPubSecCfg(uint32_t dwHandle, int32_t nPlatIndex, TNetPubSecCfg *ptCfg);
NET_API int NET_SetPubSecCfg(uint32_t dwHandle, int32_t nPlatIndex, TNetPubSecCfg tCfg);
NET_API int NET_GetPubSecCltCfg(uint32_t dwHandle, TNetPubSecCltCfg *ptCfg);
NET_API int NET_SetPubSecCltCfg(uint32_t dwHandle, TNetPubSecCltCfg tCfg);
NET_API int NET_GetCoiStatus(uint32_t dwHandle, ENetCoiStatus *peStatus);
NET_API int NET_GetCoiCfg(uint32_t dwHandle, TNetCoiCfg *ptCfg);
NET_API int NET_SetCoiCfg(uint32_t dwHandle, TNetCoiCfg tCfg);
NET_API int NET_GetPigeonStatus(uint32_t dwHandle, int32_t nPlatIndex, ENetPigeonStatus *peStatus);
/* ptCfg->nPlatIndex chooses the platform and is left as it is. */
NET_API int NET_GetPigeonCfg(uint32_t dwHandle, TNetPigeonCfg *ptCfg);
NET_API int NET_SetPigeonCfg(uint32_t dwHandle, TNetPigeonCfg tCfg);
NET_API int NET_GetPdnsStatus(uint32_t dwHandle, ENetPdnsStatus *peStatus);
NET_API int NET_GetPdnsCfg(uint32_t dwHandle, TNetPdnsCfg *ptCfg);
NET_API int NET_SetPdnsCfg(uint32_t dwHandle, TNetPdnsCfg tCfg);
/* Clears the record first; nBmpNum is the announced count held to 4. */
NET_API int NET_GetCloudCfg(uint32_t dwHandle, TNetCloudCfg *ptCfg);
NET_API int NET_SetCloudCfg(uint32_t dwHandle, uint32_t bEnable);
NET_API int NET_GetCloudStatus(uint32_t dwHandle, ENetCloudStatus *peStatus);

#ifdef __cplusplus
}
#define NETSDK_PLATFORM_SIZE(T, N) static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#else
#define NETSDK_PLATFORM_SIZE(T, N) _Static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#endif
NETSDK_PLATFORM_SIZE(TNetTrelCfg, 240);
NETSDK_PLATFORM_SIZE(TNetGb28181CltCfg, 100);
NETSDK_PLATFORM_SIZE(TNetOnvifCfg, 265);
NETSDK_PLATFORM_SIZE(TNetGbEncChn, 105);
NETSDK_PLATFORM_SIZE(TNetGbAlmChn, 133);
NETSDK_PLATFORM_SIZE(TNetPubSecCfg, 715);
NETSDK_PLATFORM_SIZE(TNetPubSecCltCfg, 134);
NETSDK_PLATFORM_SIZE(TNetCoiCfg, 773);
NETSDK_PLATFORM_SIZE(TNetPigeonCfg, 1145);
NETSDK_PLATFORM_SIZE(TNetPdnsCfg, 881);

#endif
