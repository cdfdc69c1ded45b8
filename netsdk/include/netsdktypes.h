/* Exported records and callback types shared by several of corvalink's calls. */
#ifndef NETSDK_NETSDKTYPES_H
#define NETSDK_NETSDKTYPES_H

#include <stdint.h>

#pragma pack(push, 1)
/* Filled from a login answer. */
typedef struct TNetLoginErrInfo {
    int32_t nLoginRetryTimes; /* login attempts the device still allows */
    int32_t nLoginLockedTime; /* how long the account stays locked */
} TNetLoginErrInfo;

/* What one download callback brings. */
typedef enum ENetDownloadState {
    DOWNLOADSTATE_DATA = 8,  /* the next piece of the file */
    DOWNLOADSTATE_DONE = 16, /* the last call: the download ended well */
    DOWNLOADSTATE_FAIL = 32  /* the last call: it failed (the result code says why) */
} ENetDownloadState;

/* The result record of a download callback: with DOWNLOADSTATE_DATA the next piece, which lives only for the
 * call; with the two end states both fields are 0. */
typedef struct TNetDownloadData {
    ENetDownloadState eState;
    uint8_t *pbyData;
    int32_t nDataLen;
} TNetDownloadData;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TNetLoginErrInfo) == 8, "TNetLoginErrInfo is an 8-byte record");
#endif

/* The operation that a queued task or a callback result belongs to. */
typedef enum ENetInterType {
    INTERTYPE_GetChnVideoEncAsync = 1,
    INTERTYPE_GetChnAudioEncAsync = 2,
    INTERTYPE_CtrlLibExportGetFileAsync = 3,
    INTERTYPE_CarPlateExportGetFileAsync = 4
} ENetInterType;

/*
 * Result callback of the asynchronous calls and of downloads: handle, result
 * code, the caller's value, the result record, its length in bytes, and the
 * kind of operation (ENetInterType). The user value is pointer-sized so
 * callers may pass one. A callback that blocks holds up the thread that calls
 * it.
 */
typedef void (*PFAsyncResultNty)(uint32_t dwHandle, int32_t nRet, uintptr_t dwUser, void *pData, uint32_t dwDataLen,
                                 uint32_t eType);
typedef PFAsyncResultNty PFNetCallBack;

#pragma pack(push, 1)
/* The six values of one callback, in the callback's order (for callers that keep or forward them). */
typedef struct TNetCallBackInfo {
    uint32_t dwHandle;
    int32_t nRet;
    void *pUser;
    void *pResult;      /* valid only during the callback */
    int32_t nResultLen; /* sizeof(TNetDownloadData) for a download */
    ENetInterType eType;
} TNetCallBackInfo;
#pragma pack(pop)

#endif
