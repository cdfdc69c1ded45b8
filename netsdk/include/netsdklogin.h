/* Logging in to a recorder or camera, logging out, and activating a factory-new recorder. */
#ifndef NETSDK_NETSDKLOGIN_H
#define NETSDK_NETSDKLOGIN_H

#include <stdint.h>

#include "netsdkexport.h"
#include "netsdktypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_LOGIN_USERNAME_LEN 97
#define NET_LOGIN_PASSWORD_LEN 17
#define NET_LOGIN_EMAIL_LEN 33

/* eUserPwdType: the credential comes from md5hex(md5hex(password)); any other value: from the password. */
#define NET_USERPWD_DOUBLE_MD5 1

#pragma pack(push, 1)
typedef struct TNetLoginInfo {
    uint32_t dwIPv4;      /* network byte order; used when eIpVersion is 0 */
    uint32_t eIpVersion;  /* 0: IPv4, any other value: IPv6 */
    uint8_t abyIPv6[16];
    uint16_t wPort;       /* HTTP(S) port, network byte order */
    char szUserName[NET_LOGIN_USERNAME_LEN]; /* in the character set NET_SetCharacterEncoding names */
    char szPassword[NET_LOGIN_PASSWORD_LEN]; /* at most 16 characters */
    char szEmail[NET_LOGIN_EMAIL_LEN];       /* NET_Active only */
    /* 1 simplified_chinese, 2 traditional_chinese, 4 english, 8 spain, 16 turkey, 32 russian, 64 arabic,
     * 128 czech, 256 korean; any other value asks for none. */
    uint32_t eLanguage;
    uint32_t bEnableWebsocket; /* open the session's push channel after the login */
    uint32_t bEnableHttps;
    uint32_t eUserPwdType;     /* NET_USERPWD_DOUBLE_MD5 or any other value */
} TNetLoginInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TNetLoginInfo) == 189, "TNetLoginInfo is a 189-byte record");
#else
_Static_assert(sizeof(TNetLoginInfo) == 189, "TNetLoginInfo is a 189-byte record");
#endif

/* NET_LoginEx without an error record. */
NET_API int NET_Login(TNetLoginInfo tLoginInfo, uint32_t *pdwHandle);
/*
 * Logs in: 0 and the session's handle in *pdwHandle, or a result code. A device that refuses the
 * password fills *ptErrInfo (may be null) with the tries left and the lock time. When the push
 * channel was asked for and could not be opened, its code comes back together with a valid handle,
 * which the caller may log out.
 */
NET_API int NET_LoginEx(TNetLoginInfo tLoginInfo, uint32_t *pdwHandle, TNetLoginErrInfo *ptErrInfo);
/* Ends the session on the device; the state thread then reports the session lost. */
NET_API int NET_Logout(uint32_t dwHandle);
/* Gives a factory-new recorder its administrator password (user "admin", at least 8 characters) and
 * logs in: 0 and the new handle, or a result code. */
NET_API int NET_Active(TNetLoginInfo tLoginInfo, uint32_t *pdwHandle);

#ifdef __cplusplus
}
#endif

#endif
