/*
 * The recorder's live connection state (GPS, Wi-Fi probe, SIM cards and the
 * registration of its GB28181 and public-security platforms), its toll
 * setting, a channel's mobile illegal-parking setting and the choice of an
 * illegal-parking upload file. Enumerations are 32 bits; records are packed
 * without gaps.
 */
#ifndef NETSDK_NETSDKTOLL_H
#define NETSDK_NETSDKTOLL_H

#include <stdint.h>

#include "netsdkanalysis.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_RT_SIMCARD_NUM 4  /* SIM cards in the real-time status */
#define NET_MAX_RT_PLATREG_NUM 4  /* platforms of each kind in the real-time status */

/* A platform's registration; 0 is the cleared value and any text but the two words. */
typedef enum ENetRegStatus {
    REGSTATUS_UNKNOWN = 0,
    REGSTATUS_SUCCESS = 1,
    REGSTATUS_FAILED = 2
} ENetRegStatus;

typedef enum ENetTollDirect {
    TOLLDIRECT_CW = 1,
    TOLLDIRECT_ACW = 2
} ENetTollDirect;

#pragma pack(push, 1)
typedef struct TNetSimCardStatus {
    int32_t nId;
    ENetSimStatus eSimStatus;
    ENetMobileNetType eNetModeType;
    int32_t nSignal;
} TNetSimCardStatus;

typedef struct TNetPlatRegStatus {
    int32_t nId;
    ENetRegStatus eRegStatus;
} TNetPlatRegStatus;

/* The counts are what the answer announced, at most 4, never more than the entries it held. */
typedef struct TNetNetRealTimeStatus {
    uint32_t bGps;
    uint32_t bWifiProbe;
    int32_t nSimCardNum;
    TNetSimCardStatus atSimCard[NET_MAX_RT_SIMCARD_NUM];
    int32_t nGb28181Num;
    TNetPlatRegStatus atGb28181[NET_MAX_RT_PLATREG_NUM];
    int32_t nPubSecNum;
    TNetPlatRegStatus atPubSec[NET_MAX_RT_PLATREG_NUM];
} TNetNetRealTimeStatus;

typedef struct TNetTollCfg {
    uint32_t bEnable;
    char szTollNum[33];          /* sent as it is; read back at most 31 characters */
    ENetTollDirect eTollDirect;  /* another value is not sent */
} TNetTollCfg;

typedef struct TNetMobIllegalParkCfg {
    int32_t nNvrChnId;          /* the channel; the get keeps it */
    uint32_t bEnable;
    char szParkingPlace[385];   /* caller's encoding; never cut inside a character */
} TNetMobIllegalParkCfg;

typedef struct TNetIllegalParkUpdFile {
    char szFileUrl[257];        /* sent as it is */
    uint32_t bModify;
    char szParkingPlace[385];   /* caller's encoding */
    char szCarNumber[48];       /* plate number, caller's encoding */
    uint32_t bUpdEnable;
    ENetIllegalParkEvent eEventType;  /* a value without a word is not sent */
    ENetPlateColor ePlateColor;       /* a value without a word is not sent */
} TNetIllegalParkUpdFile;
#pragma pack(pop)

/* Clears the record first; an answer whose lists end before their counts fails. A null record:
 * ERR_NET_INVALID_PARAM. */
NET_API int NET_GetNetRealTimeStatus(uint32_t dwHandle, TNetNetRealTimeStatus *ptStatus);
/* Clears the record first. */
NET_API int NET_GetTollCfg(uint32_t dwHandle, TNetTollCfg *ptCfg);
NET_API int NET_SetTollCfg(uint32_t dwHandle, TNetTollCfg tCfg);
/* Asks for ptCfg->nNvrChnId; fills bEnable and szParkingPlace (empty when the answer has none). */
NET_API int NET_GetMobIllegalParkCfg(uint32_t dwHandle, TNetMobIllegalParkCfg *ptCfg);
NET_API int NET_SetMobIllegalParkCfg(uint32_t dwHandle, TNetMobIllegalParkCfg tCfg);
NET_API int NET_SetMobIllegalParkUploadFile(uint32_t dwHandle, TNetIllegalParkUpdFile tFile);

#ifdef __cplusplus
}
#define NETSDK_TOLL_SIZE_ASSERT static_assert
#else
#define NETSDK_TOLL_SIZE_ASSERT _Static_assert
#endif
NETSDK_TOLL_SIZE_ASSERT(sizeof(TNetTollCfg) == 41, "TNetTollCfg is 41 bytes");
NETSDK_TOLL_SIZE_ASSERT(sizeof(TNetMobIllegalParkCfg) == 393, "TNetMobIllegalParkCfg is 393 bytes");
NETSDK_TOLL_SIZE_ASSERT(sizeof(TNetIllegalParkUpdFile) == 706, "TNetIllegalParkUpdFile is 706 bytes");
NETSDK_TOLL_SIZE_ASSERT(sizeof(TNetNetRealTimeStatus) == 148, "TNetNetRealTimeStatus is 148 bytes");
#undef NETSDK_TOLL_SIZE_ASSERT

#endif
