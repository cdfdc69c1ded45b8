/* Motion and shield (cover) detection of a camera: one rule document each, up to four areas, and their link settings. */
#ifndef NETSDK_CAMERA_IPCDETECT_H
#define NETSDK_CAMERA_IPCDETECT_H

#include "camera/ipcrule.h"
#include "core/session/netsdkdata.h"
#include "netsdkdetect.h"
#include "ulx/ulxtypes.h"

#define IPC_DETECT_AREA_NUM 4

/* The camera's record of both rules. */
typedef struct TIpcDetectInfo {
    u32 dwEnabled;
    u32 dwVgaWidth;
    u32 dwVgaHeight;
    u32 dwAllLevel;
    u32 dwLevelMin;
    u32 dwLevelMax;
    u32 dwAreaNum;
    u32 dwAreaMax;
    TIpcLinkMode tLinkMode;
} TIpcDetectInfo;

s32 IPC_GetChnAlarmCfg(const TNetHandleInfo &tHandle, TNetChnDetectCfgList *ptList);
/* An nRegNum outside 0 to 8 is refused with ERR_NET_INVALID_PARAM; nothing is sent. */
s32 IPC_SetChnAlarmCfg(const TNetHandleInfo &tHandle, const TNetChnDetectCfg &tCfg);
s32 IPC_GetChnShiledDetectCfg(const TNetHandleInfo &tHandle, TNetChnDetectCfg *ptCfg);
s32 IPC_SetChnShiledDetectCfg(const TNetHandleInfo &tHandle, const TNetChnDetectCfg &tCfg);

/*
 * The rule documents for the alarm linkage: a read into a cleared camera
 * record and corner buffer (also remembering the camera's alarm-output
 * count), and a write of the whole rule, with its link settings when
 * bLinkMode is 1 (their "a1" count is the record's dwA1Num). dwBufSize 0
 * reads with the rule's own buffer class.
 */
s32 IpcReadDetectRule(const TNetHandleInfo &tHandle, bool bShield, TIpcDetectInfo *ptInfo,
                      TIpcAreaCorners (&atCorners)[IPC_RULE_AREA_NUM], u32 dwBufSize = 0);
s32 IpcWriteDetectRule(const TNetHandleInfo &tHandle, bool bShield, const TIpcDetectInfo &tInfo,
                       const TIpcAreaCorners *ptCorners, int nAreaNum, BOOL bLinkMode);

BOOL Analvze_Detect(const char *pszAnswer, TIpcDetectInfo *ptInfo, TIpcAreaCorners (&atCorners)[IPC_RULE_AREA_NUM]);
BOOL Analvze_ShieldAlarm(const char *pszAnswer, TIpcDetectInfo *ptInfo,
                         TIpcAreaCorners (&atCorners)[IPC_RULE_AREA_NUM]);

#endif
