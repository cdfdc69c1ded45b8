/*
 * Builders and parsers of the analysis capability queries. Five of them ask
 * "/nvrcgi/ais/GetNvrAisCap" for one group named in "NeedMask" and read it
 * under "GetNvrAisCapResp"; parsers fill the record without clearing it.
 * Builders and parsers return non-zero on success.
 */
#ifndef NETSDK_API_ANALYSIS_AICAPXML_H
#define NETSDK_API_ANALYSIS_AICAPXML_H

#include "api/frame/apireq.h"
#include "netsdkanalysis.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetAlgEngineCap;
extern const TApiOp kOpGetAiProcessCap;
extern const TApiOp kOpGetNvrVAPDataCap;
extern const TApiOp kOpGetSearchCap;
extern const TApiOp kOpGetCtrlLibCap;
extern const TApiOp kOpGetAisChnCap;
extern const TApiOp kOpGetNvrAiuCap;

/* "GetNvrAisCapReq" / "NeedMask" / pszGroup "true", for one of the five GetNvrAisCap operations. */
int BuildXmlGetNvrAisCap(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                         const char *pszGroup);
int BuildXmlGetAisChnCap(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId);

int ParseXmlGetAlgEngineCap(char *pszAnswer, TNetAlgEngineCap *ptCap);
int ParseXmlAiProcessCap(char *pszAnswer, TNetAiProcessCap *ptCap);
int ParseXmlGetNvrVAPDataCap(char *pszAnswer, TNetNvrVAPDataCap *ptCap);
int ParseXmlGetSearchCap(char *pszAnswer, TNetSearchCap *ptCap);
int ParseXmlGetCtrlLibCap(char *pszAnswer, TNetCtrlLibCap *ptCap);
int ParseXmlGetAisChnCap(char *pszAnswer, TNetAisChnCap *ptCap);
int ParseXmlGetNvrAiuCap(char *pszAnswer, TNetNvrAiuCap *ptCap);

#endif
