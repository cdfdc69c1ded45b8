/*
 * The recorder's per-channel detection algorithms: which channels take part
 * in intelligent analysis, which algorithms run on each channel and where,
 * the parameters of one algorithm on one channel, and the recorder's default
 * parameters of the face, car and person algorithms (the person defaults
 * with their schedule and linkage).
 *
 * Each enumerated field holds one value at a time; a value without a wire
 * word is left out of a request. Records are packed to 1 byte.
 */
#ifndef NETSDK_NETSDKDETECTALG_H
#define NETSDK_NETSDKDETECTALG_H

#include <stdint.h>

#include "netsdkanalysis.h"
#include "netsdkdetect.h"
#include "netsdkdetectlink.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_INTELL_CHN_NUM 128    /* channels of an analysis channel list */
#define NET_MAX_DETECT_CHN_NUM 128    /* channels of an algorithm list */
#define NET_MAX_CHN_DETECT_ALG_NUM 4  /* algorithms of one channel */
#define NET_MAX_DETECT_UPLOAD_NUM 16  /* upload destinations of one algorithm */
#define NET_DETECT_DEF_FACE 0         /* sections of TNetChnDetectAlgDefParam */
#define NET_DETECT_DEF_CAR 1
#define NET_DETECT_DEF_PERSON 2
#define NET_DETECT_DEF_NUM 3

/* Where an algorithm runs (DETECTMODE_LOCAL, DETECTMODE_REMOTE). */
typedef uint32_t ENetDetectMode;
/* How repeated snapshots are reduced (RMREPEAT_H_SCORE, RMREPEAT_FIRST_OK). */
typedef uint32_t ENetRmRepeatMode;
/* Snapshot quality (SNAPQUALITY_HIGH, SNAPQUALITY_MIDIUM, SNAPQUALITY_LOW). */
typedef uint32_t ENetSnapPicQuality;

#pragma pack(push, 1)

typedef struct TNetIntellChnInfo {
    int32_t nChnId;
    int32_t nDevId;
    int32_t nDevSrcId;
    char szChnAlias[97];
    uint32_t bNormalAdd; /* read only */
    char szIpAddr[33];
    uint32_t bStatus; /* read only */
} TNetIntellChnInfo;

typedef struct TNetIntellChnList {
    int32_t nNum; /* 0 to 128 */
    TNetIntellChnInfo atIntellChn[NET_MAX_INTELL_CHN_NUM];
} TNetIntellChnList;

typedef struct TNetDetectAlgState {
    uint32_t bEnable;
    ENetDetectAlgType eAlgType;
    ENetDetectMode eDetectMode;
} TNetDetectAlgState;

typedef struct TNetAipDetectChn {
    int32_t nChnId;
    int32_t nAlgNum; /* 0 to 4 */
    TNetDetectAlgState atDetectAlg[NET_MAX_CHN_DETECT_ALG_NUM];
} TNetAipDetectChn;

typedef struct TNetAipDetectChnAlgList {
    int32_t nNum; /* 0 to 128 */
    TNetAipDetectChn atAiChn[NET_MAX_DETECT_CHN_NUM];
} TNetAipDetectChnAlgList;

typedef struct TNetDetectUpload {
    ENetUploadType eType;
    uint32_t bEnable;
    uint32_t dwPicType; /* one ENetUploadPicType value */
} TNetDetectUpload;

typedef struct TNetDetectAlgParam {
    uint32_t bEnable;
    ENetDetectAlgType eAlgType;
    ENetDetectMode eDetectMode;
    char szEngineName[65]; /* sent and read as it is */
    TNetDetectRegion tRectRegion; /* nX, nY: StartX, StartY */
    int32_t nSensitivity;
    ENetRmRepeatMode eRmRepeatMode;
    uint32_t bOnlyDetectPic;
    int32_t nDetectInterval;
    ENetSnapPicQuality eSnapPicQuality;
    char szCarDefProvince[49];
    int32_t nReplaceScore;
    ENetDetectAlgType eProcessAlgType;
    int32_t nUploadNum; /* 0 to 16 */
    TNetDetectUpload atUpload[NET_MAX_DETECT_UPLOAD_NUM];
    uint32_t bNotUseMobileNet;
} TNetDetectAlgParam;

typedef struct TNetChnDetectAlgParam {
    int32_t nChnId;
    TNetDetectAlgParam tParam;
} TNetChnDetectAlgParam;

typedef struct TNetDetectAlgDefParam {
    TNetDetectAlgParam tParam;
    TNetDetectTimeList tTimeList; /* filled for the person section only */
    TNetDetectLinkMode tLinkMode; /* filled for the person section only; nIndex never touched */
} TNetDetectAlgDefParam;

typedef struct TNetChnDetectAlgDefParam {
    TNetDetectAlgDefParam atDefParam[NET_DETECT_DEF_NUM]; /* NET_DETECT_DEF_ */
} TNetChnDetectAlgDefParam;

#pragma pack(pop)

/*
 * Getters fill the caller's record without clearing it first: what the
 * answer leaves out keeps the caller's value. Counts are held to the arrays,
 * and a list that holds no entry claims none. A null record:
 * ERR_NET_INVALID_PARAM.
 */
NET_API int NET_GetIntellChnList(uint32_t dwHandle, int32_t nChnIdStart, int32_t nMaxNum,
                                 TNetIntellChnList *ptIntellChnList);
/* Sends the first nNum entries (held to 128); bNormalAdd and bStatus are not sent. */
NET_API int NET_SetIntellChnList(uint32_t dwHandle, TNetIntellChnList tIntellChnList);
NET_API int NET_GetAipDetectChnAlgList(uint32_t dwHandle, TNetAipDetectChnAlgList *ptList);
/* An eAlgType without a word removes by channel alone. */
NET_API int NET_DelChnDetectAlgCfg(uint32_t dwHandle, int32_t nChnId, ENetDetectAlgType eAlgType);
/* ptParam->nChnId becomes nChnId once the request went out, whatever the answer. */
NET_API int NET_GetChnDetectAlgParam(uint32_t dwHandle, int32_t nChnId, ENetDetectAlgType eAlgType,
                                     TNetChnDetectAlgParam *ptParam);
NET_API int NET_SetChnDetectAlgParam(uint32_t dwHandle, TNetChnDetectAlgParam tParam);
/* A section the answer does not name keeps the caller's values. */
NET_API int NET_GetChnDetectAlgDefParam(uint32_t dwHandle, TNetChnDetectAlgDefParam *ptDefParam);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define NETSDK_DETECTALG_ASSERT_SIZE(t, n) static_assert(sizeof(t) == (n), #t " layout")
#else
#define NETSDK_DETECTALG_ASSERT_SIZE(t, n) _Static_assert(sizeof(t) == (n), #t " layout")
#endif
NETSDK_DETECTALG_ASSERT_SIZE(TNetIntellChnInfo, 150);
NETSDK_DETECTALG_ASSERT_SIZE(TNetIntellChnList, 19204);
NETSDK_DETECTALG_ASSERT_SIZE(TNetAipDetectChn, 56);
NETSDK_DETECTALG_ASSERT_SIZE(TNetDetectAlgParam, 370);
NETSDK_DETECTALG_ASSERT_SIZE(TNetChnDetectAlgParam, 374);
#undef NETSDK_DETECTALG_ASSERT_SIZE

#endif
