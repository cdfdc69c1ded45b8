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

/* Kinds of TNetAsyncResultData.dwKind. */
#define NET_ASYNC_DATA_PIECE 8
/* The last call of a download: it succeeded, or it failed (the result code says why). */
#define NET_ASYNC_DATA_END_OK 16
#define NET_ASYNC_DATA_END_FAILED 32

/* The result record of a download piece: the data lives only for the call. */
typedef struct TNetAsyncResultData {
    uint32_t dwKind;
    void *pData;
    uint32_t dwDataLen;
} TNetAsyncResultData;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TNetLoginErrInfo) == 8, "TNetLoginErrInfo is an 8-byte record");
#endif

/*
 * Result callback of the asynchronous calls and of downloads: handle, result
 * code, the caller's value, the result record, its length in bytes, and the
 * kind of operation. The user value is pointer-sized so callers may pass one.
 */
typedef void (*PFAsyncResultNty)(uint32_t dwHandle, int32_t nRet, uintptr_t dwUser, void *pData, uint32_t dwDataLen,
                                 uint32_t eType);

#endif
