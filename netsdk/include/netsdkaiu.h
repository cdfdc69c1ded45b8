/*
 * The recorder's analysis units (which channels they can analyse, a manual
 * trigger, the latest pictures they produced) and its manual events (a
 * manual event recording with its record id, and the list of predefined
 * events). No text of these calls is converted between GBK and UTF-8: names,
 * descriptions and paths travel byte for byte both ways.
 *
 * Records are packed to 1 byte.
 */
#ifndef NETSDK_NETSDKAIU_H
#define NETSDK_NETSDKAIU_H

#include <stdint.h>

#include "netsdkanalysis.h"
#include "netsdkexport.h"
#include "netsdkwsmsg.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_AIU_CHN_NUM 32        /* channels of one capability answer */
#define NET_MAX_AIU_GROUP_NUM 10      /* picture groups of the recent-picture answer */
#define NET_MAX_AIU_GROUP_PIC_NUM 5   /* pictures of one group */
#define NET_MAX_AIU_FACE_NUM 16       /* faces of one picture */
#define NET_MAX_AIU_PLATE_NUM 32      /* plates of one picture */
#define NET_MAX_AIU_UPLOAD_NUM 4      /* public-security uploads of one picture */
#define NET_MAX_MANUAL_EVENT_NUM 32   /* predefined manual events */

/* What a unit analyses; another value sends no kind. */
typedef enum ENetAiuType {
    AIUTYPE_UNKNOWN = 0,
    AIUTYPE_FACE = 1,
    AIUTYPE_CAR = 2
} ENetAiuType;

typedef enum ENetAiuSizeType {
    AIUSIZE_UNKNOWN = 0,
    AIUSIZE_ORIGINAL = 1,
    AIUSIZE_SMALL = 2
} ENetAiuSizeType;

/* How the picture came about. */
typedef enum ENetAiuDetectType {
    AIUDETECT_UNKNOWN = 0,
    AIUDETECT_MANUAL = 1,
    AIUDETECT_AUTO = 2
} ENetAiuDetectType;

#pragma pack(push, 1)

typedef struct TNetAiuChnCap {
    int32_t nChnId;
    uint32_t bFaceDetect;
    uint32_t bCarPlateDet;
} TNetAiuChnCap;

typedef struct TNetAiuChnCapList {
    int32_t nNum; /* valid entries of atChnCap */
    TNetAiuChnCap atChnCap[NET_MAX_AIU_CHN_NUM];
} TNetAiuChnCapList;

typedef struct TNetAiuRegion {
    int32_t nX;
    int32_t nY;
    int32_t nW;
    int32_t nH;
} TNetAiuRegion;

/* nId: the public-security platform; eState only "noupload", "uploading" or "uploaded" (else left as it was). */
typedef struct TNetAiuUploadState {
    int32_t nId;
    ENetUploadState eState;
} TNetAiuUploadState;

typedef struct TNetAiuSnapPic {
    uint64_t qwFileId;
    char szFilePath[512];
    ENetPicFormat ePicFormat;
    char szSnapTime[32];
    ENetAiuSizeType eSizeType;
    ENetAiuDetectType eDetectType;
    int32_t nScore;
    int32_t nFaceNum; /* valid entries of atFace */
    TNetAiuRegion atFace[NET_MAX_AIU_FACE_NUM];
    int32_t nCarPlateNum; /* valid entries of atCarPlate; a plate's region is its tRectPos */
    TNetDetectCarInfo atCarPlate[NET_MAX_AIU_PLATE_NUM];
    int32_t nUploadNum; /* valid entries of atUpload */
    TNetAiuUploadState atUpload[NET_MAX_AIU_UPLOAD_NUM];
} TNetAiuSnapPic;

/* Every group holds nPicNum pictures; picture p of group g stands at index g * 5 + p. */
typedef struct TNetAiuRecentSnapPicList {
    int32_t nCurDayTotal;
    int32_t nGroupNum;
    int32_t nPicNum;
    TNetAiuSnapPic atSnapPic[NET_MAX_AIU_GROUP_NUM * NET_MAX_AIU_GROUP_PIC_NUM];
} TNetAiuRecentSnapPicList;

/* A manual event recording to start (the recorder's units for the times). */
typedef struct TNetManualEventRec {
    int32_t nNvrChnId;
    int32_t nNvrChnEncId;
    char szEvtName[49];
    char szEvtDesc[193];
    int32_t nPreRecTime;
    int32_t nRecDelay;
    uint32_t bSnapPic;
} TNetManualEventRec;

/* New name and description of the recording nRecId (as NET_StartEventRec returned it). */
typedef struct TNetManualEventRecInfo {
    int32_t nRecId;
    char szEvtName[49];
    char szEvtDesc[193];
} TNetManualEventRecInfo;

typedef struct TNetManualEvent {
    char szName[49];
    char szDesc[193];
    uint32_t bDefault;
} TNetManualEvent;

typedef struct TNetManualEventCfg {
    uint32_t bEventSnap;
    int32_t nNum; /* valid entries of atManualEvent */
    TNetManualEvent atManualEvent[NET_MAX_MANUAL_EVENT_NUM];
} TNetManualEventCfg;

typedef struct TNetManualEventCap {
    uint32_t bSup;
    int32_t nEvtMaxNum; /* manual events the recorder keeps */
} TNetManualEventCap;

#pragma pack(pop)

/* Which of the channels in pszChnIds ("1,2,5", sent as it is) can detect faces or plates; the record is
 * cleared first. A null text or record: ERR_NET_INVALID_PARAM. */
NET_API int NET_GetAiuChnCap(uint32_t dwHandle, const char *pszChnIds, TNetAiuChnCapList *ptChnCapList);
/* The latest pictures of a channel's unit of kind eAiuType (ENetAiuType); the record is cleared first. */
NET_API int NET_GetAiuRecentSnapPicList(uint32_t dwHandle, int32_t nChnId, uint32_t eAiuType,
                                        TNetAiuRecentSnapPicList *ptPicList);
/* Asks the unit of kind eAiuType to analyse the channel now. */
NET_API int NET_AiuManualTrig(uint32_t dwHandle, int32_t nChnId, uint32_t eAiuType);

/* Starts a manual event recording; *pnRecId gets its record id (unchanged when the answer has none). */
NET_API int NET_StartEventRec(uint32_t dwHandle, TNetManualEventRec tEventRec, int32_t *pnRecId);
NET_API int NET_SetEventRecInfo(uint32_t dwHandle, TNetManualEventRecInfo tRecInfo);
/* The predefined manual events; the record is cleared first. */
NET_API int NET_GetManualEventInfo(uint32_t dwHandle, TNetManualEventCfg *ptCfg);
/* Writes the first nNum events (never more than the record holds); a list too long for the request:
 * ERR_NET_SEND_OUT_MEM. */
NET_API int NET_SetManualEventInfo(uint32_t dwHandle, TNetManualEventCfg tCfg);
NET_API int NET_GetManualEventCap(uint32_t dwHandle, TNetManualEventCap *ptCap);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define NETSDK_AIU_ASSERT_SIZE(t, n) static_assert(sizeof(t) == (n), #t " layout")
#else
#define NETSDK_AIU_ASSERT_SIZE(t, n) _Static_assert(sizeof(t) == (n), #t " layout")
#endif
NETSDK_AIU_ASSERT_SIZE(TNetAiuChnCap, 12);
NETSDK_AIU_ASSERT_SIZE(TNetAiuChnCapList, 388);
NETSDK_AIU_ASSERT_SIZE(TNetAiuRegion, 16);
NETSDK_AIU_ASSERT_SIZE(TNetAiuUploadState, 8);
NETSDK_AIU_ASSERT_SIZE(TNetAiuSnapPic, 3940);
NETSDK_AIU_ASSERT_SIZE(TNetAiuRecentSnapPicList, 197012);
NETSDK_AIU_ASSERT_SIZE(TNetManualEventRec, 262);
NETSDK_AIU_ASSERT_SIZE(TNetManualEventRecInfo, 246);
NETSDK_AIU_ASSERT_SIZE(TNetManualEvent, 246);
NETSDK_AIU_ASSERT_SIZE(TNetManualEventCfg, 7880);
NETSDK_AIU_ASSERT_SIZE(TNetManualEventCap, 8);
#undef NETSDK_AIU_ASSERT_SIZE

#endif
