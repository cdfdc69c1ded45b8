/*
 * Operations, word tables, builders and parsers of the user calls. Builders
 * write the whole message into a buffer of nBufLen bytes and return 1, or 0
 * when it cannot be written; parsers read the answer in place and return 1,
 * or 0 when it is not usable.
 */
#ifndef NETSDK_API_USER_USERXML_H
#define NETSDK_API_USER_USERXML_H

#include "api/frame/apireq.h"
#include "api/frame/apiwords.h"
#include "netsdkuser.h"
#include "ulx/ulxtypes.h"

extern const TApiOp kOpGetLightUserList;  /* the head alone */
extern const TApiOp kOpGetTotalUserInfo;  /* the envelope alone */
extern const TApiOp kOpAddUser;
extern const TApiOp kOpDelUser;
extern const TApiOp kOpEditUser;
extern const TApiOp kOpSetUserPwd;
extern const TApiOp kOpGetUserInfoCap;    /* the envelope alone */
extern const TApiOp kOpGetUserInfo;
extern const TApiOp kOpSetUserPerm;

/* The wire words: user types, system permissions and channel permissions. */
extern const CApiWords kUserTypeWords;
extern const CApiWords kSysPermWords;
extern const CApiWords kChnPermWords;

/* Clear the record first; at most NET_MAX_USER_NUM entries. */
int ParseXmlGetLightUserList(char *pszAnswer, TNetUserList *ptList);
int ParseXmlGetTotalUserInfo(char *pszAnswer, TNetUserList *ptList);

int BuildXmlAddUser(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUserAddInfo *ptInfo);
int BuildXmlDelUser(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszUserName);
int BuildXmlEditUser(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUserEditInfo *ptInfo);
/* The password change, with the session's block or, for a call without a session, with "" (no credential). */
int BuildXmlSetUserPwd(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUserPwdInfo *ptInfo);

/* Clears the record first. */
int ParseXmlGetUserInfoCap(char *pszAnswer, TNetUserPermCap *ptCap);
int BuildXmlGetUserPerm(const char *pszAuthInfo, char *pszBuf, int nBufLen, const char *pszUserName);
/* Clears the whole record first, the name included. */
int ParseXmlGetUserPerm(char *pszAnswer, TNetUserPermInfo *ptPerm);
/* 0 for more channel entries than the record holds. */
int BuildXmlSetUserPerm(const char *pszAuthInfo, char *pszBuf, int nBufLen, const TNetUserPermInfo *ptPerm);

#endif
