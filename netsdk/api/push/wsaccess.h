/*
 * The address of a session's push channel: the device names the WebSocket
 * URL and protocol to use after the login.
 */
#ifndef NETSDK_API_PUSH_WSACCESS_H
#define NETSDK_API_PUSH_WSACCESS_H

#include "core/http/connectparm.h"
#include "ulx/ulxtypes.h"

#define WSACCESS_URL_LEN 128
#define WSACCESS_PROTO_LEN 32

/*
 * Asks the device at tConnectParm with the session's authentication block; on 0 pszUrl
 * (WSACCESS_URL_LEN bytes) and pszProtoName (WSACCESS_PROTO_LEN bytes) hold the answer.
 * 6002 for a missing argument, 6005, 6013, 6003 when the answer names nothing, or the
 * exchange's code (for instance 210 from a device without the channel).
 */
s32 GetWebsocketAccess(TConnectParm tConnectParm, const char *pszAuthInfo, char *pszUrl, char *pszProtoName);
/* Url and ProtoName of a GetWebsocketAccessResp answer (parsed in place): TRUE, or FALSE without one. */
BOOL ParseXmlGetWebsocketAccess(char *pszAnswer, char *pszUrl, char *pszProtoName);

#endif
