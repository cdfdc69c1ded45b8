/*
 * Operations, word tables, builders and parsers of the recorder's system
 * calls. Builders write the whole message into a buffer of nBufLen bytes
 * and return 1, or 0 when it cannot be written; parsers read the answer in
 * place and return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_SYSTEM_SYSXML_H
#define NETSDK_API_SYSTEM_SYSXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "core/http/connectparm.h"
#include "netsdksystem.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpReboot;           /* the envelope alone */
extern const TApiOp kOpShutdown;         /* the envelope alone */
extern const TApiOp kOpCheckUserInfo;
extern const TApiOp kOpGetSummerInfo;
extern const TApiOp kOpGetSysBasicInfo;   /* the head alone */
extern const TApiOp kOpGetSysBasicInfoEx2; /* the head alone, at a session's address */
extern const TApiOp kOpSetSysBasicInfo;
extern const TApiOp kOpGetPlugInfo;      /* the envelope alone */
extern const TApiOp kOpGetSysDevInfo;    /* the envelope alone */
extern const TApiOp kOpIpcDevInfo;       /* the camera probe's own head */
extern const TApiOp kOpGetChnRecState;

/* Wire words of the system records. */
extern const CApiWords kAutoLogoutWords;
extern const CApiWords kAudListenWords;
extern const CApiWords kRecStateWords;
extern const CApiWords kRecStreamWords;

/* Clears the record first; DevNum, Language, AutoLogOut, MenuTran and AudListenType are required. */
int ParseXmlGetSysBasicInfo(char *pszAnswer, TNetSysBaseParam *ptParam);
int BuildXmlSetSysBasicInfo(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetSysBaseParam *ptParam);

/* Clear the record first. */
int ParseXmlGetPlugInfo(char *pszAnswer, TNetPlugInfo *ptInfo);
int ParseXmlGetSysDevInfo(char *pszAnswer, TNetNvrDevInfo *ptInfo);

/* The camera probe: its own head for the target's address, no Content-Length and no body. */
int BuildIpcDevInfoProbe(char *pszBuf, int nBufLen, const TConnectParm &tTarget);

int BuildXmlGetChnRecState(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnIdStart, s32 nChnIdEnd);
/* Clears the record first; at most NET_MAX_CHN_RECSTATE_NUM entries. */
int ParseXmlGetChnRecState(char *pszAnswer, TNetChnRecStateList *ptList);

#endif
