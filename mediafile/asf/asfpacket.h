/*
 * The parser of one ASF data packet: error-correction data, payload parsing
 * information, and single, multiple or compressed payloads, each handed to
 * the caller as one fragment of a media object. Every field and every data
 * range is checked against the bytes of the packet; nothing outside it is
 * read. Free of the platform library, so it builds on its own.
 */
#ifndef MEDIAFILE_ASFPACKET_H
#define MEDIAFILE_ASFPACKET_H

#include <stdint.h>

#include "ulx/ulxtypes.h"

struct TAsfFragment {
    u32 dwPayloadNumber;
    u8 byStreamNumber; /* 1 to 127 */
    u32 dwKeyFrame;
    u32 dwMediaObjectNumber;
    u32 dwOffsetIntoMediaObject;
    u32 dwPresentationTime;
    u32 dwSendTime; /* the packet's */
    u32 dwMediaObjectSize;
    u32 dwDataLength;
    u32 dwDataPosition; /* from the packet's first byte */
};

struct TAsfPacketInfo {
    u32 bMultiple;
    u32 dwSendTime;
    u16 wDuration;
    u32 dwPaddingLength;
    u32 dwPayloadCount;
};

/* Takes one fragment; false when it cannot be kept (no memory). */
typedef bool (*PFAsfFragment)(void *pCtx, const TAsfFragment &tFragment);

#define ASF_PACKET_OK 0
#define ASF_PACKET_MALFORMED 2
#define ASF_PACKET_NO_MEMORY 9

/* pbyPacket holds dwLength bytes; dwPacketSize is the size the single
 * payload's length is worked out from (at most dwLength). ppszMessage, when
 * given, receives the text to log for a refused packet. */
u16 AsfParsePacket(const u8 *pbyPacket, u32 dwLength, u32 dwPacketSize, TAsfPacketInfo *ptInfo,
                   PFAsfFragment pfFragment, void *pCtx, const char **ppszMessage);

#endif
