/*
 * The credential of a login, which the session table rebuilds when a password
 * changes, and the connection record of a login record.
 */
#ifndef NETSDK_CORE_SESSION_NETCREDENTIAL_H
#define NETSDK_CORE_SESSION_NETCREDENTIAL_H

#include "core/http/connectparm.h"
#include "netsdklogin.h"
#include "ulx/ulxtypes.h"

/* Base64 of a 32-character digest text, and its terminator. */
#define NETLOGIN_CREDENTIAL_LEN 45

/*
 * Base64(md5hex("U,P,id")) into pszOut (NETLOGIN_CREDENTIAL_LEN bytes): U the user name in the
 * device's form (UTF-8 when the encoding setting is GBK), P the password or, for
 * NET_USERPWD_DOUBLE_MD5, md5hex(md5hex(password)). The joined text keeps at most 127 bytes.
 */
void NetLoginCredential(const char *pszUserName, const char *pszPassword, u32 eUserPwdType, const char *pszAuthId,
                        char *pszOut);

/* The connection record of a login record: its address, port and HTTPS flag. */
TConnectParm NetLoginConnectParm(const TNetLoginInfo &tLoginInfo);

#endif
