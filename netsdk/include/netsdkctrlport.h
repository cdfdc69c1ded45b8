/*
 * Exporting a comparison library into files on the recorder, and importing
 * one from a file sent in pieces. No call names a task: each addresses the
 * recorder's one export or import task. An export is prepared (the whole
 * library or a list of members), the recorder writes its files, the caller
 * polls and destroys it; an import announces its size, sends the file in
 * pieces placed by their offsets, starts, is polled, its failed members read,
 * and destroyed.
 *
 * Records are packed to 1 byte.
 */
#ifndef NETSDK_NETSDKCTRLPORT_H
#define NETSDK_NETSDKCTRLPORT_H

#include <stdint.h>

#include "netsdkanalysis.h"
#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_EXPORT_KEY_NUM 36   /* members one part export takes */
#define NET_MAX_EXPORT_FILE_NUM 20  /* files one answer lists */
#define NET_EXPORT_FILE_NAME_LEN 512
#define NET_MAX_IMPORT_PIECE_LEN 1048576 /* bytes one import piece takes */
#define NET_MAX_IMPORT_ERR_NAME_NUM 100  /* failed names in one page */

typedef enum ENetCtrlLibExportType {
    CTRLLIBEXPORT_WHOLE = 1,
    CTRLLIBEXPORT_PART = 2
} ENetCtrlLibExportType;

/* The export task's state; single bits, one value at a time. */
typedef enum ENetCtrlLibExportState {
    EXPORTSTATE_IDLE = 1,
    EXPORTSTATE_CREAT_FILE = 2,
    EXPORTSTATE_CREAT_FILE_DONE = 4,
    EXPORTSTATE_EXPORTING = 8,
    EXPORTSTATE_DONE = 16,
    EXPORTSTATE_ERR = 32
} ENetCtrlLibExportState;

/* The import task's state; single bits, one value at a time ("err" is 64 here, 32 in the export). */
typedef enum ENetCtrlLibImportState {
    IMPORTSTATE_IDLE = 1,
    IMPORTSTATE_PREPARING = 2,
    IMPORTSTATE_SENDING = 4,
    IMPORTSTATE_IMPORTING = 8,
    IMPORTSTATE_DONE = 16,
    IMPORTSTATE_DONE_ERR = 32,
    IMPORTSTATE_ERR = 64,
    IMPORTSTATE_OVER_SUP_NUM = 128
} ENetCtrlLibImportState;

#pragma pack(push, 1)

typedef struct TNetCtrlLibExportCfg {
    char szLibName[97];         /* converted by the encoding setting */
    char szGuiExportPath[512];  /* sent as its bytes, also when empty */
    ENetCtrlLibExportType eExportType; /* another value sends neither the type nor keys */
    int32_t nKeyNum;            /* valid entries of adwPrimaryKey for a part export (at most 36 are sent) */
    uint32_t adwPrimaryKey[NET_MAX_EXPORT_KEY_NUM];
    ENetBatchClientType eClientType; /* another value sends no client */
} TNetCtrlLibExportCfg;

typedef struct TNetCtrlLibExportFileList {
    int32_t nNum; /* entries filled */
    char aszFileName[NET_MAX_EXPORT_FILE_NUM][NET_EXPORT_FILE_NAME_LEN];
} TNetCtrlLibExportFileList;

typedef struct TNetCtrlLibExportPrepareInfo {
    uint32_t dwNeedSpace; /* as the recorder reports it */
    TNetCtrlLibExportFileList tFileList;
} TNetCtrlLibExportPrepareInfo;

/* One piece of an import file; pData's bytes travel Base64-encoded. */
typedef struct TNetCtrlLibImportData {
    char szFileName[512];  /* sent as its bytes */
    int32_t nDataBeginPos; /* the piece's offset in the file */
    int32_t nDataLen;      /* 0 to NET_MAX_IMPORT_PIECE_LEN */
    const uint8_t *pData;
} TNetCtrlLibImportData;

typedef struct TNetCtrlLibImportStart {
    char szLibName[97]; /* converted by the encoding setting */
    ENetBatchClientType eClientType; /* another value sends no client */
    char szGuiPath[512]; /* sent as its bytes, also when empty */
} TNetCtrlLibImportStart;

typedef struct TNetCtrlLibImportState {
    ENetCtrlLibImportState eState; /* 0 for a word outside the table */
    uint32_t dwTotalNum;
    uint32_t dwCurIndex;
} TNetCtrlLibImportState;

typedef struct TNetCtrlLibImportErrCond {
    uint32_t dwBeginIndex;
    uint32_t dwNeedNum;
} TNetCtrlLibImportErrCond;

typedef struct TNetCtrlLibImportErrInfo {
    uint32_t dwTotalNum; /* members that failed */
    int32_t nNum;        /* entries filled */
    char aszName[NET_MAX_IMPORT_ERR_NAME_NUM][65];
} TNetCtrlLibImportErrInfo;

#pragma pack(pop)

/* Prepares the export; *pdwNeedSpace gets the space it needs (left as it was when the answer names none). */
NET_API int NET_CtrlLibExportPrepare(uint32_t dwHandle, TNetCtrlLibExportCfg tCfg, uint32_t *pdwNeedSpace);
/* The same, with the files the export will write. */
NET_API int NET_CtrlLibExportPrepareEx(uint32_t dwHandle, TNetCtrlLibExportCfg tCfg,
                                       TNetCtrlLibExportPrepareInfo *ptInfo);
NET_API int NET_CtrlLibExportCreateTempFile(uint32_t dwHandle, const char *pszFileName);
NET_API int NET_CtrlLibExportDelTempFile(uint32_t dwHandle, const char *pszFileName);
/* Lets the recorder write the export files; ptFileList gets their names (the first 20). */
NET_API int NET_CtrlLibExportCreateFile(uint32_t dwHandle, TNetCtrlLibExportFileList *ptFileList);
/* The export's state into *peState; a state without its word leaves the value and still returns 0. */
NET_API int NET_GetCtrlLibExportState(uint32_t dwHandle, ENetCtrlLibExportState *peState);
NET_API int NET_DestroyCtrlLibExportTask(uint32_t dwHandle);
/*
 * Downloads one export file on the caller's thread: each received piece goes to pfCallBack as
 * DOWNLOADSTATE_DATA (valid only during the call), then one closing call carries the result
 * (DOWNLOADSTATE_DONE with 0, else DOWNLOADSTATE_FAIL with the code the call returns); a null callback
 * drops the file. A name that is empty, "." or "..", holds "/", "\", "?", "#", a blank or a control
 * byte, or is too long for the path: ERR_NET_INVALID_PARAM and no call at all, as for any failure
 * before the request is sent. An answer that is not 2xx is no file: ERR_NET_PARSE_FAILED (302 for a
 * redirect), no piece handed on.
 */
NET_API int NET_CtrlLibExportGetFile(uint32_t dwHandle, const char *pszFileName, PFNetCallBack pfCallBack,
                                     uintptr_t dwUser);
/* The same on a worker thread of the SDK: returns at once (a null name or callback: ERR_NET_INVALID_PARAM);
 * the name is copied. Every failure, also one before the request is sent, ends with the closing call;
 * one still queued at NET_Cleanup gets it there. */
NET_API int NET_CtrlLibExportGetFileAsync(uint32_t dwHandle, const char *pszFileName, PFNetCallBack pfCallBack,
                                          uintptr_t dwUser);

/* Announces an import of dwTotalSize bytes. */
NET_API int NET_CtrlLibImportPrepare(uint32_t dwHandle, uint32_t dwTotalSize);
/* Sends one piece; a negative length, or no data for a positive one: ERR_NET_INVALID_PARAM; a piece longer
 * than NET_MAX_IMPORT_PIECE_LEN: ERR_NET_SEND_OUT_MEM (nothing sent). */
NET_API int NET_CtrlLibImportSend(uint32_t dwHandle, TNetCtrlLibImportData tData);
NET_API int NET_StartCtrlLibImport(uint32_t dwHandle, TNetCtrlLibImportStart tStart);
/* The record is cleared first; an answer without a state fails and leaves it cleared. */
NET_API int NET_GetCtrlLibImportState(uint32_t dwHandle, TNetCtrlLibImportState *ptState);
/* One page of the names of the members that failed (the first 100 of the answer). */
NET_API int NET_GetCtrlLibImportErrInfo(uint32_t dwHandle, TNetCtrlLibImportErrCond tCond,
                                        TNetCtrlLibImportErrInfo *ptInfo);
NET_API int NET_DestroyCtrlLibImportTask(uint32_t dwHandle);

#ifdef __cplusplus
}
#endif

#if defined(__cplusplus)
#define NETSDK_CTRLPORT_ASSERT_SIZE(t, n) static_assert(sizeof(t) == (n), #t " layout")
#else
#define NETSDK_CTRLPORT_ASSERT_SIZE(t, n) _Static_assert(sizeof(t) == (n), #t " layout")
#endif
NETSDK_CTRLPORT_ASSERT_SIZE(TNetCtrlLibExportCfg, 765);
NETSDK_CTRLPORT_ASSERT_SIZE(TNetCtrlLibExportFileList, 10244);
NETSDK_CTRLPORT_ASSERT_SIZE(TNetCtrlLibExportPrepareInfo, 10248);
NETSDK_CTRLPORT_ASSERT_SIZE(ENetCtrlLibExportState, 4);
NETSDK_CTRLPORT_ASSERT_SIZE(TNetCtrlLibImportData, 528);
NETSDK_CTRLPORT_ASSERT_SIZE(TNetCtrlLibImportStart, 613);
NETSDK_CTRLPORT_ASSERT_SIZE(TNetCtrlLibImportState, 12);
NETSDK_CTRLPORT_ASSERT_SIZE(TNetCtrlLibImportErrCond, 8);
NETSDK_CTRLPORT_ASSERT_SIZE(TNetCtrlLibImportErrInfo, 6508);
#undef NETSDK_CTRLPORT_ASSERT_SIZE

#endif
