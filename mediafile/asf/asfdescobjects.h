/*
 * The descriptive header objects: Content Description, Header Extension (kept
 * as opaque bytes), Index Parameters (a direct child of the Header Object in
 * this system's files), Padding (keeps the header's size fixed while it is
 * rewritten) and the private User Info object with each stream's frame rate
 * and frame count.
 */
#ifndef MEDIAFILE_ASFDESCOBJECTS_H
#define MEDIAFILE_ASFDESCOBJECTS_H

#include "asf/asfobjectunit.h"
#include "mediafile/asfrecords.h"

#define ASF_CONTENT_DESCRIPTION_HEAD 34
#define ASF_HEADER_EXTENSION_SIZE 46
#define ASF_PADDING_FIRST_SIZE 1024
#define ASF_PADDING_MAX_GROWTH 1000
#define ASF_USER_INFO_HEAD 32
#define ASF_USER_INFO_ENTRY 12
#define ASF_INDEX_PARAMETERS_HEAD 30

class CVxvASFContentDescriptionObject : public CVxvASFObjectUnit {
public:
    CVxvASFContentDescriptionObject();
    ~CVxvASFContentDescriptionObject() override;

    u16 ReadObject() override { return ReadASFContentDescriptionObject(); }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    u16 ReadASFContentDescriptionObject();
    u16 WriteASFContentDescriptionObject();
    u16 SetASFContentDescriptionObject(const TContentDescription *ptRecord);
    void FreeStrings();
    void ResetObject();

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    u16 TitleLength;
    u16 AuthorLength;
    u16 CopyrightLength;
    u16 DescriptionLength;
    u16 RatingLength;
    u8 *m_pbyTitle;
    u8 *m_pbyAuthor;
    u8 *m_pbyCopyright;
    u8 *m_pbyDescription;
    u8 *m_pbyRating;
};

class CVxvASFHeaderExtensionObject : public CVxvASFObjectUnit {
public:
    CVxvASFHeaderExtensionObject();
    ~CVxvASFHeaderExtensionObject() override;

    u16 ReadObject() override { return ReadASFHeaderExtensionObject(); }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    u16 ReadASFHeaderExtensionObject();
    u16 WriteASFHeaderExtensionObject();
    /* The empty extension this system always writes. */
    u16 SetASFHeaderExtensionObject();
    void ResetObject();

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    TAsfGuid ReservedField1;
    u16 ReservedField2;
    u32 HeaderExtensionDataSize;
    u8 *m_pbyData;
};

struct TAsfIndexSpecifier {
    u16 wStreamNumber;
    u16 wIndexType;
};

/* Keeps the base's read, dump switch and dump. */
class CVxvIndexParameterObject : public CVxvASFObjectUnit {
public:
    CVxvIndexParameterObject();
    ~CVxvIndexParameterObject() override;

    /* The specifiers are not kept on reading. */
    u16 ReadIndexParameterObject();
    u16 WriteIndexParameterObject();
    u16 SetIndexParameterObject(u16 wCount, const TAsfIndexSpecifier *ptSpecifiers);
    void ResetObject();

    TAsfGuid m_tIndexObjectID;
    u64 m_qwIndexObjectSize;
    u32 IndexEntryTimeInterval; /* ms */
    u16 IndexSpecifiersCount;
    TAsfIndexSpecifier *m_ptSpecifiers; /* general-purpose heap */
};

class CVxvASFPaddingObject : public CVxvASFObjectUnit {
public:
    CVxvASFPaddingObject();
    ~CVxvASFPaddingObject() override;

    u16 ReadObject() override { return ReadASFPaddingObject(); }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    u16 ReadASFPaddingObject();
    u16 WriteASFPaddingObject();
    /* nGrowth: bytes by which the other header objects have grown since the
     * header's size was fixed; above 1000 fails. */
    u16 SetASFPaddingObject(s32 nGrowth);
    void ResetObject();

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    u8 *m_pbyPaddingData;
};

struct ASFUserFrameInfo {
    u32 dwStreamNum;
    u32 dwFrameRate;
    u32 dwFrameCount;
};

class CVxvASFUserInfoObject : public CVxvASFObjectUnit {
public:
    CVxvASFUserInfoObject();
    ~CVxvASFUserInfoObject() override;

    u16 ReadObject() override { return ReadASFUserInfoObject(); }
    void SetDumpFlag(u16 wOn) override { m_wDumpFlag = wOn; }
    void DumpObject() override;

    /* Version 1 entries are 8 bytes and read with a frame count of 0. */
    u16 ReadASFUserInfoObject();
    u16 WriteASFUserInfoObject();
    u16 SetASFUserInfoObject(const ASFUserFrameInfo *ptEntries, u16 wCount);
    /* 0 when no entry has that stream number. */
    u32 GetFrameRate(u8 byStreamNumber) const;
    u32 GetFrameCount(u8 byStreamNumber) const;
    void ResetObject();

    u16 m_wDumpFlag;
    TAsfGuid m_tObjectID;
    u64 m_qwObjectSize;
    u32 Version;
    u32 dwFrameRateCount;
    ASFUserFrameInfo *m_ptEntries;

private:
    const ASFUserFrameInfo *Find(u8 byStreamNumber) const;
};

#endif
