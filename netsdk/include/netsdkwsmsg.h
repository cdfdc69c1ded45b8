/*
 * Messages that a recorder pushes over a session's WebSocket channel, as the
 * application's message callback receives them: the message record, its kinds
 * and the body record of each kind. The detection-snapshot and comparison-alarm
 * records are also the items of the SDK's lists of recent snapshots and alarms.
 *
 * Records are packed to 1 byte. Records that hold a pointer are larger than on
 * 32-bit builds: copy them with sizeof, never with a fixed byte count.
 */
#ifndef NETSDK_NETSDKWSMSG_H
#define NETSDK_NETSDKWSMSG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of pushed messages; the same numbers name the entries of a subscription. */
typedef enum EWsMsgType {
    WSMSG_UNKNOWN = 0,
    WSMSG_FACE_DETECT_SNAP = 1,      /* body TNetDetectSnapItem */
    WSMSG_CAR_DETECT_SNAP = 2,       /* body TNetDetectSnapItem */
    WSMSG_PERSON_DETECT_SNAP = 3,    /* body TNetDetectSnapItem */
    WSMSG_CMP_ALARM = 4,             /* body TNetCmpAlarmItem */
    WSMSG_PIC_UPLOAD_STATE = 5,      /* body TNetPicUploadState */
    WSMSG_CAR_POS = 6,               /* body TNetCarPosInfo */
    WSMSG_SMALLVIDEO_REPORT_RES = 7, /* body TNetSmallvideoReportRes */
    WSMSG_RESULT = 8,                /* body TNetAisResult */
    WSMSG_FACE_POS = 9               /* body TNetFacePosInfo */
} EWsMsgType;

/* Picture format of a snapshot ("bmp", "jpeg", "png", "yuv420", "gif"). */
typedef enum EPicFormat {
    PIC_FORMAT_UNKNOWN = 0,
    PIC_FORMAT_BMP = 1,
    PIC_FORMAT_JPEG = 2,
    PIC_FORMAT_PNG = 3,
    PIC_FORMAT_YUV420 = 4,
    PIC_FORMAT_GIF = 5
} EPicFormat;

typedef enum EUploadState {
    UPLOAD_STATE_UNKNOWN = 0,
    UPLOAD_STATE_NOUPLOAD = 1,
    UPLOAD_STATE_UPLOADING = 2,
    UPLOAD_STATE_UPLOADED = 3,
    UPLOAD_STATE_UPLOADFAIL = 4
} EUploadState;

typedef enum EAisResultState {
    AIS_RESULT_SUCCESS = 0,
    AIS_RESULT_FAILED = 1
} EAisResultState;

/* Which detection list a snapshot came with. */
typedef enum EDetectType {
    DETECT_TYPE_NONE = 0,
    DETECT_TYPE_FACE = 1,
    DETECT_TYPE_CAR = 4,
    DETECT_TYPE_PERSON = 8
} EDetectType;

typedef enum ELogAlarmType {
    LOG_ALARM_TYPE_NONE = 0,
    LOG_ALARM_TYPE_BLACKLIST = 1,
    LOG_ALARM_TYPE_WHITELIST = 2,
    LOG_ALARM_TYPE_WHITELOG = 4
} ELogAlarmType;

/* Which comparison library raised the alarm. */
typedef enum EAlarmType {
    ALARM_TYPE_NONE = 0,
    ALARM_TYPE_FACE = 1,
    ALARM_TYPE_CAR = 2
} EAlarmType;

typedef enum ESexType {
    SEX_TYPE_UNKNOWN = 0,
    SEX_TYPE_MALE = 1,
    SEX_TYPE_FEMALE = 2,
    SEX_TYPE_UNLIMITED = 4
} ESexType;

typedef enum EIdType {
    ID_TYPE_UNKNOWN = 0,
    ID_TYPE_ID = 1,
    ID_TYPE_OFFICER = 2,
    ID_TYPE_PASSPORT = 4,
    ID_TYPE_OTHER = 8,
    ID_TYPE_UNLIMITED = 16
} EIdType;

typedef enum EVehicleType {
    VEHICLE_TYPE_UNKNOWN = 0,
    VEHICLE_TYPE_MINI = 1,
    VEHICLE_TYPE_SMALL = 2,
    VEHICLE_TYPE_MIDE = 4,
    VEHICLE_TYPE_LARGE = 8,
    VEHICLE_TYPE_OTHER = 16,
    VEHICLE_TYPE_ALL = 32
} EVehicleType;

typedef enum EPlateColor {
    PLATE_COLOR_UNKNOWN = 0,
    PLATE_COLOR_BLACK = 1,
    PLATE_COLOR_WHITE = 2,
    PLATE_COLOR_BLUE = 4,
    PLATE_COLOR_YELLOW = 8,
    PLATE_COLOR_GREEN = 16,
    PLATE_COLOR_OTHER = 32,
    PLATE_COLOR_YELLOW_GREEN = 64,
    PLATE_COLOR_ALL = 0xFFFF
} EPlateColor;

typedef enum EVehicleColor {
    VEHICLE_COLOR_UNKNOWN = 0,
    VEHICLE_COLOR_WHITE = 1,
    VEHICLE_COLOR_GRAY = 2,
    VEHICLE_COLOR_YELLOW = 4,
    VEHICLE_COLOR_PINK = 8,
    VEHICLE_COLOR_RED = 16,
    VEHICLE_COLOR_PURPLE = 32,
    VEHICLE_COLOR_GREEN = 64,
    VEHICLE_COLOR_BLUE = 128,
    VEHICLE_COLOR_BROWN = 256,
    VEHICLE_COLOR_BLACK = 512,
    VEHICLE_COLOR_OTHER = 1024,
    VEHICLE_COLOR_ALL = 2048
} EVehicleColor;

/* The traffic event of a car snapshot. */
typedef enum ENetIllegalParkEvent {
    ILLPARKEVT_UNKNOWN = 0,
    ILLPARKEVT_NONE = 1,
    ILLPARKEVT_PARK = 2,
    ILLPARKEVT_TRAFFIC = 4,
    ILLPARKEVT_COMBINATION = 8,
    ILLPARKEVT_ALL = 0xFFFF
} ENetIllegalParkEvent;

#define NET_MAX_CAR_POS_NUM 32
#define NET_MAX_FACE_POS_NUM 16
#define NET_MAX_DETECT_CAR_NUM 32
#define NET_MAX_CUSTOM_LABEL_NUM 3

#pragma pack(push, 1)

/* The pushed message. The body and its pictures belong to the SDK and are
 * freed when the callback returns: the callback copies what it keeps. */
typedef struct TNetWsMsg {
    uint32_t dwHandle;     /* session whose channel delivered the message */
    EWsMsgType eMsgType;   /* 0: accepted, kind not recognised (no body) */
    void *pBuf;            /* body record of the kind, or null */
    uint32_t dwBufLen;     /* sizeof the body record */
    uint32_t dwTodayNum;   /* kinds 1 to 3 only */
} TNetWsMsg;

typedef void (*PFMsgNty)(TNetWsMsg tMsg);

typedef struct TNetUploadTargetState {
    uint32_t bValid;       /* the target was named in the message */
    uint32_t eUploadState; /* EUploadState */
} TNetUploadTargetState;

typedef struct TNetPicUploadState {
    TNetUploadTargetState tPubSec1;
    TNetUploadTargetState tPubSec2;
    TNetUploadTargetState tFtp;
    TNetUploadTargetState tPad;
    char szPath[128];
} TNetPicUploadState;

typedef struct TNetRectPos {
    int32_t nX;
    int32_t nY;
    int32_t nWidth;
    int32_t nHeight;
} TNetRectPos;

typedef struct TNetCarPosInfo {
    int32_t nChnId;
    int32_t nCapWidth;
    int32_t nCapHeight;
    int32_t nNum; /* valid entries of atPos */
    TNetRectPos atPos[NET_MAX_CAR_POS_NUM];
} TNetCarPosInfo;

typedef struct TNetFacePosInfo {
    int32_t nChnId;
    int32_t nCapWidth;
    int32_t nCapHeight;
    int32_t nNum; /* valid entries of atPos */
    TNetRectPos atPos[NET_MAX_FACE_POS_NUM];
} TNetFacePosInfo;

typedef struct TNetAisResult {
    char szType[128];
    EAisResultState eState;
} TNetAisResult;

typedef struct TNetSmallvideoReportRes {
    uint32_t bResult;
} TNetSmallvideoReportRes;

/* One recognised vehicle of a detection snapshot. */
typedef struct TNetDetectCarInfo {
    char szPlateNumber[32];
    char szPlateColor[32]; /* the recorder's text */
    TNetRectPos tRectPos;
    TNetRectPos tCarPos;
} TNetDetectCarInfo;

typedef struct TNetDetectSnapItem {
    int32_t nChnId;
    char szSnapTime[32];
    EDetectType eDetectType;
    EPicFormat ePicFormat;
    char szSmallPicPath[128];
    uint8_t *pSmallPicData; /* decoded picture, owned by the SDK */
    int32_t nSmallPicLen;
    char szOrigPicPath[128];
    uint8_t *pOrigPicData;  /* decoded picture, owned by the SDK */
    int32_t nOrigPicLen;
    TNetPicUploadState tSmallPicUploadState;
    TNetPicUploadState tOrigPicUploadState;
    int32_t nCarNum; /* valid entries of atCarInfo */
    TNetDetectCarInfo atCarInfo[NET_MAX_DETECT_CAR_NUM];
} TNetDetectSnapItem;

typedef struct TNetCustomLabel {
    uint32_t bEnable;
    char szLabelName[97];
    char szLabelContent[97];
} TNetCustomLabel;

typedef struct TNetCarSnapInfo {
    int32_t nChnId;
    char szTime[32];
    char szCarNumber[48];
    EVehicleType eVehicleType;
    EPlateColor ePlateColor;
    EVehicleColor eVehicleColor;
    char szCarBrand[49];
    int32_t nScore;
    char szPicPath[128];
    char szOrgPicUrl[128];
    /* Filled by the vehicle snapshot searches only; zero in pushed messages. */
    ENetIllegalParkEvent eEventType;
    char szEventDesc[385];
    uint64_t qwFileId; /* the snapshot file's id */
    TNetPicUploadState tUploadState;       /* szPath unused there */
    TNetPicUploadState tOrgPicUploadState; /* szPath unused there */
} TNetCarSnapInfo;

typedef struct TNetCarLibMemberInfo {
    char szCarNo[97];
    EVehicleType eVehicleType;
    EPlateColor ePlateColor;
    EVehicleColor eVehicleColor;
    char szCarBrand[49];
    char szCarContact[97];
    char szCarPhone[33];
    char szCarNote[193];
    int32_t nLabelNum;
    TNetCustomLabel atLabel[NET_MAX_CUSTOM_LABEL_NUM];
    char szOperator[97];
    char szAddTime[32];
} TNetCarLibMemberInfo;

typedef struct TNetCmpAlarmItem {
    int32_t nChnId;
    char szAlarmTime[32];
    ELogAlarmType eLogAlarmType;
    EPicFormat ePicFormat;
    int32_t nSimilarity;
    char szName[97];
    ESexType eSexType;
    EIdType eIdType;
    char szIdNumber[33];
    int32_t nBirthYear;
    int32_t nBirthMonth;
    int32_t nBirthDay;
    char szAddress[97];
    char szPhoneCode[33];
    int32_t nLabelNum;
    TNetCustomLabel atLabel[NET_MAX_CUSTOM_LABEL_NUM]; /* slot i: label with index i + 1 */
    char szOperator[97];
    char szAddTime[32];
    char szSmallPicPath[128];
    uint8_t *pSmallPicData; /* decoded picture, owned by the SDK */
    int32_t nSmallPicLen;
    char szLibPicPath[128];
    uint8_t *pLibPicData;   /* decoded picture, owned by the SDK */
    int32_t nLibPicLen;
    EAlarmType eAlarmType;
    TNetCarSnapInfo tCarSnapInfo;
    TNetCarLibMemberInfo tCarLibMemberInfo;
} TNetCmpAlarmItem;

#pragma pack(pop)

#ifdef __cplusplus
}
#endif

/* Pointer-free records keep their byte layout on every platform. */
#if defined(__cplusplus)
#define NETSDK_WSMSG_ASSERT_SIZE(t, n) static_assert(sizeof(t) == (n), #t " layout")
#else
#define NETSDK_WSMSG_ASSERT_SIZE(t, n) _Static_assert(sizeof(t) == (n), #t " layout")
#endif
NETSDK_WSMSG_ASSERT_SIZE(TNetUploadTargetState, 8);
NETSDK_WSMSG_ASSERT_SIZE(TNetPicUploadState, 160);
NETSDK_WSMSG_ASSERT_SIZE(TNetRectPos, 16);
NETSDK_WSMSG_ASSERT_SIZE(TNetCarPosInfo, 528);
NETSDK_WSMSG_ASSERT_SIZE(TNetFacePosInfo, 272);
NETSDK_WSMSG_ASSERT_SIZE(TNetAisResult, 132);
NETSDK_WSMSG_ASSERT_SIZE(TNetSmallvideoReportRes, 4);
NETSDK_WSMSG_ASSERT_SIZE(TNetDetectCarInfo, 96);
NETSDK_WSMSG_ASSERT_SIZE(TNetCustomLabel, 198);
NETSDK_WSMSG_ASSERT_SIZE(TNetCarSnapInfo, 1122);
NETSDK_WSMSG_ASSERT_SIZE(TNetCarLibMemberInfo, 1208);
#undef NETSDK_WSMSG_ASSERT_SIZE

#endif
