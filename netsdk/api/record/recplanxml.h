/*
 * Operations, builders and parsers of the recording and snapshot plans, the
 * advanced record options and the holidays. Builders return the ApiBuild
 * result (0 on failure); parsers clear the caller's record and return 1, or 0
 * when the answer is not usable.
 */
#ifndef NETSDK_API_RECORD_RECPLANXML_H
#define NETSDK_API_RECORD_RECPLANXML_H

#include "api/frame/apireq.h"
#include "netsdkrecplan.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetChnRecCfg;
extern const TApiOp kOpSetChnRecCfg;
extern const TApiOp kOpCopyChnRecCfg;
extern const TApiOp kOpGetChnSnapCfg;
extern const TApiOp kOpSetChnSnapCfg;
extern const TApiOp kOpCopyChnSnapCfg;
extern const TApiOp kOpGetRecSnapAdvCfg; /* the envelope alone */
extern const TApiOp kOpSetRecSnapAdvCfg;
extern const TApiOp kOpGetHolidayCfg;
extern const TApiOp kOpSetHolidayCfg;

int BuildXmlGetChnRecCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlGetChnSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);
int BuildXmlSetChnRecCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnRecPlan *ptPlan);
int BuildXmlSetChnSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnSnapPlan *ptPlan);
int BuildXmlCopyChnRecCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCopyChnPlan *ptCopy);
int BuildXmlCopyChnSnapCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCopyChnPlan *ptCopy);
int ParseXmlGetChnRecCfg(char *pszAnswer, TNetChnRecPlan *ptPlan);
int ParseXmlGetChnSnapCfg(char *pszAnswer, TNetChnSnapPlan *ptPlan);

int BuildXmlSetRecSnapAdvCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetRecAdvanceOption *ptOpt);
int ParseXmlGetRecSnapAdvCfg(char *pszAnswer, TNetRecAdvanceOption *ptOpt);
int BuildXmlGetHolidayCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen);
int BuildXmlSetHolidayCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHolidayCfg *ptCfg);
int ParseXmlGetHolidayCfg(char *pszAnswer, TNetHolidayCfg *ptCfg);

#endif
