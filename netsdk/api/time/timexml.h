/*
 * Builders and parsers of the time calls: the channels' time synchronisation
 * and the recorder's system time. Builders write the whole message into a
 * buffer of nBufLen bytes and return 1, or 0 when it cannot be written;
 * parsers read the answer in place and return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_TIME_TIMEXML_H
#define NETSDK_API_TIME_TIMEXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdktime.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetTimeSyncCfg;
extern const TApiOp kOpSetTimeSyncCfg;
extern const TApiOp kOpGetSysTimeInfo;
extern const TApiOp kOpSetSysTimeInfo;

extern const CApiWords kTimeSyncWords;      /* "close", "timeandzone", "localtime", "utctime" */
extern const CApiWords kSyncSourceWords;    /* "ntp" ... "pubsec2" */
extern const CApiWords kSummerOffsetWords;  /* "30min" ... "120min" */

int BuildXmlGetTimeSyncCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
/* Clears the whole record first, the channel included. */
int ParseXmlGetTimeSyncCfg(char *pszAnswer, TNetTimeSyncCfg *ptCfg);
int BuildXmlSetTimeSyncCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetTimeSyncCfg *ptCfg);

int BuildXmlGetSystemTimeParam(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                               const TNetSystemTimeNeedMask *ptMask);
int BuildXmlGetSystemTimeParamEx(const char *pszAuthInfo, char *pszBuf, int nBufLen);
int BuildXmlSetSystemTimeParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSystemTimeParam *ptParam);
int BuildXmlSetSystemTimeParamEx(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetSystemTimeParamEx *ptParam);
/* Both clear the record first; what was read before a failure stays in it. */
int ParseXmlGetSystemTimeParam(char *pszAnswer, TNetSystemTimeParam *ptParam);
int ParseXmlGetSystemTimeParamEx(char *pszAnswer, TNetSystemTimeParamEx *ptParam);

#endif
