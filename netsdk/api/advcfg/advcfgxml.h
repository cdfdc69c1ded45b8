/*
 * Operations, word tables, builders and parsers of the advanced
 * configuration, the notification events and the geographic position.
 * Builders write the whole message into a buffer of nBufLen bytes and return
 * 1, or 0 when it cannot be written; parsers read the answer in place and
 * return 1, or 0 when it is not usable. Texts travel unconverted.
 */
#ifndef NETSDK_API_ADVCFG_ADVCFGXML_H
#define NETSDK_API_ADVCFG_ADVCFGXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkadvcfg.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetNetAdvancedCfg;
extern const TApiOp kOpSetNetAdvancedCfg;
extern const TApiOp kOpGetSysAdvancedCfg;
extern const TApiOp kOpSetSysAdvancedCfg;
extern const TApiOp kOpGetNvrNotifyEvt;      /* the envelope alone */
extern const TApiOp kOpGetGeographyPosCfg;  /* the envelope alone */
extern const TApiOp kOpSetGeographyPosCfg;

extern const CApiWords kCongeTypeWords;
extern const CApiWords kAdvAudTypeWords;
extern const CApiWords kBlkSizeWords;
extern const CApiWords kLocModeWords;

int BuildXmlGetNetAdvancedCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen);
int BuildXmlGetSysAdvancedCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen);
/* Each optional part only when its Sup field is set; offers and limits are not sent. */
int BuildXmlSetNetAdvancedCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetNetAdvancedCfg *ptCfg);
int BuildXmlSetSysAdvancedCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSysAdvancedCfg *ptCfg);
/* Clear the record first. */
int ParseXmlGetNetAdvancedCfg(char *pszAnswer, TNetNetAdvancedCfg *ptCfg);
int ParseXmlGetSysAdvancedCfg(char *pszAnswer, TNetSysAdvancedCfg *ptCfg);

/* Clears the record first; at most NET_MAX_NTY_EVENT_NUM events (a larger count is logged). */
int ParseXmlGetNvrNotifyEvt(char *pszAnswer, TNetNvrNtyEventList *ptList);

/* The first nPubSecUploadNum entries (the caller checked it against the array). */
int BuildXmlSetGeographyPosCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetGeographyPosCfg *ptCfg);
/* Clears the record first; at most NET_MAX_PUBSEC_UPLOAD_NUM entries. */
int ParseXmlGetGeographyPosCfg(char *pszAnswer, TNetGeographyPosCfg *ptCfg);

#endif
