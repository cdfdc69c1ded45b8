/*
 * The recorder's extension services: PTZ extension capabilities, wireless
 * drive, parking recording, violation snapshot and checkpoint on-screen texts,
 * the detect sensor, face and vehicle deployment; reports to an outside
 * platform, the platform's address, unit and user identity, the remote-control
 * server; and the traffic services (plate recognition of submitted pictures,
 * illegal-activity snapshots, the traffic platform, violation codes, places and
 * picture uploads). Records are packed to 1 byte; flags are 0 or 1. Getters do
 * not clear the caller's record: pass it zeroed (offer masks are added to it).
 */
#ifndef NETSDK_NETSDKEXTEND_H
#define NETSDK_NETSDKEXTEND_H

#include <stdint.h>

#include "netsdkexport.h"
#include "netsdkrecord.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Wireless drive modes. */
#define NET_WLANDRV_IN 1
#define NET_WLANDRV_OUT 2
/* Parking recording states. */
#define NET_PARKINGREC_IDLE 1
#define NET_PARKINGREC_REC 2
/* Parking recording types and counts. */
#define NET_PARKINGRECTYPE_ONCE 1
#define NET_PARKINGRECTYPE_TWICE 2
#define NET_PARKINGRECNUM_TWO 1
#define NET_PARKINGRECNUM_THREE 2
#define NET_PARKINGRECNUM_FOUR 4
/* Deployment library modes. */
#define NET_DEPLOYMODE_BLACK 1
#define NET_DEPLOYMODE_WHITE 2
/* Detect sensor directions (dwModeMask). */
#define NET_SENSOR_FORWARD 0x1
#define NET_SENSOR_FORWARDLEFT 0x2
#define NET_SENSOR_FORWARDRIGHT 0x4
#define NET_SENSOR_BACKWARD 0x8
#define NET_SENSOR_BACKWARDLEFT 0x10
#define NET_SENSOR_BACKWARDRIGHT 0x20
/* Reported event kinds (dwEventType). */
#define NET_REPORTEVT_ILLEGALHANDLE 0x1
#define NET_REPORTEVT_ACCIDENTHANDLE 0x2
#define NET_REPORTEVT_PUBLICSECURITY 0x4
#define NET_REPORTEVT_SERVINGMASSES 0x8
#define NET_REPORTEVT_CONTROLARREST 0x10
#define NET_REPORTEVT_TRAFFICDIVERSION 0x20
#define NET_REPORTEVT_DISASTEREVENT 0x40
#define NET_REPORTEVT_SECURITYGUARD 0x80
#define NET_REPORTEVT_PROTOCOLACTIVITIES 0x100
#define NET_REPORTEVT_OTHER 0x200
/* Upload states of a submitted picture on each upload channel. */
#define NET_UPLOAD_NONE 1
#define NET_UPLOAD_RUNNING 2
#define NET_UPLOAD_DONE 3
#define NET_UPLOAD_FAILED 4

/* Array capacities. */
#define NET_MAX_VIOLATION_OSD_NUM 8
#define NET_MAX_CHECKPOINT_NUM 8
#define NET_MAX_CHECKPOINT_USERDEF_NUM 8
#define NET_MAX_REPORT_EVENT_NUM 10
#define NET_MAX_REPORT_VIDEO_NUM 30
#define NET_MAX_CARPIC_NUM 64
#define NET_MAX_CARPIC_COMBINATION_NUM 16
#define NET_MAX_VIOLATION_CODE_NUM 8
#define NET_MAX_VIOLATION_PLACE_NUM 8
#define NET_MAX_VIOLATION_FILE_NUM 8
/* The largest picture part one submission carries. */
#define NET_MAX_SUBMIT_PIC_LEN 2097152

#pragma pack(push, 1)
typedef struct TNetPtzCapEx {
    uint32_t bSupWlanDrv;
    uint32_t bSupParkingRec;
    uint32_t bSupViolationSnap;
    uint32_t bSupCheckPointOsd;
    uint32_t bSupDetectSensor;
} TNetPtzCapEx;

typedef struct TNetPtzWlanDrvParam {
    uint32_t dwWlanDrvType; /* offered modes, bit per NET_WLANDRV_ (read only) */
    uint32_t eWlanDrvType;  /* NET_WLANDRV_ */
} TNetPtzWlanDrvParam;

typedef struct TNetPtzParkingRecParam {
    uint32_t dwParkingRecTypeMask; /* offered states (read only) */
    uint32_t eParkingRecType;      /* NET_PARKINGREC_ */
} TNetPtzParkingRecParam;

/* One on-screen line. */
typedef struct TNetPtzOsdItem {
    uint32_t bEnable;
    int32_t nMaxLen; /* read only */
    char achContent[256];
} TNetPtzOsdItem;

typedef struct TNetPtzParkingRecCfg {
    uint32_t bEnable;
    uint32_t dwParkingRecTypeMask; /* read only */
    uint32_t eParkingRecType;      /* NET_PARKINGRECTYPE_ */
    uint32_t dwParkingRecNumMask;  /* read only */
    uint32_t eParkingRecNum;       /* NET_PARKINGRECNUM_ */
    int32_t nIntervalTimeMin;      /* read only */
    int32_t nIntervalTimeMax;      /* read only */
    int32_t nIntervalTime;
    uint32_t bTimeOsd;
    uint32_t bCRC;
    uint32_t bPlateNum;
    TNetPtzOsdItem tLocation;
    TNetPtzOsdItem tAction;
    TNetPtzOsdItem tCode;
    TNetPtzOsdItem tDevId;
    TNetPtzOsdItem tUserInfo1;
    TNetPtzOsdItem tUserInfo2;
    TNetPtzOsdItem tUserInfo3;
} TNetPtzParkingRecCfg;

typedef struct TNetViolationSnapOsd {
    uint32_t bTimeOsd;
    uint32_t bCRC;
    uint32_t bPlateNum;
    uint32_t bPos;
    TNetPtzOsdItem tLocation;
    TNetPtzOsdItem tAction;
    TNetPtzOsdItem tCode;
    TNetPtzOsdItem tDevId;
    TNetPtzOsdItem tUserInfo1;
    TNetPtzOsdItem tUserInfo2;
    TNetPtzOsdItem tUserInfo3;
} TNetViolationSnapOsd;

typedef struct TNetPtzViolationSnapCfg {
    uint32_t bEnable;
    uint32_t bCompose;
    int32_t nOsdMax; /* read only, at most 8 */
    int32_t nOsdNum; /* a write sends it as given and at most 8 layouts */
    TNetViolationSnapOsd atOsd[NET_MAX_VIOLATION_OSD_NUM];
} TNetPtzViolationSnapCfg;

typedef struct TNetCheckPointUserDef {
    int32_t nTitleMax; /* read only */
    char achTitle[256];
    int32_t nContentMax; /* read only */
    char achContent[256];
} TNetCheckPointUserDef;

typedef struct TNetCheckPointOsd {
    int32_t nNameMax; /* read only */
    char achName[256];
    int32_t nDevNumMax; /* read only */
    char achDevNum[256];
    int32_t nUserDefMax; /* read only, at most 8 */
    int32_t nUserDefNum;
    TNetCheckPointUserDef atUserDef[NET_MAX_CHECKPOINT_USERDEF_NUM];
} TNetCheckPointOsd;

typedef struct TNetPtzCheckPointOsdCfg {
    int32_t nCurIndex;
    int32_t nCheckPointMax; /* read only, at most 8 */
    int32_t nCheckPointNum;
    TNetCheckPointOsd atCheckPoint[NET_MAX_CHECKPOINT_NUM];
    uint32_t bIsShowName;
    uint32_t bIsShowPlateNo;
    uint32_t bIsShowDevNum;
    uint32_t bIsShowTime;
    uint32_t bIsShowPos;
    uint32_t bIsShowUserDef;
} TNetPtzCheckPointOsdCfg;

typedef struct TNetExtDetectSensorCfg {
    uint32_t bEnable;
    uint32_t dwModeMask; /* NET_SENSOR_ */
} TNetExtDetectSensorCfg;

/* Face or vehicle deployment of one channel. */
typedef struct TNetExtProfeIntelCfg {
    uint32_t bEnable;
    uint32_t dwModeMask; /* offered modes (read only) */
    uint32_t eMode;      /* NET_DEPLOYMODE_ */
    char achLibName[97]; /* the caller's encoding */
    int32_t nSimilarity; /* sent for the face deployment only */
} TNetExtProfeIntelCfg;

typedef struct TNetReportEventCount {
    uint32_t dwEventType; /* NET_REPORTEVT_ */
    int32_t nDayNum;
    int32_t nWeekNum;
    int32_t nMonthNum;
} TNetReportEventCount;

typedef struct TNetExtReportStatistics {
    int32_t nDayTotalNum;
    int32_t nWeekTotalNum;
    int32_t nMonthTotalNum;
    int32_t nEventNum;
    TNetReportEventCount atEvent[NET_MAX_REPORT_EVENT_NUM];
} TNetExtReportStatistics;

typedef struct TNetReportVideoInfo {
    char achFileId[512];
    uint32_t dwEventType; /* one NET_REPORTEVT_ bit */
    char achEventDescription[769];
    char achEventPlace[769];
    uint32_t bSynPic;
    char achUserCode[193];
    char achUserName[193];
} TNetReportVideoInfo;

typedef struct TNetExtReportVideo {
    int32_t nNum; /* sent as given, with at most 30 entries */
    TNetReportVideoInfo atInfo[NET_MAX_REPORT_VIDEO_NUM];
} TNetExtReportVideo;

typedef struct TNetExtPlatConfig {
    char achPlatIP[64];
    uint16_t wPlatPort;
    uint16_t wPlatQueryPort;
} TNetExtPlatConfig;

typedef struct TNetExtUserInfo {
    char achUnitName[193];
    char achUnitNumber[193];
    char achUserName[193];
    char achUserNumber[193];
} TNetExtUserInfo;

typedef struct TNetRemoteCtrlServerCfg {
    char achServerIP[64];
    uint16_t wServerPort;
    char achStoragePath[512];
    char achUsername[193];
    char achPassword[65];
    char achSyncTime[8];
} TNetRemoteCtrlServerCfg;

/* One part of a picture submitted for plate recognition. */
typedef struct TNetSubmitCarPicInfo {
    char achSnapTime[32];
    int32_t nDataLen;      /* the whole picture's length */
    int32_t nDataStartPos; /* this part's offset in the picture */
    int32_t nPartLen;      /* this part's length, at most nDataLen */
    const uint8_t *pchPicData;
    char achLatitude[16];
    char achLongitude[32];
    char achLocation[64];
} TNetSubmitCarPicInfo;

typedef struct TNetCarPicInfo {
    uint64_t qwPicIndex;
    char achPlateNum[32];
    char achPlateColor[32];
    char achLocation[64];
} TNetCarPicInfo;

typedef struct TNetCarPicList {
    int32_t nNum; /* sent as given, with at most 64 entries */
    TNetCarPicInfo atCarPic[NET_MAX_CARPIC_NUM];
} TNetCarPicList;

typedef struct TNetCarPicCombination {
    char achPicPath[128];
    char achPlateNum[32];
    char achPlateColor[32];
    char achLocation[64];
    uint32_t eUploadPubsec1; /* NET_UPLOAD_ */
    uint32_t eUploadPubsec2;
    uint32_t eUploadFtp;
    uint32_t eUploadPad;
} TNetCarPicCombination;

typedef struct TNetCarPicCombinationList {
    int32_t nNum;
    TNetCarPicCombination atItem[NET_MAX_CARPIC_COMBINATION_NUM];
} TNetCarPicCombinationList;

typedef struct TNetIllegalActivitySnapCfg {
    int32_t nChnId; /* set by the caller, also for a read */
    uint32_t bEnable;
    uint32_t bBusLaneDetect;
    char achPlaceAddress[97];
    char achDescribeInfo[97];
} TNetIllegalActivitySnapCfg;

typedef struct TNetTrafficPlatCfg {
    uint32_t bEnable;
    char achServerIP[64];
    uint16_t wServerPort;
    char achDeviceSerialNum[65];
} TNetTrafficPlatCfg;

typedef struct TNetViolationCode {
    char achCode[97];
    char achCodeName[193];
} TNetViolationCode;

typedef struct TNetViolationCodeList {
    int32_t nNum;
    TNetViolationCode atCode[NET_MAX_VIOLATION_CODE_NUM];
} TNetViolationCodeList;

typedef struct TNetViolationPlace {
    char achRoadCode[97];
    char achRoadName[193];
    char achRoadSectionCode[97];
    char achRoadSectionName[193];
} TNetViolationPlace;

typedef struct TNetViolationPlaceList {
    int32_t nNum;
    TNetViolationPlace atPlace[NET_MAX_VIOLATION_PLACE_NUM];
} TNetViolationPlaceList;

typedef struct TNetViolationFile {
    uint64_t qwFileId;
    char achPathUrl[512];
} TNetViolationFile;

typedef struct TNetViolationPicture {
    int32_t nNum; /* sent as given, with at most 8 files */
    TNetViolationFile atFile[NET_MAX_VIOLATION_FILE_NUM];
    char achPlateNumber[32];
    char achPlateColor[32];
    char achViolationCode[97];
    char achPlaceCode[193];
} TNetViolationPicture;
#pragma pack(pop)

NET_API int NET_GetPtzCapEx(uint32_t dwHandle, TNetPtzCapEx *ptCap);
NET_API int NET_GetPtzWlanDrvParam(uint32_t dwHandle, TNetPtzWlanDrvParam *ptParam);
NET_API int NET_SetPtzWlanDrvParam(uint32_t dwHandle, TNetPtzWlanDrvParam tParam);
NET_API int NET_GetPtzPtzRarkingRecParam(uint32_t dwHandle, TNetPtzParkingRecParam *ptParam);
NET_API int NET_SetPtzPtzRarkingRecParam(uint32_t dwHandle, TNetPtzParkingRecParam tParam);
NET_API int NET_GetPtzPtzRarkingRecCfg(uint32_t dwHandle, TNetPtzParkingRecCfg *ptCfg);
NET_API int NET_SetPtzPtzRarkingRecCfg(uint32_t dwHandle, TNetPtzParkingRecCfg tCfg);
NET_API int NET_GetPtzViolationSnapCfg(uint32_t dwHandle, TNetPtzViolationSnapCfg *ptCfg);
NET_API int NET_SetPtzViolationSnapCfg(uint32_t dwHandle, TNetPtzViolationSnapCfg tCfg);
NET_API int NET_GetPtzCheckPointOsdCfg(uint32_t dwHandle, TNetPtzCheckPointOsdCfg *ptCfg);
NET_API int NET_SetPtzCheckPointOsdCfg(uint32_t dwHandle, TNetPtzCheckPointOsdCfg tCfg);
NET_API int NET_GetExtDetectSensorCfg(uint32_t dwHandle, TNetExtDetectSensorCfg *ptCfg);
NET_API int NET_SetExtDetectSensorCfg(uint32_t dwHandle, TNetExtDetectSensorCfg tCfg);
NET_API int NET_GetExtProfeIntelFaceCfg(uint32_t dwHandle, int nChnId, TNetExtProfeIntelCfg *ptCfg);
NET_API int NET_SetExtProfeIntelFaceCfg(uint32_t dwHandle, int nChnId, TNetExtProfeIntelCfg tCfg);
NET_API int NET_GetExtProfeIntelCarCfg(uint32_t dwHandle, int nChnId, TNetExtProfeIntelCfg *ptCfg);
NET_API int NET_SetExtProfeIntelCarCfg(uint32_t dwHandle, int nChnId, TNetExtProfeIntelCfg tCfg);

/* A camera's snapshot picture settings: camera sessions only. */
NET_API int NET_GetSnapPicCfg(uint32_t dwHandle, _TNetSnapPicCfg *ptCfg);
NET_API int NET_SetSnapPicCfg(uint32_t dwHandle, _TNetSnapPicCfg tCfg);
NET_API int NET_GetExtReportStatistics(uint32_t dwHandle, TNetExtReportStatistics *ptStat);
NET_API int NET_ExtReportVideo(uint32_t dwHandle, const TNetExtReportVideo *ptReport);
NET_API int NET_GetExtPlatConfig(uint32_t dwHandle, TNetExtPlatConfig *ptCfg);
NET_API int NET_SetExtPlatConfig(uint32_t dwHandle, TNetExtPlatConfig tCfg);
NET_API int NET_GetExtUserInfo(uint32_t dwHandle, TNetExtUserInfo *ptInfo);
NET_API int NET_SetExtUserInfo(uint32_t dwHandle, TNetExtUserInfo tInfo);
NET_API int NET_GetRemoteCtrlServerCfg(uint32_t dwHandle, TNetRemoteCtrlServerCfg *ptCfg);
NET_API int NET_SetRemoteCtrlServerCfg(uint32_t dwHandle, TNetRemoteCtrlServerCfg tCfg);
/* One part of a picture per call; a part longer than NET_MAX_SUBMIT_PIC_LEN or than nDataLen is refused. */
NET_API int NET_SubmitCarPicForRecognize(uint32_t dwHandle, TNetSubmitCarPicInfo tInfo, TNetCarPicInfo *ptResult);
NET_API int NET_UploadSubmitedCarPic(uint32_t dwHandle, TNetCarPicList tList);
NET_API int NET_GetCarPicCombinationList(uint32_t dwHandle, int nNeedNum, TNetCarPicCombinationList *ptList);
NET_API int NET_GetIllegalActivitySnapCfg(uint32_t dwHandle, TNetIllegalActivitySnapCfg *ptCfg);
NET_API int NET_SetIllegalActivitySnapCfg(uint32_t dwHandle, TNetIllegalActivitySnapCfg tCfg);
NET_API int NET_GetTrafficPlatCfg(uint32_t dwHandle, TNetTrafficPlatCfg *ptCfg);
NET_API int NET_SetTrafficPlatCfg(uint32_t dwHandle, TNetTrafficPlatCfg tCfg);
NET_API int NET_GetViolationCode(uint32_t dwHandle, TNetViolationCodeList *ptList);
NET_API int NET_GetViolationPlace(uint32_t dwHandle, TNetViolationPlaceList *ptList);
NET_API int NET_UploadViolationPicture(uint32_t dwHandle, TNetViolationPicture tPicture);

#ifdef __cplusplus
}
static_assert(sizeof(TNetPtzCapEx) == 20, "TNetPtzCapEx is a 20-byte record");
static_assert(sizeof(TNetPtzWlanDrvParam) == 8, "TNetPtzWlanDrvParam is an 8-byte record");
static_assert(sizeof(TNetPtzParkingRecParam) == 8, "TNetPtzParkingRecParam is an 8-byte record");
static_assert(sizeof(TNetPtzOsdItem) == 264, "TNetPtzOsdItem is a 264-byte record");
static_assert(sizeof(TNetPtzParkingRecCfg) == 1892, "TNetPtzParkingRecCfg is a 1892-byte record");
static_assert(sizeof(TNetViolationSnapOsd) == 1864, "TNetViolationSnapOsd is a 1864-byte record");
static_assert(sizeof(TNetPtzViolationSnapCfg) == 14928, "TNetPtzViolationSnapCfg is a 14928-byte record");
static_assert(sizeof(TNetCheckPointUserDef) == 520, "TNetCheckPointUserDef is a 520-byte record");
static_assert(sizeof(TNetCheckPointOsd) == 4688, "TNetCheckPointOsd is a 4688-byte record");
static_assert(sizeof(TNetPtzCheckPointOsdCfg) == 37540, "TNetPtzCheckPointOsdCfg is a 37540-byte record");
static_assert(sizeof(TNetExtDetectSensorCfg) == 8, "TNetExtDetectSensorCfg is an 8-byte record");
static_assert(sizeof(TNetExtProfeIntelCfg) == 113, "TNetExtProfeIntelCfg is a 113-byte record");
static_assert(sizeof(TNetReportEventCount) == 16, "TNetReportEventCount is a 16-byte record");
static_assert(sizeof(TNetExtReportStatistics) == 176, "TNetExtReportStatistics is a 176-byte record");
static_assert(sizeof(TNetReportVideoInfo) == 2444, "TNetReportVideoInfo is a 2444-byte record");
static_assert(sizeof(TNetExtReportVideo) == 73324, "TNetExtReportVideo is a 73324-byte record");
static_assert(sizeof(TNetExtPlatConfig) == 68, "TNetExtPlatConfig is a 68-byte record");
static_assert(sizeof(TNetExtUserInfo) == 772, "TNetExtUserInfo is a 772-byte record");
static_assert(sizeof(TNetRemoteCtrlServerCfg) == 844, "TNetRemoteCtrlServerCfg is an 844-byte record");
static_assert(sizeof(TNetCarPicInfo) == 136, "TNetCarPicInfo is a 136-byte record");
static_assert(sizeof(TNetCarPicList) == 8708, "TNetCarPicList is an 8708-byte record");
static_assert(sizeof(TNetCarPicCombination) == 272, "TNetCarPicCombination is a 272-byte record");
static_assert(sizeof(TNetCarPicCombinationList) == 4356, "TNetCarPicCombinationList is a 4356-byte record");
static_assert(sizeof(TNetIllegalActivitySnapCfg) == 206, "TNetIllegalActivitySnapCfg is a 206-byte record");
static_assert(sizeof(TNetTrafficPlatCfg) == 135, "TNetTrafficPlatCfg is a 135-byte record");
static_assert(sizeof(TNetViolationCodeList) == 2324, "TNetViolationCodeList is a 2324-byte record");
static_assert(sizeof(TNetViolationPlaceList) == 4644, "TNetViolationPlaceList is a 4644-byte record");
static_assert(sizeof(TNetViolationPicture) == 4518, "TNetViolationPicture is a 4518-byte record");
#endif

#endif
