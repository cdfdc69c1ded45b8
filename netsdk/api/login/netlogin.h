/*
 * The pieces of a login that other calls share: the credential (from the
 * session layer), the authentication-id exchange with its block, and the
 * login, user-check and activation requests.
 */
#ifndef NETSDK_API_LOGIN_NETLOGIN_H
#define NETSDK_API_LOGIN_NETLOGIN_H

#include "core/http/connectparm.h"
#include "core/session/netcredential.h"
#include "netsdklogin.h"
#include "ulx/ulxtypes.h"

#define NETLOGIN_BUF_LEN 1024
#define NETLOGIN_AUTHINFO_LEN 512
#define NETLOGIN_AUTHID_LEN 32

/*
 * Fetches the device's authentication id (following one redirect, and asking in the camera form
 * when the recorder form brings none) and builds the session's authentication block into
 * pszAuthInfo (NETLOGIN_AUTHINFO_LEN bytes) and the id into pszAuthId (NETLOGIN_AUTHID_LEN bytes).
 * *ptConnectParm becomes the redirect's target. 0; 210 when a device answered 210 and still gave
 * an id; 6002, 6003, 6005, 6013 or the exchange's code.
 */
s32 GetAuthInfo(const char *pszPassword, TConnectParm *ptConnectParm, const char *pszUserName, u32 eUserPwdType,
                char *pszAuthInfo, char *pszAuthId, u32 *peDevType, u32 *pbIpcAuthIdByGet);

/* Requests into a NETLOGIN_BUF_LEN buffer: TRUE, or FALSE when an argument is missing or it does not fit. */
BOOL BuildXmlLogin(u32 eLanguage, const char *pszAuthInfo, char *pszXmlOut, u32 eDevType);
BOOL BuildXmlCheckUserInfo(char *pszXmlOut, const char *pszAuthInfo);
BOOL BuildXmlActive(u32 eLanguage, char *pszXmlOut, const char *pszPassword, const char *pszEmail);

#endif
