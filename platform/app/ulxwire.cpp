// The node wire format: a 39-byte big-endian header in front of the content,
// and the compressed form of a message (event 547, zlib).
#include <string.h>
#include <zlib.h>

#include "app/ulxwire.h"
#include "ulx/ulxbase.h"

namespace {
// Translates message headers to and from their wire bytes and swaps message blocks for compressed
// or inflated ones. The header fields go through the big-endian WirePut and WireGet helpers, while
// the prefix of a compressed message is little-endian. MsgCompress and MsgUncompress build the
// replacement with Rebuild and free the old block only once the new one is complete, so a failure
// leaves the caller's message usable.
const u32 kPrefix = 4;  // original event and length in front of the zlib data

// The prefix keeps the sender's byte order, which was little-endian.
void PutLe16(u8 *p, u16 w)
{
    p[0] = static_cast<u8>(w);
    p[1] = static_cast<u8>(w >> 8);
}

u16 GetLe16(const u8 *p)
{
    return static_cast<u16>(p[0] | (p[1] << 8));
}

// A new block with the old header, another event and content, and the alias behind it.
CMessage *Rebuild(const CMessage *pOld, u16 wEvent, u16 wLen)
{
    CMessage *pNew = MsgAlloc(wLen, pOld->aliaslen);
    if (pNew == nullptr) {
        return nullptr;
    }
    // The header copy below overwrites these pointers with those of the old block, so they are
    // saved first and put back afterwards.
    u8 *pContent = pNew->content;
    u8 *pAlias = pNew->alias;
    *pNew = *pOld;
    pNew->content = pContent;
    pNew->length = wLen;
    pNew->alias = pAlias;
    pNew->event = wEvent;
    if (pOld->aliaslen > 0 && pOld->alias != nullptr) {
        memcpy(pNew->alias, pOld->alias, pOld->aliaslen);
    }
    return pNew;
}
}  // namespace

void WirePut32(u8 *p, u32 dw)
{
    p[0] = static_cast<u8>(dw >> 24);
    p[1] = static_cast<u8>(dw >> 16);
    p[2] = static_cast<u8>(dw >> 8);
    p[3] = static_cast<u8>(dw);
}

void WirePut16(u8 *p, u16 w)
{
    p[0] = static_cast<u8>(w >> 8);
    p[1] = static_cast<u8>(w);
}

u32 WireGet32(const u8 *p)
{
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}

u16 WireGet16(const u8 *p)
{
    return static_cast<u16>((p[0] << 8) | p[1]);
}

void WireHeadEncode(const CMessage *pMsg, u8 *pbyHead)
{
    // Clears the bytes no field fills, 22 to 31 and 36 to 38, so no stale memory is sent. The
    // alias and dwSendSeq have no place in the header.
    memset(pbyHead, 0, ULX_WIRE_HEAD_LEN);
    WirePut32(pbyHead + 0, pMsg->srcnode);
    WirePut32(pbyHead + 4, pMsg->dstnode);
    WirePut32(pbyHead + 8, pMsg->dstid);
    WirePut32(pbyHead + 12, pMsg->srcid);
    WirePut16(pbyHead + 16, pMsg->type);
    WirePut16(pbyHead + 18, pMsg->event);
    WirePut16(pbyHead + 20, pMsg->length);
    WirePut16(pbyHead + 32, pMsg->outlen);
    memcpy(pbyHead + 34, &pMsg->wReserved, sizeof(u16));
}

void WireHeadDecode(const u8 *pbyHead, CMessage *pMsg)
{
    pMsg->srcnode = WireGet32(pbyHead + 0);
    pMsg->dstnode = WireGet32(pbyHead + 4);
    pMsg->dstid = WireGet32(pbyHead + 8);
    pMsg->srcid = WireGet32(pbyHead + 12);
    pMsg->type = WireGet16(pbyHead + 16);
    pMsg->event = WireGet16(pbyHead + 18);
    pMsg->length = WireGet16(pbyHead + 20);
    pMsg->outlen = WireGet16(pbyHead + 32);
    memcpy(&pMsg->wReserved, pbyHead + 34, sizeof(u16));
}

BOOL MsgCompress(CMessage **ppMsg, u32 *pdwSize)
{
    CMessage *pOld = *ppMsg;
    u32 dwLen = pOld->length;
    if (pOld->content == nullptr || dwLen == 0) {
        return FALSE;
    }
    // compressBound gives zlib's worst-case output size, so the scratch buffer is enough even for
    // data that does not shrink.
    uLongf dwOut = compressBound(dwLen);
    u8 *pOut = static_cast<u8 *>(UlxAllocMem(static_cast<u32>(dwOut)));
    if (pOut == nullptr) {
        return FALSE;
    }
    BOOL bDone = FALSE;
    // The prefix counts too: 100 bytes of content must deflate to 95 or fewer. Being below the old
    // length also keeps the 16-bit cast exact.
    if (compress(pOut, &dwOut, pOld->content, dwLen) == Z_OK && dwOut + kPrefix < dwLen) {
        CMessage *pNew = Rebuild(pOld, ULX_COMPRESS_MSG, static_cast<u16>(dwOut + kPrefix));
        if (pNew != nullptr) {
            PutLe16(pNew->content, pOld->event);
            PutLe16(pNew->content + 2, pOld->length);
            memcpy(pNew->content + kPrefix, pOut, dwOut);
            MsgFree(pOld);
            *ppMsg = pNew;
            if (pdwSize != nullptr) {
                *pdwSize = MsgBlockSize(pNew);
            }
            bDone = TRUE;
        }
    }
    UlxFreeMem(pOut);
    return bDone;
}

BOOL MsgUncompress(CMessage **ppMsg, u32 *pdwSize)
{
    CMessage *pOld = *ppMsg;
    if (pOld->event != ULX_COMPRESS_MSG) {
        return TRUE;
    }
    // There must be at least one byte behind the prefix, which also keeps the length subtraction
    // below positive.
    if (pOld->content == nullptr || pOld->length <= kPrefix) {
        return FALSE;
    }
    u16 wEvent = GetLe16(pOld->content);
    u16 wLen = GetLe16(pOld->content + 2);
    if (wLen == 0 || wLen > ULX_MAX_MSG_LEN) {
        return FALSE;
    }
    CMessage *pNew = Rebuild(pOld, wEvent, wLen);
    if (pNew == nullptr) {
        return FALSE;
    }
    uLongf dwOut = wLen;
    // The inflated size must equal the announced one exactly; a shorter result is refused as well.
    if (uncompress(pNew->content, &dwOut, pOld->content + kPrefix, pOld->length - kPrefix) != Z_OK ||
        dwOut != wLen) {
        MsgFree(pNew);
        return FALSE;
    }
    MsgFree(pOld);
    *ppMsg = pNew;
    if (pdwSize != nullptr) {
        *pdwSize = MsgBlockSize(pNew);
    }
    return TRUE;
}
