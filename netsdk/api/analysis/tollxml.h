/*
 * Builders and parsers of the toll, mobile illegal-parking and real-time
 * network status calls. Builders write the whole message and return 1, or 0
 * when it cannot be written; parsers read the answer in place and return 1,
 * or 0 when it is not usable.
 */
#ifndef NETSDK_API_ANALYSIS_TOLLXML_H
#define NETSDK_API_ANALYSIS_TOLLXML_H

#include "api/frame/apireq.h"
#include "netsdktoll.h"

extern const TApiOp kOpGetNetRealTimeStatus;
extern const TApiOp kOpGetTollCfg;
extern const TApiOp kOpSetTollCfg;
extern const TApiOp kOpGetMobIllegalParkCfg;
extern const TApiOp kOpSetMobIllegalParkCfg;
extern const TApiOp kOpIllegalParkChooseUpdFile;

/* Clears the record first; each of the three lists is required and its first attribute is its count. */
int ParseXmlGetNetRealTimeStatus(char *pszAnswer, TNetNetRealTimeStatus *ptStatus);
/* Clears the record first. */
int ParseXmlGetTollCfg(char *pszAnswer, TNetTollCfg *ptCfg);
int BuildXmlSetTollCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetTollCfg *ptCfg);
int BuildXmlGetMobIllegalParkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nNvrChnId);
/* Keeps nNvrChnId; a missing place gives an empty text. */
int ParseXmlGetMobIllegalParkCfg(char *pszAnswer, TNetMobIllegalParkCfg *ptCfg);
int BuildXmlSetMobIllegalParkCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetMobIllegalParkCfg *ptCfg);
int BuildXmlIllegalParkChooseUpdFile(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                     const TNetIllegalParkUpdFile *ptFile);

#endif
