/*
 * Which analysis messages a recorder pushes over a session's WebSocket
 * channel, and for which channels (NET_SubscribeMsg).
 */
#ifndef NETSDK_NETSDKSUBSCRIBE_H
#define NETSDK_NETSDKSUBSCRIBE_H

#include <stdint.h>

#include "netsdkexport.h"
#include "netsdkwsmsg.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NET_MAX_SUBSCRIBE_ITEM_NUM 8
#define NET_MAX_SUBSCRIBE_CHN_NUM 128

#pragma pack(push, 1)
typedef struct TNetSubscribeItem {
    EWsMsgType eMsgType; /* the kind of message */
    int32_t nChnNum;     /* used entries of anChnId, 0 to 128; 0 or less: all channels */
    int32_t anChnId[NET_MAX_SUBSCRIBE_CHN_NUM];
} TNetSubscribeItem;

typedef struct TNetSubscribeMsg {
    int32_t nNum; /* used entries of atSubscribeItem, 0 to 8 */
    TNetSubscribeItem atSubscribeItem[NET_MAX_SUBSCRIBE_ITEM_NUM];
} TNetSubscribeMsg;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TNetSubscribeItem) == 520, "TNetSubscribeItem is a 520-byte record");
static_assert(sizeof(TNetSubscribeMsg) == 4164, "TNetSubscribeMsg is a 4164-byte record");
#else
_Static_assert(sizeof(TNetSubscribeItem) == 520, "TNetSubscribeItem is a 520-byte record");
_Static_assert(sizeof(TNetSubscribeMsg) == 4164, "TNetSubscribeMsg is a 4164-byte record");
#endif

/*
 * Tells the recorder of the session which messages to push. The record is kept
 * for the session and sent again after every reconnect. Waits up to about 5 s
 * for the channel to come up: ERR_NET_CONNECT_FAILED when it did not (the record
 * is still kept and sent once it is up). ERR_NET_INVALID_PARAM for nNum outside
 * 0 to 8 or a used entry's nChnNum above 128. Not to be called from the message
 * callback.
 */
NET_API int NET_SubscribeMsg(uint32_t dwHandle, TNetSubscribeMsg tSubscribe);

#ifdef __cplusplus
}
#endif

#endif
