// Hooks of start-up and clean-up into parts that are built separately.
#include "core/netinithooks.h"

#include "ulx/ulxcore.h"

// The platform's start-up and shut-down calls are not in this tree yet: the
// copy stays as the host left it, and its console is not opened by the SDK.
void NetInitStartUlx()
{
}

void NetCleanupQuitUlx()
{
}

// The state thread is not in this tree yet: nothing to start or stop.
BOOL NetInitStartStateTask()
{
    return TRUE;
}

void NetCleanupQuitStateTask()
{
}

// The WebSocket channel starts at a login that asks for it; no login starts it yet.
void NetCleanupWebSocket()
{
}

void NetDumpWebSocket()
{
}
