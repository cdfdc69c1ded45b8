/*
 * Builders and parsers of the HTTPS and certificate calls. Builders write the
 * whole message into a buffer of nBufLen bytes and return 1, or 0 when it
 * cannot be written; parsers read the answer in place and return 1, or 0 when
 * it is not usable. No parser clears its record: fields read before a failure
 * keep their new values.
 */
#ifndef NETSDK_API_NETWORK_HTTPSXML_H
#define NETSDK_API_NETWORK_HTTPSXML_H

#include "api/frame/apireq.h"
#include "netsdkhttps.h"

extern const TApiOp kOpGetHttpsConCfg;
extern const TApiOp kOpGetHttpsCfg;
extern const TApiOp kOpSetHttpsCfg;
extern const TApiOp kOpGetHttpsCrtDetails;
extern const TApiOp kOpHttpsDelCrt;
extern const TApiOp kOpHttpsImportCrt;
extern const TApiOp kOpHttpsCreateCrt;

int ParseXmlGetHttpsConCfg(char *pszAnswer, TNetHttpsConInfo *ptInfo);
/* CapList with InstallMode's "opt" and the nine limit elements, each with "min" and "max", are required. */
int ParseXmlGetHttpsCfg(char *pszAnswer, TNetHttpsCfg *ptCfg);
/* IssuerInfo and IssueToInfo are required; subject texts are converted, validity texts are not. */
int ParseXmlGetHttpsCrtDetails(char *pszAnswer, TNetHttpsCrtDetails *ptDetails);

/* Enable alone. */
int BuildXmlSetHttpsCfg(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHttpsCfg *ptCfg);
/* The texts as the caller passes them, the lengths as the caller states them; an empty request element
 * when both pointers are null. */
int BuildXmlHttpsImportCrt(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHttpsCrtData *ptData);
/* Every element, also when empty, in the recorder's order (not the record's). */
int BuildXmlHttpsCreateCrt(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetHttpsCrtInfo *ptInfo);

#endif
