// Hooks of start-up and clean-up into parts that are built separately.
#include "core/netinithooks.h"

// The WebSocket channel starts at a login that asks for it; no login starts it yet.
void NetCleanupWebSocket()
{
}

void NetDumpWebSocket()
{
}

// Until the channel is built a login that asks for it is treated as one that did not.
int NetLoginWebSocketStart(u32 dwHandle, const TConnectParm* ptConnectParm, const char* pszAuthInfo)
{
    (void)dwHandle;
    (void)ptConnectParm;
    (void)pszAuthInfo;
    return 0;
}

void NetLogoutWebSocket(u32 dwHandle)
{
    (void)dwHandle;
}
