/* The device capability record that the pre-login capability query fills. */
#ifndef NETSDK_NETSDKCAP_H
#define NETSDK_NETSDKCAP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* eDevClass */
#define NET_DEVCLASS_NVR 1
/* The class codes are consecutive numbers, not bits: 3 has the bits of both 1 and 2, so compare
   eDevClass with ==, never with &. */
#define NET_DEVCLASS_MULTISRC 2
#define NET_DEVCLASS_IPC 3
#define NET_DEVCLASS_PTZ 4
#define NET_DEVCLASS_DECODER 5

#pragma pack(push, 1)
/* Flags are 1 or 0; numbers are the device's counts; a capability the device does not name stays 0. */
typedef struct TNetNvrCap {
    /* The only text in the record; its 64 bytes put the first 32-bit field at offset 64, and field
       k, counted from 0, at 64 + 4 * k. */
    char szDevModel[64];
    uint32_t bActive;
    int32_t nChnNum;
    int32_t nGroupNum;
    int32_t nNetIfNum;
    int32_t nSerialNum;
    int32_t nAlmInNum;
    int32_t nGB28181;
    int32_t nPubSecMax;
    uint32_t bTrel;
    uint32_t bGB28181Clt;
    uint32_t bPubSec;
    uint32_t bPubSecClt;
    uint32_t bOnvif;
    uint32_t bCloudSrv;
    uint32_t bZeroChnEnc;
    uint32_t bAisAnalysis;
    uint32_t bSnmp;
    uint32_t bPcap;
    uint32_t bBroadcast;
    uint32_t bIpFilter;
    uint32_t bSXTServer;
    uint32_t bAudDecVol;
    uint32_t bWirelessVeh;
    uint32_t bAisCtrlLib;
    uint32_t bSnapSup;
    uint32_t bAisSearch;
    uint32_t bWebsocket;
    uint32_t bDdns;
    uint32_t bDragCusCanvas;
    uint32_t bSysHealth;
    uint32_t bIsp;
    uint32_t bMulticast;
    uint32_t bGpSecurity;
    uint32_t bHttps;
    uint32_t bCOIAPP;
    uint32_t bPigeonApp;
    uint32_t bPdnsApp;
    uint32_t bAlarmIn;
    uint32_t bAlarmOut;
    uint32_t bExtIp;
    uint32_t bEPTZPushFrame;
    uint32_t bAisDeal;
    uint32_t bAisEngine;
    uint32_t bAisLargeData;
    /* A count standing among flags, so a value above 1 is meaningful here. */
    int32_t nSimNum;
    uint32_t bWifi;
    uint32_t bBlueTooth;
    /* A NET_DEVCLASS_ code; 0 matches none of them and means no class was filled in. */
    uint32_t eDevClass;
    uint32_t bJumpWebCfg;
    uint32_t bTollCfg;
    uint32_t bCarSnapIll;
    uint32_t bChnGroup;
    uint32_t bProfeIntel;
    uint32_t bProfeFaceDetect;
    uint32_t bCarSnap;
    uint32_t bFaceDeploy;
    uint32_t bCarDeploy;
    uint32_t bIllegalPark;
    uint32_t bLaneChange;
    uint32_t bEmergeLineSnap;
    uint32_t bScenaraProShow;
    uint32_t bManualRec;
    uint32_t bManualUpload;
    uint32_t bDiyUpdInfo;
    /* Numbered apart from eDevClass: a camera is 1 here but NET_DEVCLASS_IPC is 3, and 2 there is
       NET_DEVCLASS_MULTISRC. */
    uint32_t eConnDevType; /* 2 the recorder form answered, 1 the camera form */
    uint32_t bMp4Replay;
    uint32_t bRec;
    uint32_t bSmallVideoUrlReport;
    uint32_t bRemoteControl;
    uint32_t bIllegalActivitySnap;
} TNetNvrCap;
#pragma pack(pop)

#ifdef __cplusplus
}
/* 64 + 70 * 4 = 344. Adding or resizing a field breaks the build here, but swapping two 32-bit
   fields passes unnoticed, and a C compilation skips the check. */
static_assert(sizeof(TNetNvrCap) == 344, "TNetNvrCap holds 64 text bytes and 70 32-bit fields");
#endif

#endif
