/*
 * Reads and writes the Data object of an ASF file, the run of fixed-length packets that carries
 * the media frames. Reading loads packets in passes into a ring and lists their payloads in file
 * order; a frame is assembled by taking its entries off that list, with further passes when the
 * list runs short. Writing goes through BeginWriting, which puts down a provisional head, then
 * WriteSample, which cuts samples into payloads, fills packets and gathers index entries, and last
 * EndWriting, which flushes the open packet and rewrites the head.
 */
#include "asf/asfdataobject.h"

#include <string.h>

#include <new>

#include "asf/asfbytes.h"
#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"
#include "ulx/ulxbase.h"

namespace {

const char *const CLS_DO = "CVxvASFDataObject";
const TAsfGuid BEGIN_FILE_ID = {0x3DB64E17, 0x27F1, 0x11D2, {0x88, 0x65, 0x08, 0x00, 0x36, 0xCA, 0xD1, 0x02}};
// Marks an empty ring slot. Packet 0 is a real packet, so 0 cannot serve, and no 32-bit packet
// number can equal this 64-bit value.
const u64 NO_PACKET = ~0ull;

// Positions in m_awPrint, each the print level minus 201: level 201 switches PRINT_PACKET on and
// level 205 PRINT_PAYLOAD.
enum { PRINT_PACKET = 0, PRINT_202, PRINT_203, PRINT_204, PRINT_PAYLOAD };

/* Packet head bytes of this library's packets. */
const u8 EC_FLAGS = 0x82;
const u8 LENGTH_TYPE_MULTI = 0x11;
const u8 LENGTH_TYPE_SINGLE = 0x10;
// The flag bytes declare the widths of the fields that WriteSinglePayload and
// WriteMultiPayloadList lay out by fixed offsets. A width changed there has to be changed here
// too, or parsers lose their place in the packet.
const u8 PROPERTY_FLAGS = 0x5D;
const u8 PAYLOAD_FLAGS_WORD = 0x80;
const u8 REPLICATED_LENGTH = 8;

} // namespace

// The pointers must be null before ResetObject runs, because it walks and frees the lists they
// head.
CVxvASFDataObject::CVxvASFDataObject()
    : m_pbyRing(nullptr), m_dwRingPacketLength(0), m_ptTocHead(nullptr), m_ptTocTail(nullptr), m_pbyPacket(nullptr),
      _pCurrentFrame(nullptr), m_ptPayloadHead(nullptr), m_ptPayloadTail(nullptr), m_pbyPayloadArea(nullptr),
      m_ptIndexStreams(nullptr), m_ptKeyStream(nullptr)
{
    ResetObject();
}

CVxvASFDataObject::~CVxvASFDataObject()
{
    ResetObject();
    FreeBuffers();
}

void CVxvASFDataObject::FreeBuffers()
{
    AsfFree(&m_pbyRing);
    // EnsureRing compares this length with the packet length, so it must not outlive the ring it
    // describes.
    m_dwRingPacketLength = 0;
    AsfFree(&m_pbyPacket);
    AsfFree(&_pCurrentFrame);
    AsfFree(&m_pbyPayloadArea);
}

// Returns the object to its initial state for another file. Lists and index buffers are freed, but
// the ring and the packet buffers are kept for reuse; marking every slot empty keeps packets of
// the previous file from being taken for those of the next.
void CVxvASFDataObject::ResetObject()
{
    FreeToc();
    FreePayloadList();
    while (m_ptIndexStreams) {
        TAsfIndexStream *pt = m_ptIndexStreams;
        m_ptIndexStreams = pt->pNext;
        AsfFree(&pt->pbyBuffer);
        delete pt;
    }
    m_ptKeyStream = nullptr;
    ResetUnit();
    m_wDumpFlag = 0;
    memset(m_awPrint, 0, sizeof(m_awPrint));
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    memset(&m_tFileID, 0, sizeof(m_tFileID));
    m_qwTotalDataPackets = 0;
    m_wReserved = 0;
    m_dwLastError = 0;
    m_dwPacketLength = 0;
    m_bBroadcast = 0;
    m_bUnfinished = 0;
    m_qwDataPosition = 0;
    for (u64 &qw : m_aqwSlotPacket) {
        qw = NO_PACKET;
    }
    m_qwNextPacket = 0;
    m_dwPassPackets = 0;
    m_dwPacketOfPass = 0;
    m_wTocError = 0;
    m_dwUsed = 0;
    m_dwAreaUsed = 0;
    m_qwPacketCount = 0;
    m_dwLastPacketTick = 0;
    memset(m_abyStreams, 0, sizeof(m_abyStreams));
    memset(m_adwFrameCount, 0, sizeof(m_adwFrameCount));
    m_dwLastTimeStamp = 0;
    m_dwMaxTimeStamp = 0;
    m_dwIndexTimeBase = 0;
    m_dwFirstSampleTime = 0;
    m_dwFirstTimeStamp = 0;
    m_dwEndTime = 0;
    m_bFirstSample = 1;
    m_bFirstIndex = 1;
    m_bIsWriteOver = 0;
}

void CVxvASFDataObject::SetPrintLevel(u16 wLevel)
{
    if (wLevel == 200) {
        m_wDumpFlag = 1;
    } else if (wLevel >= 201 && wLevel <= 205) {
        m_awPrint[wLevel - 201] = 1;
    } else if (wLevel == 400) {
        m_wDumpFlag = 1;
        for (u16 &w : m_awPrint) {
            w = 1;
        }
    }
}

/* ---------------------------------------------------------------- reading */

u16 CVxvASFDataObject::ReadDataObjectHeader(u64 qwPosition)
{
    // No seek is made before the read, so the caller must already have the file standing at
    // qwPosition. The position is kept because all packet offsets are counted from it.
    m_qwDataPosition = qwPosition;
    u8 aby[ASF_DATA_HEAD_SIZE] = {};
    FILE *pf = GetReadFile();
    if (!pf) {
        return MF_ERR_READ;
    }
    size_t n = fread(aby, 1, sizeof(aby), pf);
    // A head cut short by the end of the file is accepted, and its missing bytes stay 0 from the
    // initialiser. Only a short read without end of file is an error.
    if (n != sizeof(aby) && !feof(pf)) {
        MfPrint("read data from file err in CVxvASFDataObject\n");
        return MF_ERR_READ;
    }
    m_tObjectID = AsfGuidFromBytes(aby);
    m_qwObjectSize = AsfGetU64(aby + 16);
    m_tFileID = AsfGuidFromBytes(aby + 24);
    m_qwTotalDataPackets = AsfGetU64(aby + 40);
    m_wReserved = AsfGetU16(aby + 48);
    m_qwNextPacket = 0;
    // The head of an unfinished file still holds the packet count 0 that BeginWriting wrote, so
    // the count is estimated from the file length, less one packet for the headers in front. A
    // file 10.4 packets long gives 10 - 1 = 9. The object size becomes the whole file length.
    if (m_bUnfinished) {
        s64 qwLength = FileSeek(pf, 0, SEEK_END);
        if (qwLength >= 0) {
            m_qwObjectSize = (u64)qwLength;
            u64 qwPackets = (u64)qwLength / ASF_WRITE_PACKET_SIZE;
            m_qwTotalDataPackets = qwPackets ? qwPackets - 1 : 0;
        }
        // Finding the length moved the file to its end; this puts it back at the first packet.
        FileSeek(pf, (s64)(qwPosition + ASF_DATA_HEAD_SIZE), SEEK_SET);
    }
    return MF_OK;
}

// When this is false the number of packets is unknown, and passes read on until the file itself
// ends.
bool CVxvASFDataObject::PacketCountValid() const
{
    return m_qwTotalDataPackets != 0 && !m_bBroadcast;
}

// Average bytes per packet, never more than the packet length. With a packet length of 3200, a
// head plus 30000 bytes in 10 packets gives 3000. Falls back to the packet length where the
// division would be by 0 or the subtraction would wrap.
u32 CVxvASFDataObject::SinglePayloadPacketSize() const
{
    // Here m_qwObjectSize is the length of the whole file, not of this object, so the writer's
    // packet size is used instead of a division.
    if (m_bUnfinished) {
        return ASF_WRITE_PACKET_SIZE < m_dwPacketLength ? ASF_WRITE_PACKET_SIZE : m_dwPacketLength;
    }
    if (m_qwTotalDataPackets == 0 || m_qwObjectSize < ASF_DATA_HEAD_SIZE) {
        return m_dwPacketLength;
    }
    u64 qw = (m_qwObjectSize - ASF_DATA_HEAD_SIZE) / m_qwTotalDataPackets;
    return qw < m_dwPacketLength ? (u32)qw : m_dwPacketLength;
}

// Keeps the ring while the packet length is unchanged. Otherwise the slots have new bounds, so all
// are marked empty before the new ring is allocated; if that fails, the length stays 0 and the
// next call tries again.
bool CVxvASFDataObject::EnsureRing()
{
    if (m_pbyRing && m_dwRingPacketLength == m_dwPacketLength) {
        return true;
    }
    AsfFree(&m_pbyRing);
    m_dwRingPacketLength = 0;
    for (u64 &qw : m_aqwSlotPacket) {
        qw = NO_PACKET;
    }
    m_pbyRing = AsfAllocMem(ASF_READ_RING_PACKETS * m_dwPacketLength,
                            "[asflib 03 ]GenerateObjectTableOfContent UlxAllocMem mem: %d at tick:%d\n");
    if (!m_pbyRing) {
        return false;
    }
    m_dwRingPacketLength = m_dwPacketLength;
    return true;
}

// Called back by AsfParsePacket for each payload. The entry records where the data lies, as a
// packet number and an offset within that packet, and copies none of it. False means that no
// memory was left.
bool AsfTocAdd(void *pCtx, const TAsfFragment &tFragment)
{
    CVxvASFDataObject *pThis = static_cast<CVxvASFDataObject *>(pCtx);
    // Payloads with stream number 0 get no entry, and that counts as success.
    if (tFragment.byStreamNumber == 0) {
        return true;
    }
    TAsfTocEntry *pt = NewAsfTocEntry();
    if (!pt) {
        MfPrint("alloc mem for tocEntry abnormal -dataobject\n");
        return false;
    }
    pt->dwPayloadNumber = tFragment.dwPayloadNumber;
    pt->dwPacketNumber = pThis->m_dwPacketOfPass;
    pt->byStreamNumber = tFragment.byStreamNumber;
    pt->dwMediaObjectNumber = tFragment.dwMediaObjectNumber;
    pt->dwOffsetIntoMediaObject = tFragment.dwOffsetIntoMediaObject;
    pt->dwKeyFrame = tFragment.dwKeyFrame;
    pt->dwPresentationTime = tFragment.dwPresentationTime;
    pt->dwSendTime = tFragment.dwSendTime;
    pt->dwObjectTotalSize = tFragment.dwMediaObjectSize;
    pt->dwObjectDataLength = tFragment.dwDataLength;
    pt->qwObjectDataPosition = tFragment.dwDataPosition;
    pThis->AppendToc(pt);
    return true;
}

// Runs one pass: reads up to ASF_PACKETS_PER_PASS packets from m_qwNextPacket and appends their
// payloads to the list. MF_ERR_END_OF_DATA means that no packet was left. After an error, entries
// from earlier packets of the pass stay listed.
u16 CVxvASFDataObject::GenerateObjectTableOfContent()
{
    FILE *pf = GetReadFile();
    if (!pf) {
        return MF_ERR_READ;
    }
    // Checked before the ring is sized by this length and before it serves as a divisor or offset.
    if (m_dwPacketLength == 0 || m_dwPacketLength > ASF_MAX_READ_PACKET) {
        return ASF_PACKET_MALFORMED;
    }
    u64 qwCount = ASF_PACKETS_PER_PASS;
    if (PacketCountValid()) {
        if (m_qwNextPacket >= m_qwTotalDataPackets) {
            return MF_ERR_END_OF_DATA;
        }
        // The last pass is shortened to what is left: with 105 packets in all and 100 already
        // read, it takes at most 5.
        if (m_qwTotalDataPackets - m_qwNextPacket < qwCount) {
            qwCount = m_qwTotalDataPackets - m_qwNextPacket;
        }
    }
    if (!EnsureRing()) {
        return MF_ERR_NO_MEMORY;
    }
    // Computed afresh for every pass, so a pass depends on m_qwNextPacket alone and not on where
    // an earlier read left the file.
    u64 qwPos = m_qwDataPosition + ASF_DATA_HEAD_SIZE + m_qwNextPacket * m_dwPacketLength;
    if (FileSeek(pf, (s64)qwPos, SEEK_SET) < 0) {
        return MF_ERR_READ;
    }
    u32 dwSingleSize = SinglePayloadPacketSize();
    m_dwPassPackets = 0;
    for (u64 i = 0; i < qwCount; i++) {
        // Packet n always goes to slot n modulo the ring size, replacing the packet one ring
        // length before it. Entries that still refer to the replaced packet remain usable, because
        // PacketData loads it again.
        u32 dwSlot = (u32)(m_qwNextPacket % ASF_READ_RING_PACKETS);
        u8 *pbySlot = m_pbyRing + (size_t)dwSlot * m_dwPacketLength;
        size_t n = fread(pbySlot, 1, m_dwPacketLength, pf);
        if (n < m_dwPacketLength) {
            if (ferror(pf)) {
                // The failed read may have overwritten part of the slot, so its former packet can
                // no longer be served from it.
                m_aqwSlotPacket[dwSlot] = NO_PACKET;
                return MF_ERR_READ;
            }
            if (n == 0) {
                m_aqwSlotPacket[dwSlot] = NO_PACKET;
                // Packets already read make the pass a success; the next call then finds none and
                // reports the end.
                return m_dwPassPackets ? MF_OK : MF_ERR_END_OF_DATA;
            }
            /* A packet cut by the end of an unfinished file. */
            memset(pbySlot + n, 0, m_dwPacketLength - n);
        }
        m_aqwSlotPacket[dwSlot] = m_qwNextPacket;
        // AsfTocAdd copies this into the entries, so it must be set before the parse.
        m_dwPacketOfPass = (u32)m_qwNextPacket;
        TAsfPacketInfo tInfo;
        const char *szWhy = nullptr;
        u16 wRet = AsfParsePacket(pbySlot, m_dwPacketLength, dwSingleSize, &tInfo, AsfTocAdd, this, &szWhy);
        // Both counters move on before the result is checked, so a call after a parse error
        // continues with the packet behind the bad one.
        m_qwNextPacket++;
        m_dwPassPackets++;
        if (wRet != ASF_PACKET_OK) {
            if (szWhy) {
                MfPrint("%s", szWhy);
            }
            if (tInfo.bMultiple) {
                MfPrint("dataobject-generateTOC-multiplePayload abnormal:[%d]\n", wRet);
            } else {
                MfPrint("dataobject-generateTOC-singlePayload abnormal:[%d]\n", wRet);
            }
            return wRet;
        }
        if (m_awPrint[PRINT_PACKET]) {
            MfPrint("Packet No. [%llu]  ---  Length [%d]\n", (unsigned long long)m_qwNextPacket - 1,
                    (int)m_dwPacketLength);
        }
        if (n < m_dwPacketLength) {
            break;
        }
    }
    return MF_OK;
}

void CVxvASFDataObject::AppendToc(TAsfTocEntry *pt)
{
    pt->pNext = nullptr;
    if (m_ptTocTail) {
        m_ptTocTail->pNext = pt;
    } else {
        m_ptTocHead = pt;
    }
    m_ptTocTail = pt;
}

// Takes the entry off the list and hands it to the caller, who must free it. The list is singly
// linked, so the predecessor is found by walking from the head; when the last entry goes, the tail
// steps back to that predecessor. Null if the entry is not listed.
TAsfTocEntry *CVxvASFDataObject::Unlink(TAsfTocEntry *pt)
{
    TAsfTocEntry *pPrev = nullptr;
    for (TAsfTocEntry *p = m_ptTocHead; p; pPrev = p, p = p->pNext) {
        if (p != pt) {
            continue;
        }
        if (pPrev) {
            pPrev->pNext = p->pNext;
        } else {
            m_ptTocHead = p->pNext;
        }
        if (m_ptTocTail == p) {
            m_ptTocTail = pPrev;
        }
        p->pNext = nullptr;
        return p;
    }
    return nullptr;
}

void CVxvASFDataObject::FreeToc()
{
    while (m_ptTocHead) {
        TAsfTocEntry *pt = m_ptTocHead;
        m_ptTocHead = pt->pNext;
        FreeAsfTocEntry(pt);
    }
    m_ptTocTail = nullptr;
}

// Object numbers repeat within a stream, so the presentation time must match as well; otherwise
// payloads of a later object with the same number would go too. The successor is saved first
// because the entry is freed inside the loop.
void CVxvASFDataObject::DropWholeObject(u8 byStream, u32 dwMediaObject, u32 dwTime)
{
    TAsfTocEntry *p = m_ptTocHead;
    while (p) {
        TAsfTocEntry *pNext = p->pNext;
        if (p->byStreamNumber == byStream && p->dwMediaObjectNumber == dwMediaObject &&
            p->dwPresentationTime == dwTime) {
            FreeAsfTocEntry(Unlink(p));
        }
        p = pNext;
    }
}

// Peeks at the next whole object without taking it off the list; ReadObject or DropObject must
// follow, or the same object is reported again. Any output pointer may be null. Passes are run
// until an object start is listed or the data ends.
u16 CVxvASFDataObject::GetNextObjectInfo(u8 *pbyStream, u32 *pdwTime, u32 *pdwSize, u32 *pbKeyFrame,
                                          u32 *pdwMediaObject)
{
    for (;;) {
        /* An object whose start was not read cannot be assembled. */
        while (m_ptTocHead && m_ptTocHead->dwOffsetIntoMediaObject != 0) {
            if (g_dwAsfPrintLevel > 0) {
                MfPrint("OffsetIntoMediaObject != 0\n");
            }
            DropWholeObject(m_ptTocHead->byStreamNumber, m_ptTocHead->dwMediaObjectNumber,
                            m_ptTocHead->dwPresentationTime);
        }
        if (m_ptTocHead) {
            if (pbyStream) {
                *pbyStream = m_ptTocHead->byStreamNumber;
            }
            if (pdwTime) {
                *pdwTime = m_ptTocHead->dwPresentationTime;
            }
            if (pdwSize) {
                *pdwSize = m_ptTocHead->dwObjectTotalSize;
            }
            if (pbKeyFrame) {
                *pbKeyFrame = m_ptTocHead->dwKeyFrame;
            }
            if (pdwMediaObject) {
                *pdwMediaObject = m_ptTocHead->dwMediaObjectNumber;
            }
            return MF_OK;
        }
        u16 wRet = GenerateObjectTableOfContent();
        if (wRet == MF_ERR_END_OF_DATA) {
            return MF_ERR_END_OF_FILE;
        }
        if (wRet != MF_OK) {
            return wRet;
        }
        // A pass may read packets yet list nothing, and then the loop goes on. A pass without
        // packets makes no progress and has to end it.
        if (!m_ptTocHead && m_dwPassPackets == 0) {
            MfPrint("Read File Ok, but TOCOrderHead == NULL.\n");
            return MF_ERR_END_OF_FILE;
        }
    }
}

// Takes off the first listed entry with this stream and object number, reading further passes
// until one turns up. Entries of other streams stay listed meanwhile, so asking for an object that
// does not exist lists the rest of the file. The caller frees the entry.
u16 CVxvASFDataObject::ExtractFirstTOC(u8 byStream, u32 dwMediaObject, TAsfTocEntry **ppt)
{
    *ppt = nullptr;
    for (;;) {
        for (TAsfTocEntry *p = m_ptTocHead; p; p = p->pNext) {
            if (p->byStreamNumber == byStream && p->dwMediaObjectNumber == dwMediaObject) {
                *ppt = Unlink(p);
                return MF_OK;
            }
        }
        u16 wRet = GenerateObjectTableOfContent();
        if (wRet != MF_OK) {
            MfPrint("Read File Failed in ExtractFirstTOC. Ret = %d\n", wRet);
            return wRet == MF_ERR_END_OF_DATA ? (u16)MF_ERR_END_OF_FILE : wRet;
        }
    }
}

// Finds the payload that follows tPrev in the same object. MF_OK with a null entry means there is
// none, either because the object is complete or because its rest is missing.
u16 CVxvASFDataObject::ExtractFrameNextTOC(const TAsfTocEntry &tPrev, TAsfTocEntry **ppt)
{
    *ppt = nullptr;
    // With a total size of 5000, a payload at offset 3000 with 2000 bytes is the last. The sum is
    // made in 64 bits so that large values from the file cannot wrap.
    if ((u64)tPrev.dwOffsetIntoMediaObject + tPrev.dwObjectDataLength >= tPrev.dwObjectTotalSize) {
        return MF_OK;
    }
    for (;;) {
        for (TAsfTocEntry *p = m_ptTocHead; p; p = p->pNext) {
            if (p->byStreamNumber != tPrev.byStreamNumber) {
                continue;
            }
            if (p->dwMediaObjectNumber == tPrev.dwMediaObjectNumber &&
                p->dwPresentationTime == tPrev.dwPresentationTime) {
                *ppt = Unlink(p);
                return MF_OK;
            }
            if (p->dwPresentationTime > tPrev.dwPresentationTime) {
                /* The stream went on: the rest of the object is missing. */
                return MF_OK;
            }
        }
        // Nothing listed settles the question, so more packets are needed; interleaved payloads of
        // other streams may lie between two parts of one object.
        u16 wRet = GenerateObjectTableOfContent();
        if (wRet != MF_OK) {
            if (wRet != MF_ERR_END_OF_DATA) {
                MfPrint("Read File Failed in ExtractFrameNextTOC. Ret = %d\n", wRet);
                return wRet;
            }
            // Data that ends inside an object is no error here: the caller gets the part that was
            // read.
            return MF_OK;
        }
    }
}

// Start of the packet in the ring, or null if it cannot be read. The pointer holds only until the
// slot is loaded with another packet, so the data must be copied before the next pass or the next
// call.
const u8 *CVxvASFDataObject::PacketData(u32 dwPacket)
{
    if (!m_pbyRing) {
        return nullptr;
    }
    u32 dwSlot = dwPacket % ASF_READ_RING_PACKETS;
    u8 *pbySlot = m_pbyRing + (size_t)dwSlot * m_dwRingPacketLength;
    if (m_aqwSlotPacket[dwSlot] == dwPacket) {
        return pbySlot;
    }
    /* The slot was reused by a later pass: read the packet again. */
    FILE *pf = GetReadFile();
    // The file position is saved and put back, so loading an old packet does not disturb whoever
    // reads the file next.
    s64 qwKeep = pf ? ftello(pf) : -1;
    u64 qwPos = m_qwDataPosition + ASF_DATA_HEAD_SIZE + (u64)dwPacket * m_dwRingPacketLength;
    if (!pf || qwKeep < 0 || FileSeek(pf, (s64)qwPos, SEEK_SET) < 0) {
        return nullptr;
    }
    size_t n = fread(pbySlot, 1, m_dwRingPacketLength, pf);
    FileSeek(pf, qwKeep, SEEK_SET);
    if (n == 0) {
        m_aqwSlotPacket[dwSlot] = NO_PACKET;
        return nullptr;
    }
    // Clears what a short read left over, so bytes of the slot's former packet are not taken for
    // data of this one.
    memset(pbySlot + n, 0, m_dwRingPacketLength - n);
    m_aqwSlotPacket[dwSlot] = dwPacket;
    return pbySlot;
}

// Assembles one object in the caller's buffer of dwCapacity bytes. The frame's number, time and
// key flag come from its first payload; each further payload is looked up from the one before it
// and appended.
u16 CVxvASFDataObject::ReadObject(u8 byStream, u32 dwMediaObject, TFrameData *ptFrame, u32 dwCapacity)
{
    if (!ptFrame) {
        return MF_ERR_BAD_ARG;
    }
    TAsfTocEntry *pt = nullptr;
    u16 wRet = ExtractFirstTOC(byStream, dwMediaObject, &pt);
    if (wRet != MF_OK || !pt) {
        return wRet != MF_OK ? wRet : (u16)MF_ERR_END_OF_FILE;
    }
    ptFrame->byStreamNumber = pt->byStreamNumber;
    ptFrame->dwFrameID = pt->dwMediaObjectNumber;
    ptFrame->bKeyFrame = pt->dwKeyFrame;
    ptFrame->dwTimeStamp = pt->dwPresentationTime;
    u32 dwCopied = 0;
    u64 qwWanted = 0;
    u8 *pbyOut = ptFrame->pbyFrameData;
    while (pt) {
        // Counted even when nothing is copied. An object too large for the buffer is thereby
        // recognised at the end, with all its payloads off the list, and the next frame can still
        // be read.
        qwWanted += pt->dwObjectDataLength;
        // Position and length come from the file; a payload that reaches past the packet must not
        // be copied from the ring.
        if (pt->qwObjectDataPosition >= m_dwPacketLength ||
            pt->qwObjectDataPosition + pt->dwObjectDataLength > m_dwPacketLength) {
            MfPrint("ptTOC->ObjectDataPosition >= m_dwPacketLength \n");
        } else if (pbyOut && (u64)dwCopied + pt->dwObjectDataLength <= dwCapacity) {
            const u8 *pbyPacket = PacketData(pt->dwPacketNumber);
            if (pbyPacket) {
                memcpy(pbyOut + dwCopied, pbyPacket + pt->qwObjectDataPosition, pt->dwObjectDataLength);
                dwCopied += pt->dwObjectDataLength;
            }
        }
        // The search for the next payload needs these fields after the entry itself has been
        // freed.
        TAsfTocEntry tDone = *pt;
        FreeAsfTocEntry(pt);
        wRet = ExtractFrameNextTOC(tDone, &pt);
        if (wRet != MF_OK) {
            ptFrame->dwFrameSize = dwCopied;
            return wRet;
        }
    }
    // A smaller payload may have been copied after one that did not fit, so the buffer can have
    // gaps and the frame is given up whole. For example, 120000 bytes wanted with a capacity of
    // 100000 gives size 0 and MF_ERR_READ.
    if (qwWanted > dwCapacity) {
        MfPrint("[asfdataobject]frame of %llu bytes is larger than the frame buffer, dropped\n",
                (unsigned long long)qwWanted);
        ptFrame->dwFrameSize = 0;
        return MF_ERR_READ;
    }
    ptFrame->dwFrameSize = dwCopied;
    return MF_OK;
}

// Walks the payloads as ReadObject does but only frees them, which moves the list on to the next
// object.
u16 CVxvASFDataObject::DropObject(u8 byStream, u32 dwMediaObject)
{
    TAsfTocEntry *pt = nullptr;
    u16 wRet = ExtractFirstTOC(byStream, dwMediaObject, &pt);
    while (wRet == MF_OK && pt) {
        TAsfTocEntry tDone = *pt;
        FreeAsfTocEntry(pt);
        wRet = ExtractFrameNextTOC(tDone, &pt);
    }
    return wRet;
}

u16 CVxvASFDataObject::GotoPacket(u64 qwPacket)
{
    if (PacketCountValid() && qwPacket >= m_qwTotalDataPackets) {
        return MF_ERR_END_OF_DATA;
    }
    // The listed payloads belong to the old position. The ring may stay, since each slot knows
    // which packet it holds. If the new packet begins inside an object, GetNextObjectInfo drops
    // that remainder.
    FreeToc();
    m_qwNextPacket = qwPacket;
    u16 wRet = GenerateObjectTableOfContent();
    /* Positioned at the end: the next frame query answers the end. */
    return wRet == MF_ERR_END_OF_DATA ? (u16)MF_OK : wRet;
}

/* ---------------------------------------------------------------- writing */

u16 CVxvASFDataObject::SetVideoStreamNumber(u32 dwIndex, u8 byStream)
{
    // Stream numbers must lie in 1 to 63, because 0 marks an unused place in the table. The same
    // index also selects the stream's frame counter.
    if (dwIndex >= ASF_STREAM_TABLE_SIZE || byStream < 1 || byStream > 63) {
        MfPrint("set valid first video stream number error(>127) in CVxvASFDataObject\n");
        return MF_ERR_BAD_ARG;
    }
    m_abyStreams[dwIndex] = byStream;
    if (g_dwAsfPrintLevel > 0) {
        MfPrint("[asfdataobject] set video stream number:[%u] \n", byStream);
    }
    return MF_OK;
}

// Appends at the end, so streams keep the order in which they were added. Nothing is linked until
// both allocations have succeeded, so a failure leaves the list as it was.
u16 CVxvASFDataObject::AddIndexStream(u16 wStream)
{
    TAsfIndexStream *pt = new (std::nothrow) TAsfIndexStream();
    if (!pt) {
        return MF_ERR_NO_MEMORY;
    }
    memset(pt, 0, sizeof(*pt));
    pt->pbyBuffer = AsfAllocMem(ASF_INDEX_BUFFER_SIZE, nullptr);
    if (!pt->pbyBuffer) {
        delete pt;
        return MF_ERR_NO_MEMORY;
    }
    pt->wStreamNumber = wStream;
    pt->bFirstEntry = 1;
    TAsfIndexStream **pp = &m_ptIndexStreams;
    while (*pp) {
        pp = &(*pp)->pNext;
    }
    *pp = pt;
    return MF_OK;
}

TAsfIndexStream *CVxvASFDataObject::FindIndexStream(u16 wStream)
{
    for (TAsfIndexStream *pt = m_ptIndexStreams; pt; pt = pt->pNext) {
        if (pt->wStreamNumber == wStream) {
            return pt;
        }
    }
    return nullptr;
}

const TAsfIndexStream *CVxvASFDataObject::GetIndexStream(u16 wStream) const
{
    return const_cast<CVxvASFDataObject *>(this)->FindIndexStream(wStream);
}

// Place of the stream in the table, or -1. Number 0 would match the first unused place, which is
// why WriteSample checks the range before asking.
s32 CVxvASFDataObject::StreamPosition(u8 byStream) const
{
    for (s32 i = 0; i < ASF_STREAM_TABLE_SIZE; i++) {
        if (m_abyStreams[i] == byStream) {
            return i;
        }
    }
    return -1;
}

u32 CVxvASFDataObject::GetFrameCountAt(u32 dwPosition) const
{
    return dwPosition < ASF_STREAM_TABLE_SIZE ? m_adwFrameCount[dwPosition] : 0;
}

// Writes the object's head at the current file position and keeps the same values in the members.
// Non-zero means success, the reverse of the MF_ codes, because the result of WriteDataToFile is
// passed on.
u16 CVxvASFDataObject::WriteHeader(u64 qwSize, const TAsfGuid &tFileId, u64 qwPackets)
{
    u8 aby[ASF_DATA_HEAD_SIZE];
    AsfGuidToBytes(AsfGuid(ASF_GUID_DATA), aby);
    AsfPutU64(aby + 16, qwSize);
    AsfGuidToBytes(tFileId, aby + 24);
    AsfPutU64(aby + 40, qwPackets);
    AsfPutU16(aby + 48, 0x0101);
    m_tObjectID = AsfGuid(ASF_GUID_DATA);
    m_qwObjectSize = qwSize;
    m_qwTotalDataPackets = qwPackets;
    m_wReserved = 0x0101;
    return WriteDataToFile(aby, sizeof(aby));
}

// Allocates the buffers that are not there yet, empties them and writes a head with no packets.
// Count and size are unknown until EndWriting replaces that head, so a recording that breaks off
// keeps a count of 0.
u16 CVxvASFDataObject::BeginWriting()
{
    m_dwPacketLength = ASF_WRITE_PACKET_SIZE;
    if (!m_pbyPacket) {
        m_pbyPacket = AsfAllocMem(ASF_WRITE_PACKET_SIZE + 8, "[asflib 06 ]BeginWriting UlxAllocMem mem: %d at tick:%d\n");
        if (!m_pbyPacket) {
            return MF_ERR_NO_MEMORY;
        }
    }
    if (!_pCurrentFrame) {
        _pCurrentFrame = reinterpret_cast<TAsfCurrentFrame *>(
            AsfAllocMem(sizeof(TAsfCurrentFrame), "[asflib 07 ]BeginWriting UlxAllocMem mem: %d at tick:%d\n"));
        if (!_pCurrentFrame) {
            MfPrint("alloc mem for _pCurrentFrame abnormal in beginwriting - dataobject\n");
            return MF_ERR_NO_MEMORY;
        }
    }
    if (!m_pbyPayloadArea) {
        m_pbyPayloadArea = AsfAllocMem(ASF_WRITE_PACKET_SIZE, nullptr);
        if (!m_pbyPayloadArea) {
            return MF_ERR_NO_MEMORY;
        }
    }
    memset(m_pbyPacket, 0, ASF_WRITE_PACKET_SIZE + 8);
    memset(_pCurrentFrame, 0, sizeof(*_pCurrentFrame));
    m_dwUsed = 0;
    m_qwPacketCount = 0;
    FreePayloadList();
    m_dwLastPacketTick = UlxOsTick32();
    m_tFileID = BEGIN_FILE_ID;
    if (!WriteHeader(ASF_DATA_HEAD_SIZE, BEGIN_FILE_ID, 0)) {
        MfPrint("write data to file error in CVxvASFDataObject\n");
        m_dwLastError = MF_ERR_WRITE;
        return MF_ERR_WRITE;
    }
    return MF_OK;
}

// Starts an empty packet. It is counted here and not when written, so its zero-based number is
// m_qwPacketCount - 1 while it is being filled. A non-zero m_dwUsed is the sign that a packet is
// open.
void CVxvASFDataObject::OpenPacket(u32 dwSendTime)
{
    memset(m_pbyPacket, 0, ASF_WRITE_PACKET_SIZE + 8);
    m_qwPacketCount++;
    m_pbyPacket[0] = EC_FLAGS;
    m_pbyPacket[3] = LENGTH_TYPE_MULTI;
    m_pbyPacket[4] = PROPERTY_FLAGS;
    AsfPutU32(m_pbyPacket + 7, dwSendTime);
    m_dwUsed = ASF_PACKET_HEAD;
    m_dwAreaUsed = 0;
}

// Called once for each payload added. A key frame spread over three packets, the first opened as
// the 8th, gives packet number 7 and packet count 3. Without a key stream, nothing changes.
void CVxvASFDataObject::TrackKeyFramePacket()
{
    if (!m_ptKeyStream) {
        return;
    }
    if (m_ptKeyStream->wKeyPacketCount == 0) {
        m_ptKeyStream->dwKeyPacketNumber = (u32)(m_qwPacketCount - 1);
    }
    m_ptKeyStream->wKeyPacketCount++;
}

// Fills the open packet with one payload and writes it at once. The payload list is not used, so
// the data goes straight from the sample into the packet.
u16 CVxvASFDataObject::WriteSinglePayload()
{
    TAsfCurrentFrame &f = *_pCurrentFrame;
    u32 dwRemaining = f.dwSize - f.dwOffsetIntoMediaObject;
    u32 dwMax = ASF_WRITE_PACKET_SIZE - ASF_PACKET_HEAD - ASF_SINGLE_PAYLOAD_HEAD;
    u32 dwLen = dwRemaining < dwMax ? dwRemaining : dwMax;
    u8 *p = m_pbyPacket;
    p[3] = LENGTH_TYPE_SINGLE;
    // The padding is the room the payload leaves: with space for 1000 bytes and 990 remaining, it
    // is 10. OpenPacket has already cleared those bytes.
    AsfPutU16(p + 5, (u16)(dwMax - dwLen));
    AsfPutU16(p + 11, 0);
    u8 *q = p + ASF_PACKET_HEAD;
    // The high bit marks a key frame, so stream 2 is written as 0x82.
    q[0] = (u8)(f.byStreamNumber | (f.dwKeyFrame ? 0x80 : 0));
    q[1] = (u8)f.dwMediaObjectNumber;
    AsfPutU32(q + 2, f.dwOffsetIntoMediaObject);
    q[6] = REPLICATED_LENGTH;
    // Object size and presentation time are repeated in every payload, so a reader learns the
    // total size from any part it meets.
    AsfPutU32(q + 7, f.dwSize);
    AsfPutU32(q + 11, f.dwPresentationTime);
    memcpy(q + ASF_SINGLE_PAYLOAD_HEAD, f.pbyData + f.dwOffsetIntoMediaObject, dwLen);
    TrackKeyFramePacket();
    f.dwOffsetIntoMediaObject += dwLen;
    if (m_awPrint[PRINT_PAYLOAD]) {
        MfPrint("Packet No. [%llu]  ---  Length [%d]\n", (unsigned long long)m_qwPacketCount, (int)dwLen);
    }
    m_dwLastPacketTick = UlxOsTick32();
    // Closes the packet before the write, so even a failed write leaves none open.
    m_dwUsed = 0;
    if (!WriteDataToFile(p, ASF_WRITE_PACKET_SIZE)) {
        MfPrint("write data to file error in CvxvASFDataObject---writesinglepayload()\n");
        m_dwLastError = MF_ERR_WRITE;
        return MF_ERR_WRITE;
    }
    if (m_awPrint[PRINT_PACKET]) {
        MfPrint("Packet No. [%llu]  ---  Length [%d]\n", (unsigned long long)m_qwPacketCount, ASF_WRITE_PACKET_SIZE);
    }
    return MF_OK;
}

// Adds as much of the current sample as fits to the open packet. The bytes are copied to the
// payload area because the packet can stay open after WriteSample returns, when the caller's
// buffer may hold something else.
u16 CVxvASFDataObject::AddMultiPayload()
{
    TAsfCurrentFrame &f = *_pCurrentFrame;
    TAsfMultiPayload *pt = NewMultiPayloadList();
    if (!pt) {
        return MF_ERR_NO_MEMORY;
    }
    // The first payload also pays for the byte with the payload count. m_dwUsed must grow exactly
    // as dwPos does in WriteMultiPayloadList, otherwise the free space is misjudged.
    u32 dwHead = m_dwPayloadCount == 0 ? ASF_MULTI_PAYLOAD_HEAD + 1 : ASF_MULTI_PAYLOAD_HEAD;
    m_dwUsed += dwHead;
    u32 dwRemaining = f.dwSize - f.dwOffsetIntoMediaObject;
    u32 dwFree = ASF_WRITE_PACKET_SIZE > m_dwUsed ? ASF_WRITE_PACKET_SIZE - m_dwUsed : 0;
    u32 dwLen = dwRemaining < dwFree ? dwRemaining : dwFree;
    if (dwLen == 0) {
        MfPrint("[asfdataobject]add multiple payload: payload len is 0\n");
    }
    pt->wPayloadIndex = (u16)m_dwPayloadCount;
    pt->dwMediaObjectNumber = f.dwMediaObjectNumber;
    pt->dwOffsetIntoMediaObject = f.dwOffsetIntoMediaObject;
    pt->byReplicatedDataLength = REPLICATED_LENGTH;
    // The area has the size of one packet and cannot overflow: each payload takes its replicated
    // bytes and data here, but a longer head and the same data in the packet.
    pt->pbyReplicatedData = m_pbyPayloadArea + m_dwAreaUsed;
    AsfPutU32(pt->pbyReplicatedData, f.dwSize);
    AsfPutU32(pt->pbyReplicatedData + 4, f.dwPresentationTime);
    m_dwAreaUsed += REPLICATED_LENGTH;
    pt->wPayloadLength = (u16)dwLen;
    pt->pbyData = m_pbyPayloadArea + m_dwAreaUsed;
    memcpy(pt->pbyData, f.pbyData + f.dwOffsetIntoMediaObject, dwLen);
    m_dwAreaUsed += dwLen;
    pt->byStreamNumber = (u8)(f.byStreamNumber | (f.dwKeyFrame ? 0x80 : 0));
    if (m_ptPayloadTail) {
        m_ptPayloadTail->pNext = pt;
    } else {
        m_ptPayloadHead = pt;
    }
    m_ptPayloadTail = pt;
    m_dwPayloadCount++;
    m_dwUsed += dwLen;
    f.dwOffsetIntoMediaObject += dwLen;
    TrackKeyFramePacket();
    if (m_awPrint[PRINT_PAYLOAD]) {
        MfPrint("Packet No. [%llu]  ---  Length [%d]\n", (unsigned long long)m_qwPacketCount, (int)dwLen);
    }
    return MF_OK;
}

void CVxvASFDataObject::FreePayloadList()
{
    while (m_ptPayloadHead) {
        TAsfMultiPayload *pt = m_ptPayloadHead;
        m_ptPayloadHead = pt->pNext;
        FreeMultiPayloadList(pt);
    }
    m_ptPayloadTail = nullptr;
    m_dwPayloadCount = 0;
}

// Lays the collected payloads out one behind the other, pads the packet to its full size and
// writes it. The list is emptied and the packet closed whether or not the write succeeds.
u16 CVxvASFDataObject::WriteMultiPayloadList()
{
    if (m_dwPayloadCount > ASF_MAX_PAYLOADS) {
        MfPrint("[dataobject]too much number of payload in a packet:[%d], more than container\n", (int)m_dwPayloadCount);
    }
    u8 *p = m_pbyPacket;
    u32 dwTick = UlxOsTick32();
    p[3] = LENGTH_TYPE_MULTI;
    // Milliseconds since the previous packet was written, cut to 16 bits: ticks 5000 and 5040 give
    // 40. Unsigned subtraction keeps the result right when the tick counter wraps.
    AsfPutU16(p + 11, (u16)(dwTick - m_dwLastPacketTick));
    m_dwLastPacketTick = dwTick;
    u32 dwPos = ASF_PACKET_HEAD;
    // The count has six bits, so 63 is the highest it can express; 5 payloads give 0x85.
    p[dwPos++] = (u8)((m_dwPayloadCount & 0x3F) | PAYLOAD_FLAGS_WORD);
    for (TAsfMultiPayload *pt = m_ptPayloadHead; pt; pt = pt->pNext) {
        // Tested before anything is copied, since the payload would otherwise run past the
        // packet's end.
        if (dwPos + ASF_MULTI_PAYLOAD_HEAD + pt->wPayloadLength > ASF_WRITE_PACKET_SIZE) {
            MfPrint("write payload parsing information abnormal\n");
            FreePayloadList();
            m_dwUsed = 0;
            m_dwLastError = MF_ERR_WRITE;
            return MF_ERR_WRITE;
        }
        p[dwPos] = pt->byStreamNumber;
        p[dwPos + 1] = (u8)pt->dwMediaObjectNumber;
        AsfPutU32(p + dwPos + 2, pt->dwOffsetIntoMediaObject);
        p[dwPos + 6] = pt->byReplicatedDataLength;
        memcpy(p + dwPos + 7, pt->pbyReplicatedData, REPLICATED_LENGTH);
        AsfPutU16(p + dwPos + 15, pt->wPayloadLength);
        memcpy(p + dwPos + ASF_MULTI_PAYLOAD_HEAD, pt->pbyData, pt->wPayloadLength);
        dwPos += ASF_MULTI_PAYLOAD_HEAD + pt->wPayloadLength;
    }
    AsfPutU16(p + 5, (u16)(ASF_WRITE_PACKET_SIZE - dwPos));
    memset(p + dwPos, 0, ASF_WRITE_PACKET_SIZE - dwPos);
    FreePayloadList();
    m_dwUsed = 0;
    if (!WriteDataToFile(p, ASF_WRITE_PACKET_SIZE)) {
        MfPrint("write data to file error in CVxvASFDataObject--writemultipayloadlist()\n");
        m_dwLastError = MF_ERR_WRITE;
        return MF_ERR_WRITE;
    }
    if (m_awPrint[PRINT_PACKET]) {
        MfPrint("Packet No. [%llu]  ---  Length [%d]\n", (unsigned long long)m_qwPacketCount, ASF_WRITE_PACKET_SIZE);
    }
    return MF_OK;
}

// Gives every indexed stream one entry for each full second that the sample times have advanced.
// The entry points to the stream's latest key frame, so the key frame must have been written
// before this runs.
void CVxvASFDataObject::GenerateIndex()
{
    u32 dwSeconds = (m_dwMaxTimeStamp - m_dwIndexTimeBase) / 1000;
    // Right after the first pass the base lies one millisecond past the newest sample; the
    // subtraction has then wrapped and is replaced by 0.
    if (m_dwMaxTimeStamp < m_dwIndexTimeBase) {
        dwSeconds = 0;
    }
    if (dwSeconds == 0 && !m_bFirstIndex) {
        return;
    }
    /* The first pass makes the entry of second 0 and moves the base by one
     * millisecond, so entry n follows the first sample later than n seconds. */
    u32 dwEntries = (m_bFirstIndex && dwSeconds == 0) ? 1 : dwSeconds;
    for (TAsfIndexStream *pt = m_ptIndexStreams; pt; pt = pt->pNext) {
        // A stream added once indexing has begun first gets zero entries for the time already
        // passed: a base of 5001 with the first sample at 0 gives 5 of them.
        u32 dwLeading = 0;
        if (pt->bFirstEntry && m_dwIndexTimeBase > m_dwFirstSampleTime) {
            dwLeading = (m_dwIndexTimeBase - m_dwFirstSampleTime) / 1000;
        }
        if ((u64)pt->dwUsed + 6ull * (dwEntries + dwLeading) > ASF_INDEX_BUFFER_SIZE - 1) {
            MfPrint("[asfdataobject] first stream simple index > index buf len\n");
            break;
        }
        for (u32 i = 0; i < dwLeading + dwEntries; i++) {
            if (ASF_INDEX_BUFFER_SIZE - pt->dwUsed < 6) {
                MfPrint("[GenerateIndex]Error, memory leak found!\n");
                break;
            }
            bool bEmpty = i < dwLeading;
            // An entry has 6 bytes: 4 for the packet where the key frame starts and 2 for the
            // number of packets it covers.
            AsfPutU32(pt->pbyBuffer + pt->dwUsed, bEmpty ? 0 : pt->dwKeyPacketNumber);
            AsfPutU16(pt->pbyBuffer + pt->dwUsed + 4, bEmpty ? 0 : pt->wKeyPacketCount);
            pt->dwUsed += 6;
            pt->dwEntryCount++;
            pt->dwNextIndexTime += 1000;
        }
        if (pt->wKeyPacketCount > pt->wMaxPacketCount) {
            pt->wMaxPacketCount = pt->wKeyPacketCount;
        }
        pt->bFirstEntry = 0;
        if (g_dwAsfPrintLevel > 0 && m_awPrint[PRINT_204]) {
            MfPrint("[asfdataobject]index stream:[%u] entries:[%u]\n", pt->wStreamNumber, pt->dwEntryCount);
        }
    }
    // Moves by whole seconds so that the remainder is not lost. With base 1 and a newest sample at
    // 3500, three entries are made and the base becomes 3001; the 499 ms left over count towards
    // the next entry.
    m_dwIndexTimeBase += m_bFirstIndex ? 1 : dwSeconds * 1000;
    m_bFirstIndex = 0;
}

// Cuts one sample into payloads and writes each packet that fills up; the last packet may stay
// open for the next sample. EndWriting calls it once more without data, with m_bIsWriteOver set,
// to write out that open packet.
u16 CVxvASFDataObject::WriteSample(u8 byStream, const u8 *pbyData, u32 dwSize, u32 bKeyFrame, u32 dwTimeStamp,
                                   u32 dwDuration, u64 *pqwPosition)
{
    if (dwTimeStamp > m_dwEndTime) {
        m_dwEndTime = dwTimeStamp + dwDuration;
    }
    // An open packet is not in the file yet, so the current position is where the packet with the
    // start of this sample will be written.
    if (pqwPosition) {
        *pqwPosition = GetCurrentFilePos();
    }
    if (!m_bIsWriteOver) {
        if (m_bFirstSample) {
            m_bFirstSample = 0;
            m_dwIndexTimeBase = dwTimeStamp;
            m_dwFirstSampleTime = dwTimeStamp;
            m_dwMaxTimeStamp = dwTimeStamp;
            m_dwLastTimeStamp = dwTimeStamp;
        } else if (dwTimeStamp > m_dwMaxTimeStamp) {
            m_dwMaxTimeStamp = dwTimeStamp;
        }
        // Times must not run backwards across all streams together: 990 after 1000 is stored as
        // 1000. When reading, ExtractFrameNextTOC takes a later time in the same stream as proof
        // that an object has ended.
        if (dwTimeStamp < m_dwLastTimeStamp) {
            MfPrint("**********************************************\n");
            MfPrint("generally frame time stamp doesn't increase monotonily in CVxvASFData\n if not the last Null "
                    "frame, it is an error!\n");
            MfPrint("StreamNumber: %u, TimeStamp:%u, previous timeStamp:%u\n", byStream, dwTimeStamp,
                    m_dwLastTimeStamp);
            MfPrint("***********************************************\n");
            dwTimeStamp = m_dwLastTimeStamp;
        }
        // An empty sample is accepted but writes nothing and uses up no object number.
        if (!pbyData || dwSize == 0) {
            MfPrint("[asfdataobject]writesample: error param  param:inStreamID:[%u], piDataBuffer:[0x%lx], "
                    "inBufferSize:[%u], inTimeStamp:[%u], inDuration:[%u], m_bIsWriteOver:[%u]\n",
                    byStream, (unsigned long)(uintptr_t)pbyData, dwSize, dwTimeStamp, dwDuration, m_bIsWriteOver);
            return MF_OK;
        }
        m_dwLastTimeStamp = dwTimeStamp;
    }
    if (!_pCurrentFrame || !m_pbyPacket || !m_pbyPayloadArea) {
        MfPrint("_pCurrentFrame in getstreamsample -dataobject is null\n");
        return MF_ERR_NO_MEMORY;
    }
    TAsfCurrentFrame &f = *_pCurrentFrame;
    // Clearing sets the size to 0, so in the final call the loop below does not run and only the
    // flush remains.
    memset(&f, 0, sizeof(f));
    m_ptKeyStream = nullptr;
    if (!m_bIsWriteOver) {
        s32 nPos = (byStream >= 1 && byStream <= 63) ? StreamPosition(byStream) : -1;
        if (nPos < 0) {
            /* A sample that cannot be written is not reported written. */
            MfPrint("cvxvasfdataobject---getstreamsample----there is no valid stream number,must add stream property "
                    "at first\n");
            return MF_ERR_BAD_ARG;
        }
        if (dwSize > ASF_MAX_SAMPLE_SIZE) {
            MfPrint("a frame size > %u\n", ASF_MAX_SAMPLE_SIZE);
            return 8;
        }
        f.byStreamNumber = byStream;
        // The packet has one byte for this number, so the stream's 257th frame gets 0 again.
        // Readers tell equal numbers apart by the presentation time.
        f.dwMediaObjectNumber = m_adwFrameCount[nPos] % 256;
        f.dwKeyFrame = bKeyFrame ? 1 : 0;
        f.dwPresentationTime = dwTimeStamp;
        f.dwSize = dwSize;
        f.pbyData = pbyData;
        m_adwFrameCount[nPos]++;
        if (f.dwKeyFrame) {
            m_ptKeyStream = FindIndexStream(byStream);
            if (m_ptKeyStream) {
                // The first payload then records its packet number anew. Other frames leave
                // m_ptKeyStream null, so the index goes on pointing to the last key frame.
                m_ptKeyStream->wKeyPacketCount = 0;
            }
        }
    }
    u16 wResult = MF_OK;
    while (f.dwOffsetIntoMediaObject < f.dwSize) {
        if (m_dwUsed == 0) {
            if (m_qwPacketCount == 0) {
                m_dwLastPacketTick = UlxOsTick32();
                m_dwFirstTimeStamp = f.dwPresentationTime;
            }
            OpenPacket(f.dwPresentationTime);
        }
        // Data that nearly fills an untouched packet goes out as a single payload, with the
        // shorter head. Smaller remainders, and data that meets a packet already begun, go through
        // the payload list so that samples can share a packet.
        if (m_dwUsed == ASF_PACKET_HEAD &&
            f.dwSize - f.dwOffsetIntoMediaObject >= ASF_WRITE_PACKET_SIZE - 53) {
            wResult = WriteSinglePayload();
            if (wResult != MF_OK) {
                break;
            }
            continue;
        }
        u16 wRet = AddMultiPayload();
        if (wRet != MF_OK) {
            MfPrint("[asfdataobject]addmultipayload error:[%d]\n", wRet);
            m_ptKeyStream = nullptr;
            return wRet;
        }
        // Another payload needs its head and some data, so a packet with 20 bytes or fewer left is
        // written now. Otherwise it stays open, and the loop ends because the sample has been used
        // up.
        if (ASF_WRITE_PACKET_SIZE - m_dwUsed > 20 && m_dwPayloadCount < ASF_MAX_PAYLOADS) {
            continue;
        }
        wRet = WriteMultiPayloadList();
        if (wRet != MF_OK) {
            MfPrint("[asfdataobject]writemultiple payload error:[%d]\n", wRet);
            wResult = wRet;
            break;
        }
    }
    if (m_bIsWriteOver && m_dwUsed != 0) {
        u16 wRet = WriteMultiPayloadList();
        if (wRet != MF_OK) {
            MfPrint("[asfdataobject]writemultiple payload error:[%d]\n", wRet);
            wResult = wRet;
        }
    }
    m_ptKeyStream = nullptr;
    // Runs after the packets are done, so that a key frame in this sample is already the one the
    // new entries point to.
    GenerateIndex();
    return wResult;
}

// Flushes the last packet and then replaces the head that BeginWriting wrote. qwPosition must be
// the start of that head, since the new one is written there.
u16 CVxvASFDataObject::EndWriting(u64 qwPosition)
{
    m_bIsWriteOver = 1;
    u16 wRet = WriteSample(0, nullptr, 0, 0, m_dwLastTimeStamp, 0, nullptr);
    if (wRet != MF_OK) {
        MfPrint("return value: [%d] is not 0 in endwriting of dataObject class!\n", wRet);
        return wRet;
    }
    // Only now is the number of packets final. Ten packets give an object size of ten packet
    // lengths plus the head.
    if (!SetWriteFile(nullptr, qwPosition) ||
        !WriteHeader((u64)ASF_WRITE_PACKET_SIZE * m_qwPacketCount + ASF_DATA_HEAD_SIZE, m_tFileID, m_qwPacketCount)) {
        m_dwLastError = MF_ERR_WRITE;
        return MF_ERR_WRITE;
    }
    return MF_OK;
}

/* ---------------------------------------------------------------- dumps */

void CVxvASFDataObject::DumpObject()
{
    u16 w = m_wDumpFlag;
    if (!w) {
        return;
    }
    DumpLine(w, CLS_DO, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_DO, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_DO, "Object Size: %d\n", (int)m_qwObjectSize);
    DumpGuidField(w, CLS_DO, "File ID: ", m_tFileID, false);
    DumpLine(w, CLS_DO, "TotalDataPackets: %d\n", (int)m_qwTotalDataPackets);
    DumpLine(w, CLS_DO, "Reserved: %d\n", m_wReserved);
}

void CVxvASFDataObject::DumpObjectTOC()
{
    if (!m_wDumpFlag) {
        return;
    }
    MfPrint("CVxvASFDataObject::DumpObjectTOC - Dumping TOC.\n");
    // Shows only payloads still waiting in the list; those of frames already read or dropped have
    // been taken off.
    for (TAsfTocEntry *p = m_ptTocHead; p; p = p->pNext) {
        MfPrint("Payload No.:               [%d]\n", (int)p->dwPayloadNumber);
        MfPrint("Object Number:             [%d]\n", p->byStreamNumber);
        MfPrint("Object MediaObjectNumber:  [%d]\n", (int)p->dwMediaObjectNumber);
        MfPrint("Object OffIntoMediaObject: [%d]\n", (int)p->dwOffsetIntoMediaObject);
        MfPrint("Object PresentationTime:   [%d]\n", (int)p->dwPresentationTime);
        MfPrint("Object SendTime:           [%d]\n", (int)p->dwSendTime);
        MfPrint("Object ObjectDataPosition: [%d]\n", (int)p->qwObjectDataPosition);
        MfPrint("Object ObjectDataLength:   [%d]\n", (int)p->dwObjectDataLength);
        MfPrint("Object ObjectTotalSize:    [%d]\n", (int)p->dwObjectTotalSize);
        MfPrint("Object IsKeyFrame:         [%d]\n", (int)p->dwKeyFrame);
    }
    MfPrint("CVxvASFDataObject::DumpObjectTOC - Dumping TOC End.\n");
}
