/* The recorder's advanced system settings. */
#ifndef NETSDK_NETSDKADVCFG_H
#define NETSDK_NETSDKADVCFG_H

#include "ulx/ulxtypes.h"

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
    u32 bDiskPreRec;
    u32 bThirdEncSup;
    u32 bDoubleAudioSup;
    u32 bDoubleAudio;
    u32 dwAudType;
    u32 dwAudTypeCap;
    u32 bBlkSizeSup;
    u32 dwBlkSizeCap;
    u32 dwBlkSize;
    u32 bPtzCtrlTimeSup;
    s32 nPtzCtrlTimeMax;
    s32 nPtzCtrlTimeMin;
    s32 nPtzCtrlTime;
    u32 bAlarmDelayTimeSup;
    s32 nAlarmDelayTimeMax;
    s32 nAlarmDelayTimeMin;
    s32 nAlarmDelayTime;
    u32 bStreamExternHeadSup;
    u32 bStreamExternHeadEnable;
} TNetSysAdvancedCfg;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetSysAdvancedCfg) == 76, "TNetSysAdvancedCfg is a 76-byte record");
#endif

#endif
