/*
 * The recorder's position fix, and its SNMP agent: version, communities, port, trap destination and
 * the two SNMPv3 users. Communities and passwords travel as plain text both
 * ways; the SDK's logs mask them. Fields ending in Min, Max or Support are
 * read only: the recorder states them and they are never sent. Records are
 * packed without gaps.
 */
#ifndef NETSDK_NETSDKNETAPP_H
#define NETSDK_NETSDKNETAPP_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Also used as bits (dwSnmpVerSupport). */
typedef enum ENetSnmpVer {
    SNMPVER_V1V2 = 1,
    SNMPVER_V3 = 2
} ENetSnmpVer;

/* Also used as bits (dwAuthenTypeSupport). */
typedef enum ENetSnmpAuthType {
    SNMPAUTH_MD5 = 1,
    SNMPAUTH_SHA = 2
} ENetSnmpAuthType;

/* Also used as bits (dwKeyAlgTypeSupport). */
typedef enum ENetSnmpPrivType {
    SNMPPRIV_DES = 1,
    SNMPPRIV_AES = 2
} ENetSnmpPrivType;

#pragma pack(push, 1)
/* One SNMPv3 user (the reading or the writing one). */
typedef struct TNetSnmpV3User {
    char szUserName[65];
    int32_t nUserNameMin, nUserNameMax;
    uint32_t eAuthenType;         /* ENetSnmpAuthType */
    uint32_t dwAuthenTypeSupport; /* ENetSnmpAuthType bits offered */
    char szAuthentPass[65];       /* authentication password */
    int32_t nAuthentPassMin, nAuthentPassMax;
    uint32_t eKeyAlgType;         /* ENetSnmpPrivType */
    uint32_t dwKeyAlgTypeSupport; /* ENetSnmpPrivType bits offered */
    char szPrivateKeyPass[65];    /* privacy password */
    int32_t nPrivateKeyPassMin, nPrivateKeyPassMax;
} TNetSnmpV3User;

typedef struct TNetSnmpCfg {
    uint32_t bSnmpEnable;
    uint32_t eSnmpVer;         /* ENetSnmpVer; the v3 users are sent only for SNMPVER_V3 */
    uint32_t dwSnmpVerSupport; /* ENetSnmpVer bits offered */
    char szReadUnionName[65];  /* read community */
    int32_t nReadUnionNameMin, nReadUnionNameMax;
    char szWriteUnionName[65]; /* write community */
    int32_t nWriteUnionNameMin, nWriteUnionNameMax;
    int32_t nSnmpPort;
    int32_t nSnmpPortMin, nSnmpPortMax;
    char szTrapAddr[65];
    int32_t nTrapPort;
    int32_t nTrapPortMin, nTrapPortMax;
    char szTrapName[65]; /* trap community */
    int32_t nTrapNameMin, nTrapNameMax;
    char szPuId[65];
    TNetSnmpV3User tReadParam;
    TNetSnmpV3User tWriteParam;
} TNetSnmpCfg;


/* The recorder's current position fix. */
typedef struct TNetGpsInfo {
    int32_t nSATNum;     /* satellites in use */
    uint32_t bAvailable; /* the fix is valid */
    char szTime[32];     /* time of the fix as the recorder writes it */
    double dLatitude;
    double dLongitude;
    double dDirection;
    double dAltitude;
    double dSpeed;
} TNetGpsInfo;
#pragma pack(pop)

/* Clears the record first (a missing element leaves its field 0) and refuses a null pointer. */
NET_API int NET_GetGpsInfo(uint32_t dwHandle, TNetGpsInfo *ptInfo);
/* NET_GetSnmpCfg clears the record first and refuses a null pointer. */
NET_API int NET_GetSnmpCfg(uint32_t dwHandle, TNetSnmpCfg *ptCfg);
NET_API int NET_SetSnmpCfg(uint32_t dwHandle, TNetSnmpCfg tCfg);

/*
 * Positioning (satellite systems or map services, speed unit, assisted GPS,
 * and where the position is sent) and the mail account with its recipients
 * and its test task.
 */

/* Also used as bits (dwPosTypeSupport). */
typedef enum ENetGeoPosType {
    GEOPOS_GPS_AND_BEIDOU = 1,
    GEOPOS_GPS = 2,
    GEOPOS_BEIDOU = 4,
    GEOPOS_GLONASS = 8,
    GEOPOS_GLONASS_AND_GPS = 16,
    GEOPOS_GLONASS_AND_BEIDOU = 32,
    GEOPOS_GAODE = 64,
    GEOPOS_BAIDU = 128
} ENetGeoPosType;

/* Also used as bits (dwSpeedUnitSupport). */
typedef enum ENetSpeedUnit {
    SPEEDUNIT_KM = 1,
    SPEEDUNIT_MILE = 2
} ENetSpeedUnit;

typedef enum ENetGeoPlatType {
    GEOPLAT_SIP1 = 1,
    GEOPLAT_SIP2 = 2,
    GEOPLAT_PUB1 = 4,
    GEOPLAT_PUB2 = 8,
    GEOPLAT_POS_SERVER = 16,
    GEOPLAT_CAMERA = 32
} ENetGeoPlatType;

/* Also used as bits (dwSendTypeSupport). */
typedef enum ENetGeoSendType {
    GEOSEND_PROTOCOL = 1,
    GEOSEND_SMART = 2,
    GEOSEND_TIME = 4,
    GEOSEND_DIS = 8,
    GEOSEND_TIME_AND_DIS = 16,
    GEOSEND_NONE = 32
} ENetGeoSendType;

typedef enum ENetSmtpTestStatus {
    SMTPTEST_RUNNING = 1,
    SMTPTEST_DONE = 2
} ENetSmtpTestStatus;

#define NET_MAX_GEO_INFOSEND_NUM 6
#define NET_MAX_SMTP_RECVER_NUM 8

#pragma pack(push, 1)
/* One destination of the position. */
typedef struct TNetGeoInfoSend {
    uint32_t ePlatType;         /* ENetGeoPlatType; another value is not sent */
    uint32_t dwSendTypeSupport; /* ENetGeoSendType bits offered */
    uint32_t eSendType;         /* ENetGeoSendType; another value is not sent */
    int32_t nIntervalTimeMin, nIntervalTimeMax;
    int32_t nIntervalTime;
    int32_t nIntervalDistanceMin, nIntervalDistanceMax;
    int32_t nIntervalDistance;
} TNetGeoInfoSend;

typedef struct TNetGeoCfg {
    uint32_t bPosSupport;
    uint32_t bPosEnable;
    uint32_t dwPosTypeSupport;   /* ENetGeoPosType bits offered */
    uint32_t ePosType;           /* ENetGeoPosType; another value is not sent */
    uint32_t dwSpeedUnitSupport; /* ENetSpeedUnit bits offered */
    uint32_t eSpeedUnit;         /* ENetSpeedUnit; another value is not sent */
    uint32_t bAgpsSupport;
    uint32_t bAgpsEnable;
    uint32_t bInfoSendSupport;
    int32_t nInfoSendNum; /* at most NET_MAX_GEO_INFOSEND_NUM, never more than the answer held */
    TNetGeoInfoSend atInfoSend[NET_MAX_GEO_INFOSEND_NUM];
} TNetGeoCfg;

/* One recipient of the alarm mails. */
typedef struct TNetSmtpRecver {
    char szName[97];
    char szEmail[65];
} TNetSmtpRecver;

/*
 * The mail account. szPassword goes out Base64 (none when empty) but is
 * stored as the recorder answers it, unchanged: a read-modify-write sends
 * back whatever form the recorder gave, so set the password afresh.
 */
typedef struct TNetSmtpCfg {
    char szServer[65];
    uint16_t wPort;
    char szUsername[65];
    char szPassword[64];
    char szSenderName[65];
    char szSenderEmail[65];
    uint32_t bSsl;
    uint32_t bAttachPic;
    int32_t nRecverNum; /* at most NET_MAX_SMTP_RECVER_NUM, never more than the answer held */
    TNetSmtpRecver atRecver[NET_MAX_SMTP_RECVER_NUM];
} TNetSmtpCfg;

/* The limits the recorder states for the mail settings (lengths, port range, recipients). */
typedef struct TNetSmtpCfgLimit {
    int32_t nServerMin, nServerMax;
    uint16_t wPortMin, wPortMax;
    int32_t nUsernameMin, nUsernameMax;
    int32_t nPasswordMin, nPasswordMax;
    int32_t nSenderNameMin, nSenderNameMax;
    int32_t nSenderEmailMin, nSenderEmailMax;
    int32_t nRecverNameMin, nRecverNameMax;
    int32_t nRecverEmailMin, nRecverEmailMax;
    int32_t nRecverMaxNum;
} TNetSmtpCfgLimit;

typedef struct TNetSmtpCfgInfo {
    TNetSmtpCfgLimit tLimit;
    TNetSmtpCfg tCfg;
} TNetSmtpCfgInfo;
#pragma pack(pop)

/* NET_GetGeoCfg does not clear the record: what the answer lacks stays as it was. */
NET_API int NET_GetGeoCfg(uint32_t dwHandle, TNetGeoCfg *ptCfg);
NET_API int NET_SetGeoCfg(uint32_t dwHandle, TNetGeoCfg tCfg);
/* Clears the record first. */
NET_API int NET_GetSmtpCfg(uint32_t dwHandle, TNetSmtpCfgInfo *ptInfo);
NET_API int NET_SetSmtpCfg(uint32_t dwHandle, TNetSmtpCfg tCfg);
/* Starts a test of tCfg on the recorder; *pnTaskId names it for the two calls below. Without a place for
 * the number nothing is started (ERR_NET_INVALID_PARAM). */
NET_API int NET_StartSmtpTest(uint32_t dwHandle, TNetSmtpCfg tCfg, int32_t *pnTaskId);
/* SMTPTEST_RUNNING with result -1 until the test is done; then the recorder's result. */
NET_API int NET_GetSmtpTestStatus(uint32_t dwHandle, int32_t nTaskId, ENetSmtpTestStatus *peStatus, int32_t *pnResult);
NET_API int NET_StopSmtpTest(uint32_t dwHandle, int32_t nTaskId);

#ifdef __cplusplus
}
#define NETSDK_NETAPP_SIZE_ASSERT static_assert
#else
#define NETSDK_NETAPP_SIZE_ASSERT _Static_assert
#endif
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetSnmpV3User) == 235, "TNetSnmpV3User is 235 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetGpsInfo) == 80, "TNetGpsInfo is 80 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetSnmpCfg) == 855, "TNetSnmpCfg is 855 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetGeoInfoSend) == 36, "TNetGeoInfoSend is 36 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetGeoCfg) == 256, "TNetGeoCfg is 256 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetSmtpRecver) == 162, "TNetSmtpRecver is 162 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetSmtpCfg) == 1634, "TNetSmtpCfg is 1634 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetSmtpCfgLimit) == 64, "TNetSmtpCfgLimit is 64 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetSmtpCfgInfo) == 1698, "TNetSmtpCfgInfo is 1698 bytes");
#undef NETSDK_NETAPP_SIZE_ASSERT

#endif
