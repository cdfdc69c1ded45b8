/*
 * Operations, builders and parsers of the record searches: month map, search
 * tasks and their pages, cut recordings. Parsers read the answer in place and
 * return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_RECORD_RECSEARCHXML_H
#define NETSDK_API_RECORD_RECSEARCHXML_H

#include <stddef.h>

#include "api/frame/apireq.h"
#include "netsdkrecord.h"
#include "ulx/ulxtypes.h"

/* The page calls carry up to 150 items each way: a block of their own, bigger than every pool class. */
#define REC_PAGE_BUF_SIZE (2 * 1024 * 1024)

extern const TApiOp kOpRecMonthMap;
extern const TApiOp kOpRecCreateTask;
extern const TApiOp kOpRecTaskPage;
extern const TApiOp kOpRecDestroyTask;
extern const TApiOp kOpRecCutQuery;

/* More than NET_MAX_MONTHREC_CHN_NUM channels: 0 (nothing is built). */
int BuildXmlGetMonthMap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnMonthRecCond &tCond);
/* Clears the record first. */
int ParseXmlGetMonthMap(char *pszAnswer, TNetChnMonthRec *ptMonth);

/*
 * The Event text of a search condition into pszOut (nOutSize bytes): the
 * collective words when the recorder knows them (bCollective), else their
 * lists spelled out. The length of the whole text; it is written only when
 * it fits.
 */
size_t RecEventText(const TNetQueryRecCond &tCond, bool bCollective, char *pszOut, size_t nOutSize);
int BuildXmlRecCreateTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetQueryRecCond &tCond,
                            bool bCollective);
/* *pdwTaskId is all ones once the answer is read, and the recorder's TaskID when it names one. */
int ParseXmlRecCreateTask(char *pszAnswer, u32 *pdwTaskId);

int BuildXmlRecTaskPage(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId, u32 dwBegin,
                           u32 dwNeedNum);
/* Clears the list first. */
int ParseXmlRecTaskPage(char *pszAnswer, TNetChnRecList *ptList);
/*
 * A found recording's start text: the milliseconds after midnight into
 * *pqwMs. False for a text without "T", either ":" or the "." of the fraction.
 */
bool RecStartMs(const char *pszText, u64 *pqwMs);

int BuildXmlRecDestroyTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId);

int BuildXmlCutRecQuery(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetQueryCutRecCond &tCond);
/* Clears the list first. */
int ParseXmlCutRecQuery(char *pszAnswer, TNetCutRecList *ptList);

#endif
