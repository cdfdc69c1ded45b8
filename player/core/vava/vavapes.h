/* The PES header parser. */
#ifndef RENDIX_CORE_VAVA_VAVAPES_H
#define RENDIX_CORE_VAVA_VAVAPES_H

#include <stddef.h>
#include <stdint.h>

#include "vavacodes.h"

struct TVavaPesInfo {
    uint8_t byStreamId;
    uint16_t wPesPacketLength;
    uint8_t byScramblingControl;
    uint8_t byPriority;
    uint8_t byDataAlignment;
    uint8_t byCopyright;
    uint8_t byOriginalOrCopy;
    uint8_t byPtsDtsFlags;
    uint8_t byEscrFlag;
    uint8_t byEsRateFlag;
    uint8_t byDsmTrickModeFlag;
    uint8_t byAdditionalCopyInfoFlag;
    uint8_t byCrcFlag;
    uint8_t byExtensionFlag;
    uint8_t byHeaderDataLength;
    uint64_t qwPts;  // kept when a packet carries none
    uint64_t qwDts;
    bool bTimestamp;  // this packet carried a PTS
    bool bDtsValid;   // the reader has seen a timestamped packet
    const uint8_t *pbyStart;
    uint32_t dwLength;
    const uint8_t *pbyPayload;
    uint32_t dwPayloadLength;
};

/* Parses the PES packet at pbyData (nLen bytes: the whole packet, or all the
 * bytes present when its length field is 0). *pdwHeaderBytes gets the header
 * bytes after the 6-byte packet start, through the optional fields. */
int VavaPesParse(const uint8_t *pbyData, size_t nLen, TVavaPesInfo *ptInfo, uint32_t *pdwHeaderBytes);

#endif
