/*
 * People gathering (up to 32 areas, one per document), virtual focus, sight
 * (scene) change and audio exception rules of a camera, and its audio meter.
 * A camera has one channel: channel numbers are not sent.
 */
#ifndef NETSDK_CAMERA_IPCSMART_H
#define NETSDK_CAMERA_IPCSMART_H

#include "camera/ipcrule.h"
#include "core/session/netsdkdata.h"
#include "netsdkdetect.h"
#include "ulx/ulxtypes.h"

typedef struct TIpcPersonArea {
    u16 wIndex;
    u32 dwRatio; /* people that make a gathering */
    u32 dwPointNum;
    TIpcPoint atPoint[IPC_RULE_POINT_NUM];
    TIpcLinkMode tLinkMode;
} TIpcPersonArea;

/* The head holds the ratio range, the selected area and how many the camera keeps. */
typedef struct TIpcPersonEvtInfo {
    TIpcRuleHead tHead;
    TIpcPersonArea atArea[IPC_RULE_ENTRY_NUM];
} TIpcPersonEvtInfo;

typedef struct TIpcVirtualFocusInfo {
    u32 dwEnabled;
    u32 dwLevelMax;
    u32 dwLevelMin;
    u32 dwLevel;
    TIpcLinkMode tLinkMode;
} TIpcVirtualFocusInfo;

typedef struct TIpcSightChangeInfo {
    u32 dwEnabled;
    u32 dwLevelMax;
    u32 dwLevelMin;
    u32 dwAllLevel;
    char achChkMode[16]; /* "software" or "hardware" */
    TIpcLinkMode tLinkMode;
} TIpcSightChangeInfo;

typedef struct TIpcAudioExceptInfo {
    u32 dwEnabled;
    u32 dwThresholdMax;
    u32 dwThresholdMin;
    u32 dwThreshold;
    u32 dwSensitivityMax;
    u32 dwSensitivityMin;
    u32 dwSensitivity;
    TIpcLinkMode tLinkMode;
} TIpcAudioExceptInfo;

/* nSchemeId 0 reads the area the camera selects; nPointMax is always 6. */
s32 IPC_GetPeopleGatherCfg(const TNetHandleInfo &tHandle, s32 nSchemeId, TNetPeopleGatherCfg *ptCfg);
/* Refused (ERR_NET_INVALID_PARAM, nothing sent): an nSchemeId outside 1 to 32, nPointNum outside 0 to 8. */
s32 IPC_SetPeopleGatherCfg(const TNetHandleInfo &tHandle, const TNetPeopleGatherCfg &tCfg);
s32 IPC_GetVirFocusDetectCfg(const TNetHandleInfo &tHandle, TNetVirFocusDetectCfg *ptCfg);
s32 IPC_SetVirFocusDetectCfg(const TNetHandleInfo &tHandle, const TNetVirFocusDetectCfg &tCfg);
s32 IPC_GetSceneChangeCfg(const TNetHandleInfo &tHandle, TNetSceneChangeCfg *ptCfg);
s32 IPC_SetSceneChangeCfg(const TNetHandleInfo &tHandle, const TNetSceneChangeCfg &tCfg);
s32 IPC_GetAudioAbnormalCfg(const TNetHandleInfo &tHandle, TNetAudioAbnormalCfg *ptCfg);
s32 IPC_SetAudioAbnormalCfg(const TNetHandleInfo &tHandle, const TNetAudioAbnormalCfg &tCfg);
s32 IPC_GetAudioMeter(const TNetHandleInfo &tHandle, TNetAudioMeter *ptMeter);

/*
 * The whole documents, for the alarm linkage: a read into a cleared record
 * (remembering the camera's alarm-output count) and a write with the link
 * settings when bLinkMode is 1. dwBufSize 0 takes the rule's own buffer class.
 */
s32 IpcReadPersonRule(const TNetHandleInfo &tHandle, s32 nNumber, TIpcPersonEvtInfo *ptInfo, u32 dwBufSize = 0);
s32 IpcWritePersonRule(const TNetHandleInfo &tHandle, const TIpcPersonEvtInfo &tInfo, BOOL bLinkMode,
                       u32 dwBufSize = 0);
s32 IpcReadVirtualFocus(const TNetHandleInfo &tHandle, TIpcVirtualFocusInfo *ptInfo, u32 dwBufSize = 0);
s32 IpcWriteVirtualFocus(const TNetHandleInfo &tHandle, const TIpcVirtualFocusInfo &tInfo, BOOL bLinkMode,
                         u32 dwBufSize = 0);
s32 IpcReadSightChange(const TNetHandleInfo &tHandle, TIpcSightChangeInfo *ptInfo, u32 dwBufSize = 0);
s32 IpcWriteSightChange(const TNetHandleInfo &tHandle, const TIpcSightChangeInfo &tInfo, BOOL bLinkMode,
                        u32 dwBufSize = 0);
s32 IpcReadAudioExcept(const TNetHandleInfo &tHandle, TIpcAudioExceptInfo *ptInfo, u32 dwBufSize = 0);
s32 IpcWriteAudioExcept(const TNetHandleInfo &tHandle, const TIpcAudioExceptInfo &tInfo, BOOL bLinkMode,
                        u32 dwBufSize = 0);

BOOL Analvze_PersonDetect(const char *pszAnswer, TIpcPersonEvtInfo *ptInfo);
BOOL Analvze_VirtualFocus(const char *pszAnswer, TIpcVirtualFocusInfo *ptInfo);
BOOL Analvze_SightChange(const char *pszAnswer, TIpcSightChangeInfo *ptInfo);
BOOL Analvze_AudioExcept(const char *pszAnswer, TIpcAudioExceptInfo *ptInfo);
BOOL Analvze_AudioMeter(const char *pszAnswer, u32 *pdwLevel);

#endif
