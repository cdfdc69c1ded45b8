/*
 * Checks how the streams of a media file are described to the player and how their frames become
 * raw records. The helpers build a stream property or a file frame with all other fields zero, and
 * the tests change just what they are about. VxFileStreamDescribe comes first and fills a
 * TVxFileStream; VxFileFrameToRaw then takes that description with each frame, because the media
 * type, the picture size or audio format, and the framing rules come from it. The tables hold
 * inputs beside the expected results, so a new codec is mostly a new row.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "core/proxy/vxfilestream.h"

namespace {
// Copies the four characters in memory order, so the string must have at least four of them and
// the first one lands at the lowest address.
uint32_t FileFourCC(const char *sz)
{
    uint32_t dw = 0;
    memcpy(&dw, sz, 4);
    return dw;
}

// Stream type 0 marks audio. The bitrate matters just for tags that need it to pick a type, such
// as 69.
TStreamProperty AudioProperty(uint16_t wTag, uint32_t dwRate = 8000, uint32_t dwBitrate = 0)
{
    TStreamProperty t;
    memset(&t, 0, sizeof(t));
    t.wStreamType = 0;
    t.byStreamNumber = 2;
    t.dwBitrate = dwBitrate;
    t.tAudioMediaInfo.wCodecID_FormatTag = wTag;
    t.tAudioMediaInfo.dwSamplesPerSecond = dwRate;
    t.tAudioMediaInfo.wNumberOfChannels = 1;
    t.tAudioMediaInfo.wBitsPerSample = 16;
    return t;
}

// Stream type 1 marks video. The format size is 40 plus the codec bytes, so 40 means none and two
// bytes make 42. The pointer is stored as it is: the caller's array must outlive the property.
TStreamProperty VideoProperty(const char *szFourCC, uint8_t *pbyCodecData = nullptr, uint32_t dwCodecLen = 0)
{
    TStreamProperty t;
    memset(&t, 0, sizeof(t));
    t.wStreamType = 1;
    t.byStreamNumber = 1;
    t.dwFrameRate = 25;
    t.tVideoMediaInfo.dwEncodedImageWidth = 704;
    t.tVideoMediaInfo.dwEncodedImageHeight = 576;
    t.tVideoMediaInfo.dwCompressionID = FileFourCC(szFourCC);
    t.tVideoMediaInfo.dwFormatDataSize = 40 + dwCodecLen;
    t.tVideoMediaInfo.pbyCodecSpecificData = pbyCodecData;
    return t;
}

// The first three fields are the input; the last two are the expected media type and the frame
// duration in milliseconds.
struct TAudioRow {
    uint16_t wTag;
    uint32_t dwRate;
    uint32_t dwBitrate;
    int nType;
    uint32_t dwDuration;
};

TEST(VxFileStreams, AudioTagsToMediaTypesAndFrameDurations)
{
    // Tag 69 is split by bitrate: 2000 gives type 112 and 5000 gives 115. The duration of tag
    // 0xA106 depends on the rate, such as 64 at 16000. A known tag may have a duration of 0, as
    // 240 does, so 0 alone does not mean failure.
    const TAudioRow atRows[] = {
        {6, 8000, 0, 8, 30},         {7, 8000, 0, 0, 30},          {17, 8000, 0, 5, 32},
        {0xA110, 8000, 0, 5, 32},    {65, 8000, 0, 15, 30},        {68, 8000, 0, 18, 10},
        {69, 8000, 2000, 112, 30},   {69, 8000, 3000, 113, 30},    {69, 8000, 4000, 114, 30},
        {69, 8000, 5000, 115, 30},   {85, 8000, 0, 99, 36},        {101, 16000, 0, 9, 36},
        {112, 8000, 0, 98, 20},      {240, 8000, 0, 117, 0},       {4116, 8000, 0, 4, 30},
        {31266, 8000, 0, 105, 20},   {0xA106, 16000, 0, 102, 64},  {0xA106, 32000, 0, 102, 32},
        {0xA106, 44100, 0, 102, 23}, {0xA106, 48000, 0, 102, 16},  {0xA106, 8000, 0, 102, 0},
    };
    for (const TAudioRow &r : atRows) {
        TStreamProperty tProp = AudioProperty(r.wTag, r.dwRate, r.dwBitrate);
        TVxFileStream t;
        EXPECT_TRUE(VxFileStreamDescribe(&tProp, &t)) << r.wTag;
        EXPECT_EQ(t.byMediaType, r.nType) << r.wTag;
        EXPECT_EQ(t.dwFrameDuration, r.dwDuration) << r.wTag << " at " << r.dwRate;
        EXPECT_FALSE(t.bVideo);
        // For audio the width field carries the sample rate, which VxFileFrameToRaw passes on in
        // the raw record.
        EXPECT_EQ(t.wWidth, r.dwRate);
        EXPECT_EQ(t.byStreamNumber, 2);
    }
    // Three ways to be unknown: a known tag with a bitrate outside its list, a tag that is not
    // listed, and 86, the direct neighbour of the known tag 85. A failed call must still set the
    // type and the duration.
    for (const TStreamProperty &tProp : {AudioProperty(69, 8000, 6000), AudioProperty(1), AudioProperty(0x55 + 1)}) {
        TVxFileStream t;
        EXPECT_FALSE(VxFileStreamDescribe(&tProp, &t));
        EXPECT_EQ(t.byMediaType, VX_MEDIA_UNKNOWN);
        EXPECT_EQ(t.dwFrameDuration, 0u);
    }
}

TEST(VxFileStreams, VideoFourCCsToMediaTypes)
{
    const struct {
        const char *szFourCC;
        int nType;
    } atRows[] = {{"VXH1", 31}, {"MPG2", 95}, {"VXM2", 33}, {"VXH3", 34}, {"VXH4", 106},
                  {"VXM4", 97}, {"VXH5", 111}, {"SVAC", 107}, {"MJPG", 26}};
    for (const auto &r : atRows) {
        TStreamProperty tProp = VideoProperty(r.szFourCC);
        TVxFileStream t;
        EXPECT_TRUE(VxFileStreamDescribe(&tProp, &t)) << r.szFourCC;
        EXPECT_EQ(t.byMediaType, r.nType) << r.szFourCC;
        EXPECT_TRUE(t.bVideo);
        EXPECT_EQ(t.wWidth, 704);
        EXPECT_EQ(t.wHeight, 576);
        EXPECT_EQ(t.dwFrameRate, 25u);
    }
    // The first codec byte chooses between two types for VXH3: 2 gives 101, while 1, like no codec
    // data at all, gives 34.
    uint8_t abySubType2[] = {2, 0};
    uint8_t abySubType1[] = {1, 0};
    TVxFileStream t;
    TStreamProperty tProp = VideoProperty("VXH3", abySubType2, sizeof(abySubType2));
    EXPECT_TRUE(VxFileStreamDescribe(&tProp, &t));
    EXPECT_EQ(t.byMediaType, 101);
    tProp = VideoProperty("VXH3", abySubType1, sizeof(abySubType1));
    EXPECT_TRUE(VxFileStreamDescribe(&tProp, &t));
    EXPECT_EQ(t.byMediaType, 34);
    // The code is compared exactly, so lower-case "vxh4" is unknown. t still holds the last good
    // result here, which shows that a failure overwrites it.
    for (const char *sz : {"H264", "vxh4", "XVID"}) {
        tProp = VideoProperty(sz);
        EXPECT_FALSE(VxFileStreamDescribe(&tProp, &t)) << sz;
        EXPECT_EQ(t.byMediaType, VX_MEDIA_UNKNOWN);
    }
    tProp = VideoProperty("VXH4");
    // A known FourCC is not enough: stream type 7 is neither audio nor video, so the call fails.
    tProp.wStreamType = 7;
    EXPECT_FALSE(VxFileStreamDescribe(&tProp, &t));
}

// The frame borrows pby, so the buffer has to live until the raw record made from it is no longer
// read.
TFrameData FileFrame(uint8_t *pby, uint32_t dwSize, uint32_t bKey)
{
    TFrameData t;
    memset(&t, 0, sizeof(t));
    t.byStreamNumber = 1;
    t.bKeyFrame = bKey;
    t.dwTimeStamp = 1234;
    t.dwFrameSize = dwSize;
    t.pbyFrameData = pby;
    return t;
}

TEST(VxFileFrames, VideoFramesCarryKeyAndSize)
{
    TStreamProperty tProp = VideoProperty("VXH4");
    TVxFileStream tStream;
    ASSERT_TRUE(VxFileStreamDescribe(&tProp, &tStream));
    uint8_t aby[16] = {0, 0, 0, 1};
    for (uint32_t bKey : {1u, 0u}) {
        TFrameData tFrame = FileFrame(aby, sizeof(aby), bKey);
        tagRawData tRaw;
        ASSERT_TRUE(VxFileFrameToRaw(&tStream, &tFrame, &tRaw));
        // The raw record points into the file frame's own buffer; nothing is copied.
        EXPECT_EQ(tRaw.pData, aby);
        EXPECT_EQ(tRaw.dwDataSize, 16u);
        EXPECT_EQ(tRaw.dwTimeStamp, 1234u);
        EXPECT_EQ(tRaw.byMediaType, 106);
        // The sense is reversed: a key flag of 1 becomes frame type 0, and 0 becomes 1.
        EXPECT_EQ(tRaw.byFrameType, bKey ? 0 : 1);
        EXPECT_EQ(tRaw.wWidth, 704);
        EXPECT_EQ(tRaw.wHeight, 576);
        EXPECT_EQ(tRaw.wReserved0, 0);
    }
}

TEST(VxFileFrames, AudioFramesNameTheirStream)
{
    TStreamProperty tProp = AudioProperty(7);
    tProp.tAudioMediaInfo.wNumberOfChannels = 2;
    TVxFileStream tStream;
    ASSERT_TRUE(VxFileStreamDescribe(&tProp, &tStream));
    uint8_t aby[160] = {};
    // Audio number 1 is passed on as 1; 2 and the unset value 0 both come out as 2. The 240 in
    // wReserved0 is set for audio, while the video test expects 0 there.
    for (uint16_t wNumber : {1, 2, 0}) {
        tStream.wAudioNumber = wNumber;
        TFrameData tFrame = FileFrame(aby, sizeof(aby), 0);
        tagRawData tRaw;
        ASSERT_TRUE(VxFileFrameToRaw(&tStream, &tFrame, &tRaw));
        EXPECT_EQ(tRaw.byMediaType, 0);
        EXPECT_EQ(tRaw.byFrameType, 2);  // channels
        EXPECT_EQ(tRaw.wWidth, 8000);
        EXPECT_EQ(tRaw.wHeight, 16);
        EXPECT_EQ(tRaw.wReserved0, 240);
        EXPECT_EQ(tRaw.wReserved1, wNumber == 1 ? 1 : 2);
    }
}

TEST(VxFileFrames, FramedVideoTypesNeedTheirMarkerAndBounds)
{
    // The limits count the 4-byte marker. VXH1 accepts 392 to 524680 bytes and VXH3 3080 to
    // 527368, both ends included, so each limit is tried on its last good and first bad size. VXH4
    // has no marker and no such bounds.
    const struct {
        const char *szFourCC;
        uint32_t dwSize;
        bool bMarker;
        bool bOk;
    } atRows[] = {
        {"VXH1", 392, true, true},    {"VXH1", 391, true, false},   {"VXH1", 524680, true, true},
        {"VXH1", 524681, true, false}, {"VXH1", 400, false, false}, {"VXH3", 3080, true, true},
        {"VXH3", 3079, true, false},  {"VXH3", 527368, true, true}, {"VXH3", 527369, true, false},
        {"VXH4", 10, false, true},
    };
    // Longer than the largest size in the table, so a frame never claims more bytes than exist.
    std::vector<uint8_t> aby(600000, 0x11);
    for (const auto &r : atRows) {
        memset(aby.data(), r.bMarker ? 0xFF : 0x00, 4);
        TStreamProperty tProp = VideoProperty(r.szFourCC);
        TVxFileStream tStream;
        ASSERT_TRUE(VxFileStreamDescribe(&tProp, &tStream));
        TFrameData tFrame = FileFrame(aby.data(), r.dwSize, 1);
        tagRawData tRaw;
        EXPECT_EQ(VxFileFrameToRaw(&tStream, &tFrame, &tRaw), r.bOk) << r.szFourCC << " " << r.dwSize;
        if (r.bOk && tStream.byMediaType != 106) {
            // The marker is cut off: 392 bytes in the file become 388 bytes that start 4 further
            // on.
            EXPECT_EQ(tRaw.pData, aby.data() + 4);
            EXPECT_EQ(tRaw.dwDataSize, r.dwSize - 4);
        }
    }
}
}  // namespace
