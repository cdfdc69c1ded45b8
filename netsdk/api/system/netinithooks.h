/*
 * Steps of NET_Init and NET_Cleanup that other parts of the SDK and the
 * platform provide. Each hook names the call it stands for; a hook whose part
 * is not built yet does what that part would do when it has nothing to do.
 */
#ifndef NETSDK_API_SYSTEM_NETINITHOOKS_H
#define NETSDK_API_SYSTEM_NETINITHOOKS_H

#include "core/http/connectparm.h"
#include "ulx/ulxtypes.h"

/* The WebSocket channel, when it was started: heartbeat and connect tasks stopped, clients released. */
void NetCleanupWebSocket();
/* The WebSocket channel's list of records (debug command wsdump). */
void NetDumpWebSocket();
/*
 * The login's and activation's WebSocket step (WebsocketStart) for a session
 * that asked for the push channel; its result becomes the login's result.
 */
int NetLoginWebSocketStart(u32 dwHandle, const TConnectParm* ptConnectParm, const char* pszAuthInfo);
/* A logged-out session's push channel is closed (its record is kept). */
void NetLogoutWebSocket(u32 dwHandle);

#endif
