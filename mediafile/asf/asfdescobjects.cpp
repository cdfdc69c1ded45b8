/*
 * Reads, builds, writes and prints five small descriptive objects of an ASF header: content
 * description, header extension, index parameters, padding and user info. Each class holds the
 * fields of one object and can be filled either by its Read method from the bound input or by its
 * Set method from the caller's values; its Write method then emits whatever the fields hold. The
 * size field is computed in Set and written as it stands, so it has to agree with the lengths and
 * buffers beside it. Variable parts live in buffers the object owns, released by ResetObject,
 * which the constructors and destructors also run. Read, Write and Set return 1 for success and 0
 * for failure, the reverse of the data object's convention, where 0 is success.
 */
#include "asf/asfdescobjects.h"

#include <stdlib.h>
#include <string.h>

#include "common/mfdebug.h"

namespace {
const char *const CLS_CD = "CVxvASFContentDescriptionObject";
const char *const CLS_HE = "CVxvASFHeaderExtensionObject";
const char *const CLS_PD = "CVxvASFPaddingObject";
const char *const CLS_UI = "CVxvASFUserInfoObject";
} // namespace

/* ---- Content Description ---- */

CVxvASFContentDescriptionObject::CVxvASFContentDescriptionObject()
    : m_pbyTitle(nullptr), m_pbyAuthor(nullptr), m_pbyCopyright(nullptr), m_pbyDescription(nullptr),
      m_pbyRating(nullptr)
{
    // ResetObject frees the string pointers, so the initializer list has to null them first;
    // otherwise it would free garbage.
    ResetObject();
}

CVxvASFContentDescriptionObject::~CVxvASFContentDescriptionObject()
{
    ResetObject();
}

void CVxvASFContentDescriptionObject::FreeStrings()
{
    AsfFree(&m_pbyTitle);
    AsfFree(&m_pbyAuthor);
    AsfFree(&m_pbyCopyright);
    AsfFree(&m_pbyDescription);
    AsfFree(&m_pbyRating);
}

// Besides the strings and fields this clears the dump flag, so dumping has to be switched on again
// after a reset.
void CVxvASFContentDescriptionObject::ResetObject()
{
    FreeStrings();
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    TitleLength = AuthorLength = CopyrightLength = DescriptionLength = RatingLength = 0;
}

u16 CVxvASFContentDescriptionObject::ReadASFContentDescriptionObject()
{
    // The && chain fixes the file order and stops at the first failed read. All five lengths come
    // before the first string, so they have to be known before any string is read.
    if (!(ReadObjectHead(&m_tObjectID, &m_qwObjectSize) && ReadU16(&TitleLength) && ReadU16(&AuthorLength) &&
          ReadU16(&CopyrightLength) && ReadU16(&DescriptionLength) && ReadU16(&RatingLength))) {
        return 0;
    }
    // Built only after the lengths are read, because wLen is a copy of the member at this moment.
    // The row order is the order of the strings in the file.
    struct {
        u16 wLen;
        u8 **ppby;
        const char *szTrace;
    } at[] = {
        {TitleLength, &m_pbyTitle, "[asflib 61 ] UlxAllocMem *** mem: %d at tick:%d\n"},
        {AuthorLength, &m_pbyAuthor, "[asflib 62 ] UlxAllocMem *** mem: %d at tick:%d\n"},
        {CopyrightLength, &m_pbyCopyright, "[asflib 63 ] UlxAllocMem *** mem: %d at tick:%d\n"},
        {DescriptionLength, &m_pbyDescription, "[asflib 64 ] UlxAllocMem *** mem: %d at tick:%d\n"},
        {RatingLength, &m_pbyRating, "[asflib 65 ] UlxAllocMem *** mem: %d at tick:%d\n"},
    };
    for (auto &t : at) {
        if (t.wLen && !ReadIntoNew(t.ppby, t.wLen, 2, t.szTrace)) {
            return 0;
        }
    }
    return 1;
}

u16 CVxvASFContentDescriptionObject::WriteASFContentDescriptionObject()
{
    // The fixed part comes to 34 bytes: 16 for the GUID, 8 for the size and five lengths of 2
    // bytes each. The strings follow without separators, so a reader can split them only by these
    // lengths.
    if (!(WriteGUID(&m_tObjectID) && WriteU64(&m_qwObjectSize) && WriteU16(&TitleLength) && WriteU16(&AuthorLength) &&
          WriteU16(&CopyrightLength) && WriteU16(&DescriptionLength) && WriteU16(&RatingLength))) {
        return 0;
    }
    const struct {
        u16 wLen;
        const u8 *pby;
    } at[] = {{TitleLength, m_pbyTitle},
              {AuthorLength, m_pbyAuthor},
              {CopyrightLength, m_pbyCopyright},
              {DescriptionLength, m_pbyDescription},
              {RatingLength, m_pbyRating}};
    // Same row order as in the read method; changing one without the other would swap the strings.
    for (const auto &t : at) {
        if (t.wLen && !WriteBytes(t.pby, t.wLen)) {
            return 0;
        }
    }
    return 1;
}

u16 CVxvASFContentDescriptionObject::SetASFContentDescriptionObject(const TContentDescription *ptRecord)
{
    FreeStrings();
    if (!ptRecord) {
        return 0;
    }
    // The lengths count bytes, although the sources are 16-bit characters: they go unchanged into
    // the copy, the size sum and the write. A two-character text with its terminator therefore
    // needs a length of 6, not 3.
    TitleLength = ptRecord->wTitleLength;
    AuthorLength = ptRecord->wAuthorLength;
    CopyrightLength = ptRecord->wCopyrightLength;
    DescriptionLength = ptRecord->wDescriptionLength;
    // The record supplies no rating here, so the length is zero. That is why the table below has
    // four rows and the size sum leaves rating out.
    RatingLength = 0;
    // pwLen points at the member rather than copying it, so that a failed copy can set the stored
    // length back to zero.
    const struct {
        u16 *pwLen;
        const u16 *pwSrc;
        u8 **ppby;
        const char *szTrace;
    } at[] = {
        {&TitleLength, ptRecord->pwTitle, &m_pbyTitle, "[asflib 66 ] UlxAllocMem *** mem: %d at tick:%d\n"},
        {&AuthorLength, ptRecord->pwAuthor, &m_pbyAuthor, "[asflib 67 ] UlxAllocMem *** mem: %d at tick:%d\n"},
        {&CopyrightLength, ptRecord->pwCopyright, &m_pbyCopyright, "[asflib 68 ] UlxAllocMem *** mem: %d at tick:%d\n"},
        {&DescriptionLength, ptRecord->pwDescription, &m_pbyDescription,
         "[asflib 69 ] UlxAllocMem *** mem: %d at tick:%d\n"},
    };
    for (const auto &t : at) {
        if (*t.pwLen == 0) {
            continue;
        }
        *t.ppby = CopyToNew(reinterpret_cast<const u8 *>(t.pwSrc), *t.pwLen, 0, t.szTrace);
        if (!*t.ppby) {
            /* No bytes to write: the length must not promise them. */
            *t.pwLen = 0;
        }
    }
    // The size is summed after the loop, so that a string dropped for want of memory is not
    // counted. With lengths 10, 8, 0 and 4 and a failed author copy, the variable part is 14
    // bytes, not 22. The method still returns 1 in that case.
    m_tObjectID = AsfGuid(ASF_GUID_CONTENT_DESCRIPTION);
    m_qwObjectSize = (u64)ASF_CONTENT_DESCRIPTION_HEAD + TitleLength + AuthorLength + CopyrightLength +
                     DescriptionLength;
    return 1;
}

void CVxvASFContentDescriptionObject::DumpObject()
{
    // The final DumpPrint takes no flag, so this early return is what keeps it silent when dumping
    // is off.
    u16 w = m_wDumpFlag;
    if (!w) {
        return;
    }
    DumpLine(w, CLS_CD, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_CD, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_CD, "Object Size: %d\n", (int)m_qwObjectSize);
    DumpLine(w, CLS_CD, "TitleLength: [ %d ]\n", TitleLength);
    DumpLine(w, CLS_CD, "AuthorLength: [ %d ]\n", AuthorLength);
    DumpLine(w, CLS_CD, "CopyrightLength: [ %d ]\n", CopyrightLength);
    DumpLine(w, CLS_CD, "DescriptionLength: [ %d ]\n", DescriptionLength);
    DumpLine(w, CLS_CD, "RatingLength: [ %d ]\n", RatingLength);
    DumpPrint("\n");
}

/* ---- Header Extension ---- */

CVxvASFHeaderExtensionObject::CVxvASFHeaderExtensionObject() : m_pbyData(nullptr)
{
    ResetObject();
}

CVxvASFHeaderExtensionObject::~CVxvASFHeaderExtensionObject()
{
    ResetObject();
}

void CVxvASFHeaderExtensionObject::ResetObject()
{
    AsfFree(&m_pbyData);
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    memset(&ReservedField1, 0, sizeof(ReservedField1));
    ReservedField2 = 0;
    HeaderExtensionDataSize = 0;
}

u16 CVxvASFHeaderExtensionObject::ReadASFHeaderExtensionObject()
{
    if (!(ReadObjectHead(&m_tObjectID, &m_qwObjectSize) && ReadGUID(&ReservedField1, 0) &&
          ReadU16(&ReservedField2) && ReadU32(&HeaderExtensionDataSize))) {
        return 0;
    }
    // An empty extension is a success and reads nothing further; otherwise the result is that of
    // reading the data block into a new buffer.
    return HeaderExtensionDataSize == 0 ||
           ReadIntoNew(&m_pbyData, HeaderExtensionDataSize, 2,
                       "[asflib 25 ]ReadASFHeaderExtensionObject UlxAllocMem mem: %d at tick:%d\n");
}

u16 CVxvASFHeaderExtensionObject::WriteASFHeaderExtensionObject()
{
    if (!(WriteGUID(&m_tObjectID) && WriteU64(&m_qwObjectSize) && WriteGUID(&ReservedField1) &&
          WriteU16(&ReservedField2) && WriteU32(&HeaderExtensionDataSize))) {
        return 0;
    }
    // The data goes out as one opaque block; nothing in this class parses the objects inside it.
    return HeaderExtensionDataSize == 0 || WriteBytes(m_pbyData, HeaderExtensionDataSize);
}

// Builds an empty extension: any data read earlier is freed and the data size is zero, so writing
// it gives only the fixed fields, 46 bytes with both GUIDs, the object size, the 2-byte field and
// the 4-byte data size.
u16 CVxvASFHeaderExtensionObject::SetASFHeaderExtensionObject()
{
    AsfFree(&m_pbyData);
    ReservedField1 = AsfGuid(ASF_GUID_RESERVED_1);
    ReservedField2 = 6;
    HeaderExtensionDataSize = 0;
    m_tObjectID = AsfGuid(ASF_GUID_HEADER_EXTENSION);
    m_qwObjectSize = ASF_HEADER_EXTENSION_SIZE;
    return 1;
}

void CVxvASFHeaderExtensionObject::DumpObject()
{
    u16 w = m_wDumpFlag;
    if (!w) {
        return;
    }
    DumpLine(w, CLS_HE, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_HE, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_HE, "Object Size: %d\n", (int)m_qwObjectSize);
    // A recognized GUID is printed by name; any other value is printed raw, so an unusual file
    // still shows what it carried.
    if (LookupGUID(&ReservedField1, nullptr) == ASF_GUID_RESERVED_1) {
        DumpLine(w, CLS_HE, "Reserved 1: %s\n", "ASF_Reserved_1");
    } else {
        DumpGuidField(w, CLS_HE, "Reserved 1: ", ReservedField1, false);
    }
    DumpLine(w, CLS_HE, "ReservedField2: %d\n", ReservedField2);
    DumpLine(w, CLS_HE, "HeaderExtensionDataSize: %d\n", (int)HeaderExtensionDataSize);
    DumpLine(w, CLS_HE, "HeaderExtensionData: \n");
    DumpHexData(m_pbyData, HeaderExtensionDataSize);
    DumpPrint("\n");
}

/* ---- Index Parameters ---- */

CVxvIndexParameterObject::CVxvIndexParameterObject() : m_ptSpecifiers(nullptr)
{
    ResetObject();
}

CVxvIndexParameterObject::~CVxvIndexParameterObject()
{
    ResetObject();
}

void CVxvIndexParameterObject::ResetObject()
{
    // This array comes from malloc in SetIndexParameterObject, so it goes back through free and
    // not through AsfFree like the buffers of the other classes. The two must not be mixed.
    free(m_ptSpecifiers);
    m_ptSpecifiers = nullptr;
    ResetUnit();
    memset(&m_tIndexObjectID, 0, sizeof(m_tIndexObjectID));
    m_qwIndexObjectSize = 0;
    IndexEntryTimeInterval = 0;
    IndexSpecifiersCount = 0;
}

u16 CVxvIndexParameterObject::ReadIndexParameterObject()
{
    return ReadObjectHead(&m_tIndexObjectID, &m_qwIndexObjectSize) && ReadU32(&IndexEntryTimeInterval) &&
           ReadU16(&IndexSpecifiersCount);
}

u16 CVxvIndexParameterObject::WriteIndexParameterObject()
{
    if (!(WriteGUID(&m_tIndexObjectID) && WriteU64(&m_qwIndexObjectSize) && WriteU32(&IndexEntryTimeInterval) &&
          WriteU16(&IndexSpecifiersCount))) {
        return 0;
    }
    for (u16 i = 0; i < IndexSpecifiersCount; i++) {
        // A nonzero count without an array fails here instead of dereferencing null. By then the
        // fixed fields have already been written, so the caller has to treat 0 as a partly written
        // object.
        if (!m_ptSpecifiers || !WriteU16(&m_ptSpecifiers[i].wStreamNumber) ||
            !WriteU16(&m_ptSpecifiers[i].wIndexType)) {
            return 0;
        }
    }
    return 1;
}

// Replaces the whole specifier list. A null pointer is refused even with a count of 0; a valid
// pointer with a count of 0 gives an object without specifiers.
u16 CVxvIndexParameterObject::SetIndexParameterObject(u16 wCount, const TAsfIndexSpecifier *ptSpecifiers)
{
    if (!ptSpecifiers) {
        return 0;
    }
    // The new array is complete before the old one is freed, so a failed allocation leaves the
    // object as it was. It also lets the caller pass the object's own current array.
    TAsfIndexSpecifier *pt = nullptr;
    if (wCount) {
        pt = static_cast<TAsfIndexSpecifier *>(malloc(sizeof(TAsfIndexSpecifier) * wCount));
        if (!pt) {
            return 0;
        }
        memcpy(pt, ptSpecifiers, sizeof(TAsfIndexSpecifier) * wCount);
    }
    free(m_ptSpecifiers);
    m_ptSpecifiers = pt;
    m_tIndexObjectID = AsfGuid(ASF_GUID_INDEX_PARAMETERS);
    // Each specifier is written as two 16-bit values, hence 4 bytes apiece: two specifiers add 8
    // bytes to the fixed part.
    m_qwIndexObjectSize = ASF_INDEX_PARAMETERS_HEAD + 4 * (u64)wCount;
    // The interval is in milliseconds, so this means one index entry per second.
    IndexEntryTimeInterval = 1000;
    IndexSpecifiersCount = wCount;
    return 1;
}

/* ---- Padding ---- */

CVxvASFPaddingObject::CVxvASFPaddingObject() : m_pbyPaddingData(nullptr)
{
    ResetObject();
}

CVxvASFPaddingObject::~CVxvASFPaddingObject()
{
    ResetObject();
}

void CVxvASFPaddingObject::ResetObject()
{
    AsfFree(&m_pbyPaddingData);
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
}

u16 CVxvASFPaddingObject::ReadASFPaddingObject()
{
    // A size smaller than the object head would wrap the unsigned subtraction below into a huge
    // length, so it is refused first.
    if (!ReadObjectHead(&m_tObjectID, &m_qwObjectSize) || m_qwObjectSize < ASF_OBJECT_HEAD_SIZE) {
        return 0;
    }
    u64 qwLen = m_qwObjectSize - ASF_OBJECT_HEAD_SIZE;
    if (qwLen == 0) {
        return 1;
    }
    // The limit keeps the length within 32 bits for the cast and leaves room for the two spare
    // bytes added to the allocation, so that sum cannot wrap.
    if (qwLen > 0xFFFFFFF0ull) {
        return 0;
    }
    return ReadIntoNew(&m_pbyPaddingData, (u32)qwLen, 2,
                       "[asflib 27 ]ReadASFPaddingObject UlxAllocMem mem: %d at tick:%d\n");
}

u16 CVxvASFPaddingObject::WriteASFPaddingObject()
{
    if (!(WriteGUID(&m_tObjectID) && WriteU64(&m_qwObjectSize)) || m_qwObjectSize < ASF_OBJECT_HEAD_SIZE) {
        return 0;
    }
    u64 qwLen = m_qwObjectSize - ASF_OBJECT_HEAD_SIZE;
    // The length is derived from the object size alone, so the buffer has to hold at least that
    // many bytes. A size that promises data while no buffer exists is refused.
    return qwLen == 0 || (m_pbyPaddingData && qwLen <= 0xFFFFFFFFull && WriteBytes(m_pbyPaddingData, (u32)qwLen));
}

// Sizes the padding so that every byte of nGrowth takes one byte from it, and a negative value
// enlarges it. At exactly ASF_PADDING_MAX_GROWTH no data is left and only the object head remains;
// anything above that is refused.
u16 CVxvASFPaddingObject::SetASFPaddingObject(s32 nGrowth)
{
    AsfFree(&m_pbyPaddingData);
    if (nGrowth > ASF_PADDING_MAX_GROWTH) {
        return 0;
    }
    m_tObjectID = AsfGuid(ASF_GUID_PADDING);
    m_qwObjectSize = (u64)(s64)(ASF_PADDING_FIRST_SIZE - nGrowth);
    // Object size and buffer shrink by the same nGrowth. WriteASFPaddingObject takes its length
    // from the size minus the head, so ASF_PADDING_FIRST_SIZE has to stay exactly one object head
    // larger than ASF_PADDING_MAX_GROWTH. Changing one constant alone would make the write length
    // differ from the buffer length.
    u32 dwLen = (u32)(ASF_PADDING_MAX_GROWTH - nGrowth);
    if (dwLen) {
        m_pbyPaddingData = AsfAllocMem(dwLen, "[asflib 28 ]SetASFPaddingObject UlxAllocMem mem: %d at tick:%d\n");
        if (!m_pbyPaddingData) {
            return 0;
        }
    }
    return 1;
}

void CVxvASFPaddingObject::DumpObject()
{
    u16 w = m_wDumpFlag;
    if (!w) {
        return;
    }
    DumpLine(w, CLS_PD, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_PD, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_PD, "Object Size: %d\n", (int)m_qwObjectSize);
    /* The data is zero-terminated (two spare bytes), so it prints as text. */
    DumpLine(w, CLS_PD, "PaddingData: %s\n", m_pbyPaddingData ? (const char *)m_pbyPaddingData : "");
    DumpPrint("\n");
}

/* ---- User Info ---- */

CVxvASFUserInfoObject::CVxvASFUserInfoObject() : m_ptEntries(nullptr)
{
    ResetObject();
}

CVxvASFUserInfoObject::~CVxvASFUserInfoObject()
{
    ResetObject();
}

void CVxvASFUserInfoObject::ResetObject()
{
    AsfFree(&m_ptEntries);
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    Version = 0;
    dwFrameRateCount = 0;
}

u16 CVxvASFUserInfoObject::ReadASFUserInfoObject()
{
    if (!(ReadObjectHead(&m_tObjectID, &m_qwObjectSize) && ReadU32(&Version) && ReadU32(&dwFrameRateCount))) {
        return 0;
    }
    if (dwFrameRateCount == 0) {
        return 1;
    }
    // Version 1 entries hold stream number and frame rate, 8 bytes; other versions add a frame
    // count, 12 bytes. So 100 entries of version 2 need 1200 remaining bytes. The product is taken
    // in 64 bits, because in 32 bits a count of 0x20000000 times 8 would wrap to 0 and pass the
    // test.
    u32 dwEntryBytes = Version == 1 ? 8 : 12;
    /* A count the object cannot hold is refused before anything is allocated. */
    if ((u64)dwFrameRateCount * dwEntryBytes > GetRemaining()) {
        AsfFree(&m_ptEntries);
        return 0;
    }
    // Entries are collected in a separate array that becomes the member only once it is completely
    // read. A failure on the way frees both this array and the previous one, so no half-filled
    // table is left behind.
    ASFUserFrameInfo *pt = reinterpret_cast<ASFUserFrameInfo *>(AsfAllocMem(dwFrameRateCount * ASF_USER_INFO_ENTRY, nullptr));
    if (!pt) {
        AsfFree(&m_ptEntries);
        return 0;
    }
    for (u32 i = 0; i < dwFrameRateCount; i++) {
        // The order of the conditions is the order of the fields in the file; the version test
        // keeps a version 1 entry from consuming the first bytes of its successor.
        if (!ReadU32(&pt[i].dwStreamNum) || !ReadU32(&pt[i].dwFrameRate) ||
            (Version != 1 && !ReadU32(&pt[i].dwFrameCount))) {
            AsfFree(&pt);
            AsfFree(&m_ptEntries);
            return 0;
        }
    }
    AsfFree(&m_ptEntries);
    m_ptEntries = pt;
    return 1;
}

u16 CVxvASFUserInfoObject::WriteASFUserInfoObject()
{
    if (!(WriteGUID(&m_tObjectID) && WriteU64(&m_qwObjectSize) && WriteU32(&Version) && WriteU32(&dwFrameRateCount))) {
        return 0;
    }
    for (u32 i = 0; i < dwFrameRateCount; i++) {
        if (!m_ptEntries || !WriteU32(&m_ptEntries[i].dwStreamNum) || !WriteU32(&m_ptEntries[i].dwFrameRate) ||
            !WriteU32(&m_ptEntries[i].dwFrameCount)) {
            return 0;
        }
    }
    return 1;
}

u16 CVxvASFUserInfoObject::SetASFUserInfoObject(const ASFUserFrameInfo *ptEntries, u16 wCount)
{
    AsfFree(&m_ptEntries);
    m_tObjectID = AsfGuid(ASF_GUID_USER_INFO);
    // Version 2 is the layout with a frame count, matching the three values WriteASFUserInfoObject
    // emits for each entry.
    Version = 2;
    // The count stays zero until the copy has succeeded, so it never promises entries that are not
    // there.
    dwFrameRateCount = 0;
    if (ptEntries && wCount) {
        // The entries are copied as raw bytes, so ASF_USER_INFO_ENTRY has to equal the size of
        // ASFUserFrameInfo in memory.
        m_ptEntries = reinterpret_cast<ASFUserFrameInfo *>(
            CopyToNew(reinterpret_cast<const u8 *>(ptEntries), (u32)wCount * ASF_USER_INFO_ENTRY, 0, nullptr));
        if (!m_ptEntries) {
            // Even when the copy fails the fields describe a consistent object without entries:
            // count 0 and the size of the fixed part.
            m_qwObjectSize = ASF_USER_INFO_HEAD;
            return 0;
        }
        dwFrameRateCount = wCount;
    }
    // Three 32-bit values per entry make 12 bytes, so two entries add 24 to the fixed part. Empty
    // input is no error and gives the fixed part alone.
    m_qwObjectSize = ASF_USER_INFO_HEAD + (u64)ASF_USER_INFO_ENTRY * dwFrameRateCount;
    return 1;
}

const ASFUserFrameInfo *CVxvASFUserInfoObject::Find(u8 byStreamNumber) const
{
    // The pointer test is needed besides the count: a read refused after its fixed fields leaves
    // the count set while the array is already freed.
    for (u32 i = 0; m_ptEntries && i < dwFrameRateCount; i++) {
        // Only the low byte of the stored 32-bit number is compared, so an entry holding 0x101
        // matches stream 1. With duplicates the first entry wins. The returned pointer goes stale
        // as soon as the table is replaced or reset.
        if ((u8)m_ptEntries[i].dwStreamNum == byStreamNumber) {
            return &m_ptEntries[i];
        }
    }
    return nullptr;
}

u32 CVxvASFUserInfoObject::GetFrameRate(u8 byStreamNumber) const
{
    const ASFUserFrameInfo *pt = Find(byStreamNumber);
    // 0 stands for a stream without an entry as well as for a stored rate of 0; callers cannot
    // tell the two apart. GetFrameCount behaves the same way.
    return pt ? pt->dwFrameRate : 0;
}

u32 CVxvASFUserInfoObject::GetFrameCount(u8 byStreamNumber) const
{
    const ASFUserFrameInfo *pt = Find(byStreamNumber);
    return pt ? pt->dwFrameCount : 0;
}

void CVxvASFUserInfoObject::DumpObject()
{
    u16 w = m_wDumpFlag;
    if (!w) {
        return;
    }
    DumpLine(w, CLS_UI, "Dumping Object Unit.\n");
    DumpGuidField(w, CLS_UI, "GUID: ", m_tObjectID, false);
    DumpLine(w, CLS_UI, "Object Size: %d\n", (int)m_qwObjectSize);
    DumpLine(w, CLS_UI, "dwFrameRateCount: %d\n", (int)dwFrameRateCount);
    for (u32 i = 0; m_ptEntries && i < dwFrameRateCount; i++) {
        DumpLine(w, CLS_UI, "dwFrameRateCount No. [ %d ]\n", (int)i);
        DumpLine(w, CLS_UI, "ASFUserFrameInfo dwStreamNum [ %d ]\n", (int)m_ptEntries[i].dwStreamNum);
        DumpLine(w, CLS_UI, "ASFUserFrameInfo dwFrameRate [ %d ]\n", (int)m_ptEntries[i].dwFrameRate);
    }
    DumpPrint("\n");
}
