/* The 30-byte head of the ASF Header Object. */
#ifndef MEDIAFILE_ASFTOPHEADER_H
#define MEDIAFILE_ASFTOPHEADER_H

#include "asf/asfobjectunit.h"

#define ASF_TOP_HEADER_SIZE 30

class CVxvASFTopHeaderObject : public CVxvASFObjectUnit {
public:
    CVxvASFTopHeaderObject();
    ~CVxvASFTopHeaderObject() override;

    u16 ReadObject() override { return ReadASFHeaderObject(); }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    /* 30 bytes from the read file's current position; a file that ends early
     * leaves the missing bytes 0. Nothing is checked here. */
    u16 ReadASFHeaderObject();
    u16 SetASFHeaderObject(u32 dwCount, u64 qwSize);
    u16 WriteASFHeaderObject();
    void ResetObject();

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    u32 m_dwNumberOfHeaderObjects;
    u8 m_byReserved1;
    u8 m_byReserved2;
};

#endif
