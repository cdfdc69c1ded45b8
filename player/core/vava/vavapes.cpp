// PES header parser. Every length the packet states is checked against the
// packet and against the bytes present before anything is read through it.
#include "vavapes.h"

#include "vavalog.h"

namespace {
// Joins a 33-bit stamp from five bytes holding 3, 8, 7, 8 and 7 bits, dropping the prefix and the
// marker bits between them. Bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one second of
// the 90 kHz clock.
uint64_t Timestamp(const uint8_t *p)
{
    return (static_cast<uint64_t>((p[0] >> 1) & 0x07) << 30) | (static_cast<uint64_t>(p[1]) << 22) |
           (static_cast<uint64_t>(p[2] >> 1) << 15) | (static_cast<uint64_t>(p[3]) << 7) |
           static_cast<uint64_t>(p[4] >> 1);
}

// Packets with these stream ids carry data straight after the length field, with no flag bytes or
// timestamps, so the header fields must not be read from them.
bool WithoutHeader(uint8_t byStreamId)
{
    return byStreamId == 0xBC || byStreamId == 0xBF || byStreamId == 0xF0 || byStreamId == 0xF1 ||
           byStreamId == 0xFF || byStreamId == 0xBE;
}
}  // namespace

// Fills ptInfo step by step, so after an error some fields may already belong to this packet while
// others are from an earlier one. qwPts and qwDts are written only when the packet holds stamps;
// the caller keeps the same structure across packets to carry them forward. The payload pointer
// refers into pbyData, nothing is copied.
int VavaPesParse(const uint8_t *pbyData, size_t nLen, TVavaPesInfo *ptInfo, uint32_t *pdwHeaderBytes)
{
    if (pbyData == nullptr || ptInfo == nullptr || nLen < 6) {
        VavaLog(VAVA_LOG_PES, "PesRead fail: input error.");
        return VAVA_ERR_PES_INPUT;
    }
    if (pbyData[0] != 0 || pbyData[1] != 0 || pbyData[2] != 1) {
        VavaLog(VAVA_LOG_PES, "PesRead fail: cannot find 0x000001.");
        return VAVA_ERR_PES_START;
    }
    ptInfo->byStreamId = pbyData[3];
    ptInfo->wPesPacketLength = static_cast<uint16_t>((pbyData[4] << 8) | pbyData[5]);
    ptInfo->bTimestamp = false;
    ptInfo->pbyStart = pbyData;
    // The length field counts the bytes after itself, so 16 there means a packet of 22 bytes. With
    // 0 the packet is taken to fill all nLen bytes.
    size_t nPacket = ptInfo->wPesPacketLength != 0 ? ptInfo->wPesPacketLength + 6u : nLen;
    if (nPacket > nLen) {
        VavaLog(VAVA_LOG_PES, "PesRead fail: packet length %u runs past the %zu bytes present.",
                ptInfo->wPesPacketLength, nLen);
        return VAVA_ERR_PES_LENGTH;
    }
    ptInfo->dwLength = static_cast<uint32_t>(nPacket);
    if (pdwHeaderBytes != nullptr) {
        *pdwHeaderBytes = 0;
    }

    // The payload is still set for these packets although the result is an error, so a caller can
    // tell them by VAVA_ERR_PES_STREAM and use the bytes.
    if (WithoutHeader(ptInfo->byStreamId)) {
        ptInfo->pbyPayload = pbyData + 6;
        ptInfo->dwPayloadLength = static_cast<uint32_t>(nPacket - 6);
        VavaLog(VAVA_LOG_PES, ptInfo->byStreamId == 0xBE ? "PesRead fail: received a padding stream."
                                                          : "PesRead fail: received an unknown stream.");
        return VAVA_ERR_PES_STREAM;
    }
    // Six bytes of packet start, two of flags and the header data length make nine; a shorter
    // packet has no byte 8 to read.
    if (nPacket < 9) {
        VavaLog(VAVA_LOG_PES, "PesRead fail: input error.");
        return VAVA_ERR_PES_INPUT;
    }
    const uint8_t by6 = pbyData[6];
    const uint8_t by7 = pbyData[7];
    if ((by6 >> 6) != 0x02) {
        VavaLog(VAVA_LOG_PES, "PesRead fail: fix flag 0x02 wrong.");
        return VAVA_ERR_PES_FIXED;
    }
    ptInfo->byScramblingControl = (by6 >> 4) & 0x03;
    ptInfo->byPriority = (by6 >> 3) & 0x01;
    ptInfo->byDataAlignment = (by6 >> 2) & 0x01;
    ptInfo->byCopyright = (by6 >> 1) & 0x01;
    ptInfo->byOriginalOrCopy = by6 & 0x01;
    ptInfo->byPtsDtsFlags = (by7 >> 6) & 0x03;
    ptInfo->byEscrFlag = (by7 >> 5) & 0x01;
    ptInfo->byEsRateFlag = (by7 >> 4) & 0x01;
    ptInfo->byDsmTrickModeFlag = (by7 >> 3) & 0x01;
    ptInfo->byAdditionalCopyInfoFlag = (by7 >> 2) & 0x01;
    ptInfo->byCrcFlag = (by7 >> 1) & 0x01;
    ptInfo->byExtensionFlag = by7 & 0x01;
    ptInfo->byHeaderDataLength = pbyData[8];

    // A header that leaves no room for itself would make the payload length
    // negative; a stream from the network can say anything.
    const size_t nHeader = 9u + ptInfo->byHeaderDataLength;
    // The packet length also covers the two flag bytes and the length byte, hence the 3: a packet
    // length of 10 allows at most 7 bytes of header data. The subtraction can't wrap, because a
    // non-zero length below 3 was refused by the nine-byte check. The second test covers packets
    // without a length.
    if ((ptInfo->wPesPacketLength != 0 && ptInfo->byHeaderDataLength > ptInfo->wPesPacketLength - 3u) ||
        nHeader > nPacket) {
        VavaLog(VAVA_LOG_PES, "PesRead fail: header data length %u runs past the packet (%zu bytes).",
                ptInfo->byHeaderDataLength, nPacket);
        return VAVA_ERR_PES_LENGTH;
    }

    const uint8_t *p = pbyData + 9;
    if (ptInfo->byPtsDtsFlags == 2 || ptInfo->byPtsDtsFlags == 3) {
        const size_t nStamps = ptInfo->byPtsDtsFlags == 2 ? 5u : 10u;
        // Each stamp takes five bytes and must lie inside the header data; otherwise payload bytes
        // would be read as a time.
        if (nHeader - 9 < nStamps) {
            VavaLog(VAVA_LOG_PES, "PesRead fail: header data length %u holds no timestamps.",
                    ptInfo->byHeaderDataLength);
            return VAVA_ERR_PES_LENGTH;
        }
        // The high four bits before the first stamp repeat the flags: 2 for a PTS alone, 3 when a
        // DTS follows. The DTS itself is marked with 1.
        const uint8_t byPrefix = p[0] >> 4;
        if (ptInfo->byPtsDtsFlags == 2 && byPrefix != 0x02) {
            VavaLog(VAVA_LOG_PES, "PesRead fail: incomfortable PTS_DTS_FLAG. input[%02X], parsed[%02X]",
                    ptInfo->byPtsDtsFlags, byPrefix);
            return VAVA_ERR_PES_PTS_PREFIX;
        }
        if (ptInfo->byPtsDtsFlags == 3 && byPrefix != 0x03) {
            VavaLog(VAVA_LOG_PES, "PesRead fail: incomfortable PTS_DTS_FLAG. input[%02X], parsed[%02X]",
                    ptInfo->byPtsDtsFlags, byPrefix);
            return VAVA_ERR_PES_PTSDTS_PREFIX;
        }
        ptInfo->qwPts = Timestamp(p);
        // A packet with only a PTS is decoded when it is shown, so both times are equal and the
        // reader can compare qwDts in either case.
        ptInfo->qwDts = ptInfo->qwPts;
        if (ptInfo->byPtsDtsFlags == 3) {
            if ((p[5] >> 4) != 0x01) {
                VavaLog(VAVA_LOG_PES, "PesRead fail: fix bits in PTS 0x01 wrong.");
                return VAVA_ERR_PES_DTS_PREFIX;
            }
            ptInfo->qwDts = Timestamp(p + 5);
        }
        ptInfo->bTimestamp = true;
    }
    // Counted from after the six-byte start: 5 bytes of header data give 14 - 6 = 8. The caller
    // adds the 6 back to find the payload.
    if (pdwHeaderBytes != nullptr) {
        *pdwHeaderBytes = static_cast<uint32_t>(nHeader - 6);
    }
    ptInfo->pbyPayload = pbyData + nHeader;
    ptInfo->dwPayloadLength = static_cast<uint32_t>(nPacket - nHeader);
    return VAVA_OK;
}
