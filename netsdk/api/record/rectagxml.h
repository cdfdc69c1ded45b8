/*
 * Operations, builders and parsers of the record tags, their searches and the
 * record locks. Parsers read the answer in place and return 1, or 0 when it is
 * not usable.
 */
#ifndef NETSDK_API_RECORD_RECTAGXML_H
#define NETSDK_API_RECORD_RECTAGXML_H

#include "api/frame/apireq.h"
#include "netsdkrectag.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpRecTagOperate;
extern const TApiOp kOpRecTagRecent; /* the envelope alone */
extern const TApiOp kOpRecTagCreateTask;
extern const TApiOp kOpRecTagTaskPage;
extern const TApiOp kOpRecTagDestroyTask;
extern const TApiOp kOpLockRecInfo;
extern const TApiOp kOpLockRec;
extern const TApiOp kOpUnLockRec;

int BuildXmlRecTagOperate(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRecTagOperate &tOper);
/* Clears the list first. */
int ParseXmlRecTagRecent(char *pszAnswer, TNetRecentRecTagList *ptList);

int BuildXmlRecTagCreateTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetQueryRecTagCond &tCond);
/* *pdwTaskId is 0, then the recorder's TaskID when it names one. */
int ParseXmlRecTagCreateTask(char *pszAnswer, u32 *pdwTaskId);
int BuildXmlRecTagTaskPage(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId, u32 dwBegin,
                           u32 dwNeedNum);
/* Clears the list first. */
int ParseXmlRecTagTaskPage(char *pszAnswer, TNetRecTagList *ptList);
int BuildXmlRecTagDestroyTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId);
/* A tag's time text as seconds after midnight; false without the "T" or either ":". */
bool RecTagDaySeconds(const char *pszTime, u32 *pdwSec);

/* The three lock requests share one document under tOp's element; a list of more sections than the record
 * holds builds nothing (0). */
int BuildXmlRecSections(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                        const TNetRecSectionList &tList);
/* Clears the record first. */
int ParseXmlLockRecInfo(char *pszAnswer, TNetLockRecInfo *ptInfo);
/* A lock answer's time text into its six numbers and the kept text; false for an empty text or a missing mark. */
bool LockRecTime(const char *pszText, TNetLockRecTime *ptTime);

#endif
