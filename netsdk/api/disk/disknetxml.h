/*
 * Operations, builder and parsers of the network disk calls, with the
 * contracts of diskxml.h. The requests carry the storage server's password:
 * the calls wipe their buffer and log no body.
 */
#ifndef NETSDK_API_DISK_DISKNETXML_H
#define NETSDK_API_DISK_DISKNETXML_H

#include "api/frame/apireq.h"
#include "netsdkdisk.h"

extern const TApiOp kOpSearchNetDisk;
extern const TApiOp kOpResultNetDisk; /* "%lld": the task; the envelope alone */
extern const TApiOp kOpAddNetDisk;

/* bSearch: the search form (no Result), else the add form (Result also when empty). */
int BuildXmlNetDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetNetDiskParam *ptParam, bool bSearch);
int ParseXmlSearchNetDisk(char *pszAnswer, u32 *pdwTaskId);
/* A ResultList without attributes does not parse. */
int ParseXmlResultNetDisk(char *pszAnswer, TNetNetDiskResult *ptResult);

#endif
