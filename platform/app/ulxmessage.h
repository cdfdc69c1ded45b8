/* The message block: header, then the content, then the alias, in one pool block (internal). */
#ifndef ULX_APP_ULXMESSAGE_H
#define ULX_APP_ULXMESSAGE_H

#include "ulx/ulxmsg.h"

struct CMessage {
    u32 srcnode;
    u32 dstnode;
    u32 dstid;
    u32 srcid;
    u16 type;
    u16 event;
    u16 length;
    u8 *content;
    u8 *output;
    u16 outlen;
    u16 wReserved; /* never set here; carried on the wire as it is */
    u8 *alias;
    u8 aliaslen;
    u32 dwSendSeq; /* which global send a local request belongs to; never on the wire */
};

/* A zeroed header with room for wLen content bytes and the alias behind it; null when no block is free. */
CMessage *MsgAlloc(u16 wLen, u8 byAliasLen);
/* Bytes of the whole block as MsgAlloc sized it. */
u32 MsgBlockSize(const CMessage *pMsg);
void MsgFree(CMessage *pMsg);

/* Writes the text dump of a message; returns the characters written. */
int MsgDump2Buf(char *pBuf, int nLen, const CMessage *pMsg);

#endif
