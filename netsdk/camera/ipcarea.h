/*
 * Warning lines, area rules (invasion, enter, leave) and object rules (taken,
 * left behind) of a camera: up to 32 lines or areas per kind, each a whole
 * rule with its geometry and link settings; a document holds the one its list
 * element selects. A camera has one channel: the paths name channel 1.
 */
#ifndef NETSDK_CAMERA_IPCAREA_H
#define NETSDK_CAMERA_IPCAREA_H

#include "camera/ipcrule.h"
#include "core/session/netsdkdata.h"
#include "netsdkdetect.h"
#include "ulx/ulxtypes.h"

typedef struct TIpcWarnLine {
    u16 wIndex;
    u32 dwLevel; /* sensitivity */
    u32 dwRatio; /* object size filter scale */
    TIpcPoint tRatioPoint1;
    TIpcPoint tRatioPoint2;
    char achDirection[5]; /* "ab", "ba" or "abba" */
    u32 bMediaMode;
    char achMediaMode[5];
    TIpcPoint tPt1; /* the line's ends */
    TIpcPoint tPt2;
    TIpcPoint tPta; /* reference points of sides A and B */
    TIpcPoint tPtb;
    TIpcLinkMode tLinkMode;
} TIpcWarnLine;

typedef struct TIpcWarnLineInfo {
    TIpcRuleHead tHead; /* no time threshold */
    TIpcWarnLine atLine[IPC_RULE_ENTRY_NUM];
} TIpcWarnLineInfo;

/* An area of the area and object rules; the object rules keep no media mode. */
typedef struct TIpcAreaDetect {
    u16 wIndex;
    u32 dwLevel;
    u32 dwRatio;
    u32 dwThreshold; /* time threshold */
    TIpcPoint tRatioPoint1;
    TIpcPoint tRatioPoint2;
    u32 bMediaMode;
    char achMediaMode[5];
    u32 dwPointNum;
    TIpcPoint atPoint[IPC_RULE_POINT_NUM];
    TIpcLinkMode tLinkMode;
} TIpcAreaDetect;

typedef struct TIpcAreaDetectInfo {
    TIpcRuleHead tHead;
    TIpcAreaDetect atArea[IPC_RULE_ENTRY_NUM];
} TIpcAreaDetectInfo;

typedef TIpcAreaDetectInfo TIpcThingsEvtInfo;

/* nSchemeId 0 reads the line the camera selects. */
s32 IPC_GetCordonCfg(const TNetHandleInfo &tHandle, s32 nSchemeId, TNetCordonCfg *ptCfg);
/* An nSchemeId outside 1 to 32 is refused with ERR_NET_INVALID_PARAM; nothing is sent. */
s32 IPC_SetCordonCfg(const TNetHandleInfo &tHandle, const TNetCordonCfg &tCfg);
/* Kinds NET_SMART_AREA_INVASION, _ENTER, _LEAVE, _OBJECT_TAKEN and _OBJECT_LEFT; any
 * other is refused with ERR_NET_INVALID_PARAM, nothing sent. nPointMax is always 6. */
s32 IPC_GetAreaCfg(const TNetHandleInfo &tHandle, s32 nSchemeId, u32 eSmartAlarmType, TNetAreaCfg *ptCfg);
/* Refused (ERR_NET_INVALID_PARAM, nothing sent): another kind, an nSchemeId outside 1 to 32,
 * nPointNum outside 0 to 8. */
s32 IPC_SetAreaCfg(const TNetHandleInfo &tHandle, u32 eSmartAlarmType, const TNetAreaCfg &tCfg);

/*
 * The whole documents, for the alarm linkage: a read of line or area nNumber
 * (0: the selected one) into a cleared record, remembering the camera's
 * alarm-output count, and a write of the selected entry with its link
 * settings when bLinkMode is 1. dwBufSize 0 takes the kind's own buffer class.
 */
s32 IpcReadWarnLine(const TNetHandleInfo &tHandle, s32 nNumber, TIpcWarnLineInfo *ptInfo, u32 dwBufSize = 0);
s32 IpcWriteWarnLine(const TNetHandleInfo &tHandle, const TIpcWarnLineInfo &tInfo, BOOL bLinkMode,
                     u32 dwBufSize = 0);
s32 IpcReadAreaRule(const TNetHandleInfo &tHandle, u32 eSmartAlarmType, s32 nNumber, TIpcAreaDetectInfo *ptInfo,
                    u32 dwBufSize = 0);
s32 IpcWriteAreaRule(const TNetHandleInfo &tHandle, u32 eSmartAlarmType, const TIpcAreaDetectInfo &tInfo,
                     BOOL bLinkMode, u32 dwBufSize = 0);

/* Parsers of the answers into a cleared record; FALSE also when "select" names no entry. */
BOOL Analvze_WarningLine(const char *pszAnswer, TIpcWarnLineInfo *ptInfo);
BOOL Analvze_AreaDetect(const char *pszAnswer, TIpcAreaDetectInfo *ptInfo);
BOOL Analvze_ObjectDetect(const char *pszAnswer, TIpcThingsEvtInfo *ptInfo);

#endif
