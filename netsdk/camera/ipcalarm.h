/* Alarm inputs (name, contact kind, link settings) and the alarm output's hold time of a camera. */
#ifndef NETSDK_CAMERA_IPCALARM_H
#define NETSDK_CAMERA_IPCALARM_H

#include "camera/ipcrule.h"
#include "core/session/netsdkdata.h"
#include "netsdkalarm.h"
#include "netsdkdetect.h"
#include "ulx/ulxtypes.h"

typedef struct TIpcAlarmInInfo {
    u32 dwEnabled;
    u32 dwAlarmNum;
    s32 nAlarmNumAttr; /* read only */
    char achAlarmName[33];
    char achAlarmType[17]; /* "open" or "close" */
    char achCopyTo[4];     /* written only, when not empty */
    TIpcLinkMode tLinkMode;
} TIpcAlarmInInfo;

typedef struct TIpcAlarmOutInfo {
    char achType[4];
    char achDelay[17];
} TIpcAlarmOutInfo;

/*
 * The camera's alarm input that pszAlarmIn names, into entry 0; nNum is the
 * camera's count of inputs, at most 20.
 */
s32 IPC_GetChnAlarmInCfg(const TNetHandleInfo &tHandle, const char *pszAlarmIn, TNetAlarmInList *ptCfg);
s32 IPC_SetChnAlarmInCfg(const TNetHandleInfo &tHandle, const TNetAlarmInList &tCfg);
/* The hold time as seconds; the range is always 0 to 600. */
s32 IPC_GetAlarmOutCfg(const TNetHandleInfo &tHandle, TNetAlarmOutCfg *ptCfg);
/* The seconds are raised to the next hold time the camera knows. */
s32 IPC_SetAlarmOutCfg(const TNetHandleInfo &tHandle, const TNetAlarmOutCfg &tCfg);

/*
 * For the alarm linkage: the input's whole document, read and written back
 * (link settings with bLinkMode 1). dwBufSize 0 reads with the input's own buffer class.
 */
s32 IpcReadAlarmIn(const TNetHandleInfo &tHandle, const char *pszAlarmIn, TIpcAlarmInInfo *ptInfo,
                   u32 dwBufSize = 0);
s32 IpcWriteAlarmIn(const TNetHandleInfo &tHandle, const TIpcAlarmInInfo &tInfo, BOOL bLinkMode);

BOOL Analvze_AlarmIn(const char *pszAnswer, TIpcAlarmInInfo *ptInfo);
BOOL Analvze_AlarmOut(const char *pszAnswer, TIpcAlarmOutInfo *ptInfo);
/* The hold-time keyword for the seconds ("none", "5s" .. "10m"; a negative value as "%ds"). */
void IpcAlarmOutDelayWord(s32 nSeconds, char *pszOut, int nSize);

#endif
