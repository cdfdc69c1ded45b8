/*
 * The recorder's own HTTPS service and its server certificate: whether HTTPS
 * is on (also asked before a login, without a session), the certificate's
 * issuer, subject and validity, and a certificate created by the recorder,
 * imported from the caller or deleted. Fields ending in Min, Max or Support
 * are read only: the recorder states them and they are never sent. Records
 * are packed without gaps.
 */
#ifndef NETSDK_NETSDKHTTPS_H
#define NETSDK_NETSDKHTTPS_H

#include <stdint.h>

#include "netsdkconn.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Ways of installing a certificate; used as bits (dwInstallModeSupport). */
typedef enum ENetHttpsInstallMode {
    HTTPSINSTALL_PRIVATE = 1,
    HTTPSINSTALL_SIGNED = 2,
    HTTPSINSTALL_CSR = 4
} ENetHttpsInstallMode;

#pragma pack(push, 1)
typedef struct TNetHttpsConInfo {
    uint32_t bEnable; /* HTTPS is on */
    int32_t nHttpsPort;
} TNetHttpsConInfo;

typedef struct TNetHttpsCfg {
    uint32_t bEnable;              /* the only field NET_SetHttpsCfg sends */
    uint32_t bCrtExist;            /* a certificate is installed */
    uint32_t dwInstallModeSupport; /* ENetHttpsInstallMode bits offered */
    int32_t nCountryNameMin, nCountryNameMax;
    int32_t nProvinceNameMin, nProvinceNameMax;
    int32_t nLocalityNameMin, nLocalityNameMax;
    int32_t nOrgNameMin, nOrgNameMax;
    int32_t nUnitNameMin, nUnitNameMax;
    int32_t nCommonNameMin, nCommonNameMax;
    int32_t nEmailAddressMin, nEmailAddressMax;
    int32_t nValidDaysMin, nValidDaysMax;
    int32_t nPasswordMin, nPasswordMax;
} TNetHttpsCfg;

/* The subject of a certificate; nValidDays and szPassword serve only a certificate to be created. */
typedef struct TNetHttpsCrtInfo {
    char szCountryName[97];
    char szProvinceName[97];
    char szLocalityName[97];
    char szOrgName[97];  /* organisation */
    char szUnitName[97]; /* organisational unit */
    char szCommonName[97];
    char szEmailAddress[97];
    int32_t nValidDays;
    char szPassword[65]; /* sent as plain text over the session's connection */
} TNetHttpsCrtInfo;

typedef struct TNetHttpsCrtDetails {
    TNetHttpsCrtInfo tIssuerInfo;  /* nValidDays and szPassword keep what the caller passed */
    TNetHttpsCrtInfo tIssueToInfo; /* the subject; likewise */
    char szValidityFrom[32];       /* as the recorder writes it */
    char szValidityTo[32];
} TNetHttpsCrtDetails;

/* Where the caller's certificate and key are; the texts are read during the call only. */
typedef struct TNetHttpsCrtData {
    char *pCrtData;      /* the certificate as NUL-terminated text, or null */
    int32_t nCrtDataLen; /* sent as stated, whatever the text's length */
    char *pKeyData;      /* the private key as NUL-terminated text, or null */
    int32_t nKeyDataLen;
} TNetHttpsCrtData;
#pragma pack(pop)

/*
 * Whether a recorder serves HTTPS, without a session or credential. The
 * record names the recorder: IPv4 not 0 or IPv6 not all zero, else
 * ERR_NET_INVALID_PARAM, as for a null ptInfo. A redirect is followed once,
 * to the TLS flag and port that it names on the same address (never to
 * another host); a second redirect returns 302. Fields the answer lacks are
 * left as they were.
 */
NET_API int NET_GetHttpsInfo(TConnectParm tConnectParm, TNetHttpsConInfo *ptInfo);
/* Fields the answer lacks are left as they were; a failed answer may have changed those read before it. */
NET_API int NET_GetHttpsCfg(uint32_t dwHandle, TNetHttpsCfg *ptCfg);
NET_API int NET_SetHttpsCfg(uint32_t dwHandle, TNetHttpsCfg tCfg);
/* Subject texts are taken to 64 bytes of what the recorder sent, never cut inside a character. */
NET_API int NET_GetHttpsCrtDetails(uint32_t dwHandle, TNetHttpsCrtDetails *ptDetails);
NET_API int NET_DelHttpsCrt(uint32_t dwHandle);
NET_API int NET_ImportHttpsCrt(uint32_t dwHandle, TNetHttpsCrtData tData);
NET_API int NET_CreateHttpsCrt(uint32_t dwHandle, TNetHttpsCrtInfo tInfo);

#ifdef __cplusplus
}
#define NETSDK_HTTPS_SIZE_ASSERT static_assert
#else
#define NETSDK_HTTPS_SIZE_ASSERT _Static_assert
#endif
NETSDK_HTTPS_SIZE_ASSERT(sizeof(TNetHttpsConInfo) == 8, "TNetHttpsConInfo is 8 bytes");
NETSDK_HTTPS_SIZE_ASSERT(sizeof(TNetHttpsCfg) == 84, "TNetHttpsCfg is 84 bytes");
NETSDK_HTTPS_SIZE_ASSERT(sizeof(TNetHttpsCrtInfo) == 748, "TNetHttpsCrtInfo is 748 bytes");
NETSDK_HTTPS_SIZE_ASSERT(sizeof(TNetHttpsCrtDetails) == 1560, "TNetHttpsCrtDetails is 1560 bytes");
#undef NETSDK_HTTPS_SIZE_ASSERT

#endif
