/*
 * Face and plate detection of a camera. Face detection is a switch; a write
 * sends the whole picture as its region. Plate detection keeps up to 32
 * areas, each with one region of four points, and the plate snap settings.
 * Neither carries link settings.
 */
#ifndef NETSDK_CAMERA_IPCPLATE_H
#define NETSDK_CAMERA_IPCPLATE_H

#include "camera/ipcrule.h"
#include "core/session/netsdkdata.h"
#include "netsdkdetect.h"
#include "ulx/ulxtypes.h"

#define IPC_FACE_REGION_NUM 4
#define IPC_FACE_POINT_NUM 6
#define IPC_PLATE_POINT_NUM 4 /* points of a plate area's region and of its emergency lane */

typedef struct TIpcFaceRegion {
    u8 byPointNum;
    TIpcPoint atPoint[IPC_FACE_POINT_NUM];
} TIpcFaceRegion;

typedef struct TIpcFaceDetectInfo {
    u32 dwEnable;
    u32 dwVgaWidth;
    u32 dwVgaHeight;
    u8 byRegionNum;
    TIpcFaceRegion atRegion[IPC_FACE_REGION_NUM];
} TIpcFaceDetectInfo;

typedef struct TIpcPlateArea {
    u32 dwIndex;
    u32 dwRegionSize; /* regions the area holds; the camera keeps one */
    u32 dwRegionMax;
    TIpcPoint atRegionPoint[IPC_PLATE_POINT_NUM];
} TIpcPlateArea;

/* The head holds the switch, the picture size, the selected area and how many the camera keeps. */
typedef struct TIpcPlateDetectInfo {
    TIpcRuleHead tHead;
    u32 dwEmergencyLaneEnable;
    char achSpeed[8];         /* "common" or "fast" */
    char achPlateInCarPos[8]; /* "front" or "tail" */
    u32 dwPlatePix;
    u32 dwCameraAngle;
    char achProvince[64];
    char achCode[32];
    TIpcPlateArea atArea[IPC_RULE_ENTRY_NUM];
    TIpcPoint aatEmergencyLane[IPC_RULE_ENTRY_NUM][IPC_PLATE_POINT_NUM];
} TIpcPlateDetectInfo;

s32 IPC_GetFaceDetectCfg(const TNetHandleInfo &tHandle, TNetFaceDetectCfg *ptCfg);
s32 IPC_SetFaceDetectCfg(const TNetHandleInfo &tHandle, const TNetFaceDetectCfg &tCfg);
/* nSchemeId 0 reads the area the camera selects; every region read gets the area's four points. */
s32 IPC_GetPlateDetectCfg(const TNetHandleInfo &tHandle, s32 nSchemeId, TNetPlateDetectCfg *ptCfg);
/*
 * Always to area 1's path, with "select" = nSchemeId; the regions' points
 * are sent as the camera's one region. Refused (ERR_NET_INVALID_PARAM,
 * nothing sent): an nSchemeId outside 1 to 32, nRegionNum outside 0 to 4, a
 * used region's nPointNum outside 0 to 8.
 */
s32 IPC_SetPlateDetectCfg(const TNetHandleInfo &tHandle, const TNetPlateDetectCfg &tCfg);

BOOL Analvze_FaceDetect(const char *pszAnswer, TIpcFaceDetectInfo *ptInfo);
/* FALSE also when "areas" is missing or its "select" names no area. */
BOOL Analvze_PlatePic(const char *pszAnswer, TIpcPlateDetectInfo *ptInfo);

#endif
