/*
 * Builders and parsers of the comparison alarm-log searches (face and car).
 * Builders return 1, or 0 when the message cannot be written; parsers clear
 * the answer record, read the answer in place and return 1, or 0 when it is
 * not usable (the record then holds the entries read so far).
 */
#ifndef NETSDK_API_ANALYSIS_ALARMLOGXML_H
#define NETSDK_API_ANALYSIS_ALARMLOGXML_H

#include "api/frame/apireq.h"
#include "netsdkanalysis.h"

extern const TApiOp kOpAlarmLogSearch;

int BuildXmlAlarmLogSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetAlarmLogCfg *ptCfg);
int BuildXmlCarAlarmLogSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarAlarmLogCfg *ptCfg);
int ParseXmlAlarmLogSearch(char *pszAnswer, TNetAlarmLogList *ptList);
int ParseXmlCarAlarmLogSearch(char *pszAnswer, TNetCarAlarmLogList *ptList);

#endif
