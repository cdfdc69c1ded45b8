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

#ifdef __cplusplus
}
#define NETSDK_NETAPP_SIZE_ASSERT static_assert
#else
#define NETSDK_NETAPP_SIZE_ASSERT _Static_assert
#endif
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetSnmpV3User) == 235, "TNetSnmpV3User is 235 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetGpsInfo) == 80, "TNetGpsInfo is 80 bytes");
NETSDK_NETAPP_SIZE_ASSERT(sizeof(TNetSnmpCfg) == 855, "TNetSnmpCfg is 855 bytes");
#undef NETSDK_NETAPP_SIZE_ASSERT

#endif
