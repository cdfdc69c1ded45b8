/*
 * Builders and parsers of the library copy and batch-add tasks. Builders
 * write the whole message into a buffer of nBufLen bytes and return 1, or 0
 * when it cannot be written; parsers read the answer in place and return 1,
 * or 0 when it is not usable (the record kept as far as it was filled).
 */
#ifndef NETSDK_API_ANALYSIS_CTRLTASKXML_H
#define NETSDK_API_ANALYSIS_CTRLTASKXML_H

#include <stddef.h>

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkctrltask.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpCtrlLibCopy;
extern const TApiOp kOpCtrlLibCopyState;   /* the envelope alone */
extern const TApiOp kOpCtrlLibCopyErrInfo; /* the envelope alone */
extern const TApiOp kOpCtrlLibCopyDestroy; /* the envelope alone */
extern const TApiOp kOpBatchFreeMemNum;    /* the envelope alone */
extern const TApiOp kOpBatchJudgContinue;  /* the envelope alone */
extern const TApiOp kOpBatchPrepare;
extern const TApiOp kOpBatchPrepareEx;
extern const TApiOp kOpBatchStart;
extern const TApiOp kOpBatchState;          /* the envelope alone */
extern const TApiOp kOpBatchErrInfo;
extern const TApiOp kOpBatchCancelContinue; /* the envelope alone */
extern const TApiOp kOpBatchDestroy;        /* the envelope alone */

extern const CApiWords kBatchStateWords;
extern const CApiWords kBatchAddWords;

/* The member keys of a copy as "k1,k2,..." (counts held to the array); false when the text would pass
 * NET_MAX_COPY_MEMLIST_LEN characters. pszOut holds NET_MAX_COPY_MEMLIST_LEN + 1 bytes. */
bool CtrlLibCopyMemList(const TNetCtrlLibCopy *ptCopy, char *pszOut);

int BuildXmlCtrlLibCopy(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCtrlLibCopy *ptCopy);
int ParseXmlCtrlLibCopyState(char *pszAnswer, u32 *pdwState);
int ParseXmlCtrlLibCopyErrInfo(char *pszAnswer, TNetCtrlLibCopyErrInfo *ptInfo);

int ParseXmlBatchFreeMemNum(char *pszAnswer, u32 *pdwFreeNum);
int ParseXmlBatchJudgContinue(char *pszAnswer, TNetBatchCtrlLibPrepare *ptPrepare);
int BuildXmlBatchPrepare(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBatchCtrlLibPrepare *pt);
int BuildXmlBatchPrepareEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBatchCtrlLibPrepareEx *pt);
int BuildXmlBatchStart(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetBatchCtrlLibStart *pt);
int ParseXmlBatchState(char *pszAnswer, TNetCtrlLibBatchState *ptState);
int BuildXmlBatchErrInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwBeginIndex, u32 dwNeedNum);
int ParseXmlBatchErrInfo(char *pszAnswer, TNetCtrlLibBatchErrInfo *ptInfo);

#endif
