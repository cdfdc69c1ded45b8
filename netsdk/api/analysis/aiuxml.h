/*
 * Builders and parsers of the analysis units and the manual events. No text
 * is converted. Builders write the whole message into a buffer of nBufLen
 * bytes and return 1, or 0 when it cannot be written; parsers read the answer
 * in place and return 1, or 0 when it is not usable (what was read before
 * stays, on top of the cleared record where the parser clears it).
 */
#ifndef NETSDK_API_ANALYSIS_AIUXML_H
#define NETSDK_API_ANALYSIS_AIUXML_H

#include "api/frame/apireq.h"
#include "netsdkaiu.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetAiuChnCap;
extern const TApiOp kOpGetAiuRecentSnapPic;
extern const TApiOp kOpAiuManualTrig;
extern const TApiOp kOpStartEventRec;
extern const TApiOp kOpSetEventRecInfo;
extern const TApiOp kOpGetManualEventCfg; /* the envelope alone */
extern const TApiOp kOpSetManualEventCfg;
extern const TApiOp kOpGetManualEventCap; /* the envelope alone */

int BuildXmlGetAiuChnCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszChnIds);
int ParseXmlGetAiuChnCap(char *pszAnswer, TNetAiuChnCapList *ptList);

/* A kind other than face and car sends no AiuType. */
int BuildXmlGetAiuRecentSnapPic(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 eAiuType);
int ParseXmlGetAiuRecentSnapPic(char *pszAnswer, TNetAiuRecentSnapPicList *ptList);
int BuildXmlAiuManualTrig(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, u32 eAiuType);

int BuildXmlStartEventRec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualEventRec *ptRec);
/* The record id into *pnRecId, left as it was when the answer has none. */
int ParseXmlStartEventRec(char *pszAnswer, s32 *pnRecId);
int BuildXmlSetEventRecInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualEventRecInfo *ptInfo);

int ParseXmlGetManualEventCfg(char *pszAnswer, TNetManualEventCfg *ptCfg);
int BuildXmlSetManualEventCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualEventCfg *ptCfg);
int ParseXmlGetManualEventCap(char *pszAnswer, TNetManualEventCap *ptCap);

#endif
