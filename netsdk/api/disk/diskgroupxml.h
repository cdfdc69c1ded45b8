/*
 * Operations, builders and parsers of the quota and disk-group calls, with
 * the contracts of diskxml.h. In answers a missing count fails the parse and
 * a missing identifier reads 0.
 */
#ifndef NETSDK_API_DISK_DISKGROUPXML_H
#define NETSDK_API_DISK_DISKGROUPXML_H

#include "api/frame/apireq.h"
#include "netsdkdisk.h"

extern const TApiOp kOpGetDiskQuota; /* "%lld": the channel; the envelope alone */
extern const TApiOp kOpSetDiskQuota;
extern const TApiOp kOpCopyDiskQuota;
extern const TApiOp kOpGetDiskGroupChn; /* the envelope alone */
extern const TApiOp kOpSetDiskGroupChn;
extern const TApiOp kOpSetDiskGroupDisks;

/* Every count within its array (the builders refuse the others). */
bool DiskGroupsFit(const TNetDiskGroupChnCfg &tCfg);
bool DiskGroupsFit(const TNetDiskGroupDiskCfg &tCfg);

int ParseXmlGetDiskQuota(char *pszAnswer, TNetDiskQuota *ptQuota);
int BuildXmlSetDiskQuota(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskQuota *ptQuota);
int BuildXmlCopyDiskQuota(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetCopyDiskQuota *ptCopy);
int ParseXmlGetDiskGroupChn(char *pszAnswer, TNetDiskGroupChnCfg *ptCfg);
int BuildXmlSetDiskGroupChn(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskGroupChnCfg *ptCfg);
int BuildXmlSetDiskGroupDisks(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskGroupDiskCfg *ptCfg);
/* A null list fails (the request went already). */
int ParseXmlSetDiskGroupDisks(char *pszAnswer, TNetDiskGroupErrList *ptErr);

#endif
