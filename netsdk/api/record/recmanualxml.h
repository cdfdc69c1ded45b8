/*
 * Operations, builders and parsers of manual recording and the analysis
 * unit's uploads. The parsers take the answer's ErrCode (0 without it) into
 * *pnCode and return 1, or 0 when the answer is not usable.
 */
#ifndef NETSDK_API_RECORD_RECMANUALXML_H
#define NETSDK_API_RECORD_RECMANUALXML_H

#include "api/frame/apireq.h"
#include "netsdkrecmanual.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpManualRecStart;
extern const TApiOp kOpManualRecStop;
extern const TApiOp kOpManualUpload;
extern const TApiOp kOpGetUploadPubsec; /* the envelope alone */
extern const TApiOp kOpSetUploadPubsec;

int BuildXmlManualRec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualRecCfg &tCfg);
int ParseXmlManualRec(char *pszAnswer, s32 *pnCode);
int BuildXmlManualUpload(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetManualUploadFile &tFile);
int ParseXmlManualUpload(char *pszAnswer, s32 *pnCode);
/* Clears the record first. */
int ParseXmlGetUploadPubsec(char *pszAnswer, TNetUploadPubsecInfo *ptInfo, s32 *pnCode);
int BuildXmlSetUploadPubsec(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUploadPubsecInfo &tInfo);
int ParseXmlSetUploadPubsec(char *pszAnswer, s32 *pnCode);

#endif
