/*
 * Device-side tasks on the comparison libraries: copying members of one
 * library into others, adding many members from pictures and a CSV file in
 * one batch, and sending a file the caller holds in memory to a path of the
 * recorder as a multipart form. No call names a task: each addresses the
 * recorder's one copy task or batch task, and the caller drives its order.
 */
#ifndef NETSDK_NETSDKCTRLTASK_H
#define NETSDK_NETSDKCTRLTASK_H

#include <stdint.h>

#include "netsdkanalysis.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_COPY_MEMBER_NUM 36    /* members one copy takes */
#define NET_MAX_COPY_DSTLIB_NUM 32    /* libraries one copy goes into */
#define NET_MAX_COPY_MEMLIST_LEN 255  /* characters of the member keys' text in a copy request */
#define NET_MAX_BATCH_ERR_NAME_NUM 100 /* failed names in one page */

/* The batch task's state; single bits, one value at a time. */
typedef enum ENetCtrlLibBatchState {
    CTRLLIBBATCH_UNKNOWN = 0,
    CTRLLIBBATCH_IDLE = 1,
    CTRLLIBBATCH_PREPARING = 2,
    CTRLLIBBATCH_IMPORTING = 8,
    CTRLLIBBATCH_DONE = 16,
    CTRLLIBBATCH_DONE_ERR = 32,
    CTRLLIBBATCH_ERR = 64,
    CTRLLIBBATCH_OVER_SUP_NUM = 128
} ENetCtrlLibBatchState;

/* What a batch adds from; 0 is a real word. */
typedef enum ENetBatchAddType {
    BATCHADD_PIC_AND_CSV = 0,
    BATCHADD_ONLY_PIC = 1,
    BATCHADD_ONLY_CSV = 2
} ENetBatchAddType;

#pragma pack(push, 1)

/* Members adwPrimaryKey[0..nSrcMemNum) of library szSrcLibName go into the first nDstLibNum libraries. */
typedef struct TNetCtrlLibCopy {
    char szSrcLibName[97];
    int32_t nSrcMemNum;
    uint32_t adwPrimaryKey[NET_MAX_COPY_MEMBER_NUM];
    int32_t nDstLibNum;
    char aszDstLibName[NET_MAX_COPY_DSTLIB_NUM][65];
} TNetCtrlLibCopy;

/* One destination library whose copy had failures, with the names of the members that failed. */
typedef struct TNetCtrlLibCopyErrLib {
    char szLibName[97];
    int32_t nMemNum;
    char aszMemName[NET_MAX_COPY_MEMBER_NUM][65];
} TNetCtrlLibCopyErrLib;

typedef struct TNetCtrlLibCopyErrInfo {
    char szSrcLibName[97];
    int32_t nErrLibNum;
    TNetCtrlLibCopyErrLib atErrLib[NET_MAX_COPY_DSTLIB_NUM];
} TNetCtrlLibCopyErrInfo;

/* A batch's preparation; also what the recorder tells of an interrupted batch (szLibName empty then). */
typedef struct TNetBatchCtrlLibPrepare {
    uint32_t bContinue;
    char szLibName[97];
    ENetBatchClientType eClientType;
    char szMacAdrs[64];
    ENetBatchAddType eAddType;
    char szFilePath[512];
} TNetBatchCtrlLibPrepare;

typedef struct TNetBatchCtrlLibPrepareEx {
    char szLibName[97];
    int32_t nFileNum;
    int32_t nTotalSize;
} TNetBatchCtrlLibPrepareEx;

typedef struct TNetBatchCtrlLibStart {
    ENetBatchAddType eAddType;
    char szLibName[97];
    char szGuiPath[512];
} TNetBatchCtrlLibStart;

typedef struct TNetCtrlLibBatchState {
    ENetCtrlLibBatchState eState;
    uint32_t dwTotalNum;
    uint32_t dwAddNum; /* members added so far */
} TNetCtrlLibBatchState;

/* One page of the names a batch failed to add. */
typedef struct TNetCtrlLibBatchErrInfo {
    uint32_t dwTotalNum;
    int32_t nNum;
    char aszName[NET_MAX_BATCH_ERR_NAME_NUM][65];
} TNetCtrlLibBatchErrInfo;

/* A file to send: szUrl is the request target on the recorder, the caller keeps pszFileData. */
typedef struct TNetUploadFile {
    char szUrl[65];
    char szFileName[97];
    const char *pszFileData;
    int32_t nFileSize;
} TNetUploadFile;

#pragma pack(pop)

/* The copy task. */
NET_API int NET_CtrlLibCopy(uint32_t dwHandle, TNetCtrlLibCopy tCopy);
/* *pdwState gets an ENetEditCtrlLibState (unchanged for a word it does not know). */
NET_API int NET_GetCtrlLibCopyState(uint32_t dwHandle, uint32_t *pdwState);
NET_API int NET_GetCtrlLibCopyErrInfo(uint32_t dwHandle, TNetCtrlLibCopyErrInfo *ptErrInfo);
NET_API int NET_DestroyCtrlLibCopyTask(uint32_t dwHandle);

/* The batch-add task. */
NET_API int NET_GetBatchCtrlLibFreeMemNum(uint32_t dwHandle, uint32_t *pdwFreeNum);
NET_API int NET_GetBatchCtrlLibContinueTask(uint32_t dwHandle, TNetBatchCtrlLibPrepare *ptPrepare);
NET_API int NET_BatchCtrlLibPrepare(uint32_t dwHandle, TNetBatchCtrlLibPrepare tPrepare);
NET_API int NET_BatchCtrlLibPrepareEx(uint32_t dwHandle, TNetBatchCtrlLibPrepareEx tPrepare);
NET_API int NET_StartCtrlLibBatch(uint32_t dwHandle, TNetBatchCtrlLibStart tStart);
NET_API int NET_GetCtrlLibBatchState(uint32_t dwHandle, TNetCtrlLibBatchState *ptState);
NET_API int NET_GetCtrlLibBatchErrInfo(uint32_t dwHandle, uint32_t dwBeginIndex, uint32_t dwNeedNum,
                                       TNetCtrlLibBatchErrInfo *ptErrInfo);
NET_API int NET_CancelContinueCtrlLibBatchTask(uint32_t dwHandle);
NET_API int NET_DestroyCtrlLibBatchTask(uint32_t dwHandle);

/* The file as a multipart form part named "file"; the result is the recorder's statuscode (0 for an answer
 * without one) or a transport code. */
NET_API int NET_UploadFile(uint32_t dwHandle, TNetUploadFile tUploadFile);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define NETSDK_CTRLTASK_ASSERT_SIZE(t, n) static_assert(sizeof(t) == (n), #t " layout")
#else
#define NETSDK_CTRLTASK_ASSERT_SIZE(t, n) _Static_assert(sizeof(t) == (n), #t " layout")
#endif
NETSDK_CTRLTASK_ASSERT_SIZE(TNetCtrlLibCopy, 2329);
NETSDK_CTRLTASK_ASSERT_SIZE(TNetBatchCtrlLibPrepare, 685);
NETSDK_CTRLTASK_ASSERT_SIZE(TNetBatchCtrlLibPrepareEx, 105);
NETSDK_CTRLTASK_ASSERT_SIZE(TNetBatchCtrlLibStart, 613);
#undef NETSDK_CTRLTASK_ASSERT_SIZE

#endif
