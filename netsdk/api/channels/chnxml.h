/*
 * Builders and parsers of the channel calls. Builders write the whole message
 * into a buffer of nBufLen bytes (their operation's class when the exported
 * call runs them) and return 1, or 0 when it cannot be written; parsers read
 * the answer in place and return 1, or 0 when it is not usable.
 */
#ifndef NETSDK_API_CHANNELS_CHNXML_H
#define NETSDK_API_CHANNELS_CHNXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkchn.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetNvrChnList;
extern const TApiOp kOpGetCompositeChnCap; /* the envelope alone */
extern const TApiOp kOpGetChnAlias;
extern const TApiOp kOpSetNvrChnAlias;
extern const TApiOp kOpSetChnAliasEx;
extern const TApiOp kOpGetChnGroupList;
extern const TApiOp kOpSetChnGroupList;
extern const TApiOp kOpChnStr2ChnId;

/* Wire words of the channel records. */
extern const CApiWords kChnOffReasonWords; /* "Connect" texts other than "online" */
extern const CApiWords kChnProtoWords;
extern const CApiWords kChnDevTypeWords;
extern const CApiWords kChnTypeWords;

int BuildXmlGetNvrChnList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetNvrChnListParam *ptParam);
/* Fills at most ptList->wChnNum entries of ptList->ptChnInfo and sets wChnNum to the entries due. */
int ParseXmlGetNvrChnList(char *pszAnswer, TNetNvrChnList *ptList, u32 dwNeedMask);
/* Clears the record first. */
int ParseXmlGetNvrCompositeChnCap(char *pszAnswer, TNetCompositeChnCap *ptCap);

int BuildXmlGetChnAlias(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnIdStart, s32 nChnIdEnd);
/* Does not clear the record first. */
int ParseXmlGetChnAlias(char *pszAnswer, TNetChnAliasList *ptList);
/* 0 for a list of more than NET_MAX_CHN_ALIAS_NUM entries. */
int BuildXmlSetNvrChnAlias(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnAliasList *ptList);
int BuildXmlSetChnAliasEx(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nChnId, const char *pszAlias);

int BuildXmlGetChnGroupList(const char *pszAuthInfo, char *pszBuf, int nBufLen, s32 nGroupIdStart, s32 nGroupIdEnd);
/* Clears the record first. */
int ParseXmlGetChnGroupList(char *pszAnswer, TNetChnGroupList *ptList);
/* 0 for more groups, or more channels in a group, than the record holds. */
int BuildXmlSetChnGroupList(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetChnGroupList *ptList);

int BuildXmlChnStr2ChnId(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszChnStr);
/* An answer without "ChnID" leaves *pnChnId unchanged and succeeds. */
int ParseXmlChnStr2ChnId(char *pszAnswer, s32 *pnChnId);

#endif
