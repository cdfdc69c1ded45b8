/*
 * Operations, builders and parsers of the disk manager's list, capability
 * and usage calls. Builders write the whole message into a buffer of nBufLen
 * bytes and return 1, or 0 when it cannot be written; parsers clear their
 * record, read the answer in place and return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_DISK_DISKXML_H
#define NETSDK_API_DISK_DISKXML_H

#include "api/frame/apireq.h"
#include "netsdkdisk.h"

extern const TApiOp kOpGetDiskMgrCap; /* the envelope alone */
extern const TApiOp kOpGetDisks;      /* the envelope alone */
extern const TApiOp kOpGetDiskIdCap;

int ParseXmlGetDiskMgrCap(char *pszAnswer, TNetDiskMgrCap *ptCap);
int ParseXmlGetDisks(char *pszAnswer, TNetDiskList *ptList);
/* nDiskNum above NET_MAX_DISK_NUM (with bAll 0) is not built. */
int BuildXmlGetDiskIdCap(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskIdCond *ptCond);
int ParseXmlGetDiskIdCap(char *pszAnswer, TNetDiskPartUsingList *ptList);

#endif
