/*
 * Reads, fills in, writes and dumps the fixed fields at the start of an ASF file: GUID, size,
 * object count and two reserved bytes. Reading goes through a local buffer, while writing sends
 * the fields one by one, so both must keep the same order. SetASFHeaderObject has to succeed
 * before WriteASFHeaderObject has useful values to write.
 */
#include "asf/asftopheader.h"

#include <string.h>

namespace {
const char *const CLS = "CVxvASFTopHeaderObject";
}

CVxvASFTopHeaderObject::CVxvASFTopHeaderObject()
{
    ResetObject();
}

CVxvASFTopHeaderObject::~CVxvASFTopHeaderObject()
{
    ResetObject();
}

void CVxvASFTopHeaderObject::ResetObject()
{
    ResetUnit();
    m_wDumpFlag = 0;
    memset(&m_tObjectID, 0, sizeof(m_tObjectID));
    m_qwObjectSize = 0;
    m_dwNumberOfHeaderObjects = 0;
    m_byReserved1 = 0;
    m_byReserved2 = 0;
}

u16 CVxvASFTopHeaderObject::ReadASFHeaderObject()
{
    u8 aby[ASF_TOP_HEADER_SIZE] = {};
    if (!ReadFromFile(aby, sizeof(aby)) || !SetObjectBuffer(aby, 0, sizeof(aby))) {
        return 0;
    }
    u16 wOk = ReadGUID(&m_tObjectID, 0) && ReadU64(&m_qwObjectSize) && ReadU32(&m_dwNumberOfHeaderObjects) &&
              ReadU8(&m_byReserved1) && ReadU8(&m_byReserved2);
    // The buffer is a local array, so the unit must let go of it before this method returns,
    // whether or not the fields were read.
    ClearObjectBuffer();
    return wOk;
}

u16 CVxvASFTopHeaderObject::SetASFHeaderObject(u32 dwCount, u64 qwSize)
{
    // A header without child objects is refused before any field changes.
    if (dwCount == 0) {
        return 0;
    }
    m_tObjectID = AsfGuid(ASF_GUID_HEADER);
    m_qwObjectSize = qwSize;
    m_dwNumberOfHeaderObjects = dwCount;
    m_byReserved1 = 1;
    m_byReserved2 = 2;
    return 1;
}

u16 CVxvASFTopHeaderObject::WriteASFHeaderObject()
{
    return WriteGUID(&m_tObjectID) && WriteU64(&m_qwObjectSize) && WriteU32(&m_dwNumberOfHeaderObjects) &&
           WriteU8(&m_byReserved1) && WriteU8(&m_byReserved2);
}

void CVxvASFTopHeaderObject::DumpObject()
{
    DumpLine(m_wDumpFlag, CLS, "Dumping Object Unit.\n");
    DumpGuidField(m_wDumpFlag, CLS, "GUID: ", m_tObjectID, false);
    DumpLine(m_wDumpFlag, CLS, "Object Size: %d\n", (int)m_qwObjectSize);
    DumpLine(m_wDumpFlag, CLS, "NumberOfHeaderObject: %d\n", (int)m_dwNumberOfHeaderObjects);
    DumpLine(m_wDumpFlag, CLS, "Reserved1: %X\n", m_byReserved1);
    DumpLine(m_wDumpFlag, CLS, "Reserved2: %X\n", m_byReserved2);
    if (m_wDumpFlag) {
        DumpPrint("\n");
    }
}
