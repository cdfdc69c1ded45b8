/* The recorder's advanced system settings. */
#ifndef NETSDK_NETSDKADVCFG_H
#define NETSDK_NETSDKADVCFG_H

#include <stdint.h>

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

#pragma pack(push, 1)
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
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetSysAdvancedCfg) == 76, "TNetSysAdvancedCfg is a 76-byte record");
#endif

#endif
