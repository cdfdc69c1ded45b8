/*
 * The two requests that the SDK sends over a session's WebSocket channel:
 * the heartbeat and the message subscription, each a WsMsg document behind
 * the session's authentication block.
 */
#ifndef NETSDK_API_PUSH_WSREQUEST_H
#define NETSDK_API_PUSH_WSREQUEST_H

#include "netsdksubscribe.h"

/* Room the channel leaves for each request behind the client layer's 16-byte headroom. */
#define WS_HEARTBEAT_XML_LEN 1008
#define WS_SUBSCRIBE_XML_LEN 4080

/* 1 when the request was written into pszOut (WS_HEARTBEAT_XML_LEN bytes), else 0. */
int BuildXmlWsHeartBeat(char *pszOut, const char *pszAuthInfo);

namespace CgiLogin {
/*
 * 1 when the request was written into pszOut (WS_SUBSCRIBE_XML_LEN bytes), else 0.
 * Counts beyond the record's arrays are not read: the caller refuses them first.
 */
int BuildXmlSubscribeMsg(char *pszOut, const char *pszAuthInfo, const TNetSubscribeMsg *ptSubscribe);
}  // namespace CgiLogin

/* 1 when every count of the record lies within its arrays. */
int WsSubscribeMsgIsValid(const TNetSubscribeMsg *ptSubscribe);

#endif
