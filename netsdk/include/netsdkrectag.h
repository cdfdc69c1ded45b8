/* Records of the record tags (marks at a moment of a channel's recording), their searches, and record locks. */
#ifndef NETSDK_NETSDKRECTAG_H
#define NETSDK_NETSDKRECTAG_H

#include <stddef.h>
#include <stdint.h>

#include "netsdkexport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_RECTAG_NUM 200
#define NET_MAX_LOCKREC_SEC_NUM 100

/* TNetRecTagOperate.eOperType */
#define NET_RECTAG_OPER_ADD 1
#define NET_RECTAG_OPER_DELETE 2
#define NET_RECTAG_OPER_UPDATE 4

#pragma pack(push, 1)
typedef struct TNetRecTagInfo {
    int32_t nChnId;
    char szUri[256];
    char szTime[32];    /* "yyyy-MM-ddThh:mm:ss" as the recorder writes it */
    uint32_t dwTimeSec; /* time of day of szTime in seconds (answers only) */
    char szName[97];
} TNetRecTagInfo;

/* The recently used tag names: only szName of each entry is filled. */
typedef struct TNetRecentRecTagList {
    int32_t nRecTagNum;
    TNetRecTagInfo atRecTagInfo[NET_MAX_RECTAG_NUM];
} TNetRecentRecTagList;

typedef struct TNetRecTagList {
    uint32_t bFinished;
    int32_t nRecTagNum;
    TNetRecTagInfo atRecTagInfo[NET_MAX_RECTAG_NUM];
} TNetRecTagList;

typedef struct TNetRecTagOperate {
    uint32_t eOperType;        /* NET_RECTAG_OPER_ */
    TNetRecTagInfo tRecTag;    /* the tag, or the renamed tag's new state */
    TNetRecTagInfo tOldRecTag; /* update only: the tag's current state */
} TNetRecTagOperate;

typedef struct TNetQueryRecTagCond {
    int32_t nChnId;
    char szStartTime[32];
    char szEndTime[32];
    char szKey[97]; /* empty: every tag */
} TNetQueryRecTagCond;

typedef struct TNetRecSection {
    int32_t nChnId;
    char szStartTime[32];
    char szEndTime[32];
} TNetRecSection;

typedef struct TNetRecSectionList {
    int32_t nNum;
    TNetRecSection atSec[NET_MAX_LOCKREC_SEC_NUM];
} TNetRecSectionList;

typedef struct TNetLockRecTime {
    int32_t nYear;
    int32_t nMonth;
    int32_t nDay;
    int32_t nHour;
    int32_t nMinute;
    int32_t nSecond;
    int32_t nReserved;
    char szTime[32]; /* the text as answered (its first 31 characters) */
} TNetLockRecTime;

typedef struct TNetLockRecSec {
    int32_t nChnId;
    uint64_t qwRecSize; /* bytes of recorded data in the section */
    TNetLockRecTime tStart;
    TNetLockRecTime tEnd;
} TNetLockRecSec;

typedef struct TNetLockRecInfo {
    int32_t nNum;
    TNetLockRecSec atSec[NET_MAX_LOCKREC_SEC_NUM];
} TNetLockRecInfo;
#pragma pack(pop)

/* Adds, deletes or renames a tag; the answer is not read. */
NET_API int NET_RecTagOperate(uint32_t dwHandle, TNetRecTagOperate tOperate);
/* The tag names used recently, newest first (cleared first). */
NET_API int NET_QueryHistroyRecTag(uint32_t dwHandle, TNetRecentRecTagList *ptList);
/* A tag search kept by the recorder: create (*pdwTaskId 0 when the recorder names none), pages from index 0
 * until bFinished, destroy. */
NET_API int NET_CreateQueryRecTagTask(uint32_t dwHandle, TNetQueryRecTagCond tCond, uint32_t *pdwTaskId);
NET_API int NET_GetQueryRecTagResult(uint32_t dwHandle, uint32_t dwTaskId, uint32_t dwBegIndex, uint32_t dwNeedNum,
                                     TNetRecTagList *ptList);
NET_API int NET_DestroyQueryRecTagTask(uint32_t dwHandle, uint32_t dwTaskId);

/* Record locks. A list with nNum 0 or less, or above NET_MAX_LOCKREC_SEC_NUM: ERR_NET_INVALID_PARAM, nothing
 * sent. The size call answers each section with the bytes of the recordings it covers (cleared first). */
NET_API int NET_GetRecInfoBeforeLock(uint32_t dwHandle, TNetRecSectionList tSecList, TNetLockRecInfo *ptInfo);
NET_API int NET_LockRec(uint32_t dwHandle, TNetRecSectionList tSecList);
NET_API int NET_UnLockRec(uint32_t dwHandle, TNetRecSectionList tSecList);

#ifdef __cplusplus
}
static_assert(sizeof(TNetRecTagInfo) == 393, "TNetRecTagInfo is a 393-byte record");
static_assert(sizeof(TNetRecTagList) == 8 + 200 * 393, "TNetRecTagList holds a head and 200 tags");
static_assert(sizeof(TNetRecTagOperate) == 4 + 2 * 393, "TNetRecTagOperate is a code and two tags");
static_assert(sizeof(TNetQueryRecTagCond) == 165, "TNetQueryRecTagCond is a 165-byte record");
static_assert(sizeof(TNetRecSectionList) == 4 + 100 * 68, "TNetRecSectionList holds a count and 100 sections");
static_assert(sizeof(TNetLockRecSec) == 132, "TNetLockRecSec is a 132-byte record");
static_assert(offsetof(TNetLockRecSec, qwRecSize) == 4, "lock section layout");
#endif

#endif
