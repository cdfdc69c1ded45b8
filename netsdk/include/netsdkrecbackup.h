/* Records of the backup tasks that copy a recorder's recordings or pictures to a destination of its own. */
#ifndef NETSDK_NETSDKRECBACKUP_H
#define NETSDK_NETSDKRECBACKUP_H

#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_BACKUP_SEC_NUM 150
#define NET_MAX_BACKUP_PIC_NUM 150
#define NET_BACKUP_URI_LEN 256

/* Backup states of a section or picture (TNetRecBackupSecState.eState, TNetPicBackupState.aeState). */
#define NET_BACKUP_STATE_IDLE 1
#define NET_BACKUP_STATE_RUN 2
#define NET_BACKUP_STATE_FAIL 3
#define NET_BACKUP_STATE_DONE 4
#define NET_BACKUP_STATE_UNKNOWN 5

/* Recording backup types (NET_StartRecBackupTask). */
#define NET_RECBACKUP_TYPE_BACKUP 1
#define NET_RECBACKUP_TYPE_CLIP 2

#pragma pack(push, 1)
/* A recorded section; the time texts go to the recorder as they stand. */
typedef struct TNetRecBackupSec {
    int32_t nChnId;
    char szStartTime[32];
    char szEndTime[32];
    uint8_t abyReserved[8];
} TNetRecBackupSec;

typedef struct TNetRecBackupSecList {
    int32_t nNum; /* 0 to NET_MAX_BACKUP_SEC_NUM */
    TNetRecBackupSec atSec[NET_MAX_BACKUP_SEC_NUM];
} TNetRecBackupSecList;

typedef struct TNetRecBackupSecState {
    uint64_t qwSysTimeMs; /* the time of day of szSysTime in ms after midnight; 0 without one */
    char szSysTime[32];
    uint32_t eState; /* NET_BACKUP_STATE_, 0 for a state the SDK does not know */
} TNetRecBackupSecState;

typedef struct TNetRecBackupProgress {
    int32_t nNum;
    TNetRecBackupSecState atSecState[NET_MAX_BACKUP_SEC_NUM];
} TNetRecBackupProgress;

typedef struct TNetPicBackupItem {
    int32_t nChnId;
    char szUri[NET_BACKUP_URI_LEN]; /* the picture's URI on the recorder, sent as it stands */
} TNetPicBackupItem;

typedef struct TNetPicBackupList {
    int32_t nNum; /* 0 to NET_MAX_BACKUP_PIC_NUM */
    TNetPicBackupItem atPic[NET_MAX_BACKUP_PIC_NUM];
} TNetPicBackupList;

typedef struct TNetPicBackupState {
    int32_t nNum;
    uint32_t aeState[NET_MAX_BACKUP_PIC_NUM]; /* in the order of the answer */
} TNetPicBackupState;
#pragma pack(pop)

/* A recording backup: create it with sections (the recorder names the task and the bytes they cover), add
 * sections, start it towards the recorder's destination path, poll the sections' states, destroy it. The
 * SDK remembers nothing of a task and enforces no order: the recorder answers for both. */
NET_API int NET_CreateRecBackupTask(uint32_t dwHandle, TNetRecBackupSecList tList, int32_t *pnTaskId,
                                    uint64_t *pqwTotalSize);
NET_API int NET_AddRecBackupData(uint32_t dwHandle, int32_t nTaskId, TNetRecBackupSecList tList,
                                 uint64_t *pqwTotalSize);
NET_API int NET_StartRecBackupTask(uint32_t dwHandle, int32_t nTaskId, uint32_t eType, const char *pszDstPath);
NET_API int NET_QueryRecBackupState(uint32_t dwHandle, int32_t nTaskId, TNetRecBackupSecList tList,
                                    TNetRecBackupProgress *ptProgress);
NET_API int NET_DestroyRecBackupTask(uint32_t dwHandle, int32_t nTaskId);

/* The same for stored pictures, named by their URIs. */
NET_API int NET_CreatePicBackupTask(uint32_t dwHandle, const TNetPicBackupList *ptList, int32_t *pnTaskId);
NET_API int NET_AddPicBackupData(uint32_t dwHandle, int32_t nTaskId, const TNetPicBackupList *ptList);
NET_API int NET_StartPicBackupTask(uint32_t dwHandle, int32_t nTaskId, const char *pszDstPath);
NET_API int NET_QueryPicBackupState(uint32_t dwHandle, int32_t nTaskId, const TNetPicBackupList *ptList,
                                    TNetPicBackupState *ptState);
NET_API int NET_DestroyPicBackupTask(uint32_t dwHandle, int32_t nTaskId);

#ifdef __cplusplus
}
static_assert(sizeof(TNetRecBackupSec) == 76, "TNetRecBackupSec is a 76-byte record");
static_assert(sizeof(TNetRecBackupSecList) == 4 + 150 * 76, "TNetRecBackupSecList is a count and 150 sections");
static_assert(sizeof(TNetRecBackupSecState) == 44, "TNetRecBackupSecState is a 44-byte record");
static_assert(sizeof(TNetRecBackupProgress) == 4 + 150 * 44, "TNetRecBackupProgress is a count and 150 states");
static_assert(sizeof(TNetPicBackupItem) == 260, "TNetPicBackupItem is a 260-byte record");
static_assert(sizeof(TNetPicBackupList) == 4 + 150 * 260, "TNetPicBackupList is a count and 150 pictures");
static_assert(sizeof(TNetPicBackupState) == 4 + 150 * 4, "TNetPicBackupState is a count and 150 states");
#endif

#endif
