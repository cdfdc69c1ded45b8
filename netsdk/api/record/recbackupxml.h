/*
 * Operations, builders and parsers of the record and picture backup tasks.
 * Builders return the ApiBuild result (0 on failure); parsers clear the
 * caller's outputs first and return 1, or 0 when the answer is not usable.
 */
#ifndef NETSDK_API_RECORD_RECBACKUPXML_H
#define NETSDK_API_RECORD_RECBACKUPXML_H

#include "api/frame/apireq.h"
#include "netsdkrecbackup.h"
#include "ulx/ulxtypes.h"

/* Declares the XML side of two parallel task families, one for record sections and one for
   pictures. A task is created with a first list, can be given more entries, is started with a
   destination path, polled for progress and finally destroyed. The id delivered by the create
   parser goes into each of the later requests. */
extern const TApiOp kOpBackUpCreateTask;
extern const TApiOp kOpBackUpAddSection;
extern const TApiOp kOpBackUpStart;
extern const TApiOp kOpBackUpQueryProg;
extern const TApiOp kOpBackUpDestroyTask;
extern const TApiOp kOpImgBackUpCreateTask;
extern const TApiOp kOpImgBackUpAddSection;
extern const TApiOp kOpImgBackUpStart;
extern const TApiOp kOpImgBackUpQueryProg;
extern const TApiOp kOpImgBackUpDestroyTask;

/* Returns 0 for a null list or a count above NET_MAX_BACKUP_SEC_NUM; the add and progress builders
   apply the same rule. */
int BuildXmlBackUpCreateTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRecBackupSecList *ptList);
int ParseXmlBackUpCreateTask(char *pszAnswer, s32 *pnTaskId, u64 *pqwTotalSize);
int BuildXmlBackUpAddSection(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                             const TNetRecBackupSecList *ptList);
int ParseXmlBackUpAddSection(char *pszAnswer, u64 *pqwTotalSize);
/* pszDstPath must not be null, or nothing is built. */
int BuildXmlBackUpStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, u32 eType,
                        const char *pszDstPath);
int BuildXmlBackUpQueryProg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                            const TNetRecBackupSecList *ptList);
/* Read ptProgress only after a return of 1, because the count is stored before the entries are
   checked. */
int ParseXmlBackUpQueryProg(char *pszAnswer, TNetRecBackupProgress *ptProgress);
int BuildXmlBackUpDestroyTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId);

int BuildXmlImgBackUpCreateTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPicBackupList *ptList);
int ParseXmlImgBackUpCreateTask(char *pszAnswer, s32 *pnTaskId);
/* Picture lists have their own limit, NET_MAX_BACKUP_PIC_NUM. */
int BuildXmlImgBackUpAddSection(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                                const TNetPicBackupList *ptList);
int BuildXmlImgBackUpStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId, const char *pszDstPath);
int BuildXmlImgBackUpQueryProg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId,
                               const TNetPicBackupList *ptList);
/* Delivers one state per picture, in the order of the answer and without times. */
int ParseXmlImgBackUpQueryProg(char *pszAnswer, TNetPicBackupState *ptState);
int BuildXmlImgBackUpDestroyTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nTaskId);

#endif
