/*
 * Types that the intelligent-analysis and network calls share: algorithm,
 * upload, picture, person, vehicle and library kinds, the upload states of a
 * picture, custom labels, birth dates, and the task and network words several
 * calls read. Kinds that pushed messages already use (netsdkwsmsg.h) keep
 * their records there; the names below are the same types and values.
 *
 * Records are packed to 1 byte.
 */
#ifndef NETSDK_NETSDKANALYSIS_H
#define NETSDK_NETSDKANALYSIS_H

#include <stdint.h>

#include "netsdkexport.h"
#include "netsdktypes.h"
#include "netsdkwsmsg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of a detection algorithm (2 is no kind). */
typedef EDetectType ENetDetectAlgType;
#define ALGTYPE_FACE DETECT_TYPE_FACE
#define ALGTYPE_CAR DETECT_TYPE_CAR
#define ALGTYPE_PERSON DETECT_TYPE_PERSON

/* An upload destination ("pubsec1", "pubsec2", "pad", "ftp"). */
typedef enum ENetUploadType {
    UPLOADTYPE_UNKNOWN = 0,
    UPLOADTYPE_PUBSEC1 = 1,
    UPLOADTYPE_PUBSEC2 = 2,
    UPLOADTYPE_PAD = 4,
    UPLOADTYPE_FTP = 8
} ENetUploadType;

/* A kind of picture to upload; fields hold one value or, where they say so, a set of these bits. */
typedef enum ENetUploadPicType {
    UPLOADPIC_UNKNOWN = 0,
    UPLOADPIC_ALL = 1,
    UPLOADPIC_SMALL = 2,
    UPLOADPIC_BODY = 4,
    UPLOADPIC_BACKGROUND = 8,
    UPLOADPIC_SMALL_BACKGROUND = 16,
    UPLOADPIC_SMALL_THUMBNAIL = 32,
    UPLOADPIC_SMALL_GPS = 64
} ENetUploadPicType;

/* The format of a stored picture. */
typedef EPicFormat ENetPicFormat;
#define PICFORMAT_BMP PIC_FORMAT_BMP
#define PICFORMAT_JPEG PIC_FORMAT_JPEG
#define PICFORMAT_PNG PIC_FORMAT_PNG
#define PICFORMAT_YUV420 PIC_FORMAT_YUV420
#define PICFORMAT_GIF PIC_FORMAT_GIF

/* How far a picture's upload got. */
typedef EUploadState ENetUploadState;
#define UPLOADSTATE_NOUPLOAD UPLOAD_STATE_NOUPLOAD
#define UPLOADSTATE_UPLOADING UPLOAD_STATE_UPLOADING
#define UPLOADSTATE_UPLOADED UPLOAD_STATE_UPLOADED
#define UPLOADSTATE_UPLOADFAIL UPLOAD_STATE_UPLOADFAIL

/*
 * The upload states of one picture: bValid (the answer named the destination)
 * and eUploadState (ENetUploadState) per destination. Slot i of the four is
 * tPubSec1, tPubSec2, tFtp, tPad in that order; in answers of the analysis
 * calls the 128 bytes of szPath are reserved and stay zero.
 */
typedef TNetUploadTargetState TNetUploadState;
typedef TNetPicUploadState TNetUploadStateInfo;
#define NET_UPLOAD_STATE_NUM 4

typedef ESexType ENetSexType;
#define SEXTYPE_MALE SEX_TYPE_MALE
#define SEXTYPE_FEMALE SEX_TYPE_FEMALE
#define SEXTYPE_UNLIMITED SEX_TYPE_UNLIMITED

/* The kind of an identity document. */
typedef EIdType ENetIdType;
#define IDTYPE_ID ID_TYPE_ID
#define IDTYPE_OFFICER ID_TYPE_OFFICER
#define IDTYPE_PASSPORT ID_TYPE_PASSPORT
#define IDTYPE_OTHER ID_TYPE_OTHER
#define IDTYPE_UNLIMITED ID_TYPE_UNLIMITED

typedef EVehicleType ENetVehicleType;
#define VEHICLETYPE_MINI VEHICLE_TYPE_MINI
#define VEHICLETYPE_SMALL VEHICLE_TYPE_SMALL
#define VEHICLETYPE_MIDE VEHICLE_TYPE_MIDE
#define VEHICLETYPE_LARGE VEHICLE_TYPE_LARGE
#define VEHICLETYPE_OTHER VEHICLE_TYPE_OTHER
#define VEHICLETYPE_ALL VEHICLE_TYPE_ALL

/* "all" is 65535, not the next bit. */
typedef EPlateColor ENetPlateColor;
#define PLATECOLOR_BLACK PLATE_COLOR_BLACK
#define PLATECOLOR_WHITE PLATE_COLOR_WHITE
#define PLATECOLOR_BLUE PLATE_COLOR_BLUE
#define PLATECOLOR_YELLOW PLATE_COLOR_YELLOW
#define PLATECOLOR_GREEN PLATE_COLOR_GREEN
#define PLATECOLOR_OTHER PLATE_COLOR_OTHER
#define PLATECOLOR_YELLOW_GREEN PLATE_COLOR_YELLOW_GREEN
#define PLATECOLOR_ALL PLATE_COLOR_ALL

/* A car's body colour. */
typedef EVehicleColor ENetVehicleColor;
#define VEHICLECOLOR_WHITE VEHICLE_COLOR_WHITE
#define VEHICLECOLOR_GRAY VEHICLE_COLOR_GRAY
#define VEHICLECOLOR_YELLOW VEHICLE_COLOR_YELLOW
#define VEHICLECOLOR_PINK VEHICLE_COLOR_PINK
#define VEHICLECOLOR_RED VEHICLE_COLOR_RED
#define VEHICLECOLOR_PURPLE VEHICLE_COLOR_PURPLE
#define VEHICLECOLOR_GREEN VEHICLE_COLOR_GREEN
#define VEHICLECOLOR_BLUE VEHICLE_COLOR_BLUE
#define VEHICLECOLOR_BROWN VEHICLE_COLOR_BROWN
#define VEHICLECOLOR_BLACK VEHICLE_COLOR_BLACK
#define VEHICLECOLOR_OTHER VEHICLE_COLOR_OTHER
#define VEHICLECOLOR_ALL VEHICLE_COLOR_ALL

/* The kind of a comparison library, and of what a rule or an alarm compares. */
typedef EAlarmType ENetCtrlLibType;
#define CTRLLIBTYPE_FACE ALARM_TYPE_FACE
#define CTRLLIBTYPE_CAR ALARM_TYPE_CAR

/* The kind of a comparison alarm; car alarms use the words with "car_" in front. */
typedef ELogAlarmType ENetAlarmLogType;
#define ALARMLOG_BLACKLIST LOG_ALARM_TYPE_BLACKLIST
#define ALARMLOG_WHITELIST LOG_ALARM_TYPE_WHITELIST
#define ALARMLOG_WHITELOG LOG_ALARM_TYPE_WHITELOG

/* One custom-label slot of a library or a member; records hold NET_MAX_LABEL_NUM, slot i for Index i + 1. */
typedef TNetCustomLabel TNetLabelInfo;
#define NET_MAX_LABEL_NUM NET_MAX_CUSTOM_LABEL_NUM

/* One car snapshot (pushes fill it up to szOrgPicUrl, the searches all of it). */
typedef TNetCarSnapInfo TNetCarSnapItem;

/* The state of a library task (edit, copy); single bits, one value at a time. */
typedef enum ENetEditCtrlLibState {
    EDITCTRLLIB_UNKNOWN = 0,
    EDITCTRLLIB_IDLE = 1,
    EDITCTRLLIB_PROCESSING = 8,
    EDITCTRLLIB_DONE = 16,
    EDITCTRLLIB_DONE_ERR = 32,
    EDITCTRLLIB_ERR = 64,
    EDITCTRLLIB_OVER_SUP_NUM = 128
} ENetEditCtrlLibState;

/* Which client runs a batch; 0 is a real word. */
typedef enum ENetBatchClientType {
    BATCHCLIENT_GUI = 0,
    BATCHCLIENT_WEB = 1
} ENetBatchClientType;

/* A SIM card's presence: 0 for any text but the two words. */
typedef enum ENetSimStatus {
    SIMSTATUS_UNKNOWN = 0,
    SIMSTATUS_INSERT = 1,
    SIMSTATUS_UNINSERT = 2
} ENetSimStatus;

/* The mobile network generation in use ("unknown" is a word too). */
typedef enum ENetMobileNetType {
    MOBILENET_UNKNOWN = 0,
    MOBILENET_2G = 1,
    MOBILENET_3G = 2,
    MOBILENET_4G = 3,
    MOBILENET_5G = 4
} ENetMobileNetType;

#pragma pack(push, 1)

/* A calendar date (elements Year, Month, Day). */
typedef struct TNetBirthDate {
    int32_t nYear;
    int32_t nMonth;
    int32_t nDay;
} TNetBirthDate;

/* ---- what the analysis service can do ---- */

/* Engine kinds (bits of TNetAlgEngineCap.dwAlgType). */
#define ENGINESUPPT_FACE_DETECT 1
#define ENGINESUPPT_FACE_COMPAR 2
#define ENGINESUPPT_CAR_DETECT 4

/* What an upload destination carries (bits). */
#define UPLOADDATA_MDPIC 1
#define UPLOADDATA_CARPIC 2
#define UPLOADDATA_PIC 4
#define UPLOADDATA_AUD 8
#define UPLOADDATA_VID 16
#define UPLOADDATA_EVENTVID 32

/* Intelligent searches (bits of TNetSearchCap.dwSearchType). */
#define SEARCHTYPE_PERSON_SNAP 1
#define SEARCHTYPE_LOG_ALARM 2
#define SEARCHTYPE_PERSON 4
#define SEARCHTYPE_CAR_SNAP 8
#define SEARCHTYPE_CAR_ALARM 16

/* Where detection runs, how repeated snapshots are reduced, the picture quality (bits). */
#define DETECTMODE_LOCAL 1
#define DETECTMODE_REMOTE 2
#define RMREPEAT_H_SCORE 1
#define RMREPEAT_FIRST_OK 2
#define SNAPQUALITY_HIGH 1
#define SNAPQUALITY_MIDIUM 2
#define SNAPQUALITY_LOW 4
/* Which alarms upload pictures, and which pictures (bits). */
#define UPLOADPICMODE_ALARM_ONLY 1
#define UPLOADPICMODE_ALL 2
#define ALARMLINKUPLOAD_FACE 1
#define ALARMLINKUPLOAD_BACKGROUND 2
#define ALARMLINKUPLOAD_FACE_BACKGROUND 4

/* A comparison list mode (also used as bits). */
typedef enum ENetCompareMode {
    COMPAREMODE_UNKNOWN = 0,
    COMPAREMODE_BLACK = 1,
    COMPAREMODE_WHITE = 2
} ENetCompareMode;

#define NET_MAX_AIS_UPLOAD_CAP_NUM 16
#define NET_MAX_AI_CHN_DETECT_NUM 128
#define NET_MAX_UPLOAD_ALG_TYPE_NUM 3
#define NET_MAX_UPLOAD_TYPE_MODE_NUM 4
#define NET_MAX_ALARM_LINK_UPLOAD_NUM 2

typedef struct TNetAlgEngineCap {
    uint32_t bAlgDownload;   /* engines can be loaded onto the recorder */
    uint32_t dwAlgType;      /* ENGINESUPPT_ bits */
    uint32_t dwAlgTotalSize; /* room for engines, as the recorder counts it */
} TNetAlgEngineCap;

/* One upload destination of a capability list. */
typedef struct TNetAisUploadCap {
    ENetUploadType eUploadType;
    uint32_t dwDataType; /* UPLOADDATA_ bits */
} TNetAisUploadCap;

typedef struct TNetNvrAiuCap {
    int32_t nAlgMaxChnNum;
    int32_t nManDetectMaxNum;
    int32_t nCarPlateRegMaxNum;
    uint32_t bVAPData;
    uint32_t bSupGuardTime;
    uint32_t bSupBackUp;
    uint32_t bRcvFacePic;
    uint32_t bRcvCarPlatePic;
    int32_t nUploadCapNum; /* 0 to 16 */
    TNetAisUploadCap atUploadCap[NET_MAX_AIS_UPLOAD_CAP_NUM];
} TNetNvrAiuCap;

typedef struct TNetNvrVAPDataCap {
    uint32_t bSup;
    uint32_t bSupGuardTime;
    int32_t nUploadCapNum; /* 0 to 16 */
    TNetAisUploadCap atUploadCap[NET_MAX_AIS_UPLOAD_CAP_NUM];
} TNetNvrVAPDataCap;

/* Input nChnId, the rest read. */
typedef struct TNetAisChnCap {
    int32_t nChnId;
    uint32_t bEvtData;
    uint32_t bAudData;
    uint32_t bVidData;
    uint32_t bPicData;
    uint32_t bModChnIntell; /* the channel's intelligent functions can be changed */
} TNetAisChnCap;

typedef struct TNetSearchCap {
    uint32_t dwSearchType; /* SEARCHTYPE_ bits */
} TNetSearchCap;

typedef struct TNetCtrlLibCap {
    int32_t nMaxCtrlLibNum;
    int32_t nMaxLabelNum;
    uint32_t dwLibType; /* CTRLLIBTYPE_ bits */
    uint32_t dwIdType;  /* IDTYPE_ bits */
    uint32_t dwMemNum;  /* members the libraries can hold */
} TNetCtrlLibCap;

typedef struct TNetAiChnDetect {
    int32_t nChnId;
    uint32_t dwChnSupType; /* ALGTYPE_ bits */
} TNetAiChnDetect;

typedef struct TNetUploadTypeMode {
    ENetUploadType eUploadType;
    uint32_t dwUploadPicType; /* UPLOADPIC_ bits */
} TNetUploadTypeMode;

typedef struct TNetUploadAlgType {
    ENetDetectAlgType eAlgType;
    int32_t nNum; /* upload destinations found, 0 to 4 */
    TNetUploadTypeMode atUploadType[NET_MAX_UPLOAD_TYPE_MODE_NUM];
} TNetUploadAlgType;

typedef struct TNetAiProcessUpload {
    int32_t nAlgTypeNum; /* 0 to 3 */
    TNetUploadAlgType atUploadAlgType[NET_MAX_UPLOAD_ALG_TYPE_NUM];
} TNetAiProcessUpload;

typedef struct TNetAlarmLinkUpload {
    ENetCompareMode eCompareMode;
    uint32_t dwUploadPicType; /* UPLOADPIC_ bits */
} TNetAlarmLinkUpload;

/* Limits and choices of detection and comparison. Mask fields receive their bits OR-ed into what they held. */
typedef struct TNetAiProcessCap {
    uint32_t bFixChnDetect; /* kinds fixed per channel: atChnDetect applies, else dwDetectType */
    int32_t nFaceMaxNum;
    int32_t nCarMaxNum;
    int32_t nPersonMaxNum;
    int32_t nDetectNumPreChn;
    int32_t nDetectChnNum;
    uint32_t dwDetectType;  /* ALGTYPE_ bits */
    int32_t nChnDetectNum;  /* 0 to 128 */
    TNetAiChnDetect atChnDetect[NET_MAX_AI_CHN_DETECT_NUM];
    int32_t nCompareRuleNum;
    int32_t nCompareChnNum;
    uint32_t dwDetectMode;   /* DETECTMODE_ bits */
    uint32_t dwRmRepeatMode; /* RMREPEAT_ bits */
    TNetAiProcessUpload tAiProcessUpload;
    uint32_t dwCompareMode; /* COMPAREMODE_ bits */
    uint32_t bDetectAreaSup;
    int32_t nDetectAreaWidthMin;
    int32_t nDetectAreaWidthMax;
    int32_t nDetectAreaHeightMin;
    int32_t nDetectAreaHeightMax;
    int32_t nSensitivityMin;
    int32_t nSensitivityMax;
    int32_t nSimilarityMin;
    int32_t nSimilarityMax;
    uint32_t dwDetectIntervalType; /* ALGTYPE_ bits */
    int32_t nDetectIntervalMin;
    int32_t nDetectIntervalMax;
    uint32_t bSimCard;
    uint32_t dwAlarmDedupIntervalSup; /* COMPAREMODE_ bits: list modes whose alarms can be de-duplicated */
    int32_t nAlarmDedupIntervalMin;
    int32_t nAlarmDedupIntervalMax;
    uint32_t dwAlarmLinkUploadMode; /* UPLOADPICMODE_ bits */
    uint32_t dwAlarmLinkUploadType; /* ALARMLINKUPLOAD_ bits */
    int32_t nAlgDetectTotalNum;
    uint32_t bSnapPicQuailtySup;
    uint32_t dwSnapPicQuailty; /* SNAPQUALITY_ bits */
    uint32_t dwCompareLibType; /* CTRLLIBTYPE_ bits */
    int32_t nAlarmLinkUploadNum; /* 0 to 2 */
    TNetAlarmLinkUpload atAlarmLinkUpload[NET_MAX_ALARM_LINK_UPLOAD_NUM];
} TNetAiProcessCap;

/* The most recent detection snapshots and comparison alarms the recorder keeps. */
#define NET_MAX_RECENT_DETECT_NUM 16
#define NET_MAX_RECENT_CMP_NUM 50

typedef struct TNetDetectSnapList {
    int32_t nFaceNum;   /* detections today, per kind */
    int32_t nCarNum;
    int32_t nPersonNum;
    int32_t nNum;       /* valid entries of atDetectSnapItem */
    TNetDetectSnapItem atDetectSnapItem[NET_MAX_RECENT_DETECT_NUM];
} TNetDetectSnapList;

typedef struct TNetCmpAlarmList {
    int32_t nNum; /* valid entries of atCmpAlarmItem */
    TNetCmpAlarmItem atCmpAlarmItem[NET_MAX_RECENT_CMP_NUM];
} TNetCmpAlarmList;

/* Paged searches: at most 128 channels per condition, at most 36 entries per answer. */
#define NET_MAX_SEARCH_CHN_NUM 128
#define NET_MAX_SEARCH_ITEM_NUM 36

/* Condition of the face comparison alarm-log search. */
typedef struct TNetAlarmLogCfg {
    char szLibName[97];
    int32_t nChnNum;
    int32_t anChnId[NET_MAX_SEARCH_CHN_NUM];
    ENetAlarmLogType eLogType;
    int32_t nStartIndex;
    int32_t nNeedNum;
    char szStartTime[32];
    char szEndTime[32];
    char szName[97];
    ENetSexType eSexType;
    ENetIdType eIdType;
    char szIdNumber[33];
    char szAddress[97];
    char szPhoneCode[33];
    TNetBirthDate tBirthDate;
    TNetBirthDate tEndBirthDate;
} TNetAlarmLogCfg;

/* Condition of the car comparison alarm-log search; szCarBrand is not sent. */
typedef struct TNetCarAlarmLogCfg {
    char szLibName[97];
    int32_t nChnNum;
    int32_t anChnId[NET_MAX_SEARCH_CHN_NUM];
    ENetAlarmLogType eLogType;
    int32_t nStartIndex;
    int32_t nNeedNum;
    char szStartTime[32];
    char szEndTime[32];
    char szCarNo[97];
    ENetVehicleType eVehicleType;
    ENetPlateColor ePlateColor;
    ENetVehicleColor eVehicleColor;
    char szCarBrand[49];
    char szCarContact[97];
    char szCarPhone[33];
    char szCarNote[193];
    char szAddTime[32];
    char szAddEndTime[32];
} TNetCarAlarmLogCfg;

/* One face alarm-log entry with the matched library member. */
typedef struct TNetAlarmLogItem {
    int32_t nChnId;
    char szTime[32];
    int32_t nSimilar;
    char szPicPath[128];
    char szCtrlLibMemPath[128];
    char szName[65];
    ENetSexType eSexType;
    ENetIdType eIdType;
    char szIdNumber[33];
    TNetBirthDate tBirthDate;
    char szAddress[97];
    char szPhoneCode[33];
    int32_t nLabelNum;
    TNetLabelInfo atLabel[NET_MAX_LABEL_NUM];
    char szOperator[97];
    char szAddTime[32];
    char szMemberPicPath[128];
} TNetAlarmLogItem;

typedef struct TNetAlarmLogList {
    uint32_t bFinish;
    uint32_t dwTotalNum;
    uint32_t dwItemNum; /* valid entries of atItem */
    TNetAlarmLogItem atItem[NET_MAX_SEARCH_ITEM_NUM];
    char szLastResultTime[32];
} TNetAlarmLogList;

/* Entry i of both arrays is one car alarm-log entry. */
typedef struct TNetCarAlarmLogList {
    uint32_t bFinish;
    uint32_t dwTotalNum;
    uint32_t dwItemNum;
    TNetCarSnapItem atCarSnap[NET_MAX_SEARCH_ITEM_NUM];
    TNetCarLibMemberInfo atCarLibMember[NET_MAX_SEARCH_ITEM_NUM];
    char szLastResultTime[32];
} TNetCarAlarmLogList;

/* The largest picture a face snapshot search compares with. */
#define NET_MAX_FACE_SNAP_PIC_LEN 2097152

/* Condition of the face snapshot search; with pPicData and nPicDataLen above 0 the results are ranked
 * against that picture (nSimilar is then sent too). */
typedef struct TNetFaceSnapCfg {
    int32_t nChnNum;
    int32_t anChnId[NET_MAX_SEARCH_CHN_NUM];
    int32_t nStartIndex;
    int32_t nNeedNum;
    char szStartTime[32];
    char szEndTime[32];
    int32_t nSimilar;
    const uint8_t *pPicData;
    int32_t nPicDataLen; /* at most NET_MAX_FACE_SNAP_PIC_LEN */
} TNetFaceSnapCfg;

typedef struct TNetPersonSnapCfg {
    int32_t nChnNum;
    int32_t anChnId[NET_MAX_SEARCH_CHN_NUM];
    int32_t nStartIndex;
    int32_t nNeedNum;
    char szStartTime[32];
    char szEndTime[32];
    uint8_t abyReserved[8];
} TNetPersonSnapCfg;

/* Texts are sent only when not empty, kinds and colours only when they hold a value with a word. */
typedef struct TNetCarSnapCfg {
    int32_t nChnNum;
    int32_t anChnId[NET_MAX_SEARCH_CHN_NUM];
    int32_t nStartIndex;
    int32_t nNeedNum;
    char szStartTime[32];
    char szEndTime[32];
    char szCarNo[97];
    ENetVehicleType eVehicleType;
    ENetPlateColor ePlateColor;
    ENetVehicleColor eVehicleColor;
    char szCarBrand[49];
    ENetIllegalParkEvent eEventType;
    char szEventDesc[385];
} TNetCarSnapCfg;

typedef struct TNetFaceSnapItem {
    int32_t nChnId;
    char szTime[32];
    int32_t nAge;
    ENetSexType eSexType;
    char szPicPath[128];
    char szOrgPicUrl[128];
    int32_t nScore;
    TNetUploadStateInfo tUploadState;
    TNetUploadStateInfo tOrgPicUploadState;
} TNetFaceSnapItem;

typedef struct TNetPersonSnapItem {
    int32_t nChnId;
    char szTime[32];
    char szPicPath[128];
} TNetPersonSnapItem;

typedef struct TNetFaceSnapList {
    uint32_t bFinish;
    uint32_t dwTotalNum;
    uint32_t dwItemNum; /* valid entries of atItem */
    TNetFaceSnapItem atItem[NET_MAX_SEARCH_ITEM_NUM];
    char szLastResultTime[32];
} TNetFaceSnapList;

typedef struct TNetPersonSnapList {
    uint32_t bFinish;
    uint32_t dwTotalNum;
    uint32_t dwItemNum;
    TNetPersonSnapItem atItem[NET_MAX_SEARCH_ITEM_NUM];
    char szLastResultTime[32];
} TNetPersonSnapList;

typedef struct TNetCarSnapList {
    uint32_t bFinish;
    uint32_t dwTotalNum;
    uint32_t dwItemNum;
    TNetCarSnapItem atItem[NET_MAX_SEARCH_ITEM_NUM];
    char szLastResultTime[32];
} TNetCarSnapList;

#pragma pack(pop)

/* What the analysis service can do. Each fills the caller's record without clearing it first (a missing
 * element keeps the field; masks are OR-ed in), but dwSearchType and the upload-capability counts start at
 * 0. A null record: ERR_NET_INVALID_PARAM. */
NET_API int NET_GetAlgEngineCap(uint32_t dwHandle, TNetAlgEngineCap *ptAlgEngineCap);
NET_API int NET_GetAiProcessCap(uint32_t dwHandle, TNetAiProcessCap *ptAiProcessCap);
NET_API int NET_GetNvrVAPDataCap(uint32_t dwHandle, TNetNvrVAPDataCap *ptNvrVAPDataCap);
NET_API int NET_GetSearchCap(uint32_t dwHandle, TNetSearchCap *ptSearchCap);
NET_API int NET_GetCtrlLibCap(uint32_t dwHandle, TNetCtrlLibCap *ptCtrlLibCap);
/* Reads nChnId from the record. */
NET_API int NET_GetAisChnCap(uint32_t dwHandle, TNetAisChnCap *ptAisChnCap);
NET_API int NET_GetNvrAiuCap(uint32_t dwHandle, TNetNvrAiuCap *ptNvrAiuCap);

/* The recorder's latest detection snapshots of the channels in pszChnIds ("1,2,5", sent as it is) of the kind
 * eMsgType (ALGTYPE_ value, or 65535 for all), and its latest comparison alarms. The picture pointers of the
 * items are never touched. The detection list keeps what the caller put in fields the answer leaves out; the
 * alarm list is cleared first. A null text or record: ERR_NET_INVALID_PARAM. */
#define NET_RECENT_MSG_ALL 65535
NET_API int NET_GetRecentDetectSnapList(uint32_t dwHandle, const char *pszChnIds, uint32_t eMsgType,
                                        TNetDetectSnapList *ptDetectSnapList);
NET_API int NET_GetRecentCmpAlarmList(uint32_t dwHandle, TNetCmpAlarmList *ptCmpAlarmList);

/* One page of the comparison alarm logs. The answer record is cleared first; a successful answer holds
 * dwItemNum entries (0 to 36). A null record: ERR_NET_INVALID_PARAM. */
NET_API int NET_LogAlarmSearch(uint32_t dwHandle, TNetAlarmLogCfg tCfg, TNetAlarmLogList *ptList);
NET_API int NET_CarLogAlarmSearch(uint32_t dwHandle, TNetCarAlarmLogCfg tCfg, TNetCarAlarmLogList *ptList);

/* One page of the stored face, person or car snapshots. The answer record is cleared first; a successful
 * answer holds dwItemNum entries (0 to 36). A null record, or a face picture longer than
 * NET_MAX_FACE_SNAP_PIC_LEN: ERR_NET_INVALID_PARAM. A face search with a picture needs two of the SDK's four
 * 5 MB buffers: ERR_NET_ALLOC_MEM_FAILED or ERR_NET_SEND_OUT_MEM when they are taken. */
NET_API int NET_FaceSnapSearch(uint32_t dwHandle, TNetFaceSnapCfg tFaceSnapCfg, TNetFaceSnapList *ptList);
NET_API int NET_PersonSnapSearch(uint32_t dwHandle, TNetPersonSnapCfg tPersonSnapCfg, TNetPersonSnapList *ptList);
NET_API int NET_CarSnapSearch(uint32_t dwHandle, TNetCarSnapCfg tCarSnapCfg, TNetCarSnapList *ptList);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define NETSDK_ANALYSIS_ASSERT_SIZE(t, n) static_assert(sizeof(t) == (n), #t " layout")
#else
#define NETSDK_ANALYSIS_ASSERT_SIZE(t, n) _Static_assert(sizeof(t) == (n), #t " layout")
#endif
NETSDK_ANALYSIS_ASSERT_SIZE(TNetUploadStateInfo, 160);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetLabelInfo, 198);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetCarSnapItem, 1122);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetBirthDate, 12);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetAlarmLogCfg, 981);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetCarAlarmLogCfg, 1234);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetAlgEngineCap, 12);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetNvrAiuCap, 164);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetNvrVAPDataCap, 140);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetAisChnCap, 24);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetCtrlLibCap, 20);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetUploadAlgType, 40);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetAiProcessUpload, 124);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetAiProcessCap, 1308);
/* The picture pointer takes the platform's pointer size. */
NETSDK_ANALYSIS_ASSERT_SIZE(TNetFaceSnapCfg, 596 + sizeof(void *));
NETSDK_ANALYSIS_ASSERT_SIZE(TNetPersonSnapCfg, 596);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetCarSnapCfg, 1135);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetFaceSnapItem, 624);
NETSDK_ANALYSIS_ASSERT_SIZE(TNetPersonSnapItem, 164);
#undef NETSDK_ANALYSIS_ASSERT_SIZE

#endif
