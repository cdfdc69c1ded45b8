/*
 * Operations, builders and parser of the RAID calls, with the contracts of
 * diskxml.h. The status calls post the envelope alone and return the
 * exchange's result.
 */
#ifndef NETSDK_API_DISK_DISKRAIDXML_H
#define NETSDK_API_DISK_DISKRAIDXML_H

#include "api/frame/apireq.h"
#include "netsdkdisk.h"

extern const TApiOp kOpCreateRaid;
extern const TApiOp kOpGetCreateRaidResult; /* the envelope alone */
extern const TApiOp kOpGetRaidStatus;       /* the envelope alone */
extern const TApiOp kOpAddHBkDisk;
extern const TApiOp kOpDeleteHBkDisk;
extern const TApiOp kOpDelRaid;          /* the envelope alone */
extern const TApiOp kOpGetDelRaidResult; /* the envelope alone */
extern const TApiOp kOpRecoveryRaid;     /* the envelope alone */

/* nDiskNum above NET_MAX_RAID_DISK_NUM is not built. */
int BuildXmlCreateRaid(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetCreateRaidParam *ptParam);
/* A null record fails (the request went already). Words are matched exactly. */
int ParseXmlGetRaidStatus(char *pszAnswer, TNetRaidInfo *ptInfo);
int BuildXmlAddHBkDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, s32 nDiskId);
int BuildXmlDeleteHBkDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, s32 nDiskId);

#endif
