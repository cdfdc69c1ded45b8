/*
 * Operations, builders and parsers of disk initialisation, the per-disk
 * settings, the storage mode and standby, with the contracts of diskxml.h.
 * Paths with "%lld" carry a number (CDiskNumberedOp).
 */
#ifndef NETSDK_API_DISK_DISKINITXML_H
#define NETSDK_API_DISK_DISKINITXML_H

#include "api/frame/apireq.h"
#include "netsdkdisk.h"

extern const TApiOp kOpInitDisk;    /* "%lld": the disk, filled by the builder */
extern const TApiOp kOpInitDiskEx;  /* "%lld": the disk; the envelope alone */
extern const TApiOp kOpQueryInitDisk; /* "%lld": the task; the envelope alone */
extern const TApiOp kOpInitExternalDisk;
extern const TApiOp kOpSetDisks;
extern const TApiOp kOpSetDiskUsingType;
extern const TApiOp kOpUnmountDisk;
extern const TApiOp kOpGetDiskMangMode; /* the envelope alone */
extern const TApiOp kOpSetDiskMangMode;
extern const TApiOp kOpGetDiskStandBy; /* the envelope alone */
extern const TApiOp kOpSetDiskStandBy;

/* Builders refuse counts above the records' arrays. */
int BuildXmlInitDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetInitDiskParam *ptParam);
int ParseXmlInitDisk(char *pszAnswer, u16 *pwTaskId);
/* A null state word fails (the request went already); an unknown state word leaves *pdwState. */
int ParseXmlQueryInitDisk(char *pszAnswer, s32 *pnProgress, u32 *pdwState);
int BuildXmlInitExternalDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, const char *pszPartName);
int BuildXmlSetDisks(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskAttrList *ptList);
int BuildXmlSetDiskUsingType(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskUsingTypeList *ptList);
int BuildXmlUnmountDisk(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskList *ptList);
/* pdwCfgMode and pdwModeOpt may be null: nothing is written there. */
int ParseXmlGetDiskMangMode(char *pszAnswer, u32 *pdwCurMode, u32 *pdwCfgMode, u32 *pdwModeOpt);
int BuildXmlSetDiskMangMode(char *pszBuf, int nBufLen, const char *pszAuthInfo, u32 dwMode);
/* A missing min or max attribute reads 0. */
int ParseXmlGetDiskStandBy(char *pszAnswer, TNetDiskStandbyCfg *ptCfg);
int BuildXmlSetDiskStandBy(char *pszBuf, int nBufLen, const char *pszAuthInfo, const TNetDiskStandbyCfg *ptCfg);

#endif
