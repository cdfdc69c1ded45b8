/*
 * The Simple Index Object behind the Data Object: read from the recording
 * file and looked up by time (one entry per second), or written once at the
 * end of a recording from entries that the data object owns.
 */
#ifndef MEDIAFILE_ASFSIMPLEINDEX_H
#define MEDIAFILE_ASFSIMPLEINDEX_H

#include "asf/asfobjectunit.h"

#define ASF_SIMPLE_INDEX_HEAD 56
#define ASF_SIMPLE_INDEX_ENTRY 6
#define ASF_SIMPLE_INDEX_IMAGE 131128u

class CVxvASFSimpleIndexObject : public CVxvASFObjectUnit {
public:
    CVxvASFSimpleIndexObject();
    ~CVxvASFSimpleIndexObject() override;

    u16 ReadObject() override { return 0; }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    /* The read file is already bound at qwPosition. 0, 9 (no memory or not a
     * Simple Index Object) or 10 (read or parse failure). */
    u32 ReadSimpleIndexObject(u64 qwPosition);
    u16 PraseIndexRawData();
    /* pbyEntries: dwEntryCount entries of 6 bytes in file order, borrowed
     * until the object is reset. */
    u16 SetASFSimpleIndexObject(const TAsfGuid *ptFileId, u32 dwEntryBytes, u32 dwEntryCount, u32 dwMaxPacketCount,
                                const u8 *pbyEntries);
    u16 WriteASFSimpleIndexObject();
    /* One entry per second; beyond the last, the last. 0, or 3 without an index. */
    u32 GetPacketByTime(u32 dwMs, u32 *pdwPacket);
    void ResetObject();

    /* Entry i: its packet number and packet count. */
    u16 GetEntry(u32 dwIndex, u32 *pdwPacket, u16 *pwCount) const;

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    u8 *m_pbyImage;
    u32 m_dwImageSize;
    u64 m_qwPosition;
    TAsfGuid FileID;
    u64 IndexEntryTimeInterval; /* 100 ns */
    u32 MaximumPacketCount;
    u32 IndexEntriesCount;
    const u8 *m_pbyEntries;
    u32 m_dwEntriesOwned;
};

#endif
