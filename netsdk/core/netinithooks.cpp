// Hooks of start-up and clean-up into parts that are built separately.
#include "core/netinithooks.h"

// The WebSocket channel starts at a login that asks for it; no login starts it yet.
void NetCleanupWebSocket()
{
}

void NetDumpWebSocket()
{
}
