/*
 * Exporting a comparison library into files on the recorder. No call names
 * a task: each addresses the recorder's one export task, which the caller
 * prepares (the whole library or a list of members), lets the recorder write
 * into its files, polls and destroys.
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
#undef NETSDK_CTRLPORT_ASSERT_SIZE

#endif
