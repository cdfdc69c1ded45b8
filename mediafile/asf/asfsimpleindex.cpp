/*
 * Holds an ASF simple index in memory, filled from a file or from a recorder's entries, and maps a
 * play time to a data packet. For reading, ReadSimpleIndexObject loads the object into a reusable
 * image, PraseIndexRawData copies the entries out of it, and GetPacketByTime looks them up through
 * GetEntry. For writing, SetASFSimpleIndexObject must come before WriteASFSimpleIndexObject,
 * because it supplies the sizes and the entries. Both paths share m_pbyEntries, and
 * m_dwEntriesOwned tells whether this object has to free that memory.
 */
#include "asf/asfsimpleindex.h"

#include <string.h>

#include "asf/asfbytes.h"
#include "common/mfdebug.h"
#include "mediafile/mfcodes.h"

namespace {
const char *const CLS_SI = "CVxvASFSimpleIndexObject";
}

// The pointers and the owner flag must be set before ResetObject runs, because it passes them to
// AsfFree.
CVxvASFSimpleIndexObject::CVxvASFSimpleIndexObject() : m_pbyImage(nullptr), m_pbyEntries(nullptr), m_dwEntriesOwned(0)
{
    ResetObject();
}

CVxvASFSimpleIndexObject::~CVxvASFSimpleIndexObject()
{
    ResetObject();
}

void CVxvASFSimpleIndexObject::ResetObject()
{
    AsfFree(&m_pbyImage);
    m_dwImageSize = 0;
    // Borrowed entries belong to the caller of SetASFSimpleIndexObject, so only a copy made by
    // PraseIndexRawData is freed here.
    if (m_dwEntriesOwned) {
        u8 *pby = const_cast<u8 *>(m_pbyEntries);
        AsfFree(&pby);
    }
    m_pbyEntries = nullptr;
    m_dwEntriesOwned = 0;
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    m_qwPosition = 0;
    memset(&FileID, 0, sizeof(FileID));
    IndexEntryTimeInterval = 0;
    MaximumPacketCount = 0;
    IndexEntriesCount = 0;
}

// Reads in two steps: the object head first, to check the GUID and learn the size, then the whole
// object again from qwPosition.
u32 CVxvASFSimpleIndexObject::ReadSimpleIndexObject(u64 qwPosition)
{
    m_qwPosition = qwPosition;
    // The image survives between calls, and m_dwImageSize is its capacity, not the size of the
    // object in it. The default of 131128 bytes has room for the 56-byte head and 21845 entries.
    if (!m_pbyImage) {
        m_pbyImage = AsfAllocMem(ASF_SIMPLE_INDEX_IMAGE, "[asflib 29 ]ReadSimpleIndexObject UlxAllocMem mem: %d at tick:%d\n");
        if (!m_pbyImage) {
            MfPrint("[asffile]readsimpleobject: alloc mem for fail\n");
            return MF_ERR_NO_MEMORY;
        }
        m_dwImageSize = ASF_SIMPLE_INDEX_IMAGE;
    }
    // A reused image still holds the last object, whose head must not pass for this one after a
    // short read.
    memset(m_pbyImage, 0, ASF_OBJECT_HEAD_SIZE);
    if (!ReadFromFile(m_pbyImage, ASF_OBJECT_HEAD_SIZE)) {
        MfPrint("[asffile]read data from file fail\n");
        return MF_ERR_READ;
    }
    TAsfGuid tId;
    u64 qwSize = 0;
    if (!SetObjectBuffer(m_pbyImage, 0, ASF_OBJECT_HEAD_SIZE) || !ReadGUID(&tId, 0) || !ReadU64(&qwSize) ||
        LookupGUID(&tId, nullptr) != ASF_GUID_SIMPLE_INDEX) {
        ClearObjectBuffer();
        return MF_ERR_NO_MEMORY;
    }
    // Below 56 bytes the fixed fields would not fit; above 32 bits the casts to u32 further down
    // would cut the size.
    if (qwSize < ASF_SIMPLE_INDEX_HEAD || qwSize > 0xFFFFFFFFull) {
        ClearObjectBuffer();
        return MF_ERR_NO_MEMORY;
    }
    bool bLarge = qwSize > ASF_SIMPLE_INDEX_IMAGE;
    if (qwSize > m_dwImageSize) {
        AsfFree(&m_pbyImage);
        m_dwImageSize = 0;
        m_pbyImage = AsfAllocMem((u32)qwSize, "[asflib 30 ]ReadSimpleIndexObject UlxAllocMem mem: %d at tick:%d\n");
        if (!m_pbyImage) {
            MfPrint("[asffile]read simple index object alloc mem fail\n");
            return MF_ERR_NO_MEMORY;
        }
        m_dwImageSize = (u32)qwSize;
    }
    // The head has already been consumed, and PraseIndexRawData parses from the start of the
    // object, so the file goes back.
    if (!SeekReadFile(qwPosition)) {
        return MF_ERR_READ;
    }
    /* The whole object must be there: a cut index is not parsed from stale bytes. */
    FILE *pf = GetReadFile();
    if (fread(m_pbyImage, 1, (size_t)qwSize, pf) != (size_t)qwSize) {
        if (bLarge) {
            MfPrint("[asffile]read data from file fail\n");
        }
        // The direct fread goes round ReadFromFile, so the tracked file position is refreshed by
        // hand, here and on success.
        m_qwCurFilePos = (u64)ftello(pf);
        return MF_ERR_READ;
    }
    m_qwCurFilePos = (u64)ftello(pf);
    if (!SetObjectBuffer(m_pbyImage, 0, qwSize) || !PraseIndexRawData()) {
        MfPrint("[asffile]readsimpleindex: simpleindex 1 readasfsimleindexobject fail\n");
        ClearObjectBuffer();
        return MF_ERR_READ;
    }
    ClearObjectBuffer();
    return MF_OK;
}

// Needs the object buffer set to a complete object. The count stays in a local until the entries
// are read, so a failure leaves the previous entries and IndexEntriesCount paired.
u16 CVxvASFSimpleIndexObject::PraseIndexRawData()
{
    u32 dwCount = 0;
    if (!(ReadObjectHead(&m_tObjectID, &m_qwObjectSize) && ReadGUID(&FileID, 0) && ReadU64(&IndexEntryTimeInterval) &&
          ReadU32(&MaximumPacketCount) && ReadU32(&dwCount))) {
        return 0;
    }
    u8 *pby = nullptr;
    if (dwCount) {
        // The product is formed in 64 bits: a count of 715827883 times 6 would wrap to 2 in 32
        // bits and pass the check.
        if ((u64)dwCount * ASF_SIMPLE_INDEX_ENTRY > GetRemaining() ||
            !ReadIntoNew(&pby, dwCount * ASF_SIMPLE_INDEX_ENTRY, 0,
                         "[asflib 31 ]PraseIndexRawData UlxAllocMem mem: %d at tick:%d\n")) {
            return 0;
        }
    }
    if (m_dwEntriesOwned) {
        u8 *pbyOld = const_cast<u8 *>(m_pbyEntries);
        AsfFree(&pbyOld);
    }
    m_pbyEntries = pby;
    m_dwEntriesOwned = 1;
    IndexEntriesCount = dwCount;
    return 1;
}

// Prepares the object for writing. Three entries take 18 bytes and give an object size of 74. An
// empty index returns 0, like a count that doesn't match the byte length.
u16 CVxvASFSimpleIndexObject::SetASFSimpleIndexObject(const TAsfGuid *ptFileId, u32 dwEntryBytes, u32 dwEntryCount,
                                                      u32 dwMaxPacketCount, const u8 *pbyEntries)
{
    m_tObjectID = AsfGuid(ASF_GUID_SIMPLE_INDEX);
    m_qwObjectSize = (u64)dwEntryBytes + ASF_SIMPLE_INDEX_HEAD;
    if (ptFileId) {
        FileID = *ptFileId;
    } else {
        memset(&FileID, 0, sizeof(FileID));
    }
    // In units of 100 ns this is one second, the spacing that GetPacketByTime counts on.
    IndexEntryTimeInterval = 10000000;
    MaximumPacketCount = dwMaxPacketCount;
    IndexEntriesCount = dwEntryCount;
    if (dwEntryCount != dwEntryBytes / ASF_SIMPLE_INDEX_ENTRY) {
        MfPrint("[asfsimpleindex]indexcount not equal to indexlen/6 \n");
        return 0;
    }
    if (m_dwEntriesOwned) {
        u8 *pbyOld = const_cast<u8 *>(m_pbyEntries);
        AsfFree(&pbyOld);
    }
    m_pbyEntries = nullptr;
    m_dwEntriesOwned = 0;
    if (pbyEntries && dwEntryBytes) {
        m_pbyEntries = pbyEntries;
        return 1;
    }
    MfPrint("[asfsimpleindex]indexentry is null\n");
    return 0;
}

u16 CVxvASFSimpleIndexObject::WriteASFSimpleIndexObject()
{
    u8 abyHead[ASF_SIMPLE_INDEX_HEAD];
    AsfGuidToBytes(m_tObjectID, abyHead);
    AsfPutU64(abyHead + 16, m_qwObjectSize);
    AsfGuidToBytes(FileID, abyHead + 24);
    AsfPutU64(abyHead + 40, IndexEntryTimeInterval);
    AsfPutU32(abyHead + 48, MaximumPacketCount);
    AsfPutU32(abyHead + 52, IndexEntriesCount);
    u16 wHead = WriteDataToFile(abyHead, sizeof(abyHead));
    // An object that was never set has size 0, and the subtraction would wrap.
    u64 qwEntryBytes = m_qwObjectSize >= ASF_SIMPLE_INDEX_HEAD ? m_qwObjectSize - ASF_SIMPLE_INDEX_HEAD : 0;
    if (qwEntryBytes > (u64)IndexEntriesCount * ASF_SIMPLE_INDEX_ENTRY) {
        return 0;
    }
    u16 wEntries = WriteDataToFile(m_pbyEntries, (u32)qwEntryBytes);
    return wHead && wEntries;
}

// Entry i starts at byte 6 * i: four bytes of packet number, then two of packet count. Either
// output pointer may be null.
u16 CVxvASFSimpleIndexObject::GetEntry(u32 dwIndex, u32 *pdwPacket, u16 *pwCount) const
{
    if (!m_pbyEntries || dwIndex >= IndexEntriesCount) {
        return 0;
    }
    const u8 *p = m_pbyEntries + (u64)dwIndex * ASF_SIMPLE_INDEX_ENTRY;
    if (pdwPacket) {
        *pdwPacket = AsfGetU32(p);
    }
    if (pwCount) {
        *pwCount = AsfGetU16(p + 4);
    }
    return 1;
}

u32 CVxvASFSimpleIndexObject::GetPacketByTime(u32 dwMs, u32 *pdwPacket)
{
    if (!m_pbyEntries || IndexEntriesCount == 0) {
        MfPrint("No Index.\n");
        if (pdwPacket) {
            *pdwPacket = 0;
        }
        return 3;
    }
    // Whole seconds select the entry: 2500 ms gives entry 2. With three entries, 9000 ms is
    // clamped from 9 to 2; the count is known to be nonzero here, so the subtraction can't wrap.
    u32 dwIndex = dwMs / 1000;
    if (dwIndex >= IndexEntriesCount) {
        dwIndex = IndexEntriesCount - 1;
    }
    u32 dwPacket = 0;
    GetEntry(dwIndex, &dwPacket, nullptr);
    if (pdwPacket) {
        *pdwPacket = dwPacket;
    }
    return 0;
}

void CVxvASFSimpleIndexObject::DumpObject()
{
    u16 w = m_wDumpFlag;
    if (!w) {
        return;
    }
    DumpLine(w, CLS_SI, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_SI, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_SI, "Object Size: %d\n", (int)m_qwObjectSize);
    DumpGuidField(w, CLS_SI, "File ID: ", FileID, false);
    DumpLine(w, CLS_SI, "IndexEntryTimeInterval: %d\n", (int)IndexEntryTimeInterval);
    DumpLine(w, CLS_SI, "MaximumPacketCount: %d\n", (int)MaximumPacketCount);
    DumpLine(w, CLS_SI, "IndexEntriesCount: %d\n", (int)IndexEntriesCount);
    for (u32 i = 0; m_pbyEntries && i < IndexEntriesCount; i++) {
        u32 dwPacket = 0;
        u16 wCount = 0;
        GetEntry(i, &dwPacket, &wCount);
        DumpLine(w, CLS_SI, "IndexEntry No. [ %d ]\n", (int)i);
        DumpLine(w, CLS_SI, "IndexEntry PacketNumber [ %d ]\n", (int)dwPacket);
        DumpLine(w, CLS_SI, "IndexEntry PacketCount [ %d ]\n", (int)wCount);
    }
    DumpPrint("\n");
}
