/*
 * Builders and parsers of the recent detection and comparison lists.
 * Builders return 1, or 0 when the message cannot be written; parsers read
 * the answer in place and return 1, or 0 when it is not usable. The parsers
 * never touch the items' picture pointers: the push channel owns those.
 */
#ifndef NETSDK_API_ANALYSIS_RECENTXML_H
#define NETSDK_API_ANALYSIS_RECENTXML_H

#include "api/frame/apireq.h"
#include "netsdkanalysis.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetRecentDetectPushMsg;
extern const TApiOp kOpGetRecentCmpPushMsg;

/* A kind outside face, car, person and all sends no MsgType. */
int BuildXmlGetRecentDetect(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszChnIds,
                            u32 eMsgType);
int BuildXmlGetRecentCmp(const char *pszAuthInfo, char *pszBuf, int nBufLen);
/* Keeps what the caller put in fields the answer leaves out. */
int ParseXmlGetRecentDetect(char *pszAnswer, TNetDetectSnapList *ptList);
/* Clears the record first. */
int ParseXmlGetRecentCmp(char *pszAnswer, TNetCmpAlarmList *ptList);

#endif
