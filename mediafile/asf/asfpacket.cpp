/*
 * Walks one ASF data packet from its first byte to its last payload and reports each stretch of
 * media data through a callback. AsfParsePacket reads the packet-wide fields, then passes a TParse
 * with the cursor, the callback and the running number to the single or the multiple payload
 * routine. Both read a payload head first, and the replicated data length found there decides
 * between an ordinary and a compressed payload. The cursor only moves forward, so fields have to
 * be read in packet order. Fragments reported before a refusal have already reached the callback.
 */
#include "asf/asfpacket.h"

#include <stdio.h>
#include <string.h>

namespace {

/* A cursor that refuses to move past the packet. */
class CPacketCursor {
public:
    CPacketCursor(const u8 *pby, u32 dwLength) : m_pby(pby), m_dwLength(dwLength), m_dwPos(0) {}
    u32 Pos() const { return m_dwPos; }
    // Cannot wrap below zero, because m_dwPos never passes m_dwLength.
    u32 Left() const { return m_dwLength - m_dwPos; }
    bool Skip(u32 dw)
    {
        // Compared with the bytes left, since m_dwPos + dw could wrap for a large dw.
        if (dw > Left()) {
            return false;
        }
        m_dwPos += dw;
        return true;
    }
    bool U8(u32 *pdw) { return Field(1, pdw); }
    /* A field of width 0, 1, 2 or 4 bytes by its two-bit type. */
    bool ByType(u32 dwType, u32 *pdw)
    {
        // Type 3 means four bytes, not three.
        static const u32 s_adwWidth[4] = {0, 1, 2, 4};
        // Callers shift the flag byte and leave the higher bits in; the mask drops them. Property
        // 0x5D gives types 1, 3 and 1 for shifts 4, 2 and 0, so widths 1, 4 and 1.
        return Field(s_adwWidth[dwType & 3], pdw);
    }
    // Little-endian: bytes 34 12 give 0x1234. Width 0 succeeds with the value 0; a refused read
    // leaves both the cursor and *pdw as they were.
    bool Field(u32 dwWidth, u32 *pdw)
    {
        if (dwWidth > Left()) {
            return false;
        }
        u32 dw = 0;
        for (u32 i = 0; i < dwWidth; i++) {
            dw |= (u32)m_pby[m_dwPos + i] << (8 * i);
        }
        m_dwPos += dwWidth;
        *pdw = dw;
        return true;
    }

private:
    const u8 *m_pby;
    u32 m_dwLength;
    u32 m_dwPos;
};

// AsfParsePacket fills this by position, so the member order matters.
struct TParse {
    CPacketCursor tCur;
    PFAsfFragment pfFragment;
    void *pCtx;
    const char **ppszMessage;
    u32 dwPayloadNumber;
    u32 dwSendTime;
};

// Stores the pointer, not a copy, so szMessage must be a string literal or live as long.
u16 Refuse(TParse &t, const char *szMessage)
{
    if (t.ppszMessage) {
        *t.ppszMessage = szMessage;
    }
    return ASF_PACKET_MALFORMED;
}

// Numbers fragments across the whole packet, sub-payloads included. Without a callback each
// fragment counts as accepted, so a packet can be parsed for its TAsfPacketInfo alone.
bool Emit(TParse &t, TAsfFragment &tFragment)
{
    tFragment.dwPayloadNumber = t.dwPayloadNumber++;
    tFragment.dwSendTime = t.dwSendTime;
    return t.pfFragment ? t.pfFragment(t.pCtx, tFragment) : true;
}

/* Sub-payloads of a compressed payload in [dwStart, dwStart + dwSpace). */
u16 Compressed(TParse &t, TAsfFragment tBase, u32 dwDelta, u32 dwSpace)
{
    // Callers have checked that dwSpace bytes are left, so dwEnd stays inside the packet.
    u32 dwEnd = t.tCur.Pos() + dwSpace;
    bool bFirst = true;
    while (t.tCur.Pos() < dwEnd) {
        u32 dwLen = 0;
        // Each sub-payload is a length byte and its data. A space of 7 holding lengths 2 and 3 is
        // used up exactly: 1 + 2 + 1 + 3.
        if (!t.tCur.U8(&dwLen) || dwLen > dwEnd - t.tCur.Pos()) {
            return Refuse(t, "[asfdataobject]compressed payload runs past its payload\n");
        }
        // The first sub-payload keeps the base number and time; with time 1000 and delta 40 the
        // second gets 1040.
        if (!bFirst) {
            tBase.dwMediaObjectNumber++;
            tBase.dwPresentationTime += dwDelta;
        }
        bFirst = false;
        TAsfFragment tSub = tBase;
        // Each sub-payload is a complete media object, so it starts at offset 0 and its size is
        // its data length.
        tSub.dwOffsetIntoMediaObject = 0;
        tSub.dwMediaObjectSize = dwLen;
        tSub.dwDataLength = dwLen;
        tSub.dwDataPosition = t.tCur.Pos();
        t.tCur.Skip(dwLen);
        if (!Emit(t, tSub)) {
            return ASF_PACKET_NO_MEMORY;
        }
    }
    return ASF_PACKET_OK;
}

/* Stream number, media object number, offset and replicated data length. */
bool PayloadHead(TParse &t, u32 dwProperty, TAsfFragment *ptFragment, u32 *pdwRepLen)
{
    u32 dwStream = 0;
    if (!t.tCur.U8(&dwStream) || !t.tCur.ByType(dwProperty >> 4, &ptFragment->dwMediaObjectNumber) ||
        !t.tCur.ByType(dwProperty >> 2, &ptFragment->dwOffsetIntoMediaObject) ||
        !t.tCur.ByType(dwProperty, pdwRepLen)) {
        return false;
    }
    // Byte 0x81 is stream 1 with the key frame bit set.
    ptFragment->byStreamNumber = (u8)(dwStream & 0x7F);
    ptFragment->dwKeyFrame = (dwStream >> 7) & 1;
    return true;
}

/* The media object size and presentation time, the rest skipped. */
bool ReplicatedData(TParse &t, u32 dwRepLen, TAsfFragment *ptFragment)
{
    // Needs dwRepLen of at least 8, or the subtraction wraps; both callers test this first.
    return t.tCur.Field(4, &ptFragment->dwMediaObjectSize) && t.tCur.Field(4, &ptFragment->dwPresentationTime) &&
           t.tCur.Skip(dwRepLen - 8);
}

u16 SinglePayload(TParse &t, u32 dwProperty, u32 dwPacketSize, u32 dwPadding)
{
    TAsfFragment tFragment;
    memset(&tFragment, 0, sizeof(tFragment));
    u32 dwRepLen = 0;
    if (!PayloadHead(t, dwProperty, &tFragment, &dwRepLen)) {
        return Refuse(t, "[asfdataobject]single payload head runs past the packet\n");
    }
    /* What the packet holds after this head, less its padding. */
    if (dwPacketSize < t.tCur.Pos() || dwPacketSize - t.tCur.Pos() < dwPadding) {
        return Refuse(t, "[asfdataobject]padding length abnormal in singlepayload\n");
    }
    // A single payload carries no length of its own. Size 1000, head ending at 20 and padding 80
    // leave 900; with 8 replicated bytes the data is 892 bytes at position 28.
    u32 dwSpace = dwPacketSize - t.tCur.Pos() - dwPadding;
    if (dwRepLen >= 8) {
        if (dwRepLen > dwSpace || !ReplicatedData(t, dwRepLen, &tFragment)) {
            return Refuse(t, "[asfdataobject]replicate data length abmornal in singlepayload\n");
        }
        tFragment.dwDataLength = dwSpace - dwRepLen;
        tFragment.dwDataPosition = t.tCur.Pos();
        if (!t.tCur.Skip(tFragment.dwDataLength)) {
            return Refuse(t, "[asfdataobject]single payload runs past the packet\n");
        }
        return Emit(t, tFragment) ? ASF_PACKET_OK : ASF_PACKET_NO_MEMORY;
    }
    // A replicated length of 1 marks a compressed payload, whose one replicated byte is the time
    // step between sub-payloads.
    if (dwRepLen == 1) {
        u32 dwDelta = 0;
        if (dwSpace < 2 || !t.tCur.U8(&dwDelta)) {
            return Refuse(t, "[asfdataobject]replicate data length abmornal in compress singlepayload\n");
        }
        // In a compressed payload the offset field carries the presentation time.
        tFragment.dwPresentationTime = tFragment.dwOffsetIntoMediaObject;
        if (dwSpace - 1 > t.tCur.Left()) {
            return Refuse(t, "[asfdataobject]single payload runs past the packet\n");
        }
        return Compressed(t, tFragment, dwDelta, dwSpace - 1);
    }
    // Replicated lengths 0 and 2 to 7 end here.
    return Refuse(t, "[asfdataobject]replicate data length abmornal in singlepayload\n");
}

u16 MultiplePayloads(TParse &t, u32 dwProperty, TAsfPacketInfo *ptInfo)
{
    u32 dwFlags = 0;
    // The low six bits count the payloads and the top two must be 2, the type of a two-byte
    // payload length; hence the Field(2) reads below. 0x83 means three payloads.
    if (!t.tCur.U8(&dwFlags) || (dwFlags & 0x3F) == 0 || (dwFlags >> 6) != 2) {
        return Refuse(t, "[asfdataobject]payload flags abnormal in multipayload\n");
    }
    u32 dwCount = dwFlags & 0x3F;
    // Counts payloads, not fragments: a compressed payload may emit several.
    ptInfo->dwPayloadCount = dwCount;
    for (u32 i = 0; i < dwCount; i++) {
        TAsfFragment tFragment;
        memset(&tFragment, 0, sizeof(tFragment));
        u32 dwRepLen = 0;
        if (!PayloadHead(t, dwProperty, &tFragment, &dwRepLen)) {
            return Refuse(t, "[asfdataobject]payload head runs past the packet in multipayload\n");
        }
        if (dwRepLen >= 8) {
            u32 dwLen = 0;
            // The payload length follows the replicated data, so it can be read only after that
            // has been skipped.
            if (!ReplicatedData(t, dwRepLen, &tFragment) || !t.tCur.Field(2, &dwLen)) {
                return Refuse(t, "[asfdataobject]replicate data length abmornal in multipayload\n");
            }
            tFragment.dwDataLength = dwLen;
            tFragment.dwDataPosition = t.tCur.Pos();
            if (!t.tCur.Skip(dwLen)) {
                return Refuse(t, "[asfdataobject]payload runs past the packet in multipayload\n");
            }
            if (!Emit(t, tFragment)) {
                return ASF_PACKET_NO_MEMORY;
            }
        } else if (dwRepLen == 1) {
            u32 dwDelta = 0, dwLen = 0;
            if (!t.tCur.U8(&dwDelta) || !t.tCur.Field(2, &dwLen) || dwLen == 0) {
                return Refuse(t, "[asfdataobject]replicate data length abmornal in compress multipayload\n");
            }
            // Checks the range without moving the cursor, as Compressed reads these bytes itself.
            if (dwLen > t.tCur.Left()) {
                return Refuse(t, "[asfdataobject]payload runs past the packet in multipayload\n");
            }
            tFragment.dwPresentationTime = tFragment.dwOffsetIntoMediaObject;
            u16 wRet = Compressed(t, tFragment, dwDelta, dwLen);
            if (wRet != ASF_PACKET_OK) {
                return wRet;
            }
        } else {
            return Refuse(t, "[asfdataobject]replicate data length abmornal in multipayload\n");
        }
    }
    return ASF_PACKET_OK;
}

} // namespace

u16 AsfParsePacket(const u8 *pbyPacket, u32 dwLength, u32 dwPacketSize, TAsfPacketInfo *ptInfo,
                   PFAsfFragment pfFragment, void *pCtx, const char **ppszMessage)
{
    TAsfPacketInfo tInfo;
    memset(&tInfo, 0, sizeof(tInfo));
    if (!ptInfo) {
        // A local record takes the results when the caller wants none, so later writes need no
        // null test.
        ptInfo = &tInfo;
    }
    memset(ptInfo, 0, sizeof(*ptInfo));
    // A null packet gets length 0 and is then refused as empty.
    TParse t = {CPacketCursor(pbyPacket, pbyPacket ? dwLength : 0), pfFragment, pCtx, ppszMessage, 0, 0};
    // A size of 0 or one beyond the buffer falls back to the buffer length: 3200 with 1500 bytes
    // present becomes 1500.
    if (dwPacketSize > dwLength || dwPacketSize == 0) {
        dwPacketSize = dwLength;
    }
    u32 dwByte = 0;
    if (!t.tCur.U8(&dwByte)) {
        return Refuse(t, "[asfdataobject]empty data packet\n");
    }
    if (dwByte & 0x80) {
        if ((dwByte >> 5) & 3) {
            printf("DataObject: ErrorCorrectionData Cannot be recognised !\n");
        }
        // The low four bits give the length to skip: after 0x82 two bytes are passed over and the
        // next one holds the length types.
        if (!t.tCur.Skip(dwByte & 0x0F) || !t.tCur.U8(&dwByte)) {
            return Refuse(t, "[asfdataobject]error correction data runs past the packet\n");
        }
        if (dwByte & 0x80) {
            return Refuse(t, "DataObject: Data Packet starts with ErrorCorrectionData ---err in CVxvASFDataObject !\n");
        }
    }
    // Bit 0 selects multiple payloads and three two-bit types above it give field widths. 0x09
    // means multiple payloads, no sequence field and a one-byte padding length.
    u32 dwLengthType = dwByte;
    u32 dwProperty = 0, dwPacketLength = 0, dwSequence = 0, dwPadding = 0, dwSendTime = 0, dwDuration = 0;
    if (!t.tCur.U8(&dwProperty) || !t.tCur.ByType(dwLengthType >> 5, &dwPacketLength) ||
        !t.tCur.ByType(dwLengthType >> 1, &dwSequence) || !t.tCur.ByType(dwLengthType >> 3, &dwPadding) ||
        !t.tCur.Field(4, &dwSendTime) || !t.tCur.Field(2, &dwDuration)) {
        return Refuse(t, "[asfdataobject]payload parsing information runs past the packet\n");
    }
    ptInfo->bMultiple = dwLengthType & 1;
    ptInfo->dwSendTime = dwSendTime;
    // Set before any payload is parsed, because Emit copies it into each fragment.
    t.dwSendTime = dwSendTime;
    ptInfo->wDuration = (u16)dwDuration;
    ptInfo->dwPaddingLength = dwPadding;
    if (!ptInfo->bMultiple) {
        ptInfo->dwPayloadCount = 1;
        return SinglePayload(t, dwProperty, dwPacketSize, dwPadding);
    }
    return MultiplePayloads(t, dwProperty, ptInfo);
}
