/*
 * Builders and parsers of the per-channel detection algorithm calls.
 * Builders write the whole message into a buffer of nBufLen bytes and return
 * 1, or 0 when it cannot be written; parsers read the answer in place into
 * the caller's record without clearing it, and return 1, or 0 when the
 * answer is not usable (the record kept as far as it was filled).
 */
#ifndef NETSDK_API_ANALYSIS_DETECTALGXML_H
#define NETSDK_API_ANALYSIS_DETECTALGXML_H

#include "api/frame/apireq.h"
#include "netsdkdetectalg.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetIntellChnList;
extern const TApiOp kOpSetIntellChnList;
extern const TApiOp kOpGetDetectChnAlgList; /* the envelope alone */
extern const TApiOp kOpDelChnDetectAlgCfg;
extern const TApiOp kOpGetChnDetectAlgParam;
extern const TApiOp kOpSetChnDetectAlgParam;
extern const TApiOp kOpGetChnDetectAlgDefParam; /* the envelope alone */

int BuildXmlGetIntellChnList(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnIdStart, s32 nMaxNum);
int ParseXmlGetIntellChnList(char *pszAnswer, TNetIntellChnList *ptList);
int BuildXmlSetIntellChnList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetIntellChnList &tList);
int ParseXmlGetDetectChnAlgList(char *pszAnswer, TNetAipDetectChnAlgList *ptList);
/* The deletion's and the parameter read's request: ChnId, and AlgType when eAlgType has a word. */
int BuildXmlChnDetectAlg(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId,
                         u32 dwAlgType);
int ParseXmlGetChnDetectAlgParam(char *pszAnswer, TNetDetectAlgParam *ptParam);
int BuildXmlSetChnDetectAlgParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnDetectAlgParam &t);
int ParseXmlGetChnDetectAlgDefParam(char *pszAnswer, TNetChnDetectAlgDefParam *ptDef);

#endif
