// Hooks of start-up and clean-up into parts that are built separately.
#include "core/netinithooks.h"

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
