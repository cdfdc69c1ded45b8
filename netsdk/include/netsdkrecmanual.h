/* Records of manual recording and of the analysis unit's uploads (files on demand, the upload unit number). */
#ifndef NETSDK_NETSDKRECMANUAL_H
#define NETSDK_NETSDKRECMANUAL_H

#include <stddef.h>
#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_UPLOAD_CHN_NUM 16
#define NET_MAX_UPLOAD_FILE_NUM 16

#pragma pack(push, 1)
typedef struct TNetManualRecCfg {
    int32_t nChnId;
    uint32_t bEnable; /* not 0 starts manual recording, 0 stops it */
} TNetManualRecCfg;

typedef struct TNetManualUploadItem {
    int32_t eFileType; /* 1: a short video */
    char szUrl[512];
} TNetManualUploadItem;

typedef struct TNetManualUploadChn {
    int32_t nChnId;
    int32_t nFileNum; /* at most NET_MAX_UPLOAD_FILE_NUM are sent */
    TNetManualUploadItem atUploadItem[NET_MAX_UPLOAD_FILE_NUM];
} TNetManualUploadChn;

typedef struct TNetManualUploadFile {
    int32_t nChnNum; /* at most NET_MAX_UPLOAD_CHN_NUM are sent */
    TNetManualUploadChn atUploadChn[NET_MAX_UPLOAD_CHN_NUM];
} TNetManualUploadFile;

typedef struct TNetUploadPubsecInfo {
    char szUintNo[512];
} TNetUploadPubsecInfo;
#pragma pack(pop)

/* The answers' ErrCode is these calls' result. */
NET_API int NET_SetManualRecCfg(uint32_t dwHandle, TNetManualRecCfg tManualRecCfg);
NET_API int NET_AisManualUploadFile(uint32_t dwHandle, TNetManualUploadFile *ptUploadFile);
NET_API int NET_GetUploadPubsecInfo(uint32_t dwHandle, TNetUploadPubsecInfo *ptUploadPubsecInfo);
NET_API int NET_SetUploadPubsecInfo(uint32_t dwHandle, TNetUploadPubsecInfo tUploadPubsecInfo);

#ifdef __cplusplus
}
static_assert(sizeof(TNetManualRecCfg) == 8, "TNetManualRecCfg is an 8-byte record");
static_assert(sizeof(TNetManualUploadChn) == 8 + 16 * 516, "TNetManualUploadChn holds a head and 16 files");
static_assert(sizeof(TNetManualUploadFile) == 4 + 16 * (8 + 16 * 516), "TNetManualUploadFile holds 16 channels");
#endif

#endif
