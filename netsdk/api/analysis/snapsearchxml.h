/*
 * Builders and parsers of the face, person and car snapshot searches.
 * Builders return 1, or 0 when the message cannot be written; parsers clear
 * the answer record, read the answer in place and return 1, or 0 when it is
 * not usable (the record then holds the entries read so far).
 */
#ifndef NETSDK_API_ANALYSIS_SNAPSEARCHXML_H
#define NETSDK_API_ANALYSIS_SNAPSEARCHXML_H

#include "api/frame/apireq.h"
#include "netsdkanalysis.h"

extern const TApiOp kOpFaceSnapSearch;
extern const TApiOp kOpPersonSnapSearch;
extern const TApiOp kOpCarSnapSearch;

/* A picture (pPicData set, nPicDataLen above 0) travels Base64, made in a second 5 MB pool buffer that is
 * held while the message is written: none free, or a picture above NET_MAX_FACE_SNAP_PIC_LEN, fails. */
int BuildXmlFaceSnapSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetFaceSnapCfg *ptCfg);
int BuildXmlPersonSnapSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPersonSnapCfg *ptCfg);
int BuildXmlCarSnapSearch(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCarSnapCfg *ptCfg);
int ParseXmlFaceSnapSearch(char *pszAnswer, TNetFaceSnapList *ptList);
int ParseXmlPersonSnapSearch(char *pszAnswer, TNetPersonSnapList *ptList);
int ParseXmlCarSnapSearch(char *pszAnswer, TNetCarSnapList *ptList);

#endif
