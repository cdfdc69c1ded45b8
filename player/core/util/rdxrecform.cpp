/*
 * Converts frame records to and from a fixed byte layout that depends neither on the host's byte
 * order nor on struct padding. Each writer clears its output, then places the fields at explicit
 * offsets through the little-endian helpers; the matching reader clears the struct and picks up
 * the same offsets, so a layout change has to be made in both directions together. Two predicates
 * then classify a raw record by its frame type bits and payload size.
 */
#include "core/util/rdxrecform.h"

#include <string.h>

namespace {
// Low byte first, whatever the host: 0x1234 is stored as 34 12. The wider helpers build on this
// order.
void Put16(uint8_t *p, uint16_t w)
{
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}

void Put32(uint8_t *p, uint32_t dw)
{
    Put16(p, static_cast<uint16_t>(dw));
    Put16(p + 2, static_cast<uint16_t>(dw >> 16));
}

void Put64(uint8_t *p, uint64_t qw)
{
    Put32(p, static_cast<uint32_t>(qw));
    Put32(p + 4, static_cast<uint32_t>(qw >> 32));
}

uint16_t Get16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t *p)
{
    // The upper half is widened before the shift: a uint16_t promotes to int, where a set top bit
    // shifted by 16 would not fit.
    return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16);
}

uint64_t Get64(const uint8_t *p)
{
    return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}
}  // namespace

void RdxRawDataToFile(const tagRawData *pt, uint8_t abyOut[RDX_RAWDATA_FILE_SIZE])
{
    // Bytes 0 to 7 and 9 to 11 get no field below; without this they would carry whatever the
    // caller's buffer held.
    memset(abyOut, 0, RDX_RAWDATA_FILE_SIZE);
    abyOut[8] = pt->byMediaType;
    Put32(abyOut + 12, pt->dwDataSize);
    Put32(abyOut + 16, pt->dwFrameID);
    Put32(abyOut + 20, pt->dwTimeStamp);
    Put32(abyOut + 24, pt->dwSSRC);
    Put32(abyOut + 28, pt->dwReserved2);
    Put64(abyOut + 32, pt->qwRawTimeStamp);
    abyOut[40] = pt->byFrameType;
    abyOut[41] = pt->byFrameRate;
    Put16(abyOut + 42, pt->wWidth);
    Put16(abyOut + 44, pt->wHeight);
    Put16(abyOut + 46, pt->wReserved0);
    Put16(abyOut + 48, pt->wReserved1);
    Put16(abyOut + 50, pt->wRawPicType);
    Put32(abyOut + 52, pt->dwReserved3);
}

void RdxRawDataFromFile(const uint8_t abyIn[RDX_RAWDATA_FILE_SIZE], tagRawData *pt)
{
    memset(pt, 0, sizeof(*pt));
    pt->byMediaType = abyIn[8];
    pt->dwDataSize = Get32(abyIn + 12);
    pt->dwFrameID = Get32(abyIn + 16);
    pt->dwTimeStamp = Get32(abyIn + 20);
    pt->dwSSRC = Get32(abyIn + 24);
    pt->dwReserved2 = Get32(abyIn + 28);
    pt->qwRawTimeStamp = Get64(abyIn + 32);
    pt->byFrameType = abyIn[40];
    pt->byFrameRate = abyIn[41];
    pt->wWidth = Get16(abyIn + 42);
    pt->wHeight = Get16(abyIn + 44);
    pt->wReserved0 = Get16(abyIn + 46);
    pt->wReserved1 = Get16(abyIn + 48);
    pt->wRawPicType = Get16(abyIn + 50);
    pt->dwReserved3 = Get32(abyIn + 52);
}

void RdxFrameInfoToFile(const __tVXFrameInfo *pt, uint8_t abyOut[RDX_FRAMEINFO_FILE_SIZE])
{
    // This matters for bytes 0 to 3 alone: the fields below fill 4 to 63 without a gap.
    memset(abyOut, 0, RDX_FRAMEINFO_FILE_SIZE);
    Put32(abyOut + 4, pt->dwDataLen);
    Put32(abyOut + 8, pt->dwDataKind);
    Put32(abyOut + 12, pt->dwFrameType);
    Put32(abyOut + 16, static_cast<uint32_t>(pt->nFrameID));
    Put32(abyOut + 20, pt->dwReserved);
    Put64(abyOut + 24, pt->qwTimeStamp);
    Put64(abyOut + 32, pt->qwRawTimeStamp);
    Put32(abyOut + 40, pt->dwPicFormat);
    Put16(abyOut + 44, pt->wFrameRate);
    Put16(abyOut + 46, pt->wWidth);
    Put16(abyOut + 48, pt->wHeight);
    Put16(abyOut + 50, pt->wFrameFlags);
    Put16(abyOut + 52, pt->awReserved[0]);
    Put16(abyOut + 54, pt->awReserved[1]);
    Put16(abyOut + 56, pt->wAudBitrate);
    Put16(abyOut + 58, pt->wAudCapLevel);
    Put16(abyOut + 60, pt->wAudCapStatus);
    Put16(abyOut + 62, pt->wAudRefLevel);
}

void RdxFrameInfoFromFile(const uint8_t abyIn[RDX_FRAMEINFO_FILE_SIZE], __tVXFrameInfo *pt)
{
    memset(pt, 0, sizeof(*pt));
    pt->dwDataLen = Get32(abyIn + 4);
    pt->dwDataKind = Get32(abyIn + 8);
    pt->dwFrameType = Get32(abyIn + 12);
    // The ID is signed: -1 is stored as FF FF FF FF, and the cast restores it.
    pt->nFrameID = static_cast<int32_t>(Get32(abyIn + 16));
    pt->dwReserved = Get32(abyIn + 20);
    pt->qwTimeStamp = Get64(abyIn + 24);
    pt->qwRawTimeStamp = Get64(abyIn + 32);
    pt->dwPicFormat = Get32(abyIn + 40);
    pt->wFrameRate = Get16(abyIn + 44);
    pt->wWidth = Get16(abyIn + 46);
    pt->wHeight = Get16(abyIn + 48);
    pt->wFrameFlags = Get16(abyIn + 50);
    pt->awReserved[0] = Get16(abyIn + 52);
    pt->awReserved[1] = Get16(abyIn + 54);
    pt->wAudBitrate = Get16(abyIn + 56);
    pt->wAudCapLevel = Get16(abyIn + 58);
    pt->wAudCapStatus = Get16(abyIn + 60);
    pt->wAudRefLevel = Get16(abyIn + 62);
}

bool RdxIsEndOfStream(const tagRawData *pt)
{
    // Both tests are needed: a record with the drain bit and dwDataSize 5 still carries a payload,
    // so it gives false.
    return (pt->byFrameType & RDX_FRAME_DRAIN) != 0 && pt->dwDataSize == 0;
}

bool RdxIsKeyFrame(const tagRawData *pt)
{
    // Without the first test, an end-of-stream record whose masked type equals RDX_FRAME_KEY would
    // pass as a key frame.
    return !RdxIsEndOfStream(pt) && (pt->byFrameType & RDX_FRAME_TYPE_MASK) == RDX_FRAME_KEY;
}
