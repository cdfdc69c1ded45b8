/* Posting internals shared by the application task, the instances and the node code. */
#ifndef ULX_APP_ULXPOST_H
#define ULX_APP_ULXPOST_H

#include "app/ulxmessage.h"

/* Hands an answer of a global send to the waiting UlxSend; a stale answer (other send) is dropped. */
void SendAckStore(u32 dwSendSeq, const void *pAck, u16 wLen);
/* Counts a message that arrived for a missing application (node receive). */
void CountFailPostApp(void);
void CountFailDispNode(void);
/* Posts a message by alias with the given type (the public form and the instances use it). */
int UlxPostMsgByAlias(const void *pAlias, u8 byAliasLen, u16 wDstApp, u32 dwDstNode, u16 wEvent,
                      const void *pContent, u16 wLen, u32 dwSrcId, u32 dwSrcNode, u16 wType);
/* A header-only copy of what a post would build, for the traces before posting. */
void MsgFillTemp(CMessage *pMsg, u32 dwDstId, u16 wEvent, const void *pContent, u16 wLen, u32 dwDstNode,
                 u32 dwSrcId, u32 dwSrcNode, u16 wType);

#endif
