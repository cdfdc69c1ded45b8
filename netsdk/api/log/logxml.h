/*
 * Operations, word tables, builders and parsers of the recorder's log and
 * health calls. Builders write the whole message into a buffer of nBufLen
 * bytes and return 1, or 0 when it cannot be written; parsers read the answer
 * in place and return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_LOG_LOGXML_H
#define NETSDK_API_LOG_LOGXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdklog.h"
#include "ulx/ulxtypes.h"

#define LOG_SUBTYPE_NUM 74

/* Every subtype word with its value, made from the groups' word lists (see logwords.cpp). */
struct TLogSubTypeTable {
    TApiWord atWord[LOG_SUBTYPE_NUM];
};
extern const TLogSubTypeTable kLogSubTypeTable;

extern const CApiWords kLogMainWords;
extern const CApiWords kLogSubWords;
extern const CApiWords kLogLangWords;
extern const CApiWords kHealthPeriodWords;
extern const CApiWords kHealthKindWords;
extern const CApiWords kRealLogMainWords;

/* The source bits a capability's "source_type" text names. */
u32 LogSourceMask(const char *pszSourceType);

extern const TApiOp kOpGetLogCap; /* the envelope alone */
extern const TApiOp kOpCreateQueryTask;
extern const TApiOp kOpGetQueryResult;
extern const TApiOp kOpDestroyQueryTask;
extern const TApiOp kOpExportQueryResult;
extern const TApiOp kOpWriteLog;
extern const TApiOp kOpWriteLogEx;
extern const TApiOp kOpGetHealthInfo;
extern const TApiOp kOpGetHealthDetails;
extern const TApiOp kOpGetRecentLog;
extern const TApiOp kOpGetRecentLogDetail;
extern const TApiOp kOpGetSysStatus; /* the envelope alone */

/* *pnMainTypeNum entries in (1 to NET_MAX_LOG_MAINTYPE_NUM), the count out; a larger count is logged and cut. */
int ParseXmlGetLogCap(char *pszAnswer, u32 *pdwLangMask, TNetLogCapMainType *atMainType, s32 *pnMainTypeNum);
int BuildXmlCreateQueryTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetLogQueryCond *ptCond);
int ParseXmlCreateQueryTask(char *pszAnswer, TNetLogQueryTask *ptTask);
int BuildXmlGetQueryResult(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId, u32 dwStartPos,
                           u32 dwNum);
/* *pdwNum entries in (1 to NET_MAX_LOG_PAGE_NUM), the number filled out. */
int ParseXmlGetQueryResult(char *pszAnswer, TNetLogItem *atLog, u32 *pdwNum);
int BuildXmlDestroyQueryTask(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId);
int BuildXmlExportQueryResult(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 dwTaskId, const char *pszPath);
int BuildXmlWriteLog(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszType);
int BuildXmlWriteLogEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetOperationLog *ptLog);

int BuildXmlGetHealthInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 eTimeType);
/* The parsers below clear their record first. */
int ParseXmlGetHealthInfo(char *pszAnswer, TNetHealthInfo *ptInfo);
int BuildXmlGetHealthDetails(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHealthDetailCond *ptCond);
int ParseXmlGetHealthDetails(char *pszAnswer, TNetHealthDetailList *ptList);
int BuildXmlGetRecentLog(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRealLogCond *ptCond);
int ParseXmlGetRecentLog(char *pszAnswer, TNetRealLogList *ptList);
int BuildXmlGetRecentLogDetail(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRealLogDetailCond *ptCond);
int ParseXmlGetRecentLogDetail(char *pszAnswer, TNetRealLogDetail *ptDetail);
int ParseXmlGetSysStatus(char *pszAnswer, TNetRealStateList *ptList);

#endif
