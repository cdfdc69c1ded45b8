/*
 * Platform messages: addressing, system events, posting and the synchronous
 * send. Results: 0 posted (or answered), non-zero failed.
 */
#ifndef ULX_ULXMSG_H
#define ULX_ULXMSG_H

#include "ulx/ulxtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ULX_MAX_MSG_LEN 49152u /* content limit, also on the wire */
#define ULX_MAX_ALIAS_LEN 255u
#define ULX_MAX_APP_NUM 512
#define ULX_WIRE_HEAD_LEN 39u

/* An id holds the application number in its high half and the instance in its low half. */
#define ULX_MAKEID(app, ins) ((u32)(((u32)(app) << 16) | ((u32)(ins)&0xFFFFu)))
#define ULX_GETAPP(id) ((u16)((u32)(id) >> 16))
#define ULX_GETINS(id) ((u16)((u32)(id)&0xFFFFu))

/* Instance numbers with a meaning of their own. */
#define ULX_INS_IDLE 0u          /* any idle instance */
#define ULX_INS_ALIAS 0xFFFBu    /* found by the message's alias */
#define ULX_INS_DAEMON 0xFFFCu   /* the daemon instance */
#define ULX_INS_CONNACK 0xFFFDu  /* application-connect acknowledgement */
#define ULX_INS_BROADACK 0xFFFEu /* every busy instance, then an acknowledgement */
#define ULX_INS_BROAD 0xFFFFu    /* every busy instance */

/* Message types. */
#define ULX_MSGTYPE_POST 0u
#define ULX_MSGTYPE_INSSEND 1u
#define ULX_MSGTYPE_INSACK 2u
#define ULX_MSGTYPE_GLOSEND 3u
#define ULX_MSGTYPE_GLOACK 4u
#define ULX_MSGTYPE_TIMER 5u

/* System events. */
#define ULX_CONFIRM 255u
#define ULX_POWERON 256u
#define ULX_SWITCHMASTER 257u
#define ULX_SWITCHSLAVE 258u
#define ULX_OVERFLOW 259u
#define ULX_EXCEPTION_IND 260u
#define ULX_INSNOTEXIST 261u
#define ULX_DISCONNECT 262u
#define ULX_BROADCASTACK 263u
#define ULX_NODECLOSE 264u
#define ULX_NETBRAECHO 265u
#define ULX_NETBRAECHOACK 272u
#define ULX_QUIT 288u
#define ULX_NETSTATEST 289u
#define ULX_NETSTATESTACK 290u
#define ULX_APPCONN_ACK 291u
#define ULX_COMPRESS_SUPPORT 546u
#define ULX_COMPRESS_MSG 547u
/* The event of every synchronous-send answer. */
#define ULX_SYNCACK_EVENT 60001u

/* Synchronous-send results. */
#define ULX_SEND_ACK_EMPTY 0u
#define ULX_SEND_FAILED 1u
#define ULX_SEND_TIMEOUT 3u
#define ULX_SEND_ACK_CONTENT 4u

/* Posts an ordinary message (posting limit on). */
ULX_API int UlxPost(u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode, u32 dwSrcId,
                    u32 dwSrcNode);
/* The core post: any message type, posting limit on or off. */
ULX_API int UlxPostMsg(u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode, u32 dwSrcId,
                       u32 dwSrcNode, BOOL bLimit, u16 wType);
/* Posts to the instance of an application that carries the alias (local node only). */
ULX_API int UlxPostByAlias(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent,
                           const void *pContent, u16 wLen, u32 dwSrcId, u32 dwSrcNode);
/* Waits up to 1000 ms for the answer; the answer lands in the global answer area. */
ULX_API int UlxSend(u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode, u32 dwSrcId,
                    u32 dwSrcNode);
ULX_API int UlxSendByAlias(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent,
                           const void *pContent, u16 wLen, u32 dwSrcId, u32 dwSrcNode);
/* Copies the last answer of UlxSend (at most dwBufLen bytes); returns its full length. */
ULX_API u32 UlxGetSendAck(void *pBuf, u32 dwBufLen);

/* Failure counters shown by the node manager's report. */
ULX_API u32 UlxGloFailDispNode(void);
ULX_API u32 UlxGloFailPostNode(void);
ULX_API u32 UlxGloFailPostApp(void);

#ifdef __cplusplus
}
#endif

#endif
