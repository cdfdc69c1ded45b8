// Program stream reader: finds the packets of each input block, gathers the
// payload of the mapped streams into whole frames and hands each frame out.
// Both buffers are made at open; nothing is allocated while reading.
#include "vavaps.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "vavalog.h"
#include "vavapic.h"

namespace {
const uint32_t kFileHeader = 40;
// Matches no case in StreamOf, so it can stand for a packet whose stream has no map entry.
const uint8_t kNoStream = 0xFF;

// Gives the slot used in abMapped, abyStreamType and adwFrameCount. Only these exact ids have one;
// callers must test for -1 before using it as an index.
int StreamOf(uint8_t byStreamId)
{
    switch (byStreamId) {
    case 0xE0:
        return PS_STREAM_VIDEO;
    case 0xC0:
        return PS_STREAM_AUDIO1;
    case 0xC1:
        return PS_STREAM_AUDIO2;
    default:
        return -1;
    }
}

// Position of the next 00 00 01 at or after nFrom, or nLen.
size_t FindStartCode(const uint8_t *p, size_t nLen, size_t nFrom)
{
    // Begins at the third byte of a possible start code, so looking back two bytes stays at or
    // after nFrom.
    size_t i = nFrom + 2;
    while (i < nLen) {
        const void *pOne = memchr(p + i, 1, nLen - i);
        if (pOne == nullptr) {
            return nLen;
        }
        i = static_cast<size_t>(static_cast<const uint8_t *>(pOne) - p);
        if (p[i - 1] == 0 && p[i - 2] == 0) {
            return i - 2;
        }
        i += 1;
    }
    return nLen;
}

uint32_t Be16(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

// Payload after a PES without a length, while that PES's stream is mapped.
void AppendOpen(TPsRead *pt, const uint8_t *p, size_t n)
{
    if (n == 0 || pt->bNeedMore || !pt->bOpenPes) {
        return;
    }
    // A piece that would bring the frame to dwMaxFrameSize is not copied, and what was gathered
    // before stays.
    if (pt->dwFrameLen + n < pt->dwMaxFrameSize) {
        memcpy(pt->pbyFrame + pt->dwFrameLen, p, n);
        pt->dwFrameLen += static_cast<uint32_t>(n);
    }
}

// Reads the frame fields from tFrame, so Deliver must have filled them first. Both map entries are
// printed whatever dwMapEntries says; unused ones are zero after ClearStream.
void LogPictureFailure(const TPsRead *pt, const char *szWhat)
{
    const TVavaFrame &f = pt->tFrame;
    VavaWarn(VAVA_LOG_ALWAYS, "%s", szWhat);
    VavaWarn(VAVA_LOG_ALWAYS, "get a frame. <frameid=%u> <len=%u> <type=%u> <TimeStamp=%u>", f.dwFrameId, f.dwSize,
             f.byMediaType, f.dwTimeStamp);
    VavaWarn(VAVA_LOG_ALWAYS, "streamNum:%u 0,stream id:%u, type:%u, 0 streamid:%u, type:%u\n", pt->dwMapEntries,
             pt->atMap[0].byStreamId, pt->atMap[0].byStreamType, pt->atMap[1].byStreamId,
             pt->atMap[1].byStreamType);
}

// Hands out the gathered bytes as one frame, under the type and id of the stream they came from,
// not of the packet that caused the call. Every path leaves dwFrameLen at 0, so the next frame
// starts with an empty buffer.
void Deliver(TPsRead *pt, uint8_t byStreamType, uint8_t byStreamId)
{
    int nMediaType = PsMediaType(byStreamType);
    if (nMediaType < 0) {
        pt->dwFrameLen = 0;
        return;
    }
    TVavaFrame &f = pt->tFrame;
    f.byMediaType = static_cast<uint8_t>(nMediaType);
    f.pbyData = pt->pbyFrame;
    f.dwSize = pt->dwFrameLen;
    // Still the time of the gathered bytes, because PesPacket stores the new packet's time only
    // after this call.
    f.dwTimeStamp = pt->dwLastTimeStamp;
    f.bySecondAudio = byStreamId == 0xC1 ? 1 : 0;
    int nStream = StreamOf(byStreamId);
    // The number moves on before the checks below, so a frame that is then held back also uses up
    // a number.
    f.dwFrameId = nStream >= 0 ? ++pt->adwFrameCount[nStream] : pt->dwLastFrameId + 1;
    pt->dwLastFrameId = f.dwFrameId;
    VavaLog(VAVA_LOG_PSREAD, "PsRead get a frame successfully. <frameid=%u> <len=%u> <type=%u> <TimeStamp=%u>",
            f.dwFrameId, f.dwSize, f.byMediaType, f.dwTimeStamp);
    // Until a packet with a timestamp has been taken, the gathered bytes have no known time and
    // are dropped.
    if (!pt->tPesInfo.bDtsValid) {
        VavaWarn(VAVA_LOG_PSREAD, "[PsReadCallback] ptPsRead->ptPesInfo->bDtsValid==FALSE ,notCallBack \n");
        pt->dwFrameLen = 0;
        return;
    }
    if (pt->pfCallback != nullptr && pt->dwFrameLen != 0) {
        TVavaPicInfo tPic = {0, 0, 0};
        switch (f.byMediaType) {
        case 106:
            if (GetH264Info(pt->pbyFrame, pt->dwFrameLen, &tPic) != VAVA_PIC_OK) {
                LogPictureFailure(pt, "GetH264Info error!\n");
            }
            break;
        case 97:
            // The result is not looked at: on failure tPic keeps whatever was found, and the frame
            // goes out all the same. The other formats log a failure but also go on to the
            // callback.
            GetMpeg4Info(pt->pbyFrame, pt->dwFrameLen, &tPic);
            break;
        case 107:
            if (GetSvacInfo(pt->pbyFrame, pt->dwFrameLen, &tPic) != VAVA_PIC_OK) {
                LogPictureFailure(pt, "GetSvacInfo error!\n");
            }
            break;
        case 111:
            if (GetH265Info(pt->pbyFrame, pt->dwFrameLen, &tPic) != VAVA_PIC_OK) {
                LogPictureFailure(pt, "GetH265Info error!\n");
            }
            break;
        default:
            break;
        }
        // Frames without a sequence header leave the size at 0; they are reported with the last
        // size seen, which is why it is kept in the reader.
        if (tPic.nWidth != 0) {
            pt->nLastWidth = tPic.nWidth;
        }
        if (tPic.nHeight != 0) {
            pt->nLastHeight = tPic.nHeight;
        }
        f.dwKeyFrame = tPic.nKeyFrame == 1 ? 1 : 0;
        f.wWidth = static_cast<uint16_t>(pt->nLastWidth);
        f.wHeight = static_cast<uint16_t>(pt->nLastHeight);
        // f.pbyData points at the reader's own frame buffer, which the next frame overwrites, so
        // the callback must copy what it wants to keep.
        pt->pfCallback(&f, pt->pContext);
    }
    pt->dwFrameLen = 0;
}

// The packet kinds return how many bytes they used, 0 to wait for more
// input; a malformed packet is skipped by what it says or by its start code.
size_t PackHeader(TPsRead *pt, const uint8_t *p, size_t nLeft)
{
    (void)pt;
    // The pack header has 14 fixed bytes; the last holds the stuffing length tested below.
    if (nLeft < 14) {
        return 0;
    }
    if ((p[4] >> 6) != 0x01) {
        VavaWarn(VAVA_LOG_PSREAD, "PsRead fail: head scr fix 1 bit wrong.");
        // Steps over the start code alone, so the search resumes right behind it.
        return 4;
    }
    // The low three bits of byte 13 count the stuffing bytes: FE there means 6, a header of 20
    // bytes.
    size_t nLen = 14u + (p[13] & 0x07);
    if (nLen > nLeft) {
        return 0;
    }
    VavaLog(VAVA_LOG_PSREAD, "PsRead read a ps header.");
    return nLen;
}

size_t SystemHeader(const uint8_t *p, size_t nLeft)
{
    // The six bytes of start code and length are needed before Be16 may read; the length counts
    // only what follows them.
    if (nLeft < 6 || Be16(p + 4) + 6u > nLeft) {
        return 0;
    }
    VavaLog(VAVA_LOG_PSREAD, "PsRead read a system header.");
    return Be16(p + 4) + 6u;
}

// Records which streams the map names and their types; PesPacket gathers payload only for streams
// marked here. A malformed map is skipped by its full length, since that much is known to be
// present.
size_t StreamMap(TPsRead *pt, const uint8_t *p, size_t nLeft)
{
    if (nLeft < 6 || Be16(p + 4) + 6u > nLeft) {
        return 0;
    }
    const size_t nPacket = Be16(p + 4) + 6u;
    // Ten bytes lead up to the info block and two more hold the map length, so 12 is the least
    // that the reads below need.
    if (nPacket < 12) {
        VavaWarn(VAVA_LOG_PSREAD, "PsRead fail: ps map too short.");
        return nPacket;
    }
    const size_t nInfo = Be16(p + 8);
    // Must come before the next read, which takes its position from nInfo.
    if (nInfo + 12 > nPacket) {
        VavaWarn(VAVA_LOG_PSREAD, "PsRead fail: ps map info length runs past the map.");
        return nPacket;
    }
    const size_t nMap = Be16(p + 10 + nInfo);
    if (nInfo + nMap + 12 > nPacket) {
        VavaWarn(VAVA_LOG_PSREAD, "PsRead fail: ps map length runs past the map.");
        return nPacket;
    }
    if (nMap > 1024) {
        VavaWarn(VAVA_LOG_PSREAD, "EsMapLength is larger than 1024, error!\n");
    }
    const uint8_t *pbyEntry = p + 12 + nInfo;
    const uint8_t *pbyEnd = pbyEntry + nMap;
    // The entry list starts anew, but abMapped and abyStreamType are only added to or overwritten,
    // so a stream named by an earlier map stays mapped.
    pt->dwMapEntries = 0;
    while (pbyEntry + 4 <= pbyEnd && pt->dwMapEntries < VAVA_PS_MAP_ENTRIES) {
        TPsMapEntry &e = pt->atMap[pt->dwMapEntries++];
        e.byStreamType = pbyEntry[0];
        e.byStreamId = pbyEntry[1];
        e.wInfoLength = static_cast<uint16_t>(Be16(pbyEntry + 2));
        int nStream = StreamOf(e.byStreamId);
        if (nStream >= 0) {
            pt->abMapped[nStream] = true;
            pt->abyStreamType[nStream] = e.byStreamType;
        }
        // The subtraction can't wrap because the loop made sure of four bytes. The entry itself
        // has been taken already; only the entries after it, whose position is unknown, are given
        // up.
        if (e.wInfoLength > static_cast<size_t>(pbyEnd - pbyEntry) - 4) {
            break;
        }
        pbyEntry += 4u + e.wInfoLength;
    }
    VavaLog(VAVA_LOG_PSREAD, "PsRead read a ps map.");
    return nPacket;
}

// Adds one packet's payload to the current frame. A frame has no end mark of its own: it is handed
// out when a packet with another time, type or id arrives, so the last frame stays in the buffer
// until then or until the program end code.
size_t PesPacket(TPsRead *pt, const uint8_t *p, size_t nLeft)
{
    if (nLeft < 6) {
        pt->bNeedMore = true;
        return 0;
    }
    const size_t nPesLength = Be16(p + 4);
    // With a length field the whole packet is awaited. With 0 only the header is, up to 9 + p[8]
    // bytes, as the payload may run on through later input blocks.
    const size_t nTotal = nPesLength + 6;
    // A packet without a length still needs its whole header before it can be read.
    if (nTotal > nLeft || (nPesLength == 0 && (nLeft < 9 || nLeft < 9u + p[8]))) {
        pt->bNeedMore = true;
        return 0;
    }
    pt->bNeedMore = false;
    // Closed before parsing, so bytes after a malformed packet are not appended to the frame of
    // the one before it.
    pt->bOpenPes = false;
    TVavaPesInfo &tPes = pt->tPesInfo;
    uint32_t dwHeaderBytes = 0;
    if (VavaPesParse(p, nPesLength != 0 ? nTotal : nLeft, &tPes, &dwHeaderBytes) != VAVA_OK) {
        VavaWarn(VAVA_LOG_PSREAD, "PsRead parse pes error.");
        // Without a length only the packet start is skipped, and Parse looks for the next start
        // code from there.
        return nPesLength != 0 ? nTotal : 6;
    }
    int nStream = StreamOf(tPes.byStreamId);
    bool bMapped = nStream >= 0 && pt->abMapped[nStream];
    // An unmapped stream counts as type 0 with kNoStream. It therefore still ends the frame in
    // hand, but PsMediaType gives -1 for it and Deliver hands nothing out.
    uint8_t byType = bMapped ? pt->abyStreamType[nStream] : 0;
    uint8_t byId = bMapped ? tPes.byStreamId : kNoStream;
    // The parser leaves qwDts alone when a packet has no stamp, so such a packet compares equal
    // here and continues the frame.
    const uint32_t dwTimeStamp = static_cast<uint32_t>(tPes.qwDts);
    VavaLog(VAVA_LOG_PSREAD, "PsRead parsed a pes<%02X>[%u]. pes_packet_length[%u], es_length[%u], dts[%u]",
            tPes.byStreamId, byType, tPes.wPesPacketLength, tPes.dwPayloadLength, dwTimeStamp);
    // Video packets with dts 3600, none, none and then 7200 give one frame of the first three,
    // delivered when the fourth arrives. An audio packet in between would also end the frame,
    // because the id differs.
    if (dwTimeStamp != pt->dwLastTimeStamp || byType != pt->byLastStreamType || byId != pt->byLastStreamId) {
        Deliver(pt, pt->byLastStreamType, pt->byLastStreamId);
        // Set after Deliver, so bytes gathered before the first stamp are not handed out with a
        // time that isn't theirs.
        if (tPes.bTimestamp) {
            tPes.bDtsValid = true;
        }
        pt->dwLastTimeStamp = dwTimeStamp;
        pt->byLastStreamType = byType;
        pt->byLastStreamId = byId;
    }
    // Only the header is used up here; Parse then passes the payload to AppendOpen as it meets it.
    if (nPesLength == 0) {
        pt->bOpenPes = bMapped;
        return 6u + dwHeaderBytes;
    }
    if (bMapped) {
        // When the sum would reach dwMaxFrameSize, both the gathered part and this payload are
        // dropped.
        if (pt->dwFrameLen + tPes.dwPayloadLength < pt->dwMaxFrameSize) {
            memcpy(pt->pbyFrame + pt->dwFrameLen, tPes.pbyPayload, tPes.dwPayloadLength);
            pt->dwFrameLen += tPes.dwPayloadLength;
        } else {
            pt->dwFrameLen = 0;
        }
    }
    return nTotal;
}

// One pass over a buffer; the bytes it used.
size_t Parse(TPsRead *pt, const uint8_t *pbyBuf, size_t nLen)
{
    // Everything before nPos is finished with. Parsing stops at the first packet that isn't
    // complete, and the caller must present the bytes from the returned position again, followed
    // by new input.
    size_t nPos = 0;
    for (;;) {
        size_t nStart = FindStartCode(pbyBuf, nLen, nPos);
        if (nStart >= nLen) {
            // No further start code: keep trailing zeros, which may begin one.
            size_t nRest = nLen - nPos;
            if (nRest == 0) {
                return nPos;
            }
            // At most two zeros can belong to a start code cut off by the block's end. A rest
            // ending in 41 00 keeps both bytes, which does no harm: they are searched again and
            // appended later.
            size_t nKeep = pbyBuf[nLen - 1] != 0 ? 0 : (nRest >= 2 ? 2 : 1);
            AppendOpen(pt, pbyBuf + nPos, nRest - nKeep);
            return nLen - nKeep;
        }
        // Bytes between packets are payload if the last PES had no length; otherwise AppendOpen
        // ignores them.
        AppendOpen(pt, pbyBuf + nPos, nStart - nPos);
        nPos = nStart;
        // The id byte is still to come, so the start code is left for the next block.
        if (nLen - nPos < 4) {
            return nPos;
        }
        const uint8_t *p = pbyBuf + nPos;
        const size_t nLeft = nLen - nPos;
        uint8_t byId = p[3];
        // Groups the ids only to choose the case below; PesPacket reads the true id from the
        // packet again.
        if (byId >= 0xE0 && byId <= 0xEF) {
            byId = 0xE0;
        } else if (byId >= 0xC0 && byId <= 0xDF) {
            byId = (byId & 1) != 0 ? 0xC1 : 0xC0;
        }
        size_t nUsed = 0;
        switch (byId) {
        case 0xB9:
            VavaLog(VAVA_LOG_PSREAD, "PsRead read a ps endian.");
            pt->bOpenPes = false;
            // The end code completes the frame at once, with no wait for a differing packet.
            Deliver(pt, pt->byLastStreamType, 0);
            nUsed = 4;
            break;
        case 0xBA:
            pt->bOpenPes = false;
            nUsed = PackHeader(pt, p, nLeft);
            break;
        case 0xBB:
            pt->bOpenPes = false;
            nUsed = SystemHeader(p, nLeft);
            break;
        case 0xBC:
            pt->bOpenPes = false;
            nUsed = StreamMap(pt, p, nLeft);
            break;
        case 0xC0:
        case 0xC1:
        case 0xE0:
            nUsed = PesPacket(pt, p, nLeft);
            break;
        default:
            // Inside an open payload this is a start code of the video data itself, such as 00 00
            // 01 67. Its three bytes are appended and the search goes on behind them, so the rest
            // follows as ordinary payload.
            if (pt->bOpenPes && !pt->bNeedMore) {
                AppendOpen(pt, p, 3);
                nUsed = 3;
            } else if (nLeft >= 6 && Be16(p + 4) + 6u <= nLeft) {
                VavaLog(VAVA_LOG_PSREAD, "PsRead read an unknown pack<%02X> and skip.", p[3]);
                nUsed = Be16(p + 4) + 6u;
            }
            break;
        }
        // Zero would make no progress; it means the packet at nPos is incomplete.
        if (nUsed == 0) {
            return nPos;
        }
        nPos += nUsed;
    }
}

// Forgets the stream position but keeps the buffers, callback, frame counters, last picture size
// and the abMapped marks. Type 0 with kNoStream makes the first Deliver hand out nothing, and
// bHeaderCheck lets the next block open with a file header again.
void ClearStream(TPsRead *pt)
{
    pt->bNeedMore = false;
    pt->bOpenPes = false;
    memset(pt->atMap, 0, sizeof(pt->atMap));
    pt->dwMapEntries = 0;
    pt->dwFrameLen = 0;
    pt->dwCarryLen = 0;
    pt->dwLastTimeStamp = 0;
    pt->byLastStreamType = 0;
    pt->byLastStreamId = kNoStream;
    pt->bHeaderCheck = true;
    memset(&pt->tPesInfo, 0, sizeof(pt->tPesInfo));
    memset(&pt->tFrame, 0, sizeof(pt->tFrame));
}
}  // namespace

// The results for video are the values Deliver switches on to choose a picture parser; 0x24 and
// 0xA4 share one.
int PsMediaType(uint8_t byStreamType)
{
    switch (byStreamType) {
    case 0x04:
        return 95;
    case 0x10:
        return 97;
    case 0x1B:
        return 106;
    case 0x24:
    case 0xA4:
        return 111;
    case 0x80:
        return 107;
    case 0x90:
        return 8;
    case 0x92:
        return 13;
    case 0x93:
        return 4;
    case 0x99:
        return 18;
    case 0x9B:
        return 20;
    default:
        return -1;
    }
}

TPsRead *PsReadOpen(PFVavaFrameCB pfCallback, void *pContext)
{
    // The parentheses zero all fields, so after a failed malloc PsReadClose can free both
    // pointers, one of which may be null.
    TPsRead *pt = new (std::nothrow) TPsRead();
    if (pt != nullptr) {
        pt->pbyFrame = static_cast<uint8_t *>(malloc(VAVA_PS_BUFFER));
        pt->pbyCarry = static_cast<uint8_t *>(malloc(VAVA_PS_BUFFER));
    }
    if (pt == nullptr || pt->pbyFrame == nullptr || pt->pbyCarry == nullptr) {
        VavaWarn(VAVA_LOG_ALWAYS, "PsReadOpen fail: memory malloc error.");
        PsReadClose(pt);
        return nullptr;
    }
    pt->dwMaxFrameSize = VAVA_PS_BUFFER;
    pt->pfCallback = pfCallback;
    pt->pContext = pContext;
    ClearStream(pt);
    return pt;
}

// Frames are delivered from within this call, through the callback. With nothing carried over, the
// block is parsed in the caller's memory and only its unused tail is copied; otherwise it is
// joined to the carry first, so a packet split between blocks lies in one piece.
int PsReadInput(TPsRead *pt, const uint8_t *pbyData, uint32_t dwLen)
{
    if (pt == nullptr || pbyData == nullptr || dwLen == 0) {
        return VAVA_ERR_READ_INPUT;
    }
    const uint8_t *pbyBuf = pbyData;
    size_t nLen = dwLen;
    if (pt->dwCarryLen != 0) {
        // The carry is given up together with the new block: with 100 bytes carried, a block of
        // more than 2097052 bytes is refused. Parsing starts afresh with the next block.
        if (static_cast<size_t>(pt->dwCarryLen) + dwLen > VAVA_PS_BUFFER) {
            pt->dwCarryLen = 0;
            return VAVA_ERR_READ_OVERFLOW;
        }
        memcpy(pt->pbyCarry + pt->dwCarryLen, pbyData, dwLen);
        pt->dwCarryLen += dwLen;
        pbyBuf = pt->pbyCarry;
        nLen = pt->dwCarryLen;
    } else if (pt->bHeaderCheck) {
        // Looked for only in the first block after open or reset, and only if more than the header
        // is present.
        if (nLen > kFileHeader && (memcmp(pbyBuf, "IMKH", 4) == 0 || memcmp(pbyBuf, "4HKH", 4) == 0)) {
            pbyBuf += kFileHeader;
            nLen -= kFileHeader;
        }
    }
    pt->bHeaderCheck = false;
    size_t nUsed = Parse(pt, pbyBuf, nLen);
    size_t nTail = nLen - nUsed;
    if (nTail > VAVA_PS_BUFFER) {
        pt->dwCarryLen = 0;
        return VAVA_ERR_READ_OVERFLOW;
    }
    // If nothing was used, the carry already begins with the tail. Otherwise the two ranges may
    // overlap within the carry, which memmove allows and memcpy does not.
    if (nTail != 0 && pbyBuf + nUsed != pt->pbyCarry) {
        memmove(pt->pbyCarry, pbyBuf + nUsed, nTail);
    }
    pt->dwCarryLen = static_cast<uint32_t>(nTail);
    return VAVA_OK;
}

int PsReadReset(TPsRead *pt)
{
    if (pt == nullptr) {
        return VAVA_ERR_READ_INPUT;
    }
    // Leaves a gap in the numbers: after frame 7 the next video frame is 9. The frame being
    // gathered is discarded by ClearStream, not delivered.
    ++pt->adwFrameCount[PS_STREAM_VIDEO];
    ++pt->adwFrameCount[PS_STREAM_AUDIO1];
    ClearStream(pt);
    return VAVA_OK;
}

// Accepts null and a partly built reader, as PsReadOpen passes on failure. Bytes still gathered
// are not delivered.
void PsReadClose(TPsRead *pt)
{
    if (pt == nullptr) {
        return;
    }
    free(pt->pbyFrame);
    free(pt->pbyCarry);
    delete pt;
}
