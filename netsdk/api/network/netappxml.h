/*
 * Builders and parsers of the position and SNMP calls. Builders write the whole message
 * into a buffer of nBufLen bytes and return 1, or 0 when it cannot be written;
 * parsers read the answer in place and return 1, or 0 when it is not usable.
 * No text of these calls is converted between encodings.
 */
#ifndef NETSDK_API_NETWORK_NETAPPXML_H
#define NETSDK_API_NETWORK_NETAPPXML_H

#include "api/frame/apireq.h"
#include "netsdknetapp.h"

extern const TApiOp kOpGetGpsInfo;
extern const TApiOp kOpGetSnmpParam;
extern const TApiOp kOpSetSnmpParam;

/* Clears the record first. */
int ParseXmlGetGpsInfo(char *pszAnswer, TNetGpsInfo *ptInfo);
/* Clears the record first; texts are cut between UTF-8 characters. */
int ParseXmlGetSnmpParam(char *pszAnswer, TNetSnmpCfg *ptCfg);
int BuildXmlSetSnmpParam(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSnmpCfg *ptCfg);

#endif
