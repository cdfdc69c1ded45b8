/*
 * Builders and parsers of the further platform accesses: public security,
 * COI, Pigeon, Pdns and the cloud service. Builders write the whole message
 * into a buffer of nBufLen bytes and return 1, or 0 when it cannot be
 * written; parsers read the answer in place and return 1, or 0 when it is not
 * usable (the record then holds what was read before the element that failed).
 */
#ifndef NETSDK_API_NETWORK_ACCESSXML_H
#define NETSDK_API_NETWORK_ACCESSXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkplatform.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetPubSecAppRegStatus;
extern const TApiOp kOpGetPubSecAppCfg;
extern const TApiOp kOpSetPubSecAppCfg;
extern const TApiOp kOpGetPubSecCltCfg; /* the envelope alone */
extern const TApiOp kOpSetPubSecCltCfg;
extern const TApiOp kOpGetCoiAppStatus; /* the envelope alone */
extern const TApiOp kOpGetCoiAppCfg;    /* the envelope alone */
extern const TApiOp kOpSetCoiAppCfg;
extern const TApiOp kOpGetPigeonAppStatus;
extern const TApiOp kOpGetPigeonAppCfg;
extern const TApiOp kOpSetPigeonAppCfg;
extern const TApiOp kOpGetPdnsAppStatus; /* the envelope alone */
extern const TApiOp kOpGetPdnsAppCfg;    /* the envelope alone */
extern const TApiOp kOpSetPdnsAppCfg;
extern const TApiOp kOpGetCloudCfg; /* the envelope alone; own heap block for four full pictures */
extern const TApiOp kOpSetCloudCfg;
extern const TApiOp kOpGetCloudStatus; /* the envelope alone */

extern const CApiWords kCoiStatusWords;
extern const CApiWords kPigeonStatusWords;
extern const CApiWords kPdnsStatusWords;
extern const CApiWords kCloudStatusWords;
extern const CApiWords kPubSecTransWords;
extern const CApiWords kCloudBmpWords;

/* The request of the operations that carry a platform index alone. */
int BuildXmlPlatIndex(const TApiOp &tOp, const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex);

int ParseXmlGetPubSecAppRegStatus(char *pszAnswer, u32 *pbRegistered);
int BuildXmlSetPubSecAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex,
                            const TNetPubSecCfg *ptCfg);
int ParseXmlGetPubSecAppCfg(char *pszAnswer, TNetPubSecCfg *ptCfg);
int BuildXmlSetPubSecCltCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPubSecCltCfg *ptCfg);
int ParseXmlGetPubSecCltCfg(char *pszAnswer, TNetPubSecCltCfg *ptCfg);

/* The state answers: the value of the Status word; a word outside the table leaves *pdwStatus. */
int ParseXmlGetCoiAppStatus(char *pszAnswer, u32 *pdwStatus);
int ParseXmlGetPigeonAppStatus(char *pszAnswer, u32 *pdwStatus);
int ParseXmlGetPdnsAppStatus(char *pszAnswer, u32 *pdwStatus);
int ParseXmlGetCloudStatus(char *pszAnswer, u32 *pdwStatus);

int BuildXmlSetCoiAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetCoiCfg *ptCfg);
int ParseXmlGetCoiAppCfg(char *pszAnswer, TNetCoiCfg *ptCfg);
int BuildXmlSetPigeonAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPigeonCfg *ptCfg);
/* nPlatIndex is not touched. */
int ParseXmlGetPigeonAppCfg(char *pszAnswer, TNetPigeonCfg *ptCfg);
int BuildXmlSetPdnsAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetPdnsCfg *ptCfg);
int ParseXmlGetPdnsAppCfg(char *pszAnswer, TNetPdnsCfg *ptCfg);

int BuildXmlSetCloudCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, u32 bEnable);
/* Clears the record first. */
int ParseXmlGetCloudCfg(char *pszAnswer, TNetCloudCfg *ptCfg);

#endif
