/*
 * The recorder's advanced configuration in its two halves (network: UDP
 * retransmission, the Zelq and MRTC transports, ping and MTU; system:
 * pre-recording, encoder and audio options, block size, PTZ and alarm delay
 * times, the extended stream header), the notification event types it
 * offers, and its geographic-position settings. A field whose name ends in
 * Sup says whether the recorder offers that setting. Records are packed to 1
 * byte.
 */
#ifndef NETSDK_NETSDKADVCFG_H
#define NETSDK_NETSDKADVCFG_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Audio type bits (dwAudType holds one, dwAudTypeCap any); one table for recorders and cameras. */
#define NET_AUDTYPE_G711 0x1
#define NET_AUDTYPE_PCMA 0x2
#define NET_AUDTYPE_PCMU 0x4
#define NET_AUDTYPE_G7221C 0x8
#define NET_AUDTYPE_ADPCM 0x10
#define NET_AUDTYPE_G722 0x20
#define NET_AUDTYPE_AACLC 0x40
#define NET_AUDTYPE_G726 0x80
#define NET_AUDTYPE_OPUS 0x100
#define NET_AUDTYPE_G728 0x200

/* Block size bits. */
#define NET_BLKSIZE_128M 0x1
#define NET_BLKSIZE_256M 0x2
#define NET_BLKSIZE_512M 0x4
#define NET_BLKSIZE_1024M 0x8

/* Congestion control (dwZelqCongeType, dwMrtcCongeType and their Cap masks). */
#define NET_CONGETYPE_BAND 0x1
#define NET_CONGETYPE_RLOSS 0x2

/* Positioning modes (TNetGeographyPosCfg.dwLocMode holds one, dwLocModeCap any). */
#define NET_LOCMODE_GPS 0x1
#define NET_LOCMODE_BD 0x2
#define NET_LOCMODE_GPS_BD 0x4
#define NET_LOCMODE_GLONASS 0x8
#define NET_LOCMODE_GPS_GLONASS 0x10

#define NET_MAX_NTY_EVENT_NUM 50
#define NET_NTY_EVENT_TYPE_LEN 96
#define NET_MAX_PUBSEC_UPLOAD_NUM 4

#pragma pack(push, 1)
typedef struct TNetNetAdvancedCfg {
    uint32_t bUdpReTranEnable;
    int32_t nCheckPoint1;
    int32_t nCheckPoint2;
    int32_t nCheckPoint3;
    int32_t nOverdueDiscard;
    uint32_t bZelqSup;
    uint32_t bZelqEnable;
    int32_t nZelqStartPort;
    int32_t nZelqEndPort;
    int32_t nZelqBandwidthMin;
    int32_t nZelqBandwidthMax;
    uint32_t dwZelqCongeTypeCap;
    uint32_t dwZelqCongeType;
    uint32_t bPingSup;
    uint32_t bPingDisable;
    uint32_t bMtuSup;
    int32_t nMtu;
    int32_t nMtuMin;
    int32_t nMtuMax;
    uint32_t bMrtcSup;
    uint32_t bMrtcEnable;
    uint32_t dwMrtcCongeTypeCap;
    uint32_t dwMrtcCongeType;
} TNetNetAdvancedCfg;

typedef struct TNetSysAdvancedCfg {
    uint32_t bDiskPreRec;
    uint32_t bThirdEncSup;
    uint32_t bDoubleAudioSup;
    uint32_t bDoubleAudio;
    uint32_t dwAudType;
    uint32_t dwAudTypeCap;
    uint32_t bBlkSizeSup;
    uint32_t dwBlkSizeCap;
    uint32_t dwBlkSize;
    uint32_t bPtzCtrlTimeSup;
    int32_t nPtzCtrlTimeMax;
    int32_t nPtzCtrlTimeMin;
    int32_t nPtzCtrlTime;
    uint32_t bAlarmDelayTimeSup;
    int32_t nAlarmDelayTimeMax;
    int32_t nAlarmDelayTimeMin;
    int32_t nAlarmDelayTime;
    uint32_t bStreamExternHeadSup;
    uint32_t bStreamExternHeadEnable;
} TNetSysAdvancedCfg;

typedef struct TNetNvrNtyEventList {
    int32_t nEventNum; /* at most NET_MAX_NTY_EVENT_NUM */
    char aachEventType[NET_MAX_NTY_EVENT_NUM][NET_NTY_EVENT_TYPE_LEN];
} TNetNvrNtyEventList;

typedef struct TNetPubSecUpload {
    int32_t nId;
    uint32_t bEnable;
} TNetPubSecUpload;

typedef struct TNetGeographyPosCfg {
    uint32_t bEnable;
    uint32_t dwLocModeCap;
    uint32_t dwLocMode;
    uint32_t bEnhanceAgpsSup;
    uint32_t bEnhanceAgps;
    uint32_t bGeneralSup;
    uint32_t bNtyIpcSup;
    uint32_t bNtyIpc;
    int32_t nPubSecUploadNum; /* 0 to NET_MAX_PUBSEC_UPLOAD_NUM for a setter */
    TNetPubSecUpload atPubSecUpload[NET_MAX_PUBSEC_UPLOAD_NUM];
} TNetGeographyPosCfg;
#pragma pack(pop)

#ifdef __cplusplus
#define NETSDK_ADVCFG_SIZE(T, N) static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#else
#define NETSDK_ADVCFG_SIZE(T, N) _Static_assert(sizeof(T) == N, #T " is a " #N "-byte record")
#endif
NETSDK_ADVCFG_SIZE(TNetNetAdvancedCfg, 92);
NETSDK_ADVCFG_SIZE(TNetSysAdvancedCfg, 76);
NETSDK_ADVCFG_SIZE(TNetNvrNtyEventList, 4804);
NETSDK_ADVCFG_SIZE(TNetPubSecUpload, 8);
NETSDK_ADVCFG_SIZE(TNetGeographyPosCfg, 68);
#undef NETSDK_ADVCFG_SIZE

/* The two halves share one request; each reads only its own. Offers and limits are not sent back. */
NET_API int NET_GetNetAdvancedCfg(uint32_t dwHandle, TNetNetAdvancedCfg *ptCfg);
NET_API int NET_SetNetAdvancedCfg(uint32_t dwHandle, TNetNetAdvancedCfg tCfg);
/* On a camera session only dwAudType and dwAudTypeCap change (from the camera's audio encoder). */
NET_API int NET_GetSysAdvancedCfg(uint32_t dwHandle, TNetSysAdvancedCfg *ptCfg);
NET_API int NET_SetSysAdvancedCfg(uint32_t dwHandle, TNetSysAdvancedCfg tCfg);
NET_API int NET_GetNvrNtyEvent(uint32_t dwHandle, TNetNvrNtyEventList *ptList);
NET_API int NET_GetGeographyPosCfg(uint32_t dwHandle, TNetGeographyPosCfg *ptCfg);
/* nPubSecUploadNum above NET_MAX_PUBSEC_UPLOAD_NUM: ERR_NET_INVALID_PARAM, nothing sent. */
NET_API int NET_SetGeographyPosCfg(uint32_t dwHandle, TNetGeographyPosCfg tCfg);

#ifdef __cplusplus
}
#endif

#endif
