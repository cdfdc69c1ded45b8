/*
 * The recorder's analysis engines and per-channel big-data settings: the
 * installed engines, loading an engine in chunks and unloading one through
 * tasks that live on the recorder (the SDK keeps nothing between the calls of
 * a task, only the task number the recorder gave), and which event videos,
 * common videos, audio and pictures a channel uploads to which destinations.
 *
 * Records are packed to 1 byte.
 */
#ifndef NETSDK_NETSDKALGENGINE_H
#define NETSDK_NETSDKALGENGINE_H

#include <stdint.h>

#include "netsdkanalysis.h"
#include "netsdkdetectlink.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_ALG_ENGINE_NUM 16     /* engines of a list */
#define NET_MAX_VAP_UPLOAD_NUM 16     /* destinations of one kind of data */
#define NET_MAX_VAP_EVENT_NUM 16      /* event names of the event videos */
#define NET_MAX_VAP_CHN_NUM 16        /* channels of one query and entries of its answer */

#pragma pack(push, 1)

typedef struct TNetAlgEngineInfo {
    char szName[65];
    uint32_t dwSize;
    uint32_t dwSupptType; /* ENGINESUPPT_ bits, only added to */
} TNetAlgEngineInfo;

/* Pass it zeroed: the engines' kinds are OR-ed in. */
typedef struct TNetAlgEngineList {
    int32_t nNum; /* 0 to 16 */
    TNetAlgEngineInfo atAlgEngine[NET_MAX_ALG_ENGINE_NUM];
} TNetAlgEngineList;

typedef struct TNetVAPUpload {
    uint32_t bEnable;
    ENetUploadType eMode;
} TNetVAPUpload;

typedef struct TNetVAPUploadCfg {
    uint32_t bNotUseMobileNet;
    int32_t nUploadNum; /* 0 to 16 */
    TNetVAPUpload atUpload[NET_MAX_VAP_UPLOAD_NUM];
} TNetVAPUploadCfg;

typedef struct TNetVAPEventVideo {
    uint32_t bNotUseMobileNet;
    int32_t nUploadNum; /* 0 to 16 */
    TNetVAPUpload atUpload[NET_MAX_VAP_UPLOAD_NUM];
    int32_t nEventNum; /* 0 to 16 */
    char aszEventName[NET_MAX_VAP_EVENT_NUM][97];
} TNetVAPEventVideo;

typedef struct TNetAisVAPDataCfg {
    int32_t nChnId;
    TNetVAPEventVideo tEventVideo;
    TNetVAPUploadCfg tCommonVideo;
    TNetVAPUploadCfg tCommonAudio;
    TNetVAPUploadCfg tCommonPic;
    TNetDetectTimeList tGuardTime;
} TNetAisVAPDataCfg;

typedef struct TNetAisVAPDataQuery {
    int32_t nChnNum; /* 0 to 16 */
    int32_t anChnId[NET_MAX_VAP_CHN_NUM];
    uint32_t bGuardTime;
} TNetAisVAPDataQuery;

typedef struct TNetAisVAPDataCfgList {
    int32_t nNum; /* 0 to 16 */
    TNetAisVAPDataCfg atVAPDataCfg[NET_MAX_VAP_CHN_NUM];
} TNetAisVAPDataCfgList;

#pragma pack(pop)

NET_API int NET_GetAlgEngineList(uint32_t dwHandle, TNetAlgEngineList *ptList);

/* Loading: create with the engine's whole size, send its bytes chunk by chunk, destroy. A negative nDataLen,
 * or one too long to send: ERR_NET_INVALID_PARAM before anything else. A null pData sends no data. */
NET_API int NET_CreateLoadAlgEngineTask(uint32_t dwHandle, uint32_t dwSize, int32_t *pnTaskId);
NET_API int NET_UploadAlgEngine(uint32_t dwHandle, int32_t nTaskId, const char *pData, int32_t nDataLen);
NET_API int NET_DestroyLoadAlgEngineTask(uint32_t dwHandle, int32_t nTaskId);

/* Unloading: create with the engine's name (sent as it is), poll until *pbFinish is 1, destroy. */
NET_API int NET_CreateUnloadAlgEngineTask(uint32_t dwHandle, const char *pszName, int32_t *pnTaskId);
NET_API int NET_GetUnloadAlgEngineProgress(uint32_t dwHandle, int32_t nTaskId, uint32_t *pbFinish);
NET_API int NET_DestroyUnloadAlgEngineTask(uint32_t dwHandle, int32_t nTaskId);

/* The big-data settings of the first nChnNum channels (held to 16); the answer's counts are held to the
 * arrays, and a list that holds no entry claims none. Set sends one channel. */
NET_API int NET_GetAisVAPDataCfg(uint32_t dwHandle, TNetAisVAPDataQuery tQuery, TNetAisVAPDataCfgList *ptList);
NET_API int NET_SetAisVAPDataCfg(uint32_t dwHandle, TNetAisVAPDataCfg tCfg);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define NETSDK_ALGENGINE_ASSERT_SIZE(t, n) static_assert(sizeof(t) == (n), #t " layout")
#else
#define NETSDK_ALGENGINE_ASSERT_SIZE(t, n) _Static_assert(sizeof(t) == (n), #t " layout")
#endif
NETSDK_ALGENGINE_ASSERT_SIZE(TNetAlgEngineInfo, 73);
NETSDK_ALGENGINE_ASSERT_SIZE(TNetAisVAPDataCfg, 2684);
NETSDK_ALGENGINE_ASSERT_SIZE(TNetAisVAPDataQuery, 72);
#undef NETSDK_ALGENGINE_ASSERT_SIZE

#endif
