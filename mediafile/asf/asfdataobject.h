/*
 * The Data Object of one ASF file. Reading: its head, the data packets read
 * sixteen at a time into a ring of 32, parsed into a table of payload
 * fragments, and frames assembled from that table. Writing: fixed 8000-byte
 * packets with one or several payloads, the packet count, per-second entries
 * for a simple index of every video stream, and the head rewritten at the end.
 */
#ifndef MEDIAFILE_ASFDATAOBJECT_H
#define MEDIAFILE_ASFDATAOBJECT_H

#include "asf/asfobjectunit.h"
#include "asf/asfpacket.h"
#include "asf/asfpools.h"
#include "mediafile/vxmfileif.h"

#define ASF_DATA_HEAD_SIZE 50
#define ASF_WRITE_PACKET_SIZE 8000
#define ASF_PACKET_HEAD 13
#define ASF_SINGLE_PAYLOAD_HEAD 15
#define ASF_MULTI_PAYLOAD_HEAD 17
#define ASF_MAX_PAYLOADS 63
#define ASF_MAX_SAMPLE_SIZE 0x200000u
#define ASF_INDEX_BUFFER_SIZE 0x20000u
#define ASF_READ_RING_PACKETS 32
#define ASF_PACKETS_PER_PASS 16
#define ASF_MAX_READ_PACKET 65536u
#define ASF_STREAM_TABLE_SIZE 128
/* The File ID a Data Object carries until the end of writing. */
#define ASF_DATA_BEGIN_FILE_ID "3DB64E17-27F1-11D2-8865-080036CAD102"

/* The sample being packed. */
struct TAsfCurrentFrame {
    u8 byStreamNumber;
    u32 dwMediaObjectNumber;
    u32 dwOffsetIntoMediaObject; /* bytes packed so far */
    u32 dwKeyFrame;
    u32 dwPresentationTime;
    u32 dwSize;
    const u8 *pbyData;
};

/* Index entries of one video stream, 6 bytes each in file order. */
struct TAsfIndexStream {
    u16 wStreamNumber;
    u32 dwUsed;
    u16 wMaxPacketCount;
    u32 dwKeyPacketNumber;
    u16 wKeyPacketCount;
    u32 dwNextIndexTime;
    u32 dwEntryCount;
    u8 *pbyBuffer;
    u32 bFirstEntry;
    TAsfIndexStream *pNext;
};

class CVxvASFDataObject : public CVxvASFObjectUnit {
public:
    CVxvASFDataObject();
    ~CVxvASFDataObject() override;

    using CVxvASFObjectUnit::ReadObject;
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;
    void DumpObjectTOC();
    /* 200 to 205 each switch one print on, 400 all of them. */
    void SetPrintLevel(u16 wLevel);
    /* Everything back to its initial state; buffers are kept for reuse. */
    void ResetObject();
    /* The buffers kept for reuse go back to the platform pool. */
    void FreeBuffers();

    /* ---- reading ---- */
    /* The packet length of the File Properties Object and its Broadcast flag. */
    void SetPacketLength(u32 dwLength) { m_dwPacketLength = dwLength; }
    void SetBroadcast(u32 bBroadcast) { m_bBroadcast = bBroadcast; }
    void SetUnfinished(u32 bUnfinished) { m_bUnfinished = bUnfinished; }
    /* The read file is bound at qwPosition. 0, or 10. */
    u16 ReadDataObjectHeader(u64 qwPosition);
    /* 0, 18 past the last packet, 9, 10, or the packet parser's code. */
    u16 GenerateObjectTableOfContent();
    /* The frame the table holds next. 0, or 5 at the end. */
    u16 GetNextObjectInfo(u8 *pbyStream, u32 *pdwTime, u32 *pdwSize, u32 *pbKeyFrame,
                          u32 *pdwMediaObject = nullptr);
    /* Assembles the frame into ptFrame->pbyFrameData, which holds dwCapacity
     * bytes; a frame larger than that is consumed and refused with 10. */
    u16 ReadObject(u8 byStream, u32 dwMediaObject, TFrameData *ptFrame, u32 dwCapacity);
    u16 DropObject(u8 byStream, u32 dwMediaObject);
    u16 GotoPacket(u64 qwPacket);

    /* ---- writing ---- */
    u16 SetVideoStreamNumber(u32 dwIndex, u8 byStream);
    u16 AddIndexStream(u16 wStream);
    u16 BeginWriting();
    u16 WriteSample(u8 byStream, const u8 *pbyData, u32 dwSize, u32 bKeyFrame, u32 dwTimeStamp, u32 dwDuration,
                    u64 *pqwPosition);
    u16 EndWriting(u64 qwPosition);
    void SetFileID(const TAsfGuid &tFileId) { m_tFileID = tFileId; }

    /* What the engine completes the file properties from. */
    u64 GetPacketCount() const { return m_qwPacketCount; }
    u32 GetFirstTimeStamp() const { return m_dwFirstTimeStamp; }
    u32 GetEndTime() const { return m_dwEndTime; }
    u32 GetFrameCountAt(u32 dwPosition) const;
    /* Null when the stream has no index. */
    const TAsfIndexStream *GetIndexStream(u16 wStream) const;
    const TAsfIndexStream *GetIndexStreams() const { return m_ptIndexStreams; }

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    TAsfGuid m_tFileID;
    u64 m_qwTotalDataPackets;
    u16 m_wReserved;
    u32 m_dwLastError; /* of the last packet or header write */

private:
    friend bool AsfTocAdd(void *pCtx, const TAsfFragment &tFragment);

    bool PacketCountValid() const;
    u32 SinglePayloadPacketSize() const;
    bool EnsureRing();
    const u8 *PacketData(u32 dwPacket);
    void AppendToc(TAsfTocEntry *pt);
    TAsfTocEntry *Unlink(TAsfTocEntry *pt);
    void FreeToc();
    u16 ExtractFirstTOC(u8 byStream, u32 dwMediaObject, TAsfTocEntry **ppt);
    u16 ExtractFrameNextTOC(const TAsfTocEntry &tPrev, TAsfTocEntry **ppt);
    void DropWholeObject(u8 byStream, u32 dwMediaObject, u32 dwTime);

    u16 WriteHeader(u64 qwSize, const TAsfGuid &tFileId, u64 qwPackets);
    void OpenPacket(u32 dwSendTime);
    u16 WriteSinglePayload();
    u16 AddMultiPayload();
    u16 WriteMultiPayloadList();
    void FreePayloadList();
    void GenerateIndex();
    void TrackKeyFramePacket();
    TAsfIndexStream *FindIndexStream(u16 wStream);
    s32 StreamPosition(u8 byStream) const;

    /* print flags of levels 201 to 205 */
    u16 m_awPrint[5];
    u32 m_dwPacketLength;
    u32 m_bBroadcast;
    u32 m_bUnfinished;
    u64 m_qwDataPosition;

    /* read side */
    u8 *m_pbyRing;
    u32 m_dwRingPacketLength;
    u64 m_aqwSlotPacket[ASF_READ_RING_PACKETS];
    u64 m_qwNextPacket;
    u32 m_dwPassPackets;
    TAsfTocEntry *m_ptTocHead;
    TAsfTocEntry *m_ptTocTail;
    u32 m_dwPacketOfPass;
    u16 m_wTocError;

    /* write side */
    u8 *m_pbyPacket;
    u32 m_dwUsed;
    TAsfCurrentFrame *_pCurrentFrame;
    TAsfMultiPayload *m_ptPayloadHead;
    TAsfMultiPayload *m_ptPayloadTail;
    u32 m_dwPayloadCount;
    u8 *m_pbyPayloadArea;
    u32 m_dwAreaUsed;
    u64 m_qwPacketCount;
    u32 m_dwLastPacketTick;
    u8 m_abyStreams[ASF_STREAM_TABLE_SIZE];
    u32 m_adwFrameCount[ASF_STREAM_TABLE_SIZE];
    u32 m_dwLastTimeStamp;
    u32 m_dwMaxTimeStamp;
    u32 m_dwIndexTimeBase;
    u32 m_dwFirstSampleTime;
    u32 m_dwFirstTimeStamp;
    u32 m_dwEndTime;
    u32 m_bFirstSample;
    u32 m_bFirstIndex;
    u32 m_bIsWriteOver;
    TAsfIndexStream *m_ptIndexStreams;
    TAsfIndexStream *m_ptKeyStream; /* index stream whose key frame is being packed */
};

#endif
