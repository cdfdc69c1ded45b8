/*
 * ASF GUIDs: the library's table of the standard's object, media-type and
 * error-correction GUIDs plus two private ones, and the lookup by value.
 * The index of an entry is what the object classes compare with.
 */
#ifndef MEDIAFILE_ASFGUID_H
#define MEDIAFILE_ASFGUID_H

#include "ulx/ulxtypes.h"

struct TAsfGuid {
    u32 Data1;
    u16 Data2;
    u16 Data3;
    u8 Data4[8];
};

enum EAsfGuidIndex {
    ASF_GUID_HEADER = 0,
    ASF_GUID_DATA = 1,
    ASF_GUID_SIMPLE_INDEX = 2,
    ASF_GUID_FILE_PROPERTIES = 6,
    ASF_GUID_STREAM_PROPERTIES = 7,
    ASF_GUID_HEADER_EXTENSION = 8,
    ASF_GUID_ERROR_CORRECTION = 13,
    ASF_GUID_CONTENT_DESCRIPTION = 14,
    ASF_GUID_STREAM_BITRATE = 17,
    ASF_GUID_PADDING = 22,
    ASF_GUID_INDEX_PARAMETERS = 31,
    ASF_GUID_AUDIO_MEDIA = 34,
    ASF_GUID_VIDEO_MEDIA = 35,
    ASF_GUID_NO_ERROR_CORRECTION = 43,
    ASF_GUID_AUDIO_SPREAD = 44,
    ASF_GUID_RESERVED_1 = 45,
    ASF_GUID_USER_INFO = 59,
    ASF_GUID_UNKNOWN = 60,
    ASF_GUID_COUNT = 61 /* also the lookup's answer for a GUID not in the table */
};

struct TAsfGuidEntry {
    TAsfGuid tGuid;
    const char *szName;
};

extern const TAsfGuidEntry g_atAsfGuidTable[ASF_GUID_COUNT];

inline const TAsfGuid &AsfGuid(EAsfGuidIndex eIndex)
{
    return g_atAsfGuidTable[eIndex].tGuid;
}

/* The table index of ptGuid (61 when absent), also stored through pnIndex;
 * -1 (and 0 stored) for a null GUID. */
s32 LookupGUID(const TAsfGuid *ptGuid, s32 *pnIndex = nullptr);

bool AsfGuidEqual(const TAsfGuid &tA, const TAsfGuid &tB);

/* 16 bytes in file order: Data1 to Data3 little-endian, Data4 as it is. */
void AsfGuidToBytes(const TAsfGuid &tGuid, u8 *pbyOut);
TAsfGuid AsfGuidFromBytes(const u8 *pbyIn);

/* "%8X-%4X-%4X-%2X%2X-%2X%2X%2X%2X%2X%2X\n" on standard output. */
void AsfPrintGuid(const TAsfGuid &tGuid);

#endif
