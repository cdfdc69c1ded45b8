/*
 * Builders and parsers of the positioning and mail calls. Builders write the
 * whole message and return 1, or 0 when it cannot be written; parsers read
 * the answer in place and return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_NETWORK_MAILXML_H
#define NETSDK_API_NETWORK_MAILXML_H

#include "api/frame/apireq.h"
#include "netsdknetapp.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetGeoCfg;
extern const TApiOp kOpSetGeoCfg;
extern const TApiOp kOpGetSmtpCfg;
extern const TApiOp kOpSetSmtpCfg;
extern const TApiOp kOpSmtpTestStart;

/* Keeps what the answer does not carry; a destination list announcing entries but holding none gives 0. */
int ParseXmlGetGeoCfg(char *pszAnswer, TNetGeoCfg *ptCfg);
int BuildXmlSetGeoCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetGeoCfg *ptCfg);

/* Clears the record first; the recipients counted are those the answer held, at most 8. */
int ParseXmlGetSmtpCfg(char *pszAnswer, TNetSmtpCfgInfo *ptInfo);
/* The mail settings as the request of tOp (SetSmtpCfgReq or SmtpTestStartReq); the server text is converted
 * only when bConvertServer (the setting), the test sends it as the caller wrote it. */
int BuildXmlSmtpCfg(const TApiOp &tOp, bool bConvertServer, const char *pszAuthInfo, char *pszBuf, int nBufLen,
                    const TNetSmtpCfg *ptCfg);
/* -1 first, then TaskID. */
int ParseXmlSmtpTestStart(char *pszAnswer, s32 *pnTaskId);
/* Running and -1 first; the result only once the test is done. */
int ParseXmlSmtpTestResult(char *pszAnswer, u32 *peStatus, s32 *pnResult);

#endif
