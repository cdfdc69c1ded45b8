// The frame records: field offsets in memory (x86_64) and in their 56- and
// 64-byte file forms, and what the frame-type byte says.
#include <gtest/gtest.h>
#include <stddef.h>

#include "core/util/rdxrecform.h"

TEST(FrameRecords, RawDataKeepsEveryOffsetAfterThePointer)
{
    EXPECT_EQ(56u, sizeof(tagRawData));
    struct TOff {
        size_t nGot;
        size_t nWant;
    } const atOff[] = {
        {offsetof(tagRawData, byMediaType), 8},  {offsetof(tagRawData, dwDataSize), 12},
        {offsetof(tagRawData, dwFrameID), 16},   {offsetof(tagRawData, dwTimeStamp), 20},
        {offsetof(tagRawData, dwSSRC), 24},      {offsetof(tagRawData, dwReserved2), 28},
        {offsetof(tagRawData, qwRawTimeStamp), 32}, {offsetof(tagRawData, byFrameType), 40},
        {offsetof(tagRawData, byFrameRate), 41}, {offsetof(tagRawData, wWidth), 42},
        {offsetof(tagRawData, wHeight), 44},     {offsetof(tagRawData, wReserved0), 46},
        {offsetof(tagRawData, wReserved1), 48},  {offsetof(tagRawData, wRawPicType), 50},
        {offsetof(tagRawData, dwReserved3), 52},
    };
    for (const TOff &t : atOff) {
        EXPECT_EQ(t.nWant, t.nGot);
    }
}

TEST(FrameRecords, RawDataFileFormRoundTrip)
{
    uint8_t abyPayload[4] = {1, 2, 3, 4};
    tagRawData t{};
    t.pData = abyPayload;
    t.byMediaType = RDX_MEDIA_H264;
    t.dwDataSize = 0x01020304;
    t.dwFrameID = 77;
    t.dwTimeStamp = 0xA0B0C0D0;
    t.dwSSRC = 0x11223344;
    t.dwReserved2 = 12;  // audio prefix length
    t.qwRawTimeStamp = 0x0102030405060708ull;
    t.byFrameType = 0;
    t.byFrameRate = 25;
    t.wWidth = 1920;
    t.wHeight = 1080;
    t.wReserved0 = 240;
    t.wReserved1 = 2;
    t.wRawPicType = RDX_PIC_I420;
    uint8_t aby[RDX_RAWDATA_FILE_SIZE];
    RdxRawDataToFile(&t, aby);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(0, aby[i]) << i;  // no pointer in a file
    }
    EXPECT_EQ(106, aby[8]);
    EXPECT_EQ(0x04, aby[12]);
    EXPECT_EQ(0x01, aby[15]);
    EXPECT_EQ(12, aby[28]);
    EXPECT_EQ(0x08, aby[32]);
    EXPECT_EQ(0x01, aby[39]);
    EXPECT_EQ(0x80, aby[42]);  // 1920 = 0x0780
    EXPECT_EQ(0x07, aby[43]);
    EXPECT_EQ(240, aby[46]);
    EXPECT_EQ(2, aby[48]);
    EXPECT_EQ(112, aby[50]);
    tagRawData tBack;
    RdxRawDataFromFile(aby, &tBack);
    EXPECT_EQ(nullptr, tBack.pData);
    tBack.pData = t.pData;
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));
}

TEST(FrameRecords, FrameInfoFileFormRoundTrip)
{
    __tVXFrameInfo t{};
    t.dwDataLen = 1920 * 1080 * 3 / 2;
    t.dwDataKind = RDX_DATA_PICTURE;
    t.nFrameID = -1;
    t.qwTimeStamp = 0x1122334455667788ull;
    t.qwRawTimeStamp = 0x99;
    t.dwPicFormat = RDX_PIC_I420;
    t.wFrameRate = 25;
    t.wWidth = 1920;
    t.wHeight = 1080;
    t.wFrameFlags = 0x20;
    t.wAudBitrate = 64;
    t.wAudRefLevel = 0xBEEF;
    uint8_t aby[RDX_FRAMEINFO_FILE_SIZE];
    RdxFrameInfoToFile(&t, aby);
    EXPECT_EQ(3110400u, aby[4] | (aby[5] << 8) | (aby[6] << 16) | (static_cast<uint32_t>(aby[7]) << 24));
    EXPECT_EQ(0xFF, aby[16]);
    EXPECT_EQ(0x88, aby[24]);
    EXPECT_EQ(0x99, aby[32]);
    EXPECT_EQ(112, aby[40]);
    EXPECT_EQ(25, aby[44]);
    EXPECT_EQ(0x80, aby[46]);
    EXPECT_EQ(0x38, aby[48]);  // 1080 = 0x0438
    EXPECT_EQ(0x20, aby[50]);
    EXPECT_EQ(64, aby[56]);
    EXPECT_EQ(0xEF, aby[62]);
    EXPECT_EQ(0xBE, aby[63]);
    __tVXFrameInfo tBack;
    RdxFrameInfoFromFile(aby, &tBack);
    EXPECT_EQ(0, memcmp(&t, &tBack, sizeof(t)));

    // PCM: channels, bits and rate in the video fields' places.
    __tVXFrameInfo tPcm{};
    tPcm.dwDataKind = RDX_DATA_PCM;
    tPcm.wFrameRate = 2;
    tPcm.wWidth = 16;
    tPcm.wHeight = 8000;
    RdxFrameInfoToFile(&tPcm, aby);
    EXPECT_EQ(1, aby[8]);
    EXPECT_EQ(0, aby[40]);
    EXPECT_EQ(2, aby[44]);
    EXPECT_EQ(16, aby[46]);
    EXPECT_EQ(8000, aby[48] | (aby[49] << 8));
}

TEST(FrameRecords, FrameTypeByte)
{
    struct TCase {
        uint8_t byType;
        uint32_t dwSize;
        bool bEos;
        bool bKey;
    } const atCase[] = {
        {0x80, 0, true, false},    // drain without payload: end of stream
        {0x80, 100, false, true},  // drain flag on a key frame with payload
        {0x00, 100, false, true},
        {0x01, 100, false, false},
        {0x41, 100, false, false},
    };
    for (const TCase &t : atCase) {
        tagRawData r{};
        r.byFrameType = t.byType;
        r.dwDataSize = t.dwSize;
        EXPECT_EQ(t.bEos, RdxIsEndOfStream(&r)) << int(t.byType);
        EXPECT_EQ(t.bKey, RdxIsKeyFrame(&r)) << int(t.byType);
    }
}
