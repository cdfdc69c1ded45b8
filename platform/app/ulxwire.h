/* The node wire format of a message and its compressed form (internal). */
#ifndef ULX_APP_ULXWIRE_H
#define ULX_APP_ULXWIRE_H

#include "app/ulxmessage.h"

/* Big-endian fields of the wire and of the test agent's contents. */
void WirePut32(u8 *p, u32 dw);
void WirePut16(u8 *p, u16 w);
u32 WireGet32(const u8 *p);
u16 WireGet16(const u8 *p);

/* Writes the 39-byte header of a message. */
void WireHeadEncode(const CMessage *pMsg, u8 *pbyHead);
/* Reads a 39-byte header into the message's header fields (content, alias and answer pointers untouched). */
void WireHeadDecode(const u8 *pbyHead, CMessage *pMsg);
/* 1: the message was replaced by its compressed form; 0: unchanged. */
BOOL MsgCompress(CMessage **ppMsg, u32 *pdwSize);
/* 1: inflated, or not compressed; 0: failed (the message is unchanged). */
BOOL MsgUncompress(CMessage **ppMsg, u32 *pdwSize);

#endif
