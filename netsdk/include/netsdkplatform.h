/*
 * How the recorder itself reaches management platforms: the makers' own
 * platform (Trel), the GB28181 application (one platform per index) and the
 * GB28181 client, and the ONVIF service. Fields ending in Max or Min hold the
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

#endif
