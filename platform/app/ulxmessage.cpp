// Message blocks, their text dump and the message trace.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "app/ulxtrace.h"
#include "core/ulxglobal.h"
#include "ulx/ulxlog.h"

namespace {
// Builds message blocks and turns them into log text. MsgAlloc lays out header, content and alias
// in one allocation, so MsgFree releases all three with a single call and MsgBlockSize can
// recompute the size from the two lengths. MsgTrace formats a head line in a stack buffer, has
// MsgDump2Buf append the message after it, and passes the whole text to UlxLogText.
const int kMaxDump = 160;
const int kMaxLongDump = 1136;
u32 g_dwDumpSeq = 0;

// snprintf that never moves past the end and reports what it wrote.
int Put(char *pBuf, int nLeft, const char *szFormat, ...) ULX_PRINTF(3, 4);
// Returns the characters really stored, not the length vsnprintf wanted. With nLeft 10 and a
// 12-character text, 9 characters and the terminator are written and 9 is returned; the next call
// then sees nLeft 1 and adds nothing. Callers can therefore keep adding the result to their offset
// without passing the buffer end.
int Put(char *pBuf, int nLeft, const char *szFormat, ...)
{
    if (nLeft <= 1) {
        return 0;
    }
    va_list ap;
    va_start(ap, szFormat);
    int n = vsnprintf(pBuf, static_cast<size_t>(nLeft), szFormat, ap);
    va_end(ap);
    if (n < 0) {
        return 0;
    }
    return n < nLeft ? n : nLeft - 1;
}
}  // namespace

CMessage *MsgAlloc(u16 wLen, u8 byAliasLen)
{
    u32 dwSize = static_cast<u32>(sizeof(CMessage)) + wLen + byAliasLen;
    CMessage *pMsg = static_cast<CMessage *>(UlxAllocMem(dwSize));
    if (pMsg == nullptr) {
        return nullptr;
    }
    // Only the header is cleared here. A zero length leaves its pointer null, which readers test
    // before touching content or alias.
    memset(pMsg, 0, sizeof(*pMsg));
    u8 *pBody = reinterpret_cast<u8 *>(pMsg + 1);
    if (wLen > 0) {
        pMsg->content = pBody;
        pMsg->length = wLen;
    }
    if (byAliasLen > 0) {
        // The alias follows the content directly: with wLen 10 it starts at body byte 10, without
        // padding.
        pMsg->alias = pBody + wLen;
        pMsg->aliaslen = byAliasLen;
    }
    return pMsg;
}

// Relies on length and aliaslen still being those the block was allocated with; changing either
// makes the result wrong.
u32 MsgBlockSize(const CMessage *pMsg)
{
    return static_cast<u32>(sizeof(CMessage)) + pMsg->length + pMsg->aliaslen;
}

void MsgFree(CMessage *pMsg)
{
    if (pMsg != nullptr) {
        UlxFreeMem(pMsg);
    }
}

int MsgDump2Buf(char *pBuf, int nLen, const CMessage *pMsg)
{
    if (nLen <= 0 || nLen > ULX_MAX_LOG_MSG_LEN) {
        UlxPrintf(TRUE, FALSE, "Ulx: MsgDump2Buf bufLen too long.\n");
        return 0;
    }
    if (pBuf == nullptr || pMsg == nullptr) {
        return 0;
    }
    int n = 0;
    // Relaxed order is enough, because the counter only has to give concurrent dumps different
    // numbers.
    u32 dwSeq = __atomic_add_fetch(&g_dwDumpSeq, 1, __ATOMIC_RELAXED);
    if (pMsg->alias != nullptr && pMsg->aliaslen > 0) {
        n += Put(pBuf + n, nLen - n, "Message Seq=%d dst: Node=%d App=%d InstAlias=0x", dwSeq, pMsg->dstnode,
                 ULX_GETAPP(pMsg->dstid));
        for (u32 i = 0; i < pMsg->aliaslen; i++) {
            n += Put(pBuf + n, nLen - n, "%02x", pMsg->alias[i]);
        }
        n += Put(pBuf + n, nLen - n, "\n");
    } else {
        n += Put(pBuf + n, nLen - n, "Message Seq=%d dst: Node=%d App=%d Ins=%d\n", dwSeq, pMsg->dstnode,
                 ULX_GETAPP(pMsg->dstid), ULX_GETINS(pMsg->dstid));
    }
    const char *szName = UlxEventName(pMsg->event);
    n += Put(pBuf + n, nLen - n, "event: %s eventid=%d length=%d\n", szName != nullptr ? szName : "null",
             pMsg->event, pMsg->length);
    n += Put(pBuf + n, nLen - n, "source: Node=%d App=%d Ins=%d\n", pMsg->srcnode, ULX_GETAPP(pMsg->srcid),
             ULX_GETINS(pMsg->srcid));
    int nDump = pMsg->content != nullptr ? pMsg->length : 0;
    int nMax = g_tUlxLogSet.bLongMsgTrcEnable ? kMaxLongDump : kMaxDump;
    if (nDump > nMax) {
        nDump = nMax;
    }
    // Rows hold 16 bytes. For 20 bytes the second row starts at offset 10h, prints 4 values and
    // pads 12 places with blanks, so the text column stays aligned.
    for (int nOff = 0; nOff < nDump; nOff += 16) {
        n += Put(pBuf + n, nLen - n, "%4xh: ", nOff);
        int nRow = nDump - nOff < 16 ? nDump - nOff : 16;
        for (int i = 0; i < 16; i++) {
            if (i < nRow) {
                n += Put(pBuf + n, nLen - n, "%.2X ", pMsg->content[nOff + i]);
            } else {
                n += Put(pBuf + n, nLen - n, "   ");
            }
        }
        n += Put(pBuf + n, nLen - n, ";   ");
        for (int i = 0; i < nRow; i++) {
            // Blanks and non-printing bytes become dots, so content cannot break the line layout.
            u8 c = pMsg->content[nOff + i];
            n += Put(pBuf + n, nLen - n, "%1c", (c >= 0x21 && c <= 0x7E) ? c : '.');
        }
        n += Put(pBuf + n, nLen - n, "\n");
    }
    // Two line ends close a dump with content, the source line's own closes one without.
    if (nDump > 0) {
        n += Put(pBuf + n, nLen - n, "\n");
    }
    return n;
}

void MsgTrace(BOOL bScrn, BOOL bFile, const CMessage *pMsg, const char *szFormat, ...)
{
    char achBuf[ULX_MAX_LOG_MSG_LEN];
    va_list ap;
    va_start(ap, szFormat);
    int n = vsnprintf(achBuf, sizeof(achBuf), szFormat, ap);
    va_end(ap);
    if (n < 0) {
        return;
    }
    // vsnprintf reports the untruncated length, so n is pulled back to the terminator's position;
    // otherwise the dump would start outside achBuf.
    if (n >= static_cast<int>(sizeof(achBuf))) {
        n = static_cast<int>(sizeof(achBuf)) - 1;
    }
    n += MsgDump2Buf(achBuf + n, static_cast<int>(sizeof(achBuf)) - n, pMsg);
    UlxLogText(achBuf, static_cast<u32>(n), bScrn, bFile);
}
