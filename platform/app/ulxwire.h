/* The node wire format of a message and its compressed form (internal). */
#ifndef ULX_APP_ULXWIRE_H
#define ULX_APP_ULXWIRE_H

#include "app/ulxmessage.h"

/* Writes the 39-byte header of a message. */
void WireHeadEncode(const CMessage *pMsg, u8 *pbyHead);
/* Reads a 39-byte header into the message's header fields (content, alias and answer pointers untouched). */
void WireHeadDecode(const u8 *pbyHead, CMessage *pMsg);
/* 1: the message was replaced by its compressed form; 0: unchanged. */
BOOL MsgCompress(CMessage **ppMsg, u32 *pdwSize);
/* 1: inflated, or not compressed; 0: failed (the message is unchanged). */
BOOL MsgUncompress(CMessage **ppMsg, u32 *pdwSize);

#endif
