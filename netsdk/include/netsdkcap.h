/* The device capability record that the pre-login capability query fills. */
#ifndef NETSDK_NETSDKCAP_H
#define NETSDK_NETSDKCAP_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* eDevClass */
#define NET_DEVCLASS_NVR 1
#define NET_DEVCLASS_MULTISRC 2
#define NET_DEVCLASS_IPC 3
#define NET_DEVCLASS_PTZ 4
#define NET_DEVCLASS_DECODER 5

#pragma pack(push, 1)
/* Flags are 1 or 0; numbers are the device's counts; a capability the device does not name stays 0. */
typedef struct TNetNvrCap {
    char szDevModel[64];
    u32 bActive;
    s32 nChnNum;
    s32 nGroupNum;
    s32 nNetIfNum;
    s32 nSerialNum;
    s32 nAlmInNum;
    s32 nGB28181;
    s32 nPubSecMax;
    u32 bTrel;
    u32 bGB28181Clt;
    u32 bPubSec;
    u32 bPubSecClt;
    u32 bOnvif;
    u32 bCloudSrv;
    u32 bZeroChnEnc;
    u32 bAisAnalysis;
    u32 bSnmp;
    u32 bPcap;
    u32 bBroadcast;
    u32 bIpFilter;
    u32 bSXTServer;
    u32 bAudDecVol;
    u32 bWirelessVeh;
    u32 bAisCtrlLib;
    u32 bSnapSup;
    u32 bAisSearch;
    u32 bWebsocket;
    u32 bDdns;
    u32 bDragCusCanvas;
    u32 bSysHealth;
    u32 bIsp;
    u32 bMulticast;
    u32 bGpSecurity;
    u32 bHttps;
    u32 bCOIAPP;
    u32 bPigeonApp;
    u32 bPdnsApp;
    u32 bAlarmIn;
    u32 bAlarmOut;
    u32 bExtIp;
    u32 bEPTZPushFrame;
    u32 bAisDeal;
    u32 bAisEngine;
    u32 bAisLargeData;
    s32 nSimNum;
    u32 bWifi;
    u32 bBlueTooth;
    u32 eDevClass;
    u32 bJumpWebCfg;
    u32 bTollCfg;
    u32 bCarSnapIll;
    u32 bChnGroup;
    u32 bProfeIntel;
    u32 bProfeFaceDetect;
    u32 bCarSnap;
    u32 bFaceDeploy;
    u32 bCarDeploy;
    u32 bIllegalPark;
    u32 bLaneChange;
    u32 bEmergeLineSnap;
    u32 bScenaraProShow;
    u32 bManualRec;
    u32 bManualUpload;
    u32 bDiyUpdInfo;
    u32 eConnDevType; /* 2 the recorder form answered, 1 the camera form */
    u32 bMp4Replay;
    u32 bRec;
    u32 bSmallVideoUrlReport;
    u32 bRemoteControl;
    u32 bIllegalActivitySnap;
} TNetNvrCap;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(TNetNvrCap) == 344, "TNetNvrCap holds 64 text bytes and 70 32-bit fields");
#endif

#endif
