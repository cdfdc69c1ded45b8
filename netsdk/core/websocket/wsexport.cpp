// Exported calls of the WebSocket channel.
#include "core/websocket/wsrequest.h"
#include "netsdk.h"
#include "ulx/debuglog.h"

int NET_SubscribeMsg(uint32_t dwHandle, TNetSubscribeMsg tSubscribe)
{
    // The builder reads as many entries and ids as the counts say.
    if (!WsSubscribeMsgIsValid(&tSubscribe)) {
        DebugLogPrint(DEBUGLOG_MOD_NETSDK, 2, "[NET_SubscribeMsg] param error, dwHandle=%u, nNum=%d\n", dwHandle,
                      tSubscribe.nNum);
        return ERR_NET_INVALID_PARAM;
    }
    // No session has a channel until the channel object is built.
    return ERR_NET_CONNECT_FAILED;
}
