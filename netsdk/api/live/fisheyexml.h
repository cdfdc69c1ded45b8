/*
 * Builders and parsers of the fisheye calls (return values as in livexml.h).
 * Builders refuse a null record; parsers do not clear the record.
 */
#ifndef NETSDK_API_LIVE_FISHEYEXML_H
#define NETSDK_API_LIVE_FISHEYEXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkfisheye.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetFishEyeModeCfg;
extern const TApiOp kOpSetFishEyeModeCfg;
extern const TApiOp kOpGetFishEyePtzRectCfg;
extern const TApiOp kOpSetFishEyePtzRectCfg;

extern const CApiWords kFishEyeInstallWords;
extern const CApiWords kFishEyeModeWords;

int BuildXmlGetFishEyeModeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetFishEyeModeCfg *ptCfg);
int BuildXmlSetFishEyeModeCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetFishEyeModeCfg *ptCfg);
int ParseXmlGetFishEyeModeCfg(char *pszAnswer, TNetFishEyeModeCfg *ptCfg);
int BuildXmlGetFishEyePtzRectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetFishEyePtzRectCfg *ptCfg);
/* 0 for nRectNum above 8; 0 or less sends an empty list. */
int BuildXmlSetFishEyePtzRectCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen,
                                 const TNetFishEyePtzRectCfg *ptCfg);
int ParseXmlGetFishEyePtzRectCfg(char *pszAnswer, TNetFishEyePtzRectCfg *ptCfg);

#endif
