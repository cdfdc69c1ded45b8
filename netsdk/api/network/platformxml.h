/*
 * Builders and parsers of the platform-access calls (Trel, GB28181, ONVIF).
 * Builders write the whole message into a buffer of nBufLen bytes and return
 * 1, or 0 when it cannot be written; parsers read the answer in place and
 * return 1, or 0 when it is not usable (the record then holds what was read
 * before the element that failed).
 */
#ifndef NETSDK_API_NETWORK_PLATFORMXML_H
#define NETSDK_API_NETWORK_PLATFORMXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkplatform.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetTrelAppCfg; /* the envelope alone */
extern const TApiOp kOpSetTrelAppCfg;
extern const TApiOp kOpGetTrelAppRegStatus; /* the envelope alone */
extern const TApiOp kOpGetGb28181AppCfg;    /* own heap block */
extern const TApiOp kOpSetGb28181AppCfg;    /* own heap block */
extern const TApiOp kOpGetGb28181AppRegStatus;
extern const TApiOp kOpGetOnvifAppCfg; /* the envelope alone */
extern const TApiOp kOpSetOnvifAppCfg;
extern const TApiOp kOpGetGb28181CltCfg; /* the envelope alone */
extern const TApiOp kOpSetGb28181CltCfg;

extern const CApiWords kGbSecurityLevWords;
extern const CApiWords kOnvifAuthWords;

int BuildXmlSetTrelAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetTrelCfg *ptCfg);
int ParseXmlGetTrelAppCfg(char *pszAnswer, TNetTrelCfg *ptCfg);
/* Both registration answers: *pbRegistered 1 for "reg_success", else 0; a missing Status fails. */
int ParseXmlGetTrelAppRegStatus(char *pszAnswer, u32 *pbRegistered);
int ParseXmlGetGb28181AppRegStatus(char *pszAnswer, u32 *pbRegistered);

int BuildXmlGetGb28181AppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex);
int BuildXmlGetGb28181AppRegStatus(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex);
/* Writes "num" as the record has it and at most 260 video and 256 alarm entries. */
int BuildXmlSetGb28181AppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nPlatIndex,
                             const TNetGb28181Cfg *ptCfg);
/* Clears the record first; the channel counts are the entries found (at most the announced number). */
int ParseXmlGetGb28181AppCfg(char *pszAnswer, TNetGb28181Cfg *ptCfg);

int BuildXmlSetOnvifAppCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetOnvifCfg *ptCfg);
int ParseXmlGetOnvifAppCfg(char *pszAnswer, TNetOnvifCfg *ptCfg);

int BuildXmlSetGb28181CltCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetGb28181CltCfg *ptCfg);
int ParseXmlGetGb28181CltCfg(char *pszAnswer, TNetGb28181CltCfg *ptCfg);

#endif
