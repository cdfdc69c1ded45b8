/* Listening TCP sockets of the platform (internal). */
#ifndef ULX_NODE_PASSIVETCP_H
#define ULX_NODE_PASSIVETCP_H

#include "ulx/ulxos.h"

/* A socket listening on 127.0.0.1 at wPort (backlog 15), or ULX_INVALID_SOCKET
 * with the failure logged. Only local peers can reach it. */
ULX_SOCKET PassiveTcp(u16 wPort);

#endif
